// The result list headless: geometry in its scrolling container, clicks and selection, keys,
// the drag image, the marquee on a manual clock, and painting probed at chosen pixels.
#include "ListTestSupport.h"
#include "JuceText.h"

#include <boost/signals2/signal.hpp>

#include <cmath>
#include <numeric>

#include "core/widgets/layout/ZoomableComponent.h"

namespace ListTest
{
namespace
{

// A container whose viewport shows 100 pixels (five rows) of the list.
struct Scrolled
{
    explicit Scrolled(int rows)
        : list(rows)
    {
        zoom.setBounds(0, 0, 200, 100);
        zoom.addAndMakeVisible(zoom.viewport);
        zoom.viewport.setBounds(0, 0, 200, 100);
        // With the bars hidden the visible area stays at the full 200 by 100 pixels; a bar would
        // take space from it and upset the five-row arithmetic.
        zoom.viewport.setScrollBarsShown(false, false);
        // The false keeps ownership here: the viewport must not delete a list that is a member of
        // this struct.
        zoom.viewport.setViewedComponent(&list, false);
    }
    // Takes the list out of the viewport while both still exist, since the members are destroyed
    // only after this body has run.
    ~Scrolled() { zoom.viewport.setViewedComponent(nullptr, false); }
    int ViewTop() const { return zoom.viewport.getViewPositionY(); }
    // True only for a row that lies whole inside the view. With the view at 200, row 14 (280 to
    // 300) counts and row 15 (300 to 320) does not.
    bool Shows(int row) const
    {
        const int y = row * list.RowPx();
        return y >= ViewTop() && y + list.RowPx() <= ViewTop() + 100;
    }

    TextList list;
    ZoomableComponent zoom{"zoom", "list", "", false, false, false, false};
};

TEST(ResultList, RowsAndVisibleRowsFollowTheContainer)
{
    Scrolled s(50);
    TextList& list = s.list;
    ASSERT_EQ(list.RowPx(), 20);
    EXPECT_EQ(list.getHeight(), 51 * 20) << "one extra row";
    // Pixel to row. The extra row 50 ends at 1019, and 1020 is past it, so -1. The negative inputs
    // match integer division truncating towards zero: -5 / 20 is 0, -25 / 20 is -1.
    const std::vector<std::pair<int, int>> rowAt{{0, 0}, {19, 0}, {20, 1}, {1019, 50}, {1020, -1}, {-5, 0}, {-25, -1}};
    for (const auto& [y, row] : rowAt)
        EXPECT_EQ(list.RowAt(y), row) << "y " << y;
    // Row to pixel. The extra row still has a place of its own at 50 * 20 = 1000, while rows
    // outside 0 to 50 fall back to 0.
    const std::vector<std::pair<int, int>> rowY{{0, 0}, {3, 60}, {50, 1000}, {51, 0}, {-1, 0}};
    for (const auto& [row, y] : rowY)
        EXPECT_EQ(list.RowY(row), y) << "row " << row;

    ASSERT_EQ(list.GetContainer(), &s.zoom) << "found through the viewport";
    // Pixels 200 to 299 hold rows 10 to 14; the reported range is one row wider at both ends,
    // hence 9 and 15.
    s.zoom.viewport.setViewPosition(0, 200);
    EXPECT_EQ(list.FirstVisibleRow(), 9);
    EXPECT_EQ(list.LastVisibleRow(), 15);

    list.ScrollToRow(40);
    EXPECT_TRUE(s.Shows(40)) << "one step, view at " << s.ViewTop();
    list.ScrollToRow(2);
    EXPECT_TRUE(s.Shows(2)) << "view at " << s.ViewTop();

    // With no container around it the list has no view to limit it, so the range runs over all
    // rows, the extra one included.
    TextList alone(50);
    EXPECT_EQ(alone.FirstVisibleRow(), 0);
    EXPECT_EQ(alone.LastVisibleRow(), 50);
}

struct Up
{
    int row;
    juce::ModifierKeys mods;
    int64_t ms;
};

struct ClickCase
{
    const char* what;
    std::vector<Up> ups;
    // Text from the recorder as click(row,kind): in these cases 1 goes with a single click, 0 with
    // a double and 2 with an activating right click.
    std::vector<std::string> events;
    std::vector<int> selection;
    int doubleClicks = 0;
    bool rightActivates = false;
    bool multiSelect = true;
};

TEST(ResultList, ClicksSelectAndReport)
{
    // The gaps pin the limit: 300 ms makes a double click, exactly 400 ms does not. Ctrl on row 3
    // and then on row 2 turns {2} into {2, 3} and then {3}, with no click reported. Row 10 of a
    // ten-row list is the extra row, which neither selects nor reports.
    const std::vector<ClickCase> cases{
        {"plain", {{2, kLeft, 1000}}, {"click(2,1)"}, {2}},
        {"double within 400 ms", {{2, kLeft, 1000}, {2, kLeft, 1300}}, {"click(2,1)", "click(2,0)"}, {2}, 1},
        {"a third quick one is another double",
         {{2, kLeft, 1000}, {2, kLeft, 1300}, {2, kLeft, 1600}},
         {"click(2,1)", "click(2,0)", "click(2,0)"},
         {2},
         2},
        {"slow second click", {{2, kLeft, 1000}, {2, kLeft, 1400}}, {"click(2,1)", "click(2,1)"}, {2}},
        {"ctrl toggles without a click", {{2, kLeft, 1000}, {3, kCtrl, 2000}, {2, kCtrl, 3000}}, {"click(2,1)"}, {3}},
        {"shift selects a range", {{2, kLeft, 1000}, {5, kShift, 2000}}, {"click(2,1)"}, {2, 3, 4, 5}},
        {"right click only selects", {{4, kRight, 1000}}, {}, {4}},
        {"right click activates", {{4, kRight, 1000}}, {"click(4,2)"}, {4}, 0, true},
        {"left after right is no double", {{4, kRight, 1000}, {4, kLeft, 1200}}, {"click(4,1)"}, {4}},
        {"right after left is a double", {{4, kLeft, 1000}, {4, kRight, 1200}}, {"click(4,1)", "click(4,0)"}, {4}, 1},
        {"without multi-select ctrl is plain",
         {{2, kLeft, 1000}, {3, kCtrl, 2000}},
         {"click(2,1)", "click(3,1)"},
         {3},
         0,
         false,
         false},
        {"the extra row", {{10, kLeft, 1000}}, {}, {}},
    };
    for (const ClickCase& k : cases)
    {
        TextList list(10);
        list.SetRightClickActivates(k.rightActivates);
        list.SetMultiSelect(k.multiSelect);
        Recorder recorder;
        list.AddListener(&recorder);
        // Scoped connections break when this vector goes, which happens before the list and its
        // signal are destroyed because it is declared later.
        std::vector<boost::signals2::scoped_connection> keep;
        int doubles = 0;
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(list.GetSignal("ListDoubleClicked", entry));
        keep.emplace_back(
            boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([&doubles] { ++doubles; }));
        for (const Up& up : k.ups)
            list.mouseUp(EventAt(list, 50.0f, static_cast<float>(up.row * 20 + 5), up.mods, up.ms));
        EXPECT_EQ(recorder.Take(), k.events) << k.what;
        EXPECT_EQ(list.GetSelection(), k.selection) << k.what;
        EXPECT_EQ(doubles, k.doubleClicks) << k.what;
        // The recorder is declared after the list and dies first, so it has to be unregistered
        // before the pass ends.
        list.RemoveListener(&recorder);
    }
}

// In click mode 1 the selection changes on release, but the report waits 400 ms on the timer clock
// so that a second click can replace it.
TEST(ResultList, ClickModeOneDelaysTheSingleClick)
{
    ManualTimerClock clock;
    TextList list(10);
    list.SetTimerClock(&clock);
    list.SetClickMode(1);
    Recorder recorder;
    list.AddListener(&recorder);

    list.mouseUp(EventAt(list, 50.0f, 65.0f, kLeft, 1000));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{3}) << "selects at once";
    clock.Advance(399);
    EXPECT_TRUE(recorder.Take().empty());
    clock.Advance(1);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"click(3,1)"});

    list.mouseUp(EventAt(list, 50.0f, 85.0f, kLeft, 5000));
    clock.Advance(200);
    list.mouseUp(EventAt(list, 50.0f, 85.0f, kLeft, 5200));
    // Long enough for the first click's wait to run out; had it survived, click(4,1) would appear
    // next to click(4,0).
    clock.Advance(1000);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"click(4,0)"}) << "the second click cancels the first";
    list.RemoveListener(&recorder);
}

TEST(ResultList, UpAndDownWrapAndTheViewFollows)
{
    Scrolled s(50);
    TextList& list = s.list;
    Recorder recorder;
    list.AddListener(&recorder);

    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0}) << "from nothing to the first row";
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{49});
    EXPECT_TRUE(s.Shows(49)) << "view at " << s.ViewTop();
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    EXPECT_TRUE(s.Shows(0)) << "view at " << s.ViewTop();
    // Key moves are reported like single clicks. Take also empties the recorder, so each check
    // sees only the events since the one before.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"click(0,1)", "click(49,1)", "click(0,1)"}));

    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"delete{0}"});
    list.SetDeleteKeyEnabled(false);
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(recorder.Take().empty());
    list.RemoveListener(&recorder);
}

// JUCE finds the drag container among the parents of the dragging component, so the host has to be
// both a component and a container.
struct DragHost : juce::Component, juce::DragAndDropContainer
{
};

TEST(ResultList, DragImageShowsAtMost25RowsAndTheSelectionStays)
{
    DragHost host;
    TextList list(50);
    host.setBounds(0, 0, 200, 2000);
    host.addAndMakeVisible(list);
    list.SetDragEnabled(true);
    std::vector<int> forty(40);
    std::iota(forty.begin(), forty.end(), 0);
    list.SetSelectedRows(forty, false);

    list.mouseDrag(EventAt(list, 50.0f, 24.0f, kLeft, 1000, {50.0f, 20.0f}));
    EXPECT_FALSE(list.IsDragInProgress()) << "4 pixels is no drag";
    list.mouseDrag(EventAt(list, 50.0f, 30.0f, kLeft, 1000, {50.0f, 20.0f}));
    ASSERT_TRUE(list.IsDragInProgress());
    EXPECT_EQ(list.GetDraggedRows().size(), 40u);
    EXPECT_EQ(list.dragImage.getWidth(), 200 - 5);
    EXPECT_EQ(list.dragImage.getHeight(), 25 * 20);
    // The vertical part is -30; added to the pointer at (50, 30) the offset gives (0, 0), the top
    // of row 0, so the picture starts over the first dragged row.
    EXPECT_EQ(list.dragOffset, juce::Point<int>(-50, 10 - 20 * 2));
    EXPECT_EQ(list.GetSelection(), forty);

    Recorder recorder;
    list.AddListener(&recorder);
    // Without the drag this release would be a click on row 1.
    list.mouseUp(EventAt(list, 50.0f, 30.0f, kLeft, 1100));
    EXPECT_FALSE(list.IsDragInProgress());
    EXPECT_TRUE(recorder.Take().empty()) << "the release only ends the drag";

    // A gesture on a row outside the selection drags that row alone.
    list.mouseDrag(EventAt(list, 50.0f, 905.0f, kLeft, 2000, {50.0f, 890.0f}));
    // The row under the pointer when the drag begins counts: 905 / 20 is 45, although the press at
    // 890 was on row 44.
    EXPECT_EQ(list.GetDraggedRows(), std::vector<int>{45});
    EXPECT_EQ(list.dragImage.getHeight(), 20);
    EXPECT_EQ(list.GetSelection(), forty);
    list.RemoveListener(&recorder);
    host.removeChildComponent(&list);
}

TEST(ResultList, MarqueeRestsSlidesAndJumpsBack)
{
    ManualTimerClock clock;
    TextList list(3);
    list.rows[1].name = "A preset name far too long for half of the list's width";
    list.SetTimerClock(&clock);
    list.SetNoEllipsis(true);
    list.mouseMove(EventAt(list, 50.0f, 25.0f, {}, 0));
    ASSERT_EQ(list.GetScrollRow(), 1);
    ASSERT_TRUE(list.IsTimerOn(ResultList::kMarqueeTimer));
    const auto offset = [&list](size_t column) {
        const std::vector<int>& offsets = list.GetScrollOffsets();
        return column < offsets.size() ? offsets[column] : 0;
    };

    clock.Advance(500);
    EXPECT_EQ(offset(0), 0) << "rests first";
    int previous = 0;
    int slid = 0;
    // Stops at the first step that moves the text. The 20 second cap ends the loop when nothing
    // moves, and the check after it then fails.
    for (int t = 0; t < 20000 && offset(0) == previous && slid == 0; t += 30)
    {
        clock.Advance(30);
        slid = offset(0);
    }
    EXPECT_LT(slid, 0) << "slides left";
    // Slides without ever moving back, then jumps back to the start.
    previous = slid;
    int lowest = slid;
    // Offsets are negative while sliding, so coming back to 0 marks the jump. The cap is 2000
    // steps of 30 ms, one minute.
    for (int i = 0; i < 2000 && offset(0) != 0; ++i)
    {
        lowest = std::min(lowest, offset(0));
        EXPECT_LE(offset(0), previous);
        previous = offset(0);
        EXPECT_EQ(offset(1), 0) << "a text that fits never moves";
        clock.Advance(30);
    }
    const juce::String name = Tarvel::ToJuceString(list.rows[1].name);
    // Column width less text width, rounded up: a text of 250.3 pixels would give 100 - 251 =
    // -151, the offset at which its right end meets the column's edge.
    const int overflow = 100 - static_cast<int>(std::ceil(list.RowFont().getStringWidthFloat(name)));
    EXPECT_EQ(lowest, overflow) << "its end shows";
    EXPECT_EQ(offset(0), 0) << "then it jumps back";

    list.mouseExit(EventAt(list, 50.0f, 25.0f, {}, 0));
    EXPECT_FALSE(list.IsTimerOn(ResultList::kMarqueeTimer));
    EXPECT_EQ(list.GetHoveredRow(), -1);
}

TEST(ResultList, WithEllipsisTheMarqueeMovesNothing)
{
    ManualTimerClock clock;
    TextList list(3);
    list.rows[1].name = "A preset name far too long for half of the list's width";
    list.SetTimerClock(&clock);
    list.mouseMove(EventAt(list, 50.0f, 25.0f, {}, 0));
    clock.Advance(5000);
    for (int offset : list.GetScrollOffsets())
        EXPECT_EQ(offset, 0);
}

juce::Image ResultListPaint(juce::Component& c)
{
    // Starts fully transparent, so a pixel that compares equal to opaque black was really painted.
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

int Brightest(const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, static_cast<int>(image.getPixelAt(x, y).getRed()));
    return best;
}

TEST(ResultList, PaintsSelectionHoverSeparatorsAndFadedRows)
{
    TextList list(10);
    list.SetSelectedRows({1}, false);
    list.mouseMove(EventAt(list, 50.0f, 105.0f, {}, 0));
    const juce::Image image = ResultListPaint(list);
    EXPECT_EQ(image.getPixelAt(190, 25), juce::Colour(0xFF0000FFu)) << "selected row";
    EXPECT_EQ(image.getPixelAt(190, 105), juce::Colour(0xFF00FF00u)) << "hovered row";
    EXPECT_EQ(image.getPixelAt(190, 70), juce::Colours::black) << "plain row";
    for (int row : {0, 3, 7})
    {
        // The separator is the last pixel line of its row: white at a tenth over black gives 255 /
        // 10, about 26, and the line above must still be black.
        const juce::Colour line = image.getPixelAt(190, row * 20 + 19);
        EXPECT_NEAR(line.getRed(), 26, 2) << "separator of row " << row << ": white at a tenth";
        EXPECT_EQ(image.getPixelAt(190, row * 20 + 18), juce::Colours::black);
    }

    // Large glyphs, so that their strokes cover whole pixels.
    ResultListStyle style = Style();
    style.fontSize = 30.0f;
    style.rowHeight = 40.0f;
    TextList faded(3, style);
    faded.rows[0].name = faded.rows[1].name = "WWW";
    faded.disabled = {1};
    const juce::Image fadedImage = ResultListPaint(faded);
    // The areas cover the first column and stop one line short of the 40-pixel rows, which leaves
    // the separator out.
    EXPECT_GE(Brightest(fadedImage, {0, 0, 100, 39}), 250);
    EXPECT_NEAR(Brightest(fadedImage, {0, 40, 100, 39}), 128, 8) << "half the alpha";
}

TEST(ResultList, ColourSlotsTakeHexadecimalArgb)
{
    TextList list(3);
    const auto call = [&list](const std::string& slot, const std::string& text) {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(list.GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(const std::string&)>>(entry.value)(text);
    };
    call("SetBgActiveColor", "FF112233");
    EXPECT_EQ(list.GetBackgroundActiveColour(), juce::Colour(0xFF112233u));
    // Text that does not parse is no error here: the colour reads back as transparent black.
    call("SetTextHoverColor", "not a colour");
    EXPECT_EQ(list.GetTextHoverColour(), juce::Colour()) << "the parser's default";
}

TEST(ResultList, SelectionTitlesTheListForAccessibility)
{
    TextList list(3);
    list.SetSelectedRows({2}, false);
    // The title follows the row added last, not the one selected first.
    list.AddToSelection(1);
    EXPECT_EQ(list.getTitle(), "Row 1, Type 1");
    auto handler = list.createAccessibilityHandler();
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::listItem);
}

} // namespace
} // namespace ListTest
