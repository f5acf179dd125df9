// The statements an operation runs on a preset database connection, recorded with their
// values, and their replay through plain sqlite3 prepare, bind and step: the floor that the
// database benchmarks compare the framework's operations with.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "rest/presetbrowser/db/DatabaseConnection.h"

namespace BenchSqlite
{

struct Statement
{
    std::string sql;
    Tarvel::JuceTarvelLib::SqlValues values;
};

// Runs the action with every statement of the connection recorded.
inline std::vector<Statement> Record(Tarvel::JuceTarvelLib::DatabaseConnection& connection,
                                     const std::function<void()>& action)
{
    using namespace Tarvel::JuceTarvelLib;
    const DatabaseEngine engine = connection.Engine();
    std::vector<Statement> statements;
    DatabaseEngine recording = engine;
    recording.exec = [&statements, exec = engine.exec](DatabaseHandle handle, const std::string& sql,
                                                       const SqlValues& values, DatabaseRowCallback callback,
                                                       void* user, char** error) {
        statements.push_back({sql, values});
        return exec(handle, sql, values, callback, user, error);
    };
    connection.SetEngine(recording);
    action();
    connection.SetEngine(engine);
    return statements;
}

// Prepares, binds and steps every statement, reading the first columns of each row (all of
// them when columns is negative); the number of rows.
inline int64_t Replay(sqlite3* database, const std::vector<Statement>& statements, int columns = -1)
{
    int64_t rows = 0;
    for (const Statement& recorded : statements)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, recorded.sql.c_str(), -1, &statement, nullptr);
        for (size_t i = 0; i < recorded.values.size(); ++i)
        {
            const int index = static_cast<int>(i) + 1;
            if (const auto* number = std::get_if<int64_t>(&recorded.values[i]))
                sqlite3_bind_int64(statement, index, *number);
            else
            {
                const std::string& text = std::get<std::string>(recorded.values[i]);
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const int count = columns < 0 ? sqlite3_column_count(statement) : columns;
            for (int column = 0; column < count; ++column)
            {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                benchmark::DoNotOptimize(sqlite3_column_bytes(statement, column));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

} // namespace BenchSqlite
