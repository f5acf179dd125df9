/*
 * Looks up, for one filter category, the stored names that contain the typed text. Find lets
 * BuildQuery assemble the SQL and its bound values, runs it on the controller's connection and
 * gathers the first column of the rows through CollectNames. An empty statement marks a category
 * outside SearchedCategories and ends the lookup before the database is touched.
 */
#include "rest/presetbrowser/search/FilterSuggestions.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presets/database/PresetDatabaseQueries.h"
#include "core/presets/names/PresetBrowserViewNames.h"

namespace Tarvel::JuceTarvelLib::FilterSuggestions
{

namespace
{

bool IsSearched(int32_t category)
{
    for (int32_t searched : SearchedCategories)
        if (searched == category)
            return true;
    return false;
}

int CollectNames(void* user, const DatabaseRow& row)
{
    if (row.Columns() >= 1 && !row.IsNull(0))
        static_cast<std::vector<std::string>*>(user)->emplace_back(row.Text(0));
    return 0;
}

} // namespace

std::string BuildQuery(const PresetBrowserController& controller, int32_t category, const std::string& text,
                       SqlValues& values)
{
    if (!IsSearched(category))
        return {};
    // IsSearched has let through only 1, 2, 3, 4 and 7, so the index stays inside the nine entries
    // of RowLimits.
    const auto index = static_cast<size_t>(category);
    const std::string table(FilterCategoryTables[index]);
    const std::string column(FilterCategoryColumns[index]);
    std::string sql = "SELECT DISTINCT(t.name) FROM " + table + " t ";
    // Characteristics hang on presets through a link table and need two joins; the other tables
    // are referenced by a column of Preset_Id itself.
    if (table == "Characteristics")
        sql += "INNER JOIN Preset_Characteristics pc ON pc." + column +
               " = t.key_id INNER JOIN Preset_Id pi ON pi.key_id = pc.preset_key ";
    else
        sql += "INNER JOIN Preset_Id pi ON pi." + column + " = t.key_id ";
    sql += "WHERE pi.hide_in_browser = 0 AND pi.instrument_key = 0";
    if (controller.variationFilterOn)
    {
        sql += " AND pi.instrument_variation_key_id = ?";
        // Values match the ? marks by position: the variation key comes first when present, the
        // text pattern last.
        values.emplace_back(int64_t{controller.variationKey});
    }
    sql += " AND LOWER(t.name) LIKE ? ESCAPE '\\' LIMIT " + std::to_string(RowLimits[index]);
    values.emplace_back(PresetDatabase::SearchPattern(text));
    return sql;
}

std::vector<std::string> Find(PresetBrowserController& controller, int32_t category, const std::string& text)
{
    SqlValues values;
    const std::string sql = BuildQuery(controller, category, text, values);
    std::vector<std::string> names;
    if (sql.empty())
        return names;
    // Rows gathered before a failure are dropped, so a partial list is not returned.
    if (controller.Model().Connection().Execute(sql, values, &CollectNames, &names) != 0)
        names.clear();
    return names;
}

} // namespace Tarvel::JuceTarvelLib::FilterSuggestions
