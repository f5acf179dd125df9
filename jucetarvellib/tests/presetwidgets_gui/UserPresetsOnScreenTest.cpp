// The playlists menu, the playlist view and the tag list in a real window (Xvfb): two result
// rows dragged with real pointer moves onto a playlist row open it after 400 ms and land in its
// file and rows; a real drag inside the playlist view moves a row; a real right click on a tag,
// "Rename" in the real menu, typed keys and Return rename it; the selected tag's disc is filled
// on the screen.
#include "UserPresetsTestSupport.h"

#include "MenuWalker.h"
#include "MessagePump.h"
#include "XServerPointer.h"

#include <chrono>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace PresetWidgetsTest
{
namespace
{

// Puts the fixture's holder on the desktop as a window, drives it with X pointer and key events,
// and polls until the effect shows in the playlists object, a JSON file, the tag table or a screen
// pixel. SetUp first swaps the drag and menu hooks of the three views for JUCE's own drag and menu
// calls, so a gesture runs from the mouse event to the stored result. The events arrive through
// the message loop, so a test must pump messages between an action and its check. DragTo leaves
// the button down, which lets a test look at the state before the drop.
class UserPresetsOnScreen : public UserPresetsFixture
{
protected:
    void SetUp() override
    {
        UserPresetsFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        // Real drags and menus here.
        for (UserPresetsViewBase* view :
             {static_cast<UserPresetsViewBase*>(songs), static_cast<UserPresetsViewBase*>(menu),
              static_cast<UserPresetsViewBase*>(tags)})
        {
            // The view is captured by value because the loop variable changes on each pass and is
            // gone when the hook runs. The view itself is the drag source, and the false argument
            // keeps the drag image inside this window.
            view->dragStarter = [view](juce::DragAndDropContainer& container, const juce::String& description,
                                       const juce::Image& image, juce::Point<int> offset) {
                container.startDragging(description, view, juce::ScaledImage(image), false, &offset, nullptr);
            };
            view->menuShower = [](const juce::PopupMenu& shown, juce::Component& target) {
                // showMenu is not const, so the menu passed in is copied first. The call returns
                // once an item is chosen or the menu is dismissed; until then the code that opened
                // the menu waits here.
                juce::PopupMenu copy(shown);
                return copy.showMenu(juce::PopupMenu::Options().withTargetComponent(&target));
            };
        }
        holder.setOpaque(true);
        holder.setBounds(40, 40, 1000, 700);
        holder.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        holder.setVisible(true);
        // Screen coordinates and native input mean something only once the window has a peer and
        // is showing, so nothing touches the pointer before this.
        ASSERT_TRUE(TestSupport::WaitFor([this] { return holder.isShowing() && holder.getPeer() != nullptr; }));
        holder.toFront(true);
        pointer.Move(holder.localPointToGlobal(juce::Point<int>(990, 690)));
        TestSupport::Settle(100);
        // Pressing and releasing the left and right buttons leaves both of them up before a test
        // begins, 10 pixels in from the holder's bottom right corner.
        for (const unsigned button : {1u, 3u})
        {
            pointer.Button(button, true);
            pointer.Button(button, false);
        }
        TestSupport::Settle(300);
    }
    void TearDown() override
    {
        // The window leaves the desktop and lets go of its children before the base class tears
        // down. removeAllChildren detaches the components without deleting them.
        holder.removeFromDesktop();
        holder.removeAllChildren();
        UserPresetsFixture::TearDown();
    }

    // Presses at from, moves in steps to to and waits there; released by the caller.
    void DragTo(juce::Point<int> from, juce::Point<int> to, int holdMs)
    {
        pointer.Move(from);
        TestSupport::Settle(100);
        pointer.Press(true);
        TestSupport::Settle(100);
        for (int step = 1; step <= 20; ++step)
        {
            // Multiplying before dividing makes step 20 land exactly on the target. For a vertical
            // distance of 55 pixels, step 1 moves 2 pixels, step 10 moves 27 and step 20 moves 55.
            // The 20 steps give the drag about 600 ms of movement before the hold.
            pointer.Move(from + (to - from) * step / 20);
            TestSupport::Settle(30);
        }
        TestSupport::Settle(holdMs);
    }
    std::string FileText(const std::filesystem::path& path)
    {
        // A file that cannot be opened gives an empty string, so a search in it then fails and
        // prints empty text.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestSupport::XServerPointer pointer;
};

TEST_F(UserPresetsOnScreen, ResultRowsDroppedOnAPlaylistRowOpenItAndLandInIt)
{
    // Two presets whose files are real preset archives, and two playlists with a song each.
    for (int i : {1, 2})
    {
        PresetData preset;
        preset.mId.mName = NameOf(i);
        preset.mId.mPackName = "Bank B";
        preset.mId.mInstrumentIdx = 3;
        ASSERT_TRUE(PresetData::WritePresetFile(PathOf(i), preset));
    }
    playlists->useFiles = true;
    for (const char* name : {"Gig", "Rehearsal"})
    {
        PlaylistFile file(name, playlists->instrument, *controller, false, false);
        file.AddSong("Song 1", -1);
        ASSERT_TRUE(file.Save(false));
    }
    playlists->playlists = {{"Gig", 1}, {"Rehearsal", 2}};
    menu->Refresh(true);
    auto* list = browser->resultList;
    // Both rows are selected before the press, which lands at half a row's height, on the first of
    // them; the drag has to carry the whole selection.
    list->SetSelectedRows({0, 1}, false);

    const juce::Point<int> from = list->localPointToGlobal(juce::Point<int>(100, list->RowPx() / 2));
    const juce::Point<int> to = menu->items[1]->getScreenBounds().getCentre();
    // Holding for 700 ms leaves a margin over the 400 ms the row needs to open. The next check
    // runs with the button still down, so it sees the opening and not the drop.
    DragTo(from, to, 700);
    EXPECT_EQ(playlists->opened, std::vector<std::string>{"Rehearsal"}) << "opened after 400 ms over the row";
    pointer.Press(false);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return songs->items.size() == 3; }, 10s))
        << "the song header and the two presets";
    EXPECT_EQ(songs->items[1]->getName(), "Songs_Item_1");
    const std::filesystem::path json =
        Model().DataFolder() / playlists->instrument / "Playlists" / "Rehearsal" / "Rehearsal.json";
    // The rows could be right while the file is not, so both preset names are looked up in the
    // saved JSON as well.
    const std::string text = FileText(json);
    EXPECT_NE(text.find(NameOf(1) + ".preset"), std::string::npos) << text;
    EXPECT_NE(text.find(NameOf(2) + ".preset"), std::string::npos) << text;
}

TEST_F(UserPresetsOnScreen, RowDraggedInsideThePlaylistViewMoves)
{
    playlists->Load("Live", kSongs);
    const juce::Point<int> from = songs->localPointToGlobal(juce::Point<int>(50, 30)); // Pad
    const juce::Point<int> to = songs->localPointToGlobal(juce::Point<int>(50, 85));   // upper half of Bass
    DragTo(from, to, 200);
    pointer.Press(false);
    // movedCount stays negative until a move is recorded, so this waits for the drop to be handled
    // and leaves the exact count to the next check.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return playlists->movedCount >= 0; }, 10s));
    EXPECT_EQ(playlists->movedCount, 1);
    EXPECT_EQ(playlists->movedTo, 3) << "after Verse, before Bass";
}

TEST_F(UserPresetsOnScreen, RightClickRenameAndTypedName)
{
    ASSERT_FALSE(tags->items.empty());
    Button& red = *tags->items[0];
    // The walker has to exist before the right click: showMenu does not return while the menu is
    // open, so statements after the click could not choose the item in time.
    MenuWalker walker(pointer, holder, {"Rename"});
    pointer.Move(red.getScreenBounds().getCentre());
    TestSupport::Settle(100);
    pointer.Button(3, true);
    TestSupport::Settle(50);
    pointer.Button(3, false);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return textPopup->isVisible(); }, 20s));
    EXPECT_TRUE(walker.Done());
    // A visible popup may still be waiting to start its edit, so typing begins after that has
    // happened.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return !textPopup->IsEditStartPending(); }, 5s));
    TestSupport::Settle(100);
    // Three BackSpaces cover the three letters of Red.
    for (int i = 0; i < 3; ++i)
        pointer.TypeKey("BackSpace");
    pointer.TypeKeyWith("Shift_L", "r");
    for (const char* key : {"u", "b", "y"})
        pointer.TypeKey(key);
    pointer.TypeKey("Return");
    // The row is still found by name 'Red' after the rename: the new text goes to display_name and
    // the name column keeps its value.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return Column("SELECT display_name FROM Tags_V2 WHERE name = 'Red'") == "Ruby"; }, 10s));
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !textPopup->isVisible(); }, 5s));
}

TEST_F(UserPresetsOnScreen, SelectedTagShowsItsFilledDisc)
{
    Button& orange = *tags->items[1];
    // The point is worked out anew on each call, from the item as it is then. With a height of 30,
    // c is 10, so the point lies 5 pixels right of iconX and 15 down, in the middle of the row's
    // height.
    const auto discCentre = [&] {
        auto* item = tags->GetTagItem(1);
        const int c = item->getHeight() / 3;
        return item->localPointToGlobal(juce::Point<int>(item->iconX + c / 2, c + c / 2));
    };
    EXPECT_FALSE(TestSupport::XServerPointer::Near(pointer.PixelAt(discCentre()), 0xCE6300, 40)) << "a ring only";
    pointer.Move(orange.getScreenBounds().getCentre());
    TestSupport::Settle(100);
    pointer.Press(true);
    TestSupport::Settle(50);
    pointer.Press(false);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return tags->GetTagItem(1)->selected; }, 10s));
    // The selected flag can change before the window is repainted, so the pixel is polled
    // separately.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return TestSupport::XServerPointer::Near(pointer.PixelAt(discCentre()), 0xCE6300, 40); }, 10s))
        << "the filled disc in the tag's colour";
}

} // namespace
} // namespace PresetWidgetsTest
