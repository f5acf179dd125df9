#pragma once

// The preset browser's controller: it owns the preset database model, keeps the browser's query
// state and builds the statements behind the browser's lists. A derived controller supplies the
// hooks (virtual, neutral by default). Message thread only, except the model and its connection.

#include "IPresetBrowserView.h"
#include "PresetBrowserTreeNode.h"
#include "PresetSelectionInfo.h"
#include "SearchFilters.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "rest/presetbrowser/files/IPresetFileOwner.h"
#include "TagsListModel.h"
#include "core/presets/data/PresetDataId.h"
#include "core/presets/manager/IPresetBrowserLink.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class PopupMenu;
}

namespace Tarvel::JuceTarvelLib
{

class IPlaylistController;
class MessagePopup;
class TextInputPopup;
class IPresetManager;
class PresetBrowser;
class PresetData;
class BrowserToolbarPreset;
class PresetBrowserController;

// The ORDER BY term of one sort key (1 name, 2 type then subtype, 3 sound designer,
// 4 instrument, 5 pack, 6 featured then name); empty for any other key.
std::string SortKeyExpression(int key, bool descending);
std::string BuildOrderByClause(bool favoritesFirst, bool featuredNameOrder, int primaryKey, bool primaryDescending,
                               int secondaryKey, bool secondaryDescending, bool searchOrder);
// "%" + the text lower-cased + "%": the text's own "%" and "_" keep their LIKE meaning.
std::string MakeLikePattern(const std::string& text);
// Generic separators and an upper-case drive letter, made weakly canonical when asked.
std::string NormalizePresetPath(const std::string& path, bool canonical);
// Writes " WHERE " before the first condition of the stream and " AND " before the others.
void AppendCondition(std::ostringstream& stream, const std::string& condition);

// The names of a category table (type, bank, designer, characteristic...) that presets shown
// in the browser use and that match a LIKE pattern: the statement, with the pattern (and the
// variation key when the variation filter is on) appended to the values it binds. Table and
// column are the caller's fixed identifiers; anything else gives an empty statement.
std::string BuildNameSearchQuery(const PresetBrowserController& controller, const std::string& table,
                                 const std::string& pattern, const std::string& column, SqlValues& values);

// One new or changed preset file found by a folder scan: its identity, its path (new file) or
// its row's key (changed file), its modification time and whether it lies under "Playlists".
struct PresetScanRecord
{
    PresetDataId identity;
    std::string text;
    uint64_t modificationTime = 0;
    bool inPlaylists = false;
};

// file_path to (stored time_last_save, key_id).
using KnownPresetFiles = std::map<std::string, std::pair<std::string, std::string>>;

class PresetBrowserController : public IPresetBrowserLink, public IPresetFileOwner
{
public:
    // Instrument arguments: 105 lists every instrument, 60 the instruments in the model's scope.
    static constexpr uint32_t AllInstruments = 105;
    static constexpr uint32_t MultiInstrument = 60;
    // Mode arguments: 2 lists every mode. Factory filter: 0 factory, 1 user, 2 both.
    static constexpr int AllModes = 2;
    static constexpr int BothFactoryAndUser = 2;

    PresetBrowserController()
    {
        const std::pair<SearchFilter*, const char*> filters[] = {
            {&searchFilters.variations, "Variations"}, {&searchFilters.types, "Types"},
            {&searchFilters.subtypes, "Subtypes"},     {&searchFilters.characteristics, "Characteristics"},
            {&searchFilters.packs, "Packs"},           {&searchFilters.soundDesigners, "Sound Designers"},
            {&searchFilters.artists, "Artists"}};
        for (const auto& [filter, filterName] : filters)
        {
            filter->controller = this;
            filter->name = filterName;
        }
        searchFilters.controller = this;
    }
    ~PresetBrowserController() override = default;
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    PresetBrowserModel& Model() override { return model; }

    // The preset manager's side of the controller.
    PresetBrowserController& Controller() override { return *this; }
    void AttachPresetManager(IPresetManager* manager) override { presetManager = manager; }
    std::filesystem::path PresetsFolder() const override { return presetsFolder; }
    std::string CurrentPlaylistPresetPath() const override
    {
        if (currentPlaylistIndex < 0 || static_cast<size_t>(currentPlaylistIndex) >= currentPlaylist.size())
            return {};
        const PlaylistEntry& entry = currentPlaylist[static_cast<size_t>(currentPlaylistIndex)];
        return entry.noPreset ? std::string() : entry.filePath;
    }

    // Preset lists for the menus.
    std::vector<std::string> GetTypes(int mode, const std::string& packName, int factoryFilter, uint32_t instrument);
    void GetPresets(std::vector<PresetDataId>& result, int mode, uint32_t instrument);
    void GetPresetsByTypesAndPacks(std::vector<PresetDataId>& result, int mode, const std::string& packName,
                                   int factoryFilter, const std::string& typeName, uint32_t instrument,
                                   const std::string& subtypeName, const std::vector<std::string>& characteristics);

    // Product ids of the presets in scope, and the join and condition that keep presets whose
    // product id is among them (or who have none).
    std::set<unsigned> GetAvailableProductIds();
    void AppendProductIdCondition(std::string& joins, std::string& condition);

    // Look-ups of one preset. The condition's placeholders take the values.
    void ReadPresetIdByPath(PresetDataId& preset, const std::string& path);
    void ReadPresetIdFromDatabase(PresetDataId& preset, const std::string& condition, const SqlValues& values = {});
    void UpdateLastOpenTime(const std::string& path) override;
    // Filters the results by the current instrument's variation of this name (none when empty).
    void SelectVariation(const std::string& name);

    // The result list: one statement for the rows, one for the instruments that still match.
    void UpdateResults(bool refilter, bool showCurrent) override;
    void FilterPresetList(const std::string& searchText, int viewMode, bool favoritesFirst, bool featured,
                          int primaryKey, bool primaryDescending, int secondaryKey, bool secondaryDescending);
    bool HasActiveFilters() const;

    // The folder scan: brings the rows of one instrument folder's preset files up to date and
    // rebuilds the playlists under it. True when a row was inserted or updated.
    bool processPresetsFiles(const std::string& root, int unused, KnownPresetFiles& known,
                             const std::string& packFilter, bool hidden);
    // The rows of that instrument (105: every row).
    void LoadKnownPresetFiles(KnownPresetFiles& known, uint32_t instrument);
    void updatePresetFromFile(const PresetScanRecord& record, const std::string& key, const PresetLookupTables& keys,
                              uint64_t modificationTime, bool hidden);
    // The row fields of a scanned identity, keys from the caches (0 for a missing name).
    PresetRowUpdate MakeRowUpdate(const PresetDataId& identity, const PresetLookupTables& keys,
                                  uint64_t modificationTime, bool hidden);
    // Inserts the row of a new file; a product's controller implements it.
    virtual void InsertPresetRow(const PresetScanRecord& record, const std::string& path,
                                 const PresetLookupTables& keys, uint64_t modificationTime, bool, bool hidden)
    {
        (void)record, (void)path, (void)keys, (void)modificationTime, (void)hidden;
    }
    bool scanSuspended = false;

    // Save, move, rename and delete rules. A refusal fills the message shown to the user.
    bool CheckSaveAllowed(const PresetSelectionInfo& target, const PresetSelectionInfo& previous, std::string& message);
    struct SaveRequest
    {
        bool forceSaveAs = false;
        int part = 0;
    };
    PresetDataId PrepareSave(SaveRequest& request);
    void DeleteSelectedPresets();
    // Refuses "Factory", banks the hook does not list and names that are not one plain folder.
    bool DeletePack(const std::string& pack);
    void DeletePackContents(const std::string& pack, uint32_t instrument);
    // Refuses the factory banks, unknown or taken names, and new names that fail the name rules.
    bool RenamePack(const std::string& oldName, const std::string& newName);
    void RenamePackFiles(const std::string& oldName, const std::string& newName);
    // Whether the database holds a preset of that identity.
    virtual bool PresetExistsInDatabase(const PresetDataId& preset, bool)
    {
        (void)preset;
        return false;
    }
    virtual void SelectRow(int row) { (void)row; }
    std::filesystem::path userPresetsFolder;

    // Housekeeping.
    void RemoveMissingPresetFiles();
    void CleanUnusedRows(bool useTransaction);
    void IncrementUpdateCounter();

    // State and navigation.
    void ActivateFirstResult();
    void BuildFileWildcard();
    // Selects the first result row with exactly this file path; without one the selection is
    // cleared and the result is false.
    bool SelectPresetByPath(const std::string& path);
    void SelectPresetRecord(const PresetDataId& preset, const std::string& path);
    // Moves the browser list's selection one row up, as the toolbar's previous button does.
    void SelectPreviousResult();

    // The side tree's "My Favorites" branch: "Liked Sounds", then one entry per menu tag.
    void BuildFavoritesBranch();
    // Stores the search text and reports a non-empty one to the preset manager.
    void SetSearchText(const std::string& text);
    // The result-list header's third column and its favourites and featured toggles from the
    // stored preferences.
    void RestoreResultListPreferences();
    // The presets folder / the instrument's folder / "Factory" or "User" / pack / name.
    std::string BuildPresetFilePath(const PresetDataId& preset) const;
    int StepPreset(int step);
    // The toolbar's liked button: the liked state of the program's current preset (of its
    // first part for a single-mode multi player preset).
    void SetCurrentPresetFavourite(bool liked);

    // Hooks. The scope is a prefix put before a SELECT and a condition over pi and p.
    virtual std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>& instruments, bool)
    {
        (void)instruments;
        return {};
    }
    virtual std::string GetExtraCondition(bool filtersOff)
    {
        (void)filtersOff;
        return {};
    }
    virtual void LoadCurrentResult() {}
    virtual bool ScrollOnSelect() { return true; }
    virtual std::string GetModeCondition() { return {}; }
    virtual void AdjustConditions(std::ostringstream& conditions, const std::string& scopeCondition,
                                  const std::string& variationsCondition)
    {
        (void)conditions, (void)scopeCondition, (void)variationsCondition;
    }
    virtual void RefreshFilterViews() {}
    // Re-applies the filter lists to their views; the search filters call it after a pick.
    void RefreshSearchFilters() { searchFilters.Refresh(); }
    // Whether the active filter list re-applies a value its panel still lists but no longer
    // shows picked (instead of letting it leave the list).
    virtual bool ShouldReapplyFilters() { return false; }
    virtual void SetAvailableInstruments(const std::set<std::tuple<int, int, int>>& instruments) { (void)instruments; }
    void ReloadFilterLists(bool) override {}
    // The preset's file path; empty when it has none.
    std::string GetPresetFilePath(const PresetDataId& preset, bool) override
    {
        (void)preset;
        return {};
    }
    // What the preset manager asks of the browser when it saves and loads: the saved preset is
    // prepared and then registered; a pack (kind 0) or preset (kind 1) clash or a taken name
    // makes an import pick another name.
    void PreparePresetForSave(PresetData& preset) override { (void)preset; }
    void RegisterSavedPreset(const PresetDataId& preset, const std::string& path, int, bool) override
    {
        (void)preset, (void)path;
    }
    bool HasSaveClash(const PresetDataId& preset, int kind) override
    {
        (void)preset, (void)kind;
        return false;
    }
    bool IsPackNameTaken(const std::string& packName) override
    {
        (void)packName;
        return false;
    }
    bool IsPresetNameTaken(const std::string& name) override
    {
        (void)name;
        return false;
    }
    void PresetLoaded(const PresetData& preset) override { (void)preset; }
    // Opens a preset file as the current preset (the sound-design tools and the tutorials pass
    // 0, 0, path, 3, false); a product's controller implements it. False when nothing was
    // loaded, as here.
    virtual bool LoadPresetFile(bool flag, int value, const std::string& path, int mode, bool last)
    {
        (void)flag, (void)value, (void)path, (void)mode, (void)last;
        return false;
    }
    // A load request was applied (into a part when the flag is set).
    void OnPresetLoaded(bool intoPart) override { (void)intoPart; }
    // Removes a preset's row and file.
    void RemovePreset(const std::string& presetKey, const std::string& path) override { (void)presetKey, (void)path; }
    // Exports a bank through the preset toolbar; a program without one exports nothing.
    virtual void ExportBank(const std::string& bank) { (void)bank; }
    // The bank names of a kind (0 factory, 1 user).
    virtual void GetPackNames(std::vector<std::string>& names, int kind, int mode, uint32_t instrument)
    {
        (void)names, (void)kind, (void)mode, (void)instrument;
    }
    virtual void SetFavourite(const std::string& presetKey, bool liked, bool) { (void)presetKey, (void)liked; }
    virtual PresetDataId GetPresetAtStep(std::pair<int, float> step)
    {
        (void)step;
        return {};
    }
    virtual int FinishStep() { return 0; }

    // What the preset result list asks of the product's controller. A key the controller takes
    // first (JUCE key code and modifier flags): true when it used it.
    virtual bool HandleKeyPress(int keyCode, int modifierFlags)
    {
        (void)keyCode, (void)modifierFlags;
        return false;
    }
    virtual void OnUnusablePresetClicked() {}
    // The list's extra context sub-menu: its title and items; the targeted row when the
    // selection held at most one row.
    virtual void FillResultListMenu(std::string& title, juce::PopupMenu& menu, std::optional<int> row)
    {
        (void)title, (void)menu, (void)row;
    }
    // Further named sub-menus for the targeted presets' files.
    virtual void FillResultListSubMenus(std::map<std::string, juce::PopupMenu>& menus,
                                        const std::vector<std::string>& paths, MessagePopup* messagePopup,
                                        TextInputPopup* textInputPopup)
    {
        (void)menus, (void)paths, (void)messagePopup, (void)textInputPopup;
    }
    // What the preset toolbar asks of a product's controller; neutral here. Steps answer a
    // negative number when there is no preset in that direction.
    virtual void RegisterToolbar(BrowserToolbarPreset* toolbar) { (void)toolbar; }
    virtual int SelectNextPreset(int step)
    {
        (void)step;
        return -1;
    }
    virtual int SelectPreviousPreset(int step)
    {
        (void)step;
        return -1;
    }
    virtual void RefreshFavourites(int flag) { (void)flag; }
    virtual bool CanSave() { return false; }
    virtual bool CanSaveAs() { return false; }
    virtual bool CanDelete() { return false; }
    // A write that fails may throw PresetArchiveError, as PresetData's writes do: the toolbar
    // says its cause.
    virtual bool SavePreset(const PresetDataId& preset, int mode)
    {
        (void)preset, (void)mode;
        return false;
    }
    virtual void GetNewPresetTemplatePath(std::string& path) { path.clear(); }
    virtual void SetCurrentPresetPath(const std::string& path) { (void)path; }
    // The model's current preset path; false when none is selected.
    virtual bool GetSelectedPresetPath(std::string& path)
    {
        path = model.CurrentPresetPath();
        return !path.empty();
    }
    // The identity of the result row with exactly this file path (empty when none).
    PresetDataId SelectPresetFromPath(const std::string& path);
    bool similarPresetsShown = false;

    // The playlist model the playlist widgets read; a product's controller owns it.
    virtual IPlaylistController* GetPlaylistController() { return nullptr; }
    TagsListModel& GetTagsListModel() { return tagsListModel; }

    IPresetManager* presetManager = nullptr;
    IPresetBrowserView* browserView = nullptr;
    std::string variationName;
    int variationKey = 0;
    bool variationFilterOn = false;
    uint32_t instrumentKey = 0;
    std::string metadataCondition;
    std::string fileExtension1;
    std::string fileExtension2;
    std::string fileWildcard;
    bool batchMode = false;
    SearchFilters searchFilters;
    std::string currentTagName; // the tag view mode 2 lists
    bool singleRowCheck = false;
    bool randomOrder = false;
    std::mt19937 randomEngine;
    std::string lastCondition;
    std::vector<PresetResultRecord> auxiliaryResults;
    // Query state of the result list.
    int viewMode = 0;
    bool featured = false;
    bool activating = false;
    bool updatingResults = false;
    // The playlist being played: its current entry (negative for none) and its entries.
    struct PlaylistEntry
    {
        bool noPreset = false;
        std::string filePath;
    };
    int currentPlaylistIndex = -1;
    std::vector<PlaylistEntry> currentPlaylist;
    PresetBrowserTreeNode treeRoot;
    std::filesystem::path presetsFolder;
    int stepCount = 0; // reset by each step
    // The page the browser shows, linked to the one it was opened from (not owned). Removing
    // the last active filter of a filter page (kind 2) goes back to the previous page.
    struct PageRecord
    {
        int kind = 0;
        PageRecord* previous = nullptr;
    };
    PageRecord* currentPage = nullptr;

    // What the browser and info views ask of a product's controller (neutral here).
    // Filter selections emptied (all of them when the flag is set).
    virtual void ClearFilters(bool all) { (void)all; }
    // 0 all presets, 1 liked, 2 the current tag's, 3 user presets; refreshed when asked.
    virtual void SetViewMode(int mode, bool refresh) { (void)mode, (void)refresh; }
    virtual void AttachBrowser(IPresetBrowserView* view) { browserView = view; }
    virtual void DetachBrowser() { browserView = nullptr; }
    virtual void OnBrowserLoaded() {}
    virtual void StartBrowser(int) {}
    // Switches the browser to its filter view; callers drop the result.
    virtual PresetDataId SwitchToFilterMode(bool) { return {}; }
    virtual PresetDataId GetCurrentPresetId() { return {}; }
    virtual PresetDataId GetLoadedPresetId() { return {}; }
    // The result list's third column when its header asks for the controller's text.
    virtual std::string GetThirdColumnText(const PresetResultRecord& record)
    {
        (void)record;
        return {};
    }
    // Whether the row of the record can be used (clicked and loaded).
    virtual bool GetRecordFlag(const PresetResultRecord& record)
    {
        (void)record;
        return true;
    }
    virtual void OnCurrentTagChanged() {}
    virtual void MoveCurrentResult(int step) { (void)step; }
    // Moves the current result by the step, then loads it.
    void LoadNextResult(int step)
    {
        MoveCurrentResult(step);
        LoadCurrentResult();
    }
    // Set name to the characteristic names the set offers.
    virtual void GetCharacteristicSets(std::map<std::string, std::vector<std::string>>& sets) { (void)sets; }
    virtual bool CanEditSelection() { return false; }
    virtual bool CanShowPresetInfo() { return true; }
    virtual bool IsEditLocked() { return false; }
    // Writes the edited information to one preset.
    virtual void ApplyInfoToPreset(const PresetSelectionInfo& target, const std::string& presetKey,
                                   bool characteristicsApplied)
    {
        (void)target, (void)presetKey, (void)characteristicsApplied;
    }
    // Set by the product: while on, the browser keeps its children unbound and the info view may
    // save and delete.
    bool editing = false;
    bool secondaryView = false;

protected:
    PresetBrowserModel model;
    TagsListModel tagsListModel{*this};

private:
    // What the preset lists of one instrument choice share: the statement's prefix, the
    // instrument condition, and the product-id join and condition.
    struct ListScope
    {
        std::string prefix, instrumentCondition, productJoin, productCondition;
    };
    ListScope ScopeOf(uint32_t instrument);

    // The conditions shared by the preset lists; values go to the bound list in statement order.
    void AppendVariationAndMetadata(std::ostringstream& where);
    void RunPresetList(std::vector<PresetDataId>& result, const std::string& prefix, const std::string& body,
                       const SqlValues& values, bool countFirst, const char* logName);
};

} // namespace Tarvel::JuceTarvelLib
