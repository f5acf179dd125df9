// The preset browser's main filter query, composed from the shared pieces with the search text
// bound, over 50,000 presets, against the floor: a LIKE scan of the one preset table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "RatioReporter.h"
#include "rest/presets/database/PresetDatabaseQueries.h"
#include "rest/presets/database/PresetDatabaseSchema.h"

namespace
{

using namespace Tarvel::JuceTarvelLib::PresetDatabase;

constexpr int PresetCount = 50000;
// Matching ignores case, and multiples of 5 are the presets named "Lead", so the names containing
// this text are Lead 120 and 125, 1200 to 1295 by fives and 12000 to 12995 by fives: 222 of the
// 50,000.
constexpr const char* SearchText = "lead 12";

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    {
        // The message belongs to SQLite, so it is copied before sqlite3_free releases it.
        const std::string message = error != nullptr ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + message);
    }
}

sqlite3* SeededDatabase()
{
    sqlite3* db = nullptr;
    // An in-memory database belongs to its connection: a second handle opened on ":memory:" would
    // see none of these rows, so both benchmarks have to share this one.
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    for (std::string_view statement : SqlCreateTables)
        Exec(db, std::string(statement));
    // One transaction spans the whole seeding; without it every insert would commit on its own.
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO Instruments (key_id, name, version) VALUES (1, 'Synth', '1'), (2, 'Piano', '1')");
    Exec(db, "INSERT INTO Variations (key_id, name, variation_idx, instrument_id) VALUES (1, 'A', 0, 1), "
             "(2, 'B', 1, 1), (3, 'C', 0, 2)");
    Exec(db, "INSERT INTO Artists (key_id, name) VALUES (1, 'Someone')");
    // Subtype n belongs to type n, so a preset that takes the same number for both gets a matching
    // pair. Packs with an odd number are factory packs.
    for (int i = 1; i <= 20; ++i)
    {
        const std::string n = std::to_string(i);
        Exec(db, "INSERT INTO Types_V2 (key_id, name) VALUES (" + n + ", 'Type " + n + "')");
        Exec(db, "INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (" + n + ", 'Sub " + n + "', " + n + ")");
        Exec(db, "INSERT INTO Sound_Designers (key_id, name) VALUES (" + n + ", 'Designer " + n + "')");
        Exec(db, "INSERT INTO Packs (key_id, name, factory) VALUES (" + n + ", 'Pack " + n + "', " +
                     std::to_string(i % 2) + ")");
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                       "comment, file_path, time_last_save, instrument_variation_key_id, artist) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'now', ?, ?)",
                       -1, &insert, nullptr);
    const char* words[] = {"Lead", "Pad", "Bass", "Keys", "Pluck"};
    for (int i = 0; i < PresetCount; ++i)
    {
        const std::string name = std::string(words[i % 5]) + " " + std::to_string(i);
        // Dividing by 5 first lets the comment's word vary apart from the name's: preset 5 is
        // "Lead 5" with the comment "A Pad sound".
        const std::string comment = "A " + std::string(words[(i / 5) % 5]) + " sound";
        const std::string path = "/presets/" + std::to_string(i);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, 1 + i % 20);
        sqlite3_bind_int(insert, 3, 1 + i % 20);
        sqlite3_bind_int(insert, 4, 1 + i % 2);
        // The divisors 3 and 7 keep designer and pack from moving in step with the type: preset 21
        // has type 2, designer 8 and pack 4.
        sqlite3_bind_int(insert, 5, 1 + (i / 3) % 20);
        sqlite3_bind_int(insert, 6, 1 + (i / 7) % 20);
        sqlite3_bind_text(insert, 7, comment.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 8, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 9, i % 2 == 0 ? 3 : 1 + (i / 2) % 2);
        // Every tenth preset gets the one artist; the others get 0, a key with no row in Artists.
        sqlite3_bind_int(insert, 10, i % 10 == 0 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "INSERT INTO Featured (featured_idx, instrument_key, preset_key) "
             "SELECT key_id, 1, key_id FROM Preset_Id WHERE key_id % 100 = 0");
    Exec(db, "COMMIT");
    return db;
}

// The first call seeds the database and later calls return the same handle, which stays open until
// the process ends. RunStatement makes that call before its timed loop, so seeding is not
// measured.
sqlite3* Database()
{
    static sqlite3* db = SeededDatabase();
    return db;
}

// Steps through every row and reads its columns, as a reader does.
void RunStatement(benchmark::State& state, const std::string& sql, bool bindInstrument)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Database(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    {
        state.SkipWithError(sqlite3_errmsg(Database()));
        return;
    }
    // Has to outlive the loop: it is bound with SQLITE_STATIC, so SQLite keeps the pointer and
    // makes no copy.
    const std::string pattern = SearchPattern(SearchText);
    int64_t rows = 0;
    for (auto _ : state)
    {
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_STATIC);
        // The floor's statement has a single placeholder, so there is no second index to bind
        // there.
        if (bindInstrument)
            sqlite3_bind_int(statement, 2, 1);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            ++rows;
        }
        // A statement that has been stepped refuses new bindings until it is reset, so the next
        // pass depends on this.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    // The count runs over all passes; dividing by the iterations gives the rows of one pass, which
    // shows how much each query returns.
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

void MainFilter(benchmark::State& state)
{
    // Placeholders are numbered in text order: the search pattern is bound as 1 and the instrument
    // as 2, so reordering the pieces would swap the two values.
    const std::string sql = SqlSelectDistinctPresets + std::string(SqlSearchMatch) + std::string(SqlFromPresetId) +
                            SqlPresetJoins + "? WHERE search_found IS NOT NULL AND pi.hide_in_browser = 0";
    RunStatement(state, sql, true);
}

// LOWER(name) has to be computed for each row, so this reads the table from end to end, with no
// joins. It takes the same pattern as the main filter.
void Floor(benchmark::State& state)
{
    RunStatement(state, "SELECT key_id, name FROM Preset_Id WHERE LOWER(name) LIKE ? ESCAPE '\\'", false);
}

} // namespace

int main(int argc, char** argv)
{
    // The ratio below looks the times up by these exact names, so a renamed benchmark has to be
    // renamed there too.
    benchmark::RegisterBenchmark("presets/main_filter_query_50000", MainFilter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/like_scan_preset_names_50000", Floor)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: the composed query takes longer than the floor (goal: within 3).
    if (const auto ratio = reporter.Ratio("presets/main_filter_query_50000", "floor/like_scan_preset_names_50000"))
        std::printf("ratio main filter query (joins, bound search) / one-table LIKE scan: %6.2f\n", *ratio);
    return 0;
}
