// Exporting a bank of 1,000 presets through the preset toolbar (the bank's rows queried, each
// preset file read, the bundle built and written atomically) against the floor: each preset
// file read, parsed and written again in the current archive format with plain calls, the
// archives put into a ZipFile and the zip written atomically. Goal: within 1.5x. Prints the
// ratio and the peak memory.
//
// Why the floor parses and rewrites: a bundle holds its presets in the current format and as
// exported presets (a factory preset leaves marked as an exported copy of its factory
// original, a slot of a multi as a single, the live state in place of the edited preset's
// file, the files a preset names appended to its entry), so an export cannot put a file's
// bytes into the zip unchanged: what goes in is known only once the preset is read. Zipping
// the files' bytes, as the floor did before, measured the zip alone. The atomic write is the
// export's own promise that a failed export leaves the file that was there.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "ZipFile.h"
#include "platform/AtomicFile.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "core/presets/data/PresetArchive.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int Presets = 1000;

class BenchController : public PresetBrowserController
{
public:
    std::string GetPresetFilePath(const PresetDataId& preset, bool) override { return BuildPresetFilePath(preset); }
};

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("bench-export-bank-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto owned = std::make_unique<BenchController>();
        controller = owned.get();
        controller->presetsFolder = folder / "Presets";
        manager.SetPresetBrowserController(std::move(owned));
        controller->Model().OpenDatabase(folder);
        controller->Model().InsertInstruments({0});
        DatabaseConnection& connection = controller->Model().Connection();
        connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bench', 0)");
        connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Keys')");
        connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Soft', 1)");
        connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        ScopedTransaction transaction(connection);
        transaction.Begin();
        for (int i = 0; i < Presets; ++i)
        {
            PresetData preset;
            preset.mId.mName = "Preset " + std::to_string(i);
            preset.mId.mPackName = "Bench";
            preset.mId.mType = "Keys";
            preset.mId.mSubtype = "Soft";
            for (int p = 0; p < 200; ++p)
                preset.mParameters["Param" + std::to_string(p)] = static_cast<float>(p) / 200.0f;
            const std::string path = controller->BuildPresetFilePath(preset.mId);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            PresetData::WritePresetFile(path, preset);
            files.push_back(path);
            connection.Execute("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, "
                               "pack, file_path, time_last_save, mode) VALUES (?, 1, 1, 0, 1, 1, ?, '1', 0)",
                               {preset.mId.mName, path});
        }
        transaction.Commit();
        toolbar = std::make_unique<BrowserToolbarPreset>("ToolbarPreset", &manager, false, 0, 0);
        const std::string bundle = (folder / "bank.bundle").string();
        toolbar->fileChooser = [bundle](const std::string&, const juce::File&, const std::string&, bool, bool) {
            return std::vector<std::string>{bundle};
        };
    }
    ~Fixture()
    {
        toolbar.reset();
        controller->Model().CloseDatabase();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    IPresetManager manager;
    BenchController* controller = nullptr;
    std::vector<std::string> files;
    std::unique_ptr<BrowserToolbarPreset> toolbar;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& Data()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void ToolbarExportBank(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        data.toolbar->ExportBank("Bench");
    if (!std::filesystem::exists(data.folder / "bank.bundle"))
        state.SkipWithError("no bundle written");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(data.folder / "bank.bundle"));
}

void ParseRewriteZip(benchmark::State& state)
{
    Fixture& data = Data();
    const std::string path = (data.folder / "floor.zip").string();
    for (auto _ : state)
    {
        Tarvel::zip::ZipFile zip;
        for (size_t i = 0; i < data.files.size(); ++i)
        {
            std::ifstream input(data.files[i], std::ios::binary);
            std::string bytes(static_cast<size_t>(std::filesystem::file_size(data.files[i])), '\0');
            input.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            PresetData preset = ReadPresetArchive(bytes);
            std::stringstream archive;
            WritePresetToStream(archive, preset);
            zip.AddFile("Bench/Preset " + std::to_string(i), archive);
        }
        std::ostringstream output;
        zip.Write(output);
        if (!Tarvel::Platform::WriteFileAtomically(path, output.str()))
            state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// Where the export's time goes: the bank's rows and the reads of the preset files, then the
// bundle of presets already read (archives written, entries zipped, atomic write).
void ReadBankOnly(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
    {
        std::vector<PresetDataId> rows;
        data.controller->GetPresetsByTypesAndPacks(rows, 2, "Bench", 1, {}, 0, {}, {});
        std::vector<PresetData> presets(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            data.manager.ReadPresetFileOfId(rows[i], presets[i]);
        benchmark::DoNotOptimize(presets.data());
    }
}

void BundleOnly(benchmark::State& state)
{
    Fixture& data = Data();
    std::vector<PresetDataId> rows;
    data.controller->GetPresetsByTypesAndPacks(rows, 2, "Bench", 1, {}, 0, {}, {});
    std::vector<PresetData> presets(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        data.manager.ReadPresetFileOfId(rows[i], presets[i]);
    const std::string path = (data.folder / "bundle-only.bundle").string();
    for (auto _ : state)
    {
        std::vector<PresetData> copy = presets;
        data.manager.ExportPresets(path, copy);
    }
}

} // namespace

BENCHMARK(ReadBankOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BundleOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolbarExportBank)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRewriteZip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "ToolbarExportBank", "ParseRewriteZip",
                              "toolbar bank export of 1000 presets / parse, rewrite and zip", 1.5, [] {
                                  PrintPeakMemory();
                                  g_fixture.reset();
                              });
}
