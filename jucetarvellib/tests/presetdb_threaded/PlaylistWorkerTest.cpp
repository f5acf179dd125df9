// A playlist saved on a worker (its own database handle and transaction) while the owning
// thread reads the playlist rows: the reader sees the old rows or the new ones, never a part.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/db/PresetDatabaseFile.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

using namespace Tarvel::JuceTarvelLib;

// Ten rounds on the worker each reload, fill and save the same playlist, while this thread polls
// the row count until the worker reports that it has finished.
TEST(PlaylistThreads, AWorkerSavesWhileTheOwnerReads)
{
    TestSupport::TempFolder folder("playlist-threads");
    TestSupport::TestBrowserController controller;
    PresetBrowserModel& model = controller.Model();
    ASSERT_TRUE(model.OpenDatabase(folder.Path()));
    const std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
    constexpr int Presets = 40;
    for (int i = 0; i < Presets; ++i)
    {
        const auto path = folder.Path() / "P" / std::to_string(i);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        model.Connection().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                                   "time_last_save) VALUES (?, 3, 1, 1, ?, '0')",
                                   {std::to_string(i), path.generic_string()});
    }

    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread worker([&] {
        // Constructed inside the worker's own function, so the handle belongs to this thread and
        // lives for all the rounds.
        ScopedThreadHandle handle(model.Connection());
        for (int round = 0; round < 10 && handle.IsOpen(); ++round)
        {
            PlaylistFile playlist("Live", instrument, controller, false, false);
            // A song is added when the loaded playlist has none, so index 0 exists before presets
            // are added to it below.
            if (playlist.Data().songs.empty())
                playlist.AddSong("S", -1);
            std::vector<std::pair<std::string, std::string>> files;
            for (int i = 0; i < Presets; ++i)
                files.emplace_back("u" + std::to_string(i), (folder.Path() / "P" / std::to_string(i)).generic_string());
            // The same 40 files go in every round. The final count must still be 40, not 400, so a
            // save may not pile up rows from earlier rounds.
            playlist.AddPresetsToSong(0, files);
            if (playlist.Save(true))
                saves.fetch_add(1);
        }
        // Set even when the handle did not open, so the polling loop ends and the save count below
        // reports the failure.
        done = true;
    });
    while (!done)
    {
        const int rows = model.Connection().ExecuteScalar("SELECT COUNT(*) FROM Playlist_Presets");
        // Zero is right before the first commit and 40 after it; a value such as 17 would be a
        // half-written save.
        EXPECT_TRUE(rows == 0 || rows == Presets) << rows;
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(saves.load(), 10);
    EXPECT_EQ(model.Connection().ExecuteScalar("SELECT COUNT(*) FROM Playlist_Presets"), Presets);
}
