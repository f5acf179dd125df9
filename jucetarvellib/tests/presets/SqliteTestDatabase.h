// A small SQLite connection for the tests: runs statements with bound values and hands back
// the rows as texts (NULL as an empty optional).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Owns one connection for its lifetime. Query, Exec and Column all go through Run; Run reports a
// failed statement by its code, the other three by throwing.
class SqliteTestDatabase
{
public:
    using Value = std::variant<int64_t, std::string>;
    using Row = std::vector<std::optional<std::string>>;

    // The default path gives each object its own database in memory, which is gone once the
    // connection closes.
    explicit SqliteTestDatabase(const std::string& path = ":memory:")
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    // A copy would hold the same handle and close it a second time.
    SqliteTestDatabase(const SqliteTestDatabase&) = delete;
    SqliteTestDatabase& operator=(const SqliteTestDatabase&) = delete;
    // SQLite refuses to close a connection with open statements, which is why Run finalizes its
    // statement before returning.
    ~SqliteTestDatabase() { sqlite3_close(db); }

    // SQLite's result code; the message of a failure in lastError.
    int Run(std::string_view sql, const std::vector<Value>& values = {}, std::vector<Row>* rows = nullptr)
    {
        sqlite3_stmt* statement = nullptr;
        // The length is passed along, so the text needs no terminating zero. SQLite compiles only
        // the first statement of the text.
        int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
        if (code != SQLITE_OK)
        {
            lastError = sqlite3_errmsg(db);
            return code;
        }
        for (size_t i = 0; i < values.size(); ++i)
        {
            // SQLite numbers bound parameters from 1.
            const int index = static_cast<int>(i) + 1;
            if (const auto* number = std::get_if<int64_t>(&values[i]))
                sqlite3_bind_int64(statement, index, *number);
            else
            {
                const std::string& text = std::get<std::string>(values[i]);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        {
            // Keeps stepping without a row list, so the statement still runs to its end.
            if (rows == nullptr)
                continue;
            Row row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                // The text is fetched before its byte count, since this call may convert the
                // value, for example from a number. Using the count keeps embedded zeros.
                const auto* text = sqlite3_column_text(statement, column);
                if (text == nullptr)
                    row.emplace_back();
                else
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_column_bytes(statement, column))));
            }
            rows->push_back(std::move(row));
        }
        // Read before finalizing, while the message still belongs to this step.
        if (code != SQLITE_DONE)
            lastError = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        // Turns SQLITE_DONE into SQLITE_OK, so callers test for a single success code.
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }

    // Rows of a statement that must succeed.
    std::vector<Row> Query(std::string_view sql, const std::vector<Value>& values = {})
    {
        std::vector<Row> rows;
        if (Run(sql, values, &rows) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + lastError);
        return rows;
    }

    void Exec(std::string_view sql, const std::vector<Value>& values = {}) { Query(sql, values); }

    // The first column of every row.
    std::vector<std::string> Column(std::string_view sql, const std::vector<Value>& values = {})
    {
        std::vector<std::string> texts;
        // NULL becomes "<null>", which looks the same as a stored text of that spelling.
        for (const Row& row : Query(sql, values))
            texts.push_back(row.at(0).value_or("<null>"));
        return texts;
    }

    sqlite3* db = nullptr;
    // A later success does not clear it, so it is only meaningful right after a failure.
    std::string lastError;
};
