/*
 * Builds SQL text with "?" placeholders and splits long value lists over several Execute calls, so
 * that the bound values stay within MaxBoundValues. The pieces run one after another with no
 * transaction around them here; a caller that needs all or nothing opens one itself.
 */
#include "PresetDatabaseStatements.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib::PresetDatabaseStatements
{

std::string Placeholders(size_t count)
{
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

void InsertRows(DatabaseConnection& connection, const std::string& prefix, const std::vector<SqlValues>& rows)
{
    if (rows.empty())
        return;
    const size_t width = std::max<size_t>(rows.front().size(), 1);
    // Rows of 3 values go 300 to a statement, so 700 rows run as 300, 300 and 100. The lower bound
    // of 1 keeps the loop advancing for very wide rows.
    const size_t rowsPerStatement = std::max<size_t>(MaxBoundValues / width, 1);
    const std::string row = "(" + Placeholders(width) + ")";
    for (size_t first = 0; first < rows.size(); first += rowsPerStatement)
    {
        const size_t count = std::min(rowsPerStatement, rows.size() - first);
        std::string sql = prefix;
        SqlValues values;
        values.reserve(count * width);
        for (size_t i = 0; i < count; ++i)
        {
            sql += i == 0 ? row : ", " + row;
            const SqlValues& rowValues = rows[first + i];
            values.insert(values.end(), rowValues.begin(), rowValues.end());
        }
        connection.Execute(sql, values);
    }
}

void RunInPieces(DatabaseConnection& connection, const std::string& before, const SqlValues& leading,
                 const std::vector<SqlValue>& values, const std::string& after, DatabaseRowCallback callback,
                 void* user)
{
    // The leading values are bound again in each piece and use up its room: 2 of them leave 898.
    // An empty values list runs no statement.
    const size_t perStatement = MaxBoundValues - std::min(leading.size(), MaxBoundValues - 1);
    for (size_t first = 0; first < values.size(); first += perStatement)
    {
        const size_t count = std::min(perStatement, values.size() - first);
        SqlValues bound = leading;
        bound.insert(bound.end(), values.begin() + static_cast<std::ptrdiff_t>(first),
                     values.begin() + static_cast<std::ptrdiff_t>(first + count));
        connection.Execute(before + Placeholders(count) + after, bound, callback, user);
    }
}

} // namespace Tarvel::JuceTarvelLib::PresetDatabaseStatements
