// The walk over the "components" tree: one widget per element, registered under its title,
// with the geometry constants through which expressions refer to the parent and the previous
// sibling.
#include <array>
#include <cmath>
#include <set>
#include <chrono>
#include <string_view>

#include "CLog.h"
#include "language/description/BuilderConstants.h"
#include "core/builder/UIBuilder.h"
#include "language/description/UIBuilderUtils.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/TextTooltipManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr const char* kBuildComponentNode = "Tarvel::JuceTarvelLib::DeclarativeUI::UIBuilder::BuildComponentNode";

// Child elements that their parent widget reads itself.
constexpr std::array<std::string_view, 11> kParentReadTags{
    "graphics", "multiple_params", "input-submenu", "output-submenu", "submenu",           "signals",
    "point",    "content",         "lookandfeel",   "params",         "project-save-popup"};

// Such elements get no widget from the walk. BuildComponentNode still records their tag as used
// before it skips them.
bool IsReadByParent(std::string_view tag)
{
    return std::find(kParentReadTags.begin(), kParentReadTags.end(), tag) != kParentReadTags.end();
}

int64_t MicrosSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Builds the children of one node into parent. The parent's size is published before the first
// child, since the children's geometry expressions may refer to it. The result is true throughout;
// failures come as exceptions.
bool UIBuilder::BuildChildNodes(const XmlNode& node, SmartComponent* parent, int depth)
{
    auto& constants = m_context.doubleConstants;
    constants[kMacroParentWidth] = parent->getWidth();
    constants[kMacroParentHeight] = parent->getHeight();
    UIBuilderUtils::ForEachChildNode(
        &node, m_context,
        [&](const XmlNode& child) {
            const std::string_view tag = NameOf(child);
            // A nested "components" element adds no level: its children go to the same parent at
            // the same depth.
            if (tag == "components")
                BuildChildNodes(child, parent, depth);
            else if (tag != "params")
                BuildComponentNode(child, parent, depth);
            // Building a child publishes that child's own size for its children, so the values
            // must be put back. With a parent 400 wide and a child 100 wide, the width constant is
            // 100 after the child's subtree and would mislead the next sibling without this step.
            constants[kMacroParentWidth] = parent->getWidth();
            constants[kMacroParentHeight] = parent->getHeight();
            SetGeometryMacrosFromLastChild(*parent);
        },
        UIBuilderUtils::ExpandFlags::PublishDoubles | UIBuilderUtils::ExpandFlags::TimeArrays);
    return true;
}

// Publishes the edges and centre of the child added last, for the next sibling's expressions. If
// there is no such child, the constants keep their values.
void UIBuilder::SetGeometryMacrosFromLastChild(const SmartComponent& parent)
{
    const std::string& name = parent.GetLastChildName();
    if (name.empty())
        return;
    const SmartComponent* last = parent.GetFirstChildNamed(name);
    if (last == nullptr)
        return;
    const juce::Rectangle<int> b = last->getBounds();
    auto& constants = m_context.doubleConstants;
    constants[kMacroPreviousLeft] = b.getX();
    constants[kMacroPreviousRight] = b.getRight();
    constants[kMacroPreviousTop] = b.getY();
    constants[kMacroPreviousBottom] = b.getBottom();
    // Integer division rounds the half down: x 10 and width 25 give a centre of 22, while the
    // right edge is 35.
    constants[kMacroPreviousCentreX] = b.getX() + b.getWidth() / 2;
    constants[kMacroPreviousCentreY] = b.getY() + b.getHeight() / 2;
}

// Turns one element into a widget, registers it and then builds its children. Registration must
// come first: the children need a parent that already has its attributes and its size.
void UIBuilder::BuildComponentNode(const XmlNode& node, SmartComponent* parent, int depth)
{
    std::string tag(NameOf(node));
    if (tag == "component")
    {
        // The generic tag takes its real type from the attribute or from the node's style. Leaving
        // it out means "smartcomponent", while giving an empty one is an error.
        const XmlAttribute* type = GetAttribute("component", &node, m_context.GetNodeStyle(&node));
        tag = type != nullptr ? m_context.BasicShared::ExpandConstants(std::string(ValueOf(*type))) : "smartcomponent";
        if (tag.empty())
            THROW_TARVEL_EXCEPTION("Use of generic component tag <component/> but \" component\" attribute is left "
                                   "empty.");
    }
    if (m_context.recordUsedComponents)
        m_context.usedTags.insert(tag);
    if (IsReadByParent(tag))
        return;
    // Handled before the title is asked for, so an element that brings in another file needs none
    // here.
    if (tag == "xmlfile_component")
    {
        BuildXMLFileComponentNode(parent, depth, node);
        return;
    }

    const auto start = std::chrono::steady_clock::now();
    const XmlAttribute* titleAttribute = FindAttribute(node, "title");
    if (titleAttribute == nullptr)
        THROW_TARVEL_EXCEPTION(tag +
                               ": Attribute (title) required not defined. Parent: " + parent->getName().toStdString());
    const std::string title = m_context.BasicShared::ExpandConstants(std::string(ValueOf(*titleAttribute)));

    bool buildChildren = true;
    // CreateWidget receives buildChildren by reference and can clear it, in which case neither the
    // child walk nor the deferral below takes place.
    std::unique_ptr<SmartComponent> widget(CreateWidget(node, tag, title, buildChildren));
    if (widget == nullptr)
        throw CException("[XML] " + std::string(static_cast<size_t>(depth) * 4, ' ') + "(" + std::to_string(depth) +
                             ") Node not existing " + tag + " title = " + title,
                         kBuildComponentNode, __LINE__);
    // The plain pointer is kept because the next call moves ownership to the parent.
    SmartComponent* built = widget.get();
    RegisterComponent(parent, std::move(widget), node);
    // The clock stops before the children are built and starts again after them, so a container's
    // entry holds only its own cost.
    m_componentBuildMicros[tag] += MicrosSince(start);

    if (buildChildren && m_actionPass == ActionPass::SkipDeferred && m_deferRequested.count(title) != 0)
    {
        // Made without its children, which BuildDeferredParts adds; an element that brings
        // another file's parts is built now, as its titles are not known here.
        std::set<std::string> titles;
        CollectTitlesUnder(node, titles);
        // An empty title in the set marks it as incomplete. Deferring then would let actions
        // through that name parts not yet built.
        if (titles.count(std::string()) == 0)
        {
            m_deferredRoots.insert(title);
            // Only titles below the element are added, not its own. The element itself exists, so
            // actions that name only it can still be built in the first pass.
            m_deferredTitles.merge(titles);
            built->UpdateAfterChildrenLoading();
            return;
        }
    }

    if (buildChildren && !BuildChildNodes(node, built, depth + 1))
        throw CException("[XML] Error to build children of node " + tag + " title = " + title, kBuildComponentNode,
                         __LINE__);
    const auto afterChildren = std::chrono::steady_clock::now();
    built->UpdateAfterChildrenLoading();
    m_componentBuildMicros[tag] += MicrosSince(afterChildren);
}

// Gathers the titles of all descendants, leaving out the node itself. They are expanded with the
// constants known at this moment.
void UIBuilder::CollectTitlesUnder(const XmlNode& node, std::set<std::string>& titles) const
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        // Parts that come from elsewhere: an empty title says the set is not whole.
        if (tag == "xmlfile_component" || tag == "for" || tag == "include")
            titles.insert(std::string());
        if (const XmlAttribute* title = FindAttribute(*child, "title"))
            titles.insert(m_context.BasicShared::ExpandConstants(std::string(ValueOf(*title))));
        CollectTitlesUnder(*child, titles);
    }
}

// Looks through the description for the elements that were built without children and fills them
// in. It goes down through everything else, but not below an element it has found, since
// BuildChildNodes handles that whole subtree.
void UIBuilder::BuildDeferredChildren(const XmlNode& components)
{
    for (const XmlNode* child = components.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* titleAttribute = FindAttribute(*child, "title");
        const std::string title = titleAttribute != nullptr
                                      ? m_context.BasicShared::ExpandConstants(std::string(ValueOf(*titleAttribute)))
                                      : std::string();
        if (titleAttribute == nullptr || m_deferredRoots.count(title) == 0)
        {
            BuildDeferredChildren(*child);
            continue;
        }
        const auto found = m_context.components.find(title);
        SmartComponent* placeholder = found != m_context.components.end() ? found->second : nullptr;
        if (placeholder == nullptr)
            continue;
        // The children are placed as at the start: in their parent at its described size, at
        // the full scale; the owner lays them out at the window's scale afterwards.
        const juce::Rectangle<int> shown = placeholder->getBounds();
        // BuildChildNodes takes the parent's size from the widget, so the widget must have its
        // described size for the moment. If it is shown at 200 but recorded as 400 wide, the
        // children have to see 400. Without a parent or a record the current size is used.
        if (SmartComponent* parent = placeholder->FindSmartParent())
            if (const SmartComponent::ChildRecord* record = parent->GetChildRecord(placeholder))
                placeholder->setSize(static_cast<int>(std::lround(record->absW)),
                                     static_cast<int>(std::lround(record->absH)));
        try
        {
            BuildChildNodes(*child, placeholder, 1);
        }
        catch (...)
        {
            // The shown bounds are put back on failure as well, so an exception does not leave the
            // widget at the temporary size.
            placeholder->setBounds(shown);
            throw;
        }
        placeholder->setBounds(shown);
        placeholder->UpdateAfterChildrenLoading();
    }
}

// Adds the widget to its parent, reads its attributes and enters it under its name. The attributes
// are read while the widget already has a parent.
void UIBuilder::RegisterComponent(SmartComponent* parent, std::unique_ptr<SmartComponent> widget, const XmlNode& node)
{
    // The parent owns the widget only once it holds its child record; until then a failure
    // takes the widget out again.
    parent->addAndMakeVisible(widget.get());
    // Holds a reference to the smart pointer, not a copy. Once release() has emptied it, the
    // destructor does nothing; before that, it takes the widget out of the parent while the widget
    // still exists, as parameters outlive local objects.
    struct Detach
    {
        SmartComponent* parent;
        std::unique_ptr<SmartComponent>& widget;
        ~Detach()
        {
            if (widget != nullptr)
                parent->removeChildComponent(widget.get());
        }
    } detach{parent, widget};

    widget->AttachToParentGLContext();
    // Cleared for each widget, so its attributes are not computed from values left by an earlier
    // one.
    for (const char* name : kResetGeometryMacros)
        m_context.doubleConstants[name] = 0.0;
    ReadComponentAttributes(*widget, node);
    // Placed after the attributes are read, so that a tooltip given there is seen.
    if (m_textTooltipManager != nullptr && !widget->GetTooltip().empty())
        m_textTooltipManager->AddComponent(widget.get(), widget.get());

    const std::string name = widget->getName().toStdString();
    parent->AddSmartChild(widget.release());
    // The map gets the child that the parent finds under this name. A name already present
    // anywhere in the description throws, even under another parent; by then the parent owns the
    // widget.
    SmartComponent* first = parent->GetFirstChildNamed(name);
    if (!m_context.components.emplace(name, first).second)
        THROW_TARVEL_EXCEPTION("Component " + name + " already found.");
}

void UIBuilder::ReadComponentAttributes(SmartComponent& widget, const XmlNode& node)
{
    widget.GetSmartComponentAttribute(node, m_context);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
