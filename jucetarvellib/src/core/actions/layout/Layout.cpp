/*
 * Turns a layout's XML description into a list of items and keeps those items stacked along one
 * axis of the layout component. Two passes do the work and run in opposite directions: one shares
 * the layout component's length out among the items, the other stacks the items at their present
 * sizes and fits the layout component to them. Placing an item or sizing the layout component can
 * send a resize event back here, so both passes raise a flag while they run, and the resize
 * handler uses it to tell its own changes from outside ones. The lengths kept in the items are
 * floats and hold the proportions between passes, while the components get whole pixels. Lengths
 * are first measured once the GUI is loaded, and later events build on them.
 */
#include "core/actions/layout/Layout.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/actions/pages/TabbedGroup.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kLocation = "jucetarvellib/src/actions/Layout";

[[noreturn]] void LayoutFail(const std::string& message, int line)
{
    throw CException(message, kLocation, line);
}

bool Has(const rapidxml::xml_node<>& node, std::string_view name)
{
    return FindAttribute(node, name) != nullptr;
}

// The attribute must exist, since the result of the lookup is dereferenced unchecked; callers test
// it with Has first.
std::string Expanded(const rapidxml::xml_node<>& node, std::string_view name, SShared& context)
{
    return context.ExpandConstants(std::string(ValueOf(*FindAttribute(node, name))));
}

int32_t Length(const rapidxml::xml_node<>& node, std::string_view name, int32_t fallback, SShared& context)
{
    return GetIntAttribute(name, &node, nullptr, fallback, context.doubleConstants, INT_MAX);
}

// Needs a layout component that is not null, which GetLayoutAttribute checks before it calls this.
// The item is looked up among that component's children, not in the context's component table.
LayoutItem ReadItem(const rapidxml::xml_node<>& child, const LayoutAttribute& layout, SShared& context)
{
    const auto flag = [&](std::string_view name) {
        return GetBoolAttributeOrDefault(name, &child, nullptr, false, context.doubleConstants);
    };
    if (!Has(child, "title"))
        ThrowRequiredAttribute("title", {}, __FILE__, __LINE__);
    const std::string title = Expanded(child, "title", context);
    SmartComponent* component = layout.layoutComponent->GetChild(title, false);
    if (component == nullptr)
        LayoutFail("The layout child component " + title +
                       " has not been found. Must be a DIRECT child of layout component " +
                       layout.layoutComponent->getName().toStdString(),
                   __LINE__);
    LayoutItem item;
    item.component = component;
    // The first attribute present decides and the later ones are not looked at, so an item with
    // fixed-length can also carry a fixed-width for the wrong axis without an error. Presence
    // picks the branch, the value sets the flag: fixed-width set to false still leaves the item
    // flexible.
    if (Has(child, "fixed-length"))
        item.fixed = flag("fixed-length");
    else if (Has(child, "fixed-width"))
    {
        if (!layout.horizontal)
            LayoutFail("Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length instead of "
                       "fixed-width or fixed-height.",
                       __LINE__);
        item.fixed = flag("fixed-width");
    }
    else if (Has(child, "fixed-height"))
    {
        if (layout.horizontal)
            LayoutFail(
                "Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length instead of "
                "fixed-width or fixed-height.",
                __LINE__);
        item.fixed = flag("fixed-height");
    }
    // Both flags are read for fixed items alone, and these two may also come from the node's
    // style. A flexible item keeps them false.
    if (item.fixed)
    {
        const rapidxml::xml_node<>* style = context.GetNodeStyle(&child);
        item.forceUpdate = GetBoolAttributeOrDefault("force-update", &child, style, false, context.doubleConstants);
        item.neverResize = GetBoolAttributeOrDefault("never-resize", &child, style, false, context.doubleConstants);
    }
    item.minLength = Length(child, "min-length", 0, context);
    item.maxLength = Length(child, "max-length", INT_MAX, context);
    if (!Has(child, "max-length"))
    {
        if (Has(child, "min-width"))
        {
            if (!layout.horizontal)
                LayoutFail("Can't have items with min-width in a vertical layout. Prefer to use min-length instead of "
                           "min-width or min-height.",
                           __LINE__);
            item.minLength = Length(child, "min-width", 0, context);
        }
        else if (Has(child, "min-height"))
        {
            if (layout.horizontal)
                LayoutFail(
                    "Can't have items with min-height in an horizontal layout. Prefer to use min-length instead of "
                    "min-width or min-height.",
                    __LINE__);
            item.minLength = Length(child, "min-height", 0, context);
        }
    }
    item.keepRatio = flag("keep-ratio");
    // The length of a keep-ratio item follows from the layout's cross size, and LayoutItems
    // applies no limits to it, so a fixed or minimum length could not be honoured.
    if (item.keepRatio && (item.fixed || item.minLength > 0))
        LayoutFail("Layout item  " + title +
                       ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")",
                   __LINE__);
    // The floor keeps a zero scale from dividing. The declared size is stored without the scale so
    // that FixedLength can apply the current one: 150 pixels at scale 1.5 are stored as 100 and
    // become 200 at scale 2.
    const float scale = std::max(component->GetRenderScale(), 1e-6f);
    item.declaredWidth = static_cast<float>(component->getWidth()) / scale;
    item.declaredHeight = static_cast<float>(component->getHeight()) / scale;
    item.length = static_cast<float>(layout.horizontal ? component->getWidth() : component->getHeight());
    return item;
}
} // namespace

// Items are collected in document order, which is also their stacking order. The component and the
// tabbed group must already be in the context when this runs, because they are looked up by title
// here.
LayoutAttribute Layout::GetLayoutAttribute(const rapidxml::xml_node<>& node, SShared& context)
{
    LayoutAttribute layout;
    const auto flag = [&](std::string_view name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, nullptr, fallback, context.doubleConstants);
    };
    // The result has no layout component and no items. The passes test for the null component and
    // return, so such a layout does nothing.
    if (context.hosted && flag("ignore-if-hosted", false))
        return layout;
    layout.layoutComponent = context.rootComponent;
    if (Has(node, "component"))
    {
        const std::string title = Expanded(node, "component", context);
        const auto found = context.components.find(title);
        if (found == context.components.end() || found->second == nullptr)
            LayoutFail("The layout component " + title + " has not been found.", __LINE__);
        layout.layoutComponent = found->second;
    }
    if (Has(node, "tabbed-group"))
    {
        const std::string title = Expanded(node, "tabbed-group", context);
        const auto found = context.actions.find(title);
        // An action of another type under this title gives null from the cast and is reported like
        // a missing one.
        auto* group = found != context.actions.end() ? dynamic_cast<TabbedGroup*>(found->second) : nullptr;
        if (group == nullptr)
            LayoutFail("The layout component " + title + " has not been found.", __LINE__);
        layout.tabbedGroup = group;
    }
    layout.horizontal = flag("horizontal", false);
    // Only these four spellings are accepted. Without the attribute the layout listens to its
    // components.
    if (const rapidxml::xml_attribute<>* listen = FindAttribute(node, "listen-comps"))
    {
        const std::string_view text = ValueOf(*listen);
        if (text == "0" || text == "false")
            layout.listenComps = false;
        else if (text == "1" || text == "true")
            layout.listenComps = true;
        else
            LayoutFail("Invalid argument for attribute listen-comps: " + std::string(text), __LINE__);
    }
    // The flag is turned into the component's height or width at this moment. A dimension without
    // the flag stays at -1, and the negative value is what marks it as not fixed.
    if (layout.layoutComponent != nullptr)
    {
        if (flag("fixed-height", false))
            layout.fixedHeight = layout.layoutComponent->getHeight();
        if (flag("fixed-width", false))
            layout.fixedWidth = layout.layoutComponent->getWidth();
    }
    layout.fitToScreen = flag("fit-to-screen", false);
    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        // These two tags are passed over instead of being rejected as unknown.
        const std::string_view tag = NameOf(child);
        if (tag == "group" || tag == "replace")
            return;
        if (tag != "smartcomponent")
            LayoutFail("[LAYOUT] Unknown node " + std::string(tag), __LINE__);
        if (layout.layoutComponent == nullptr)
            LayoutFail("The layout component has not been found.", __LINE__);
        layout.items.push_back(ReadItem(child, layout, context));
    });
    return layout;
}

Layout::Layout(const std::string& title, const LayoutAttribute& attribute)
    : ISmartComponentListener(title)
    , m_horizontal(attribute.horizontal)
    , m_fixedHeight(attribute.fixedHeight)
    , m_fixedWidth(attribute.fixedWidth)
    , m_listenComps(attribute.listenComps)
    , m_fitToScreen(attribute.fitToScreen)
    , m_layoutComponent(attribute.layoutComponent)
    , m_items(attribute.items)
    , m_tabbedGroup(attribute.tabbedGroup)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (LayoutItem& item : m_items)
    {
        // The layout places the items; the layout component's own child placement must not.
        item.component->SetLayoutMode(SmartComponent::LayoutNone);
        AddListener(item.component, this);
    }
    if (m_layoutComponent != nullptr)
        AddListener(m_layoutComponent, this);
    // The slots read the members when they are called, not now: after ForgetComponents the first
    // passes null and ResizeLayout returns, and the second finds no valid index. ResizeLayout is
    // virtual, so a derived layout's version runs.
    RegisterSlot<void()>("resizelayout", [this] { ResizeLayout(m_layoutComponent); });
    RegisterSlot<void(int)>("resize-end", [this](int index) {
        if (index >= 0 && static_cast<size_t>(index) < m_items.size())
            ResizeLayout(m_items[static_cast<size_t>(index)].component);
    });
}

// After ForgetComponents the list is empty and the layout component null, so no listener is
// removed from a deleted component.
Layout::~Layout()
{
    for (LayoutItem& item : m_items)
        RemoveListener(item.component, this);
    if (m_layoutComponent != nullptr)
        RemoveListener(m_layoutComponent, this);
    m_items.clear();
}

// A declared width of 100 at render scale 1.5 gives 150 in a row. A never-resize item ignores both
// the declared size and the scale.
float Layout::FixedLength(const LayoutItem& item) const
{
    if (item.neverResize)
        return static_cast<float>(MainSize(*item.component));
    return (m_horizontal ? item.declaredWidth : item.declaredHeight) * item.component->GetRenderScale();
}

void Layout::FitToShownItems()
{
    float total = 0.0f;
    for (const LayoutItem& item : m_items)
        if (IsShown(item))
            total += item.length;
    if (m_horizontal)
        m_layoutComponent->SetSize(static_cast<int>(total), m_layoutComponent->getHeight());
    else
        m_layoutComponent->SetSize(m_layoutComponent->getWidth(), static_cast<int>(total));
}

Layout::RecordFrame Layout::CurrentRecordFrame() const
{
    return {m_layoutComponent->FindParentArea(), m_layoutComponent->GetRenderScale()};
}

void Layout::MoveItem(const LayoutItem& item, size_t index, int x, int y, int width, int height,
                      const RecordFrame& frame)
{
    SmartComponent* component = item.component;
    // A changed version says that some record was written elsewhere, but not which one, so
    // everything remembered is dropped and the following items are placed anew.
    if (m_placements.size() != m_items.size() || m_layoutComponent->GetChildRecordsVersion() != m_placedVersion)
        m_placements.assign(m_items.size(), {});
    m_layoutComponent->UpdateChildRecordBounds(component, x, y, width, height, frame.area, frame.scale);
    // Read again after the write, so that this layout's own record does not count as a foreign one
    // at the next item.
    m_placedVersion = m_layoutComponent->GetChildRecordsVersion();
    Placement& placed = m_placements[index];
    placed.component = component;
    placed.bounds.setBounds(x, y, width, height);
    placed.frame = frame;
    // Comes last because it can lead back into this layout, through an override or a resize event,
    // and a nested pass may reassign m_placements. The reference into it is no longer used by
    // then.
    SetItemBounds(component, x, y, width, height);
}

void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
}

// A column with a fixed height of 1 or more is left alone, its width included. A row is still
// sized, as its fixed width has already come in through GetLayoutWidth.
void Layout::SetLayoutSize(int width, int height)
{
    if (m_layoutComponent != nullptr && (m_horizontal || m_fixedHeight < 1))
        m_layoutComponent->SetSize(width, height);
}

// Along the axis the shown items add up; across it the largest item counts, hidden ones included.
// With 30 and 20 shown and 40 hidden, a column is 50 high and a row 40. A column without shown
// items gets 1, not 0.
int Layout::GetLayoutHeight()
{
    if (m_fixedHeight >= 0)
        return m_fixedHeight;
    int height = 0;
    for (const LayoutItem& item : m_items)
    {
        if (m_horizontal)
            height = std::max(height, item.component->getHeight());
        else if (IsShown(item))
            height += item.component->getHeight();
    }
    return m_horizontal ? height : std::max(height, 1);
}

// The mirror of GetLayoutHeight: here the row adds up its shown items and the column takes the
// widest.
int Layout::GetLayoutWidth()
{
    if (m_fixedWidth >= 0)
        return m_fixedWidth;
    int width = 0;
    for (const LayoutItem& item : m_items)
    {
        if (!m_horizontal)
            width = std::max(width, item.component->getWidth());
        else if (IsShown(item))
            width += item.component->getWidth();
    }
    return m_horizontal ? std::max(width, 1) : width;
}

// Stacks the items at the sizes their components have now and then fits the layout component to
// them; the stored lengths are neither read nor changed. The argument is only tested for null, and
// the whole layout is stacked whichever component is given.
void Layout::ResizeLayout(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_layoutComponent == nullptr || component == nullptr)
        return;
    // Stays set until SetLayoutSize is done. Meanwhile a resize event from an item is ignored, and
    // one from the layout component shares out the length but does not fit the component again.
    m_resizing = true;
    const int main = m_horizontal ? GetLayoutWidth() : GetLayoutHeight();
    int cross = 0;
    for (const LayoutItem& item : m_items)
        if (item.component->isVisible())
            cross = std::max(cross, CrossSize(*item.component));
    // With no visible item, or only items of no extent across, the layout component keeps its own
    // cross size instead of collapsing to 0.
    if (cross == 0)
        cross = CrossSize(*m_layoutComponent);
    const auto mainF = static_cast<float>(main);
    const auto crossF = static_cast<float>(cross);
    m_layoutComponent->SetParentArea(m_horizontal ? juce::Rectangle<float>(0, 0, mainF, crossF)
                                                  : juce::Rectangle<float>(0, 0, crossF, mainF));
    int offset = 0;
    const RecordFrame frame = CurrentRecordFrame();
    for (const LayoutItem& item : m_items)
    {
        const int width = CrossSize(*m_layoutComponent);
        const int length = MainSize(*item.component);
        // Hidden items are placed too, at the offset reached so far, but do not advance it:
        // lengths 30, 20 (hidden) and 40 land at 0, 30 and 30.
        PlaceItem(item, offset, length, width, frame);
        if (IsShown(item))
        {
            // The size is read again after placing, so the next item follows what the component
            // really took.
            offset += MainSize(*item.component);
            // Built only when the line is logged: this runs for every item of every re-stack.
            TLOG("gui", CLog::Info,
                 (m_horizontal ? "update width of layout " : "update height of layout ")
                     << offset << " by adding component " << item.component->getName().toStdString());
        }
    }
    if (m_horizontal)
        SetLayoutSize(main, cross);
    else
        SetLayoutSize(cross, main);
    m_resizing = false;
}

// Shares the layout component's length out in three steps: measure how far the shown items exceed
// it, let the flexible items absorb that, then round and place. With 200 available, a fixed 50 and
// flexible 100 and 150, the excess is 100, the flexible items keep 150 of their 250, and they
// become 60 and 90. When keepLayoutCross is true the items are stretched to the layout's cross
// size, otherwise they keep their own.
void Layout::LayoutItems(bool keepLayoutCross)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_layoutComponent == nullptr)
        return;
    m_layingOut = true;
    const int available = MainSize(*m_layoutComponent);
    const int layoutCross = CrossSize(*m_layoutComponent);
    float excess = -static_cast<float>(available);
    for (const LayoutItem& item : m_items)
        if (IsShown(item))
            excess += item.length;
    float flexible = 0.0f;

    // Scales the length with the cross size: an item 100 long and 50 across in a layout now 75
    // across becomes 150 long, and the 50 gained go into the excess that the flexible items
    // absorb. When the layout's cross size is 0 the length holds the bare ratio, here 2, and an
    // item of cross size 0 is restored from it later as 75 * 2 = 150.
    const auto applyRatio = [&](LayoutItem& item) {
        const int c = CrossSize(*item.component);
        const float old = item.length;
        float updated = old;
        if (c == layoutCross)
            updated = old;
        else if (layoutCross == 0)
            updated = c != 0 ? old / static_cast<float>(c) : old;
        else
            updated = c != 0 ? static_cast<float>(layoutCross) * old / static_cast<float>(c)
                             : static_cast<float>(layoutCross) * old;
        item.length = updated;
        if (IsShown(item))
            excess += updated - old;
    };
    for (LayoutItem& item : m_items)
    {
        if (item.fixed || !IsShown(item))
        {
            if (item.keepRatio)
                applyRatio(item);
            else if (item.fixed)
                item.length = FixedLength(item);
        }
        else if (!item.keepRatio)
            flexible += item.length;
        else
            applyRatio(item);
    }
    // A negative excess is free space and enlarges the share. An excess above the flexible total
    // gives a share of 0.
    const float share = std::max(flexible - std::min(excess, flexible), 0.0f);
    // Hidden flexible items are scaled as well, so they keep their proportion until they are
    // shown. The floor of 1 on the share keeps lengths from becoming 0, which would lose the
    // proportions for good: 100 and 150 shrink to 0.4 and 0.6 and can grow back as 2 to 3. The
    // floor on the divisor covers a total of 0.
    for (LayoutItem& item : m_items)
        if (!item.fixed && !item.keepRatio)
            item.length *= std::max(share, 1.0f) / std::max(flexible, 1.0f);

    int position = 0;
    float carry = 0.0f;
    float sum = 0.0f;
    const RecordFrame frame = CurrentRecordFrame();
    for (LayoutItem& item : m_items)
    {
        int size = 0;
        if (item.fixed)
        {
            item.length = FixedLength(item);
            size = static_cast<int>(item.length);
        }
        else if (item.keepRatio)
            size = static_cast<int>(item.length);
        else
        {
            const float scale = item.component->GetRenderScale();
            // The carry hands the rounding error to the next item, so that the sum has no gap.
            // Lengths 33.4, 33.3 and 33.3 become 33, 34 and 33, which is 100.
            double rounded = std::round(static_cast<double>(item.length + carry));
            // The limits are unscaled and get the render scale here, in double so that a maximum
            // of INT_MAX does not overflow. The maximum is applied last and wins over a larger
            // minimum.
            rounded = std::max(rounded, static_cast<double>(item.minLength) * scale);
            rounded = std::min(rounded, static_cast<double>(item.maxLength) * scale);
            size = static_cast<int>(rounded);
            if (m_fixedWidth == 0 && m_fixedHeight == 0)
                item.length = static_cast<float>(size);
        }
        const int cross = keepLayoutCross ? layoutCross : CrossSize(*item.component);
        PlaceItem(item, position, size, cross, frame);
        if (IsShown(item))
        {
            sum += item.length;
            position += MainSize(*item.component);
            // Compares the lengths wanted with the pixels really used, so a limit is passed on as
            // well as a rounding error: an item of 20 held at a minimum of 30 leaves -10 for the
            // next one.
            carry = sum - static_cast<float>(position);
        }
    }
    m_layingOut = false;
}

void Layout::onAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_initialising = true;
    // With a tabbed group, the index its signal carries selects the item that the resize-end slot
    // re-stacks from.
    if (m_tabbedGroup != nullptr)
    {
        auto* source = dynamic_cast<Signals*>(m_tabbedGroup);
        if (source == nullptr ||
            !SignalConnector(source, this).ConnectSignalToSlot("ChangeFinishedForComponent", "resize-end"))
        {
            // Must come before LayoutFail, which throws and does not return.
            m_initialising = false;
            LayoutFail("[LAYOUT] Cannot connect tabbed group " + m_tabbedGroup->GetListenerName() + " to layout " +
                           GetListenerName(),
                       __LINE__);
        }
    }
    // Measured again because the components may have changed size since the description was read;
    // the proportions start from these values.
    for (LayoutItem& item : m_items)
        item.length = static_cast<float>(MainSize(*item.component));
    if (m_layoutComponent != nullptr)
    {
        if (m_horizontal && m_fixedWidth > 0)
            m_layoutComponent->SetSize(m_fixedWidth, m_layoutComponent->getHeight());
        else if (!m_horizontal && m_fixedHeight > 0)
            m_layoutComponent->SetSize(m_layoutComponent->getWidth(), m_fixedHeight);
        else
        {
            FitToShownItems();
        }
        // The order matters: the first call settles the layout's cross size and stacks the items,
        // the second shares out the length and stretches the items to that cross size.
        ResizeLayout(m_layoutComponent);
        LayoutItems(true);
    }
    m_initialising = false;
}

// Handles two cases. When the layout component changed, its new length is shared out among the
// items; when an item changed, the others or the layout component adapt to it.
void Layout::onSmartComponentResized(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_listenComps || m_layoutComponent == nullptr)
        return;
    for (LayoutItem& item : m_items)
        if (item.fixed)
            item.length =
                item.forceUpdate || item.neverResize
                    ? static_cast<float>(MainSize(*item.component))
                    : (m_horizontal ? item.declaredWidth : item.declaredHeight) * item.component->GetRenderScale();
    if (component == m_layoutComponent)
    {
        LayoutItems(true);
        if (!m_horizontal && m_fixedHeight >= 0)
        {
            // A fixed layout takes the new size over as its fixed size. Otherwise the next
            // ResizeLayout would go back to the old one.
            m_fixedHeight = component->getHeight();
            return;
        }
        if (m_horizontal && m_fixedWidth >= 0)
        {
            m_fixedWidth = component->getWidth();
            return;
        }
        // Limits and fixed items can leave the lengths short of the new size or beyond it, so the
        // component is fitted to them. That resizes it again and leads back here, where the flag
        // stops the recursion.
        if (!m_resizing)
        {
            m_resizing = true;
            FitToShownItems();
            m_resizing = false;
        }
        return;
    }
    // During a pass an item's resize is the layout's own doing, and taking it for an outside
    // change would shift the lengths a second time. The test stands after the layout component's
    // branch because that one must still run within ResizeLayout.
    if (m_layingOut || m_resizing)
        return;
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [component](const LayoutItem& item) { return item.component == component; });
    if (found == m_items.end())
        return;
    const auto newLength = static_cast<float>(MainSize(*component));
    // Without a fixed size the other items keep their lengths and the layout component grows or
    // shrinks through ResizeLayout below.
    if ((m_horizontal ? m_fixedWidth : m_fixedHeight) < 0)
        found->length = newLength;
    else
    {
        float total = 0.0f;
        for (const LayoutItem& item : m_items)
            total += item.length;
        const float old = found->length;
        // Leaves at least one pixel of the total to the other items, and does not go below 0 when
        // the total itself is under 1.
        const float target = std::max(std::min(newLength, total - 1.0f), 0.0f);
        const float delta = target - old;
        found->length += delta;
        // Other items totalling 0 have nothing to give: they stay as they are.
        const float others = total - old;
        // The others pay in proportion to their lengths. If one flexible item of 300 in total goes
        // from 100 to 160, others of 120 and 80 become 84 and 56, and the sum stays 300. Fixed
        // items count in the total but give nothing; LayoutItems then absorbs what is left over.
        if (others != 0.0f)
            for (LayoutItem& item : m_items)
                if (&item != &*found && !item.fixed)
                    item.length -= item.length * delta / others;
        LayoutItems(false);
    }
    ResizeLayout(component);
}

// A show or hide takes the same path as a resize of the item, since the passes skip items whose
// visibility is not requested. With a tabbed group nothing happens here, and the resize-end slot
// does the stacking. The request is granted in either case.
bool Layout::onSmartComponentVisibilityChangeRequested(SmartComponent* component, bool)
{
    if (m_tabbedGroup == nullptr && m_listenComps)
        onSmartComponentResized(component);
    return true;
}

// Writes the records alone and leaves the components where they are, each with its present size
// and its position across the axis. The layout component must not be null.
void Layout::RecordStackedOffsets()
{
    int offset = 0;
    for (const LayoutItem& item : m_items)
    {
        SmartComponent* c = item.component;
        if (m_horizontal)
            m_layoutComponent->UpdateChildRecordBounds(c, offset, c->getY(), c->getWidth(), c->getHeight());
        else
            m_layoutComponent->UpdateChildRecordBounds(c, c->getX(), offset, c->getWidth(), c->getHeight());
        if (IsShown(item) && c->getName() == "toolbarfile")
            offset += MainSize(*c);
    }
}

void Layout::SetLayoutSizeOrHoldShrink(int width, int height)
{
    if (m_layoutComponent == nullptr)
        return;
    // One smaller dimension holds back the whole size: going from 200 by 100 to 250 by 80 changes
    // nothing yet, not even the width. A later held size replaces the earlier one. During loading
    // a shrink is applied at once.
    if (!m_initialising && (width < m_layoutComponent->getWidth() || height < m_layoutComponent->getHeight()))
    {
        m_pendingWidth = width;
        m_pendingHeight = height;
        return;
    }
    m_layoutComponent->setBounds(m_layoutComponent->getX(), m_layoutComponent->getY(), width, height);
}

// The result says whether the request may go ahead. With a tabbed group, only hiding a component
// that is still visible is refused; showing one, or hiding one already hidden, passes.
bool Layout::RestackOrHoldHide(SmartComponent* component, bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_listenComps)
        return true;
    if (m_tabbedGroup == nullptr)
    {
        ResizeLayout(component);
        return true;
    }
    return visible || !component->isVisible();
}

// The argument is not looked at: losing one item or the layout component ends the whole layout.
// The call is virtual, so a derived layout can drop its own state too.
void Layout::onSmartComponentDeleted(SmartComponent*)
{
    ForgetComponents();
}

void Layout::ForgetComponents()
{
    m_items.clear();
    // Later passes and size changes test this pointer and return, so events that still arrive have
    // no effect.
    m_layoutComponent = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
