// A filter click's refresh in the preset browser view over 50,000 presets: the types filter
// toggles a type on and then off again, each toggle running the controller's UpdateResults (the
// result and availability statements), the view's FillResultRows into the result list's rows and
// the header's counts. The peer runs the same statements with the same values through plain
// sqlite3 prepare, bind and step, copying every row's texts into a std::vector. Goal: within
// 1.5 and under 100 ms per click.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int PresetCount = 50000;

// Fixes the instrument part of the query whatever arguments are passed. The fixture's presets all
// have instrument key 1 or 2, so the condition is evaluated but removes no row.
class Controller : public PresetBrowserController
{
public:
    std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>&, bool) override
    {
        return {"", "pi.instrument_key IN (1,2)"};
    }
};

// Adds nothing to the interface. The fixture needs an object that can own the controller and be
// handed to the view.
class Manager : public IPresetManager
{
};

// The values are copies, as they must outlive the call they were recorded from. ThroughSqlite
// binds pointers straight into them.
struct Statement
{
    std::string sql;
    SqlValues values;
};

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("bench-browserview-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto owned = std::make_unique<Controller>();
        // The plain pointer is taken before the move, since the manager owns the controller
        // afterwards. It stays usable only as long as the manager keeps it.
        controller = owned.get();
        manager.SetPresetBrowserController(std::move(owned));
        PresetBrowserModel& model = controller->Model();
        model.OpenDatabase(folder);
        model.InsertInstruments({1, 2});
        DatabaseConnection& connection = model.Connection();
        {
            // One transaction for all the rows, closed with this block before the model is set up
            // and the view is made.
            ScopedTransaction transaction(connection);
            transaction.Begin();
            for (int i = 1; i <= 20; ++i)
            {
                // Integers are passed as int64_t, the one number type that ThroughSqlite looks for
                // when it binds recorded values. Anything else is read there as std::string.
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
            // The remainders spread the presets evenly. "Type 3" gets the rows with i % 20 == 2,
            // which is 2,500 of the 50,000. For i = 42 the row is "Bass 42" with type and subtype
            // 3, instrument 1, designer 1 + 14 = 15, pack 1 + 6 = 7 and no favorite. Dividing by 3
            // and 7 first keeps designer and pack from moving in step with the type.
            for (int i = 0; i < PresetCount; ++i)
                connection.Execute(
                    "INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, pack, "
                    "file_path, time_last_save, favorite) VALUES (?, ?, ?, ?, ?, ?, ?, '0', ?)",
                    {std::string(words[i % 5]) + " " + std::to_string(i), int64_t{1 + i % 20}, int64_t{1 + i % 20},
                     int64_t{1 + i % 2}, int64_t{1 + (i / 3) % 20}, int64_t{1 + (i / 7) % 20},
                     "/presets/" + std::to_string(i), int64_t{i % 9 == 0 ? 1 : 0}});
            transaction.Commit();
        }
        model.instruments = {1, 2};
        model.primarySortKey = 1;
        controller->instrumentKey = 1;

        // The view as the builder binds it: its result list and header.
        browser = std::make_unique<PresetBrowser>("Browser", &manager);
        list = std::make_unique<PresetBrowserResultList>(
            "PRL Body", ResultListStyle(), std::make_unique<PresetsResultListController>(controller, &model), 2);
        list->setBounds(0, 0, 400, 600);
        header = std::make_unique<PresetBrowserResultListHeader>("PRL Header", ResultListStyle());
        // The browser gets plain pointers only; the fixture goes on owning the list and the
        // header.
        browser->resultList = list.get();
        browser->SetResultList(list.get());
        browser->SetResultListHeader(header.get());
        // Attached last, when the browser already has its list and header.
        controller->AttachBrowser(browser.get());
        // The peer's own connection to the same file. Nothing is written once the rows above are
        // committed, except what a click itself may run.
        sqlite3_open_v2((folder / "presets.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Fixture()
    {
        // The order matters: the controller lets go of the browser before it is destroyed, and the
        // browser goes before the list and header it points to. The database is closed after that,
        // and the folder removed last.
        controller->DetachBrowser();
        browser.reset();
        list.reset();
        header.reset();
        sqlite3_close(plain);
        controller->Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    // The click on the type's item of the types panel.
    void Click() { controller->searchFilters.types.ToggleItem("Type 3", false, true); }

    // The statements of two clicks (on, then off), with their values.
    std::vector<Statement> Record()
    {
        DatabaseConnection& connection = controller->Model().Connection();
        const DatabaseEngine engine = connection.Engine();
        std::vector<Statement> statements;
        DatabaseEngine recording = engine;
        // Only exec is replaced. The wrapper notes the statement and passes the call on to the
        // original, which it holds by value, so the clicks still get their real rows.
        recording.exec = [&statements, exec = engine.exec](DatabaseHandle handle, const std::string& sql,
                                                           const SqlValues& values, DatabaseRowCallback callback,
                                                           void* user, char** error) {
            statements.push_back({sql, values});
            return exec(handle, sql, values, callback, user, error);
        };
        connection.SetEngine(recording);
        // The second click takes the type off again, so recording leaves the filter as it found
        // it.
        Click();
        Click();
        // The wrapper refers to the local vector, so the original engine has to be back before
        // this function returns.
        connection.SetEngine(engine);
        return statements;
    }

    std::filesystem::path folder;
    Manager manager;
    Controller* controller = nullptr;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<PresetBrowserResultList> list;
    std::unique_ptr<PresetBrowserResultListHeader> header;
    sqlite3* plain = nullptr;
};

// Made once JUCE is up, before the first timing.
Fixture* data = nullptr;
// Both benchmarks call this, as a filter may leave only one of them to run. A plain pointer,
// unlike a static object, lets main choose when the fixture is destroyed.
void EnsureData()
{
    if (data == nullptr)
        data = new Fixture;
}

void ThroughView(benchmark::State& state)
{
    EnsureData();
    for (auto _ : state)
    {
        // On and off make one iteration, so each starts from the same unfiltered state. The
        // reported time covers two clicks, and 100 ms per click means 200 ms here.
        data->Click();
        data->Click();
    }
    state.counters["rows"] = static_cast<double>(data->list->rows.size());
}

void ThroughSqlite(benchmark::State& state)
{
    EnsureData();
    // Recording runs two real clicks through the view, before the timed loop begins.
    const std::vector<Statement> statements = data->Record();
    std::vector<std::vector<std::string>> rows;
    // The function may be called again for repetitions; the static flag limits the profile to the
    // first call, and the reset at the end of the loop body to its first iteration.
    static bool profiled = false;
    bool profile = !profiled;
    profiled = true;
    for (auto _ : state)
    {
        for (const Statement& recorded : statements)
        {
            const auto started = std::chrono::steady_clock::now();
            rows.clear();
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(data->plain, recorded.sql.c_str(), -1, &statement, nullptr);
            for (size_t i = 0; i < recorded.values.size(); ++i)
            {
                // SQLite numbers its parameters from 1, the vector from 0.
                const int index = static_cast<int>(i) + 1;
                if (const auto* number = std::get_if<int64_t>(&recorded.values[i]))
                    sqlite3_bind_int64(statement, index, *number);
                else
                {
                    const std::string& text = std::get<std::string>(recorded.values[i]);
                    // SQLITE_STATIC means no copy is made. That holds because statements lives
                    // until long after the finalize below.
                    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                }
            }
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                std::vector<std::string>& row = rows.emplace_back();
                row.reserve(static_cast<size_t>(columns));
                for (int column = 0; column < columns; ++column)
                {
                    // The pointer is valid only until the next step, so the text is copied. The
                    // length is asked for after the text, so that it counts the bytes of the
                    // converted form. For NULL the pointer is null and the length 0, which gives
                    // an empty string.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    row.emplace_back(text != nullptr ? text : "",
                                     static_cast<size_t>(sqlite3_column_bytes(statement, column)));
                }
            }
            sqlite3_finalize(statement);
            benchmark::DoNotOptimize(rows.data());
            // Where the time goes: each statement once, with its rows.
            if (profile)
                std::printf(
                    "statement %6.1f ms, %6zu rows: %.90s\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
                    rows.size(), recorded.sql.c_str());
        }
        profile = false;
    }
    state.counters["statements"] = static_cast<double>(statements.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("view/filter_click_pair_50000", ThroughView)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("floor/sqlite_filter_click_pair_50000", ThroughSqlite)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        // A fixed iteration count becomes part of the reported name, so the lookup needs the
        // suffix "/iterations:6". Changing Iterations above means changing both strings here.
        if (const auto ratio = reporter.Ratio("view/filter_click_pair_50000/iterations:6",
                                              "floor/sqlite_filter_click_pair_50000/iterations:6"))
            std::printf("ratio filter click refresh / plain sqlite3: %.2f (goal: at most 1.5)\n", *ratio);
        PrintPeakMemory();
        // Deleted inside the callback rather than after RunWith returns, because the fixture holds
        // JUCE components.
        delete data;
        data = nullptr;
    });
}
