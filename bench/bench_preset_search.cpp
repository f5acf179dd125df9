// One search of the preset search's result dialog (its five suggestion statements, the result
// components made and placed) over 100,000 presets, against the same five statements with the
// same values through plain sqlite3 prepare, bind and step in the same process.
// Goal: within 1.5 of the floor and under 30 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "JuceBenchMain.h"
#include "SqliteReplay.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/search/FilterSuggestions.h"
#include "rest/presetbrowser/search/SearchResultDialog.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using DeclarativeUI::SmartComponent;

constexpr int PresetCount = 100000;
// Every seeded type, subtype, style, designer and pack name contains "Pa" ("Sub Pa 7", "Pat 7",
// "Pack 7"), while the preset names ("Preset 7") do not.
const std::string SearchText = "pa";

using BenchSqlite::Statement;

class Manager : public IPresetManager
{
};

struct Fixture
{
    Fixture()
    {
        // The process id in the name keeps two runs at the same time from seeding or deleting each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench-presetsearch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>());
        PresetBrowserController& controller = manager.GetPresetBrowserController();
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        DatabaseConnection& connection = model.Connection();
        // One transaction spans all 200,200 inserts. Without it SQLite would commit each statement
        // by itself, and seeding would take far longer.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        // Keys 1 to 40 exist in all five lookup tables, so a preset column computed as 1 + x % 40
        // always points at an existing row.
        for (int i = 1; i <= 40; ++i)
        {
            const int64_t key = i;
            const std::string n = std::to_string(i);
            connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (?, ?)", {key, "Type Pa " + n});
            connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (?, ?, ?)",
                               {key, "Sub Pa " + n, key});
            connection.Execute("INSERT INTO Characteristics (key_id, name) VALUES (?, ?)", {key, "Style Pa " + n});
            connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (?, ?)", {key, "Pat " + n});
            connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (?, ?, ?)",
                               {key, "Pack " + n, int64_t{i % 2}});
        }
        for (int i = 0; i < PresetCount; ++i)
        {
            const int64_t key = i + 1;
            // The divisors 3 and 7 keep designer and pack from changing in step with the type. For
            // i = 100: key 101, type and subtype 21, instrument 1, designer 1 + 33 = 34, pack 1 +
            // 14 = 15, and hidden, since 100 is a multiple of 50. In all 2,000 presets are hidden.
            connection.Execute(
                "INSERT INTO Preset_Id (key_id, name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                "file_path, time_last_save, hide_in_browser) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '0', ?)",
                {key, "Preset " + std::to_string(i), int64_t{1 + i % 40}, int64_t{1 + i % 40}, int64_t{i % 3},
                 int64_t{1 + (i / 3) % 40}, int64_t{1 + (i / 7) % 40}, "/presets/" + std::to_string(i),
                 int64_t{i % 50 == 0 ? 1 : 0}});
            // One characteristic per preset, so the preset's key can serve as this row's key too.
            // For i = 100 the characteristic is 1 + 9 = 10.
            connection.Execute("INSERT INTO Preset_Characteristics (key_id, preset_key, characteristic_key) "
                               "VALUES (?, ?, ?)",
                               {key, key, int64_t{1 + (i / 11) % 40}});
        }
        transaction.Commit();
        // A second connection sees only committed rows, so this comes after the commit. Without
        // the CREATE flag it opens an existing file only and never makes an empty one.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);

        dialog = std::make_unique<SearchResultDialog>("SearchResultDialog", &manager);
        // The component tree is built by hand: one zone per category, stacked 50 pixels apart
        // (category 2 starts at y = 100), each holding one result row. The names come from the
        // dialog's own tables, and each component is added both as a smart child and as a visible
        // JUCE child.
        for (int c = 0; c < SearchResultDialog::kCategoryCount; ++c)
        {
            auto* zone = new SmartComponent(SearchResultDialog::kZoneNames[static_cast<size_t>(c)]);
            zone->setBounds(0, 50 * c, 600, 50);
            auto* row = new SmartComponent(SearchResultDialog::kResultNames[static_cast<size_t>(c)]);
            row->setBounds(0, 0, 600, 50);
            zone->AddSmartChild(row);
            zone->addAndMakeVisible(row);
            dialog->AddSmartChild(zone);
            dialog->addAndMakeVisible(zone);
        }
        // Called once all zones and rows are attached.
        dialog->UpdateAfterChildrenLoading();
    }
    ~Fixture()
    {
        // The dialog goes first because it was given a pointer to the manager. Both database
        // connections are closed before their folder is removed.
        dialog.reset();
        sqlite3_close(plain);
        manager.GetPresetBrowserController().Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    std::vector<Statement> Statements() const
    {
        std::vector<Statement> statements;
        for (int32_t category : FilterSuggestions::SearchedCategories)
        {
            Statement statement;
            // BuildQuery returns the SQL and fills the values to bind, so the floor runs the
            // statements of FilterSuggestions itself and not a copy that could drift from them.
            statement.sql = FilterSuggestions::BuildQuery(manager.GetPresetBrowserController(), category, SearchText,
                                                          statement.values);
            statements.push_back(std::move(statement));
        }
        return statements;
    }

    std::filesystem::path folder;
    Manager manager;
    sqlite3* plain = nullptr;
    std::unique_ptr<SearchResultDialog> dialog;
};

// Made before the first timing; destroyed while JUCE is still up (it holds components).
std::unique_ptr<Fixture>& Holder()
{
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

Fixture& Data()
{
    // Built on first use, so either benchmark can run alone through a filter, and repeated calls
    // of a benchmark function share one seeded database.
    if (!Holder())
        Holder() = std::make_unique<Fixture>();
    return *Holder();
}

void ThroughDialog(benchmark::State& state)
{
    Data(); // seeded before the timing
    for (auto _ : state)
        Data().dialog->Search(SearchText, 0, 40, 600);
    state.counters["results"] = static_cast<double>(Data().dialog->GetResults().size());
}

void ThroughSqlite(benchmark::State& state)
{
    // The statements are built before the loop, so the floor's time holds only their replay.
    const std::vector<Statement> statements = Data().Statements();
    int64_t rows = 0;
    // Overwritten on each pass, so the counter reports the rows of one replay, not a sum over the
    // iterations.
    for (auto _ : state)
        rows = BenchSqlite::Replay(Data().plain, statements, 1);
    state.counters["results"] = static_cast<double>(rows);
}

} // namespace

int main(int argc, char** argv)
{
    // The two names registered here are looked up again in the Ratio call below and must stay
    // identical to it.
    benchmark::RegisterBenchmark("search/dialog_search_100000", ThroughDialog)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/sqlite_five_statements_100000", ThroughSqlite)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("search/dialog_search_100000", "floor/sqlite_five_statements_100000"))
            std::printf("ratio Search / plain sqlite3: %.2f (goal: at most 1.5, and under 30 ms)\n", *ratio);
        // Runs whether or not a ratio was printed, and does nothing if no benchmark built the
        // fixture.
        Holder().reset();
    });
}
