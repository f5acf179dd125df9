// The playlists menu, the new-playlist button and the tag list with their tag files.

#include "UserPresetsTestSupport.h"

#include "rest/presetbrowser/tags/TagColours.h"
#include "core/widgets/ManualTimerClock.h"

namespace PresetWidgetsTest
{
namespace
{

// Drives the playlists menu, the new-playlist button and the tag list through clicks, drags and
// slots, and checks the calls that reach the controllers, the popups and the tag database. The
// menu tests start from three playlists, A, B and C, in rows of 20 pixels, so y 50 is row 2, or C.
// The tag tests change the tag model directly or through the list, read the model at once and wait
// with Settle before they look at rebuilt rows or signals. Text popups act through acceptCallback,
// whose result says whether the popup may close.
class PlaylistsMenuTest : public UserPresetsFixture
{
protected:
    void SetUp() override
    {
        UserPresetsFixture::SetUp();
        playlists->playlists = {{"A", 1}, {"B", 2}, {"C", 3}};
        // The rows are made from the controller's list, so the refresh has to follow the
        // assignment.
        menu->Refresh(true);
    }
    // The toggle state of each row in row order, so one comparison shows both the lit row and that
    // the others are dark.
    std::vector<bool> Highlights() const
    {
        std::vector<bool> on;
        for (const auto& item : menu->items)
            on.push_back(item->GetToggleState());
        return on;
    }
};

// Deleting A while B is open leaves the view alone. Deleting B takes away what the view shows, so
// the menu asks for the all-sounds view, exactly once. Both deletes reach the controller in either
// case.
TEST_F(PlaylistsMenuTest, DeletingTheOpenPlaylistLeavesThePlaylistView)
{
    SignalLog log;
    log.Listen(*menu, "OpenAllSoundsView", "none");
    playlists->currentPlaylist = "B";
    menu->DeletePlaylistNamed("A");
    EXPECT_TRUE(log.events.empty());
    menu->DeletePlaylistNamed("B");
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(playlists->calls, (std::vector<std::string>{"DeletePlaylist A", "DeletePlaylist B"}));
}

TEST_F(PlaylistsMenuTest, HighlightRules)
{
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0]->GetText(), "A");
    playlists->playlistViewActive = true;
    playlists->currentPlaylist = "B";
    // The two fields above are plain assignments that notify nobody, so the states have to be
    // updated by hand.
    menu->UpdateItemStates();
    EXPECT_EQ(Highlights(), (std::vector<bool>{false, true, false}));
    menu->SetSelectedIndex(2);
    // The highlight moves and does not add up: B goes dark as C lights.
    EXPECT_EQ(Highlights(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Labels(menu->BuildRowMenu()), (std::vector<std::string>{"Rename", "Duplicate", "Delete", "Export"}));
}

TEST_F(PlaylistsMenuTest, PresetDragHeldOverARowOpensItAfter400ms)
{
    ManualTimerClock clock;
    // The clock is handed over before the first move, so the timer started by that move already
    // runs on it.
    menu->SetTimerClock(&clock);
    // row * 20 + 10 is the middle of the row, away from the borders to its neighbours.
    const auto over = [&](int row) { menu->itemDragMove(At(browser->resultList, RowPresetDrag, 10, row * 20 + 10)); };
    over(1);
    clock.Advance(300);
    over(1); // restarts
    clock.Advance(300);
    // 600 ms have passed in all, but only 300 since the last move. The next 100 complete the 400
    // that count.
    EXPECT_TRUE(playlists->opened.empty());
    clock.Advance(100);
    EXPECT_EQ(playlists->opened, std::vector<std::string>{"B"});
    over(1);
    // Otherwise a pointer resting on the opened row would open it again every 400 ms.
    EXPECT_FALSE(menu->IsTimerOn(PlaylistsMenu::kOpenTimer)) << "an opened row does not restart";
    over(2);
    EXPECT_TRUE(menu->IsTimerOn(PlaylistsMenu::kOpenTimer));
    menu->itemDragExit(At(browser->resultList, RowPresetDrag, 10, 50));
    EXPECT_FALSE(menu->IsTimerOn(PlaylistsMenu::kOpenTimer));
    EXPECT_FALSE(menu->hover.has_value());
}

TEST_F(PlaylistsMenuTest, ReorderingDropsOnRowHalves)
{
    // As -1 is a real position, before the first row, a point outside the menu needs a value of
    // its own, -2. y 15 is the lower half of row 0 and gives 0; y 59, the last pixel of the three
    // rows, gives 2.
    EXPECT_EQ(menu->GetDropIndex({10, 5}), -1);
    EXPECT_EQ(menu->GetDropIndex({10, 15}), 0);
    EXPECT_EQ(menu->GetDropIndex({10, 59}), 2);
    EXPECT_EQ(menu->GetDropIndex({500, 30}), -2);

    Button& row = *menu->items[1];
    menu->onSmartComponentMouseDrag(&row, Click(row, kLeft, {20.0f, 6.0f}, {5.0f, 6.0f}));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].description, "DRAG_PLAYLISTS_IN_MENU");
    // Row 1 begins at 20 and the press was 6 pixels into it, so the image hangs 26 above the
    // pointer.
    EXPECT_EQ(drags[0].offset, juce::Point<int>(-5, -(20 + 6)));
    menu->itemDropped(At(menu, DragPlaylistsInMenu, 10, 5));
}

TEST_F(PlaylistsMenuTest, ResultPresetsDroppedOnARowGoIntoItsPlaylist)
{
    // The move comes before the drop, as in a real drag, and sets the hover that the drop has to
    // clear.
    menu->itemDragMove(At(browser->resultList, RowPresetDrag, 10, 50));
    menu->itemDropped(At(browser->resultList, RowPresetDrag, 10, 50));
    EXPECT_EQ(playlists->calls, std::vector<std::string>{"AddPresets 0 C -1"});
    EXPECT_FALSE(menu->hover.has_value());
}

TEST_F(PlaylistsMenuTest, ExportFailureAndCancel)
{
    std::string asked;
    // Stands in for the file dialog. A path means the user chose a file, an empty optional means
    // the dialog was cancelled.
    menu->saveChooser = [&](const std::string& title, const std::string&, const std::string&) {
        asked = title;
        return std::optional<std::string>("/somewhere/B.pl");
    };
    playlists->exportSucceeds = false;
    menu->Export("B");
    EXPECT_EQ(asked, "Export Playlist B");
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(PopupMessage(), "An error occured while exporting the bank.");
    EXPECT_TRUE(popup->isVisible());

    menu->saveChooser = [](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>();
    };
    menu->Export("B");
    // exportSucceeds is still false, so an export that went on after the cancel would show the
    // error again. The single recorded call below confirms that the controller was not asked a
    // second time.
    EXPECT_FALSE(popup->isVisible()) << "cancelled: the waiting popup is hidden";
    EXPECT_EQ(playlists->calls, std::vector<std::string>{"ExportPlaylist B /somewhere/B.pl"});
}

// ---- New-playlist button --------------------------------------------------------------------------

TEST_F(PlaylistsMenuTest, NewPlaylistButton)
{
    Model().InsertPlaylist("Playlist 1", playlists->InstrumentKey(), 0);
    Model().InsertPlaylist("Playlist 2", playlists->InstrumentKey(), 1);
    // The numbers 1 and 2 are taken in the model, so the proposal is 3.
    EXPECT_EQ(newButton->ProposePlaylistName(), "Playlist 3");

    // A click proposes the name; accepting makes the playlist and its first song.
    newButton->onSmartComponentClicked(newButton, Click(*newButton, kLeft));
    EXPECT_TRUE(textPopup->isVisible());
    EXPECT_EQ(textPopup->title->GetText(), "New Playlist");
    EXPECT_EQ(textPopup->textBox->GetText(), "Playlist 3");
    EXPECT_EQ(textPopup->buttons[0].button->GetIcon().text, kCreateGlyph);
    EXPECT_TRUE(textPopup->acceptCallback("Mine"));
    // The order matters, since the song is made inside the playlist and needs it to exist.
    EXPECT_EQ(playlists->calls, (std::vector<std::string>{"CreatePlaylist Mine 0", "CreateSong Mine Song 1"}));

    // A refused name keeps the popup open and shows the reason.
    playlists->createError = "This Playlist already exists.";
    // False keeps the name popup open for another try. The reason comes from the controller and is
    // shown in the message popup beside it.
    EXPECT_FALSE(textPopup->acceptCallback("Mine"));
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(PopupMessage(), "This Playlist already exists.");

    // Keeping preset indexes: a drop creates nothing and the hover look stays until "DragEnded".
    playlists->calls.clear();
    playlists->keepIndexes = true;
    newButton->itemDragEnter(At(browser->resultList, RowPresetDrag, 5, 5));
    newButton->itemDropped(At(browser->resultList, RowPresetDrag, 5, 5));
    EXPECT_TRUE(playlists->calls.empty());
    // The drop itself must not reset the hover look in this mode; the "DragEnded" slot does.
    EXPECT_TRUE(newButton->dragHover);
    CallSlot<void()>(*newButton, "DragEnded");
    EXPECT_FALSE(newButton->dragHover);

    // From the toolbar with nothing selected: the current preset.
    playlists->createError.clear();
    manager.Edited().mId.mName = "Edited";
    CallSlot<void()>(*newButton, "NewPlaylistFromToolbar");
    EXPECT_TRUE(textPopup->acceptCallback("Third"));
    // The trailing 1, against 0 for the plain click, reflects the current preset going along, and
    // no CreateSong call follows. keepIndexes is still true, so it bars the drop but not this way
    // of making a playlist.
    EXPECT_EQ(playlists->calls, std::vector<std::string>{"CreatePlaylist Third 1"});
}

// ---- Tags ---------------------------------------------------------------------------------------

class TagsTest : public UserPresetsFixture
{
protected:
    TagsListModel& Tags() { return controller->GetTagsListModel(); }
    // Reads the model and not the list's components, so it is right immediately after a change,
    // before the view has caught up.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (const TagRow& row : Tags().rows)
            names.push_back(row.name);
        return names;
    }
    // Gives waiting updates time to run, so that the list's rows and signals match the model.
    void Settle() { TestSupport::Settle(20); }
};

// Outside edit mode the list holds only the tags shown in menus, three of the seven. Edit mode has
// to list the hidden ones too, or there would be no row to click to bring one back.
TEST_F(TagsTest, EditModeListsAllSevenTags)
{
    Tags().ReloadTags();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    EXPECT_EQ(tags->items.size(), 3u);
    SignalLog log;
    log.Listen(*tags, "SetEditButtonText", "text");
    CallSlot<void()>(*tags, "ToggleEditMode");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
    Settle();
    EXPECT_EQ(tags->items.size(), 7u);
    EXPECT_EQ(log.events, std::vector<std::string>{"Done"});

    // In edit mode a click shows or hides the tag in menus, file and row alike.
    tags->SelectTagItem(3);
    EXPECT_TRUE(Tags().rows[3].showInMenu);
    EXPECT_EQ(Column("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Green'"), "1");
    EXPECT_TRUE(Tags().selection.empty());
}

TEST_F(TagsTest, SelectionSignalsInOrder)
{
    SignalLog log;
    log.Listen(*tags, "OpenTagsView", "none");
    log.Listen(*tags, "OpenFavoritesView", "none");
    log.Listen(*tags, "SelectTag", "text");
    Button& orange = *tags->items[1];
    tags->onSmartComponentClicked(&orange, Click(orange, kLeft));
    EXPECT_EQ(Tags().selection, "Orange");
    EXPECT_EQ(controller->currentTagName, "Orange");
    // Searched for and not compared as a whole, because other calls may be on record too.
    EXPECT_NE(std::find(controller->calls.begin(), controller->calls.end(), "SetViewMode 2 1"),
              controller->calls.end());
    Settle();
    // Both kinds of signal go into one log, so this checks their order: the view is opened first,
    // as "-" for a signal without a value, and the tag is named after it.
    EXPECT_EQ(log.events, (std::vector<std::string>{"-", "Orange"}));
    EXPECT_TRUE(tags->items[1]->GetToggleState());

    log.events.clear();
    ASSERT_NE(tags->likedButton, nullptr);
    tags->onSmartComponentClicked(tags->likedButton, Click(*tags->likedButton, kLeft));
    Settle();
    EXPECT_EQ(log.events, (std::vector<std::string>{"-", "Liked"}));
    // Liked is not a tag, so the tag name of the earlier click must be gone; otherwise the
    // controller would go on working with Orange.
    EXPECT_TRUE(controller->currentTagName.empty());
}

TEST_F(TagsTest, RenameRules)
{
    std::string error;
    struct Case
    {
        std::string tag, from, to;
        bool ok;
        std::string error;
    };
    // Each case gives the tag's fixed name, the display name the caller believes it has, and the
    // new one. Renaming Red to Red succeeds although that name exists. "Amber" as the old name
    // fails because the tag is still displayed as Orange. The successful rename stands last, as it
    // changes the display name the cases before it rely on.
    const Case cases[] = {
        {"Red", "Red", "Red", true, ""},
        {"Orange", "Orange", "Red", false, "This tag already exists"},
        {"Orange", "Orange", "", false, "This Tag name cannot be empty."},
        {"Orange", "Amber", "Gold", false, "This tag does not exist"},
        {"Orange", "Orange", " Amber", false, "This Tag name cannot start or end with a space."},
        {"Orange", "Orange", "Amber", true, ""},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that a message from the case before cannot be taken for a new
        // one.
        error.clear();
        EXPECT_EQ(Tags().RenameTag(c.tag, c.from, c.to, error), c.ok) << c.to;
        EXPECT_EQ(error, c.error) << c.to;
    }
    // Only display_name changes. The tag is still found under its fixed name, Orange, so its
    // presets and its file stay attached.
    EXPECT_EQ(Column("SELECT display_name FROM Tags_V2 WHERE name = 'Orange'"), "Amber");
    EXPECT_EQ(TagFile("Orange", *controller).Data().display_name, "Amber");
}

TEST_F(TagsTest, FirstPresetOfAHiddenTagShowsIt)
{
    Tags().ReloadTags();
    ASSERT_TRUE(Tags().AddPresetsToTag({PathOf(1)}, "Green"));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green"}));
    ASSERT_EQ(controller->treeRoot.children.size(), 1u);
    EXPECT_EQ(controller->treeRoot.children[0]->children.size(), 5u) << "Liked Sounds and four tags";

    // The emptied list serves as a probe: a reload would fill it again, so staying empty proves
    // that there was none.
    Tags().rows.clear(); // a later member does not reload the list
    ASSERT_TRUE(Tags().AddPresetsToTag({PathOf(2)}, "Green"));
    EXPECT_TRUE(Tags().rows.empty());
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Preset_Tags_V2"), "2");
}

// The rows and the liked button form a ring, with -1 standing for the button. The last argument is
// true for Up and false for Down.
TEST_F(TagsTest, ArrowKeysGoRoundTheLikedButton)
{
    const int last = static_cast<int>(tags->items.size()) - 1;
    EXPECT_TRUE(tags->onSmartComponentArrowKeyPressed(tags->items[static_cast<size_t>(last)].get(), false));
    EXPECT_EQ(tags->keyHover, -1) << "Down on the last item: the liked button";
    EXPECT_TRUE(tags->onSmartComponentArrowKeyPressed(tags->likedButton, true));
    EXPECT_EQ(tags->keyHover, last) << "Up from the liked button: the last item";
    EXPECT_TRUE(tags->onSmartComponentArrowKeyPressed(tags->likedButton, false));
    EXPECT_EQ(tags->keyHover, 0);
    EXPECT_TRUE(tags->onSmartComponentArrowKeyPressed(tags->items[0].get(), true));
    EXPECT_EQ(tags->keyHover, -1);
}

TEST_F(TagsTest, RightClickRenamesThroughThePopup)
{
    menuChoice = 1;
    Button& red = *tags->items[0];
    tags->onSmartComponentClicked(&red, Click(red, kRight));
    EXPECT_EQ(textPopup->title->GetText(), "Rename Tag");
    EXPECT_EQ(textPopup->textBox->GetText(), "Red");
    // True again lets the name popup close although the rename was refused; the reason appears in
    // the message popup.
    EXPECT_TRUE(textPopup->acceptCallback("Yellow"));
    EXPECT_EQ(PopupMessage(), "This tag already exists");
    EXPECT_EQ(Labels(lastMenu), std::vector<std::string>{"Rename"});
}

TEST_F(TagsTest, SwatchesAndDiscs)
{
    const juce::Image disc = MakeColourSwatchImage("E41D1D", true);
    EXPECT_EQ(disc.getPixelAt(50, 50), juce::Colour(0xFFE41D1Du));
    // The corner is clear, so the swatch is a disc and not a filled square.
    EXPECT_EQ(disc.getPixelAt(1, 1).getAlpha(), 0);
    const juce::Image ring = MakeColourSwatchImage("E41D1D", false);
    EXPECT_EQ(ring.getPixelAt(50, 50).getAlpha(), 0);
    // The ring's band covers x = 15 but not 5 or the centre, so there is a margin outside it and a
    // hole inside.
    EXPECT_EQ(ring.getPixelAt(15, 50), juce::Colour(0xFFE41D1Du));
    EXPECT_EQ(ring.getPixelAt(5, 50).getAlpha(), 0);
    // A malformed colour from the database draws grey instead of ending the program.
    EXPECT_EQ(MakeColourSwatchImage("not a colour", true).getPixelAt(50, 50), juce::Colour(0xFF888888u));

    // The colour is malformed on purpose. Painting has to fall back to grey here too, since a row
    // takes its colour from stored data.
    TagDetailComponent item("Item", {"Red", "Red", "zz-top", true});
    item.setBounds(0, 0, 200, 30);
    item.iconX = 10;
    item.selected = true;
    item.editMode = true;
    item.switchColour = juce::Colour(0xFF00FF00u);
    juce::Image image(juce::Image::ARGB, 200, 30, true);
    {
        // The braces end the Graphics object before the pixels are read, so its drawing is
        // complete.
        juce::Graphics g(image);
        EXPECT_NO_THROW(item.PaintDrawables(g));
    }
    EXPECT_EQ(image.getPixelAt(15, 15), juce::Colour(0xFF888888u));
    EXPECT_EQ(image.getPixelAt(165, 16), juce::Colour(0xFF00FF00u)) << "a shown tag's switch track";
    item.showInMenu = false;
    item.color = "0087CC";
    // A new clear image, so that nothing of the first painting can answer for the second.
    juce::Image hidden(juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g(hidden);
        item.PaintDrawables(g);
    }
    EXPECT_EQ(hidden.getPixelAt(15, 15), juce::Colour(0xFF0087CCu));
    EXPECT_EQ(hidden.getPixelAt(178, 16), juce::Colour(TagDetailComponent::kHiddenTrackColour));
}

} // namespace
} // namespace PresetWidgetsTest
