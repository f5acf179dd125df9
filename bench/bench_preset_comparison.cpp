// The comparison of 100 selected presets of 3,000 parameters each into one CSV file, against
// the floor of writing the same cells with a plain std::ofstream loop. The comparison is of
// the selected files as they are on disk, so the floor reads each file whole and decodes it
// with the preset archive reader (it cannot do without the values), then writes the cells,
// walking the presets' parameters side by side; it leaves out the parameter descriptions and
// the table the export builds. The export replaces its file atomically (an interrupted export
// never leaves a torn file in place of the last one), so the floor does the least that needs:
// it writes a file beside the target, flushes it to disk, renames it over the target and
// flushes the folder. The flush of the file's few megabytes waits on the disk, on both sides.
#include "JuceBenchMain.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "core/lists/ResultList.h"
#include "core/presets/data/PresetArchive.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::SoundDesignManager;

constexpr int kPresets = 100;
constexpr int kParameters = 3000;

class Rows : public ISRows
{
public:
    int GetRowCount() const override { return kPresets; }
    std::string GetCellText(int, int) const override { return {}; }
    void RowsChanged() override {}
};

class SelectionList : public ResultList
{
public:
    explicit SelectionList(Rows* rows)
        : ResultList("list", ResultListStyle{}, rows)
    {
    }
};

struct Data
{
    std::filesystem::path folder;
    std::vector<PresetData> presets;
    std::vector<std::string> paths;
};

const Data& Presets()
{
    static const Data data = [] {
        Data made;
        made.folder = std::filesystem::temp_directory_path() / ("bench_preset_comparison_" + std::to_string(getpid()));
        std::filesystem::create_directories(made.folder);
        for (int p = 0; p < kPresets; ++p)
        {
            PresetData preset;
            preset.mId.mName = "Preset " + std::to_string(p);
            preset.mId.mPackName = "Bench";
            preset.mId.mInstrumentIdx = 5;
            for (int i = 0; i < kParameters; ++i)
                preset.mParameters["Param_" + std::to_string(i)] = static_cast<float>((i * 7 + p) % 100) / 100.0f;
            const std::string path = (made.folder / ("preset" + std::to_string(p))).string();
            PresetData::WritePresetFile(path, preset);
            made.presets.push_back(preset);
            made.paths.push_back(path);
        }
        return made;
    }();
    return data;
}

void Compare(benchmark::State& state)
{
    const Data& data = Presets();
    IPresetManager manager;
    auto owned = std::make_unique<PresetBrowserController>();
    PresetBrowserController& browser = *owned;
    manager.SetPresetBrowserController(std::move(owned));
    Rows rows;
    SelectionList list(&rows);
    PresetBrowser view;
    view.SetResultList(&list);
    browser.browserView = &view;
    std::vector<int> selected;
    for (int p = 0; p < kPresets; ++p)
    {
        browser.Model().Records().push_back(
            {data.presets[static_cast<size_t>(p)].mId, 0, data.paths[static_cast<size_t>(p)]});
        selected.push_back(p);
    }
    list.SetSelectedRows(selected, false);
    SoundDesignerModeController controller(&manager, 0);
    const std::string out = (data.folder / "compare.csv").string();
    for (auto _ : state)
        controller.DiffPresetsToCsv(out, false);
    browser.browserView = nullptr;
}

void Floor(benchmark::State& state)
{
    const Data& data = Presets();
    const std::string out = (data.folder / "floor.csv").string();
    const std::string temporary = out + ".tmp";
    std::string bytes;
    for (auto _ : state)
    {
        std::vector<PresetData> presets;
        presets.reserve(data.paths.size());
        for (const std::string& path : data.paths)
        {
            std::ifstream in(path, std::ios::binary);
            bytes.resize(static_cast<size_t>(std::filesystem::file_size(path)));
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            presets.push_back(ReadPresetArchive(bytes));
        }
        std::ofstream file(temporary);
        file << "Preset";
        for (const PresetData& preset : presets)
            file << ",\"" << preset.mId.mName << '"';
        file << '\n';
        // Every preset has the same parameters: their maps are walked side by side.
        std::vector<std::map<std::string, float>::const_iterator> at;
        for (const PresetData& preset : presets)
            at.push_back(preset.mParameters.begin());
        for (const auto& [name, value] : presets.front().mParameters)
        {
            file << name;
            for (auto& parameter : at)
            {
                char text[64];
                std::snprintf(text, sizeof text, "%f", static_cast<double>((parameter++)->second));
                file << ",\"" << text << '"';
            }
            file << '\n';
        }
        file.close();
        const int written = ::open(temporary.c_str(), O_WRONLY);
        ::fsync(written);
        ::close(written);
        std::rename(temporary.c_str(), out.c_str());
        const int folder = ::open(data.folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("comparison/diff_100x3000", Compare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/ofstream_100x3000", Floor)->Unit(benchmark::kMillisecond);
    const int result = JuceBenchMain::Run(argc, argv, "comparison/diff_100x3000", "floor/ofstream_100x3000",
                                          "DiffPresetsToCsv / plain ofstream", 3.0);
    std::error_code error;
    std::filesystem::remove_all(Presets().folder, error);
    return result;
}
