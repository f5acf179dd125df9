/*
 * Finds the database key of a preset from its info, loads the characteristics linked to the held
 * keys and writes an edit back to them. Loading and applying both work on the keys in info, so
 * these have to be set first. When several presets are edited, the edit is merged with what each
 * one has: the apply path reads a preset back through the load path before it replaces that
 * preset's links.
 */
#include "PresetInfoEditor.h"

#include "PresetBrowserController.h"
#include "rest/presets/database/PresetDatabaseQueries.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

namespace
{

int ReadNameAndType(void* user, const DatabaseRow& row)
{
    // Column 0 holds the name and column 1 its type, so a row ("Warm", "Style") adds "Warm" under
    // "Style". A row with a null in either is skipped.
    if (row.Columns() >= 2 && !row.IsNull(0) && !row.IsNull(1))
        (*static_cast<PresetCharacteristics*>(user))[std::string(row.Text(1))].emplace_back(row.Text(0));
    return 0;
}

void Replace(PresetBrowserController& controller, const PresetCharacteristics& characteristics, const std::string& key)
{
    PresetBrowserModel& model = controller.Model();
    ScopedTransaction transaction(model.Connection());
    // In batch mode no transaction is begun, so the Began() test below leaves the commit out as
    // well.
    if (!controller.batchMode)
        transaction.Begin();
    model.LinkPresetToCharacteristics(characteristics, key, model.LoadCharacteristicKeys());
    if (transaction.Began())
        transaction.Commit();
}

} // namespace

bool PresetInfoEditor::SetInfo(const PresetSelectionInfo& newInfo)
{
    info = newInfo;
    DatabaseConnection& connection = m_controller.Model().Connection();
    std::string key;
    if (!info.filePath.empty())
    {
        key = connection.ExecuteText("SELECT key_id FROM Preset_Id WHERE file_path = ? AND name = ?",
                                     {info.filePath, info.name});
    }
    else
    {
        key = connection.ExecuteText(
            "SELECT pi.key_id FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
            "INNER JOIN Instruments i ON i.key_id = pi.instrument_key WHERE p.name = ? AND (i.key_id = ? OR "
            "pi.instrument_key_part1 = ? OR pi.instrument_key_part2 = ?) AND pi.name = ? AND p.factory = ? AND "
            "pi.hide_in_browser = ?",
            {info.packName, info.instrumentKey, info.instrumentKey, info.instrumentKey, info.name,
             int64_t{info.factory ? 1 : 0}, int64_t{info.hidden ? 1 : 0}});
    }
    if (!key.empty())
        info.keys.push_back(key);
    return true;
}

void PresetInfoEditor::LoadCharacteristics(PresetCharacteristics& characteristics, int index)
{
    std::vector<std::string> keys = info.keys;
    // An index outside the list, such as -1 or 2 for two keys, selects all the keys. Found names
    // are added to the map, which is not emptied first.
    if (index >= 0 && index < static_cast<int>(keys.size()))
        keys = {keys[static_cast<size_t>(index)]};
    if (keys.empty())
        return;
    std::string sql(PresetDatabase::SqlCharacteristicsOfPresets);
    SqlValues values;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Two keys give "(?,?", which the ")" in the call below closes.
        sql += i == 0 ? "(?" : ",?";
        values.push_back(KeyValue(keys[i]));
    }
    m_controller.Model().Connection().Execute(sql + ") ORDER BY c.name ASC", values, &ReadNameAndType,
                                              &characteristics);
}

bool PresetInfoEditor::ApplyCharacteristics(const PresetCharacteristics& newCharacteristics,
                                            const EditedCharacteristics& edited)
{
    m_controller.Model().InsertCharacteristics(newCharacteristics);
    // A single preset takes the new set as a whole, and edited is not looked at.
    if (info.keys.size() == 1)
    {
        Replace(m_controller, newCharacteristics, info.keys.front());
        return true;
    }
    for (size_t i = 0; i < info.keys.size(); ++i)
    {
        PresetCharacteristics current;
        LoadCharacteristics(current, static_cast<int>(i));
        PresetCharacteristics result;
        // Names the preset has stay unless they are unticked under the same type: {Warm, Dark}
        // with Warm unticked and Bright ticked keeps Dark here and gains Bright in the next loop.
        for (const auto& [type, names] : current)
        {
            const auto editedType = edited.find(type);
            for (const std::string& name : names)
            {
                const bool unticked =
                    editedType != edited.end() &&
                    std::any_of(editedType->second.begin(), editedType->second.end(),
                                [&](const auto& entry) { return entry.first == name && !entry.second; });
                if (!unticked)
                    result[type].push_back(name);
            }
        }
        for (const auto& [type, entries] : edited)
        {
            auto& names = result[type];
            for (const auto& [name, ticked] : entries)
            {
                // A ticked name the preset already has is not added twice.
                if (ticked && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        Replace(m_controller, result, info.keys[i]);
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib
