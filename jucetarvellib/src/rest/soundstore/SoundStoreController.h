#pragma once

// The sound store's controller: a preset browser controller for one instrument whose database
// also holds the store's pack catalogue. It keeps the catalogue in memory by pack name and one
// state per product id, runs the pack lists' and the pack page's queries, drives the store page,
// its pack lists and its pack viewer, and installs downloaded packs.
//
// Thread: the message thread only; every query and file operation runs in the calling operation.

#include "rest/presetbrowser/controller/ISoundStore.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/soundstore/PurchasablePacksController.h"
#include "rest/soundstore/SmartFilledController.h"
#include "core/widgets/ManualTimerClock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

class SoundStore;
class PackInfoViewer;
struct StoreResultListRow;

// The state of a pack, per product id.
enum PackState : int32_t
{
    NoPackState = 0,
    Installable = 2,
    Installed = 3,
    Busy = 4,
    Pending = 5,
};

// The page state of the current pack.
enum PackPageState : int32_t
{
    NoPack = 0,
    CheckFiles = 1,
    Downloading = 2,
    FullPackAdded = 3,
    Ready = 7,
    InstallFinished = 8,
    PreviewAdded = 9,
};

struct PackInfo
{
    int32_t productId = 0;
    std::string name;
    bool isNew = false;
    int32_t presetCount = 0;
    int32_t installedPresetCount = 0;
    std::string iconsFolder;
    std::string baseline;
    int32_t state = NoPackState;
};

struct PackDetails : PackInfo
{
    std::vector<std::pair<int32_t, std::string>> instruments;
    std::string description;
};

namespace PackIcon
{
// folder/ID.png when it exists, else folder/default.png when that exists, else empty (no
// folder prefix for an empty folder).
std::string GetIconPath(const PackInfo& pack);
} // namespace PackIcon

// A catalogue name that may stand as one component of a path: not empty, no separator, no
// NUL, not "." or "..". Names come from the store's database, which is outside input.
bool IsSafePackName(const std::string& name);

class SoundStoreController : public PresetBrowserController, public ClockedMultiTimer, public ISoundStore
{
public:
    // Timer 1 runs for a moment after the store closes; timer 2 repeats a rejected download.
    static constexpr int kClosedTimer = 1;
    static constexpr int kRetryTimer = 2;
    static constexpr int kClosedTimerMs = 20;
    static constexpr int kRetryTimerMs = 500;

    SoundStoreController();
    ~SoundStoreController() override;

    // What the preset browser asks of the store: open the pack page of that pack, then pick
    // one of its presets.
    // ISoundStore
    bool IsStoreShown() const override { return storeView != nullptr && storeOpen; }
    void SelectFilterItem(const std::string& name) override { OpenPackPage(name); }
    void SelectStorePreset(const std::string& name) override;
    virtual void SelectStoreResultByName(const std::string& name);

    // Catalogue and queries.
    void AttachStore(SoundStore* page);
    void DetachStore(SoundStore* page);
    void SetStoreOpened(bool opened);
    void UpdateStoreResults(bool force);
    void OpenPackPage(const std::string& name);
    // Makes the pack the current pack of the pack page: its details, its presets, its state.
    void ShowPackPage(const std::string& name);
    void RefreshPackPresets();
    void LoadPacks();
    PackInfo GetPackShortInfo(const std::string& name);
    std::string GetPackName(int32_t productId);
    int32_t GetPackProductId(const std::string& name);
    void ClearNewFlags();
    std::string GetPresetComment(const std::string& path);
    bool IsPackInstalled(const std::string& name);
    bool HasPackPresetsInDatabase(const std::string& name);
    void ComputePackState(int32_t productId);
    void UpdateCurrentPackState();
    void SetPackState(int32_t productId, int32_t state);
    // The rows of the pack page's preset list (the query's result order).
    std::vector<StoreResultListRow> QueryPackPresets();

    // Download and installation.
    void SetPageState(int32_t state);
    void ProcessPackPage();
    void OnPackPageAction();
    void OnPackActionClicked(const std::string& name);
    void DownloadPack(int32_t productId, const std::string& name, int32_t retries);
    void InstallPack(int32_t productId, const std::string& name);
    void InstallCurrentPack();
    // Adds the pack's files where nothing lies: none removes or passes through what is in
    // place, none goes into the user's own folders (banks, playlists, tags) or beside the
    // database; a refused or failed install takes back what it did and keeps the download. A
    // file the store installed itself (kept in "StoreInstalled.json" beside the presets folder
    // with its SHA-256) is replaced by the pack's new version while the user has not changed
    // it; one the user changed is kept and named in GetKeptFiles(); any other file in the way
    // refuses the install.
    // False when the pack's files could not be carried in; the store's message popup is not
    // told here (its callers do, TellInstallFailure).
    bool InstallDownloadedPack(const std::string& name);
    // Says in the store's message popup that the pack could not be installed, and why.
    void TellInstallFailure(const std::string& name, const std::string& cause);
    // The files the last install kept because the user had changed them.
    const std::vector<std::string>& GetKeptFiles() const { return keptFiles; }
    void AddPackPresetsToDB(int32_t productId, bool isPreview);
    void CreateTemporaryFolder(std::filesystem::path& path);
    // Merges folders and adds files; refuses (false) to replace anything that differs.
    bool CopyTree(const std::filesystem::path& source, const std::filesystem::path& destinationFolder);
    bool CopyDirectoryContents(const std::filesystem::path& sourceFolder,
                               const std::filesystem::path& destinationFolder);
    void SetDownloadStatus(int32_t productId, int32_t status);
    int32_t GetDownloadStatus(int32_t productId) const;
    bool IsPackExtracted(const std::string& name);
    bool CheckDownloadedPack(const std::string& name, bool isPreview);
    bool AddDownloadedPreviewPresets();
    bool AddDownloadedFullPackPresets();
    void ResetPackProgressInLists(int32_t productId);

    // The pack's download folder (empty for a name that is not one path component).
    std::filesystem::path DownloadFolder(const std::string& name) const;
    // The installed descriptor of a pack in the presets folder.
    std::filesystem::path InstalledDescriptor(const std::string& name) const;

    // Hooks of a product's controller. The display name of an instrument key; the presets-changed
    // notification; the extra condition of the pack page's preset query.
    virtual std::string GetInstrumentNameForKey(int32_t key);
    virtual void OnPresetsChanged() {}
    virtual std::string GetExtraPresetCondition() { return {}; }
    // The preset activation the store page calls with (1, 0, path, 2, false).
    virtual bool ActivatePreset(bool flag, int value, const std::string& path, int mode, bool last)
    {
        return LoadPresetFile(flag, value, path, mode, last);
    }

    void timerCallback(int timerId) override;

    // Members.
    PresetBrowser* hostView = nullptr;
    bool databaseBusy = false;
    int32_t storeInstrumentId = 0;
    SoundStore* store = nullptr;
    PackInfoViewer* viewer = nullptr;
    PurchasablePacksController allPacks;
    PurchasablePacksController library;
    SmartFilledController genres;
    SmartFilledController subgenres;
    // The packs whose presets the pack page lists: the page's own selection unless a product
    // points it at its browser's pack filter.
    SmartFilledController packSelection;
    SmartFilledController* packFilter = &packSelection;
    bool openedOnce = false;
    std::string searchText;
    std::string currentPackName;
    PackDetails currentPack;
    std::unordered_map<std::string, PackInfo> catalogue;
    int32_t pageState = NoPack;
    bool installRequested = false;
    int32_t downloadRetries = 0;
    std::map<int32_t, int32_t> downloadStatus;
    std::map<int32_t, int32_t> packStates;
    int32_t sortColumn = 0;
    bool sortAscending = true;
    std::filesystem::path temporaryFolder;
    std::vector<std::string> keptFiles;
    // Set once by the first store page that binds its parts.
    bool storeBound = false;
    // Deprecated instrument folder names and their current names (product settings).
    std::array<std::pair<std::string, std::string>, 3> deprecatedInstruments;
    // The page's state as the preset browser reads it: a store view is attached and open.
    juce::Component* storeView = nullptr;
    bool storeOpen = false;

private:
    // The pending download of timer 2.
    int32_t m_retryProductId = 0;
    std::string m_retryName;
    // Why the last InstallDownloadedPack failed (empty when it did not say).
    std::string m_installFailure;
    bool InstallDownloadedPackFiles(const std::string& name);
    std::filesystem::path m_ownTemporaryFolder;
    // Product id to the name GetPackName finds, rebuilt with the catalogue.
    std::unordered_map<int32_t, std::string> m_namesById;
    void EnterMachineState(int32_t state);
    void EnterInstallFinished();
    // Removes what a failed or finished installation left in a pack's download folder.
    void RemoveDownloadedParts(const std::string& name);
};

} // namespace Tarvel::JuceTarvelLib
