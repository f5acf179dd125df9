// The preset result list's context menu for 1,000 selected rows over 20,000 tagged presets:
// collecting the selection's tags (one statement per row, the path bound) and the whole menu
// (tags collected, then the menu built), against one IN statement over the same 1,000 paths
// through plain sqlite3 prepare, bind and step. Goal: the menu opens within 150 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// The two counts are tied by the step of 20 in the constructor: 20,000 / 20 = 1,000 presets, the
// last one at i = 19980. Change one and the step must follow, because the row indexes and the
// bound paths both assume exactly Selected entries.
constexpr int PresetCount = 20000;
constexpr int Selected = 1000;

// Holds two routes to one database file: the model's own connection, which fills it, and a bare
// sqlite3 handle for the comparison query.
struct Fixture
{
    Fixture()
    {
        // The process id in the name keeps runs that overlap from sharing, or deleting, each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench-resultlistmenu-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        DatabaseConnection& connection = model.Connection();
        // Presets pick their tags below by idx from 0 to 6, so the seven names here and the % 7
        // there go together.
        for (const char* tag : {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"})
            TagFile(tag, controller);
        // One transaction spans all the inserts. Without it SQLite would commit each of the tens
        // of thousands of statements on its own, and seeding would be very slow.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Pack', 0)");
        // Keys start at 1, so preset i has key i + 1. Its tags have idx i % 7 and (i / 7) % 7: i =
        // 20 gets 6 and 2, while i = 8 gets 1 twice, which is one tag only.
        for (int i = 0; i < PresetCount; ++i)
        {
            // No preset file is written; the path is only text. The same string goes into the
            // table, the record and the IN list, so lookups by path match exactly.
            const std::string path = (folder / ("Preset " + std::to_string(i))).string();
            if (connection.Execute("INSERT INTO Preset_Id (key_id, name, type_v2, subtype_v2, instrument_key, "
                                   "sound_designer, pack, file_path, time_last_save, mode) "
                                   "VALUES (?, ?, 1, 1, 0, 1, 1, ?, '0', 0)",
                                   {int64_t{i + 1}, "Preset " + std::to_string(i), path}) != 0)
                std::fprintf(stderr, "preset row %d not inserted\n", i);
            // Two tags on most presets.
            for (int t : {i % 7, (i / 7) % 7})
                connection.Execute("INSERT OR IGNORE INTO Preset_Tags_V2 (preset_key, tag_key, date_added) "
                                   "SELECT ?, key_id, 0 FROM Tags_V2 WHERE idx = ?",
                                   {int64_t{i + 1}, int64_t{t}});
            // Records and paths grow together, so index k in both means preset 20 * k: index 3 is
            // "Preset 60".
            if (i % 20 == 0 && static_cast<int>(paths.size()) < Selected)
            {
                PresetResultRecord record;
                record.preset.mName = "Preset " + std::to_string(i);
                record.preset.mPackName = "Pack";
                record.filePath = path;
                model.Records().push_back(record);
                paths.push_back(path);
            }
        }
        // Must come before the plain handle is used, since another connection does not see
        // uncommitted rows.
        transaction.Commit();
        ResultListStyle style;
        style.rowHeight = 20.0f;
        list = std::make_unique<PresetsResultList>(
            "PRL", style, std::make_unique<PresetsResultListController>(&controller, &model), 2);
        // The selection is record indexes 0 to 999, that is, every record in the model.
        rows.resize(Selected);
        std::iota(rows.begin(), rows.end(), 0);
        // Without the CREATE flag SQLite opens only a file that exists already, so this has to
        // follow OpenDatabase.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Teardown runs from user to used: the list goes before the controller and model it was given
    // pointers to, and both database users are closed before the folder is deleted. The list may
    // already be empty here, as main resets it.
    ~Fixture()
    {
        sqlite3_close(plain);
        list.reset();
        controller.Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    PresetBrowserController controller;
    std::unique_ptr<PresetsResultList> list;
    std::vector<int> rows;
    std::vector<std::string> paths;
    sqlite3* plain = nullptr;
};

// Seeded on the first call and shared by all three benchmarks; destroyed only after main has
// returned.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void CollectTags(benchmark::State& state)
{
    Fixture& data = Data(); // seeded before the timing
    size_t tags = 0;
    for (auto _ : state)
        tags = data.list->CollectSelectionTags(data.rows).tags.size();
    state.counters["tags"] = static_cast<double>(tags);
}

void OpenMenu(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
    {
        // Tags are collected again in each pass, so the time covers all the work between the click
        // and the finished menu.
        const SelectionTagInfo info = data.list->CollectSelectionTags(data.rows);
        benchmark::DoNotOptimize(data.list->BuildContextMenu(info, data.rows, std::nullopt));
    }
}

void PlainInStatement(benchmark::State& state)
{
    Fixture& data = Data();
    // The text is built once, outside the timing; prepare, bind, step and finalize are all timed.
    std::string sql = "SELECT DISTINCT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id "
                      "INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path IN (";
    // Gives "?,?,?" with one placeholder per path. SQLite caps the parameters of a statement,
    // which limits how far Selected can be raised.
    for (int i = 0; i < Selected; ++i)
        sql += i == 0 ? "?" : ",?";
    sql += ")";
    size_t tags = 0;
    for (auto _ : state)
    {
        std::set<std::string> names;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(data.plain, sql.c_str(), -1, &statement, nullptr);
        for (int i = 0; i < Selected; ++i)
        {
            const std::string& path = data.paths[static_cast<size_t>(i)];
            // Parameter numbers start at 1. SQLITE_STATIC makes SQLite keep the pointer without
            // copying, which holds because the fixture's paths outlive the statement.
            sqlite3_bind_text(statement, i + 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
        }
        // The column's text is valid only until the next step or finalize, so each name is copied
        // into the set at once.
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.emplace(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        tags = names.size();
    }
    state.counters["tags"] = static_cast<double>(tags);
}

} // namespace

int main(int argc, char** argv)
{
    // The names are also the lookup keys in the reporter callback below; rename them in both
    // places.
    benchmark::RegisterBenchmark("menu/collect_selection_tags_1000", CollectTags)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("menu/open_1000", OpenMenu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_in_statement_1000", PlainInStatement)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("menu/collect_selection_tags_1000", "floor/sqlite_in_statement_1000"))
            std::printf("ratio CollectSelectionTags (one statement per row) / one IN statement: %.2f\n", *ratio);
        const auto open = reporter.times.find("menu/open_1000");
        if (open != reporter.times.end())
            std::printf("menu open for %d rows: %.1f ms (goal: at most 150 ms)\n", Selected, open->second);
        // The fixture is a static, so its list would otherwise last until after main. If a filter
        // skipped every benchmark, this call seeds the fixture first.
        Data().list.reset(); // JUCE is still up
    });
}
