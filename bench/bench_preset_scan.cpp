// The preset folder scan over 10,000 preset files in 20 banks: a first scan (every file read and
// inserted) and an unchanged rescan, against the floor of a plain loop doing the same walk with
// its stat and, on the first pass, each file read whole, the identity at its head decoded (a new
// file's row is made of its identity, so the scan cannot do without that decode; the floor
// decodes the head alone, without the rest of the archive, the factory info file or the
// taxonomy upgrade) and its preset row and characteristic link inserted into the preset
// database's own tables by prepared sqlite3 statements, all in one transaction. The scan
// commits every 33 presets, by its design: beside that ratio, a peer of the same design, the
// same loop committing every 33 presets. An unchanged
// rescan reads no file: its floor reads the stored paths and times from the table, stats each
// file and finds its stored time (the least that tells an unchanged file). Prints the ratios
// and the peak memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>

#include "RatioReporter.h"
#include "TestBrowserController.h"
#include "core/presets/data/PresetArchive.h"
#include "core/presets/data/PresetData.h"
#include "rest/presets/database/PresetDatabaseSchema.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

constexpr int Files = 10000;
constexpr int Banks = 20;

struct Fixture
{
    Fixture()
    {
        folder = fs::temp_directory_path() / ("bench-scan-" + std::to_string(::getpid()));
        root = folder / PresetTaxonomy::GetInstrumentName(3, true);
        for (int i = 0; i < Files; ++i)
        {
            PresetData preset;
            const std::string bank = "Bank " + std::to_string(i % Banks);
            preset.mId = PresetDataId(bank, "Preset " + std::to_string(i), "Pads", "Designer " + std::to_string(i % 7));
            preset.mId.mInstrumentIdx = 3;
            preset.mId.mIsFactory = true;
            preset.mId.mCharacteristics = {{"Mood", {"Dark"}}};
            const fs::path path = root / "Factory" / bank / preset.mId.mName;
            fs::create_directories(path.parent_path());
            PresetData::WritePresetFile(path, preset);
        }
        controller.Model().OpenDatabase(folder);
        sqlite3_open_v2((folder / "floor.db").c_str(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The same journal settings as the preset database.
        sqlite3_exec(plain, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        // The tables the scan fills, as the preset database has them (a 3-column table of its
        // own was not the job: a preset row carries its identity's columns and indexes).
        for (std::string_view statement : PresetDatabase::SqlCreateTables)
            sqlite3_exec(plain, std::string(statement).c_str(), nullptr, nullptr, nullptr);
    }
    ~Fixture()
    {
        sqlite3_close(plain);
        controller.Model().CloseDatabase();
        fs::remove_all(folder);
    }
    bool Scan()
    {
        KnownPresetFiles known;
        controller.LoadKnownPresetFiles(known, 3);
        return controller.processPresetsFiles(root.string(), 1, known, {}, false);
    }
    void ClearRows()
    {
        controller.Model().Connection().Execute("DELETE FROM Preset_Characteristics");
        controller.Model().Connection().Execute("DELETE FROM Preset_Id");
    }
    // The floor: walk and stat; on a first pass each file is read whole, the identity at its head
    // decoded and its row (named as the identity names it) and characteristic link inserted, in
    // one transaction (perCommit 0) or perCommit presets to a transaction; a rescan compares each
    // file's time with the stored one.
    void PlainScan(bool insert, int perCommit = 0)
    {
        if (!insert)
        {
            PlainRescan();
            return;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(plain,
                           "INSERT INTO Preset_Id (name, file_path, time_last_save, instrument_key, sound_designer, "
                           "pack, type_v2, subtype_v2, mode, comment, hide_in_browser) VALUES (?, ?, ?, 3, 1, 1, 1, 1, "
                           "0, '', 0)",
                           -1, &statement, nullptr);
        sqlite3_stmt* link = nullptr;
        sqlite3_prepare_v2(
            plain, "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, 1)", -1,
            &link, nullptr);
        int pending = 0;
        std::string whole;
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            struct stat info
            {
            };
            if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            whole.resize(static_cast<size_t>(info.st_size));
            in.read(whole.data(), static_cast<std::streamsize>(whole.size()));
            const PresetDataId id = ReadPresetHead(whole);
            if (pending == 0)
                sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
            const std::string path = entry.path().generic_string();
            const std::string& name = id.mName;
            const std::string time = std::to_string(info.st_mtime);
            sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, time.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(statement);
            sqlite3_reset(statement);
            sqlite3_bind_int64(link, 1, sqlite3_last_insert_rowid(plain));
            sqlite3_step(link);
            sqlite3_reset(link);
            if (++pending == perCommit)
            {
                sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
                pending = 0;
            }
        }
        if (pending != 0)
            sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(statement);
        sqlite3_finalize(link);
    }

    // The stored path and time of every row, then one stat and one look-up per file.
    void PlainRescan()
    {
        std::unordered_map<std::string, std::string> known;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(plain, "SELECT file_path, time_last_save FROM Preset_Id", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            known.emplace(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
        sqlite3_finalize(select);
        size_t changed = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            struct stat info
            {
            };
            if (::stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            const auto found = known.find(entry.path().generic_string());
            changed += found == known.end() || found->second != std::to_string(info.st_mtime);
        }
        benchmark::DoNotOptimize(changed);
    }

    fs::path folder;
    fs::path root;
    TestSupport::TestBrowserController controller;
    sqlite3* plain = nullptr;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void FirstScan(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Data().ClearRows();
        state.ResumeTiming();
        if (!Data().Scan())
            state.SkipWithError("nothing inserted");
    }
}

void Rescan(benchmark::State& state)
{
    Data().Scan();
    for (auto _ : state)
        if (Data().Scan())
            state.SkipWithError("an unchanged rescan changed rows");
}

void PlainFirstScan(benchmark::State& state, int perCommit)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        sqlite3_exec(Data().plain, "DELETE FROM Preset_Characteristics; DELETE FROM Preset_Id", nullptr, nullptr,
                     nullptr);
        state.ResumeTiming();
        Data().PlainScan(true, perCommit);
    }
}

// Where a first scan's time goes: reading every file's identity alone.
void ReadIdentities(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& entry : fs::recursive_directory_iterator(Data().root))
        {
            PresetDataId id;
            if (entry.is_regular_file())
                benchmark::DoNotOptimize(PresetData::ReadPresetId(entry.path(), id, PresetData::eRead_Upgrade));
        }
}

void PlainRescan(benchmark::State& state)
{
    sqlite3_exec(Data().plain, "DELETE FROM Preset_Characteristics; DELETE FROM Preset_Id", nullptr, nullptr, nullptr);
    Data().PlainScan(true);
    for (auto _ : state)
        Data().PlainScan(false);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("scan/first_10000", FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("floor/first_10000", PlainFirstScan, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("peer/first_10000_commit_every_33", PlainFirstScan, 33)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("part/read_identities_10000", ReadIdentities)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("scan/rescan_10000", Rescan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/rescan_10000", PlainRescan)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Goal: within 1.5 for both.
    if (const auto ratio = reporter.Ratio("scan/first_10000/iterations:3", "floor/first_10000/iterations:3"))
        std::printf("ratio first scan / plain loop in one transaction: %6.2f (its design is the cost: it commits "
                    "every 33 presets) (goal: at most 1.5)\n",
                    *ratio);
    if (const auto ratio =
            reporter.Ratio("scan/first_10000/iterations:3", "peer/first_10000_commit_every_33/iterations:3"))
        std::printf("ratio first scan / plain loop: %6.2f (a peer of the same design, committing every 33 presets) "
                    "(goal: at most 1.5)\n",
                    *ratio);
    if (const auto ratio = reporter.Ratio("part/read_identities_10000/iterations:3", "scan/first_10000/iterations:3"))
        std::printf("share of the first scan spent reading identities: %4.0f %%\n", *ratio * 100);
    if (const auto ratio = reporter.Ratio("scan/rescan_10000", "floor/rescan_10000"))
        std::printf("ratio unchanged rescan / plain loop: %6.2f (goal: at most 1.5)\n", *ratio);
    PrintPeakMemory();
    return 0;
}
