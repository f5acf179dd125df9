// Saving a playlist of 40 songs of 25 presets with its database rows (PlaylistFile::Save(true):
// the presets checked, the rows rewritten in one transaction, the file written atomically)
// against the floor: the same rows through plain sqlite3 in one transaction, one dump of the
// same document and one atomic write. Prints the ratio and the peak memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RatioReporter.h"
#include "platform/AtomicFile.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// The fixture and the sqlite floor both take their row counts from these two, 40 * 25 = 1,000
// presets, so a change here alters both sides of the ratio alike. The benchmark name in main
// spells out 40x25 and has to be changed by hand.
constexpr int Songs = 40;
constexpr int PresetsPerSong = 25;

struct Fixture
{
    Fixture()
    {
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes.
        folder = std::filesystem::temp_directory_path() / ("bench-playlist-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        controller.Model().OpenDatabase(folder);
        instrument = PresetTaxonomy::GetInstrumentName(3, true);
        DatabaseConnection& connection = controller.Model().Connection();
        // Without an open transaction SQLite commits each INSERT by itself, which would make these
        // 1,000 inserts far slower.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        // The order of the two loops fixes the numbering: preset p of song s is files[s * 25 + p],
        // so preset 3 of song 2 is files[53]. The loop that fills the playlist and the floor's
        // inserts count the same way.
        for (int s = 0; s < Songs; ++s)
            for (int p = 0; p < PresetsPerSong; ++p)
            {
                const auto path = folder / instrument / "Playlists" / "Live" / ("Song " + std::to_string(s)) /
                                  ("u" + std::to_string(s * PresetsPerSong + p)) / "Preset";
                // The path is stored with forward slashes, the same text that is handed to
                // AddPresetsToSong below.
                connection.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                                   "time_last_save) VALUES ('Preset', 3, 1, 1, ?, '0')",
                                   {path.generic_string()});
                files.push_back(path);
            }
        transaction.Commit();
        PlaylistFile playlist("Live", instrument, controller, false, false);
        for (int s = 0; s < Songs; ++s)
        {
            const auto song = playlist.AddSong("Song " + std::to_string(s), -1);
            std::vector<std::pair<std::string, std::string>> entries;
            for (int p = 0; p < PresetsPerSong; ++p)
            {
                const auto& file = files[static_cast<size_t>(s * PresetsPerSong + p)];
                // The first half of an entry is the name of the directory holding the file: "Song
                // 2/u53/Preset" gives "u53", the text the floor binds as uuid for i = 53.
                entries.emplace_back(file.parent_path().filename().string(), file.generic_string());
            }
            playlist.AddPresetsToSong(*song, entries);
        }
        // Both timed functions open the playlist "Live" without adding any songs, so it has to be
        // saved once before they run.
        playlist.Save(true);
        // A second connection to the same database, used by the floor alone. The flags hold no
        // SQLITE_OPEN_CREATE, so the file must already exist.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Fixture()
    {
        // Both connections are closed before the folder with the database file is removed.
        sqlite3_close(plain);
        controller.Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    PresetBrowserController controller;
    std::string instrument;
    std::vector<std::filesystem::path> files;
    sqlite3* plain = nullptr;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void SaveThroughPlaylistFile(benchmark::State& state)
{
    // Made outside the loop, so only Save is timed. Each iteration saves the same unchanged
    // playlist.
    PlaylistFile playlist("Live", Data().instrument, Data().controller, false, false);
    for (auto _ : state)
        if (!playlist.Save(true))
            state.SkipWithError("save failed");
}

void SaveThroughSqlite(benchmark::State& state)
{
    PlaylistFile playlist("Live", Data().instrument, Data().controller, false, false);
    // The first dump is made outside the timing. Inside the loop this text is parsed and dumped
    // again, so the floor pays for a parse as well.
    const std::string text = JsonData::ToJson(playlist.Data()).dump();
    const std::string path = (Data().folder / "floor.json").string();
    sqlite3* db = Data().plain;
    for (auto _ : state)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Clearing the playlist's rows first keeps the table at the same size in each iteration
        // instead of growing by 1,000 rows.
        sqlite3_exec(db, "DELETE FROM Playlist_Presets WHERE playlist_key = 1", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) "
                           "VALUES (?, 1, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < Songs * PresetsPerSong; ++i)
        {
            const std::string uuid = "u" + std::to_string(i);
            sqlite3_bind_int64(insert, 1, i + 1);
            // Integer division gives the song and the remainder the place in it: i = 53 becomes
            // song_key 1 + 53 / 25 = 3 and idx 3. Keys count from 1, idx from 0.
            sqlite3_bind_int64(insert, 2, 1 + i / PresetsPerSong);
            sqlite3_bind_int64(insert, 3, i % PresetsPerSong);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as uuid is gone at the end of this
            // pass.
            sqlite3_bind_text(insert, 4, uuid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement takes new bindings only after a reset. This lets one prepared
            // statement serve all 1,000 rows.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const std::string dumped = nlohmann::json::parse(text).dump();
        Tarvel::Platform::WriteFileAtomically(path, dumped);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("playlist/save_40x25", SaveThroughPlaylistFile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_rows_and_write", SaveThroughSqlite)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // Builds the fixture before the first benchmark starts.
    Data();
    // Times are looked up by registered name, so the strings passed to Ratio must match the
    // registrations exactly. The result can be empty and is tested before it is printed.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Goal: within 1.5.
    if (const auto ratio = reporter.Ratio("playlist/save_40x25", "floor/sqlite_rows_and_write"))
        std::printf("ratio PlaylistFile::Save(true) / plain sqlite3 and write: %6.2f\n", *ratio);
    PrintPeakMemory();
    return 0;
}
