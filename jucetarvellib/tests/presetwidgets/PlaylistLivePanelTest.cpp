// The live playlist panel over an in-memory playlist model, headless: the model's song and
// preset look-ups, the rows the panel builds, its slots, keys, clicks and menu (choices posted
// through the menu's seam), and the errors of a description that lacks its parts.
#include "PlaylistTestSupport.h"

#include "BuilderTestSupport.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/playlists/PlaylistLivePanel.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace PresetWidgetsTest
{
namespace
{

// Drives the live playlist panel over an in-memory model whose entries form one flat list: each
// song header is followed by its presets. kTwoSongs puts Intro at 0 with presets at 1 and 2, and
// Verse at 3 with presets at 4 to 6. The panel shows the songs, and a second component shows the
// presets of the current song. Slots, keys and clicks select a position in the model, and the
// tests then compare rows, signals and the cursor. Song clicks and reveals are posted, so they
// take effect once the message loop has run.
TEST(PlaylistModel, SelectPresetOfSongAndCurrentNames)
{
    MemoryPlaylists model;
    model.Load(kTwoSongs);
    // Each row gives song, preset, expected result and flat position. Song 1 with preset 2 is 3 +
    // 1 + 2 = 6, while preset 3 lies past the song's end and selects nothing.
    const std::vector<std::tuple<int, int, bool, int>> selections{
        {0, 0, true, 1}, {1, 2, true, 6}, {1, 3, false, -1}, {2, 0, false, -1}, {-1, 0, false, -1}, {0, -1, false, -1}};
    for (const auto& [song, preset, ok, position] : selections)
    {
        model.selected.clear();
        EXPECT_EQ(model.SelectPresetOfSong(song, preset), ok) << song << "/" << preset;
        EXPECT_EQ(model.selected, ok ? std::vector<int>{position} : std::vector<int>{}) << song << "/" << preset;
    }

    using Names = std::pair<std::string, std::string>;
    // A cursor on a header, such as 0 or 3, names the song with "No preset". A cursor outside the
    // list, such as -1 or 9, gives two empty names.
    const std::vector<std::pair<int, Names>> names{{-1, {"", ""}},         {0, {"Intro", "No preset"}},
                                                   {2, {"Intro", "Lead"}}, {6, {"Verse", "Keys"}},
                                                   {9, {"", ""}},          {3, {"Verse", "No preset"}}};
    for (const auto& [cursor, expected] : names)
    {
        model.currentIndex = cursor;
        EXPECT_EQ(model.GetCurrentSongAndPresetNames(), expected) << cursor;
    }
    // An entry whose index lies past its song's presets has no preset name.
    model.items[2].preset.idx = 7;
    model.currentIndex = 2;
    EXPECT_EQ(model.GetCurrentSongAndPresetNames(), (Names{"Intro", ""}));
}

// Wires the panel, the preset list and their viewports together without a built interface. The
// components are entered in the context by name, which has to happen before InitAfterAllGUILoaded
// looks them up.
class LivePanel : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        controller->playlistController = &model;
        model.playlists = {{"One", 1}, {"Two", 2}};
        model.currentPlaylist = "One";
        stage.setBounds(0, 0, 300, 600);
        panel = std::make_unique<PlaylistLivePanel>("Panel", manager);
        // Row height for the checks: two songs give a panel height of 100, whatever height it
        // started with.
        panel->itemHeight = 50;
        panel->setBounds(0, 0, 300, 10);
        stage.addAndMakeVisible(*panel);
        live.setBounds(0, 0, 300, 10);
        context.components[PlaylistLivePanel::kViewportName] = &viewport;
        context.components[PlaylistLivePanel::kLiveComponentName] = &live;
        context.components[PlaylistLivePanel::kMenuButtonName] = &menuButton;
        context.components[PlaylistLiveComponent::kContentViewportName] = &content;
        panel->SetBuildContext(&context);
        live.SetBuildContext(&context);
        live.InitAfterAllGUILoaded();
        panel->InitAfterAllGUILoaded();
        for (const char* signal : {"song-name-changed", "preset-name-changed", "song-preset-name-changed"})
            log.Listen(*panel, signal, "text");
    }
    // The panel goes first, while the model it views is still alive. The controller's pointer is
    // then cleared, because the model is a member of this class and is destroyed before the base
    // fixture's members.
    void TearDown() override
    {
        panel.reset();
        controller->playlistController = nullptr;
    }

    MemoryPlaylists model;
    DeclarativeUI::SShared context;
    juce::Component stage;
    ZoomableComponent viewport{"Playlist Live Viewport", "Panel", "", false, false, false, false};
    ZoomableComponent content{"Playlist Content Viewport", "Live", "", false, false, false, false};
    PlaylistLiveComponent live{"Live Playlist Component"};
    Button menuButton{"Stage Choose Playlist Menu Button", false};
    std::unique_ptr<PlaylistLivePanel> panel;
    SignalLog log;
};

TEST_F(LivePanel, EmptyPlaylistHidesThePanel)
{
    model.Load({});
    EXPECT_TRUE(panel->GetSongItems().empty());
    EXPECT_FALSE(panel->isVisible());
    // The empty panel keeps its width and shrinks to a height of 1.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 300, 1));
    ASSERT_FALSE(log.events.empty());
    // The empty name clears a song title that a listener may still be showing.
    EXPECT_EQ(log.events.front(), "") << "song-name-changed";
    // The panel is in the model's list of views exactly once; a second entry would make it rebuild
    // twice for one change.
    EXPECT_EQ(std::count(model.views.begin(), model.views.end(), panel.get()), 1);
}

TEST_F(LivePanel, RowsSlotsKeysAndClicks)
{
    model.Load(kTwoSongs);
    ASSERT_EQ(panel->GetSongItems().size(), 2u);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->getHeight(), 100);
    EXPECT_TRUE(panel->GetSongItems()[0]->GetToggleState());
    EXPECT_EQ(live.GetPresetItems().size(), 2u);
    EXPECT_EQ(log.events.front(), "Intro");

    // Next song: its first preset is selected and its presets shown, without the fileless one.
    log.events.clear();
    CallSlot<void()>(*panel, "next-song");
    // Position 4 is the first preset of Verse, right behind its header at 3.
    EXPECT_EQ(model.selected, std::vector<int>{4});
    EXPECT_EQ(panel->GetCurrentSong(), 1);
    ASSERT_EQ(live.GetPresetItems().size(), 2u);
    // The entry at position 5 has no file and gets no row. The second row still keeps its index
    // within the song, 2, because the index is what leads to position 6 when the row is clicked.
    EXPECT_EQ(live.GetPresetItems()[1]->presetIndex, 2);
    EXPECT_TRUE(live.GetPresetItems()[0]->GetToggleState());
    // The combined signal joins song and preset with " : " and is the last one sent.
    EXPECT_EQ(log.events.back(), "Verse : Bass");
    CallSlot<void()>(*panel, "next-song");
    EXPECT_EQ(panel->GetCurrentSong(), 1) << "nothing after the last song";
    EXPECT_EQ(model.selected, std::vector<int>{4});

    // Up from the second song's first preset: onto its header, then the first song's last.
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    // From 4 the step up lands on the header at 3, which cannot be loaded, and so goes on to 2.
    EXPECT_EQ(model.currentIndex, 2);
    // With Shift held the key is not consumed and stays free for other handlers.
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(model.currentIndex, 4) << "over the second song's header";

    // A preset row selects its preset; a song row selects from a posted closure.
    panel->onSmartComponentClicked(live.GetPresetItems()[1].get(), BuilderTestSupport::At(*panel));
    EXPECT_EQ(model.currentIndex, 6);
    panel->onSmartComponentClicked(panel->GetSongItems()[0].get(), BuilderTestSupport::At(*panel));
    EXPECT_EQ(panel->GetCurrentSong(), 1) << "not before the message loop runs";
    // Runs the message loop for up to 20 milliseconds, which lets the posted closure select the
    // song's first preset at position 1.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(panel->GetCurrentSong(), 0);
    EXPECT_EQ(model.currentIndex, 1);
    CallSlot<void()>(*panel, "previous-song");
    EXPECT_EQ(panel->GetCurrentSong(), 0) << "nothing before the first song";
}

TEST_F(LivePanel, RevealAndPendingItems)
{
    model.Load(kTwoSongs);
    // A pending item in another song marks the song change, which the next rebuild settles.
    panel->SelectedItemChanged(6);
    EXPECT_TRUE(panel->IsSongChangePending());
    // The model now agrees with the announced item, and loading again makes the panel rebuild and
    // drop the pending mark.
    model.selectedIndex = 6;
    model.Load(kTwoSongs);
    EXPECT_FALSE(panel->IsSongChangePending());
    panel->SelectedItemChanged(0);
    EXPECT_FALSE(panel->IsSongChangePending()) << "a song header is no pending preset";

    // Revealing an item of the second song shows that song, later, without loading anything.
    panel->ShowItem(6);
    EXPECT_EQ(panel->GetCurrentSong(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(panel->GetCurrentSong(), 1);
    // Nothing was selected in the model: revealing changes the rows on view, not the loaded
    // preset.
    EXPECT_TRUE(model.selected.empty());
    ASSERT_EQ(live.GetPresetItems().size(), 2u);
    EXPECT_EQ(live.GetSongName(), "Verse");
}

TEST_F(LivePanel, PlaylistMenu)
{
    model.Load(kTwoSongs);
    std::vector<std::string> labels;
    int choice = 1;
    // Replaces the real popup, which would wait for a user. The closure holds choice by reference,
    // so changing it later alters the next answer.
    panel->SetMenuShower([&](const juce::PopupMenu& menu, juce::Component&) {
        labels = Labels(menu);
        EXPECT_TRUE(FindItem(menu, "One")->isTicked);
        return choice;
    });
    panel->onSmartComponentClicked(&menuButton, BuilderTestSupport::At(menuButton));
    EXPECT_EQ(labels, (std::vector<std::string>{"One", "Two"}));
    // Choice 1 is the playlist already open, and picking it again must not reload it.
    EXPECT_TRUE(model.opened.empty()) << "the current playlist again";
    choice = 2;
    panel->onSmartComponentClicked(&menuButton, BuilderTestSupport::At(menuButton));
    EXPECT_EQ(model.opened, std::vector<std::string>{"Two"});
    // Position 1 is the first preset, since 0 is a song header.
    EXPECT_EQ(model.selected.back(), 1) << "then the first preset";
}

TEST_F(LivePanel, Errors)
{
    Manager bare;
    try
    {
        PlaylistLivePanel other("P", bare);
        // Without this line the test would pass silently if the constructor stopped throwing.
        ADD_FAILURE() << "made without a browser controller";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
    DeclarativeUI::SShared empty;
    PlaylistLiveComponent alone("Alone");
    alone.SetBuildContext(&empty);
    // The context holds no components, so the look-up by name fails. The message has to tell which
    // component was looking and which name it missed; searching within it leaves room for text
    // around that part.
    EXPECT_NE(TestSupport::MessageOf([&] {
                  alone.InitAfterAllGUILoaded();
              }).find("Cannot find zoomable parent of PlaylistLiveComponent(Alone) named Playlist Content Viewport"),
              std::string::npos);
}

} // namespace
} // namespace PresetWidgetsTest
