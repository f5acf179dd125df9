/*
 * Merges the database rows of the selected presets into one info. LoadFromKeys clears the info,
 * queries the keys and hands the rows to a callback, which passes the text columns one by one to
 * MergeField. That keeps a text the presets agree on, and otherwise empties it and marks its bit
 * in differs.
 */
#include "PresetSelectionInfo.h"

#include "PresetBrowserController.h"
#include "rest/presets/database/PresetDatabaseQueries.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Caps the values bound per statement: 1200 keys run as 500, 500 and 200.
constexpr size_t PresetSelectionInfoKeyChunk = 500;

struct SelectionRead
{
    PresetSelectionInfo* info;
};

// The query's columns after pID, in order, with the field each merges into.
constexpr int ColumnFields[] = {
    PresetSelectionInfo::Comment,       PresetSelectionInfo::Name,          PresetSelectionInfo::PackKey,
    PresetSelectionInfo::InstrumentKey, PresetSelectionInfo::SoundDesigner, PresetSelectionInfo::Artist,
    PresetSelectionInfo::TypeKey,       PresetSelectionInfo::TypeName,      PresetSelectionInfo::PackName,
    PresetSelectionInfo::Favorite,      PresetSelectionInfo::FilePath,      PresetSelectionInfo::SubtypeKey,
    PresetSelectionInfo::SubtypeName,
};

int ReadSelectionRow(void* user, const DatabaseRow& row)
{
    auto& info = *static_cast<PresetSelectionInfo*>(user);
    // Column 0 is the key, 1 to 13 are the merged fields and 14 is the factory flag, so a shorter
    // row is skipped. One factory preset is enough to set factory for the selection.
    if (row.Columns() < 15)
        return 0;
    info.keys.emplace_back(row.Text(0));
    for (int i = 0; i < 13; ++i)
        info.MergeField(ColumnFields[i], std::string(row.Text(i + 1)));
    if (row.Text(14) == "1")
        info.factory = true;
    return 0;
}

} // namespace

std::string* PresetSelectionInfo::FieldText(int field)
{
    switch (field)
    {
    case Name:
        return &name;
    case TypeKey:
        return &typeKey;
    case TypeName:
        return &typeName;
    case SubtypeKey:
        return &subtypeKey;
    case SubtypeName:
        return &subtypeName;
    case PackKey:
        return &packKey;
    case PackName:
        return &packName;
    case SoundDesigner:
        return &soundDesigner;
    case Artist:
        return &artist;
    case InstrumentKey:
        return &instrumentKey;
    case Favorite:
        return &favorite;
    case FilePath:
        return &filePath;
    case Comment:
        return &comment;
    default:
        return nullptr;
    }
}

void PresetSelectionInfo::Clear()
{
    // Relies on FieldText knowing each number from 0 to Comment, as a null would be dereferenced
    // here.
    for (int field = 0; field <= Comment; ++field)
        FieldText(field)->clear();
    keys.clear();
    characteristics.clear();
    factory = false;
    hidden = false;
    differs = 0;
}

// Values "Ann", "Bob", "Ann" end empty with the bit set; without the test of that bit the third
// would fill the text again. An empty value is no disagreement: "Ann" then "" keeps "Ann".
void PresetSelectionInfo::MergeField(int field, const std::string& value)
{
    std::string* text = FieldText(field);
    if (text == nullptr || (differs & (1u << field)) != 0 || *text == value)
        return;
    if (text->empty())
    {
        *text = value;
    }
    else if (!value.empty())
    {
        text->clear();
        differs |= 1u << field;
    }
}

void PresetSelectionInfo::LoadFromKeys(const std::vector<int64_t>& presetKeys, PresetBrowserController& controller)
{
    Clear();
    // Bound in chunks; rows come back in the database's order within each chunk.
    for (size_t start = 0; start < presetKeys.size(); start += PresetSelectionInfoKeyChunk)
    {
        const size_t n = std::min(PresetSelectionInfoKeyChunk, presetKeys.size() - start);
        std::string sql(PresetDatabase::SqlPresetsByKeys);
        SqlValues values;
        for (size_t i = 0; i < n; ++i)
        {
            sql += i == 0 ? "?" : ",?";
            values.emplace_back(presetKeys[start + i]);
        }
        // The query text has to end inside its open key list, which this ")" closes.
        controller.Model().Connection().Execute(sql + ")", values, &ReadSelectionRow, this);
    }
}

} // namespace Tarvel::JuceTarvelLib
