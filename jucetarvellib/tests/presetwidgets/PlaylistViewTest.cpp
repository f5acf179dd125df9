// The playlist view and the view base it shares with the playlists menu and the tag list:
// item look, clearing while a button is held, the dragging line, rows at half opacity, the
// click, key and menu rules, and dragging rows in and out.

#include "UserPresetsTestSupport.h"

#include "language/description/SShared.h"

namespace PresetWidgetsTest
{
namespace
{

// Drives a playlist view with clicks, keys, menus and drag events, then checks the view's own
// fields, such as selection, anchor and dropIndex, and what reached the controller behind it, such
// as selectedItems, movedTo and calls. SetUp loads kSongs, which gives seven rows of 20 pixels:
// song headers at 0 and 3, presets at 1, 2, 4, 5 and 6, with 5 unavailable and 6 read-only. Row
// numbers and y positions rest on that table: y 65 is row 3, as 65 / 20 rounds down to 3. Mouse
// state, menu answers and the clock are replaceable, and are set before the event that reads them.
class PlaylistView : public UserPresetsFixture
{
protected:
    void SetUp() override
    {
        UserPresetsFixture::SetUp();
        // Loaded after the fixture's own SetUp, so the content arrives at a view that is already
        // built.
        playlists->Load("Live", kSongs);
    }
    // Returns a copy, so a set taken here does not change with later clicks.
    std::set<int> Selection() const { return songs->selection; }
};

TEST_F(PlaylistView, ItemLookFromTheElement)
{
    // Without attributes items are 85 pixels high; "item-h" is an expression over constants.
    PlaylistComponent plain("Plain", nullptr);
    EXPECT_EQ(plain.itemHeight, 85);
    EXPECT_EQ(plain.separatorColour, juce::Colour(0u));
    EXPECT_EQ(plain.itemCornerRadius, 0.0f);

    DeclarativeUI::SShared context;
    context.doubleConstants["ROW"] = 20.0;
    // 20.0 * 2.75 = 55, so the height must come from the whole expression. The text has its own
    // std::string because rapidxml parses in place: it writes into the buffer and its nodes point
    // into it, so xml must be writable and must outlive the use of document.
    std::string xml = R"(<playlistcomponent item-h="ROW * 2.75" item-spacing="3.5"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    plain.ReadItemAttributes(*document.first_node(), context);
    EXPECT_EQ(plain.itemHeight, 55);
    EXPECT_EQ(plain.itemSpacing, 3.5f);

    // The built view: rows of its "item-h", song headers with their name, the name text filled,
    // the missing info text skipped.
    ASSERT_EQ(songs->items.size(), 7u);
    // Row 3 starts at 3 * 20 = 60, and seven rows make the view 7 * 20 = 140 high.
    EXPECT_EQ(songs->items[3]->getBounds(), juce::Rectangle<int>(0, 60, 200, 20));
    EXPECT_EQ(songs->items[3]->GetText(), "Verse");
    EXPECT_EQ(songs->getHeight(), 140);
    ASSERT_NE(songs->nameText, nullptr);
    EXPECT_EQ(songs->nameText->GetText(), "Live");
    // A text the layout does not have leaves a null pointer, so infoText has to be checked before
    // use.
    EXPECT_EQ(songs->infoText, nullptr);
    EXPECT_EQ(songs->items[1]->getName(), "Songs_Item_1");
}

// Clear can run from inside a row's own mouse handling. The row under a pressed button is
// therefore moved to keptItem and hidden instead of destroyed, and a later Clear with the button
// up lets it go.
TEST_F(PlaylistView, ClearKeepsTheItemUnderAHeldButton)
{
    SignalLog log;
    log.Listen(*songs, "IsEmpty", "number");
    Button* held = songs->items[3].get();
    songs->mouseButtonDown = [] { return true; };
    songs->componentUnderMouse = [held] { return held; };
    songs->Clear();
    EXPECT_TRUE(songs->items.empty());
    // This stops the test on a mismatch because held is a plain pointer: the next line may follow
    // it only while keptItem still owns the row.
    ASSERT_EQ(songs->keptItem.get(), held);
    EXPECT_FALSE(held->isVisible());

    // With the button up nothing needs the row any more. From this Clear on, held points at a
    // destroyed component and must not be used.
    songs->mouseButtonDown = [] { return false; };
    songs->Clear();
    EXPECT_EQ(songs->keptItem, nullptr);
    EXPECT_TRUE(songs->items.empty());
    songs->Rebuild();
    // Each Clear sends a 1, and Rebuild sends one more before it adds its rows. The seven zeros
    // match the seven rows added, so listeners must expect the same value several times in a row.
    EXPECT_EQ(log.events, (std::vector<std::string>{"1", "1", "1", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(PlaylistView, ARebuildShowsItsRowsAsNewOnes)
{
    // A rebuild refills the rows it had; what a row showed before (a selection, a preview of
    // slots, a song of the other kind) must not show through. Every row is compared, pixel for
    // pixel, with the row a build from nothing makes.
    playlists->keepIndexes = true;
    // Addresses only, kept to tell reused rows from new ones; they are compared and never
    // followed.
    std::set<const juce::Component*> before;
    for (const auto& item : songs->items)
        before.insert(item.get());
    ClickRow(4, kLeft);
    // y = 4 * 20 + 15 = 95 lies in row 4, the first preset of the second song, so a drop of two
    // previews from that row on. This leaves a green background which the refill has to remove.
    songs->PreviewSlotDrop(At(songs, "", 5, 4 * 20 + 15), 2);
    ASSERT_EQ(songs->items[4]->GetBackground().GetColour(), juce::Colour(0xFF00FF00u));
    // Rows: 0 Outro, 1 Strings, 2 Intro, 3 Pad, 4 Lead (unavailable), 5 Choir (read-only), 6 Coda.
    const Content next{{"Outro", {"Strings"}}, {"Intro", {"Pad", "!Lead", "#Choir"}}, {"Coda", {}}};

    // One row's visible state, held by value. The rows themselves are gone after the Clear below,
    // so names, bounds and pixels have to be copied out before it.
    struct Look
    {
        bool song;
        std::string name, text, entry;
        juce::Rectangle<int> bounds;
        bool on;
        juce::Image pixels;
    };
    const auto looks = [&] {
        std::vector<Look> shown;
        for (const auto& item : songs->items)
        {
            // The casts show the row's real type. Comparing it matters because a header reused as
            // a preset row, or the reverse, could still carry the right text. The entry is written
            // as name/index, and stays empty for a header.
            const auto* preset = dynamic_cast<const PresetsDetailComponent*>(item.get());
            shown.push_back(
                {dynamic_cast<const SongDetailComponent*>(item.get()) != nullptr, item->getName().toStdString(),
                 item->GetText(), preset != nullptr ? preset->entry.name + "/" + std::to_string(preset->entry.idx) : "",
                 item->getBounds(), item->GetToggleState(), item->createComponentSnapshot(item->getLocalBounds())});
        }
        return shown;
    };
    playlists->Load("Live", next);
    int kept = 0;
    for (const auto& item : songs->items)
        kept += before.count(item.get()) != 0 ? 1 : 0;
    // The old list had two headers and five presets, the new one has three headers and four
    // presets. Reuse goes by kind, so 2 + 4 = 6 rows survive, one header is made new and one
    // preset row goes.
    EXPECT_EQ(kept, 6);                           // both song headers and four of the five preset rows
    EXPECT_EQ(songs->getNumChildComponents(), 8); // the rows and the dragging line
    const std::vector<Look> refilled = looks();

    // Clear empties items first, so Rebuild finds no rows to refill and has to make all seven new.
    // That is the reference for the comparison.
    songs->Clear();
    songs->Rebuild();
    const std::vector<Look> fresh = looks();
    // Both sizes must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(refilled.size(), 7u);
    ASSERT_EQ(fresh.size(), refilled.size());
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(refilled[i].song, fresh[i].song);
        EXPECT_EQ(refilled[i].name, fresh[i].name);
        EXPECT_EQ(refilled[i].text, fresh[i].text);
        EXPECT_EQ(refilled[i].entry, fresh[i].entry);
        EXPECT_EQ(refilled[i].bounds, fresh[i].bounds);
        EXPECT_EQ(refilled[i].on, fresh[i].on);
        ASSERT_EQ(refilled[i].pixels.getBounds(), fresh[i].pixels.getBounds());
        int differing = 0;
        // Differing pixels are counted and checked once, so a wrong row gives one failure with a
        // number and not one for each pixel.
        for (int y = 0; y < fresh[i].pixels.getHeight(); ++y)
            for (int x = 0; x < fresh[i].pixels.getWidth(); ++x)
                differing += refilled[i].pixels.getPixelAt(x, y) != fresh[i].pixels.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    // Lead is the second preset of Intro, so its index within the song is 1, counted from 0,
    // although its row is 4. The "!" mark is not part of the name.
    EXPECT_EQ(fresh[4].entry, "Lead/1");

    // The row under a held button is not refilled: it stays aside, hidden, until the release.
    Button* held = songs->items[3].get();
    songs->mouseButtonDown = [] { return true; };
    songs->componentUnderMouse = [held] { return held; };
    playlists->Load("Live", kSongs);
    EXPECT_EQ(songs->keptItem.get(), held);
    EXPECT_FALSE(held->isVisible());
    ASSERT_EQ(songs->items.size(), 7u);
    // The row set aside no longer belongs to items, so a release that arrives late on it finds
    // index -1 and cannot be taken for the new row 3.
    EXPECT_EQ(songs->IndexOfItem(held), -1);
    EXPECT_EQ(songs->items[3]->GetText(), "Verse");
}

// The line is 3 pixels high. At position 140, the bottom of the view, it would lie outside and not
// be seen, so it is moved up to 140 - 3 = 137.
TEST_F(PlaylistView, DraggingLineStaysInside)
{
    songs->ShowDraggingLineAt(0);
    EXPECT_EQ(songs->draggingLine->getBounds(), juce::Rectangle<int>(0, 0, 200, 3));
    EXPECT_TRUE(songs->draggingLine->isVisible());
    songs->ShowDraggingLineAt(songs->getHeight());
    EXPECT_EQ(songs->draggingLine->getY(), songs->getHeight() - 3);
    EXPECT_EQ(songs->draggingLine->getName(), "Songs_DraggingLine");
}

TEST_F(PlaylistView, UnavailablePresetRowsPaintAtHalfOpacity)
{
    // Paints one row onto a clear image and returns the highest alpha in its left 30 by 30 pixels.
    // The maximum is taken because the smoothed edges of glyphs are weaker than their inside, and
    // the large font gives strokes wide enough to have one.
    const auto strongestAlpha = [](bool available) {
        PlaylistPresetEntry entry;
        entry.idx = 7;
        entry.available = available;
        PresetsDetailComponent row("Row", entry, juce::Colour(0xFFFF0000u));
        row.setBounds(0, 0, 200, 30);
        row.GetTextDrawable().SetFontSize(24.0f);
        juce::Image image(juce::Image::ARGB, 200, 30, true);
        juce::Graphics g(image);
        row.PaintDrawables(g);
        int strongest = 0;
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 30; ++y)
                strongest = std::max(strongest, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return strongest;
    };
    const int full = strongestAlpha(true);
    const int half = strongestAlpha(false);
    // Without this check a row that paints nothing would pass, since 0 is also half of 0. The
    // tolerance of 3 below takes up rounding, as with 255 / 2.
    EXPECT_GT(full, 200);
    EXPECT_NEAR(half, full / 2, 3);
}

TEST_F(PlaylistView, ClickRules)
{
    // Right click on an unselected row keeps the two selected; Delete then counts 1.
    ClickRow(1, kLeft);
    ClickRow(2, kCtrlLeft);
    ClickRow(4, kRight);
    EXPECT_EQ(Selection(), (std::set<int>{1, 2}));
    EXPECT_EQ(songs->anchor, 4);
    int count = 0;
    EXPECT_EQ(songs->DeleteQuestion(count), "Are you sure you want to delete 1 Preset ?\n");
    songs->DeleteSelectedItems(count);
    // Row 4 is deleted and rows 1 and 2 stay: when the anchor lies outside the selection, the
    // question and the delete both act on the anchor alone.
    EXPECT_EQ(playlists->deleted, std::set<int>{4});

    // Shift across a song header takes the presets of the range only.
    ClickRow(1, kLeft);
    // The range runs from the anchor, row 1, to row 4. Row 3 is a header and is left out, which
    // leaves 1, 2 and 4.
    ClickRow(4, kShiftLeft);
    EXPECT_EQ(Selection(), (std::set<int>{1, 2, 4}));
    EXPECT_EQ(songs->DeleteQuestion(count), "Are you sure you want to delete 3 Presets ?\n");
    EXPECT_EQ(playlists->selection, Selection()) << "the controller keeps a copy";

    // Ctrl on a header replaces the presets by the header.
    ClickRow(3, kCtrlLeft);
    // A selection holds presets or songs, not both, and selectionKind says which. The wording of
    // the question follows it.
    EXPECT_EQ(Selection(), std::set<int>{3});
    EXPECT_EQ(songs->selectionKind, PlaylistComponent::kSongs);
    EXPECT_EQ(songs->DeleteQuestion(count), "Are you sure you want to delete 1 Song ?\n");

    // An unavailable preset clears the selection, leaves no anchor and loads nothing.
    playlists->selectedItems.clear();
    ClickRow(5, kLeft);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(songs->anchor, -1);
    EXPECT_EQ(songs->selectionKind, PlaylistComponent::kNothing);
    EXPECT_EQ(controller->unusableClicks, 1);
    EXPECT_TRUE(playlists->selectedItems.empty());

    // A plain click on a preset loads it.
    ClickRow(2, kLeft);
    EXPECT_EQ(playlists->selectedItems, std::vector<int>{2});
}

// The keys start from the controller's currentIndex and not from the selection. From 4, Up meets
// the header at 3 and goes on to 2; from 2, Down passes the same header and lands on 4.
TEST_F(PlaylistView, ArrowKeysStepOverSongHeaders)
{
    playlists->currentIndex = 4; // the first preset of the second song
    EXPECT_TRUE(songs->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(playlists->selectedItems, std::vector<int>{2}) << "the last preset of the first song";
    playlists->currentIndex = 2;
    EXPECT_TRUE(songs->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(playlists->selectedItems.back(), 4);
    // Returning false leaves the key unhandled, so JUCE can offer it to the parent components.
    EXPECT_FALSE(songs->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey))) << "nothing selected";
}

TEST_F(PlaylistView, RowMenu)
{
    ClickRow(1, kLeft);
    int paste = 0;
    juce::PopupMenu rowMenu = songs->BuildRowMenu(1, paste);
    EXPECT_EQ(Labels(rowMenu), (std::vector<std::string>{"Rename", "Copy", "Paste", "Delete", "Duplicate"}));
    ASSERT_NE(FindItem(rowMenu, "Paste"), nullptr);
    EXPECT_FALSE(FindItem(rowMenu, "Paste")->isEnabled) << "empty clipboard";
    // BuildRowMenu also fills paste with the target position. It is -2 while there is nothing to
    // paste, and 1, the clicked row, once a preset has been copied.
    EXPECT_EQ(paste, -2);

    songs->CopySelection();
    rowMenu = songs->BuildRowMenu(1, paste);
    EXPECT_TRUE(FindItem(rowMenu, "Paste")->isEnabled);
    EXPECT_EQ(paste, 1);

    // No duplicate while the controller keeps preset indexes, nor for song headers; read-only
    // presets cannot be renamed.
    playlists->keepIndexes = true;
    EXPECT_EQ(FindItem(songs->BuildRowMenu(1, paste), "Duplicate"), nullptr);
    playlists->keepIndexes = false;
    ClickRow(3, kLeft);
    // A header's menu has no Copy either, so only three entries remain.
    EXPECT_EQ(Labels(songs->BuildRowMenu(3, paste)), (std::vector<std::string>{"Rename", "Paste", "Delete"}));
    ClickRow(6, kLeft);
    EXPECT_EQ(FindItem(songs->BuildRowMenu(6, paste), "Rename"), nullptr);

    // The playlist rowMenu's words.
    songs->ShowPlaylistMenu();
    EXPECT_EQ(Labels(lastMenu),
              (std::vector<std::string>{"Rename Playlist", "Save Playlist As", "Export Playlist", "Delete Playlist"}));
}

TEST_F(PlaylistView, RenamePopupTakesTheNameRules)
{
    ClickRow(3, kLeft);
    // The answer has to be set before the right click, because the handler opens the menu and acts
    // on the choice in the same call.
    menuChoice = 2;
    songs->OnItemRightClicked(*songs->items[3]);
    EXPECT_TRUE(textPopup->isVisible());
    EXPECT_EQ(textPopup->title->GetText(), "Rename Song");
    EXPECT_EQ(textPopup->textBox->GetText(), "Verse");
    EXPECT_EQ(textPopup->buttons[0].button->GetIcon().text, kRenameGlyph);
    ASSERT_TRUE(textPopup->acceptCallback);
    // True means the name popup is finished with, even though the rename failed: the refusal
    // appears in the separate message popup.
    EXPECT_TRUE(textPopup->acceptCallback("Chorus"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title->GetText(), "Error") << "the controller refused";
}

// ---- Dragging ------------------------------------------------------------------------------------

TEST_F(PlaylistView, DragStartsPastSixPixels)
{
    // Click takes the present position and then the point where the button went down. 11 - 5 = 6
    // is still a click, 12 - 5 = 7 starts the drag.
    Button& row = *songs->items[1];
    songs->onSmartComponentMouseDrag(&row, Click(row, kLeft, {11.0f, 5.0f}, {5.0f, 5.0f}));
    EXPECT_TRUE(drags.empty()) << "6 pixels";
    songs->onSmartComponentMouseDrag(&row, Click(row, kLeft, {12.0f, 5.0f}, {5.0f, 5.0f}));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].description, "DRAG_PRESETS_FROM_PLAYLISTS");
    // The row was not selected before. Starting the drag selects it, copies it to the clipboard
    // and notes the playlist it came from.
    EXPECT_EQ(Selection(), std::set<int>{1});
    EXPECT_EQ(playlists->clipboard.size(), 1u);
    EXPECT_EQ(songs->dragSourcePlaylist, "Live");
    EXPECT_EQ(songs->GetDraggedCount(), 1);
    EXPECT_EQ(songs->GetSinglePresetPath(), "/nowhere/Pad");
    // The count and the path come from the entry alone, while this list needs the files. The same
    // drag can therefore report one preset and hand over none.
    EXPECT_TRUE(songs->GetDraggedPresets().empty()) << "unreadable files are left out";
}

TEST_F(PlaylistView, DragImageHoldsEverySelectedRow)
{
    ClickRow(1, kLeft);
    ClickRow(2, kCtrlLeft);
    Button& second = *songs->items[2];
    songs->onSmartComponentMouseDrag(&second, Click(second, kLeft, {20.0f, 4.0f}, {5.0f, 4.0f}));
    ASSERT_EQ(drags.size(), 1u);
    // Two selected rows of 20 pixels make an image 40 high.
    EXPECT_EQ(drags[0].image.getHeight(), 40);
    EXPECT_EQ(drags[0].image.getWidth(), 200);
    // The pressed row is the second in the image, so 20 pixels lie above it and the press was 4
    // further down. The offset of -24 keeps the image where the rows were under the pointer.
    EXPECT_EQ(drags[0].offset, juce::Point<int>(-5, -(20 + 4)));
}

TEST_F(PlaylistView, DropInterestAndIndexes)
{
    PlaylistComponent other("Other", playlists.get());
    // Both views use the same controller and the description is a known one, yet the drag is
    // refused: the source component counts as well as the description.
    EXPECT_FALSE(songs->isInterestedInDragSource(At(&other, DragPresetsFromPlaylists, 5, 5)));
    EXPECT_TRUE(songs->isInterestedInDragSource(At(songs, DragPresetsFromPlaylists, 5, 5)));
    EXPECT_TRUE(songs->isInterestedInDragSource(At(browser->resultList, RowPresetDrag, 5, 5)));
    EXPECT_FALSE(songs->isInterestedInDragSource(At(newButton, RowPresetDrag, 5, 5)));

    // Presets selected: the upper half of the first row is -1 only through the adjust step.
    ClickRow(1, kLeft);
    // A drop index names the row after which the drop goes, so -1 means before the first row. The
    // last argument turns on the adjust step; without it the result here is 0.
    EXPECT_EQ(songs->GetDropIndex(At(songs, "", 5, 4), true), -1);
    EXPECT_EQ(songs->GetDropIndex(At(songs, "", 5, 4), false), 0);
    EXPECT_EQ(songs->GetDropIndex(At(songs, "", 5, 25), false), 0) << "upper half of row 1";
    EXPECT_EQ(songs->GetDropIndex(At(songs, "", 5, 135), false), 6);
    EXPECT_EQ(songs->GetDropIndex(At(songs, "", 5, 139), false), 6);

    // Songs land on the nearer song boundary.
    ClickRow(3, kLeft);
    songs->dragOver = true;
    // Intro covers y 0 to 60. 25 is nearer to 0 and gives -1, 50 is nearer to 60 and gives 2, the
    // last row of Intro.
    EXPECT_EQ(songs->GetMoveDropIndex(At(songs, "", 5, 25)), -1) << "before Intro";
    EXPECT_EQ(songs->GetMoveDropIndex(At(songs, "", 5, 50)), 2) << "before Verse";

    // A drop at no valid position changes nothing.
    songs->dragOver = false;
    playlists->calls.clear();
    // x = 500 lies outside the view, which is 200 wide.
    songs->DropPresets(At(songs, "", 500, 50), *browser->resultList);
    songs->SelectedItemChanged(-1);
    songs->itemDragMove(At(browser->resultList, RowPresetDrag, 5, 65));
    // y 65 is in the upper half of row 3, which would normally mean after row 2. Presets dropped
    // on a header go into its song, so the header itself is the index. The line then sits at its
    // lower edge, 4 * 20 - 1 = 79.
    EXPECT_EQ(songs->dropIndex, 3) << "the song header receiving the presets";
    EXPECT_EQ(songs->draggingLine->getY(), 79);
    songs->itemDragExit(At(browser->resultList, RowPresetDrag, 5, 65));
    EXPECT_EQ(songs->dropIndex, -1);
    EXPECT_FALSE(songs->draggingLine->isVisible());
    EXPECT_TRUE(playlists->calls.empty());
}

// The preview is all or nothing: if the dragged presets do not fit from the slot under the
// pointer, no slot lights up. The song has nine presets, so a limit taken from its length would
// wrongly let 6 + 3 = 9 pass. The header is row 0, which makes row 7 slot 6.
TEST_F(PlaylistView, FixedSlotsTakeOnlyWhatFits)
{
    playlists->keepIndexes = true;
    playlists->Load("Live", {{"Song", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}});
    const auto highlighted = [&] {
        int count = 0;
        for (const auto& item : songs->items)
            count += item->GetBackground().GetColour() == juce::Colour(0xFF00FF00u) ? 1 : 0;
        return count;
    };
    songs->PreviewSlotDrop(At(songs, "", 5, 7 * 20 + 15), 3); // slot 6 of 8: 6 + 3 > 8
    EXPECT_EQ(highlighted(), 0);
    songs->PreviewSlotDrop(At(songs, "", 5, 6 * 20 + 15), 3); // slot 5: 5 + 3 = 8
    EXPECT_EQ(highlighted(), 3);
    songs->itemDragExit(At(songs, "", 0, 0));
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(PlaylistView, MovesInsideTheViewGoToTheController)
{
    ClickRow(1, kLeft);
    Button& row = *songs->items[1];
    // The drag has to start in the view first, since this is what selects and copies the row that
    // the drop then moves.
    songs->onSmartComponentMouseDrag(&row, Click(row, kLeft, {30.0f, 5.0f}, {5.0f, 5.0f}));
    songs->itemDragMove(At(songs, DragPresetsFromPlaylists, 5, 95));
    EXPECT_EQ(songs->draggingLine->getY(), 99);
    SignalLog log;
    log.Listen(*songs, "ItemDropped", "none");
    songs->itemDropped(At(songs, DragPresetsFromPlaylists, 5, 95));
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(playlists->movedCount, 1);
    // y 95 is the lower half of row 4, so the target is 4. It is counted in the rows as they stand
    // before the move, with the dragged row still in place.
    EXPECT_EQ(playlists->movedTo, 4);
    EXPECT_FALSE(songs->dragOver);
}

// The pointer's place is measured in the visible part, so the scroll position is subtracted from
// y. Nothing moves until a full 500 ms have passed, then the view goes down by 10 pixels.
TEST_F(PlaylistView, DragAutoScrollStepsEveryHalfSecond)
{
    ManualTimerClock clock;
    ZoomableComponent& zoomable = *songs->zoomable;
    zoomable.SetDragScrollClock(&clock);
    songs->itemDragMove(At(browser->resultList, RowPresetDrag, 5, 95)); // 95 - 0 is near the bottom
    EXPECT_EQ(zoomable.GetAutoScrollMode(), 1);
    clock.Advance(499);
    EXPECT_EQ(zoomable.GetViewport().getViewPositionY(), 0);
    clock.Advance(1);
    EXPECT_EQ(zoomable.GetViewport().getViewPositionY(), 10);
    // The view now starts at 10, so the pointer is at 50 - 10 = 40, away from both edges, and the
    // second that follows must not scroll.
    songs->itemDragMove(At(browser->resultList, RowPresetDrag, 5, 50)); // in between: stops
    clock.Advance(1000);
    EXPECT_EQ(zoomable.GetViewport().getViewPositionY(), 10);
    songs->itemDragExit(At(browser->resultList, RowPresetDrag, 5, 50));
    EXPECT_EQ(zoomable.GetAutoScrollMode(), 0);
}

} // namespace
} // namespace PresetWidgetsTest

namespace PresetWidgetsTest
{
namespace
{

// The component looks up its zoomable by its own title followed by "Zoomable", so the two names in
// a layout have to agree. If nothing is thrown, error stays empty, the search finds nothing and
// the test fails.
TEST_F(UserPresetsFixture, PlaylistViewWithoutItsZoomableFailsTheBuild)
{
    std::string error;
    try
    {
        BuildViews(R"(<playlistcomponent title="Lonely" x="0" y="0" w="100" h="100"/>)");
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    EXPECT_NE(error.find("[playlistcomponent] Mandatory component Lonely Zoomable not found."), std::string::npos)
        << error;
}

} // namespace
} // namespace PresetWidgetsTest
