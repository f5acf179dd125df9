// The playlist controller's own operations over a playlist read from its file.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "TestPlaylistController.h"
#include "BasicToolsTestSupport.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace
{

// Checks controller operations on a four-row list loaded from a playlist file in a temporary
// folder. The fixture opens that file, replaces the list of playlists with two fixed entries and
// attaches a recording view. Tests then set the current row or the rows directly, call an
// operation and read back the selection, the clipboard or the view's events. The view turns its
// callbacks into text in one list, so the order between different callbacks is compared as well.
class Views : public IPlaylistController::IView
{
public:
    void PlaylistChanged() override { events.push_back("changed"); }
    void CurrentItemChanged(int index) override { events.push_back("current " + std::to_string(index)); }
    void ShowItem(int index) override { events.push_back("show " + std::to_string(index)); }
    void SelectedItemChanged(int index) override { events.push_back("selected " + std::to_string(index)); }
    std::vector<std::string> events;
};

class Playlists : public testing::Test
{
protected:
    void SetUp() override
    {
        // Opened before OpenPlaylist(), because opening the playlist also registers its name in
        // this database.
        ASSERT_TRUE(browser.Model().OpenDatabase(folder.Path()));
        const auto file = folder.Path() / instrument / "Playlists" / "Gig" / "Gig.json";
        std::filesystem::create_directories(file.parent_path());
        // [song A, p1, song B, p2]
        std::ofstream(file) << R"({"idx":0,"instrument":"x","name":"Gig","songs":[)"
                            << R"({"idx":0,"name":"A","presets":[{"idx":0,"name":"p1","path":"/p1","uuid":"u1"}]},)"
                            << R"({"idx":1,"name":"B","presets":[{"idx":0,"name":"p2","path":"/p2","uuid":"u2"}]}],)"
                            << R"("version":2})";
        playlists.OpenPlaylist("Gig");
        playlists.playlists = {{"Gig", 1}, {"Other", 2}};
        // Attached last, so nothing raised while opening is recorded and tests can compare the
        // whole event list.
        playlists.AddView(&views);
    }

    // The controller takes the browser and the instrument name in its constructor, so both are
    // declared before it.
    TempFolder folder{"playlistcontroller"};
    TestSupport::TestBrowserController browser;
    std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
    TestSupport::TestPlaylistController playlists{browser, instrument};
    Views views;
};

} // namespace

TEST_F(Playlists, GetPlaylistOutsideTheListLogs)
{
    EXPECT_EQ(playlists.GetPlaylist(1).name, "Other");
    // One past the end of the two entries, and one below the start.
    for (int index : {2, -1})
    {
        LogCapture log;
        const PlaylistRef none = playlists.GetPlaylist(index);
        EXPECT_TRUE(none.name.empty());
        EXPECT_EQ(none.id, -1);
        EXPECT_TRUE(log.Contains("[PlaylistController] Error : GetPlaylist() called with argument " +
                                 std::to_string(index) + " when there is only 2 playlists."));
    }
}

TEST_F(Playlists, NextAndPreviousStepOverSongHeaders)
{
    ASSERT_EQ(playlists.items.size(), 4u);
    // Row 1 is p1. Row 2 is the header of B, so the next preset is row 3.
    playlists.currentIndex = 1;
    playlists.SelectNextPreset();
    EXPECT_EQ(playlists.selectedItems, std::vector<int>{3});

    playlists.selectedItems.clear();
    playlists.SelectPreviousPreset();
    EXPECT_EQ(playlists.selectedItems, std::vector<int>{1}) << "over the header at 2";

    // No preset follows row 2 now. The step neither wraps round to p1 nor moves the current row.
    playlists.items.pop_back(); // [A, p1, B]
    playlists.currentIndex = 2;
    playlists.selectedItems.clear();
    playlists.SelectNextPreset();
    EXPECT_TRUE(playlists.selectedItems.empty());
    EXPECT_EQ(playlists.currentIndex, 2);
}

TEST_F(Playlists, SelectionClipboardEntriesAndTitles)
{
    // Row 2 is a header, so the selection lands on the preset below it, and it is reported before
    // the row is shown.
    playlists.SetSelectedItem(2, true);
    EXPECT_EQ(views.events, (std::vector<std::string>{"selected 3", "show 3"}));

    // Row 0 is a header and row 7 does not exist, which leaves only p1.
    playlists.CopyToClipboard({0, 1, 7});
    ASSERT_EQ(playlists.clipboard.size(), 1u);
    EXPECT_EQ(playlists.clipboard[0].preset.name, "p1");
    EXPECT_EQ(playlists.clipboardSource, "Gig");

    const auto entries = playlists.GetPresetEntries({1, 3, 9, -4}); // stale indexes skipped
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].uuid, "u2");
    EXPECT_EQ(playlists.GetSongOfItem(3).name, "B");
    EXPECT_EQ(playlists.GetSongOfItem(9).key, -1);

    // No current row has been set yet, so both parts of the title are empty.
    EXPECT_EQ(playlists.GetCurrentEntryTitle(), (std::pair<std::string, std::string>{}));
    playlists.currentIndex = 3;
    EXPECT_EQ(playlists.GetCurrentEntryTitle(), (std::pair<std::string, std::string>{"Gig", "p2"}));
    playlists.currentIndex = 2;
    EXPECT_EQ(playlists.GetCurrentEntryTitle().second, "No preset");

    playlists.InsertPresetsAt("Gig", 9, 0); // the count is limited to the items
    EXPECT_EQ(playlists.movedCount, 4);
    playlists.RemoveView(&views);
    EXPECT_TRUE(playlists.views.empty());
}

TEST_F(Playlists, UniqueSongNamesAndUsedPlaylistNames)
{
    const std::string key = std::to_string(PresetTaxonomy::GetInstrumentIndex(instrument));
    EXPECT_TRUE(playlists.IsPlaylistNameUsed("Gig")) << "registered when opened";
    EXPECT_FALSE(playlists.IsPlaylistNameUsed("Nope"));
    const std::string playlistKey = browser.Model().GetPlaylistKey("Gig", key);
    // The names go into the database only, which shows that the free number is looked up there.
    browser.Model().InsertPlaylistSong(playlistKey, "Song 1", 2);
    browser.Model().InsertPlaylistSong(playlistKey, "Song 2", 3);
    EXPECT_EQ(playlists.MakeUniqueSongName(), "Song 3");
}
