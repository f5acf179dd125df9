// The recommendation data an in-app package carries: the list of the presets it holds and
// their dataset, which no audio analysis fills here.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// Gathers the presets, turns each into one line of text, then writes the dataset and the list into
// the "recommendation" folder. The unnamed last argument has no effect.
bool SoundDesignerModeController::GenerateRecommendations(const std::string& folder, bool allPresets, bool checkMode,
                                                          bool writeDataset, bool failWhenEmpty, bool)
{
    // Stays empty for an effect product, for a result list without allPresets, and when no pack is
    // selected; the loop below is then skipped.
    std::vector<PresetDataId> presets;
    if (allPresets)
    {
        // A negative filter becomes a huge unsigned number and so fails the range test like any
        // value past the catalogue. That test stands first, so that IsEffect is asked only about
        // indices inside it.
        const auto instrument = static_cast<uint32_t>(instrumentFilter);
        if (instrument >= PresetTaxonomy::kProductCount || !PresetTaxonomy::IsEffect(instrument))
            presets = GetAllPresets();
    }
    else if (!useResultList && !selectedPack.empty())
        presets = GetSelectedPresets();
    const size_t total = presets.size();
    // Default-constructed, so it holds JSON null and dump(4) writes just the word null.
    const nlohmann::json dataset;
    std::vector<std::string> lines;
    size_t handled = 0;
    for (const PresetDataId& id : presets)
    {
        // Tested before each preset: after a cancel the lines gathered so far still go into the
        // list file.
        if (taskState == Stop)
        {
            progress = 1.0;
            SetStatus(2, "Generation cancelled, done " + std::to_string(handled) + "/" + std::to_string(total));
            break;
        }
        // Counted from one, so the third of four presets shows "3 / 4" and a progress of 0.75. The
        // total cannot be zero inside the loop.
        const size_t j = handled + 1;
        progress = static_cast<double>(j) / static_cast<double>(total);
        SetStatus(2, "Generating " + id.mPackName + "/" + id.mName + " - " + std::to_string(j) + " / " +
                         std::to_string(total));
        const std::string instrument = PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true);
        std::string relative = id.GetFilePath(instrument, id.mIsFactory).generic_string();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        lines.push_back(id.mPackName + "/" + id.mName + " - " + instrument + " - Path : " + relative);
        handled = j;
    }
    // The folder the files go to is made here: nothing else would make it.
    const std::filesystem::path target = std::filesystem::u8path(folder) / "recommendation";
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (writeDataset)
        (void)Platform::WriteFileAtomically((target / "dataset_mfcc.json").string(), dataset.dump(4));
    // Pack "Bass" gives "Bass_GENERATED.txt", or "Bass_CHECKED.txt" in check mode.
    const std::string listName = selectedPack + (checkMode ? "_CHECKED" : "_GENERATED") + ".txt";
    if (handled > 0)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        if (!IsPlainFileName(listName))
            CLog::Log("preset", CLog::Error, "List not written, the name leaves its folder: ", listName);
        else
            (void)Platform::WriteFileAtomically((target / listName).string(), text);
    }
    if (checkMode)
        SetStatus(lines.empty() ? 1 : 2,
                  lines.empty() ? std::string("OK") : "Failed to generate " + std::to_string(lines.size()) + " files");
    else
        SetStatus(1, "Generated " + std::to_string(handled) + " / " + std::to_string(total) + " files");
    // An empty run is a failure only if the caller asked for that.
    return !(failWhenEmpty && handled == 0);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
