// The store controller's UpdateStoreResults for one keystroke of the store's search (the
// catalogue reload, the pack lists' queries and the pack page's preset query) over 1,000 packs
// and 100,000 presets, against the same statements with the same values through plain sqlite3
// prepare, bind and step in the same process. Prints the ratio and the peak memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SqliteReplay.h"
#include "rest/soundstore/SoundStoreController.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int PackCount = 1000;
constexpr int PresetCount = 100000;

// Seeds one database file and holds two ways into it: the controller's own connection and a plain
// sqlite3 handle. Both benchmarks therefore query the same rows.
struct Fixture
{
    Fixture()
    {
        // The process id keeps the folders of runs going on at the same time apart.
        folder = std::filesystem::temp_directory_path() / ("bench-storeresults-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        model.InsertInstruments({3});
        DatabaseConnection& connection = model.Connection();
        // One transaction spans all 102,041 inserts. Without it SQLite would commit each statement
        // on its own, which would make the seeding far slower.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        connection.Execute("INSERT OR REPLACE INTO Variations (key_id, name, instrument_id, variation_idx) VALUES "
                           "(1, 'A', 3, 0)");
        for (int i = 1; i <= 20; ++i)
        {
            const int64_t key = i;
            connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (?, ?)", {key, "Type " + std::to_string(i)});
            connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (?, ?)",
                               {key, "Designer " + std::to_string(i)});
        }
        const char* words[] = {"Analog", "Bright", "Cinematic", "Deep", "Ethereal"};
        for (int i = 1; i <= PackCount; ++i)
        {
            // The first word cycles with i, so pack 5 gets words[0] and is called "Analog Pack 5",
            // the name selected at the end of this constructor.
            const std::string name = std::string(words[i % 5]) + " Pack " + std::to_string(i);
            connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (?, ?, 1)", {int64_t{i}, name});
            // The baseline's word changes only every fifth pack, so it pairs differently with the
            // word in the name: pack 5 has Analog in its name and, as 5 / 5 = 1, "Bright tones" as
            // its baseline.
            connection.Execute(
                "INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, issued_on, "
                "preset_count, sound_designer, parents, is_new) VALUES (?, 3, ?, ?, ?, ?, 100, ?, ?, ?)",
                {int64_t{i}, name, std::string(words[(i / 5) % 5]) + " tones",
                 "A long description " + std::to_string(i), "2024-" + std::to_string(1 + i % 12) + "-01",
                 "Designer " + std::to_string(1 + i % 20), "", int64_t{i % 3 == 0 ? 1 : 0}});
        }
        // Presets go round the packs, so each pack gets 100000 / 1000 = 100 of them, the
        // preset_count written above. As 1000 is a multiple of 20, the presets of one pack all
        // share a type: pack 5 holds presets 4, 1004, 2004 and so on, all of type 5.
        for (int i = 0; i < PresetCount; ++i)
            connection.Execute("INSERT INTO Preset_Id (name, type_v2, instrument_key, sound_designer, pack, file_path, "
                               "time_last_save, instrument_variation_key_id) VALUES (?, ?, 3, ?, ?, ?, '0', 1)",
                               {"Preset " + std::to_string(i), int64_t{1 + i % 20}, int64_t{1 + (i / 3) % 20},
                                int64_t{1 + i % PackCount}, "/presets/" + std::to_string(i)});
        // Has to come before the plain handle is used: another connection sees committed rows
        // only.
        transaction.Commit();
        controller.presetsFolder = folder;
        controller.storeInstrumentId = 3;
        controller.openedOnce = true;
        controller.packSelection.SetSelectedItems({"Analog Pack 5"}, false);
        // Opened without SQLITE_OPEN_CREATE, so a missing file is not replaced by a new, empty
        // database.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Both connections are closed before the folder with the database file is removed.
    ~Fixture()
    {
        sqlite3_close(plain);
        controller.Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    void Keystroke(const std::string& text)
    {
        controller.searchText = text;
        controller.UpdateStoreResults(true);
    }

    // Runs one real keystroke through the controller and returns the statements noted on its
    // connection, so the floor follows the controller's queries when they change. The lambda holds
    // text by reference and must not be kept beyond this call.
    std::vector<BenchSqlite::Statement> Record(const std::string& text)
    {
        return BenchSqlite::Record(controller.Model().Connection(), [this, &text] { Keystroke(text); });
    }

    std::filesystem::path folder;
    SoundStoreController controller;
    sqlite3* plain = nullptr;
};

// The fixture is built on the first call and destroyed at program exit. Whoever calls first pays
// for the seeding, which is why main does so before the benchmarks run.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void ThroughController(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        Data().Keystroke(text);
    state.counters["packs"] = static_cast<double>(Data().controller.allPacks.Names().size());
}

// The recording keystroke runs before the loop and is not timed; the loop only replays its
// statements. rows is overwritten on each pass, so the counter shows the result of one replay and
// not a sum.
void ThroughSqlite(benchmark::State& state, const std::string& text)
{
    const std::vector<BenchSqlite::Statement> statements = Data().Record(text);
    int64_t rows = 0;
    for (auto _ : state)
        rows = BenchSqlite::Replay(Data().plain, statements);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

int main(int argc, char** argv)
{
    // Both benchmarks must get the same text, or they would compare different queries. The names
    // are repeated in the Ratio call below and have to match it.
    benchmark::RegisterBenchmark("store/update_results_keystroke", ThroughController, std::string("a"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_update_results_keystroke", ThroughSqlite, std::string("a"))
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    Data(); // seeded before any timing
    // Collects the timings from which the ratio is taken. If Ratio returns nothing, the ratio line
    // is left out and the program still returns 0.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Goal: within 1.5, and under 50 ms.
    if (const auto ratio = reporter.Ratio("store/update_results_keystroke", "floor/sqlite_update_results_keystroke"))
        std::printf("ratio UpdateStoreResults / plain sqlite3, one keystroke: %6.2f\n", *ratio);
    PrintPeakMemory();
    return 0;
}
