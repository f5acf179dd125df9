// The preset browser view and the info viewer in a real window (Xvfb) over 30 presets: real
// clicks select a row (its highlight on the screen and the counts), sort, like a row, switch the
// views, open one filter panel at a time; a name typed with real keys and Return is saved in
// the row; the delete button asks in the popup whose real "Ok" click deletes.
#include "PresetViewsTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

// Drives the preset browser, its info viewer and the message popup with pointer and key events
// sent through the X server, then checks the widgets' state, the pixels read back from the screen
// and the rows of the database. The fixture hosts the view tree, root, in one black desktop
// window; the tests click through its helpers, which leave the message loop time to run, since no
// event reaches a widget before that. List rows count from 0 but key_id counts from 1, so row 4 is
// key 5.
class ViewsWindow : public juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

class ViewsOnScreen : public ViewsFixture
{
protected:
    // A failed ASSERT here leaves SetUp at once, and GoogleTest then skips the test body but still
    // runs TearDown.
    void SetUp() override
    {
        ViewsFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        ASSERT_TRUE(BuildViews()) << builder->GetLastError();
        controller->editing = true;
        // Opaque is a promise that paint covers every pixel, which the black fill keeps; what lies
        // behind the window cannot mix into the colours the tests read.
        window.setOpaque(true);
        window.setBounds(40, 40, 1000, 700);
        window.addAndMakeVisible(root);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        // A press and release this window sees: a button an earlier window's menu kept down is let
        // go, and the keyboard comes here.
        window.toFront(true);
        // This point is 10 pixels in from the bottom right corner of the 1000 by 700 window, so
        // the presses below land on this window.
        pointer.Move(window.localPointToGlobal(juce::Point<int>(990, 690)));
        TestSupport::Settle(100);
        for (const unsigned button : {1u, 3u})
        {
            pointer.Button(button, true);
            pointer.Button(button, false);
        }
        TestSupport::Settle(300);
    }
    void TearDown() override
    {
        window.removeFromDesktop();
        // This only detaches root and does not delete it, so root is out of the window before the
        // base fixture tears down.
        window.removeAllChildren();
        ViewsFixture::TearDown();
    }

    // Takes screen coordinates. The pauses let the hover be handled before the press, and the
    // press before the release.
    void ClickAt(juce::Point<int> screen)
    {
        pointer.Move(screen);
        TestSupport::Settle(80);
        pointer.Press(true);
        TestSupport::Settle(60);
        pointer.Press(false);
        TestSupport::Settle(150);
    }
    void Click(juce::Component& component)
    {
        ClickAt(component.localPointToGlobal(component.getLocalBounds().getCentre()));
    }
    // The y is the middle of the row: with rows 20 pixels high, row 3 gives 3 * 20 + 10 = 70. No
    // scroll offset is added, so the row must be in view with the list at its top.
    void ClickRow(int row)
    {
        PresetBrowserResultList& list = *browser->resultList;
        ClickAt(list.localPointToGlobal(juce::Point<int>(200, row * list.RowPx() + list.RowPx() / 2)));
        // A single click is told once the double-click time has passed; a loaded machine may
        // take longer to deliver it.
        TestSupport::PumpMessagesFor(std::chrono::milliseconds(ResultList::kDoubleClickMs + 150));
        // The result is dropped: if the row is never selected, the helper returns after 5 seconds
        // without failing, and the test's own checks have to notice.
        TestSupport::PumpMessagesUntil(
            [&] {
                const std::vector<int> selection = list.GetSelection();
                return std::find(selection.begin(), selection.end(), row) != selection.end();
            },
            5s);
    }
    // Polls one pixel, given in the component's coordinates, until it is near the colour. A false
    // answer takes the full 5 seconds, so EXPECT_FALSE means the colour did not turn up in all
    // that time.
    bool Shows(juce::Component& component, juce::Point<int> local, uint32_t rgb)
    {
        return TestSupport::PumpMessagesUntil(
            [&] {
                return TestSupport::XServerPointer::Near(pointer.PixelAt(component.localPointToGlobal(local)), rgb, 40);
            },
            5s);
    }

    TestSupport::XServerPointer pointer;
    ViewsWindow window;
};

TEST_F(ViewsOnScreen, ClickedRowIsSelectedOnScreenAndCounted)
{
    ClickRow(3);
    EXPECT_EQ(browser->resultList->GetSelection(), (std::vector<int>{3}));
    EXPECT_EQ(browser->GetResultListHeader()->GetSubtitle(), PresetsResultListHeader::CountText(1, 30));
    EXPECT_NE(std::find(controller->calls.begin(), controller->calls.end(), "SelectRow 3"), controller->calls.end());
    PresetBrowserResultList& list = *browser->resultList;
    const int k = list.RowPx();
    EXPECT_TRUE(Shows(list, {list.getWidth() - 10, 3 * k + k / 2}, 0x2040A0)) << "the selected row's background";
    EXPECT_FALSE(Shows(list, {list.getWidth() - 10, 5 * k + k / 2}, 0x2040A0));
    // Two rows: the viewer names the count.
    list.SetSelectedRows({3, 4}, false);
    EXPECT_EQ(viewer->nameEditor->GetEmptyText(), "Multiple Selection (2)");
}

TEST_F(ViewsOnScreen, SortButtonFlipsTheNameOrder)
{
    Button* sort = ButtonNamed("PRL Header Sort Button 1");
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(sort->isShowing());
    std::vector<std::string> firsts;
    // The starting order is not assumed: the two clicks must give different top rows, and P30 must
    // be on top after one of them.
    for (int i = 0; i < 2; ++i)
    {
        Click(*sort);
        firsts.push_back(browser->resultList->rows.front().name);
    }
    EXPECT_NE(firsts[0], firsts[1]);
    EXPECT_TRUE(firsts[0] == "P30" || firsts[1] == "P30");
    EXPECT_EQ(Model().primarySortKey, 1);
}

TEST_F(ViewsOnScreen, LikeIconClickLikesTheRow)
{
    PresetBrowserResultList& list = *browser->resultList;
    const int k = list.RowPx();
    const ResultListColumn& c0 = list.GetColumns()[0];
    const int pad = 8; // 400 * 0.02
    // The x is half the gap before the first column's text, plus the padding: a gap of 40 gives 20
    // + 8 = 28. ClickRow would not do, as its x is fixed at 200.
    const juce::Point<int> like((c0.textX - c0.x) / 2 + pad, 4 * k + k / 2);
    ClickAt(list.localPointToGlobal(like));
    TestSupport::PumpMessagesFor(std::chrono::milliseconds(ResultList::kDoubleClickMs + 150));
    EXPECT_EQ(controller->likedStates, (std::vector<std::pair<std::string, bool>>{{"5", true}}));
    EXPECT_EQ(Column("SELECT favorite FROM Preset_Id WHERE key_id = 5"), "1");
    EXPECT_TRUE(list.rows[4].liked);
    // The glyph takes the row's text colour: white, or yellow when selected, magenta when hovered.
    const auto glyph = [&](int row) {
        // Scans a square of one row height around the icon and stops at the first match. Any near
        // pixel counts, so the row's background must not be close to one of the three colours.
        for (int y = row * k; y < (row + 1) * k; ++y)
            for (int x = like.x - k / 2; x < like.x + k / 2; ++x)
                for (const uint32_t colour : {0xFFFFFFu, 0xFFFF00u, 0xFF00FFu})
                    if (TestSupport::XServerPointer::Near(
                            pointer.PixelAt(list.localPointToGlobal(juce::Point<int>(x, y))), colour, 40))
                        return true;
        return false;
    };
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return glyph(4); }, 5s)) << "the filled like glyph";
    EXPECT_FALSE(glyph(6)) << "no glyph on an unliked row";
}

TEST_F(ViewsOnScreen, ViewButtonsSwitchTheViews)
{
    Click(*ButtonNamed("Liked Sounds Button"));
    EXPECT_EQ(controller->viewMode, 1);
    EXPECT_TRUE(browser->resultList->rows.empty()); // nothing is liked yet
    Click(*ButtonNamed("All Sounds Button"));
    EXPECT_EQ(controller->viewMode, 0);
    EXPECT_EQ(browser->resultList->rows.size(), 30u);
    Button& user = *ButtonNamed("User Filter Button");
    Click(user);
    // The user button is a toggle: the first click gives mode 3, the second returns to mode 0, and
    // the title changes with it.
    EXPECT_EQ(controller->viewMode, 3);
    EXPECT_EQ(user.getTitle().toStdString(), PresetBrowser::kUserFilterOn);
    Click(user);
    EXPECT_EQ(controller->viewMode, 0);
    EXPECT_EQ(user.getTitle().toStdString(), PresetBrowser::kUserFilterOff);
}

TEST_F(ViewsOnScreen, FilterButtonsOpenOnePanelAtATime)
{
    SearchFilters& filters = controller->searchFilters;
    Button& types = *ButtonNamed("Types Filter Button");
    Button& packs = *ButtonNamed("Packs Filter Button");
    Click(types);
    EXPECT_TRUE(filters.types.panelVisible);
    ASSERT_NE(browser->gridFilterPanel, nullptr);
    EXPECT_TRUE(Shows(*browser->gridFilterPanel, {100, 100}, 0x00A000)) << "the grid filter panel";
    Click(packs);
    EXPECT_TRUE(filters.packs.panelVisible);
    EXPECT_FALSE(filters.types.panelVisible);
    // Closing the types panel gives its button the focus; the designers panel has no button.
    Click(types);
    EXPECT_FALSE(filters.types.panelVisible);
    EXPECT_FALSE(browser->gridFilterPanel->isVisible());
    // JUCE gives keyboard focus only to components that want it, so without these two calls the
    // focus checks could not name the buttons.
    types.setWantsKeyboardFocus(true);
    packs.setWantsKeyboardFocus(true);
    // Focus starts on the packs button each time, so getting "Packs Filter Button" back means that
    // the slot left the focus alone.
    const auto focusAfter = [&](const char* slot) {
        packs.grabKeyboardFocus();
        CallSlot<void(int)>(*browser, slot, 0);
        TestSupport::Settle(100);
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getName().toStdString() : std::string("none");
    };
    EXPECT_EQ(focusAfter("SetTypesFilterVisible"), "Types Filter Button");
    EXPECT_EQ(focusAfter("SetDesignersFilterVisible"), "Packs Filter Button");
}

TEST_F(ViewsOnScreen, NameTypedWithKeysAndReturnIsSaved)
{
    ClickRow(0);
    // The edited preset must be set before UpdateInfo, so that the viewer shows the record of the
    // clicked row.
    manager.Edited().mId = Model().Records()[0].preset;
    viewer->UpdateInfo();
    ASSERT_TRUE(viewer->nameEditor->isEnabled());
    Click(*viewer->nameEditor);
    TestSupport::Settle(100);
    // With the old name selected, the first key replaces it; otherwise the typed letters would
    // join the old text and the name would not equal "zed".
    viewer->nameEditor->GetEditor().selectAll();
    for (const char* key : {"z", "e", "d"})
    {
        pointer.TypeKey(key);
        TestSupport::Settle(30);
    }
    pointer.TypeKey("Return");
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return Column("SELECT name FROM Preset_Id WHERE key_id = 1") == "zed"; }, 5s));
    // Searches the whole list, because the new name may sort to another place.
    const auto& rows = browser->resultList->rows;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const SBrowserRow& row) { return row.name == "zed"; }))
        << "the list refreshed";
}

TEST_F(ViewsOnScreen, DeleteButtonAsksAndOkDeletes)
{
    ClickRow(1);
    manager.Edited().mId = Model().Records()[1].preset;
    viewer->UpdateInfo();
    Click(*ButtonNamed("Delete Button"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete 1 preset?");
    EXPECT_TRUE(Shows(*popup, {390, 120}, 0x0000C0)) << "the confirmation on the screen";
    Click(*ButtonNamed("MessagePopup Buttons 1"));
    // Only the popup's closing is waited for; the database row, the file and the list are each
    // read once after it, so the deletion must be complete by then.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !popup->isVisible(); }, 5s));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Id WHERE key_id = 2"), "0");
    EXPECT_FALSE(std::filesystem::exists(PathOf(2)));
    EXPECT_EQ(browser->resultList->rows.size(), 29u);
}

} // namespace
} // namespace PresetWidgetsTest
