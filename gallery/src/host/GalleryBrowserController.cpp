/*
 * Keeps the browser's database, filters and result list in step with the presets folder. Open must
 * come first: it sets the folder and the database that scanning, saving and removing rely on. A
 * chosen row travels as an index: SelectRow parks it as the model's pending row, and
 * LoadCurrentResult consumes it, asks the preset manager for its path and highlights it. The
 * toolbar's way is separate: StepSelection remembers a path, and LoadPresetFile loads whatever
 * path it is handed. The loaded preset is found among the results by comparing file paths, not
 * keys.
 */
#include "host/GalleryBrowserController.h"

#include <algorithm>
#include <system_error>

#include <juce_events/juce_events.h>

#include "language/description/SShared.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/PresetLoader.h"
#include "core/presets/names/PresetConstants.h"
#include "core/lists/ResultList.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib;

// The folders are set before anything else because Scan reads presetsFolder. When the database
// does not open, the method leaves early with the new folders already in place but nothing scanned
// or tagged.
bool GalleryBrowserController::Open(const std::filesystem::path& folder, std::string* why)
{
    JUCE_ASSERT_MESSAGE_THREAD
    presetsFolder = folder;
    userPresetsFolder = folder / "User";
    if (!Model().OpenDatabase(folder, why))
        return false;
    // Instrument 0 is the program's own instrument: the gallery's.
    Model().InsertInstruments({0});
    Model().instruments = {0};
    Model().primarySortKey = 1;
    Scan();
    // The built-in tags, each with its file and its rows.
    for (const DefaultTag& tag : DefaultTags)
    {
        // The result of Save is dropped on purpose, so one tag that cannot be saved does not stop
        // the library from opening.
        TagFile file(std::string(tag.key), *this);
        (void)file.Save(true);
    }
    GetTagsListModel().ReloadTags();
    return true;
}

// Names are turned into paths first, since tagging works on paths. A name without a row is skipped
// silently, and a name shared by several presets tags just one of them, because of the LIMIT 1.
bool GalleryBrowserController::TagPresets(const std::string& tag, const std::vector<std::string>& names)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<std::string> paths;
    for (const std::string& name : names)
    {
        const std::string path =
            Model().Connection().ExecuteText("SELECT file_path FROM Preset_Id WHERE name = ? LIMIT 1", {name});
        if (!path.empty())
            paths.push_back(path);
    }
    return GetTagsListModel().AddPresetsToTag(paths, tag);
}

// The result speaks for the walk over the files alone; rows dropped afterwards for missing files
// do not count as a change.
bool GalleryBrowserController::Scan()
{
    JUCE_ASSERT_MESSAGE_THREAD
    KnownPresetFiles known;
    LoadKnownPresetFiles(known, AllInstruments);
    bool changed = false;
    try
    {
        changed = processPresetsFiles(presetsFolder.string(), 1, known, {}, false);
    }
    catch (const std::exception&)
    {
        // A file that vanished or cannot be read while the folder is walked ends the scan; the
        // rows made so far stay.
    }
    // Stands outside the try block so that it also runs after a walk that an exception cut short.
    RemoveMissingPresetFiles();
    return changed;
}

// Builds an SQL condition for queries that name the preset table pi. Instruments {0, 3} give
// "pi.instrument_key IN (0,3)"; an empty list gives "IN (0)", the gallery's own instrument. The
// first half of the pair stays empty.
std::pair<std::string, std::string> GalleryBrowserController::BuildInstrumentScope(const std::vector<int>& instruments,
                                                                                   bool)
{
    // The keys are the controller's own numbers, never outside text.
    std::string condition = "pi.instrument_key IN (";
    for (size_t i = 0; i < instruments.size(); ++i)
        condition += (i == 0 ? "" : ",") + std::to_string(instruments[i]);
    if (instruments.empty())
        condition += "0";
    return {"", condition + ")"};
}

// An empty key from the insert means no row was made, so the key is looked up by path and that row
// is updated instead. The update is taken by value, which lets the key be filled in here without
// touching the caller's copy.
void GalleryBrowserController::InsertLibraryRow(PresetBrowserModel& model, PresetRowUpdate update,
                                                const PresetScanRecord& record, const std::string& path,
                                                const PresetLookupTables& keys)
{
    update.presetKey = model.InsertPresetRow(record.identity.mName, path, update);
    if (update.presetKey.empty())
    {
        // A row with that path is there already (of another instrument): it takes the file's
        // identity.
        update.presetKey = model.GetPresetKeyByPath(path);
        if (update.presetKey.empty())
            return;
        // Needs the key found just above, which is how the update knows its row.
        model.UpdatePresetRow(update);
    }
    // Both ways arrive here with a key that is not empty, so the characteristics are linked to a
    // new row and to a taken-over one alike.
    model.LinkPresetToCharacteristics(record.identity.mCharacteristics, update.presetKey, keys.characteristics);
}

void GalleryBrowserController::InsertPresetRow(const PresetScanRecord& record, const std::string& path,
                                               const PresetLookupTables& keys, uint64_t modificationTime, bool,
                                               bool hidden)
{
    InsertLibraryRow(Model(), MakeRowUpdate(record.identity, keys, modificationTime, hidden), record, path, keys);
}

std::string GalleryBrowserController::GetPresetFilePath(const PresetDataId& preset, bool)
{
    return BuildPresetFilePath(preset);
}

// The range is checked before the pending row is set, so a row outside the results leaves both the
// pending row and the loaded preset alone.
void GalleryBrowserController::SelectRow(int row)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& records = Model().Records();
    if (row < 0 || row >= static_cast<int>(records.size()))
        return;
    Model().SetPendingRow(row);
    LoadCurrentResult();
}

void GalleryBrowserController::LoadCurrentResult()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The model keeps no current preset of the program's own instrument: the row to load is
    // the one just chosen, or the first result while the search activates it.
    const auto& records = Model().Records();
    // While activating is set the pending row is ignored and the first result is taken. Otherwise
    // a pending row of -1 means nothing was chosen, and the range check below ends the method.
    int row = activating ? 0 : Model().PendingRow();
    if (row < 0 || row >= static_cast<int>(records.size()) || presetManager == nullptr)
        return;
    // A copy rather than a reference, so the path does not depend on the records staying unchanged
    // during the load.
    const std::string path = records[static_cast<size_t>(row)].filePath;
    // Cleared before the request, so a choice is used once: a load that does not become ready is
    // not tried again by the next call.
    Model().SetPendingRow(-1);
    PresetToLoad request;
    request.path = path;
    // Any answer but kReady leaves the list's selection as it was.
    if (presetManager->RequestPresetLoad(request) != PresetLoader::kReady)
        return;
    if (browserView != nullptr && browserView->GetResultList() != nullptr)
        browserView->GetResultList()->SetSelectedRows({row}, true);
}

// Only parks the row; LoadCurrentResult has to follow for anything to load. With 10 results and
// the loaded one at index 4, a step of 1 parks 5; from index 9 the sum 10 is clamped back to 9.
// When the loaded preset is not among the results, row 0 is parked whatever the step.
void GalleryBrowserController::MoveCurrentResult(int step)
{
    const auto& records = Model().Records();
    if (records.empty())
        return;
    int row = 0;
    // The generic form has forward slashes, and the comparison below is on plain text, so filePath
    // must be written the same way to match.
    const std::string loaded =
        presetManager != nullptr ? presetManager->GetCurrentPresetPath().generic_string() : std::string();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].filePath == loaded)
            row = static_cast<int>(i) + step;
    Model().SetPendingRow(std::clamp(row, 0, static_cast<int>(records.size()) - 1));
}

PresetDataId GalleryBrowserController::GetLoadedPresetId()
{
    return presetManager != nullptr ? presetManager->GetCurrentEditedPreset().mId : PresetDataId();
}

// The rows are searched in the records as they are now, so refresh the results before calling
// this. An empty path, or one the list does not show, hands over an empty selection with the flag
// false.
void GalleryBrowserController::ShowEditedPreset(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (browserView == nullptr || browserView->GetResultList() == nullptr)
        return;
    const auto& records = Model().Records();
    std::vector<int> rows;
    for (size_t i = 0; i < records.size(); ++i)
        if (!path.empty() && records[i].filePath == path)
            rows.push_back(static_cast<int>(i));
    browserView->GetResultList()->SetSelectedRows(rows, !rows.empty());
}

void GalleryBrowserController::SetViewMode(int mode, bool refresh)
{
    viewMode = mode;
    if (refresh)
        UpdateResults(true, true);
}

void GalleryBrowserController::ClearFilters(bool all)
{
    // The casts give the elements of the braced list one common pointer type, which the loop needs
    // to deduce its range. Each filter is cleared with false, and a single refresh and a single
    // query follow the loop. All six are emptied whatever the caller's flag says.
    for (SearchFilter* filter : {static_cast<SearchFilter*>(&searchFilters.types), &searchFilters.subtypes,
                                 static_cast<SearchFilter*>(&searchFilters.packs), &searchFilters.soundDesigners,
                                 &searchFilters.characteristics, &searchFilters.artists})
        filter->Clear(false);
    (void)all;
    // The active filter list follows the emptied panels.
    searchFilters.Refresh();
    UpdateResults(true, true);
}

// The filters are filled before the panels are bound, so each panel is handed a filter that has
// its items. The results are queried last and also when no panel could be bound.
void GalleryBrowserController::OnBrowserLoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    LoadFilterItems();
    // Gives null both for no view and for a view of another type; the binding is then skipped.
    const auto* view = dynamic_cast<const PresetBrowser*>(browserView);
    if (view != nullptr && view->context != nullptr)
    {
        const auto& components = view->context->components;
        const std::pair<const char*, SearchFilter*> panels[] = {{kTypesPanel, &searchFilters.types},
                                                                {kPacksPanel, &searchFilters.packs},
                                                                {kDesignersPanel, &searchFilters.soundDesigners}};
        for (const auto& [name, filter] : panels)
        {
            const auto found = components.find(name);
            // A panel missing from the page, or a component of another class under its name, is
            // passed over, so a page may show fewer panels.
            if (auto* panel = found != components.end() ? dynamic_cast<SmartFilledComponent*>(found->second) : nullptr)
                panel->Bind(filter);
        }
    }
    UpdateResults(true, true);
}

// The joins keep out types, packs and designers that no preset uses, and DISTINCT folds a pack
// with 12 presets into one item. Run it again whenever rows may have brought a new name, as
// SavePreset does.
void GalleryBrowserController::LoadFilterItems()
{
    searchFilters.types.LoadItems("SELECT DISTINCT t.name FROM Types_V2 t JOIN Preset_Id pi ON pi.type_v2 = t.key_id "
                                  "ORDER BY t.name",
                                  true);
    searchFilters.packs.LoadItems("SELECT DISTINCT p.name FROM Packs p JOIN Preset_Id pi ON pi.pack = p.key_id "
                                  "ORDER BY p.name",
                                  true);
    searchFilters.soundDesigners.LoadItems("SELECT DISTINCT s.name FROM Sound_Designers s JOIN Preset_Id pi ON "
                                           "pi.sound_designer = s.key_id ORDER BY s.name",
                                           true);
}

// Unlike the packs filter, this does not join the presets, so a pack without any is listed too.
// Each kind other than 0 and 2 is answered like 1.
void GalleryBrowserController::GetPackNames(std::vector<std::string>& names, int kind, int, uint32_t)
{
    // 0 the factory banks, 1 the user's, 2 both.
    if (kind == 2)
        names = Model().Connection().ExecuteTexts("SELECT name FROM Packs ORDER BY name");
    else
        names = Model().Connection().ExecuteTexts("SELECT name FROM Packs WHERE factory = ? ORDER BY name",
                                                  {int64_t{kind == 0 ? 1 : 0}});
}

std::string GalleryBrowserController::GetThirdColumnText(const PresetResultRecord& record)
{
    return record.preset.mSoundDesigner;
}

void GalleryBrowserController::RemovePreset(const std::string& presetKey, const std::string& path)
{
    // Only files inside the library are removed.
    std::error_code error;
    // Resolves links and ".." steps even when the file itself is already gone, so the comparison
    // with the root is between real locations.
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path root = std::filesystem::weakly_canonical(presetsFolder, error);
    const auto relative = file.lexically_relative(root);
    // With the root /lib, the path /lib/User/a gives "User/a" and goes on, while /lib/../a gives
    // "../a" and is refused. An empty result means that no relative path could be formed.
    if (error || relative.empty() || *relative.begin() == "..")
        return;
    // The row goes before the file, and a failure to remove the file is not reported to the
    // caller.
    Model().Connection().Execute("DELETE FROM Preset_Id WHERE key_id = ?", {KeyValue(presetKey)});
    std::filesystem::remove(file, error);
}

// Asks the database, not the disk: the identity is turned into the path it would be stored under,
// and a row with that path counts as existing.
bool GalleryBrowserController::PresetExistsInDatabase(const PresetDataId& preset, bool)
{
    return !Model().GetPresetKeyByPath(BuildPresetFilePath(preset)).empty();
}

// Steps from the loaded preset, not from the last selection, so two calls without a load between
// them land on the same row. At either end it returns -1 and keeps the remembered path.
int GalleryBrowserController::StepSelection(int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& records = Model().Records();
    if (records.empty() || presetManager == nullptr)
        return -1;
    const std::string loaded = presetManager->GetCurrentPresetPath().generic_string();
    // The start when the loaded preset is not listed is just outside the list. With 10 results, a
    // step of 1 goes from -1 to row 0, and a step of -1 goes from 10 to row 9.
    int row = direction > 0 ? -1 : static_cast<int>(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].filePath == loaded)
            row = static_cast<int>(i);
    const int next = row + direction;
    if (next < 0 || next >= static_cast<int>(records.size()))
        return -1;
    m_selectedPath = records[static_cast<size_t>(next)].filePath;
    if (browserView != nullptr && browserView->GetResultList() != nullptr)
        browserView->GetResultList()->SetSelectedRows({next}, true);
    return next;
}

// The caller's string is overwritten in either case; false means it is now empty.
bool GalleryBrowserController::GetSelectedPresetPath(std::string& path)
{
    path = m_selectedPath;
    return !path.empty();
}

// Only the path decides what is loaded; the other arguments are ignored. This does not touch the
// pending row or the list's selection.
bool GalleryBrowserController::LoadPresetFile(bool, int, const std::string& path, int, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetManager == nullptr || path.empty())
        return false;
    PresetToLoad request;
    request.path = path;
    return presetManager->RequestPresetLoad(request) == PresetLoader::kReady;
}

// Takes the live sound, puts the chosen identity on it, writes the file and then brings database,
// filters, preset manager and list up to date, in that order. Nothing after the write runs when it
// fails.
bool GalleryBrowserController::SavePreset(const PresetDataId& preset, int)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetManager == nullptr)
        return false;
    PresetData saved = presetManager->GetLivePresetData(0);
    const PresetDataId previous = saved.mId;
    saved.mId = preset;
    // These fields are set after the identity is copied, so they override whatever the caller
    // passed and the preset lands among the user's own.
    saved.mId.mInstrumentIdx = 0;
    saved.mId.mIsFactory = false;
    saved.mId.mMode = eMode_Single;
    // The designer is the chosen one, else that of the preset being edited, else "Me".
    if (saved.mId.mSoundDesigner.empty())
        saved.mId.mSoundDesigner = previous.mSoundDesigner.empty() ? "Me" : previous.mSoundDesigner;
    // The name and the bank become a file and its folder: each must be one plain name. A
    // failed write throws PresetArchiveError, which the toolbar that asked tells the user.
    if (!saved.SaveToFile(presetsFolder.string()))
        return false;
    // The new file gets its row here; the filter items are reloaded after it because the preset
    // may be the first of its type, bank or designer.
    Scan();
    LoadFilterItems();
    // Built from the saved identity, not from the argument, since the fields forced above can
    // change the path.
    const std::string path = BuildPresetFilePath(saved.mId);
    presetManager->SetCurrentPreset(saved, path, 0);
    UpdateResults(true, true);
    ShowEditedPreset(path);
    return true;
}

} // namespace Tarvel::Gallery
