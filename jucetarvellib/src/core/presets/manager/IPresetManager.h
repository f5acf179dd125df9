#pragma once

// The base of every preset manager: it owns the edited preset with its file path, the shown
// identity (the preset, a part or a part's child), the preset loader, the parameter wrapper and,
// when a product has a preset browser, its controller. Listeners hear of changes on the message
// thread. Most virtual operations are hooks whose defaults answer as a program without presets;
// the programs' own managers override the preference store.
//
// Thread: message thread only, except PostNotification, which any thread may call.

#include "core/presets/data/PresetData.h"
#include "core/presets/manager/IPresetBrowserLink.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct VersionTriple;

namespace Tarvel::JuceTarvelLib
{

class IPresetParamWrapper;
class IPresetManagerMessageListener;
class IUndoSystem;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
class PresetBrowserController;
class PresetLoader;
class PresetValidationReport;
struct PresetToLoad;
struct FileToExport;
struct FileToImport;

// The answer of CheckPresetBeforeSave: a refusal has the title and text to show.
struct SaveCheckResult
{
    bool ok = true;
    std::string title;
    std::string message;
};

class IPresetManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void PresetManagerChanged() = 0;
        virtual void CurrentPresetChanged() = 0;
        virtual void OnManagerHook() {}
        // The shown identity, its part and its index within that part changed.
        virtual void ShownPresetChanged(const PresetDataId& /*id*/, int32_t /*part*/, int32_t /*index*/) {}
        // Every preset of a series of loads has been applied.
        virtual void PresetsLoadingDone() {}
    };

    // Notification codes.
    static constexpr int kShownPresetChanged = 0;
    static constexpr int kCurrentPresetChanged = 1;
    static constexpr int kPresetManagerChanged = 2;

    IPresetManager();
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // Preferences: the base stores none. False when nothing is stored under the name.
    virtual bool GetPreferenceString(const std::string& /*name*/, std::string& /*value*/) { return false; }
    virtual void SetPreferenceString(const std::string& /*name*/, const std::string& /*value*/, bool /*save*/,
                                     int32_t /*instrumentIndex*/)
    {
    }
    virtual bool GetPreferenceFloat(const std::string& /*name*/, float& /*value*/) { return false; }
    virtual void SetPreferenceFloat(const std::string& /*name*/, float /*value*/, bool /*save*/) {}

    // Usage events; the base reports nothing.
    virtual void ReportEvent(const std::string& /*category*/, const std::string& /*action*/,
                             const nlohmann::json& /*value*/, int /*flag*/)
    {
    }
    virtual void TrackUserAction(const std::string& /*category*/, const std::string& /*action*/, int /*value*/) {}
    // The sound store's hooks. No program here downloads packs: a download request is refused.
    virtual bool DownloadStorePack(int32_t /*productId*/, const std::string& /*destinationFolder*/,
                                   const std::string& /*contentKind*/)
    {
        return false;
    }
    // Why the last refused download failed, in words the store shows (empty: not known).
    virtual std::string LastStoreDownloadError() const { return {}; }
    virtual void OnStoreFirstOpened() {}
    virtual bool SetStoreActive(bool /*active*/) { return false; }
    virtual void ReportStoreEvent(const std::string& /*category*/, const std::string& /*action*/,
                                  const std::string& /*payload*/, int /*value*/)
    {
    }
    virtual void StopAudioDemo() {}
    // Whether the store hides an instrument of a pack; none is hidden here.
    virtual bool IsStoreInstrumentExcluded(int32_t /*instrumentId*/) { return false; }
    // Narrows the product ids the preset queries accept; the base keeps them all.
    virtual void FilterProductIds(std::set<unsigned>& /*productIds*/, bool /*flag*/) {}
    // The product information of that index (a JSON object with links such as "FAQUrl");
    // false, and the object untouched, when there is none.
    virtual bool GetProductInfo(nlohmann::json& /*info*/, int /*index*/) { return false; }

    virtual bool CanOverwritePreset(const PresetDataId& id) { return IsSoundDesignMode() || !id.mIsFactory; }
    virtual bool AcceptPresetForPart(const PresetDataId& /*preset*/, int32_t /*child*/, uint32_t /*part*/)
    {
        return true;
    }
    virtual bool AcceptPresetForLoading(const PresetData& /*preset*/) { return true; }
    virtual bool IsSoundDesignMode() const { return false; }
    // A usage event (category, action, JSON payload, count); nothing records them here.
    virtual void TrackEvent(const std::string& category, const std::string& action, const std::string& json, int count)
    {
        (void)category, (void)action, (void)json, (void)count;
    }
    virtual bool IsValidatorMode() const { return false; }
    virtual bool GetLoadFlag(const PresetData& /*preset*/, const PresetToLoad& /*request*/) { return false; }
    // Called by the loader before it reads a request for that part.
    virtual void PrepareLoad(uint32_t /*part*/) {}
    virtual void SetPartLoading(bool /*loading*/, uint32_t /*part*/) {}
    virtual bool GetStateFlag() const { return mStateFlag; }
    virtual void SetStateFlag(bool value) { mStateFlag = value; }
    virtual void OnPresetStructureChanged(uint32_t /*part*/) {}
    // While a preset loads, actions leave the values it brings alone.
    virtual bool IsLoadingPreset() const { return false; }
    // Hands the request to the loader.
    virtual int RequestPresetLoad(const PresetToLoad& request);
    // Makes the preset (or, for a part of a multi, that part) the edited one; an empty path is
    // built from the presets folder. A part the preset cannot fill changes nothing.
    virtual void SetCurrentPreset(const PresetData& preset, const std::filesystem::path& path, uint32_t part);
    virtual void SetCurrentPresetFavorite(bool value) { mCurrentEditedPreset.mId.mIsFavorite = value; }
    virtual void ClearCurrentPresetComment() { mCurrentEditedPreset.mId.mComment.clear(); }
    virtual void ShowChildPreset(const PresetDataId& id, int32_t part, int32_t index);
    virtual bool LoadPreset(PresetData& preset, const PresetToLoad& request);
    virtual bool SaveCurrentPreset(const PresetData& preset, uint32_t part, bool setAsCurrent);
    virtual std::string GetInstrumentFolderName() const;
    virtual bool ConvertToMulti();
    virtual bool TurnMultiToSingle(uint32_t slot);
    virtual void SetEditedPart(uint32_t part) { mEditedPart = part; }
    virtual bool HasDefaultPreset() { return false; }
    virtual PresetData GetDefaultPresetData() { return {}; }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool applyParts);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual PresetData GetLivePresetData(int option) { return GetLivePresetDataOfPart(0, option); }
    virtual PresetData GetLivePresetDataOfPart(uint32_t part, int option);
    virtual bool SavePartToTemporaryFile(std::string& outPath, uint32_t part);
    virtual bool SaveLiveStateToTemporaryFile(std::string& outPath);
    virtual bool SavePresetToTemporaryFile(std::string& outPath, PresetData& preset);
    virtual bool ExtractPartToTemporaryFile(std::string& outPath, uint32_t part, const std::string& sourceFile,
                                            bool keepName);
    virtual bool SupportsSysex() { return false; }
    virtual void AddExtraFilesToExport(PresetData& /*preset*/, std::vector<FileToExport>& /*files*/, bool /*flag*/) {}
    // The extra files that came with an imported preset; nothing here.
    virtual void CollectFilesToImport(PresetData& /*preset*/, std::vector<FileToImport>& /*files*/, bool /*flag*/) {}
    virtual std::string GetParameterLabel(uint32_t id);
    virtual std::string GetParameterPresetName(uint32_t id);
    virtual std::vector<uint32_t> GetParameterIds(uint32_t part);
    virtual std::pair<std::string, std::string> GetParameterDisplay(uint32_t id, const std::string& name, float value);
    virtual std::string GetParameterDisplayName(uint32_t /*id*/, const std::string& name) { return name; }
    virtual std::vector<uint32_t> CollectParameterIds(uint32_t part, int option);
    // The undo system steps are recorded in; none here.
    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
    // The builder of the product's interface, whose constants the widget editor reads (none
    // by default).
    virtual DeclarativeUI::UIBuilder* GetUIBuilder() { return nullptr; }
    // A new builder of the product's widgets over root, for a widget preview; the caller owns
    // it. None by default: previews then show that they are not available.
    virtual DeclarativeUI::UIBuilder* CreateUIBuilder(int /*kind*/, DeclarativeUI::SmartComponent* /*root*/)
    {
        return nullptr;
    }
    // Copies the settings of one part of the current preset into another; no parts here.
    virtual bool CopyChild(int32_t /*sourcePart*/, int32_t /*targetPart*/) { return false; }
    // What the sound-design tools ask of a manager that hosts an instrument and allows repairs.
    // The base hosts none: no repairs offered, no further instrument checks, loading succeeds
    // without doing anything, macros cannot be reset and the instrument's state is empty.
    virtual bool IsFixAllowed() const { return false; }
    // Only the validation page of the sound-design window is offered.
    virtual bool IsValidatorOnly() const { return false; }
    // Whether factory presets may be deleted and edited like the user's own.
    virtual bool IsFactoryEditAllowed() const { return false; }
    virtual void ValidateInstrumentPreset(PresetValidationReport& /*errors*/, PresetData& /*preset*/) {}
    virtual bool LoadPresetIntoInstrument(const PresetData& /*preset*/) { return true; }
    virtual bool ResetMacroRanges() { return false; }
    // The macros of part 1 or 2, or of slot 0 to 2 (all four without an index).
    virtual bool ResetPartMacros(uint32_t /*part*/, std::optional<uint32_t> /*macro*/) { return true; }
    virtual bool ResetSlotMacros(uint32_t /*slot*/, std::optional<uint32_t> /*macro*/) { return true; }
    virtual PresetData GetCurrentPresetData() { return {}; }
    // What the preset comparison shows: a parameter's label and value text (here the name and
    // the value printed with "%f"), a data parameter's label (the name), the name of a mapping
    // target (none), and the hosted instrument made ready for an instrument (nothing done).
    virtual std::pair<std::string, std::string> DescribeParameter(uint32_t instrument, const std::string& name,
                                                                  float value, const VersionTriple& version);
    virtual std::string DescribeDataParameter(uint32_t /*instrument*/, const std::string& name) { return name; }
    virtual std::string GetMappedTargetName(int32_t /*index*/) { return {}; }
    virtual bool PrepareInstrument(uint32_t /*instrument*/) { return false; }
    virtual void BeforeIdentityChange(bool /*flag*/) {}
    virtual void AfterIdentityChange() {}
    virtual void AfterMultiConversion() {}

    // Listeners (not owned); a pointer is kept once.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void NotifyCurrentPresetChanged();
    // On the message thread the listeners hear it at once; from any other thread later, on the
    // message thread (or never, when the manager is destroyed first).
    void PostNotification(int code);
    void HandleNotification(int code);

    bool HasPresetBrowserController() const { return mPresetBrowserController != nullptr; }
    PresetBrowserController& GetPresetBrowserController() const
    {
        if (mPresetBrowserController == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return mPresetBrowserController->Controller();
    }
    // The same controller as the manager sees it; null without one.
    IPresetBrowserLink* GetPresetBrowserLink() const { return mPresetBrowserController.get(); }
    void SetUserPresetsBase(const std::filesystem::path& folder) { mUserPresetsBase = folder; }
    void SetPresetBrowserController(std::unique_ptr<IPresetBrowserLink> controller);
    // Takes the wrapper; an earlier one is deleted.
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    // Throws CException when no parameter wrapper is set.
    void RequireParamWrapper() const;
    std::string GetModifiedMark() const { return mIsModified ? "*" : ""; }
    void MarkModified() { mIsModified = true; }
    // A part of the current preset changed: it is marked modified and, with listeners, shown.
    void MarkPartChanged(uint32_t part);
    void SetChildPresetName(const PresetDataId& id, int32_t part, int32_t index);
    PresetLoader& GetPresetLoader() const { return *mPresetLoader; }

    const PresetData& GetCurrentEditedPreset() const { return mCurrentEditedPreset; }
    const std::filesystem::path& GetCurrentPresetPath() const { return mCurrentPresetPath; }
    bool IsModified() const { return mIsModified; }
    uint32_t GetCurrentPart() const { return mCurrentPart; }
    uint32_t GetEditedPart() const { return mEditedPart; }
    const PresetDataId& GetShownPresetId() const { return mShownPresetId; }
    int32_t GetShownPart() const { return mShownPart; }
    int32_t GetShownIndex() const { return mShownIndex; }

    // Saving and the preset list.
    SaveCheckResult CheckPresetBeforeSave(const PresetDataId& id);
    // The written file's path; nothing when the write failed (logged).
    std::optional<std::string> SavePresetFileAndUpdatePresetList(const PresetData& preset, uint32_t part,
                                                                 bool keepVersions, int refreshOption);
    // Files imported presets into the user's banks, under one pack name made unique.
    void AddPresetsToDataBase(std::vector<PresetData>& presets);
    void MakePackNameUnique(std::string& packName);
    void MakePresetNameUnique(PresetDataId& id);
    bool PresetFileExists(const PresetDataId& id);
    bool ReadPresetFileOfId(const PresetDataId& id, PresetData& preset);
    // True when the bundle was written.
    bool ExportPresets(const std::string& bundlePath, std::vector<PresetData>& presets);
    // The presets folder: the browser controller's when there is one, else the system's.
    std::filesystem::path GetPresetsRoot() const;

    // Single and multi.
    std::vector<PresetDataId>& GetEditedChildrenList();
    bool LoadPresetIntoPart(const PresetDataId& id, int32_t child, uint32_t entry);
    bool CopyPart(uint32_t sourceEntry, uint32_t destinationEntry);

    // What the preset toolbar offers besides; the base has none of it.
    virtual bool HasSimilarPresetsView() const { return false; }
    virtual bool ShowsSoundDesignModeItem() const { return false; }
    virtual bool ShowsSoundDesignWindowItem() const { return false; }
    virtual void SetSoundDesignMode(bool /*on*/) {}
    virtual void OpenNks2Viewer() {}
    // The presets of a Sysex file, named after name; none here.
    virtual void ConvertSysexToPresets(const std::string& /*path*/, std::vector<PresetData>& /*presets*/,
                                       const std::string& /*name*/)
    {
    }
    // One preset of an imported bundle, with the files that came with it.
    virtual void OnPresetImported(PresetData& /*preset*/, std::vector<FileToImport>& /*files*/, int /*flag*/) {}
    virtual void ReportSimpleEvent(const std::string& /*category*/, const std::string& /*action*/, int /*value*/) {}

    // A manager hosted by another program that shows its own tours answers true: the
    // tutorials then offer nothing on start. None of ours does.
    virtual bool DefersToHost() const { return false; }

    // What the preset browser and info views ask of a product's manager (neutral here).
    virtual bool IsSecondaryResultViewMode() const { return false; }
    virtual bool IsCharacteristicSetsDisabled() const { return false; }
    virtual void NotifyPresetBrowserLoaded(float) {}
    virtual void SelectMidiController(const std::string& name) { (void)name; }
    // The next save leaves the result list as it is (cleared by that save).
    void SetSkipListRefresh(bool skip) { mSkipListRefresh = skip; }
    bool GetSkipListRefresh() const { return mSkipListRefresh; }
    // Shows that identity of that part and index as the selected one (notification 0).
    void SetShownPreset(const PresetDataId& id, int32_t part, int32_t index)
    {
        mShownPresetId = id;
        mShownPart = part;
        mShownIndex = index;
        PostNotification(kShownPresetChanged);
    }
    // On while the info view refreshes the result list after a save.
    bool infoRefresh = false;

    // Set by the preset toolbar before it asks the view to rebuild; every build clears it.
    bool rebuildRequested = false;
    // Keeps the tutorials' welcome tour from being offered; clear in these programs.
    bool welcomeSuppressed = false;

protected:
    std::string mBankImageFileName = "__Bank_Image";
    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::filesystem::path mUserPresetsBase = "./";
    std::unique_ptr<IPresetBrowserLink> mPresetBrowserController;
    std::unique_ptr<PresetLoader> mPresetLoader;
    PresetData mCurrentEditedPreset;
    bool mIsModified = false;
    std::filesystem::path mCurrentPresetPath;
    uint32_t mCurrentPart = 0;
    uint32_t mEditedPart = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    bool mSkipListRefresh = false;
    PresetDataId mShownPresetId;
    int32_t mShownPart = 0;
    int32_t mShownIndex = -1;
    bool mStateFlag = false;
    std::string mResourcesFolder;
};

} // namespace Tarvel::JuceTarvelLib
