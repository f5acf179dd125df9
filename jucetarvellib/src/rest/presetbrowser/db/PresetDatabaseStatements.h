#pragma once

// Helpers of the model's statements: placeholder lists and multi-row statements cut into
// pieces that stay below SQLite's limit on bound values. Internal to the model's sources.

#include "DatabaseConnection.h"

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::PresetDatabaseStatements
{

// Below the smallest limit any SQLite build has (999).
inline constexpr size_t MaxBoundValues = 900;

// "?, ?, ?" with count placeholders.
std::string Placeholders(size_t count);

// Runs prefix + "(?, ?), (?, ?)" for the rows, as many rows per statement as the limit allows.
// Every row has the same number of values.
void InsertRows(DatabaseConnection& connection, const std::string& prefix, const std::vector<SqlValues>& rows);

// Runs before + "?, ?, ?" + after for the values, in pieces; the rows of every piece go to the
// callback.
void RunInPieces(DatabaseConnection& connection, const std::string& before, const SqlValues& leading,
                 const std::vector<SqlValue>& values, const std::string& after, DatabaseRowCallback callback = nullptr,
                 void* user = nullptr);

} // namespace Tarvel::JuceTarvelLib::PresetDatabaseStatements
