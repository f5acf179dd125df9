// The pack validation task: every selected preset read from its file and put through the
// preset library's checks, into the error and warning reports.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presets/checks/CommentSpellCheck.h"
#include "rest/presets/checks/IntegrationChecks.h"
#include "rest/presets/checks/PresetMetadataValidation.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/SpellChecker.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Instruments whose presets the preset manager checks further.
constexpr std::array<uint32_t, 23> kInstrumentChecks{15, 22, 26, 34, 35, 52, 53, 60, 66, 67,  69, 71,
                                                     75, 77, 78, 82, 84, 86, 87, 89, 96, 101, 102};

std::string RelativeName(const PresetDataId& id)
{
    std::string text = id.GetFilePath({}, id.mIsFactory).generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

void SoundDesignerModeController::ValidatePack()
{
    SetStatus(2, "Validating Pack " + selectedPack);
    errorReport.Clear();
    warningReport.Clear();
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    if (presets.empty())
        return;
    PresetBrowserController& controller = GetBrowserController();
    const double step = 0.75 / static_cast<double>(presets.size());
    const std::vector<std::string> accepted{selectedPack};
    for (const PresetDataId& id : presets)
    {
        if (taskState == Stop)
        {
            progress = 1.0;
            SetStatus(2, "Validation cancelled");
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        const std::string path = controller.GetPresetFilePath(id, true);
        PresetData data;
        // The findings of this preset hold it as found without a copy of their own, unless a
        // repair changes it after them.
        PresetValidationReport::Checking checking(errorReport, warningReport, data);
        std::string bytes; // the header check reads them instead of opening the file again
        bool ok = false;
        try
        {
            ok = PresetData::ReadPresetFile(std::filesystem::u8path(path), data, 2, bytes);
        }
        catch (const std::exception&)
        {
            ok = false;
        }
        const std::string name =
            PresetTaxonomy::GetInstrumentName(data.mId.mInstrumentIdx, true) + "/" + RelativeName(id);
        if (!ok)
        {
            errorReport.Add(42, name, data);
            SetStatus(0, "Can't read " + name);
            continue;
        }
        if (errorReport.CheckArchiveHeader(path, bytes) > 7)
            errorReport.Add(36,
                            RelativeName(id) +
                                ". This file will not be readbale into released Ostrel6 SV3 version. You should "
                                "convert the bank by calling Export To Ostrel6 Format from the menu and then "
                                "revalidate your pack",
                            data);
        // Each preset has its own flag: a repair made to one preset must not keep the next one
        // from being repaired.
        bool modified = false;
        const uint32_t instrument = data.mId.mInstrumentIdx;
        ValidatePresetMetadata(errorReport, warningReport, data, PresetTaxonomy::TypesOf(instrument),
                               PresetTaxonomy::CharacteristicsOf(instrument), accepted, modified);
        data.CheckNameAndFileName(errorReport, std::filesystem::path(name).filename().string());
        if (std::find(kInstrumentChecks.begin(), kInstrumentChecks.end(), instrument) != kInstrumentChecks.end())
        {
            // The manager's checks may change the preset.
            errorReport.BeforeChange(data);
            presetManager->ValidateInstrumentPreset(errorReport, data);
        }
        if (spellChecker != nullptr)
            CheckCommentSpelling(warningReport, data, *spellChecker);
        CheckSorvanelIntegration(errorReport, warningReport, data, modified);
        OnPresetValidated(errorReport, warningReport, checking.Finish());
        progress = progress + step;
    }
    progress = 1.0;
    if (!errorReport.IsEmpty() || !warningReport.IsEmpty())
        SetStatus(2, selectedPack + " is not valid");
    else
        SetStatus(1, selectedPack + " is valid !");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
