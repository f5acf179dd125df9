#pragma once

// The preset browser's controller over the gallery's preset library: the library's folder
// scanned into its SQLite database (rows of new files inserted, rows of vanished files dropped),
// the filter panels of the browser bound to their search filters and filled from the database,
// and a chosen row loaded through the preset manager. The hooks are the ones a product's own
// controller fills; the rest is the framework's.
//
// Thread: the message thread only.

#include <filesystem>
#include <string>
#include <vector>

#include "rest/presetbrowser/controller/PresetBrowserController.h"

namespace Tarvel::Gallery
{

class GalleryBrowserController : public JuceTarvelLib::PresetBrowserController
{
public:
    // The names of the browser's filter panels and the filters they show.
    static constexpr const char* kTypesPanel = "Types Filter Panel";
    static constexpr const char* kPacksPanel = "Packs Filter Panel";
    static constexpr const char* kDesignersPanel = "Designers Filter Panel";

    // Opens the database of the presets folder and scans the folder into it; false when the
    // database cannot be opened, why (when given) receiving the reason.
    bool Open(const std::filesystem::path& folder, std::string* why = nullptr);
    // Brings the rows in step with the folder's files; true when a row was added or changed.
    bool Scan();
    // Tags the presets of those names with a built-in tag; false when the tag is unknown.
    bool TagPresets(const std::string& tag, const std::vector<std::string>& names);

    // The browser's list follows the edited preset (after an undo, say): its row is selected
    // when the list shows it.
    void ShowEditedPreset(const std::string& path);

    // Inserts a scanned file's row into the library's database and links its characteristics:
    // the one way this library's controllers (the browser's and the store's) add a row.
    static void InsertLibraryRow(JuceTarvelLib::PresetBrowserModel& model, JuceTarvelLib::PresetRowUpdate update,
                                 const JuceTarvelLib::PresetScanRecord& record, const std::string& path,
                                 const JuceTarvelLib::PresetLookupTables& keys);

    // Hooks of the framework's controller. The scope is the program's own instrument.
    std::pair<std::string, std::string> BuildInstrumentScope(const std::vector<int>& instruments, bool) override;
    void InsertPresetRow(const JuceTarvelLib::PresetScanRecord& record, const std::string& path,
                         const JuceTarvelLib::PresetLookupTables& keys, uint64_t modificationTime, bool,
                         bool hidden) override;
    std::string GetPresetFilePath(const JuceTarvelLib::PresetDataId& preset, bool) override;
    void SelectRow(int row) override;
    void LoadCurrentResult() override;
    void MoveCurrentResult(int step) override;
    JuceTarvelLib::PresetDataId GetCurrentPresetId() override { return Model().CurrentPreset(); }
    JuceTarvelLib::PresetDataId GetLoadedPresetId() override;
    void SetViewMode(int mode, bool refresh) override;
    void ClearFilters(bool all) override;
    void OnBrowserLoaded() override;
    void GetPackNames(std::vector<std::string>& names, int kind, int mode, uint32_t instrument) override;
    std::string GetThirdColumnText(const JuceTarvelLib::PresetResultRecord& record) override;
    void RemovePreset(const std::string& presetKey, const std::string& path) override;
    bool PresetExistsInDatabase(const JuceTarvelLib::PresetDataId& preset, bool) override;

    // The preset toolbar's steps through the results from the loaded preset (a negative
    // answer at either end), the path they selected, and the load of a preset file.
    int SelectNextPreset(int step) override { return StepSelection(step); }
    int SelectPreviousPreset(int step) override { return StepSelection(-step); }
    bool GetSelectedPresetPath(std::string& path) override;
    void SetCurrentPresetPath(const std::string& path) override { m_selectedPath = path; }
    bool LoadPresetFile(bool flag, int part, const std::string& path, int mode, bool last) override;
    // Saving from the save popup: the live settings under the chosen name, bank and type, in
    // the user's half of the library (a factory bank's name makes a user bank of that name).
    bool CanSave() override { return true; }
    bool CanSaveAs() override { return true; }
    bool SavePreset(const JuceTarvelLib::PresetDataId& preset, int mode) override;

private:
    void LoadFilterItems();
    int StepSelection(int direction);

    std::string m_selectedPath;
};

} // namespace Tarvel::Gallery
