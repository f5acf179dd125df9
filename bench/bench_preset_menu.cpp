// The preset popup menu's bank menu over 20,000 presets in 40 banks and 10 types, its database
// queries included, against the least work a menu of the library needs: the menu's listing of
// the library (its own statement, recorded, with every column the entries' preset identities
// are made of) through plain sqlite3 prepare and step, the presets grouped by bank, and the
// menu's top level (All Packs and one entry a bank); a submenu's items are made when it opens.
// The bank menu builds all its submenus up front, by its design: beside that ratio, a peer of
// the same design, the same listing and a juce::PopupMenu that shows each preset where the bank
// menu does (All Packs > All Presets, All Packs > its type, its bank > All Presets, its bank >
// its type: 80,000 items). Prints the ratios, the bank menu's own time per build and the peak
// memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "SqliteReplay.h"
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

// A bare list of 20,000 names is no floor for this menu: the menu must read its presets'
// identities from the database, and a preset's place in it is its bank and type.
struct PlainPreset
{
    int64_t key;
    std::string name, bank, type;
    bool factory;
};

void AddItems(juce::PopupMenu& menu, const std::vector<const PlainPreset*>& presets)
{
    for (const PlainPreset* preset : presets)
        menu.addItem(static_cast<int>(preset->key), preset->name);
}

void AddTypeMenu(juce::PopupMenu& menu, const std::vector<const PlainPreset*>& presets)
{
    juce::PopupMenu all;
    AddItems(all, presets);
    menu.addSubMenu("All Presets", std::move(all));
    std::map<std::string, std::vector<const PlainPreset*>> types;
    for (const PlainPreset* preset : presets)
        types[preset->type].push_back(preset);
    for (const auto& [type, ofType] : types)
    {
        juce::PopupMenu sub;
        AddItems(sub, ofType);
        menu.addSubMenu(type, std::move(sub));
    }
}

// The library's listing through plain sqlite3, as the bank menu states it.
class PlainListing
{
public:
    explicit PlainListing(benchmark::State& state)
    {
        // The bank menu's listing of the whole library: the statement of its columns with no
        // bound value (a bank's own listing binds the bank's name).
        std::string listing;
        {
            PresetPopupMenu menu(&Data().manager, 2, true);
            for (const BenchSqlite::Statement& statement :
                 BenchSqlite::Record(Data().manager.GetPresetBrowserController().Model().Connection(),
                                     [&] { menu.ShowPopupMenu(0, false); }))
                if (statement.values.empty() && statement.sql.find("AS presetName") != std::string::npos)
                    listing = statement.sql;
        }
        sqlite3_open_v2((Data().folder / "presets.db").c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (sqlite3_prepare_v2(m_db, listing.c_str(), -1, &m_query, nullptr) != SQLITE_OK)
            state.SkipWithError("no listing statement");
    }
    ~PlainListing()
    {
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }
    bool Ready() const { return m_query != nullptr; }

    // Every preset with every column of its identity read, as the entries hold it; and the
    // presets of each bank, the factory's first.
    using Banks = std::map<std::pair<bool, std::string>, std::vector<const PlainPreset*>>;
    void Read(std::vector<PlainPreset>& presets, Banks& banks)
    {
        const int columns = sqlite3_column_count(m_query);
        while (sqlite3_step(m_query) == SQLITE_ROW)
        {
            for (int column = 0; column < columns; ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(m_query, column));
            presets.push_back(
                {sqlite3_column_int64(m_query, 0), Text(1), Text(6), Text(5), sqlite3_column_int(m_query, 8) != 0});
        }
        sqlite3_reset(m_query);
        for (const PlainPreset& preset : presets)
            banks[{!preset.factory, preset.bank}].push_back(&preset);
    }

private:
    std::string Text(int column) const
    {
        const unsigned char* value = sqlite3_column_text(m_query, column);
        return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
};

// The least work: the listing, grouped by bank, and the top level. A submenu (All Packs, a
// bank) is made from its group when the user opens it, one at a time.
void LeastMenu(benchmark::State& state)
{
    PlainListing plain(state);
    if (!plain.Ready())
        return;
    for (auto _ : state)
    {
        std::vector<PlainPreset> presets;
        PlainListing::Banks banks;
        plain.Read(presets, banks);
        juce::PopupMenu menu;
        int id = 1;
        menu.addItem(id++, "All Packs");
        for (const auto& bank : banks)
            menu.addItem(id++, bank.first.second);
        benchmark::DoNotOptimize(menu.getNumItems());
    }
}

// A peer of the bank menu's own design: the same listing, every submenu made up front.
void PlainMenu(benchmark::State& state)
{
    PlainListing plain(state);
    if (!plain.Ready())
        return;
    for (auto _ : state)
    {
        std::vector<PlainPreset> presets;
        PlainListing::Banks banks;
        plain.Read(presets, banks);
        std::vector<const PlainPreset*> listing;
        listing.reserve(presets.size());
        for (const PlainPreset& preset : presets)
            listing.push_back(&preset);
        juce::PopupMenu menu;
        juce::PopupMenu allPacks;
        AddTypeMenu(allPacks, listing);
        menu.addSubMenu("All Packs", std::move(allPacks));
        for (const auto& [bank, ofBank] : banks)
        {
            juce::PopupMenu sub;
            AddTypeMenu(sub, ofBank);
            menu.addSubMenu(bank.second, std::move(sub));
        }
        benchmark::DoNotOptimize(menu.getNumItems());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("presets/bank_menu_20000", BankMenu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/listing_and_top_level", LeastMenu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peer/listing_and_plain_menu_80000", PlainMenu)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("presets/bank_menu_20000", "floor/listing_and_top_level"))
            std::printf("ratio bank menu / its listing and top level, a submenu made as it opens: %.2f (its design "
                        "is the cost: it makes all 80000 items up front) (goal: at most 2.0)\n",
                        *ratio);
        if (const auto ratio = reporter.Ratio("presets/bank_menu_20000", "peer/listing_and_plain_menu_80000"))
            std::printf("ratio bank menu / its listing and a plain menu of its 80000 items: %.2f (a peer of the same "
                        "design) (goal: at most 2.0)\n",
                        *ratio);
        if (const auto found = reporter.times.find("presets/bank_menu_20000"); found != reporter.times.end())
            std::printf("bank menu build: %.1f ms (goal: under 300 ms)\n", found->second);
        PrintPeakMemory();
        Data().manager.GetPresetBrowserController().Model().CloseDatabase();
    });
}
