// Checking, saving, importing and exporting presets, and the temporary preset files.
#include "IPresetManager.h"

#include "IPresetParamWrapper.h"
#include "core/presets/names/PresetNameRules.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/data/PresetLog.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127. The text is changed byte by byte, which suits the
    // comparison with "factory".
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The name without a trailing "_<digits>".
std::string WithoutNumericSuffix(const std::string& name)
{
    // Only the last underscore counts. "Pad_12" becomes "Pad" and "Pad_1_2" becomes "Pad_1", while
    // "Pad_" and "Pad_2a" come back unchanged.
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == name.size())
        return name;
    const bool digits = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, name.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    return digits ? name.substr(0, underscore) : name;
}

// True when the path lies inside the root once both are made absolute and normal.
bool IsUnder(const std::filesystem::path& path, const std::filesystem::path& root)
{
    std::error_code error;
    const auto normalRoot = std::filesystem::weakly_canonical(root, error);
    // This call overwrites the error of the one before, so a failure on the root is recognised by
    // its empty result instead.
    const auto normalPath = std::filesystem::weakly_canonical(path, error);
    if (error || normalRoot.empty())
        return false;
    const auto relative = normalPath.lexically_relative(normalRoot);
    // A first element of ".." means the path climbs out of the root. The root itself gives "." and
    // counts as inside. Elements are compared whole, so a sibling folder such as "presets2" is not
    // taken for part of "presets".
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

// Moves the waiting bank image to its pack's name, replacing a file there; copies when a plain
// rename is impossible. A failed move throws the rename's error.
void MoveBankImage(const boost::filesystem::path& from, const boost::filesystem::path& to)
{
    try
    {
        boost::filesystem::rename(from, to);
    }
    catch (const boost::filesystem::filesystem_error&)
    {
        boost::system::error_code error;
        // A rename cannot cross file systems, so the fallback copies first. Copying to a ".part"
        // file beside the target and renaming that one keeps a half-written image from ever
        // carrying the final name.
        const boost::filesystem::path temporary = to.string() + ".part";
        boost::filesystem::copy_file(from, temporary, boost::filesystem::copy_options::overwrite_existing, error);
        if (!error)
            boost::filesystem::rename(temporary, to, error);
        if (error)
        {
            // Clearing away the partial copy reuses the error variable, which does no harm: the
            // bare throw passes on the exception caught from the first rename.
            boost::filesystem::remove(temporary, error);
            throw;
        }
        // The image has reached its new name by now, so failing to delete the source is not
        // reported as an error.
        boost::filesystem::remove(from, error);
    }
}

} // namespace

// The first rule that objects decides the message, so missing fields are reported before reserved
// or malformed names. Nothing is written or changed here.
SaveCheckResult IPresetManager::CheckPresetBeforeSave(const PresetDataId& id)
{
    const auto refuse = [](std::string title, std::string message) {
        return SaveCheckResult{false, std::move(title), std::move(message)};
    };
    if (id.mName.empty())
        return refuse("Missing information", "Preset's name is mandatory");
    if (id.mSoundDesigner.empty())
        return refuse("Missing information", "Author's name is mandatory");
    if (id.mPackName.empty())
        return refuse("Missing information", "Bank's name is mandatory");
    if (id.mType.empty())
        return refuse("Missing information", "Type's name is mandatory");
    // The comparison ignores case, so "Factory" and "FACTORY" are refused alike. Sound-design mode
    // may use the name, in line with saving, which marks presets as factory ones in that mode.
    if (!IsSoundDesignMode() && Lower(id.mPackName) == "factory")
        return refuse("Reserved bank name", id.mPackName + " is a reserved bank name");
    // Code 0 means the name is accepted; another value selects the text shown to the user.
    if (const int code = CheckUserName(id.mPackName); code != 0)
        return refuse("Action canceled", UserNameMessage(code, "bank"));
    if (const int code = CheckUserName(id.mName); code != 0)
        return refuse("Action canceled", UserNameMessage(code, "preset"));
    return {};
}

// Takes the sound from a fresh capture but the identity and the lists of children from the given
// preset. The file is written first, and the edited preset is replaced only if that succeeded, so
// a failed save leaves the current preset as it was.
bool IPresetManager::SaveCurrentPreset(const PresetData& preset, uint32_t part, bool setAsCurrent)
{
    RequireParamWrapper();
    // PrepareCapture gets a copy, so the caller's preset remains the source for the id and the
    // lists restored below.
    PresetData prepared = preset;
    mPresetParamWrapper->PrepareCapture(prepared, part, setAsCurrent);
    PresetData captured = mPresetParamWrapper->CapturePreset(part);
    captured.mId = preset.mId;
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->PreparePresetForSave(captured);
    if (!IsSoundDesignMode())
        captured.mId.mArtist.clear();
    // Restored after the controller's preparation, so the lists saved are the given preset's,
    // whatever the capture or the preparation put there.
    captured.mChildren = preset.mChildren;
    captured.mChildrenOfParts = preset.mChildrenOfParts;
    const std::optional<std::string> path = SavePresetFileAndUpdatePresetList(captured, part, false, setAsCurrent);
    if (!path)
        return false;
    if (setAsCurrent)
    {
        const PresetDataId& current = mCurrentEditedPreset.mId;
        // Must be worked out before SetCurrentPreset, while the edited preset still holds the old
        // identity. Saving under the same name, bank and instrument skips both identity steps.
        const bool changed = captured.mId.mName != current.mName || captured.mId.mPackName != current.mPackName ||
                             captured.mId.mInstrumentIdx != current.mInstrumentIdx;
        if (changed)
            BeforeIdentityChange(false);
        SetCurrentPreset(captured, std::filesystem::path(*path), part);
        if (changed)
            AfterIdentityChange();
    }
    return true;
}

std::optional<std::string> IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, uint32_t part,
                                                                             bool keepVersions, int refreshOption)
{
    // All conversions work on a copy, so the caller's preset keeps its slots, flags and versions.
    // The result is the path written, or nullopt when nothing was saved.
    PresetData copy = preset;
    copy.mId.mIsFactory = IsSoundDesignMode();
    (void)copy.ConvertSorvanelSlotToPluginSingle(part, false);
    (void)copy.UpdateVariationFromParameter();
    if (IsMultiPlayerFamily(copy.mId.mInstrumentIdx))
        (void)copy.RefreshPartFields();
    // Imports pass true here so that the presets keep the versions they arrived with; saving the
    // current preset passes false and refreshes them.
    if (!keepVersions)
    {
        RequireParamWrapper();
        mPresetParamWrapper->RefreshInstrumentVersions(copy);
    }

    std::filesystem::path path;
    bool written = false;
    // A playlist preset is written back to the path the controller names rather than to one built
    // from its id. Without a controller the path stays empty and the save fails.
    if (copy.mId.mPlaylistPreset != 0)
    {
        copy.mId.mPlaylistPresetMappingInitialized = true;
        if (mPresetBrowserController != nullptr)
        {
            path = std::filesystem::path(mPresetBrowserController->CurrentPlaylistPresetPath());
        }
        // A playlist entry names its file; it must still lie in the presets folder.
        if (!path.empty() && !IsUnder(path, GetPresetsRoot()))
        {
            PRESET_LOG(CLog::Error, "Playlist preset outside the presets folder: " << path.string());
            path.clear();
        }
        written = !path.empty() && copy.SaveToFileFromFullPath(path.string());
    }
    else
    {
        const std::filesystem::path folder =
            mUserPresetsBase / PresetTaxonomy::GetInstrumentName(copy.mId.mInstrumentIdx, true);
        path = copy.mId.GetFilePath(folder, copy.mId.mIsFactory);
        written = copy.SaveToFile(folder.string());
    }
    // Leaving here skips the registration, so the browser is not told of a file that was not
    // written. It also leaves mSkipListRefresh as it was.
    if (!written)
    {
        PRESET_LOG_LOCATED(CLog::Error, "could not save to file " << copy.mId.ToString());
        return std::nullopt;
    }
    const std::string pathText = path.string();
    if (mPresetBrowserController != nullptr)
    {
        mPresetBrowserController->RegisterSavedPreset(copy.mId, pathText, 0, true);
        if (!mSkipListRefresh)
        {
            mPresetBrowserController->ReloadFilterLists(false);
            mPresetBrowserController->UpdateResults(true, refreshOption != 0);
        }
    }
    // The skip request lasts for one successful save, so a caller saving several presets must set
    // it again before each.
    mSkipListRefresh = false;
    return pathText;
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets)
{
    if (presets.empty())
        return;
    // The whole import goes into one bank, named after the first preset, whatever bank names the
    // others carry.
    std::string packName = presets.front().mId.mPackName;
    if (mPresetBrowserController != nullptr)
    {
        for (const PresetData& preset : presets)
        {
            // A single clash is enough to rename the bank for all presets, so the search stops
            // there.
            if (mPresetBrowserController->HasSaveClash(preset.mId, 0))
            {
                MakePackNameUnique(packName);
                break;
            }
        }
    }
    // Without the shared folder there is no packs-images folder, so no image can be waiting.
    std::string imagesFolder;
    try
    {
        imagesFolder = Resources::GetInstance()->GetPacksImagesFolder();
    }
    catch (const std::exception& e)
    {
        PRESET_LOG(CLog::Warning, "Import : no packs images folder: " << e.what());
    }
    const boost::filesystem::path images(imagesFolder);
    const boost::filesystem::path waiting = images / mBankImageFileName;
    boost::system::error_code error;
    if (!imagesFolder.empty() && boost::filesystem::exists(waiting, error))
    {
        // The name becomes part of a path, so it must be a plain file name. The check uses the
        // final bank name, chosen above, so that the image matches the bank the presets are saved
        // under.
        if (IsPlainFileName(packName))
            MoveBankImage(waiting, images / (packName + ".png"));
        else
            PRESET_LOG(CLog::Error, "Import : bank image kept, the bank name is not a file name: " << packName);
    }
    for (PresetData& preset : presets)
    {
        preset.mId.mPackName = packName;
        // Checked after the bank name is set, since the clash is looked up by the complete id.
        // Earlier presets of the same import are already registered by their saves at this point.
        if (mPresetBrowserController != nullptr && mPresetBrowserController->HasSaveClash(preset.mId, 1))
            MakePresetNameUnique(preset.mId);
        preset.mId.mIsFactory = false;
        // Set on each round because a successful save clears it. The filter lists are then
        // reloaded once after the loop instead of once per preset.
        mSkipListRefresh = true;
        // A name that is not a plain file name is refused by the save and logged here.
        if (!SavePresetFileAndUpdatePresetList(preset, 0, true, 0))
            PRESET_LOG_LOCATED(CLog::Error, "Import : could not save to file " << preset.mId.ToString());
    }
    // A failed last save leaves the request set, and it must not carry over to the next ordinary
    // save.
    mSkipListRefresh = false;
    if (mPresetBrowserController != nullptr)
        mPresetBrowserController->ReloadFilterLists(true);
}

void IPresetManager::MakePackNameUnique(std::string& packName)
{
    // Dropping an old number first avoids names like "Pads_1_1": a taken "Pads_1" is tried as
    // "Pads_1" again, then as "Pads_2". A name that is free is left untouched, number included.
    const std::string base = WithoutNumericSuffix(packName);
    for (int n = 1; mPresetBrowserController != nullptr && mPresetBrowserController->IsPackNameTaken(packName); ++n)
    {
        const std::string suffix = "_" + std::to_string(n);
        // The result stays within 24 bytes, suffix included: "_1" leaves 22 for the base and "_10"
        // leaves 21.
        const size_t keep = 24 - std::min<size_t>(24, suffix.size());
        // Cut on a whole UTF-8 character.
        size_t cut = std::min(keep, base.size());
        // Bytes of the form 10xxxxxx continue a character. With 21 ASCII letters followed by a
        // two-byte letter, the cut at 22 would split that letter, so it moves back to 21 and drops
        // it whole.
        while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        packName = base.substr(0, cut) + suffix;
    }
}

void IPresetManager::MakePresetNameUnique(PresetDataId& id)
{
    // Numbered like a bank name but without a length limit. The id is changed in place, and
    // without a controller the name stays as it is.
    const std::string base = WithoutNumericSuffix(id.mName);
    for (int n = 1; mPresetBrowserController != nullptr && mPresetBrowserController->IsPresetNameTaken(id.mName); ++n)
        id.mName = base + "_" + std::to_string(n);
}

bool IPresetManager::PresetFileExists(const PresetDataId& id)
{
    std::error_code error;
    const std::filesystem::path path =
        id.GetFilePath(GetPresetsRoot() / PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true), id.mIsFactory);
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // existing.
    return std::filesystem::exists(path, error);
}

// False covers a missing controller, an id without a known path and a file that cannot be read, so
// callers need not handle std::exception from the read.
bool IPresetManager::ReadPresetFileOfId(const PresetDataId& id, PresetData& preset)
{
    if (mPresetBrowserController == nullptr)
        return false;
    const std::string path = mPresetBrowserController->GetPresetFilePath(id, true);
    if (path.empty())
        return false;
    try
    {
        return PresetData::ReadPresetFile(std::filesystem::path(path), preset, 3);
    }
    catch (const std::exception& e)
    {
        PRESET_LOG(CLog::Error, "Cannot read preset " << path << ": " << e.what());
        return false;
    }
}

bool IPresetManager::ExportPresets(const std::string& bundlePath, std::vector<PresetData>& presets)
{
    if (mPresetParamWrapper != nullptr)
    {
        mPresetParamWrapper->PrepareExport(bundlePath, presets);
        const auto current = std::find_if(presets.begin(), presets.end(), [this](const PresetData& preset) {
            return preset.mId.mPackName == mCurrentEditedPreset.mId.mPackName &&
                   preset.mId.mName == mCurrentEditedPreset.mId.mName;
        });
        // If the preset being edited is among those exported, its entry in the caller's list is
        // replaced by the live state, so unsaved edits go into the bundle. Without a wrapper the
        // presets are exported as given.
        if (current != presets.end())
            *current = mPresetParamWrapper->CapturePreset(0);
    }
    const ExportResult result = ExportPresetBundle(
        std::filesystem::path(bundlePath), presets,
        [this](PresetData& preset, std::vector<FileToExport>& files) { AddExtraFilesToExport(preset, files, false); });
    return result.mSuccess;
}

bool IPresetManager::SaveLiveStateToTemporaryFile(std::string& outPath)
{
    RequireParamWrapper();
    PresetData preset = mPresetParamWrapper->CapturePreset(0);
    const std::filesystem::path path = GetPresetsRoot() / "tmp" / std::filesystem::path(preset.mId.mName);
    // The path is handed out even when the result is false, so callers must check the result
    // before using it. The name check comes first and prevents the write when the name could lead
    // out of the folder.
    outPath = path.string();
    return IsPlainFileName(preset.mId.mName) && PresetData::WritePresetFile(path, preset);
}

bool IPresetManager::SavePartToTemporaryFile(std::string& outPath, uint32_t part)
{
    RequireParamWrapper();
    PresetData preset = mPresetParamWrapper->CapturePreset(part);
    (void)preset.ConvertSorvanelSlotToPluginSingle(part, false);
    // This is the same place SaveLiveStateToTemporaryFile uses, so a preset of equal name ends up
    // at the same path.
    const std::filesystem::path path = GetPresetsRoot() / "tmp" / std::filesystem::path(preset.mId.mName);
    outPath = path.string();
    return IsPlainFileName(preset.mId.mName) && PresetData::WritePresetFile(path, preset);
}

bool IPresetManager::SavePresetToTemporaryFile(std::string& outPath, PresetData& preset)
{
    // The bank adds a folder level, so presets of equal name from different banks keep separate
    // files. Both names become path elements and both must be plain file names.
    const std::filesystem::path path = GetPresetsRoot() / "tmp" / std::filesystem::path(preset.mId.mPackName) /
                                       std::filesystem::path(preset.mId.mName);
    outPath = path.string();
    return IsPlainFileName(preset.mId.mPackName) && IsPlainFileName(preset.mId.mName) &&
           PresetData::WritePresetFile(path, preset);
}

bool IPresetManager::ExtractPartToTemporaryFile(std::string& outPath, uint32_t part, const std::string& sourceFile,
                                                bool keepName)
{
    PresetData preset;
    try
    {
        // When reading fails, outPath is left as the caller passed it, unlike after a failed
        // write.
        if (!PresetData::ReadPresetFile(std::filesystem::path(sourceFile), preset, 3))
            return false;
    }
    catch (const std::exception& e)
    {
        PRESET_LOG(CLog::Error, "Cannot read preset " << sourceFile << ": " << e.what());
        return false;
    }
    (void)preset.ConvertSorvanelSlotToPluginSingle(part, keepName);
    return SavePresetToTemporaryFile(outPath, preset);
}

} // namespace Tarvel::JuceTarvelLib
