#pragma once

// The one way the framework reaches the preset database. Statements are complete SQL texts
// whose outside values travel as bound parameters ("?" placeholders, values in order), never as
// text pasted into the statement. The engine is reached through three function objects that
// the opener installs (see PresetDatabaseFile.h); the connection keeps one engine handle per
// registered thread and a default handle for every other thread, retries busy statements, logs
// every statement and every failure, and hands the engine's result code back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Exception type of the database layer; an engine entry may throw it with a result code.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(int code, const std::string& what = "database error")
        : std::runtime_error(what)
        , m_code(code)
    {
    }
    int Code() const { return m_code; }

private:
    int m_code;
};

// A bound value: keys and numbers as 64-bit integers, everything else as text (any bytes,
// NUL included).
using SqlValue = std::variant<int64_t, std::string>;
using SqlValues = std::vector<SqlValue>;

// A key text of this database ("12") as the integer it names; any other text (an empty one
// from a look-up that found nothing) stays text, which equals no integer key.
SqlValue KeyValue(std::string_view keyText);

// One result row as the row callback sees it. Texts keep their full length (NUL bytes
// included); an SQL NULL has no text.
class DatabaseRow
{
public:
    DatabaseRow(int columns, const char* const* texts, const int* sizes, const char* const* names)
        : m_columns(columns)
        , m_texts(texts)
        , m_sizes(sizes)
        , m_names(names)
    {
    }
    int Columns() const { return m_columns; }
    bool IsNull(int column) const { return m_texts[column] == nullptr; }
    // Empty for NULL.
    std::string_view Text(int column) const
    {
        return m_texts[column] == nullptr ? std::string_view{}
                                          : std::string_view(m_texts[column], static_cast<size_t>(m_sizes[column]));
    }
    // NUL-terminated, or null for NULL.
    const char* CText(int column) const { return m_texts[column]; }
    std::string_view Name(int column) const { return m_names[column] == nullptr ? "" : m_names[column]; }

private:
    int m_columns;
    const char* const* m_texts;
    const int* m_sizes;
    const char* const* m_names;
};

// Called once per result row, in order, while it returns 0. It may throw: the engine entry
// ends the statement and the connection logs the throw.
using DatabaseRowCallback = int (*)(void* user, const DatabaseRow& row);

// Pointer-sized and opaque to the connection.
using DatabaseHandle = void*;

struct DatabaseEngine
{
    // Runs every statement of the text in order, binding the values to the placeholders
    // statement by statement. Returns 0, 5 when busy, or another engine code; on failure it may
    // set *error to an engine-owned message that the connection frees with release.
    std::function<int(DatabaseHandle, const std::string& sql, const SqlValues& values, DatabaseRowCallback, void* user,
                      char** error)>
        exec;
    std::function<void(char* error)> release;
    // Called by CallSecondEntry with the calling thread's handle; its result is not used.
    std::function<int(DatabaseHandle, const char*, int, int*, int*)> second;
    // The key of the row the handle's last successful INSERT made (0 before any); may be
    // missing, in which case LastInsertId reports 0.
    std::function<int64_t(DatabaseHandle)> lastInsertId;
};

class DatabaseConnection
{
public:
    // Result of every statement on a connection that is not open.
    static constexpr int ClosedResult = 57005;
    static constexpr int BusyResult = 5;
    static constexpr int BusyRetries = 3;
    static constexpr std::chrono::milliseconds BusyPause{50};

    DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Called by the opener: installs the engine and the default handle and marks the
    // connection open. The calling thread owns the default handle's transactions.
    void Open(DatabaseEngine engine, DatabaseHandle defaultHandle);
    // Marks the connection closed again and hands back the default handle for the opener to
    // close; thread handles must be gone by then.
    DatabaseHandle Close();
    bool IsOpen() const { return m_open; }
    const DatabaseEngine& Engine() const { return m_engine; }
    // Replaces the engine entries of an open connection (tests wrap the exec entry with it).
    void SetEngine(DatabaseEngine engine) { m_engine = std::move(engine); }

    // A thread that writes outside the owning thread registers a handle of its own, so that its
    // statements and transactions never mix with another thread's.
    void RegisterThreadHandle(DatabaseHandle handle);
    // Forgets the calling thread's handle (and any transaction record on it) and returns it.
    DatabaseHandle UnregisterThreadHandle();
    // Of the thread that registered it, also when another thread ends its life.
    DatabaseHandle UnregisterThreadHandle(std::thread::id thread);
    DatabaseHandle GetThreadHandle() const;
    DatabaseHandle DefaultHandle() const { return m_defaultHandle; }
    bool HasOwnHandle() const;
    bool OwnsDefaultHandle() const { return std::this_thread::get_id() == m_owner; }

    // The engine's result code; 0 is success. See the file comment for the values.
    int Execute(const std::string& sql, DatabaseRowCallback callback = nullptr, void* user = nullptr);
    int Execute(const std::string& sql, const SqlValues& values, DatabaseRowCallback callback = nullptr,
                void* user = nullptr);
    // The single column of the last one-column row read as a decimal int; 0 for no row, NULL,
    // empty or non-numeric text and on failure. Where a failure must not pass for 0 (a count,
    // a version, a key that decides what is written next), use ExecuteScalarChecked.
    int ExecuteScalar(const std::string& sql, const SqlValues& values = {});
    // As ExecuteScalar, but empty when the statement failed.
    std::optional<int> ExecuteScalarChecked(const std::string& sql, const SqlValues& values = {});
    // The text of the single column of the last row; empty for no row, NULL and on failure.
    std::string ExecuteText(const std::string& sql, const SqlValues& values = {});
    // Every non-null column of every row, in order.
    std::vector<std::string> ExecuteTexts(const std::string& sql, const SqlValues& values = {});
    void CallSecondEntry();
    // The key of the row that the calling thread's handle last inserted; 0 when the connection
    // is closed or the engine cannot tell. Read it right after the INSERT it belongs to.
    int64_t LastInsertId() const;

    // How the connection waits between busy retries (tests count the waits instead).
    void SetSleepUntil(std::function<void(std::chrono::steady_clock::time_point)> sleepUntil)
    {
        m_sleepUntil = std::move(sleepUntil);
    }

private:
    friend class ScopedTransaction;

    DatabaseEngine m_engine;
    DatabaseHandle m_defaultHandle = nullptr;
    std::thread::id m_owner;
    mutable std::mutex m_handleMutex;
    std::unordered_map<std::thread::id, DatabaseHandle> m_threadHandles;
    std::atomic<bool> m_open{false};
    std::mutex m_transactionMutex;
    std::unordered_map<DatabaseHandle, bool> m_openTransactions;
    std::function<void(std::chrono::steady_clock::time_point)> m_sleepUntil;
};

// BEGIN ... COMMIT around a group of statements; what was begun and not committed is rolled
// back when the object goes. Transactions do not nest: a second one on the same handle logs,
// runs nothing and its statements belong to the outer one. A stack object of one thread.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(DatabaseConnection& connection)
        : m_connection(connection)
    {
    }
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;
    ~ScopedTransaction();

    // True when this object opened a transaction (the caller keeps it as the began flag).
    bool Begin();
    bool Commit();
    void CommitAndBegin();
    bool Began() const { return m_began; }

private:
    DatabaseConnection& m_connection;
    DatabaseHandle m_handle = nullptr;
    bool m_done = false;
    bool m_began = false;
};

// Every single quote doubled; for the texts that still stand between quotes in fixed SQL.
std::string EscapeSqlQuotes(std::string_view text);

} // namespace Tarvel::JuceTarvelLib
