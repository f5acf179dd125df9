// The browser controller's FilterPresetList (the result statement and the availability
// statement, rows read into result records) over 100,000 presets, against the same statements
// with the same values through plain sqlite3 prepare, bind and step in the same process. Once
// listing everything, once with a search text. Prints the ratios and the peak memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "RatioReporter.h"
#include "SqliteReplay.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// The benchmark names and the Ratio calls in main spell this count out as 100000, so a change here
// has to be carried into those strings too.
constexpr int PresetCount = 100000;

class Controller : public PresetBrowserController
{
public:
    // Whatever instruments are asked for, the scope is the fixed condition on keys 1 and 2, the
    // two that Fixture seeds. The text is SQL, so the statement it goes into has to know the alias
    // pi.
    std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>&, bool) override
    {
        return {"", "pi.instrument_key IN (1,2)"};
    }
};

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("bench-browserfilter-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        // Instruments 1 and 2 go in first, because the variations and presets below refer to them
        // by key.
        model.InsertInstruments({1, 2});
        DatabaseConnection& connection = model.Connection();
        // One transaction spans every insert. Without it SQLite would commit each of the 100,000
        // rows separately, and seeding would take far longer.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        connection.Execute("INSERT OR REPLACE INTO Variations (key_id, name, instrument_id, variation_idx) VALUES "
                           "(1, 'A', 1, 0), (2, 'B', 2, 0)");
        // Keys 1 to 20 exist in each of these tables, and the presets below pick theirs with 1 + x
        // % 20, which stays in that range. Subtype n belongs to type n, and packs with an odd key
        // get factory 1.
        for (int i = 1; i <= 20; ++i)
        {
            const int64_t key = i;
            const std::string n = std::to_string(i);
            connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (?, ?)", {key, "Type " + n});
            connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (?, ?, ?)",
                               {key, "Sub " + n, key});
            connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (?, ?)", {key, "Designer " + n});
            connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (?, ?, ?)",
                               {key, "Pack " + n, int64_t{i % 2}});
        }
        const char* words[] = {"Lead", "Pad", "Bass", "Keys", "Pluck"};
        // Different divisors keep the columns from all changing in step, and the data is the same
        // on every run. For i = 7 the row is "Bass 7" with type and subtype 8, instrument 2,
        // designer 3, pack 2, the comment "A Pad sound" and favorite 0.
        for (int i = 0; i < PresetCount; ++i)
        {
            // Bound twice below, as instrument and as variation key: variation 1 belongs to
            // instrument 1 and variation 2 to instrument 2.
            const int64_t instrument = 1 + i % 2;
            connection.Execute(
                "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, comment, "
                "file_path, time_last_save, instrument_variation_key_id, favorite) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '0', ?, ?)",
                {std::string(words[i % 5]) + " " + std::to_string(i), int64_t{1 + i % 20}, int64_t{1 + i % 20},
                 instrument, int64_t{1 + (i / 3) % 20}, int64_t{1 + (i / 7) % 20},
                 "A " + std::string(words[(i / 5) % 5]) + " sound", "/presets/" + std::to_string(i), instrument,
                 int64_t{i % 9 == 0 ? 1 : 0}});
        }
        transaction.Commit();
        model.instruments = {1, 2};
        model.primarySortKey = 1;
        controller.instrumentKey = 1;
        // Opened after the commit, since a second connection sees only committed rows. Without the
        // create flag SQLite opens an existing file only.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Both connections are closed before the folder holding the database is removed.
    ~Fixture()
    {
        sqlite3_close(plain);
        controller.Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    // Only the text varies; the other arguments are fixed, so recorded and timed runs ask the same
    // question.
    void Filter(const std::string& searchText)
    {
        controller.FilterPresetList(searchText, 0, true, false, 1, false, 0, false);
    }

    // The statements one filter runs, with their values.
    std::vector<BenchSqlite::Statement> Record(const std::string& searchText)
    {
        return BenchSqlite::Record(controller.Model().Connection(), [this, &searchText] { Filter(searchText); });
    }

    std::filesystem::path folder;
    Controller controller;
    sqlite3* plain = nullptr;
};

Fixture& Data()
{
    // Built on the first call and kept until exit. The library may call a benchmark function
    // several times to settle its iteration count, and this way the seeding is not repeated.
    static Fixture fixture;
    return fixture;
}

void ThroughController(benchmark::State& state, const std::string& searchText)
{
    for (auto _ : state)
        Data().Filter(searchText);
    state.counters["rows"] = static_cast<double>(Data().controller.Model().Records().size());
}

void ThroughSqlite(benchmark::State& state, const std::string& searchText)
{
    // Recorded ahead of the loop, so the controller's own run is not part of the floor's time.
    const std::vector<BenchSqlite::Statement> statements = Data().Record(searchText);
    int64_t rows = 0;
    for (auto _ : state)
        rows = BenchSqlite::Replay(Data().plain, statements);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

int main(int argc, char** argv)
{
    // Ignoring case, this text occurs in seeded names such as "Pad 1" and "Pad 11".
    const std::string search = "pad 1";
    // These names are also the keys for reporter.Ratio below, so a rename has to be made in both
    // places.
    benchmark::RegisterBenchmark("browser/filter_all_100000", ThroughController, std::string())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_filter_all_100000", ThroughSqlite, std::string())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("browser/filter_search_100000", ThroughController, search)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_filter_search_100000", ThroughSqlite, search)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    Data(); // seeded before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Goal: within 1.5.
    if (const auto ratio = reporter.Ratio("browser/filter_all_100000", "floor/sqlite_filter_all_100000"))
        std::printf("ratio FilterPresetList / plain sqlite3, every preset: %6.2f\n", *ratio);
    if (const auto ratio = reporter.Ratio("browser/filter_search_100000", "floor/sqlite_filter_search_100000"))
        std::printf("ratio FilterPresetList / plain sqlite3, searching: %6.2f\n", *ratio);
    PrintPeakMemory();
    return 0;
}
