#pragma once

// The "layout" action: stacks direct children of one component in a row or a column, with no
// gaps. Fixed items keep their declared size; the others share the remaining length in
// proportion to their current lengths, within their minimum and maximum lengths. The layout
// follows its items and the layout component: a resize, a show or a hide re-stacks the items
// and resizes the layout component to fit.
//
// The virtual operations after the listener's events are the extension points of the animated
// layout and of the component animator: LayoutItems, ResizeLayout, SetItemBounds,
// SetLayoutSize, GetLayoutHeight, GetLayoutWidth.
//
// The layout observes the components, it does not own them. Thread: message thread only.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class TabbedGroup;

namespace DeclarativeUI
{
class SShared;
}

struct LayoutItem
{
    DeclarativeUI::SmartComponent* component = nullptr;
    bool fixed = false;
    bool keepRatio = false;
    bool forceUpdate = false;
    bool neverResize = false;
    int32_t minLength = 0;
    int32_t maxLength = INT_MAX;
    // Current length along the layout axis, in pixels.
    float length = 0.0f;
    // The component's size as the description gave it, before scaling: taken when the
    // description is read, since the component's own record follows the layout later.
    float declaredWidth = 0.0f;
    float declaredHeight = 0.0f;
};

struct LayoutAttribute
{
    DeclarativeUI::SmartComponent* layoutComponent = nullptr;
    std::vector<LayoutItem> items;
    TabbedGroup* tabbedGroup = nullptr;
    bool horizontal = false;
    bool listenComps = true;
    bool fitToScreen = false;
    int32_t fixedHeight = -1;
    int32_t fixedWidth = -1;
};

class Layout : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    // Throws Tarvel::CException on an unknown component, action or child tag and on
    // contradicting item attributes.
    static LayoutAttribute GetLayoutAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    Layout(const std::string& title, const LayoutAttribute& attribute);
    ~Layout() override;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;

    virtual void LayoutItems(bool keepLayoutCross);
    virtual void ResizeLayout(DeclarativeUI::SmartComponent* component);
    virtual void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutSize(int width, int height);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    const std::vector<LayoutItem>& GetItems() const { return m_items; }
    DeclarativeUI::SmartComponent* GetLayoutComponent() const { return m_layoutComponent; }

protected:
    int MainSize(const juce::Component& component) const
    {
        return m_horizontal ? component.getWidth() : component.getHeight();
    }
    int CrossSize(const juce::Component& component) const
    {
        return m_horizontal ? component.getHeight() : component.getWidth();
    }
    // Records and applies an item's place: at and length along the layout, cross across it.
    // An item already there, whose record this layout wrote with the same bounds, area and
    // scale and which no one has written since, is left as it is: a re-stack that changes
    // nothing for it (the resize's own pass, then the column's) costs no record or setBounds.
    // The area and scale the records are written at, taken once a pass.
    struct RecordFrame
    {
        juce::Rectangle<float> area;
        float scale = 0.0f;
    };
    RecordFrame CurrentRecordFrame() const;
    void PlaceItem(const LayoutItem& item, int at, int length, int cross, const RecordFrame& frame)
    {
        const juce::Rectangle<int> bounds =
            m_horizontal ? juce::Rectangle<int>(at, 0, length, cross) : juce::Rectangle<int>(0, at, cross, length);
        const size_t index = static_cast<size_t>(&item - m_items.data());
        // Most items of a re-stack are where the last pass put them: that test is made here, in
        // the pass's loop, and only a move goes out to write the record and the bounds.
        if (m_placements.size() == m_items.size() && m_layoutComponent->GetChildRecordsVersion() == m_placedVersion)
        {
            const Placement& placed = m_placements[index];
            if (placed.component == item.component && placed.bounds == bounds && placed.frame.area == frame.area &&
                placed.frame.scale == frame.scale && item.component->getBounds() == bounds)
                return;
        }
        MoveItem(item, index, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), frame);
    }
    // Sizes the layout component along its direction to the shown items' lengths.
    void FitToShownItems();
    static bool IsShown(const LayoutItem& item) { return item.component->IsVisibilityRequested(); }
    // The fixed size an item keeps: its current size when it never resizes, else its declared
    // size at the current render scale.
    float FixedLength(const LayoutItem& item) const;
    // Drops every item and the layout component after one of them was deleted.
    virtual void ForgetComponents();

    // What the gliding layouts share. The items' places are recorded at their stacked offsets
    // (only the "toolbarfile" item advances the offset).
    void RecordStackedOffsets();
    // The layout grows at once; a shrink waits (in the pending size) until the moves are over.
    void SetLayoutSizeOrHoldShrink(int width, int height);
    // Re-stacks on a visibility request; while a tabbed group drives the layout a hide waits
    // until its moves are over.
    bool RestackOrHoldHide(DeclarativeUI::SmartComponent* component, bool visible);
    int32_t m_pendingWidth = -1;
    int32_t m_pendingHeight = -1;

    bool m_initialising = false;
    bool m_horizontal = false;
    int32_t m_fixedHeight = -1;
    int32_t m_fixedWidth = -1;
    bool m_listenComps = true;
    bool m_layingOut = false;
    bool m_resizing = false;
    bool m_fitToScreen = false;
    DeclarativeUI::SmartComponent* m_layoutComponent = nullptr;
    std::vector<LayoutItem> m_items;
    TabbedGroup* m_tabbedGroup = nullptr;

private:
    // The bounds go as four ints: a rectangle by value in two registers, stored and read back
    // whole, stalls the store forwarding at every move.
    void MoveItem(const LayoutItem& item, size_t index, int x, int y, int width, int height, const RecordFrame& frame);

    // What PlaceItem last wrote for each item, by its index, and the layout component's record
    // version after the layout's last write (another version: someone else wrote a record).
    struct Placement
    {
        const DeclarativeUI::SmartComponent* component = nullptr;
        juce::Rectangle<int> bounds;
        RecordFrame frame;
    };
    std::vector<Placement> m_placements;
    uint64_t m_placedVersion = UINT64_MAX;
};

} // namespace Tarvel::JuceTarvelLib
