// The model's catalogue tables: packs, types and subtypes, designers, artists, instruments and
// their variations, characteristics; clean-up of unreferenced rows and the name messages.
#include "PresetBrowserModel.h"

#include "CLog.h"
#include "PresetDatabaseFile.h"
#include "PresetDatabaseStatements.h"
#include "core/presets/names/PresetNameRules.h"
#include "rest/presets/database/PresetDatabaseSchema.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace Tarvel::JuceTarvelLib
{

using namespace PresetDatabaseStatements;

namespace
{
using Characteristics = std::map<std::pair<std::string, std::string>, int>;

// An SQL NULL arrives here as an empty string, so callers cannot tell it from empty text. The copy
// lets the result outlive the row, whose text is just a view, and keeps NUL bytes.
std::string PresetBrowserModelText(const DatabaseRow& row, int column)
{
    return std::string(row.Text(column));
}

// std::stoi, which throws on a text that is no number: the connection logs the throw and the
// map keeps the rows read before.
int Number(const DatabaseRow& row, int column)
{
    // An empty text, and so also an SQL NULL, throws here, while "12abc" is read as 12 because
    // std::stoi stops at the first character that is no digit.
    return std::stoi(PresetBrowserModelText(row, column));
}

// The user pointer must be the PresetLookupTables passed to Execute, as the cast from void* is
// unchecked. A row ("Bass", "1", "7") becomes packs[{"Bass", true}] = 7; any factory text other
// than "1" counts as false.
int ReadPack(void* user, const DatabaseRow& row)
{
    // A row of another width is passed over and the statement goes on. In the assignment the right
    // side is evaluated first, so a key that is no number throws before an entry with the value 0
    // could appear in the map.
    if (row.Columns() == 3)
        (*static_cast<PresetLookupTables*>(user)).packs[{PresetBrowserModelText(row, 0), row.Text(1) == "1"}] =
            Number(row, 2);
    return 0;
}

// Shared by the tables that map one name to one key. The user pointer is the target map itself
// here, not the PresetLookupTables around it; a name that comes twice keeps the key of its later
// row.
int ReadNamedKey(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 2)
        (*static_cast<std::map<std::string, int>*>(user))[PresetBrowserModelText(row, 0)] = Number(row, 1);
    return 0;
}

// The map key pairs the subtype's name with its type's key, so the same name under two types gives
// two entries: ("Soft", 3) and ("Soft", 5) stay apart.
int ReadSubtype(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 3)
        (*static_cast<PresetLookupTables*>(user)).subtypes[{PresetBrowserModelText(row, 0), Number(row, 1)}] =
            Number(row, 2);
    return 0;
}

// The pair is characteristic name first, group name second. LinkPresetToCharacteristics searches
// in the same order, so both must change together.
int ReadCharacteristic(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 3)
        (*static_cast<Characteristics*>(user))[{PresetBrowserModelText(row, 0), PresetBrowserModelText(row, 1)}] =
            Number(row, 2);
    return 0;
}

// Result slot for ReadVariation. The separate flag tells a missing row from one that was read,
// without giving a special meaning to any key or name.
struct FoundVariation
{
    int key = 0;
    std::string name;
    bool found = false;
};

int ReadVariation(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 2)
    {
        // The key is converted first: if that throws, found stays false and the slot still looks
        // like no row. If several rows match, the last one stays.
        auto& variation = *static_cast<FoundVariation*>(user);
        variation.key = Number(row, 0);
        variation.name = PresetBrowserModelText(row, 1);
        variation.found = true;
    }
    return 0;
}

// Turns each name into a row of one bound value, in the set's sorted order. Empty names are passed
// along too, so a caller that does not want them removes them beforehand, as InsertArtists does.
std::vector<SqlValues> NameRows(const std::set<std::string>& names)
{
    std::vector<SqlValues> rows;
    rows.reserve(names.size());
    for (const std::string& name : names)
        rows.push_back({name});
    return rows;
}

// Null means that the instrument has no variation list; callers then treat it as having the single
// variation 0.
const std::vector<std::string>* VariationNames(uint32_t instrument)
{
    const auto& variations = PresetTaxonomy::InstrumentVariations();
    const auto found = variations.find(instrument);
    return found == variations.end() ? nullptr : &found->second.values;
}

// The schema's table names, read from its creation statements.
const std::set<std::string>& SchemaTables()
{
    // Built once on first use and shared afterwards; the language makes the initialisation of a
    // local static thread-safe.
    static const std::set<std::string> tables = [] {
        std::set<std::string> names;
        for (std::string_view statement : PresetDatabase::SqlCreateTables)
        {
            // Takes the text before the first bracket, drops the quotes and trailing spaces, and
            // keeps the last word. "CREATE TABLE `Packs` (name" becomes "CREATE TABLE Packs" and
            // yields "Packs". The trailing spaces must go first, or the last word would be empty.
            std::string head(statement.substr(0, statement.find('(')));
            std::erase(head, '`');
            std::erase(head, '\'');
            while (!head.empty() && head.back() == ' ')
                head.pop_back();
            names.insert(head.substr(head.rfind(' ') + 1));
        }
        return names;
    }();
    return tables;
}

// The whole text has to match, so spaces, quotes, brackets, dots and an empty text are refused.
bool IsIdentifier(const std::string& text)
{
    static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
    return std::regex_match(text, identifier);
}

// Accepts one column compared with one integer, such as "factory = 0" or "p.key_id>=-3". A quoted
// value, a second condition or more than one space around the operator fails the match.
bool IsNumberComparison(const std::string& text)
{
    static const std::regex comparison("[A-Za-z_][A-Za-z0-9_.]* ?(=|!=|<>|<=|>=|<|>) ?-?[0-9]+");
    return std::regex_match(text, comparison);
}
} // namespace

// Also runs after an explicit CloseDatabase, so the closing path has to cope with a connection
// that is already closed.
PresetBrowserModel::~PresetBrowserModel()
{
    CloseDatabase();
}

bool PresetBrowserModel::OpenDatabase(const std::filesystem::path& presetsFolder, std::string* why)
{
    const std::filesystem::path file = presetsFolder / PresetDatabaseFileName;
    // The path is stored before the open is tried, so it names the file even when opening fails.
    // The generic form uses forward slashes on every platform.
    m_referencePath = file.generic_string();
    return OpenPresetDatabase(m_connection, file, why);
}

void PresetBrowserModel::CloseDatabase()
{
    ClosePresetDatabase(m_connection);
}

// Each statement fills its own map. A failed one leaves its map empty or partly filled and the
// others still run; the caller sees no error, just missing names. The tables are a snapshot, so
// rows inserted later do not show up in them.
PresetLookupTables PresetBrowserModel::LoadLookupTables()
{
    PresetLookupTables tables;
    m_connection.Execute("SELECT name, factory, key_id FROM Packs", &ReadPack, &tables);
    m_connection.Execute("SELECT name, key_id FROM Sound_Designers", &ReadNamedKey, &tables.soundDesigners);
    m_connection.Execute("SELECT name, key_id FROM Artists", &ReadNamedKey, &tables.artists);
    m_connection.Execute("SELECT name, key_id FROM Types_V2", &ReadNamedKey, &tables.types);
    m_connection.Execute("SELECT name, key_id FROM Types", &ReadNamedKey, &tables.flatTypes);
    m_connection.Execute("SELECT name, type_key, key_id FROM Subtypes_V2", &ReadSubtype, &tables);
    tables.characteristics = LoadCharacteristicKeys();
    return tables;
}

std::map<std::pair<std::string, std::string>, int> PresetBrowserModel::LoadCharacteristicKeys()
{
    Characteristics keys;
    // The inner join leaves out characteristics whose type row does not exist, as they would have
    // no group name to form the map key.
    m_connection.Execute("SELECT c.name, ct.name, c.key_id FROM Characteristics c INNER JOIN Characteristics_Types ct "
                         "ON ct.key_id = c.type_key",
                         &ReadCharacteristic, &keys);
    return keys;
}

// Returns 0 for an empty name and when the look-up fails or finds nothing, so 0 must not be stored
// as a pack key.
int PresetBrowserModel::SelectOrInsertPack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    const SqlValues values{name, int64_t{factory ? 1 : 0}};
    // Insert first, then select with the same values: this gives the key whether the row is new or
    // was there before. LastInsertId would not do, because an ignored INSERT makes no row and an
    // older key would be reported. Ignoring duplicates relies on a uniqueness rule in the schema.
    m_connection.Execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)", values);
    return m_connection.ExecuteScalar("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", values);
}

void PresetBrowserModel::InsertPacks(const std::set<std::pair<std::string, bool>>& packs)
{
    std::vector<SqlValues> rows;
    rows.reserve(packs.size());
    for (const auto& [name, factory] : packs)
        rows.push_back({name, int64_t{factory ? 1 : 0}});
    InsertRows(m_connection, "INSERT OR IGNORE INTO Packs (name,factory) VALUES ", rows);
}

// Looks up without inserting. The key comes back as text, empty when there is no such pack, and
// goes through KeyValue before it is bound as a key.
std::string PresetBrowserModel::GetPackKey(const std::string& name, bool factory)
{
    if (name.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                                    {name, int64_t{factory ? 1 : 0}});
}

void PresetBrowserModel::RenamePack(const std::string& oldName, const std::string& newName)
{
    // Matches on the name alone, so a factory pack and a user pack with the same name are both
    // renamed.
    m_connection.Execute("UPDATE Packs SET name=? WHERE name=?", {newName, oldName});
}

void PresetBrowserModel::InsertSoundDesigners(const std::set<std::string>& names)
{
    InsertRows(m_connection, "INSERT OR IGNORE INTO Sound_Designers (name) VALUES ", NameRows(names));
}

// Fills Types_V2, the table GetTypeKey reads. It has to run before InsertSubtypes, which looks up
// its types there.
void PresetBrowserModel::InsertTypes(const std::set<std::string>& names)
{
    InsertRows(m_connection, "INSERT OR IGNORE INTO Types_V2 (name) VALUES ", NameRows(names));
}

// Fills the separate Types table, which LoadLookupTables returns as flatTypes; its keys are not
// interchangeable with those of Types_V2.
void PresetBrowserModel::InsertFlatTypes(const std::set<std::string>& names)
{
    InsertRows(m_connection, "INSERT OR IGNORE INTO Types (name) VALUES ", NameRows(names));
}

void PresetBrowserModel::InsertArtists(std::set<std::string>& names)
{
    // Changes the caller's set: after the call it no longer holds the empty name.
    names.erase(std::string());
    InsertRows(m_connection, "INSERT OR IGNORE INTO Artists (name) VALUES ", NameRows(names));
}

int PresetBrowserModel::SelectOrInsertType(const std::string& name)
{
    if (name.empty())
        return 0;
    m_connection.Execute("INSERT OR IGNORE INTO Types_V2 (name) VALUES (?)", {name});
    return m_connection.ExecuteScalar("SELECT key_id FROM Types_V2 WHERE name = ?", {name});
}

std::string PresetBrowserModel::GetTypeKey(const std::string& name)
{
    if (name.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Types_V2 WHERE name = ?", {name});
}

// The type must already have a row, otherwise the result is 0 and nothing is written. An empty
// subtype is accepted and gets a row of its own under the type; GetSubtypeNames filters such rows
// out again.
int PresetBrowserModel::SelectOrInsertSubtype(const std::string& subtype, const std::string& type)
{
    if (type.empty())
        return 0;
    const std::string typeKey = GetTypeKey(type);
    // A subtype of a type without a row would point nowhere.
    if (typeKey.empty())
        return 0;
    const SqlValues values{subtype, KeyValue(typeKey)};
    m_connection.Execute("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES (?, ?)", values);
    return m_connection.ExecuteScalar("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", values);
}

void PresetBrowserModel::InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypes)
{
    std::vector<SqlValues> rows;
    for (const auto& [subtype, type] : subtypes)
    {
        // Types are looked up, not created, and a pair whose type has no row is dropped without a
        // message.
        const std::string typeKey = GetTypeKey(type);
        if (!typeKey.empty())
            rows.push_back({subtype, KeyValue(typeKey)});
    }
    InsertRows(m_connection, "INSERT OR IGNORE INTO Subtypes_V2 (name,type_key) VALUES ", rows);
}

std::string PresetBrowserModel::GetSubtypeKey(const std::string& subtype, const std::string& type)
{
    const std::string typeKey = GetTypeKey(type);
    // An empty subtype yields no key here, although SelectOrInsertSubtype can return one for it.
    if (subtype.empty() || typeKey.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?",
                                    {subtype, KeyValue(typeKey)});
}

std::string PresetBrowserModel::GetCharacteristicTypeKey(const std::string& group)
{
    if (group.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Characteristics_Types WHERE name = ?", {group});
}

// Works in three steps whose order matters: instrument rows, then their variations, then removal
// of variations whose instrument has no row. Cleaning up before the first step would delete
// variations of instruments about to be added.
void PresetBrowserModel::InsertInstruments(const std::set<uint32_t>& indices)
{
    if (indices.empty())
        return;
    std::vector<SqlValues> rows;
    rows.reserve(indices.size());
    for (const uint32_t instrument : indices)
    {
        const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
        // An instrument that the catalogue does not know is still inserted, with version and
        // category 0.
        rows.push_back({int64_t{instrument}, PresetTaxonomy::GetInstrumentDisplayName(instrument),
                        PresetTaxonomy::GetInstrumentDisplayNameWithOverride(instrument),
                        int64_t{product != nullptr ? product->version : 0},
                        int64_t{product != nullptr ? product->category : 0}});
    }
    InsertRows(m_connection,
               "INSERT OR IGNORE INTO Instruments (key_id, name, display_name, version, category_id) VALUES ", rows);
    for (const uint32_t instrument : indices)
    {
        const auto* names = VariationNames(instrument);
        // A list of four names gives the variations 0 to 3; an instrument without a list gets just
        // variation 0.
        const int count = names != nullptr ? static_cast<int>(names->size()) : 1;
        for (int variation = 0; variation < count; ++variation)
            SelectOrInsertVariation(variation, instrument, true);
    }
    // Here the roles are turned round: Variations is cleaned by its instrument_id against the
    // key_id of Instruments, which is why the last argument names the column to compare.
    DeleteUnreferencedRows("Variations", "key_id", "Instruments", "", "instrument_id");
}

int PresetBrowserModel::SelectOrInsertVariation(int variation, uint32_t instrument, bool create)
{
    std::string name = PresetTaxonomy::GetInstrumentDisplayName(instrument);
    std::string displayName = PresetTaxonomy::GetInstrumentDisplayNameWithOverride(instrument);
    if (const auto* names = VariationNames(instrument))
    {
        // With a list of three names, 0 to 2 are valid; 3 or -1 returns the default key without
        // touching the database.
        if (variation < 0 || variation >= static_cast<int>(names->size()))
            return PresetDatabase::DefaultVariationKey;
        name = displayName = (*names)[static_cast<size_t>(variation)];
    }
    else
    {
        // Without a list every index is folded onto 0. This must happen before the values below
        // are built, since both the look-up and the insert use them.
        variation = 0;
    }

    FoundVariation found;
    const SqlValues where{int64_t{variation}, int64_t{instrument}};
    m_connection.Execute("SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?", where,
                         &ReadVariation, &found);
    if (create)
    {
        // When the catalogue's name for this index has changed, the stored row is renamed in place
        // and keeps its key.
        if (found.found && found.name != name)
            m_connection.Execute("UPDATE Variations SET name=?, display_name=? WHERE key_id=?",
                                 {name, displayName, int64_t{found.key}});
        else if (!found.found)
            m_connection.Execute("INSERT OR IGNORE INTO Variations (name, display_name, variation_idx, instrument_id) "
                                 "VALUES (?, ?, ?, ?)",
                                 {name, displayName, where[0], where[1]});
    }
    return found.key;
}

// The keys must be loaded after the characteristics were inserted, for example with
// LoadCharacteristicKeys, because names are resolved in this map alone and not in the database.
void PresetBrowserModel::LinkPresetToCharacteristics(const PresetCharacteristics& characteristics,
                                                     const std::string& presetKey, const Characteristics& keys)
{
    const SqlValue preset = KeyValue(presetKey);
    // Old links go first, so that characteristics the preset no longer has disappear; the inserts
    // below only add.
    m_connection.Execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {preset});
    for (const auto& [group, names] : characteristics)
    {
        if (names.empty())
            continue;
        std::vector<SqlValues> rows;
        for (const std::string& name : names)
        {
            const auto found = keys.find({name, group});
            // A name absent from the map and one mapped to 0 are treated alike, as missing.
            const int key = found == keys.end() ? 0 : found->second;
            if (key == 0)
            {
                TLOG("Some characteristics are missing in the database", CLog::Error,
                     "Condition failed  => Tarvel::JuceTarvelLib::PresetBrowserModel::LinkPresetToCharacteristics\n"
                     "in file : database:1380\n");
                return;
            }
            rows.push_back({preset, int64_t{key}});
        }
        InsertRows(m_connection,
                   "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES ", rows);
    }
}

// Deletes the rows of one table whose key column value does not occur in the referencing column of
// another. An empty referencing table therefore makes every row a candidate, while a NULL in the
// referencing column makes NOT IN true for no row, so nothing is deleted.
void PresetBrowserModel::DeleteUnreferencedRows(const std::string& table, const std::string& referencingColumn,
                                                const std::string& referencingTable, const std::string& extraCondition,
                                                const std::string& keyColumn)
{
    // Identifiers cannot be bound: they are checked against the schema instead, so that no text
    // from elsewhere ever reaches the statement.
    const auto& tables = SchemaTables();
    // Table names must equal a schema name exactly, including case. Column names are checked for
    // their form, not for their existence.
    if (tables.count(table) == 0 || tables.count(referencingTable) == 0 || !IsIdentifier(referencingColumn) ||
        !IsIdentifier(keyColumn) || (!extraCondition.empty() && !IsNumberComparison(extraCondition)))
    {
        TLOG("database", CLog::Error,
             "DeleteUnreferencedRows: refused a clean-up outside the schema's tables and columns");
        return;
    }
    std::string sql = "DELETE FROM " + table + " WHERE " + keyColumn + " NOT IN (SELECT DISTINCT " + referencingColumn +
                      " FROM " + referencingTable + ")";
    // The condition narrows the deletion: "factory = 0" spares the unreferenced rows whose factory
    // is 1.
    if (!extraCondition.empty())
        sql += " AND " + extraCondition;
    m_connection.Execute(sql);
}

// Joins two sources: subtypes that at least one preset uses, and the taxonomy's defaults for the
// instrument. For a type without a row the key stays empty text, which equals no integer key, so
// the defaults alone remain.
std::vector<std::string> PresetBrowserModel::GetSubtypeNames(const std::string& type, uint32_t instrument)
{
    const std::string typeKey = GetTypeKey(type);
    std::vector<std::string> names = m_connection.ExecuteTexts(
        "SELECT DISTINCT(st.name) FROM Subtypes_V2 st  INNER JOIN Preset_Id pi ON pi.subtype_v2 = st.key_id  "
        "INNER JOIN Types_V2 t ON t.key_id = st.type_key  WHERE t.key_id = ?  AND st.name != ''",
        {KeyValue(typeKey)});
    if (const auto* defaults = PresetTaxonomy::GetSubtypesOfType(PresetTaxonomy::TypesOf(instrument), type))
    {
        for (const std::string& name : *defaults)
        {
            // Compares exactly, so "Pad" and "pad" are both listed. The sort below is bytewise as
            // well and puts capitals before small letters.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    std::stable_sort(names.begin(), names.end());
    return names;
}

// The flag carries the answer; the text is empty when no type was found.
std::pair<bool, std::string> PresetBrowserModel::FindTypeOfSubtype(uint32_t instrument,
                                                                   const std::string& subtype) const
{
    if (auto type = PresetTaxonomy::GetTypeOfSubtype(instrument, subtype))
        return {true, std::move(*type)};
    return {false, {}};
}

std::string PresetBrowserModel::TypeDisplayName(const PresetDataId& preset) const
{
    std::string text = preset.mSubtype.empty() ? preset.mType : preset.mSubtype;
    // The category of the catalogue's first entry decides for all presets; with Effects the plain
    // subtype, or the type if there is none, is shown.
    if (PresetTaxonomy::ProductCatalogue[0].category != PresetTaxonomy::Effects)
    {
        // Type "Bass" with subtype "Other" reads "Other Bass", since "Other" alone says little.
        // With sort key 2 the next step replaces this by "Bass > Other".
        if (preset.mSubtype == "Other")
            text = preset.mSubtype + " " + preset.mType;
        if (primarySortKey == 2)
            text = preset.mType + " > " + preset.mSubtype;
    }
    return text;
}

std::string PresetBrowserModel::ValidateUserName(int code, const std::string& what)
{
    return UserNameMessage(code, what);
}

namespace
{

// One body for sets and vectors of names. Type rows are written at once, because their keys are
// needed as values, while the characteristics are gathered into a single statement that runs at
// the end.
template <class Names>
void InsertCharacteristicsOf(PresetBrowserModel& model, const std::map<std::string, Names>& characteristics)
{
    std::string sql;
    SqlValues values;
    for (const auto& [type, names] : characteristics)
    {
        // A group without names is skipped before the look-up, so it does not get a type row
        // either.
        if (names.empty())
            continue;
        std::string typeKey = model.GetCharacteristicTypeKey(type);
        if (typeKey.empty())
        {
            model.Connection().Execute("INSERT OR IGNORE INTO Characteristics_Types (name) VALUES (?)", {type});
            typeKey = model.GetCharacteristicTypeKey(type);
        }
        for (const std::string& name : names)
        {
            // Text and values grow together in each pass, which keeps two values per placeholder
            // pair: two names give "VALUES (?, ?), (?, ?)" and four values in the order name, type
            // key, name, type key.
            sql += sql.empty() ? "INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES (?, ?)" : ", (?, ?)";
            values.emplace_back(std::in_place_type<std::string>, name);
            values.push_back(KeyValue(typeKey));
        }
    }
    // Without any name there is no statement to run.
    if (!sql.empty())
        model.Connection().Execute(sql, values);
}

} // namespace

void PresetBrowserModel::InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics)
{
    InsertCharacteristicsOf(*this, characteristics);
}

void PresetBrowserModel::InsertCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    InsertCharacteristicsOf(*this, characteristics);
}

} // namespace Tarvel::JuceTarvelLib
