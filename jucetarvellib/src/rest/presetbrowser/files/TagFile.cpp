/*
 * Keeps a built-in tag's JSON record and its database rows in agreement. The name is checked
 * against the built-in tags before the base class reads the file; Init then repairs the record and
 * finds or inserts the tag's row, which gives the key for later statements. Adding and removing
 * presets edits the list in memory, and the membership rows follow in UpdateDatabase.
 */
#include "TagFile.h"

#include "CException.h"
#include "CLog.h"
#include "IPresetFileOwner.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/presets/names/PresetConstants.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Rows per insert, well below SQLite's limit on bound values.
constexpr size_t kTagFileRowsPerInsert = 500;

const DefaultTag& RequireDefaultTag(const std::string& name)
{
    if (const DefaultTag* tag = FindDefaultTag(name))
        return *tag;
    TLOG("init", CLog::Error, " [TagFile::Init] Failed to init tag " << name);
    throw CException("Tag " + name + " not defined.", "TagFile::Init", 25);
}

} // namespace

// Static because it runs while the base class arguments are evaluated, when no member of this
// object exists yet.
std::filesystem::path TagFile::FolderFor(const std::string& name, IPresetFileOwner& controller)
{
    (void)RequireDefaultTag(name); // before any file is opened
    return controller.Model().DataFolder() / std::string(SharedContentFolderName) / std::string(TagsFolderName);
}

TagFile::TagFile(const std::string& name, IPresetFileOwner& controller)
    : JsonFile<JsonData::Tag>(name, FolderFor(name, controller), &controller, &controller.Model())
{
    Init();
}

void TagFile::Init()
{
    const DefaultTag& builtIn = RequireDefaultTag(mStem);
    // One missing or foreign value resets the whole record, its preset list included, to the
    // built-in defaults.
    if (!mDocumentRead || mData.name != mStem || mData.display_name.empty() || mData.color.empty())
    {
        mData = JsonData::Tag();
        mData.idx = builtIn.index;
        mData.name = std::string(builtIn.key);
        mData.display_name = std::string(builtIn.displayName);
        mData.show_in_menu = builtIn.showInMenu;
    }
    mData.version = 1;
    // The colour is taken from the built-in tag each time. The display name and menu flag of a
    // valid file are kept, so a saved rename survives.
    mData.color = std::string(builtIn.color);
    mKey = mModel->GetTagKey(mData.name);
    const auto index = static_cast<unsigned>(std::max(0, mData.idx));
    // An existing row is overwritten with the record's values, so the file wins over the database.
    if (!mKey.empty())
        mModel->UpdateTag(mKey, mData.name, mData.display_name, index, mData.show_in_menu, mData.color);
    else
    {
        mModel->InsertTag(mData.name, mData.display_name, index, mData.show_in_menu, mData.color);
        mKey = mModel->GetTagKey(mData.name);
    }
}

bool TagFile::Save(bool updateDatabase)
{
    if (updateDatabase && !UpdateDatabase())
        return false;
    return WriteJsonFile();
}

void TagFile::AddPreset(const std::string& presetPath)
{
    const std::string relative = mModel->RelativePresetPath(presetPath);
    const auto& presets = mData.presets;
    // Paths are compared in their relative form; tagging a preset again keeps its first date and
    // place.
    if (std::any_of(presets.begin(), presets.end(),
                    [&](const JsonData::TagPreset& preset) { return preset.path == relative; }))
        return;
    // Taken before the append, as only the step from no preset to one shows the tag in the menu. A
    // tag that is hidden while it has presets stays hidden when more are added.
    const bool wasEmpty = presets.empty();
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    mData.presets.push_back(
        {std::filesystem::path(presetPath).filename().string(), relative, static_cast<uint64_t>(now.count())});
    if (wasEmpty && !mData.show_in_menu)
    {
        mModel->SetTagShowInMenu(mKey, true);
        mData.show_in_menu = true;
    }
}

void TagFile::RemovePreset(const std::string& presetPath)
{
    const std::string relative = mModel->RelativePresetPath(presetPath);
    auto& presets = mData.presets;
    // The membership row stays until UpdateDatabase; a path that is not listed changes nothing.
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [&](const JsonData::TagPreset& preset) { return preset.path == relative; }),
                  presets.end());
}

// The caller has to save afterwards: the next construction writes the display name from the file
// back into the row and would undo an unsaved rename.
bool TagFile::Rename(const std::string& displayName)
{
    if (mModel->Connection().Execute("UPDATE Tags_V2 SET display_name = ? WHERE key_id = ?",
                                     {displayName, KeyValue(mKey)}) != 0)
        return false;
    mData.display_name = displayName;
    return true;
}

void TagFile::CheckPresets(std::map<std::string, std::string>& keys)
{
    const std::string folder = mModel->DataFolder().generic_string();
    auto& presets = mData.presets;
    std::vector<JsonData::TagPreset> kept;
    for (JsonData::TagPreset& preset : presets)
    {
        const std::string fullPath = folder + preset.path;
        const std::string key = mModel->GetPresetKeyByPath(fullPath);
        std::error_code error;
        // The file alone decides whether a preset stays. One that exists without a database row is
        // kept with an empty key, unlike in PlaylistFile.
        if (std::filesystem::exists(fullPath, error))
        {
            keys[preset.path] = key;
            kept.push_back(std::move(preset));
            continue;
        }
        TLOG("GUI", CLog::Error, "[TagFile::CheckPresets] Couldn't find preset key or file : " << preset.path);
        if (!key.empty())
            mOwner->RemovePreset(key, fullPath);
    }
    presets = std::move(kept);
}

bool TagFile::UpdateDatabase()
{
    std::map<std::string, std::string> keys;
    CheckPresets(keys);
    DatabaseConnection& connection = mModel->Connection();
    ScopedTransaction transaction(connection);
    transaction.Begin();
    connection.Execute("DELETE FROM Preset_Tags_V2 WHERE tag_key = ?", {KeyValue(mKey)});
    std::vector<const JsonData::TagPreset*> rows;
    // Presets with an empty key get no row but stay in the record: three presets, one of them
    // without a key, give two rows.
    for (const JsonData::TagPreset& preset : mData.presets)
        if (const auto found = keys.find(preset.path); found != keys.end() && !found->second.empty())
            rows.push_back(&preset);
    // 1100 rows make statements of 500, 500 and 100, with three values bound for each row.
    for (size_t first = 0; first < rows.size(); first += kTagFileRowsPerInsert)
    {
        std::string sql = "INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES ";
        const size_t last = std::min(rows.size(), first + kTagFileRowsPerInsert);
        SqlValues values;
        values.reserve(3 * (last - first));
        for (size_t i = first; i < last; ++i)
        {
            sql += i == first ? "(?, ?, ?)" : ", (?, ?, ?)";
            values.push_back(KeyValue(keys[rows[i]->path]));
            values.push_back(KeyValue(mKey));
            // The date is bound as text, in seconds since the epoch as AddPreset stored it.
            values.emplace_back(std::in_place_type<std::string>, std::to_string(rows[i]->date_added));
        }
        if (connection.Execute(sql, values) != 0)
            return false; // rolled back when the transaction ends
    }
    transaction.Commit();
    return true;
}

} // namespace Tarvel::JuceTarvelLib
