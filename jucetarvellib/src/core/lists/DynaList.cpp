/*
 * Fills a list with clones of one hidden template child and arranges them as a column or as the
 * rows of a grid. Loading finds the template, checks the connections against it and calls Resize
 * with the initial count; later the Resize, EmplaceBack and DeleteBack slots add or remove
 * elements at the end. These changes finish in RelayoutFrom, which sets the list's height and
 * either places the grid's elements or leaves the column to Flex. The layoutInProgress flag keeps
 * size changes made by a layout, or by a bulk resize, from starting another one.
 */
#include "core/lists/DynaList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/status/Shadower.h"
#include "core/widgets/status/Spinner.h"
#include "core/widgets/status/StatusBars.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{

// Does nothing when the component has no such signal or its type is not void(int). The entry holds
// a pointer to the signal, and the cast yields a pointer to that pointer, hence the double
// dereference.
void EmitSizeSignal(SmartComponent& component, const char* name, int value)
{
    DeclarativeUI::SignalSlotEntry entry;
    if (component.GetSignal(name, entry) && entry.type == DeclarativeUI::e_void_int)
        if (auto* const* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(&entry.value))
            (**signal)(value);
}

} // namespace

DynaList::DynaList(const std::string& name, int mode, int gap, std::string templateChild, uint64_t count,
                   std::vector<ElementConnection> elementConnections)
    : Flex(name)
    , displayMode(mode)
    , padding(gap)
    , templateName(std::move(templateChild))
    , initialCount(count)
    , connections(std::move(elementConnections))
{
}

DynaList::~DynaList() = default;

DynaList* DynaList::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const int gap = GetIntAttribute("padding", &node, style, 0, context.doubleConstants, 2147483647);
    std::string templateChild = context.GetRequiredStringAttribute("template-comp", &node, style, name);
    const uint64_t count = GetUInt64Attribute("initial-nb-elem", &node, style, 0, context.doubleConstants,
                                              std::numeric_limits<uint64_t>::max());
    const XmlAttribute* display = GetAttribute("display", &node, style);
    const std::string displayText =
        display == nullptr ? std::string("vertical") : context.ExpandConstants(std::string(ValueOf(*display)));
    // Any text other than "grid" gives a vertical list.
    const int mode = displayText == "grid" ? Grid : Vertical;

    // Only names are collected here, as the template spells them. AddElement makes the connections
    // for each element, with the element's prefix put before both component names.
    std::vector<ElementConnection> elementConnections;
    if (const XmlNode* signalsNode = FindChildElement(node, "signals"))
        DeclarativeUI::UIBuilderUtils::ExpandNode(
            signalsNode, context, "connect",
            [&](const XmlNode& connect) {
                ElementConnection connection;
                connection.source = context.GetRequiredStringAttribute("src", &connect, nullptr, "connect");
                connection.signal = context.GetRequiredStringAttribute("signal", &connect, nullptr, "connect");
                connection.destination = context.GetRequiredStringAttribute("dest", &connect, nullptr, "connect");
                connection.slot = context.GetRequiredStringAttribute("slot", &connect, nullptr, "connect");
                elementConnections.push_back(std::move(connection));
            },
            DeclarativeUI::UIBuilderUtils::ExpandFlags::NoFlags);

    auto list =
        std::make_unique<DynaList>(name, mode, gap, std::move(templateChild), count, std::move(elementConnections));
    if (mode == Vertical)
    {
        list->box.flexDirection = juce::FlexBox::Direction::column;
        list->box.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
        list->box.alignContent = juce::FlexBox::AlignContent::stretch;
        list->fullWidthItems = true;
        list->DeriveAdaptationFlags();
    }
    return list.release();
}

// Null tells CloneComponent that there is no special clone for this type, and it then makes a
// plain SmartComponent.
std::unique_ptr<SmartComponent> DynaList::CreateCustomClone(SmartComponent&, const std::string&)
{
    return nullptr;
}

bool DynaList::RegisterSlotImpl(const std::string& name)
{
    if (name == "Resize")
    {
        // A negative count is raised to 0 first: cast straight to size_t, -1 would ask for the
        // largest possible number of elements.
        RegisterSlot<void(int)>(name, [this](int count) { Resize(static_cast<size_t>(std::max(count, 0))); });
        return true;
    }
    if (name == "EmplaceBack")
    {
        RegisterSlot<void()>(name, [this] { AddElement(); });
        return true;
    }
    if (name == "DeleteBack")
    {
        RegisterSlot<void()>(name, [this] { DeleteBack(); });
        return true;
    }
    return Flex::RegisterSlotImpl(name);
}

// The element itself may be an end of a connection, so its own name is tried before its
// descendants.
SmartComponent* DynaList::FindInElement(SmartComponent& element, const std::string& name)
{
    if (element.getName().toStdString() == name)
        return &element;
    return element.GetChild(name, true);
}

void DynaList::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    templateComponent = GetFirstChildNamed(templateName);
    if (templateComponent == nullptr)
        THROW_TARVEL_EXCEPTION(name + ": can't find template_comp '" + templateName + "'. Must be a direct child of " +
                               name + ".");
    // A connection that cannot be made in the template cannot be made in any element either:
    // say so while the description loads, not later from a slot inside the message loop.
    for (const ElementConnection& connection : connections)
    {
        if (FindInElement(*templateComponent, connection.source) == nullptr)
            THROW_TARVEL_EXCEPTION(name + ": can't find signal src " + connection.source);
        if (FindInElement(*templateComponent, connection.destination) == nullptr)
            THROW_TARVEL_EXCEPTION(name + ": can't find signal dest " + connection.destination);
    }
    // The template stays a child of the list but is never one of its elements; AddElement makes
    // each clone visible again.
    templateComponent->setVisible(false);
    // With an initial count of 0 this returns without a layout, and the height is first set by
    // InitAfterAllGUILoaded.
    Resize(static_cast<size_t>(initialCount));
}

void DynaList::InitAfterAllGUILoaded()
{
    // A grid places its elements itself: the flex layout stays uninitialised and never runs.
    if (displayMode == Vertical)
        Flex::InitAfterAllGUILoaded();
    RelayoutFrom(0);
}

void DynaList::UpdateChildrenLayout()
{
    RelayoutFrom(0);
    UpdateDrawablesBounds();
    // Sent after the layout, which may change the height, so that receivers get the final size.
    EmitSizeSignal(*this, "HeightChanged", getHeight());
    EmitSizeSignal(*this, "WidthChanged", getWidth());
}

// Lays out again from the element that changed. Children that are not elements, such as the
// template, are ignored.
void DynaList::onSmartComponentResized(SmartComponent* child)
{
    if (layoutInProgress)
        return;
    const auto found = std::find(elements.begin(), elements.end(), child);
    if (found != elements.end())
        RelayoutFrom(static_cast<size_t>(found - elements.begin()));
}

// The list must not be empty. The pointer leaves the vector before the component is deleted, so
// elements never holds a dangling one.
void DynaList::DeleteLastElement()
{
    SmartComponent* last = elements.back();
    elements.pop_back();
    DeleteSmartChild(last);
}

// Adds or removes elements at the end until there are count of them; an unchanged count returns
// without a layout.
void DynaList::Resize(size_t count)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const size_t current = elements.size();
    if (count == current)
        return;
    // One layout for the whole change: laying the list out after every element would make a
    // resize quadratic in the element count. The result is the same.
    const bool wasInLayout = inLayout;
    // The old values are put back rather than set to false, so a call made during a layout does
    // not end that layout's protection.
    const bool wasLayingOut = layoutInProgress;
    inLayout = true;
    layoutInProgress = true;
    size_t first = 0;
    if (count < current)
    {
        while (elements.size() > count)
            DeleteLastElement();
        // Shrinking to 3 elements gives 2, the last one left. Shrinking to none gives 0, for which
        // RelayoutFrom sets the height of an empty list.
        first = std::max<size_t>(elements.size(), 1) - 1;
    }
    else
    {
        first = current;
        // The elements are made from the one template: its attributes are read once.
        std::unordered_map<const SmartComponent*, AttributeCopyPlan> plans;
        // Clears copyPlans on leaving the branch, by exception too, since the map it points to is
        // local. Declared after the map, it is destroyed before it.
        struct PlansInUse
        {
            DynaList& list;
            ~PlansInUse() { list.copyPlans = nullptr; }
        } inUse{*this};
        copyPlans = &plans;
        // A failed AddElement leaves no element of its own behind, so stopping here keeps those
        // built so far.
        for (size_t i = current; i < count; ++i)
            if (!AddElement())
                break;
    }
    inLayout = wasInLayout;
    layoutInProgress = wasLayingOut;
    // The clamp matters when adding fails: growing from 3 to 5 starts at 3, but if no element was
    // added the last index is 2, and RelayoutFrom ignores an index past the end.
    RelayoutFrom(elements.empty() ? 0 : std::min(first, elements.size() - 1));
}

void DynaList::DeleteBack()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!elements.empty())
        DeleteLastElement();
    // On an empty list the index is 0, and only the list's height is set.
    RelayoutFrom(std::max<size_t>(elements.size(), 1) - 1);
}

// Clones the template, attaches the clone and then makes its connections. Returns false, with the
// list as long as before, when there is no template or an end of a connection is missing.
bool DynaList::AddElement()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (templateComponent == nullptr)
        return false;
    const size_t index = elements.size();
    // The index keeps names apart: for a template "Row" with a child "Label", the third element is
    // "2Row" with "2Label". Elements come and go only at the end, so no two present at once share
    // a prefix.
    const std::string prefix = std::to_string(index);
    std::unique_ptr<SmartComponent> owned = CloneComponent(*templateComponent, prefix);
    SmartComponent* element = owned.get();
    element->setVisible(true);
    addChildComponent(element);
    elements.push_back(element);
    // Ownership passes to the list's smart children here; the pointer in elements only refers to
    // the component.
    AddSmartChild(owned.release());
    element->UpdateAfterChildrenLoading();
    if (auto* context = GetRenderContext())
        element->SetRenderContext(context);

    for (const ElementConnection& connection : connections)
    {
        SmartComponent* source = FindInElement(*element, prefix + connection.source);
        SmartComponent* destination = FindInElement(*element, prefix + connection.destination);
        if (source == nullptr || destination == nullptr)
        {
            // Checked against the template at load; an element that still lacks one (a custom
            // clone) is dropped rather than thrown out of a slot into the message loop.
            TLOG("gui", CLog::Error,
                 getName() << (source == nullptr ? ": can't find signal src " + prefix + connection.source
                                                 : ": can't find signal dest " + prefix + connection.destination));
            // The failed element is the last one, so pop_back removes exactly it, before it is
            // deleted.
            elements.pop_back();
            DeleteSmartChild(element);
            return false;
        }
        DeclarativeUI::SignalConnector(source, destination).ConnectSignalToSlot(connection.signal, connection.slot);
    }
    // Within Resize this returns at once because layoutInProgress is set; Resize does a single
    // layout at the end.
    RelayoutFrom(index);
    return true;
}

// Copies a component and, by recursion, everything below it, giving every copy the same prefix.
// The caller owns the result and still has to attach it and call its UpdateAfterChildrenLoading.
std::unique_ptr<SmartComponent> DynaList::CloneComponent(SmartComponent& source, const std::string& prefix)
{
    const std::string name = prefix + source.getName().toStdString();
    std::unique_ptr<SmartComponent> clone;
    // The first cast that matches decides, so a derived type has to be tested before its base. A
    // type derived from one of these, without a test of its own, is cloned as the listed type.
    if (auto* button = dynamic_cast<Button*>(&source))
        clone = std::make_unique<Button>(name, button->IsToggleable());
    else if (auto* shadower = dynamic_cast<Shadower*>(&source))
    {
        const juce::Point<int> offset = shadower->PixelOffset();
        clone = std::make_unique<Shadower>(name, offset.toFloat(), static_cast<float>(shadower->PixelRadius()),
                                           shadower->GetAlpha(), false);
    }
    else if (dynamic_cast<ProgressBar*>(&source) != nullptr)
        clone = std::make_unique<ProgressBar>(name);
    else if (auto* spinner = dynamic_cast<Spinner*>(&source))
        clone = std::make_unique<Spinner>(name, spinner->GetPeriod());
    else if (dynamic_cast<DeclarativeUI::SmartComponentMouseGroup*>(&source) != nullptr)
        clone = std::make_unique<DeclarativeUI::SmartComponentMouseGroup>(name);
    else if (dynamic_cast<Flex*>(&source) != nullptr)
        clone = std::make_unique<Flex>(name);
    else
    {
        // Reached only by types that none of the casts above matched.
        clone = CreateCustomClone(source, name);
        if (clone == nullptr)
            clone = std::make_unique<SmartComponent>(name);
    }

    clone->setBounds(source.getBounds());
    // Plans are keyed by the template's component, not by the clone. The first element creates an
    // entry for each component it copies, and the later elements of the same Resize find it again.
    if (copyPlans != nullptr)
        clone->CopyAttributesFrom(source, (*copyPlans)[&source]);
    else
        clone->CopyAttributesFrom(source);
    for (const auto& drawable : source.GetAddedDrawables())
        if (auto copy = SmartComponent::CopyDrawable(drawable.get()))
        {
            // The copy must point to the clone, or its repaint requests would not reach the
            // component that shows it.
            copy->SetParent(clone.get());
            copy->SetRepaintHandler(clone.get());
            clone->GetAddedDrawables().push_back(std::move(copy));
        }
    for (size_t i = 0; i < source.GetSmartChildCount(); ++i)
    {
        SmartComponent* child = source.GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        std::unique_ptr<SmartComponent> childClone = CloneComponent(*child, prefix);
        SmartComponent* built = childClone.get();
        clone->addAndMakeVisible(built);
        // addAndMakeVisible has just shown the child; this brings back the template's state, so a
        // hidden child stays hidden in the clone.
        built->setVisible(child->isVisible());
        clone->AddSmartChild(childClone.release());
        // The recursion has already done this for the child's own children, so the calls run from
        // the innermost component outwards.
        built->UpdateAfterChildrenLoading();
        if (auto* context = GetRenderContext())
            built->SetRenderContext(context);
    }
    // Comes after the loop so that a flex container has its children when it is initialised.
    if (auto* flexClone = dynamic_cast<Flex*>(clone.get()))
        flexClone->InitAfterAllGUILoaded();
    return clone;
}

// Lays out the elements from index on, and does nothing for an index past the end or during
// another layout. A column uses the index only for that check, since its height is summed over all
// visible elements; a grid leaves the elements before it where they are.
void DynaList::RelayoutFrom(size_t index)
{
    const float scale = GetRenderScale();
    // Truncated to whole pixels: a padding of 5 at scale 1.5 is 7.5 and becomes 7.
    const int p = static_cast<int>(scale * static_cast<float>(padding));
    if (elements.empty() && index == 0)
    {
        setSize(getWidth(), p);
        return;
    }
    if (layoutInProgress || index >= elements.size())
        return;
    layoutInProgress = true;
    if (displayMode == Vertical)
    {
        // One gap above the first element and one below each: with a gap of 4, two visible
        // elements 20 high give 4 + 24 + 24 = 52.
        int height = p;
        for (SmartComponent* element : elements)
            if (element->isVisible())
                height += p + element->getHeight();
        setSize(getWidth(), std::max(height, 1));
        UpdateLayout();
    }
    else
    {
        // Columns are spaced by the template's width, whatever the width of each element. With a
        // width of 100, a gap of 10 and a list 230 wide, elements go to x = 10 and 120; the next
        // would need 230 + 100, so it starts a new row.
        const int w = templateComponent != nullptr ? templateComponent->getWidth() : 0;
        const float pad = scale * static_cast<float>(padding);
        const int padPixels = static_cast<int>(pad);
        int x = padPixels;
        int y = padPixels;
        // Continues to the right of the element before index, in its row; the loop then moves to a
        // new row if there is no room.
        if (index >= 1)
        {
            const SmartComponent* previous = elements[index - 1];
            x = static_cast<int>(static_cast<float>(w + previous->getX()) + pad);
            y = previous->getY();
        }
        for (size_t j = index; j < elements.size(); ++j)
        {
            SmartComponent* element = elements[j];
            // The first element always starts the first row, however narrow the list: there is
            // no element above it to go below.
            if (j > 0 && getWidth() < w + x)
            {
                x = padPixels;
                y = static_cast<int>(static_cast<float>(elements[j - 1]->getBottom()) + pad);
            }
            // A hidden element does not advance x, so the next visible one takes its place.
            if (!element->isVisible())
                continue;
            if (element->getPosition() != juce::Point<int>(x, y))
                element->setTopLeftPosition(x, y);
            x = static_cast<int>(static_cast<float>(w + element->getX()) + pad);
        }
        const SmartComponent* last = elements.back();
        setSize(getWidth(), std::max(static_cast<int>(pad + static_cast<float>(last->getHeight() + last->getY())), 1));
    }
    // Cleared only after the list and its elements have their sizes, so that
    // onSmartComponentResized ignores the changes made above.
    layoutInProgress = false;
}

} // namespace Tarvel::JuceTarvelLib
