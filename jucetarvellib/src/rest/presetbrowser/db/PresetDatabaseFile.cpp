#include "PresetDatabaseFile.h"

#include "CLog.h"
#include "rest/presets/database/PresetDatabaseSchema.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr const char* PresetDatabaseFileCategory = "database";

int PresetDatabaseFileFail(sqlite3* db, int code, char** error, const char* message = nullptr)
{
    if (error != nullptr)
        *error = sqlite3_mprintf("%s", message != nullptr ? message : sqlite3_errmsg(db));
    return code;
}

int Bind(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    if (const auto* number = std::get_if<int64_t>(&value))
        return sqlite3_bind_int64(statement, index, *number);
    const std::string& text = std::get<std::string>(value);
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// What a handle of this file is: the SQLite connection, opened without SQLite's own mutex, the
// lock that lets one thread at a time use it (the default handle serves every thread without a
// handle of its own; recursive, so a row callback may run statements on it), and the prepared
// statements of the single-statement texts run on it, kept for the next run of the same text.
// A statement is taken out of the cache while it runs, so that a nested or repeated run of the
// same text prepares one of its own; it is reset and its bindings cleared before it goes back.
struct SqliteHandle
{
    static constexpr size_t CacheLimit = 128;

    explicit SqliteHandle(sqlite3* connection)
        : db(connection)
    {
    }
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;
    ~SqliteHandle()
    {
        ClearCache();
        sqlite3_close_v2(db);
    }

    sqlite3_stmt* Take(const std::string& sql)
    {
        const auto found = cache.find(sql);
        if (found == cache.end() || found->second == nullptr)
            return nullptr;
        return std::exchange(found->second, nullptr);
    }
    void Give(const std::string& sql, sqlite3_stmt* statement)
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        auto found = cache.find(sql);
        if (found == cache.end())
        {
            // Texts with values pasted in would grow the cache without end: start again.
            if (cache.size() >= CacheLimit)
                ClearCache();
            found = cache.emplace(sql, nullptr).first;
        }
        if (found->second != nullptr)
            sqlite3_finalize(statement);
        else
            found->second = statement;
    }
    void ClearCache()
    {
        for (auto& [sql, statement] : cache)
            sqlite3_finalize(statement);
        cache.clear();
    }

    sqlite3* db;
    std::recursive_mutex lock;
    std::unordered_map<std::string, sqlite3_stmt*> cache;
};

SqliteHandle* HandleOf(DatabaseHandle handle)
{
    return static_cast<SqliteHandle*>(handle);
}

// What the connection's last failed statement said.
std::string ErrorOf(const DatabaseConnection& connection)
{
    const SqliteHandle* own = HandleOf(connection.DefaultHandle());
    return own != nullptr && own->db != nullptr ? sqlite3_errmsg(own->db) : std::string();
}

// A statement being run: finalised when it leaves, or back into the cache when it came from
// there or is the whole text.
class RunningStatement
{
public:
    RunningStatement(SqliteHandle& handle, const std::string* cacheKey, sqlite3_stmt* statement)
        : m_handle(handle)
        , m_cacheKey(cacheKey)
        , m_statement(statement)
    {
    }
    RunningStatement(const RunningStatement&) = delete;
    RunningStatement& operator=(const RunningStatement&) = delete;
    ~RunningStatement()
    {
        if (m_cacheKey != nullptr)
            m_handle.Give(*m_cacheKey, m_statement);
        else
            sqlite3_finalize(m_statement);
    }

private:
    SqliteHandle& m_handle;
    const std::string* m_cacheKey;
    sqlite3_stmt* m_statement;
};

bool AllBlank(const char* begin, const char* end)
{
    return std::all_of(begin, end, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Every statement of the text in turn, each taking as many values as it has placeholders. A
// row callback that throws leaves through here: the statement is reset or finalised on the way.
int SqliteExec(DatabaseHandle handle, const std::string& sql, const SqlValues& values, DatabaseRowCallback callback,
               void* user, char** error)
{
    SqliteHandle& own = *HandleOf(handle);
    const std::lock_guard lock(own.lock);
    sqlite3* db = own.db;
    const char* next = sql.c_str();
    const char* const end = next + sql.size();
    size_t valueIndex = 0;
    std::vector<const char*> texts;
    std::vector<int> sizes;
    std::vector<const char*> names;
    while (next < end)
    {
        // A text that is one statement is prepared once per handle.
        const bool whole = next == sql.c_str();
        sqlite3_stmt* raw = whole ? own.Take(sql) : nullptr;
        const bool cached = raw != nullptr;
        int code = SQLITE_OK;
        if (cached)
            next = end;
        else
        {
            const char* tail = nullptr;
            code = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &raw, &tail);
            if (code != SQLITE_OK)
                return PresetDatabaseFileFail(db, code, error);
            next = tail;
            if (raw == nullptr) // blanks or a comment
                continue;
        }
        const bool last = cached || AllBlank(next, end);
        RunningStatement statement(own, whole && last ? &sql : nullptr, raw);
        const auto parameters = static_cast<size_t>(sqlite3_bind_parameter_count(raw));
        if (values.size() - valueIndex < parameters)
            return PresetDatabaseFileFail(db, SQLITE_RANGE, error, "fewer bound values than placeholders");
        // Values left over for no statement: refused before the last statement runs.
        if (last && values.size() - valueIndex > parameters)
            return PresetDatabaseFileFail(db, SQLITE_RANGE, error, "more bound values than placeholders");
        for (int parameter = 1; parameter <= static_cast<int>(parameters); ++parameter)
        {
            if ((code = Bind(raw, parameter, values[valueIndex++])) != SQLITE_OK)
                return PresetDatabaseFileFail(db, code, error);
        }
        const int columns = sqlite3_column_count(raw);
        texts.resize(static_cast<size_t>(columns));
        sizes.resize(static_cast<size_t>(columns));
        names.resize(static_cast<size_t>(columns));
        // The names stay valid until the statement is finalised once its first step (which may
        // prepare it again) has run: read on the first row, not on every row.
        bool namesRead = false;
        while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        {
            if (callback == nullptr)
                continue;
            for (int column = 0; column < columns; ++column)
            {
                const auto c = static_cast<size_t>(column);
                texts[c] = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                sizes[c] = sqlite3_column_bytes(raw, column);
                if (!namesRead)
                    names[c] = sqlite3_column_name(raw, column);
            }
            namesRead = true;
            if (callback(user, DatabaseRow(columns, texts.data(), sizes.data(), names.data())) != 0)
                return PresetDatabaseFileFail(db, SQLITE_ABORT, error, "query aborted");
        }
        if (code != SQLITE_DONE)
            return PresetDatabaseFileFail(db, code, error);
    }
    if (valueIndex != values.size())
        return PresetDatabaseFileFail(db, SQLITE_RANGE, error, "more bound values than placeholders");
    return SQLITE_OK;
}

// SQLite opens whatever the path names: a FIFO blocks its open for good, and a link is followed
// to its target, beside which the journal is then written (a link to /dev/zero reads as an
// empty database). Only a regular file in the path's own folder, reached through a link or
// not, or no file at all (a new database) is handed to it; empty when the path may be opened,
// otherwise why not.
std::string WhyNotADatabaseFile(const std::string& file)
{
    struct stat entry = {};
    if (lstat(file.c_str(), &entry) != 0)
        return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
    const bool link = S_ISLNK(entry.st_mode);
    if (link && stat(file.c_str(), &entry) != 0)
        return "it is a link to nothing"; // SQLite would create the file where the link points
    if (!S_ISREG(entry.st_mode))
        return link ? "it is a link to something other than a regular file" : "it is not a regular file";
    if (link)
    {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(file, error);
        const std::filesystem::path folder =
            std::filesystem::canonical(std::filesystem::path(file).parent_path(), error);
        if (error || target.parent_path() != folder)
            return "it is a link into another folder, where its journal would be written";
    }
    return std::string();
}

// A handle with this database's settings, or null with the reason logged. SQLite's own mutex
// is left out: the handle's lock (SqliteHandle) already keeps its users one at a time.
SqliteHandle* OpenHandle(const std::string& file, std::string* why = nullptr)
{
    if (const std::string refused = WhyNotADatabaseFile(file); !refused.empty())
    {
        TLOG(PresetDatabaseFileCategory, CLog::Error, "the preset database " << file << " is not opened: " << refused);
        if (why != nullptr)
            *why = refused;
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (code == SQLITE_OK)
    {
        // The first statement reads the file: a file that is no database fails here.
        code = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;", nullptr,
                            nullptr, nullptr);
    }
    if (code != SQLITE_OK)
    {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        TLOG(PresetDatabaseFileCategory, CLog::Error,
             "could not open the preset database " << file << " (" << code << ", " << message << ")");
        if (why != nullptr)
            *why = message;
        sqlite3_close(db);
        return nullptr;
    }
    return new SqliteHandle(db);
}

// The version of an existing file, read without changing it (the handles of OpenHandle switch
// the journal mode); empty when there is no readable file.
std::optional<int> PeekUserVersion(const std::string& file)
{
    sqlite3* db = nullptr;
    std::optional<int> version;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return version;
}

// Empty when the file cannot be read (busy, locked by another program).
std::optional<int> ReadUserVersion(DatabaseConnection& connection)
{
    return connection.ExecuteScalarChecked("PRAGMA user_version");
}

// The table a creation statement makes: the word before its column list.
std::string CreatedTable(std::string_view statement)
{
    const size_t open = statement.find('(');
    std::string_view head = statement.substr(0, open);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    const size_t space = head.rfind(' ');
    std::string name(space == std::string_view::npos ? head : head.substr(space + 1));
    std::erase(name, '`');
    std::erase(name, '\'');
    return name;
}

// A file without a version may hold tables already (one made before versions were kept):
// the plain statements would fail on those, so tables that exist are left as they are.
bool CreateTables(DatabaseConnection& connection)
{
    ScopedTransaction transaction(connection);
    if (!transaction.Begin())
        return false;
    for (std::string_view statement : PresetDatabase::SqlCreateTables)
    {
        const SqlValues table{CreatedTable(statement)};
        const std::optional<int> present = connection.ExecuteScalarChecked(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", table);
        if (!present)
            return false;
        if (*present != 0)
            continue;
        if (connection.Execute(std::string(statement)) != 0)
            return false;
    }
    if (connection.Execute("PRAGMA user_version = " + std::to_string(PresetDatabaseSchemaVersion)) != 0)
        return false;
    return transaction.Commit();
}
} // namespace

DatabaseEngine MakeSqliteEngine()
{
    DatabaseEngine engine;
    engine.exec = &SqliteExec;
    engine.release = [](char* error) { sqlite3_free(error); };
    engine.second = [](DatabaseHandle handle, const char* database, int, int*, int*) {
        SqliteHandle& own = *HandleOf(handle);
        const std::lock_guard lock(own.lock);
        return sqlite3_wal_checkpoint_v2(own.db, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    };
    engine.lastInsertId = [](DatabaseHandle handle) -> int64_t {
        SqliteHandle& own = *HandleOf(handle);
        const std::lock_guard lock(own.lock);
        return sqlite3_last_insert_rowid(own.db);
    };
    return engine;
}

bool OpenPresetDatabase(DatabaseConnection& connection, const std::filesystem::path& file, std::string* why)
{
    const auto refuse = [why](std::string reason) {
        if (why != nullptr)
            *why = std::move(reason);
        return false;
    };
    if (connection.IsOpen())
        ClosePresetDatabase(connection);
    if (const std::string refused = WhyNotADatabaseFile(file.string()); !refused.empty())
    {
        TLOG(PresetDatabaseFileCategory, CLog::Error,
             "the preset database " << file.string() << " is not opened: " << refused);
        return refuse(refused);
    }
    // A newer program's tables may mean something else: such a file is left as it is.
    std::error_code missing;
    if (std::filesystem::exists(file, missing))
        if (const std::optional<int> version = PeekUserVersion(file.string());
            version && *version > PresetDatabaseSchemaVersion)
        {
            TLOG(PresetDatabaseFileCategory, CLog::Error,
                 "the preset database " << file.string() << " has schema version " << *version
                                        << ", newer than this program's " << PresetDatabaseSchemaVersion
                                        << "; it is not opened");
            return refuse("it has a newer schema version (" + std::to_string(*version) + ")");
        }
    std::string unopened;
    SqliteHandle* db = OpenHandle(file.string(), &unopened);
    if (db == nullptr)
        return refuse(unopened);
    connection.Open(MakeSqliteEngine(), db);
    const std::optional<int> version = ReadUserVersion(connection);
    if (!version)
    {
        TLOG(PresetDatabaseFileCategory, CLog::Error,
             "could not read the schema version of the preset database " << file.string());
        const std::string reason = ErrorOf(connection);
        ClosePresetDatabase(connection);
        return refuse("its schema version cannot be read" + (reason.empty() ? "" : ": " + reason));
    }
    if (*version > PresetDatabaseSchemaVersion)
    {
        TLOG(PresetDatabaseFileCategory, CLog::Error,
             "the preset database " << file.string() << " has schema version " << *version
                                    << ", newer than this program's " << PresetDatabaseSchemaVersion
                                    << "; it is not opened");
        ClosePresetDatabase(connection);
        return refuse("it has a newer schema version (" + std::to_string(*version) + ")");
    }
    if (*version == 0 && !CreateTables(connection))
    {
        TLOG(PresetDatabaseFileCategory, CLog::Error,
             "could not create the tables of the preset database " << file.string());
        const std::string reason = ErrorOf(connection);
        ClosePresetDatabase(connection);
        return refuse("its tables cannot be made" + (reason.empty() ? "" : ": " + reason));
    }
    return true;
}

sqlite3* SqliteConnectionOf(DatabaseHandle handle)
{
    return handle == nullptr ? nullptr : HandleOf(handle)->db;
}

void ClosePresetDatabase(DatabaseConnection& connection)
{
    if (!connection.IsOpen())
        return;
    delete HandleOf(connection.Close());
}

ScopedThreadHandle::ScopedThreadHandle(DatabaseConnection& connection)
    : m_connection(connection)
    , m_thread(std::this_thread::get_id())
{
    if (!connection.IsOpen())
        return;
    std::string file;
    {
        SqliteHandle& shared = *HandleOf(connection.DefaultHandle());
        const std::lock_guard lock(shared.lock);
        const char* name = sqlite3_db_filename(shared.db, "main");
        if (name == nullptr || *name == '\0')
            return;
        file = name;
    }
    m_handle = OpenHandle(file);
    if (m_handle != nullptr)
        connection.RegisterThreadHandle(m_handle);
}

ScopedThreadHandle::~ScopedThreadHandle()
{
    if (m_handle == nullptr)
        return;
    if (std::this_thread::get_id() != m_thread)
        TLOG(PresetDatabaseFileCategory, CLog::Error, "ScopedThreadHandle: ended on a thread other than its own");
    m_connection.UnregisterThreadHandle(m_thread);
    delete HandleOf(m_handle);
}

} // namespace Tarvel::JuceTarvelLib
