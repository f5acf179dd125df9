// Shared helpers of the result list tests: a list over plain text rows, its style, mouse events
// at chosen times, and a listener that records what the list reports.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "core/lists/ResultList.h"

namespace ListTest
{
using namespace Tarvel::JuceTarvelLib;

struct TextRow
{
    std::string name;
    std::string type;
};

// Column 0 shows the name; any other column number shows the type.
inline std::string CellText(const TextRow& row, int column)
{
    return column == 0 ? row.name : row.type;
}

// Row height 20 at the width of 200 the list is loaded with; two half-width columns.
inline ResultListStyle Style()
{
    ResultListStyle style;
    style.fontName = "Inter-Regular.ttf";
    style.fontSize = 12.0f;
    style.rowHeight = 20.0f;
    // Each state has a colour of its own, so a painted pixel tells an active row from a hovered
    // one.
    style.backgroundActiveColour = juce::Colour(0xFF0000FFu);
    style.backgroundHoverColour = juce::Colour(0xFF00FF00u);
    style.textActiveColour = juce::Colour(0xFFFFFF00u);
    style.textHoverColour = juce::Colour(0xFFFF00FFu);
    style.secondaryTextColour = juce::Colour(0xFF808080u);
    return style;
}

class TextList : public ResultList, public SRows<TextRow>
{
public:
    // The list is its own row source, hence the this passed to ResultList. The body fills rows,
    // columns, colours and bounds before the two update calls, which therefore work on a complete
    // list. A count of 0 gives an empty list that still has both columns.
    explicit TextList(int count, const ResultListStyle& style = Style(), int width = 200)
        : ResultList("list", style, this)
    {
        for (int i = 0; i < count; ++i)
            rows.push_back({"Row " + std::to_string(i), "Type " + std::to_string(i)});
        for (float ratio : {0.5f, 0.5f})
        {
            ResultListColumn column;
            column.widthRatio = ratio;
            GetColumns().push_back(column);
        }
        GetBackground().SetColour(juce::Colours::black);
        GetTextDrawable().SetColour(juce::Colours::white);
        setBounds(0, 0, width, 100);
        UpdateAfterChildrenLoading();
        UpdateChildrenLayout();
    }
    // Tests that change rows directly have to call this themselves to get the layout and painting
    // renewed.
    void RowsChanged() override
    {
        UpdateChildrenLayout();
        repaint();
    }
    // Rows are enabled unless a test puts their index into the disabled set.
    bool IsRowEnabled(int row) override { return disabled.count(row) == 0; }
    // Keeps the image and offset for the test to check instead of starting a drag; the container
    // is ignored.
    void StartDrag(juce::DragAndDropContainer*, const juce::Image& image, juce::Point<int> offset) override
    {
        dragImage = image;
        dragOffset = offset;
    }

    std::set<int> disabled;
    juce::Image dragImage;
    juce::Point<int> dragOffset;
};

// Clicks, deletions and hovers share one list of strings, which keeps their relative order.
// Selection changes go into a list of their own, so their order against the clicks is not
// recorded.
class Recorder : public ResultList::IListener
{
public:
    void OnRowClicked(int row, int type) override { events.push_back("click(" + N(row) + "," + N(type) + ")"); }
    void OnDeleteRequested(const std::vector<int>& rows) override { events.push_back("delete" + L(rows)); }
    void OnSelectionChanged(const std::vector<int>& rows) override { selections.push_back(rows); }
    void OnRowHovered(int row) override { events.push_back("hover(" + N(row) + ")"); }
    // Hands over the events since the last call and leaves the list empty; selections are not
    // touched.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    std::vector<std::vector<int>> selections;

private:
    static std::string N(int v) { return std::to_string(v); }
    // The text starts as "{", so a size above 1 means that a row is already in it and a comma is
    // due. Rows 1 and 3 give "{1,3}", no rows give "{}".
    static std::string L(const std::vector<int>& rows)
    {
        std::string text = "{";
        for (int r : rows)
            text += (text.size() > 1 ? "," : "") + N(r);
        return text + "}";
    }
};

// A mouse event at (x, y) of c at time ms, pressed at downAt.
inline juce::MouseEvent EventAt(juce::Component& c, float x, float y, juce::ModifierKeys mods, int64_t ms,
                                juce::Point<float> downAt = {-1.0f, -1.0f})
{
    const juce::Time time(ms);
    // A negative x in downAt stands for "pressed where the event is"; y is not looked at. The same
    // time serves as event time and press time, and the click count is fixed at 1.
    const juce::Point<float> down = downAt.x < 0 ? juce::Point<float>(x, y) : downAt;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, time, down, time, 1, false);
}

inline const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;
inline const juce::ModifierKeys kRight = juce::ModifierKeys::rightButtonModifier;
// The left button is part of the flags, so this is a click with Ctrl held and not the key alone;
// the same goes for kShift.
inline const juce::ModifierKeys kCtrl =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
inline const juce::ModifierKeys kShift =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

} // namespace ListTest
