// The preset database's connection against plain SQLite in the same process: reading 100,000
// Preset_Id rows through Execute's row callback, and 10,000 UpdatePresetRow in one transaction,
// each against the same SQL through sqlite3 prepare, bind and step. Prints the ratios and the
// process's peak memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Seeds one temporary database, then times a full read and a batch of updates through the model's
// connection and again through a raw sqlite3 handle. Both connections stay open on the same
// presets.db, held by a single fixture that the benchmark functions share. Each update pass
// commits before the next begins, because SQLite allows one writer at a time and an open
// transaction on one connection would block the other.
constexpr int PresetCount = 100000;
constexpr int UpdateCount = 10000;
const std::string ReadSql = "SELECT key_id, name, file_path, time_last_save, favorite FROM Preset_Id";

struct Fixture
{
    Fixture()
    {
        // The process id gives two runs at the same time separate folders.
        folder = std::filesystem::temp_directory_path() / ("bench-presetdb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        model.OpenDatabase(folder);
        // One transaction holds all the inserts; otherwise each of the 100,000 would commit on its
        // own and seeding would wait on the disk.
        ScopedTransaction transaction(model.Connection());
        transaction.Begin();
        for (int i = 0; i < PresetCount; ++i)
            model.Connection().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                                       "time_last_save) VALUES (?, 1, 1, 1, ?, '0')",
                                       {"Preset " + std::to_string(i), "/presets/" + std::to_string(i)});
        transaction.Commit();
        // Opened last: without SQLITE_OPEN_CREATE the file must already exist, and this connection
        // can see the seeded rows only once they are committed.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Both connections close before their folder is removed. The fixture is a function-local
    // static, so this runs at process exit, after main returns.
    ~Fixture()
    {
        sqlite3_close(plain);
        model.CloseDatabase();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    PresetBrowserModel model;
    sqlite3* plain = nullptr;
};

// Built on the first call and shared from then on, so whichever caller comes first pays for the
// seeding.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

int CountRow(void* user, const DatabaseRow& row)
{
    // Touches each column's text, as the plain loop does, so that neither side skips the work of
    // fetching values.
    for (int column = 0; column < row.Columns(); ++column)
        benchmark::DoNotOptimize(row.Text(column).data());
    ++*static_cast<int64_t*>(user);
    return 0;
}

void ReadThroughExecute(benchmark::State& state)
{
    int64_t rows = 0;
    for (auto _ : state)
        Data().model.Connection().Execute(ReadSql, &CountRow, &rows);
    // The count runs on over all iterations, so dividing gives the rows of one pass: 300,000 rows
    // in 3 iterations report 100,000.
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void ReadThroughSqlite(benchmark::State& state)
{
    int64_t rows = 0;
    for (auto _ : state)
    {
        sqlite3_stmt* statement = nullptr;
        // Prepare and finalize stay inside the timed loop, so the floor pays for compiling the SQL
        // on each pass.
        sqlite3_prepare_v2(Data().plain, ReadSql.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                // Text is asked for before the byte count: the call converts integer columns to
                // text, and the count then describes that text.
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                benchmark::DoNotOptimize(sqlite3_column_bytes(statement, column));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// Index 0 gives key "1" and save time 1700000000; index 9999 gives key "10000" and 1700009999.
// Both update benchmarks call this inside their timed loops, so its string building weighs on both
// sides.
PresetRowUpdate Update(int i)
{
    PresetRowUpdate update;
    update.presetKey = std::to_string(1 + i);
    update.saveTime = 1700000000u + static_cast<unsigned>(i);
    update.comment = "Comment " + std::to_string(i);
    update.setComment = true;
    update.instrument = 3;
    update.instrumentVersion = "1.0";
    return update;
}

// The statement UpdatePresetRow builds for the fields above.
const char* const UpdateSql =
    "UPDATE Preset_Id SET time_last_save=?, comment=?, instrument_key=?, instrument_key_part1=?, "
    "instrument_key_part2=?, instrument_variation_part1_key_id=?, instrument_variation_part2_key_id=?, "
    "hide_in_browser=?, instrument_version=? WHERE key_id = ?";

void UpdateThroughModel(benchmark::State& state)
{
    for (auto _ : state)
    {
        // One transaction per pass, matched by BEGIN and COMMIT in the floor, keeps the commit
        // cost to one per 10,000 updates.
        ScopedTransaction transaction(Data().model.Connection());
        transaction.Begin();
        for (int i = 0; i < UpdateCount; ++i)
            Data().model.UpdatePresetRow(Update(i));
        transaction.Commit();
    }
}

void UpdateThroughSqlite(benchmark::State& state)
{
    sqlite3* db = Data().plain;
    for (auto _ : state)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < UpdateCount; ++i)
        {
            const PresetRowUpdate update = Update(i);
            const std::string saveTime = std::to_string(update.saveTime);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, UpdateSql, -1, &statement, nullptr);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so saveTime and update
            // must outlive the step; both live until the end of the loop body. Parameter numbers
            // start at 1, in the order of the question marks in UpdateSql.
            sqlite3_bind_text(statement, 1, saveTime.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, update.comment.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(statement, 3, update.instrument);
            // The part keys, the variation keys and hide_in_browser, which Update does not set.
            for (int parameter = 4; parameter <= 8; ++parameter)
                sqlite3_bind_int64(statement, parameter, 0);
            sqlite3_bind_text(statement, 9, update.instrumentVersion.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(statement, 10, std::stoll(update.presetKey));
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("presetdb/execute_read_100000", ReadThroughExecute)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_read_100000", ReadThroughSqlite)->Unit(benchmark::kMillisecond);
    // Registered after the reads, so both reads meet the rows as seeded, before the updates change
    // time_last_save.
    benchmark::RegisterBenchmark("presetdb/update_preset_row_10000", UpdateThroughModel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_update_10000", UpdateThroughSqlite)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    Data(); // seeded before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Goal: both within 1.5.
    if (const auto ratio = reporter.Ratio("presetdb/execute_read_100000", "floor/sqlite_read_100000"))
        std::printf("ratio Execute read / plain sqlite3 read: %6.2f\n", *ratio);
    if (const auto ratio = reporter.Ratio("presetdb/update_preset_row_10000", "floor/sqlite_update_10000"))
        std::printf("ratio UpdatePresetRow / plain sqlite3 update: %6.2f\n", *ratio);
    PrintPeakMemory();
    return 0;
}
