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

#include "presetbrowser/controller/PresetBrowserController.h"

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
    // database cannot be opened.
    bool Open(const std::filesystem::path& folder);
    // Brings the rows in step with the folder's files; true when a row was added or changed.
    bool Scan();

    // The browser's list follows the edited preset (after an undo, say): its row is selected
    // when the list shows it.
    void ShowEditedPreset(const std::string& path);

    // Hooks of the framework's controller.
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

private:
    void LoadFilterItems();
};

} // namespace Tarvel::Gallery
