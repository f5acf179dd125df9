// Whether a save, move or rename is allowed, and the deletion and renaming of whole banks.
#include "PresetBrowserController.h"

#include "CLog.h"
#include "Resources.h"
#include "core/presets/names/PresetNameRules.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/lists/ResultList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

namespace fs = std::filesystem;

const char* const kExistingPreset = "You are trying to update to an existing preset.\nOperation not permitted.";

// Does nothing for a missing path. Without withContent a folder that still holds something stays:
// fs::remove fails on it and the failure is logged. Callers can therefore ask for a bank folder to
// go without losing files left in it.
void RemoveLogged(const fs::path& path, bool withContent)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return;
    if (withContent)
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
    if (error)
        TLOG("preset", CLog::Error,
             "Failed to remove:`" << path.string() << "` with error:`" << error.message() << "`");
}

// An empty result means the folder could not be had, and the callers then skip the bank's image.
std::string PacksImagesFolder()
{
    try
    {
        return Resources::GetInstance()->GetPacksImagesFolder();
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace

// Returns true when the save may go on; message is written just before a refusal and otherwise
// left as it was. Two or more selected rows count as a move to another bank and return early,
// while the later checks compare one candidate with the previous info and with the preset being
// edited.
bool PresetBrowserController::CheckSaveAllowed(const PresetSelectionInfo& target, const PresetSelectionInfo& previous,
                                               std::string& message)
{
    const bool soundDesign = presetManager != nullptr && presetManager->IsSoundDesignMode();
    PresetDataId candidate;
    candidate.mName = target.name;
    candidate.mPackName = target.packName;
    // strtoul yields 0 for an empty or non-numeric key.
    candidate.mInstrumentIdx = static_cast<uint32_t>(std::strtoul(previous.instrumentKey.c_str(), nullptr, 10));
    candidate.mIsFactory = soundDesign;
    const size_t selected = browserView != nullptr && browserView->GetResultList() != nullptr
                                ? browserView->GetResultList()->GetSelection().size()
                                : 0;
    const int bankCode = CheckUserName(candidate.mPackName);
    int nameCode = 0;
    if (selected >= 2)
    {
        // There is nothing to check when the bank stays the same or no keys are known; the literal
        // "Multiple Selection" passes as well.
        if (candidate.mPackName == "Multiple Selection" || candidate.mPackName == previous.packName ||
            previous.keys.empty())
            return true;
        for (const std::string& key : previous.keys)
        {
            const std::string path =
                model.Connection().ExecuteText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {KeyValue(key)});
            PresetDataId moved;
            ReadPresetIdByPath(moved, path);
            // The preset keeps its own name and takes the target bank, then is looked up in the
            // database and on disk. One clash refuses the whole move.
            moved.mPackName = candidate.mPackName;
            if (soundDesign)
                moved.mIsFactory = true;
            if (PresetExistsInDatabase(moved, true) ||
                (presetManager != nullptr && presetManager->PresetFileExists(moved)))
            {
                message = "You are trying to move a multiple selection, but one of the preset is already existing.\n"
                          "Operation not permitted.";
                return false;
            }
        }
        return true;
    }
    // The bank rules apply when the bank changes, so a preset in a bank whose name would fail them
    // can still be saved there.
    if (candidate.mPackName != previous.packName)
    {
        if (bankCode != 0)
        {
            message = PresetBrowserModel::ValidateUserName(bankCode, "bank");
            return false;
        }
        if (!soundDesign && candidate.mPackName == "Factory")
        {
            message = "This bank name is not allowed.";
            return false;
        }
    }
    nameCode = CheckUserName(candidate.mName);
    if (candidate.mName != previous.name && nameCode != 0)
    {
        message = PresetBrowserModel::ValidateUserName(nameCode, "preset");
        return false;
    }
    const PresetDataId current =
        presetManager != nullptr ? presetManager->GetCurrentEditedPreset().mId : PresetDataId();
    const bool inDatabase = PresetExistsInDatabase(candidate, true);
    // Catches a preset file that has no database row, when the target bank is not that of the
    // edited preset.
    if (presetManager != nullptr && presetManager->PresetFileExists(candidate) && !inDatabase &&
        candidate.mPackName != current.mPackName)
    {
        message = kExistingPreset;
        return false;
    }
    // Has to come before the last check and can't be left to it: with the same name and bank as
    // the edited preset, that one would let the save through.
    if (soundDesign && !previous.factory && inDatabase)
    {
        message = "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and "
                  "BANK name.\nOperation not permitted.";
        return false;
    }
    // Saving over the edited preset itself is allowed. While "Pad" in bank "Mine" is edited, "Pad"
    // in "Mine" passes, but "Lead" in "Mine" is refused if it has a row.
    if (inDatabase && (candidate.mName != current.mName || candidate.mPackName != current.mPackName))
    {
        message = kExistingPreset;
        return false;
    }
    return true;
}

// Works out which preset the save is about and writes back into request: part is normalised, and
// forceSaveAs is set when the preset can't be saved in place. forceSaveAs is not cleared here, so
// a value the caller set stays.
PresetDataId PresetBrowserController::PrepareSave(SaveRequest& request)
{
    const PresetData current = presetManager != nullptr ? presetManager->GetCurrentEditedPreset() : PresetData();
    // Reported before part is changed below, so the event tells what was asked for.
    if (presetManager != nullptr)
        presetManager->ReportEvent("Preset", request.part != 0 ? "Save As Part" : "Save As", current.mId.ToJson(), 1);
    PresetDataId identity = current.mId;
    if (current.mId.mInstrumentIdx == PresetTaxonomy::kMultiProduct)
    {
        // Single mode means part 1, the first child. Otherwise parts count from 1 and children
        // from 0, so part 2 is mChildren[1]; a part past the last child leaves the identity of the
        // whole preset.
        if (current.mId.mMode == eMode_Single)
        {
            request.part = 1;
            if (!current.mChildren.empty())
                identity = current.mChildren.front();
        }
        else if (request.part > 0 && current.mChildren.size() >= static_cast<size_t>(request.part))
            identity = current.mChildren[static_cast<size_t>(request.part - 1)];
    }
    else
        request.part = 0;
    const bool soundDesign = presetManager != nullptr && presetManager->IsSoundDesignMode();
    if (identity.mIsFactory && !soundDesign && identity.mPlaylistPreset == 0)
    {
        TLOG("preset", CLog::Notice, "can t save factory preset, use save as instead");
        request.forceSaveAs = true;
    }
    if (identity.mName.empty() || identity.mPackName.empty() || identity.mType.empty())
    {
        TLOG("preset", CLog::Notice,
             "can t save preset with no name or bank or type, use save as instead p b t " << identity.ToString());
        request.forceSaveAs = true;
    }
    return identity;
}

void PresetBrowserController::DeleteSelectedPresets()
{
    if (browserView == nullptr || browserView->GetResultList() == nullptr)
        return;
    // The paths are taken before the first removal, so the loop does not depend on row numbers
    // while presets go.
    const std::vector<std::string> paths = model.GetRowPaths(browserView->GetResultList()->GetSelection());
    if (paths.empty())
        return;
    for (const std::string& path : paths)
        RemovePreset(model.GetPresetKeyByPath(path), path);
    UpdateResults(true, true);
    const int rows = static_cast<int>(model.Records().size());
    int row = model.CurrentRow();
    // A current row just past the end becomes the last one: with 9 rows left, row 9 turns into 8.
    // In an emptied list row 0 turns into -1 and nothing is selected.
    if (row == rows)
        row = rows - 1;
    if (row >= 0 && row < rows)
    {
        if (browserView->GetResultList() != nullptr)
            browserView->GetResultList()->SetSelectedRows({row}, ScrollOnSelect());
        SelectRow(row);
    }
}

// Refuses "Factory", a name that is no plain file name and a bank that GetPackNames does not list.
// Otherwise true means the deletion was tried: an exception is logged, and the lists are still
// refreshed because part of the bank may be gone.
bool PresetBrowserController::DeletePack(const std::string& pack)
{
    std::vector<std::string> names;
    GetPackNames(names, 2, AllModes, AllInstruments);
    if (pack == "Factory" || !IsPlainFileName(pack) || std::find(names.begin(), names.end(), pack) == names.end())
        return false;
    try
    {
        DeletePackContents(pack, 0);
    }
    catch (const std::exception& e)
    {
        TLOG("preset", CLog::Error, "Failed to delete pack:`" << pack << "` with error:`" << e.what() << "`");
    }
    CleanUnusedRows(true);
    ReloadFilterLists(true);
    searchFilters.Refresh();
    UpdateResults(true, true);
    return true;
}

// Presets go first, then the bank's files, then its folders and last its row. The instrument
// folders are removed without content, so they have to be emptied before, and the row goes when no
// preset refers to it any more.
void PresetBrowserController::DeletePackContents(const std::string& pack, uint32_t instrument)
{
    // A bank name joins paths below: only a plain folder name is acted on.
    if (!IsPlainFileName(pack))
        return;
    std::vector<PresetDataId> presets;
    GetPresetsByTypesAndPacks(presets, AllModes, pack, BothFactoryAndUser, "", AllInstruments, "", {});
    std::vector<std::string> folders;
    for (const PresetDataId& preset : presets)
    {
        // Passing kMultiProduct takes the presets of every instrument.
        if (preset.mInstrumentIdx != instrument && instrument != PresetTaxonomy::kMultiProduct)
            continue;
        const std::string folder = PresetTaxonomy::GetInstrumentName(preset.mInstrumentIdx, true);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        const std::string path = GetPresetFilePath(preset, true);
        RemovePreset(model.GetPresetKeyByPath(path), path);
    }
    if (!userPresetsFolder.empty())
    {
        RemoveLogged(userPresetsFolder / (pack + ".json"), false);
        if (const std::string images = PacksImagesFolder(); !images.empty())
            RemoveLogged(fs::path(images) / (pack + ".png"), false);
        RemoveLogged(userPresetsFolder.parent_path() / "Shared" / pack, true);
        for (const std::string& folder : folders)
            for (const char* kind : {"Factory", "User"})
                RemoveLogged(userPresetsFolder / folder / kind / pack, false);
    }
    model.Connection().Execute("DELETE FROM Packs WHERE name = ? AND key_id NOT IN (SELECT pack FROM Preset_Id)",
                               {pack});
}

bool PresetBrowserController::RenamePack(const std::string& oldName, const std::string& newName)
{
    if (oldName == "Factory" || oldName == "Sorvanel Factory")
        return false;
    // The new name becomes a folder and a file name.
    if (CheckUserName(newName) != 0 || !IsPlainFileName(newName))
        return false;
    std::vector<std::string> names;
    GetPackNames(names, 1, AllModes, AllInstruments);
    // The old bank has to be listed and the new name must not be, so two listed banks are not
    // merged by a rename.
    if (std::find(names.begin(), names.end(), oldName) == names.end() ||
        std::find(names.begin(), names.end(), newName) != names.end())
        return false;
    RenamePackFiles(oldName, newName);
    ReloadFilterLists(true);
    searchFilters.Refresh();
    UpdateResults(true, true);
    return true;
}

// The image and folder renames sit inside the preset loop but are done once: the first preset
// moves them, and for later ones the old path no longer exists. User folders are renamed
// separately for each instrument met.
void PresetBrowserController::RenamePackFiles(const std::string& oldName, const std::string& newName)
{
    std::vector<PresetDataId> presets;
    GetPresetsByTypesAndPacks(presets, AllModes, oldName, 1, "", AllInstruments, "", {});
    // Without a user folder the method ends before model.RenamePack, so the database keeps the old
    // name too.
    if (userPresetsFolder.empty())
        return;
    const std::string images = PacksImagesFolder();
    for (const PresetDataId& preset : presets)
    {
        const std::string folder = PresetTaxonomy::GetInstrumentName(preset.mInstrumentIdx, true);
        std::error_code error;
        if (!images.empty() && fs::exists(fs::path(images) / (oldName + ".png"), error))
        {
            fs::rename(fs::path(images) / (oldName + ".png"), fs::path(images) / (newName + ".png"), error);
            if (error)
                TLOG("preset", CLog::Debug, "No image found for this preset bank. error : " << error.message());
        }
        const fs::path user = userPresetsFolder / folder / "User";
        if (fs::exists(user / oldName, error))
            fs::rename(user / oldName, user / newName, error);
        const fs::path newPath = user / newName / preset.mName;
        PresetDataId reread;
        // A failed read is logged, and the stored path below is changed all the same.
        try
        {
            (void)PresetData::ReadPresetId(newPath, reread, PresetData::eRead_CheckAgainstFileSystem);
        }
        catch (const std::exception& e)
        {
            TLOG("preset", CLog::Error, "Cannot read preset " << newPath.string() << ": " << e.what());
        }
        // generic_string writes both paths with forward slashes whatever the platform.
        model.ReplacePresetPath((user / oldName / preset.mName).generic_string(), newPath.generic_string());
    }
    model.RenamePack(oldName, newName);
}

} // namespace Tarvel::JuceTarvelLib
