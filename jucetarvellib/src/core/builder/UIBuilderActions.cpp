// The "actions" section: connections between named signals and slots, the action factory and
// the pages of tabbed groups.
#include <array>
#include <chrono>
#include <limits>
#include <memory>

#include "CLog.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "language/description/UIBuilderUtils.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponent.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/XMLUtils.h"
#include "language/signals/Signals.h"
#include "core/actions/pages/ResizableTabbedGroup.h"
#include "core/actions/pages/TabbedGroup.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr const char* kBuildActionNode = "Tarvel::JuceTarvelLib::DeclarativeUI::UIBuilder::BuildActionNode";

// Components of other products whose connections are skipped under a non-zero mode word.
constexpr std::array<std::string_view, 5> kOptionalSources{
    "Smart_preset_browser", "Toolbar_Preset_Lib", "Toolbar_MidiConfig_AssignOn", "Tutorial", "ProjectSavePopup"};

// The match is exact and case-sensitive. Connect and MultiConnect ask it only when the context's
// mode word is non-zero, so with a zero mode word these names go through the normal source lookup
// like others.
bool IsOptionalConnectionSource(std::string_view name)
{
    return std::find(kOptionalSources.begin(), kOptionalSources.end(), name) != kOptionalSources.end();
}

// Returns the connector's verdict instead of throwing, because the callers differ: a failed pair
// is an error for a named destination, but is ignored for listeners reached through a wildcard or
// a partial name.
bool ConnectPair(Signals* source, Slots* destination, const std::string& signal, const std::string& slot)
{
    return SignalConnector(source, destination).ConnectSignalToSlot(signal, slot);
}

std::string ConnectError(const std::string& prefix, const std::string& signal, const std::string& source,
                         const std::string& slot, const std::string& destination)
{
    return prefix + "Cannot connect signal " + signal + " from component  (" + source + ") to slot " + slot +
           " for component (" + destination + ")";
}

// The leading decimal digits of a text; 0 without any.
int UIBuilderActionsLeadingInteger(std::string_view text)
{
    int value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

// The result is true whatever the children hold; a bad action reports itself by an exception from
// BuildActionNode, which ends the walk.
bool UIBuilder::BuildActionsNode(const XmlNode* node)
{
    UIBuilderUtils::ForEachChildNode(
        node, m_context, [this](const XmlNode& child) { BuildActionNode(child); },
        UIBuilderUtils::ExpandFlags::PublishDoubles);
    return true;
}

void UIBuilder::BuildActionNode(const XmlNode& node)
{
    const std::string tag(NameOf(node));
    // Nested sections are opened before the pass filter below, so their actions are filtered one
    // by one. Filtering the section as a whole would move all of its actions to one pass as soon
    // as a single one named a deferred part.
    if (tag == "actions")
    {
        BuildActionsNode(&node);
        return;
    }
    // With SkipDeferred the right side is false, so an action that names a deferred part returns
    // here; with OnlyDeferred it is true, so the others return. Running both passes therefore
    // handles an action once, provided the deferred titles do not change in between. With All the
    // tree search is not made.
    if (m_actionPass != ActionPass::All && NamesDeferredPart(node) != (m_actionPass == ActionPass::OnlyDeferred))
        return;
    if (m_context.recordUsedComponents)
        m_context.usedTags.insert(tag);
    const auto start = std::chrono::steady_clock::now();

    if (tag == "connect")
        Connect(node);
    else if (tag == "multi_connect")
        MultiConnect(node);
    else
    {
        const std::string title = m_context.GetRequiredStringAttribute("title", &node, nullptr, {});
        CLog::Log("gui", CLog::Notice, "[XML] Add actions " + tag + " (" + title + ")");
        // Accessibility layers are handed to their own object and never enter the map of actions,
        // so the name checks below do not apply to them.
        if (TagKey(tag) == TagKey("accessibilitylayer"))
        {
            m_accessibilityLayers->AddLayerFromXML(node, title, m_context, {}, 0);
            return;
        }
        // The smart pointer keeps the action until the map has taken its entry, so either
        // exception below also destroys it.
        std::unique_ptr<ISmartComponentListener> action(CreateController(node, tag, title));
        if (action != nullptr)
        {
            // Components and actions share one set of names. MultiConnect looks for a source among
            // the components first and then among the actions, so an action with a component's
            // name could never be reached there.
            if (m_context.components.count(title) != 0)
                THROW_TARVEL_EXCEPTION("Name already used for component " + title + ".");
            if (!m_context.actions.emplace(title, action.get()).second)
                THROW_TARVEL_EXCEPTION("ComponentListener " + title + " already found.");
            // From here the raw pointer in the map stands for the action; releasing it earlier
            // would leak it when the title is a duplicate.
            action.release();
        }
        else if (tag != "tuto_action")
            throw CException("Actions - Node not existing " + tag + " title = " + title, kBuildActionNode, __LINE__);
    }
    // Times are summed per tag, so ten actions of one kind share one entry. Actions that leave
    // early or throw add nothing.
    m_actionBuildMicros[tag] +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Tells whether the node or an element below it has an attribute whose whole expanded value is a
// deferred title. The attribute's name does not matter, so src, dest, control and the rest are
// covered alike. The search ends at the first hit. The titles come from the component walk, which
// must therefore run before the actions are filtered.
bool UIBuilder::NamesDeferredPart(const XmlNode& node) const
{
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        if (m_deferredTitles.count(m_context.BasicShared::ExpandConstants(std::string(ValueOf(*attribute)))) != 0)
            return true;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NamesDeferredPart(*child))
            return true;
    return false;
}

// Links one signal to one slot, or to many when dest is "*" or subname is set. Problems in the
// description throw, and links made before the exception stay in place.
void UIBuilder::Connect(const XmlNode& node)
{
    // Tested on the raw attribute before the source is looked up, since a skipped source may have
    // no component here and the lookup result would count as an error.
    if (m_context.modeWord != 0)
        if (const XmlAttribute* src = FindAttribute(node, "src");
            src != nullptr && IsOptionalConnectionSource(ValueOf(*src)))
            return;
    std::string signal, src;
    Signals* source = m_context.GetConnectorSource(node, signal, src);
    // Without a source there is nothing to connect from: a description error, not a no-op.
    if (source == nullptr)
        THROW_TARVEL_EXCEPTION("connect: attributes signal and src required, none defined");
    const std::string slot = m_context.GetRequiredStringAttribute("slot", &node, nullptr, {});
    const std::string dest = m_context.GetRequiredStringAttribute("dest", &node, nullptr, {});
    const bool subname = GetBoolAttributeOrDefault("subname", &node, nullptr, false, m_context.doubleConstants);

    // A plain dest names exactly one destination, and failing to connect to it is an error. The
    // loops below serve only the wildcard and the partial names.
    if (dest != "*" && !subname)
    {
        if (!ConnectPair(source, m_context.GetSlotDestination(dest), signal, slot))
            THROW_TARVEL_EXCEPTION(ConnectError({}, signal, src, slot, dest));
        return;
    }
    // A partial name may stand anywhere: dest "Knob" matches both "Knob_1" and "BigKnob". An empty
    // dest with subname set is found at position 0 of every name and so acts like "*".
    auto matches = [&](const std::string& name) { return dest == "*" || name.find(dest) != std::string::npos; };
    for (const auto& [name, component] : m_context.components)
        if (component != nullptr && matches(name) && !ConnectPair(source, component, signal, slot))
            THROW_TARVEL_EXCEPTION(ConnectError({}, signal, src, slot, name));
    // HasSlot is asked for the bare name, so "setValue(int)" is cut to "setValue". Without a
    // parenthesis find gives npos and substr keeps the whole text. The full slot text is still
    // what gets connected.
    const std::string slotName = slot.substr(0, slot.find('('));
    for (const auto& [name, action] : m_context.actions)
        if (auto* slots = dynamic_cast<Slots*>(action); slots != nullptr && slots->HasSlot(slotName) && matches(name))
            ConnectPair(source, slots, signal, slot); // a failure here is not an error
}

// Connects each listed source to each listed destination with the same signal and slot: two
// sources and three destinations give six links. The children are all read first, so an unknown
// child or an empty list throws before a single link is made.
void UIBuilder::MultiConnect(const XmlNode& node)
{
    const std::string signal = m_context.GetRequiredStringAttribute("signal", &node, nullptr, {});
    const std::string slot = m_context.GetRequiredStringAttribute("slot", &node, nullptr, {});
    const bool selfConnection =
        GetBoolAttributeOrDefault("self_connection", &node, nullptr, true, m_context.doubleConstants);
    std::vector<std::string> sources, destinations;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        const XmlAttribute* name = FindAttribute(*child, "name");
        // The name is tested before it is read two lines below. Tags other than src and dest are
        // refused, so a misspelt one cannot silently shorten a list.
        if (name == nullptr || (tag != "src" && tag != "dest"))
            THROW_TARVEL_EXCEPTION("[multi_connect] Unknown node " + std::string(tag) + ", or missing name attribute");
        (tag == "src" ? sources : destinations).push_back(m_context.ExpandConstants(std::string(ValueOf(*name))));
    }
    if (sources.empty() || destinations.empty())
        THROW_TARVEL_EXCEPTION("[multi_connect] Missing sources or destinations");

    for (const std::string& s : sources)
        for (const std::string& d : destinations)
        {
            // With self_connection off, names present in both lists are not linked to themselves:
            // sources A and B with destinations A and B leave only A to B and B to A. The
            // comparison uses the expanded names.
            if (!selfConnection && s == d)
                continue;
            // An action can be a source only if it also implements Signals; otherwise the cast
            // gives null and the name is reported as not found.
            Signals* source = FindComponent(s);
            if (source == nullptr)
                source = dynamic_cast<Signals*>(FindAction(s));
            if (m_context.modeWord != 0 && IsOptionalConnectionSource(s))
                return;
            if (source == nullptr)
                THROW_TARVEL_EXCEPTION("[multi_connect] Connector src (" + s + ") not found on component or listener");
            if (!ConnectPair(source, m_context.GetSlotDestination(d), signal, slot))
                THROW_TARVEL_EXCEPTION(ConnectError("[multi_connect] ", signal, s, slot, d));
        }
}

// Chooses how an action tag becomes an object and hands ownership to the caller as a raw pointer.
// Tags outside the table go to CreateListener, the two tabbed group tags need a choice of form,
// and the rest use the creator of their row. Null means that no action was made, and
// BuildActionNode turns that into an error for nearly all tags.
ISmartComponentListener* UIBuilder::CreateController(const XmlNode& node, const std::string& tag,
                                                     const std::string& title)
{
    const ActionTagRow* row = FindActionTag(tag);
    if (row == nullptr)
        return CreateListener(node, title);
    if (row->tag == "tabbed_group" || row->tag == "resizable_tabbed_group")
        return CreateTabbedGroup(node, tag, title);
    const ActionCreator& creator = GetActionCreator(*row);
    // A tag can be in the table without a creator being available; that case gets its own message,
    // distinct from an unknown tag.
    if (!creator)
        THROW_TARVEL_EXCEPTION("Action tag " + tag + " (" + std::string(row->className) +
                               ") has no creator in this program");
    std::unique_ptr<ISmartComponentListener> action(creator(*this, node, title));
    // The creator makes the sliding group without going through CreateTabbedGroup, so its pages
    // have to be filled in here.
    if (action != nullptr && row->tag == "sliding_tabbed_group")
        BuildGroupControllers(action.get(), node, title);
    if (row->tag.starts_with("discrete_"))
        return ConnectDiscreteConverter(node, title, std::move(action));
    return action.release();
}

// Joins a converter to its input signal and its output slot. Either end may be absent and is then
// skipped, but an end that is given and cannot be connected throws, and the smart pointer destroys
// the converter. An object that is not a converter is destroyed too and gives null, as does a null
// input.
ISmartComponentListener* UIBuilder::ConnectDiscreteConverter(const XmlNode& node, const std::string& title,
                                                             std::unique_ptr<ISmartComponentListener> converter)
{
    auto* connections = dynamic_cast<IDiscreteConverter*>(converter.get());
    if (connections == nullptr)
        return nullptr;
    std::string signal, src, slot, dest;
    if (Signals* source = m_context.GetConnectorSource(node, signal, src);
        source != nullptr && !connections->ConnectConversion(source, signal))
        THROW_TARVEL_EXCEPTION("Cannot connect signal " + signal + " from component (" + src +
                               ") to discrete converter (" + title + ")");
    if (Slots* destination = m_context.GetConnectorDestination(node, slot, dest);
        destination != nullptr && !connections->ConnectResult(destination, slot))
        THROW_TARVEL_EXCEPTION("Cannot connect discrete converter (" + title + ") to slot " + slot +
                               " for component (" + dest + ")");
    return converter.release();
}

ISmartComponentListener* UIBuilder::CreateTabbedGroup(const XmlNode& node, const std::string& tag,
                                                      const std::string& title)
{
    const XmlNode* defaultChild = FindChildElement(node, "default");
    // A param on the default element selects the controlled form. For a "tabbed_group" tag the
    // name becomes "TabbedGroupControlled" instead of "TabbedGroup", and the creator then receives
    // the default element rather than the group's own node.
    const bool controlled = defaultChild != nullptr && FindAttribute(*defaultChild, "param") != nullptr;
    std::string form = tag == "tabbed_group" ? "TabbedGroup" : "ResizableTabbedGroup";
    if (controlled)
        form += "Controlled";
    const ActionCreator* creator = FindTabbedGroupForm(form);
    if (creator == nullptr)
        THROW_TARVEL_EXCEPTION("Action tag " + tag + " (" + form + ") has no creator in this program");
    std::unique_ptr<ISmartComponentListener> group((*creator)(*this, controlled ? *defaultChild : node, title));
    if (auto* tabbed = dynamic_cast<TabbedGroup*>(group.get()))
        tabbed->InitFromXML(node, title, m_context);
    // Both casts can succeed for one object, so a resizable group may get the common
    // initialisation above and the base settings here.
    if (auto* resizable = dynamic_cast<ResizableTabbedGroup*>(group.get()))
    {
        const auto& constants = m_context.doubleConstants;
        const double maximum = std::numeric_limits<double>::max();
        SmartComponent* base = nullptr;
        if (const XmlAttribute* name = FindAttribute(node, "base-component"))
            base = FindComponent(m_context.ExpandConstants(std::string(ValueOf(*name))));
        resizable->SetBase(
            base, TruncateToInt32(GetDoubleAttribute("base-w", &node, nullptr, 0.0, constants, maximum)),
            TruncateToInt32(GetDoubleAttribute("base-h", &node, nullptr, 0.0, constants, maximum)),
            TruncateToInt32(GetDoubleAttribute("resize-flags", &node, nullptr, ResizableTabbedGroupBase::ResizeHeight,
                                               constants, maximum)));
        // The base component is optional. Without one, SetBase receives null and there is nothing
        // to listen to.
        if (base != nullptr)
            AddListener(base, resizable);
    }
    // Comes last because it works on an initialised group: it adds the pages and then selects the
    // default one among them.
    BuildGroupControllers(group.get(), node, title);
    return group.release();
}

// Reads the controller elements as pages, then applies the default element and binds parameters if
// the flags ask for it. The default must follow the pages because it searches them for its
// component. Objects that are not a TabbedGroup are left alone.
void UIBuilder::BuildGroupControllers(ISmartComponentListener* action, const XmlNode& node, const std::string& title)
{
    auto* group = dynamic_cast<TabbedGroup*>(action);
    if (group == nullptr)
        return;
    const XmlNode* defaultChild = FindChildElement(node, "default");

    UIBuilderUtils::ExpandNode(
        &node, m_context, "controller",
        [&](const XmlNode& controller) {
            SmartComponent* control =
                GetComponentFromAttribute(FindAttribute(controller, "control"), "control", title, false);
            auto* button = dynamic_cast<ButtonBase*>(control);
            // A controller without a button is accepted and its page gets a null button. A
            // component that exists but is of another kind is an error.
            if (control != nullptr && button == nullptr)
                THROW_TARVEL_EXCEPTION("Controller (" + control->getName().toStdString() + ") on group " + title +
                                       " should be a ButtonBase object (button, ibutton)");
            std::vector<SmartComponent*> components;
            // Walks all attributes rather than asking for one by name, so a controller may repeat
            // "component" and the page collects the components of each in order.
            for (const XmlAttribute* attribute = controller.first_attribute(); attribute != nullptr;
                 attribute = attribute->next_attribute())
            {
                if (NameOf(*attribute) != "component")
                    continue;
                AttributeReadLog::Note(&controller, attribute);
                const std::string text = m_context.ExpandConstants(std::string(ValueOf(*attribute)));
                // Every piece counts, empty ones too, except an empty one after the last comma.
                for (size_t begin = 0; begin < text.size();)
                {
                    // The min turns npos into the text's length, so the last piece needs no comma.
                    // For "a,b" the pieces are [0,1) and [2,3), then begin becomes 4 and the loop
                    // ends.
                    const size_t comma = std::min(text.find(',', begin), text.size());
                    components.push_back(m_context.GetRequiredComponent(text.substr(begin, comma - begin), {}, {}));
                    begin = comma + 1;
                }
            }
            SmartComponent* off =
                GetComponentFromAttribute(FindAttribute(controller, "component_off"), "component_off", title, false);
            group->AddPage(button, std::move(components), off);
        },
        UIBuilderUtils::ExpandFlags::NoFlags);

    if (defaultChild != nullptr)
    {
        if (const XmlAttribute* component = FindAttribute(*defaultChild, "component"))
        {
            SmartComponent* target = GetComponentFromAttribute(component, "component", title, true);
            // A single page works as an on/off switch: it starts on unless the default names the
            // group's off component. With more pages, each one that holds the target is selected
            // in turn, so the last match stays active.
            const auto& pages = group->GetPages();
            if (pages.size() == 1)
                group->SetSingleToggleState(target != group->GetOffComponent());
            else if (group->IsSetActiveOnShow())
                for (size_t i = 0; i < pages.size(); ++i)
                    if (std::find(pages[i].components.begin(), pages[i].components.end(), target) !=
                        pages[i].components.end())
                        // The plain selection: a variant would follow its parameter or slide.
                        group->TabbedGroup::SetActivePage(static_cast<int>(i), false);
        }
        else
        {
            const XmlAttribute* idx = FindAttribute(*defaultChild, "idx");
            // A missing idx passes -1 to the group; an idx without leading digits passes 0.
            const int index = idx != nullptr ? UIBuilderActionsLeadingInteger(ValueOf(*idx)) : -1;
            if (group->IsSetActiveOnShow())
                group->SetActivePage(index, false);
        }
    }
    // Binding waits until the pages and the default selection are in place.
    if ((m_flags & 2u) != 0)
        group->BindParameters();
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
