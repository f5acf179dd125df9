// The toolbar preset browser's data tree (the preset list and the type list read through the
// browser controller, "All" and one category per type) over 10,000 presets in 40 types, against
// the same preset list read through the same controller and grouped by type into a
// std::unordered_map of vectors. Goal: within 3x. The preset list alone is timed too, to show
// what the grouping itself costs on either side.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

constexpr int kPresets = 10000;
constexpr int kTypes = 40;

// Creates no parameter controller for a component and has nothing to release, so the browser can
// be built without a parameter registry.
struct NoParameters : DeclarativeUI::IParameterControllerGenerator
{
    IParameterController* CreateParameterController(int32_t, DeclarativeUI::SmartComponent*,
                                                    DeclarativeUI::IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

class Manager : public IPresetManager
{
public:
    // The edited preset's instrument index is 3, the same key that the fixture inserts, that each
    // preset row carries and that the benchmarks pass to GetPresets. Change it in all of these
    // places together.
    Manager() { mCurrentEditedPreset.mId.mInstrumentIdx = 3; }
};

struct Fixture
{
    Fixture()
    {
        // The process id in the folder name keeps runs that overlap from sharing, or deleting,
        // each other's database.
        folder = fs::temp_directory_path() / ("qc-bench-toolbar-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto owned = std::make_unique<PresetBrowserController>();
        // The raw pointer is taken before ownership moves to the manager at the end of the
        // constructor; it stays usable as long as the manager keeps the controller.
        controller = owned.get();
        PresetBrowserModel& model = controller->Model();
        model.OpenDatabase(folder);
        model.InsertInstruments({3});
        DatabaseConnection& connection = model.Connection();
        // One transaction spans all 10,082 inserts (a pack, a designer, 40 types, 40 subtypes,
        // 10,000 presets), so the rows are not committed one by one.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Factory', 1)");
        connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        for (int64_t t = 1; t <= kTypes; ++t)
        {
            connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (?, ?)", {t, "Type " + std::to_string(t)});
            // Subtype t belongs to type t, which lets a preset row below use a single number for
            // both keys.
            connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (?, ?, ?)",
                               {t, "Sub " + std::to_string(t), t});
        }
        for (int i = 0; i < kPresets; ++i)
        {
            // Deals the presets round the types, whose keys start at 1: preset 0 gets type 1,
            // preset 39 type 40, preset 40 type 1 again. Each type ends up with 10000 / 40 = 250
            // presets.
            const int64_t type = 1 + i % kTypes;
            connection.Execute("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, "
                               "pack, file_path, time_last_save) VALUES (?, ?, ?, 3, 1, 1, ?, '0')",
                               {"Preset " + std::to_string(i), type, type, "/presets/" + std::to_string(i)});
        }
        transaction.Commit();
        model.primarySortKey = 1;
        manager.SetPresetBrowserController(std::move(owned));
    }
    // The body runs before the members are destroyed, so the controller is still there to close
    // the database, and the database is closed before its folder is deleted.
    ~Fixture()
    {
        controller->Model().CloseDatabase();
        fs::remove_all(folder);
    }

    fs::path folder;
    Manager manager;
    PresetBrowserController* controller = nullptr;
};

// Built on the first call and shared by all three benchmarks, so they read the same rows;
// destroyed at program exit, which removes the folder.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// Results kept outside the benchmark functions because the closing report in main prints them
// after the local browser and vectors are gone.
size_t g_treeLeaves = 0;
size_t g_groupedRecords = 0;

void ToolbarCreateDataTree(benchmark::State& state)
{
    // Static because params keeps only its address.
    static NoParameters generator;
    DeclarativeUI::ParamListSpec params;
    params.generator = &generator;
    MCBToolbarBrowser browser("Bench", nullptr, params, MCBBrowserSettings(), &Data().manager, {});
    for (auto _ : state)
    {
        // The same browser rebuilds its tree on each pass; its construction stays outside the
        // timed loop.
        browser.CreateDataTree();
        benchmark::DoNotOptimize(browser.GetRoot()->GetChildCount());
    }
    // The library may call this function several times while it settles the iteration count, so
    // the sum starts from zero each time. It adds up the direct children of each category, so a
    // preset listed under two categories counts twice.
    g_treeLeaves = 0;
    for (const auto& category : browser.GetRoot()->GetChildren())
        g_treeLeaves += category->GetChildCount();
}

void GroupIntoUnorderedMap(benchmark::State& state)
{
    PresetBrowserController& controller = *Data().controller;
    for (auto _ : state)
    {
        // The list and the map live inside the loop, so allocating, filling and freeing them is
        // all part of the measured time.
        std::vector<PresetDataId> presets;
        controller.GetPresets(presets, PresetBrowserController::AllModes, 3);
        std::unordered_map<std::string, std::vector<PresetDataId>> byType;
        for (const PresetDataId& preset : presets)
            byType[preset.mType].push_back(preset);
        benchmark::DoNotOptimize(byType.size());
        g_groupedRecords = presets.size();
    }
}

// What both share: the preset list read through the controller; the rest is the grouping.
void PresetListOnly(benchmark::State& state)
{
    PresetBrowserController& controller = *Data().controller;
    for (auto _ : state)
    {
        std::vector<PresetDataId> presets;
        controller.GetPresets(presets, PresetBrowserController::AllModes, 3);
        benchmark::DoNotOptimize(presets.size());
    }
}

} // namespace

BENCHMARK(PresetListOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolbarCreateDataTree)->Unit(benchmark::kMillisecond);
BENCHMARK(GroupIntoUnorderedMap)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Fills the database before the run starts; otherwise the first benchmark to call Data() would
    // do it.
    Data();
    // The two names must match the registered function names, since the ratio is taken between
    // them.
    return JuceBenchMain::Run(argc, argv, "ToolbarCreateDataTree", "GroupIntoUnorderedMap",
                              "toolbar preset tree of 10000 presets in 40 types / unordered_map grouping", 3.0, [] {
                                  std::printf("tree leaves: %zu (All + types), records grouped: %zu\n", g_treeLeaves,
                                              g_groupedRecords);
                                  TLookAndFeel::DestroyInstance();
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
