// The preset popup menu's bank menu over 20,000 presets in 40 banks and 10 types, its database
// queries included, against a juce::PopupMenu of the same 20,000 names as plain items built from
// a vector. Prints the ratio, the bank menu's own time per build and the peak memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/presetwidgets/PresetPopupMenu.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int PresetCount = 20000;
constexpr int BankCount = 40;
constexpr int TypeCount = 10;

class Controller : public PresetBrowserController
{
public:
    void GetPackNames(std::vector<std::string>& names, int kind, int, uint32_t) override
    {
        names = Model().Connection().ExecuteTexts("SELECT name FROM Packs WHERE factory = ? ORDER BY name",
                                                  {int64_t{kind == 0 ? 1 : 0}});
    }
};

class Manager : public IPresetManager
{
public:
    Manager() { mCurrentEditedPreset.mId.mInstrumentIdx = 3; }
};

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("bench-presetmenu-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto owned = std::make_unique<Controller>();
        Controller& controller = *owned;
        manager.SetPresetBrowserController(std::move(owned));
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        model.InsertInstruments({3});
        model.primarySortKey = 1;
        DatabaseConnection& connection = model.Connection();
        ScopedTransaction transaction(connection);
        transaction.Begin();
        connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        for (int i = 1; i <= TypeCount; ++i)
        {
            const int64_t key = i;
            connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (?, ?)", {key, "Type " + std::to_string(i)});
            connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (?, ?, ?)",
                               {key, "Sub " + std::to_string(i), key});
        }
        for (int i = 1; i <= BankCount; ++i)
            connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (?, ?, ?)",
                               {int64_t{i}, "Bank " + std::to_string(i), int64_t{i % 2}});
        for (int i = 0; i < PresetCount; ++i)
        {
            const std::string name = "Preset " + std::to_string(i);
            names.push_back(name);
            connection.Execute("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, "
                               "pack, file_path, time_last_save) VALUES (?, ?, ?, 3, 1, ?, ?, '0')",
                               {name, int64_t{1 + i % TypeCount}, int64_t{1 + i % TypeCount},
                                int64_t{1 + (i / 7) % BankCount}, "/presets/" + std::to_string(i)});
        }
        transaction.Commit();
    }
    ~Fixture()
    {
        manager.GetPresetBrowserController().Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    Manager manager;
    std::vector<std::string> names;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BankMenu(benchmark::State& state)
{
    PresetPopupMenu menu(&Data().manager, 2, true);
    for (auto _ : state)
    {
        menu.ShowPopupMenu(0, false);
        benchmark::DoNotOptimize(menu.entries.data());
    }
    state.counters["entries"] = static_cast<double>(menu.entries.size());
}

void PlainMenu(benchmark::State& state)
{
    Data();
    for (auto _ : state)
    {
        juce::PopupMenu menu;
        int id = 1;
        for (const std::string& name : Data().names)
            menu.addItem(id++, name);
        benchmark::DoNotOptimize(menu.getNumItems());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("presets/bank_menu_20000", BankMenu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/plain_menu_20000", PlainMenu)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("presets/bank_menu_20000", "floor/plain_menu_20000"))
            std::printf("ratio bank menu / plain menu of 20000 items: %.2f (goal: at most 2.0)\n", *ratio);
        if (const auto found = reporter.times.find("presets/bank_menu_20000"); found != reporter.times.end())
            std::printf("bank menu build: %.1f ms (goal: under 300 ms)\n", found->second);
        PrintPeakMemory();
        Data().manager.GetPresetBrowserController().Model().CloseDatabase();
    });
}
