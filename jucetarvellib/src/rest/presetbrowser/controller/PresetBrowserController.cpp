/*
 * Queries the preset database for the browser and turns the rows into preset records, a result
 * order and a current selection. A query is put together from a scope prefix, joins, conditions
 * and an ORDER BY, with names bound in the order of their ? marks; row callbacks then fill a
 * container by column position. UpdateResults drives the result list: it runs FilterPresetList,
 * which stores the query settings, refills the model's records and reports the available
 * instruments, and then has the view show them. The selection methods work on those records and on
 * the view's list, and do without a view when none is attached. The variation filter, the metadata
 * condition and the model's instruments and sort keys are shared state, so changing them shows at
 * the next query.
 */
#include "PresetBrowserController.h"

#include "ISoundStore.h"

#include "CLog.h"
#include "rest/presets/database/PresetDatabaseQueries.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/PresetsResultListHeader.h"
#include "core/lists/ResultList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Sort key 4 reads the aliases v1 and v2. The outer joins keep a preset that has no variation for
// a part; inner joins would drop it from the list merely because of how the list is sorted.
constexpr std::string_view PartVariationJoins =
    " LEFT OUTER JOIN Variations v1 ON v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations "
    "v2 ON v2.key_id = pi.instrument_variation_part2_key_id ";

// Keys are written into a statement as numbers only when they are numbers of our own; every
// name and text is bound. Many keys go in chunks so a statement never exceeds SQLite's limit.
constexpr size_t KeyChunk = 500;

// Gives the marks of an IN list: 3 becomes "?,?,?" and 0 an empty text. The caller must bind
// exactly count values at that place in the statement.
std::string PresetBrowserControllerPlaceholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// Reads the number a text starts with: "12" and "12x" both give 12. Empty text, text without a
// leading number and a number too large for int64_t leave 0, so callers cannot tell these from a
// stored 0.
int64_t ParseInt(std::string_view text)
{
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Holds a number outside the int32_t range at the nearest limit where a plain cast would wrap it:
// "3000000000" becomes INT32_MAX.
int32_t ParseClampedInt32(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // from_chars leaves value at 0 when the number does not fit int64_t, so the clamp below could
    // not tell the direction; the sign character picks the limit.
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? INT32_MIN : INT32_MAX;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Appends one preset per row and reads the columns by position, so this order and that of the
// select list must change together. Column 0 is left to ReadPresetRow, which takes it as the key.
// Columns after the sixteenth are ignored, which lets GetPresetsByTypesAndPacks add its count
// column.
int ReadPresetListRow(void* user, const DatabaseRow& row)
{
    if (row.Columns() < 16)
        return 0;
    auto& result = *static_cast<std::vector<PresetDataId>*>(user);
    PresetDataId preset;
    preset.mName = row.Text(1);
    preset.mInstrumentIdx = static_cast<uint32_t>(ParseInt(row.Text(2)));
    preset.mInstrumentVersion = row.Text(3);
    preset.mSoundDesigner = row.Text(4);
    preset.mType = row.Text(5);
    preset.mPackName = row.Text(6);
    // Flags are compared as text: anything but exactly "1" is false.
    preset.mIsFavorite = row.Text(7) == "1";
    preset.mIsFactory = row.Text(8) == "1";
    preset.mComment = row.Text(9);
    preset.mMode = static_cast<PresetMode>(ParseInt(row.Text(10)));
    // Clamped, not cast, so that a value too large for the field stays at the limit and does not
    // turn into an unrelated time.
    preset.mSaveTime = ParseClampedInt32(row.Text(11));
    // ReadPresetIdFromDatabase takes the number stored here as a key of the Variations table and
    // replaces it with that variation's index.
    preset.mVariationIdx = static_cast<int32_t>(ParseInt(row.Text(12)));
    preset.mPlaylistPreset = static_cast<int32_t>(ParseInt(row.Text(13)));
    preset.mSubtype = row.Text(14);
    preset.mArtist = row.Text(15);
    result.push_back(std::move(preset));
    return 0;
}

// Writes to the caller's counter just for a one-column row; callers set it to 0 first so that it
// has a value when no such row comes.
int ReadCount(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 1)
        *static_cast<uint64_t*>(user) = static_cast<uint64_t>(ParseInt(row.Text(0)));
    return 0;
}

// Collects the columns of all rows in one flat list, leaving out NULLs. Order and duplicates are
// up to the statement, which is why GetTypes uses DISTINCT and ORDER BY.
int ReadTexts(void* user, const DatabaseRow& row)
{
    auto& texts = *static_cast<std::vector<std::string>*>(user);
    for (int column = 0; column < row.Columns(); ++column)
    {
        if (!row.IsNull(column))
            texts.emplace_back(row.Text(column));
    }
    return 0;
}

// The set sorts the numbers and drops repeated ones. NULLs are left out, so that a missing number
// does not enter the set as a value.
int ReadNumbers(void* user, const DatabaseRow& row)
{
    auto& numbers = *static_cast<std::set<unsigned>*>(user);
    for (int column = 0; column < row.Columns(); ++column)
    {
        if (!row.IsNull(column))
            numbers.insert(static_cast<unsigned>(ParseInt(row.Text(column))));
    }
    return 0;
}

int ReadKeyAndPath(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 2)
        static_cast<std::vector<std::pair<int64_t, std::string>>*>(user)->emplace_back(ParseInt(row.Text(0)),
                                                                                       std::string(row.Text(1)));
    return 0;
}

// Sort keys 4 and 6 name the part variations and the featured row, which the preset lists
// do not otherwise join.
bool NeedsPartVariations(int key)
{
    return key == 4;
}
bool NeedsFeatured(int key)
{
    return key == 6;
}

} // namespace

// Gives the ORDER BY terms of one sort key. An unknown key gives an empty text, which
// BuildOrderByClause takes as no sort. The aliases used here must be joined by the statement that
// receives the text; RunPresetList adds the joins of keys 4 and 6 itself.
std::string SortKeyExpression(int key, bool descending)
{
    const std::string d = descending ? " DESC " : " ASC ";
    switch (key)
    {
    case 1:
        return "LOWER(pi.name)" + d;
    case 2:
        // In SQL a direction belongs to one term, so it is repeated; a single DESC at the end
        // would leave the type names ascending.
        return "LOWER(t.name)" + d + ", LOWER(st.name)" + d;
    case 3:
        return "LOWER(sd.name)" + d;
    case 4:
        // The first part that has an instrument decides the text: with part 1 at 0 and part 2 at 7
        // the preset sorts by v2.name, with both at 0 by the instrument's own name.
        return "(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name) ELSE (CASE WHEN pi.instrument_key_part2 "
               "!= 0 THEN LOWER(v2.name) ELSE LOWER(i.name) END) END)" +
               d;
    case 5:
        // Presets with this factory flag share one sort text and so stand together, whatever their
        // packs are called. The text is a quoted literal because this function has no value list
        // to bind it in, hence the escaping of quotes.
        return "(CASE WHEN pi.sorvanel_factory > 0 THEN LOWER('" +
               EscapeSqlQuotes(PresetTaxonomy::GetInstrumentName(PresetBrowserController::MultiInstrument) +
                               " Factory") +
               "') ELSE LOWER(p.name) END)" + d;
    case 6:
        // The featured rank descends whatever direction is asked for; the direction applies to the
        // names within one rank. SQLite sorts NULL last in a descending order, so presets without
        // a featured row follow the featured ones.
        return "f.featured_idx DESC, LOWER(pi.name)" + d;
    default:
        return {};
    }
}

// Orders by weight: search rank, favourites, primary key, secondary key. With favoritesFirst, key
// 1 ascending and key 3 descending, the terms are favorite DESC, LOWER(pi.name) ASC,
// LOWER(sd.name) DESC. Without a primary term there is no clause; without a secondary one the
// primary stands alone, with no rank or favourites term.
std::string BuildOrderByClause(bool favoritesFirst, bool featuredNameOrder, int primaryKey, bool primaryDescending,
                               int secondaryKey, bool secondaryDescending, bool searchOrder)
{
    // Sorting by name becomes key 6, which puts featured presets first and falls back to the name.
    // Other keys stay as they are.
    if (featuredNameOrder)
    {
        if (primaryKey == 1)
            primaryKey = 6;
        if (secondaryKey == 1)
            secondaryKey = 6;
    }
    const std::string primary = SortKeyExpression(primaryKey, primaryDescending);
    if (primary.empty())
        return {};
    const std::string secondary = SortKeyExpression(secondaryKey, secondaryDescending);
    if (secondary.empty())
        return " ORDER BY " + primary;
    std::string clause = " ORDER BY ";
    // search_found exists just in statements that select the rank column, so searchOrder must be
    // false for the others.
    if (searchOrder)
        clause += " cast(search_found as text) ASC, ";
    if (favoritesFirst)
        clause += " favorite DESC, ";
    return clause + primary + ", " + secondary;
}

// Writes WHERE or AND depending on whether the stream already holds text, so the stream must
// contain nothing but conditions. The conditions "a", "" and "b" give " WHERE a AND b".
void AppendCondition(std::ostringstream& stream, const std::string& condition)
{
    if (condition.empty())
        return;
    stream << (stream.tellp() <= 0 ? " WHERE " : " AND ") << condition;
}

void PresetBrowserController::AppendVariationAndMetadata(std::ostringstream& where)
{
    // variationKey counts just while the flag is set: after a failed look-up in SelectVariation it
    // still holds the earlier key.
    if (variationFilterOn)
        AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variationKey));
    AppendCondition(where, metadataCondition);
}

// The pack, bound, and the factory or user side of the preset lists.
void AppendPackConditions(std::ostringstream& where, SqlValues& values, const std::string& packName, int factoryFilter)
{
    if (!packName.empty())
    {
        AppendCondition(where, " p.name = ?");
        values.emplace_back(packName);
    }
    // 1 keeps user packs (factory = 0); another value, apart from BothFactoryAndUser, keeps
    // factory packs.
    if (factoryFilter != PresetBrowserController::BothFactoryAndUser)
        AppendCondition(where, std::string(" p.factory = ") + (factoryFilter == 1 ? "0" : "1"));
}

// Lists the types used by at least one visible preset that meets the conditions, sorted without
// regard to case. An empty pack name, BothFactoryAndUser, AllModes and AllInstruments each leave
// out their condition.
std::vector<std::string> PresetBrowserController::GetTypes(int mode, const std::string& packName, int factoryFilter,
                                                           uint32_t instrument)
{
    std::ostringstream where;
    SqlValues values;
    AppendPackConditions(where, values, packName, factoryFilter);
    if (mode != AllModes)
        AppendCondition(where, "  pi.mode =" + std::to_string(mode));
    if (instrument != AllInstruments)
        AppendCondition(where, " pi.instrument_key =" + std::to_string(instrument));
    if (variationFilterOn)
        AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variationKey));
    AppendCondition(where, " (pi.hide_in_browser = 0) ");
    AppendCondition(where, metadataCondition);

    std::string sql = "SELECT DISTINCT(t.name) FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id INNER "
                      "JOIN Packs p ON pi.pack = p.key_id ";
    if (instrument != AllInstruments)
        sql += " INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
    // metadataCondition reads columns of this join, so the join goes in exactly when the condition
    // does.
    if (!metadataCondition.empty())
        sql += PresetDatabase::SqlJoinMetadata;
    sql += where.str() + " ORDER BY LOWER(t.name) ASC";

    std::vector<std::string> types;
    model.Connection().Execute(sql, values, &ReadTexts, &types);
    return types;
}

// Runs one list query and appends to result without clearing it. The body reaches from the FROM
// clause to the last condition or group, and may begin with extra columns because it follows the
// select list directly. The values must match its ? marks in order.
void PresetBrowserController::RunPresetList(std::vector<PresetDataId>& result, const std::string& prefix,
                                            const std::string& body, const SqlValues& values, bool countFirst,
                                            const char* logName)
{
    // The count merely reserves room. A grouped body would give one count per group and no total,
    // and its extra column makes the row too wide for ReadCount, so GetPresetsByTypesAndPacks
    // turns the count off when it groups.
    if (countFirst)
    {
        uint64_t count = 0;
        model.Connection().Execute(prefix + "SELECT COUNT(pi.key_id) " + body, values, &ReadCount, &count);
        if (count > result.size())
            result.reserve(static_cast<size_t>(count));
    }
    std::string order = BuildOrderByClause(model.favoritesFirst, false, model.primarySortKey, model.primaryDescending,
                                           model.secondarySortKey, model.secondaryDescending, false);
    std::string joins;
    // The ORDER BY text names the aliases of these joins, so a key in either position needs its
    // join or the statement fails on an unknown column. When both keys need the same join it is
    // still added once, since a repeated alias would be ambiguous.
    if (NeedsPartVariations(model.primarySortKey) || NeedsPartVariations(model.secondarySortKey))
        joins += PartVariationJoins;
    if (NeedsFeatured(model.primarySortKey) || NeedsFeatured(model.secondarySortKey))
        joins += std::string(PresetDatabase::SqlJoinFeatured) + std::to_string(instrumentKey) + " ";
    // The sort joins go right after the FROM clause, where every later join can still see pi.
    const std::string from(PresetDatabase::SqlFromPresetId);
    // The FROM text is searched for, not assumed at the start, because the body may begin with a
    // count column.
    std::string rest = body;
    if (const size_t at = rest.find(from); !joins.empty() && at != std::string::npos)
        rest.insert(at + from.size(), joins);
    const std::string sql = prefix + std::string(PresetDatabase::SqlPresetDetailsColumns) + rest + order;
    TLOG("database", CLog::Debug, "[" << logName << "] " << sql);
    model.Connection().Execute(sql, values, &ReadPresetListRow, &result);
}

// Works out what a list covers. MultiInstrument takes the scope of the model's instruments, whose
// prefix belongs before the word SELECT; AllInstruments gives no condition; another value is
// matched as a single instrument key. The product join and condition are filled in all three
// cases.
PresetBrowserController::ListScope PresetBrowserController::ScopeOf(uint32_t instrument)
{
    ListScope scope;
    if (instrument == MultiInstrument)
        std::tie(scope.prefix, scope.instrumentCondition) = BuildInstrumentScope(model.instruments, true);
    else if (instrument != AllInstruments)
        scope.instrumentCondition = " pi.instrument_key =" + std::to_string(instrument);
    AppendProductIdCondition(scope.productJoin, scope.productCondition);
    return scope;
}

// Appends the visible presets of one mode and instrument scope, with the variation, metadata and
// product conditions applied as well.
void PresetBrowserController::GetPresets(std::vector<PresetDataId>& result, int mode, uint32_t instrument)
{
    const ListScope scope = ScopeOf(instrument);
    const std::string& prefix = scope.prefix;
    const std::string& instrumentCondition = scope.instrumentCondition;
    const std::string& productJoin = scope.productJoin;
    const std::string& productCondition = scope.productCondition;

    std::ostringstream where;
    if (mode != AllModes)
        AppendCondition(where, "  pi.mode =" + std::to_string(mode));
    AppendVariationAndMetadata(where);
    AppendCondition(where, " (pi.hide_in_browser = 0) ");
    AppendCondition(where, productCondition);
    AppendCondition(where, instrumentCondition);
    AppendCondition(where, GetExtraCondition(false));

    const std::string metadataJoin = metadataCondition.empty() ? "" : std::string(PresetDatabase::SqlJoinMetadata);
    const std::string body = std::string(PresetDatabase::SqlFromPresetId) + metadataJoin + productJoin +
                             std::string(PresetDatabase::SqlPresetDetailsJoins) + where.str();
    // The value list is empty because the conditions above are complete texts. A condition with a
    // ? mark could not be added here without passing its value too.
    RunPresetList(result, prefix, body, {}, true, "GetPresets");
}

// An empty name or list leaves out its filter. When characteristics are given, a preset must have
// all of them, which the grouping further down enforces.
void PresetBrowserController::GetPresetsByTypesAndPacks(std::vector<PresetDataId>& result, int mode,
                                                        const std::string& packName, int factoryFilter,
                                                        const std::string& typeName, uint32_t instrument,
                                                        const std::string& subtypeName,
                                                        const std::vector<std::string>& characteristics)
{
    const ListScope scope = ScopeOf(instrument);
    const std::string& prefix = scope.prefix;
    const std::string& instrumentCondition = scope.instrumentCondition;
    const std::string& productJoin = scope.productJoin;
    const std::string& productCondition = scope.productCondition;

    std::ostringstream where;
    SqlValues values;
    AppendPackConditions(where, values, packName, factoryFilter);
    if (!typeName.empty())
    {
        AppendCondition(where, "t.name = ? ");
        values.emplace_back(typeName);
    }
    if (!subtypeName.empty())
    {
        AppendCondition(where, "st.name = ? ");
        values.emplace_back(subtypeName);
    }
    if (!characteristics.empty())
    {
        AppendCondition(where, "c.name IN ( " + PresetBrowserControllerPlaceholders(characteristics.size()) + " )");
        // These follow the pack, type and subtype because their ? marks do; adding a bound
        // condition in between means adding its value at the same point.
        for (const std::string& name : characteristics)
            values.emplace_back(name);
    }
    if (mode != AllModes)
        AppendCondition(where, "  pi.mode =" + std::to_string(mode));
    if (variationFilterOn)
        AppendCondition(where, " pi.instrument_variation_key_id = " + std::to_string(variationKey));
    AppendCondition(where, " pi.hide_in_browser=0 ");
    AppendCondition(where, metadataCondition);
    AppendCondition(where, productCondition);
    AppendCondition(where, instrumentCondition);
    AppendCondition(where, GetExtraCondition(false));

    std::string countColumn;
    std::string characteristicsJoin;
    std::string group;
    if (!characteristics.empty())
    {
        // One row per preset: grouping by name would merge same-named presets of two banks.
        std::set<std::string> distinct(characteristics.begin(), characteristics.end());
        // IN alone would accept a preset with just one of the names, so the matches are counted.
        // DISTINCT keeps rows repeated by other joins from raising the count, and the wanted
        // number is distinct as well: for "A", "A", "B" three values are bound, but a preset needs
        // a count of 2.
        countColumn = ", COUNT(DISTINCT c.name) AS nbCharacs ";
        characteristicsJoin = PresetDatabase::SqlJoinCharacteristics;
        group = " GROUP BY pi.key_id HAVING nbCharacs = " + std::to_string(distinct.size());
    }
    const std::string metadataJoin = metadataCondition.empty() ? "" : std::string(PresetDatabase::SqlJoinMetadata);
    const std::string body = std::string(PresetDatabase::SqlFromPresetId) +
                             std::string(PresetDatabase::SqlPresetDetailsJoins) + productJoin + metadataJoin +
                             characteristicsJoin + where.str() + group;
    // The count column leads the body so that it follows the select list.
    RunPresetList(result, prefix, countColumn + body, values, characteristics.empty(), "GetPresetsByTypesAndPacks");
}

// Collects the product ids attached to presets in the scope of the model's instruments. With a
// preset manager the set goes through its filter; without one it is returned as read.
std::set<unsigned> PresetBrowserController::GetAvailableProductIds()
{
    const auto [prefix, scope] = BuildInstrumentScope(model.instruments, true);
    std::set<unsigned> ids;
    model.Connection().Execute(
        prefix +
            "SELECT DISTINCT(ppid.product_id) FROM Preset_ProductIds ppid LEFT JOIN Preset_Id pi "
            "ON pi.key_id = ppid.preset_key JOIN Packs p ON p.key_id = pi.pack WHERE " +
            scope,
        &ReadNumbers, &ids);
    if (presetManager != nullptr)
        presetManager->FilterProductIds(ids, true);
    return ids;
}

// Adds to joins but overwrites condition. The outer join gives a NULL id to a preset that has no
// product id, and the NULL test lets it pass whatever the set holds. Ids 3 and 8 give "(
// prod.product_id IS NULL OR prod.product_id IN (3, 8) )".
void PresetBrowserController::AppendProductIdCondition(std::string& joins, std::string& condition)
{
    const std::set<unsigned> ids = GetAvailableProductIds();
    joins += " LEFT OUTER JOIN Preset_ProductIds prod ON prod.preset_key = pi.key_id ";
    condition = "( prod.product_id IS NULL ";
    // IN needs no empty list here: without ids the NULL test stands alone, and just presets
    // without a product id pass.
    if (!ids.empty())
    {
        condition += "OR prod.product_id IN (";
        bool first = true;
        for (unsigned id : ids)
        {
            condition += (first ? "" : ", ") + std::to_string(id);
            first = false;
        }
        condition += ") ";
    }
    condition += ")";
}

// Deletes the database rows of presets whose file is gone, limited to the scope of the model's
// instruments, then the rows that nothing refers to any longer. The update counter is raised even
// when no file was missing.
void PresetBrowserController::RemoveMissingPresetFiles()
{
    const auto [prefix, scope] = BuildInstrumentScope(model.instruments, true);
    const std::string from = " FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack WHERE " + scope;
    uint64_t count = 0;
    model.Connection().Execute(prefix + "SELECT COUNT(pi.key_id)" + from, &ReadCount, &count);
    std::vector<std::pair<int64_t, std::string>> rows;
    rows.reserve(static_cast<size_t>(count));
    model.Connection().Execute(prefix + "SELECT pi.key_id, pi.file_path" + from + " ORDER BY pi.file_path",
                               &ReadKeyAndPath, &rows);

    // Keys are collected first and deleted afterwards, so the slow file checks run before the
    // transaction is opened.
    std::vector<int64_t> missing;
    for (const auto& [key, path] : rows)
    {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(path), error) || error)
            missing.push_back(key);
    }
    if (!missing.empty())
    {
        ScopedTransaction transaction(model.Connection());
        // In batch mode no transaction is begun here, and the Began() test then leaves out the
        // commit too.
        if (!batchMode)
            transaction.Begin();
        // 1200 missing keys go out as three statements with 500, 500 and 200 keys.
        for (size_t start = 0; start < missing.size(); start += KeyChunk)
        {
            const size_t n = std::min(KeyChunk, missing.size() - start);
            SqlValues keys(missing.begin() + static_cast<std::ptrdiff_t>(start),
                           missing.begin() + static_cast<std::ptrdiff_t>(start + n));
            model.Connection().Execute(
                "DELETE FROM Preset_Id WHERE key_id IN (" + PresetBrowserControllerPlaceholders(n) + ")", keys);
        }
        if (transaction.Began())
            transaction.Commit();
    }
    // Stands after the block so that the transaction above has ended: this call begins its own,
    // and SQLite does not allow a BEGIN inside another.
    CleanUnusedRows(true);
    IncrementUpdateCounter();
}

// Run this after presets are deleted, since packs, types, designers and the like are checked
// against what the remaining rows refer to. A caller that already has a transaction open passes
// false.
void PresetBrowserController::CleanUnusedRows(bool useTransaction)
{
    ScopedTransaction transaction(model.Connection());
    if (useTransaction && !batchMode)
        transaction.Begin();
    model.DeleteUnreferencedRows("Packs", "pack", "Preset_Id", "factory = 0");
    model.DeleteUnreferencedRows("Types", "type", "Preset_Id", "");
    model.DeleteUnreferencedRows("Types_V2", "type_v2", "Preset_Id", "");
    model.DeleteUnreferencedRows("Subtypes_V2", "subtype_v2", "Preset_Id", "");
    model.DeleteUnreferencedRows("Sound_Designers", "sound_designer", "Preset_Id", "");
    model.DeleteUnreferencedRows("Artists", "artist", "Preset_Id", "");
    model.DeleteUnreferencedRows("Characteristics", "characteristic_key", "Preset_Characteristics", "");
    model.DeleteUnreferencedRows("Characteristics_Types", "type_key", "Characteristics", "");
    model.DeleteUnreferencedRows("Preset_Tags_V2", "key_id", "Tags_V2", "", "tag_key");
    model.DeleteUnreferencedRows("Preset_Metadata", "key_id", "Preset_Id", "", "preset_key");
    model.DeleteUnreferencedRows("Preset_Characteristics", "key_id", "Preset_Id", "", "preset_key");
    model.DeleteUnreferencedRows("Preset_ProductIds", "key_id", "Preset_Id", "", "preset_key");
    model.DeleteUnreferencedRows("Variations", "key_id", "Instruments", "", "instrument_id");
    if (transaction.Began())
        transaction.Commit();
}

// A result of 0 from GetStatus is taken as a successful read; otherwise no new value is written.
// CallSecondEntry runs in both cases.
void PresetBrowserController::IncrementUpdateCounter()
{
    std::string value;
    uint64_t time = 0;
    const std::string name(PresetDatabase::StatusUpdateCounter);
    if (model.GetStatus(name, value, time) == 0)
        model.SetStatus(name, PresetDatabase::NextUpdateCounterValue(value));
    model.Connection().CallSecondEntry();
}

// Makes the first record current and loads it; with no records the current preset stays as it is.
// The activating flag covers both calls, so it is already set while the current preset changes.
void PresetBrowserController::ActivateFirstResult()
{
    if (model.Records().empty())
        return;
    activating = true;
    model.SetCurrentPreset(model.Records().front().preset, model.Records().front().filePath, 0);
    LoadCurrentResult();
    activating = false;
}

// "abc" and "xyz" give "*.abc;*.xyz". With one extension empty the other's pattern stands alone
// without a separator, and with both empty the wildcard is empty. The result is stored, so this
// must run again after an extension changes.
void PresetBrowserController::BuildFileWildcard()
{
    const std::string first = fileExtension1.empty() ? "" : "*." + fileExtension1;
    const std::string second = fileExtension2.empty() ? "" : "*." + fileExtension2;
    fileWildcard = !first.empty() && !second.empty() ? first + ";" + second : first + second;
}

// "Pad" becomes "%pad%", the form BuildNameSearchQuery compares with LOWER(t.name). Empty text
// gives "%%", which matches any name.
std::string MakeLikePattern(const std::string& text)
{
    std::string pattern = "%";
    for (char c : text)
        pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return pattern + "%";
}

// Brings a path to one spelling for comparison with the stored file paths: "c:\a\b.x" becomes
// "C:/a/b.x". With canonical set, dots and links are resolved on disk as well; without it the file
// system is not touched.
std::string NormalizePresetPath(const std::string& path, bool canonical)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (canonical && !text.empty())
    {
        // weakly_canonical accepts a path whose last parts do not exist, so the path of a deleted
        // file can still be looked up. On an error the text with its slashes replaced is kept.
        std::error_code error;
        const auto weak = std::filesystem::weakly_canonical(std::filesystem::path(text), error);
        if (!error)
            text = weak.generic_string();
    }
    // Done last so that it also covers the text weakly_canonical returned.
    if (text.size() >= 2 && text[1] == ':')
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

namespace
{

// Carries both targets through the callback's single user pointer. The key stays empty when no row
// arrives, which is how ReadPresetIdFromDatabase notices a miss.
struct PresetRead
{
    PresetDataId* preset;
    std::string key;
};

// Goes through ReadPresetListRow with a temporary list, so the column positions are written down
// once. When several rows match, each replaces the one before and the last remains.
int ReadPresetRow(void* user, const DatabaseRow& row)
{
    auto& read = *static_cast<PresetRead*>(user);
    std::vector<PresetDataId> one;
    ReadPresetListRow(&one, row);
    if (one.empty())
        return 0;
    *read.preset = std::move(one.front());
    read.key = row.Text(0);
    return 0;
}

// Files the characteristic's name (column 0) under its type's name (column 1); a row lacking
// either is left out.
int ReadCharacteristicRow(void* user, const DatabaseRow& row)
{
    if (row.Columns() >= 2 && !row.IsNull(0) && !row.IsNull(1))
        (*static_cast<PresetCharacteristics*>(user))[std::string(row.Text(1))].emplace_back(row.Text(0));
    return 0;
}

// When a name occurs twice, the later value replaces the earlier.
int ReadMetadataRow(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 2)
        (*static_cast<std::map<std::string, std::string>*>(user))[std::string(row.Text(0))] = row.Text(1);
    return 0;
}

} // namespace

// The normalized path is compared exactly, so a row stored under another spelling is not found.
void PresetBrowserController::ReadPresetIdByPath(PresetDataId& preset, const std::string& path)
{
    ReadPresetIdFromDatabase(preset, "pi.file_path = ?", {NormalizePresetPath(path, true)});
}

// Loads the preset's row first, then the variation index, then characteristics and metadata by the
// row's key. The condition goes into the statement as given, so names in it belong in values
// behind ? marks. An empty condition reads all rows and keeps the last.
void PresetBrowserController::ReadPresetIdFromDatabase(PresetDataId& preset, const std::string& condition,
                                                       const SqlValues& values)
{
    preset = PresetDataId();
    PresetRead read{&preset, {}};
    std::string sql = PresetDatabase::SqlPresetDetails;
    if (!condition.empty())
        sql += " WHERE " + condition;
    model.Connection().Execute(sql, values, &ReadPresetRow, &read);
    // The row holds the variation's key; the identity wants its index.
    preset.mVariationIdx = model.Connection().ExecuteScalar("SELECT variation_idx FROM Variations WHERE key_id = ?",
                                                            {int64_t{preset.mVariationIdx}});
    // No row matched, so there is no key for the remaining look-ups. The preset keeps the defaults
    // set above, apart from the variation index.
    if (read.key.empty())
        return;
    const SqlValues key{KeyValue(read.key)};
    model.Connection().Execute(
        "SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id = "
        "c.type_key WHERE c.key_id IN (SELECT characteristic_key FROM Preset_Characteristics WHERE preset_key = ?)",
        key, &ReadCharacteristicRow, &preset.mCharacteristics);
    preset.mMetadata.clear();
    model.Connection().Execute("SELECT name, value FROM Preset_Metadata WHERE preset_key = ?", key, &ReadMetadataRow,
                               &preset.mMetadata);
}

// Stores whole seconds since the clock's epoch. The path is normalized as in ReadPresetIdByPath,
// and without a positive key nothing is written.
void PresetBrowserController::UpdateLastOpenTime(const std::string& path)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int key = model.Connection().ExecuteScalar("SELECT key_id FROM Preset_Id WHERE file_path = ?",
                                                     {NormalizePresetPath(path, true)});
    if (key > 0)
        model.Connection().Execute("UPDATE Preset_Id SET time_last_open = ? WHERE key_id = ?",
                                   {std::to_string(now), int64_t{key}});
}

namespace
{

// Appends one record per row of FilterPresetList's statement. The search rank is selected after
// the fixed columns, so these positions hold with and without a search; rows outside 26 to 29
// columns are dropped.
int ReadFilterResultRow(void* user, const DatabaseRow& row)
{
    if (row.Columns() < 26 || row.Columns() > 29)
        return 0;
    PresetDataId preset;
    preset.mName = row.Text(1);
    preset.mType = row.Text(2);
    preset.mPackName = row.Text(3);
    preset.mSoundDesigner = row.Text(6);
    preset.mSubtype = row.Text(8);
    preset.mInstrumentIdx = static_cast<uint32_t>(ParseInt(row.Text(11)));
    preset.mIsFavorite = row.Text(12) == "1";
    preset.mIsFactory = row.Text(13) == "1";
    preset.mMode = static_cast<PresetMode>(ParseInt(row.Text(14)));
    preset.mVariationIdx = static_cast<int32_t>(ParseInt(row.Text(16)));
    preset.mInstrumentPart1 = static_cast<uint32_t>(ParseInt(row.Text(17)));
    preset.mInstrumentPart2 = static_cast<uint32_t>(ParseInt(row.Text(18)));
    preset.mInstrumentPart1VariationIdx = static_cast<int32_t>(ParseInt(row.Text(19)));
    preset.mInstrumentPart2VariationIdx = static_cast<int32_t>(ParseInt(row.Text(20)));
    preset.mInstrumentVersion = row.Text(21);
    preset.mInstVersionPart1 = row.Text(22);
    preset.mInstVersionPart2 = row.Text(23);
    preset.mArtist = row.Text(25);
    PresetResultRecord record;
    PresetBrowserModel::SetResultRecord(record, preset, ParseInt(row.Text(4)), std::string(row.Text(5)),
                                        !row.IsNull(15), row.Text(24) == "1");
    static_cast<PresetBrowserModel*>(user)->Records().push_back(std::move(record));
    return 0;
}

// The set keeps a combination of instruments once, however many presets share it.
int ReadInstrumentTriple(void* user, const DatabaseRow& row)
{
    if (row.Columns() >= 3)
        static_cast<std::set<std::tuple<int, int, int>>*>(user)->emplace(static_cast<int>(ParseInt(row.Text(0))),
                                                                         static_cast<int>(ParseInt(row.Text(1))),
                                                                         static_cast<int>(ParseInt(row.Text(2))));
    return 0;
}

// Keeps a condition's text with the values of its ? marks, so that conditions can be appended in
// another order than they were built in.
struct Condition
{
    std::string text;
    SqlValues values;
};

// An empty text adds no condition, so its values must be empty too; otherwise the later values
// would slide to the wrong ? marks.
void AppendTo(std::ostringstream& where, SqlValues& values, const Condition& condition)
{
    AppendCondition(where, condition.text);
    values.insert(values.end(), condition.values.begin(), condition.values.end());
}

} // namespace

// Turns the variation filter on for a named variation of the current instrument and off for an
// empty name. The key is looked up even when the name is unchanged, so the same name can get its
// new key after an instrument change; lists and results reload just when the name differs.
void PresetBrowserController::SelectVariation(const std::string& name)
{
    const bool changed = name != variationName;
    variationName = name;
    if (!name.empty())
    {
        const std::string key = model.Connection().ExecuteText(
            "SELECT key_id FROM Variations WHERE name = ? AND instrument_id = ?", {name, int64_t{instrumentKey}});
        if (!key.empty())
        {
            variationKey = static_cast<int>(ParseInt(key));
            variationFilterOn = true;
        }
        else
        {
            // An unknown name switches the filter off, so the results then cover all variations.
            variationFilterOn = false;
            TLOG("preset", CLog::Error, "Could not find variation " << name << " in database !");
        }
    }
    else
    {
        variationFilterOn = false;
        variationKey = 0;
    }
    if (changed)
    {
        ReloadFilterLists(true);
        UpdateResults(true, true);
    }
}

// One selected type does not count as an active filter, two do. In the other filters a single
// selected item is enough, and so is a search text.
bool PresetBrowserController::HasActiveFilters() const
{
    if (searchFilters.types.GetSelectedItems().size() >= 2)
        return true;
    // The list takes its pointer type from its entries, which must agree, so the cast brings packs
    // to the type of the others.
    for (const SearchFilter* filter : {static_cast<const SearchFilter*>(&searchFilters.packs), &searchFilters.subtypes,
                                       &searchFilters.characteristics, &searchFilters.variations,
                                       &searchFilters.artists, &searchFilters.soundDesigners})
    {
        if (!filter->GetSelectedItems().empty())
            return true;
    }
    return !model.searchText.empty();
}

// With refilter the query runs again; without it the present records are merely shown anew. A call
// that arrives while another is running returns at once, so a callback from the view cannot start
// a second round.
void PresetBrowserController::UpdateResults(bool refilter, bool showCurrent)
{
    if (updatingResults)
        return;
    updatingResults = true;
    // Read before the query and ShowResults, since both can change the rows behind the selection.
    // If two or more rows were selected, the view is told of a selection change at the end.
    const size_t selectedBefore = browserView != nullptr && browserView->GetResultList() != nullptr
                                      ? browserView->GetResultList()->GetSelection().size()
                                      : 0;
    const auto* store = presetManager != nullptr && presetManager->HasPresetBrowserController()
                            ? dynamic_cast<const ISoundStore*>(&presetManager->GetPresetBrowserController())
                            : nullptr;
    const bool storeMode = store != nullptr && store->IsStoreShown();
    if (refilter && storeMode)
    {
        // The store lists without the browser's view mode and orders; the browser's own query
        // state comes back afterwards.
        const std::string searchText = model.searchText;
        // FilterPresetList writes its arguments into these members, so without the copies the 0
        // and false passed below would remain as the browser's settings. The sort keys are passed
        // unchanged and need no copy.
        const int mode = viewMode;
        const bool favoritesFirst = model.favoritesFirst;
        const bool featuredOrder = featured;
        FilterPresetList(model.searchText, 0, false, false, model.primarySortKey, model.primaryDescending,
                         model.secondarySortKey, model.secondaryDescending);
        model.searchText = searchText;
        viewMode = mode;
        model.favoritesFirst = favoritesFirst;
        featured = featuredOrder;
    }
    else if (refilter)
    {
        FilterPresetList(model.searchText, viewMode, model.favoritesFirst, featured, model.primarySortKey,
                         model.primaryDescending, model.secondarySortKey, model.secondaryDescending);
    }
    if (browserView != nullptr)
    {
        browserView->ShowResults(showCurrent);
        if (selectedBefore >= 2)
            browserView->OnSelectionChanged();
    }
    updatingResults = false;
}

// Builds and runs the statement behind the result list. The arguments are kept as the current
// settings, which UpdateResults passes in again at the next refresh. With singleRowCheck set, the
// statement stops after one row, and the filter views and available instruments stay as they are.
void PresetBrowserController::FilterPresetList(const std::string& searchText, int mode, bool favoritesFirst,
                                               bool featuredOrder, int primaryKey, bool primaryDescending,
                                               int secondaryKey, bool secondaryDescending)
{
    model.searchText = searchText;
    viewMode = mode;
    model.favoritesFirst = favoritesFirst;
    featured = featuredOrder;
    model.primarySortKey = primaryKey;
    model.primaryDescending = primaryDescending;
    model.secondarySortKey = secondaryKey;
    model.secondaryDescending = secondaryDescending;
    const auto started = std::chrono::steady_clock::now();

    // Filter conditions; each keeps its own bound values so they line up with the statement.
    std::string joins;
    Condition packs, types, characteristics, variations, artists, designers;
    // The filters share one joins text, while each keeps its condition and values apart until the
    // statement is put together.
    searchFilters.packs.AppendCondition(packs.text, joins, " OR ", packs.values);
    searchFilters.types.AppendCondition(types.text, joins, " OR ", types.values);
    searchFilters.characteristics.AppendCondition(characteristics.text, joins, " AND ", characteristics.values);
    searchFilters.variations.AppendCondition(variations.text, joins, " OR ", variations.values);
    searchFilters.artists.AppendCondition(artists.text, joins, " OR ", artists.values);
    searchFilters.soundDesigners.AppendCondition(designers.text, joins, " OR ", designers.values);
    const auto [scopePrefix, scopeText] = BuildInstrumentScope(model.instruments, true);
    Condition scope{scopeText, {}};

    std::ostringstream base;
    SqlValues baseValues;
    std::string productCondition;
    AppendProductIdCondition(joins, productCondition);
    AppendCondition(base, productCondition);
    Condition search;
    // search_found is the rank column selected further down; used as a condition it keeps the rows
    // that match the search. The metadata condition is attached to the same text, so it also
    // reaches the instrument query below.
    if (!searchText.empty())
        search.text = " search_found ";
    if (!metadataCondition.empty())
    {
        joins += PresetDatabase::SqlJoinMetadata;
        search.text += (search.text.empty() ? " " : " AND  ") + metadataCondition;
    }
    AppendCondition(base, GetExtraCondition(false));
    // 1 keeps favourites, 2 the presets with the current tag and 3 those of user packs; other
    // modes add no condition.
    if (mode == 1)
        AppendCondition(base, " (pi.favorite = 1) ");
    else if (mode == 2)
    {
        AppendCondition(base, " (tags.name = ?) ");
        baseValues.emplace_back(currentTagName);
    }
    else if (mode == 3)
        AppendCondition(base, " (p.factory = 0) ");
    AppendCondition(base, GetModeCondition());
    if (variationFilterOn)
        AppendCondition(base, "pi.instrument_variation_key_id = " + std::to_string(variationKey));
    // The condition of mode 2 reads tags.name, so this join must go with it.
    if (mode == 2)
        joins += PresetDatabase::SqlJoinTags;
    // Runs before these texts enter either statement, so both get the result. The values were
    // collected above, so the number and order of the ? marks must still fit them afterwards.
    AdjustConditions(base, scope.text, variations.text);

    // The search pattern binds the first placeholder: the rank column comes before the others.
    SqlValues values;
    std::string rank;
    if (!searchText.empty())
    {
        rank = PresetDatabase::SqlSearchMatch;
        values.emplace_back(PresetDatabase::SearchPattern(searchText));
    }
    // The instrument query further down selects the same rank column first, so it needs this value
    // again, but not the ones added next.
    const SqlValues leading = values;
    std::ostringstream where;
    where << base.str();
    values.insert(values.end(), baseValues.begin(), baseValues.end());
    // One loop adds texts and values, which keeps them in step. base already starts with WHERE,
    // because the product condition is not empty, so these continue with AND.
    for (const Condition* condition :
         {&packs, &types, &characteristics, &scope, &variations, &artists, &designers, &search})
        AppendTo(where, values, *condition);
    std::string group;
    const size_t allOfCount = searchFilters.characteristics.GetSelectedItems().size();
    if (searchFilters.characteristics.allOf && allOfCount > 0 && !singleRowCheck)
        group = " GROUP BY pi.key_id HAVING COUNT(pi.key_id) = " + std::to_string(allOfCount) + " ";

    std::string orderBy = BuildOrderByClause(favoritesFirst, featuredOrder, primaryKey, primaryDescending, secondaryKey,
                                             secondaryDescending, !searchText.empty());
    const std::string fromAndJoins = std::string(PresetDatabase::SqlFromPresetId) + PresetDatabase::SqlPresetJoins +
                                     std::to_string(instrumentKey) + " " + joins;
    const std::string sql = scopePrefix + PresetDatabase::SqlSelectDistinctPresets + rank + fromAndJoins + where.str() +
                            group + orderBy + (singleRowCheck ? " LIMIT 1 " : "");
    TLOG("database", CLog::Debug, "[Filter Query] " << sql);

    // ReadFilterResultRow appends to the model's records, so the old rows must go before the
    // statement runs.
    model.ClearRows();
    auxiliaryResults.clear();
    model.Connection().Execute(sql, values, &ReadFilterResultRow, &model);

    auto& records = model.Records();
    if (randomOrder)
    {
        // In mode 1 the leading favourites and the rows after them are shuffled apart, so none
        // changes sides. In other modes liked stays at the beginning: the first shuffle has
        // nothing to do and the second mixes the whole list.
        auto liked = records.begin();
        if (mode == 1)
            liked = std::find_if(records.begin(), records.end(),
                                 [](const PresetResultRecord& record) { return !record.preset.mIsFavorite; });
        std::shuffle(records.begin(), liked, randomEngine);
        std::shuffle(liked, records.end(), randomEngine);
    }

    if (!singleRowCheck)
    {
        // Kept with its ? marks; the bound values are not stored with it.
        lastCondition = where.str();
        RefreshFilterViews();
        std::ostringstream available;
        SqlValues availableValues = leading;
        available << base.str();
        availableValues.insert(availableValues.end(), baseValues.begin(), baseValues.end());
        // The instrument scope is left out, so instruments beyond the present choice can be found.
        // The artist and designer conditions are left out too, together with their values, which
        // keeps the remaining values on their marks.
        for (const Condition* condition : {&packs, &types, &characteristics, &variations, &search})
            AppendTo(available, availableValues, *condition);
        std::set<std::tuple<int, int, int>> instruments;
        model.Connection().Execute(scopePrefix + std::string(PresetDatabase::SqlSelectInstrumentParts) + rank +
                                       fromAndJoins + available.str(),
                                   availableValues, &ReadInstrumentTriple, &instruments);
        SetAvailableInstruments(instruments);
    }
    TLOG(
        "timing", CLog::Info,
        "Time to filterPresetList: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms");
}

// Compares the path exactly as given, without normalizing it. On a miss the current preset is
// reset, the list selection emptied and the header set to 0 selected of all records, and the
// result is false.
bool PresetBrowserController::SelectPresetByPath(const std::string& path)
{
    for (const PresetResultRecord& record : model.Records())
    {
        if (record.filePath == path)
        {
            SelectPresetRecord(record.preset, path);
            return true;
        }
    }
    model.ResetCurrentPreset();
    if (browserView != nullptr && browserView->GetResultList() != nullptr)
        browserView->GetResultList()->SetSelectedRows({}, ScrollOnSelect());
    if (browserView != nullptr && browserView->GetResultListHeader() != nullptr)
        browserView->GetResultListHeader()->SetPresetCounts(0, static_cast<int>(model.Records().size()));
    return false;
}

// The preset becomes current even when no record has the path: the row is then -1 and the list
// selection is emptied. If several records share the path, the first is taken.
void PresetBrowserController::SelectPresetRecord(const PresetDataId& preset, const std::string& path)
{
    const auto& records = model.Records();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const PresetResultRecord& record) { return record.filePath == path; });
    const int row = found == records.end() ? -1 : static_cast<int>(found - records.begin());
    model.SetCurrentPreset(preset, path, row);
    if (browserView != nullptr && browserView->GetResultList() != nullptr)
        browserView->GetResultList()->SetSelectedRows(row < 0 ? std::vector<int>{} : std::vector<int>{row},
                                                      ScrollOnSelect());
}

// Merely looks up: unlike SelectPresetByPath it leaves the selection and the current preset alone.
// An unknown path gives a default PresetDataId.
PresetDataId PresetBrowserController::SelectPresetFromPath(const std::string& path)
{
    for (const PresetResultRecord& record : model.Records())
        if (record.filePath == path)
            return record.preset;
    return {};
}

// Starts from the highlighted row, or from the first selected one when none is highlighted. Row 3
// leads to row 2; at row 0, or without a starting row, nothing happens, and there is no wrap to
// the end.
void PresetBrowserController::SelectPreviousResult()
{
    ResultList* list = browserView != nullptr ? browserView->GetResultList() : nullptr;
    if (list == nullptr)
        return;
    int row = list->GetHighlightedRow();
    if (row < 0)
    {
        if (list->GetSelection().empty())
            return;
        row = list->GetSelection().front();
    }
    row -= 1;
    if (row < 0)
        return;
    list->SetHighlightedRow(row);
    list->SetSelectedRows({row}, true);
    // The same event keyboard moves raise, so the browser loads the row.
    list->HandleRowClick(ResultList::kClick, row, 0, juce::ModifierKeys());
}

namespace
{

// Table and column names cannot be bound like values, so they must pass this test before they are
// written into a statement.
bool IsPlainIdentifier(const std::string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

} // namespace

// Finds distinct names that match the pattern among visible presets of the controller's
// instrument. The values are appended in the order of the ? marks, so the list should hold nothing
// that does not precede this statement. A refused name gives an empty text and leaves values
// unchanged.
std::string BuildNameSearchQuery(const PresetBrowserController& controller, const std::string& table,
                                 const std::string& pattern, const std::string& column, SqlValues& values)
{
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(column))
    {
        TLOG("database", CLog::Error,
             "Name search over a table or column that is not a plain name: " << table << "." << column);
        return {};
    }
    std::string sql = "SELECT DISTINCT(t.name) FROM " + table + " t ";
    // Characteristics reach presets through a link table, so column is a field of
    // Preset_Characteristics here; for other tables it is a field of Preset_Id.
    if (table == "Characteristics")
        sql += "INNER JOIN Preset_Characteristics pc ON pc." + column +
               " = t.key_id LEFT  JOIN Preset_Id pi ON pi.key_id = pc.preset_key ";
    else
        sql += "LEFT JOIN Preset_Id pi ON pi." + column + " = t.key_id ";
    // For a name without a preset the pi columns are NULL and fail these tests, so such names drop
    // out in spite of the LEFT JOIN.
    sql += "WHERE pi.hide_in_browser = 0  AND pi.instrument_key = ?";
    values.emplace_back(int64_t{controller.instrumentKey});
    if (controller.variationFilterOn)
    {
        sql += " AND pi.instrument_variation_key_id = ?";
        values.emplace_back(int64_t{controller.variationKey});
    }
    sql += " AND LOWER(t.name) LIKE ?";
    values.emplace_back(pattern);
    return sql;
}

void PresetBrowserController::BuildFavoritesBranch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserTreeNode& favorites = treeRoot.FindOrAddChild("My Favorites", PresetBrowserTreeNode::FavoritesGroup);
    // The group node is found again on later calls, so its old children must go first or the
    // entries would be added twice.
    favorites.ClearChildren();
    favorites.ReserveChildren(8);
    favorites.AddChild("Liked Sounds", PresetBrowserTreeNode::LikedSounds, 0,
                       browserView != nullptr ? browserView->GetLikedSoundsElement() : nullptr);
    for (const TagRow& tag : model.GetTags(true))
        favorites.AddChild(tag.displayName, PresetBrowserTreeNode::TagEntry, 0, nullptr);
}

// Stores the text for the next query; the results do not change until UpdateResults runs. Empty
// text clears the search and is not reported as an event.
void PresetBrowserController::SetSearchText(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    model.searchText = text;
    if (!text.empty() && presetManager != nullptr)
        presetManager->ReportEvent("Filter", "Search", nlohmann::json(text), 1);
}

// Applies the stored column choice, favourites and featured settings to the header and tells its
// listeners. Without a preset manager or a header nothing is applied.
void PresetBrowserController::RestoreResultListPreferences()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetManager == nullptr)
        return;
    PresetsResultListHeader* header = browserView != nullptr ? browserView->GetResultListHeader() : nullptr;

    // The third column is the one that switches between "DESIGNER" and "BANK".
    float value = 0.0f;
    const bool stored = presetManager->GetPreferenceFloat("Pref_presetbrowserresultlist_column2_type", value);
    if (header != nullptr && header->GetColumns().size() >= 3)
    {
        ResultListColumn& column = header->GetColumns()[2];
        column.optionIndex = 0;
        // The test for a positive value precedes the cast, as converting a negative float to
        // size_t is undefined. A stored 1 picks the second option; 7 with two options fails the
        // range check and leaves index 0 and the title as it was.
        const size_t option = stored && value > 0.0f ? static_cast<size_t>(value) : 0;
        if (option < column.options.size())
        {
            column.optionIndex = static_cast<int64_t>(option);
            column.title = column.options[option];
        }
    }

    // Dereferences the header, so each use below checks it for null first. Listeners of another
    // kind are passed over.
    const auto notify = [header](auto call) {
        // A copy: a listener may leave while it is told.
        const std::set<ResultListHeader::IListener*> listeners = header->GetHeaderListeners();
        for (ResultListHeader::IListener* listener : listeners)
            if (auto* presetListener = dynamic_cast<PresetsResultListHeader::IListener*>(listener))
                call(*presetListener);
    };
    // When nothing is stored, the favourites button and the listeners are left alone.
    if (presetManager->GetPreferenceFloat("Pref_presetbrowserresultlist_favorites", value) && header != nullptr)
    {
        const bool on = value > 0.0f;
        if (header->GetFavoritesButton() != nullptr)
            header->GetFavoritesButton()->SetToggleState(on);
        notify([on](PresetsResultListHeader::IListener& listener) { listener.OnFavoritesFilterChanged(on, false); });
    }
    const bool featuredStored = presetManager->GetPreferenceFloat("Pref_presetbrowserresultlist_featured", value);
    if (header != nullptr)
    {
        // Unlike favourites, a missing setting counts as on; a stored 0 turns it off.
        const bool on = !featuredStored || value > 0.0f;
        if (header->GetFeaturedButton() != nullptr)
            header->GetFeaturedButton()->SetToggleState(on);
        notify([on](PresetsResultListHeader::IListener& listener) { listener.OnFeaturedFilterChanged(on, false); });
    }
}

// Gives an absolute path with forward slashes, in UTF-8, without checking that the file exists. If
// the absolute path cannot be formed, the path as built is used.
std::string PresetBrowserController::BuildPresetFilePath(const PresetDataId& preset) const
{
    std::string instrumentFolder = PresetTaxonomy::GetInstrumentName(preset.mInstrumentIdx, true);
    // Makes backslashes in the name separate folders also on platforms where they are ordinary
    // characters of a file name.
    std::replace(instrumentFolder.begin(), instrumentFolder.end(), '\\', '/');
    const std::filesystem::path path = preset.GetFilePath(presetsFolder / instrumentFolder, preset.mIsFactory);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::u8string text = (error ? path : absolute).generic_u8string();
    // std::u8string has its own character type, so its bytes are copied one by one into the
    // std::string.
    return std::string(text.begin(), text.end());
}

// The counter is cleared first so that nothing carries over from an earlier step. The return value
// of GetPresetAtStep is dropped; the result comes from FinishStep.
int PresetBrowserController::StepPreset(int step)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stepCount = 0;
    (void)GetPresetAtStep({step, 0.0f});
    return FinishStep();
}

// Marks the database entry found through the file path of the preset being edited; without a path
// nothing is changed.
void PresetBrowserController::SetCurrentPresetFavourite(bool liked)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetManager == nullptr)
        return;
    const PresetData* current = &presetManager->GetCurrentEditedPreset();
    PresetDataId identity = current->mId;
    const uint32_t instrument = identity.mInstrumentIdx;
    // For these three instruments a single-mode preset with children is represented by its first
    // child, and the mark goes to that child's file. Without children, or in another mode, the
    // preset itself is used.
    if ((instrument == 1 || instrument == 50 || instrument == 60) && identity.mMode == eMode_Single &&
        !current->mChildren.empty())
        identity = current->mChildren.front();
    const std::string path = GetPresetFilePath(identity, true);
    if (path.empty())
        return;
    SetFavourite(model.GetPresetKeyByPath(path), liked, true);
}

} // namespace Tarvel::JuceTarvelLib
