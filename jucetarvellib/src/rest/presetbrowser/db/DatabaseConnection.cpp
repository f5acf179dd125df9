/*
 * Runs SQL through a replaceable engine, on the handle registered for the calling thread or else
 * on the default one. The Execute overloads feed rows to a callback, and the scalar and text
 * variants collect them through small callbacks of their own. Handles are only borrowed: Close and
 * UnregisterThreadHandle give them back to the caller. ScopedTransaction allows one open
 * transaction per handle, tracked in a map under the transaction mutex, and rolls back in its
 * destructor what was not committed.
 */
#include "DatabaseConnection.h"

#include "CLog.h"

#include <charconv>
#include <sstream>

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr const char* Category = "database";

// Digits only: a sign, a blank or an empty text gives false.
bool IsDecimal(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// std::stoi's reading: optional blanks and sign, then leading digits; 0 when there are none or
// the number does not fit.
int ReadLeadingInt(std::string_view text)
{
    // from_chars skips neither blanks nor a plus sign, so both are passed over here; it reads a
    // minus sign itself. " +42abc" gives 42, "-7" gives -7, and "abc" or "99999999999" gives 0.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

// The target of the three row callbacks below: the first two overwrite text, the third appends to
// texts.
struct TextCollector
{
    std::string text;
    std::vector<std::string> texts;
};

// Each row overwrites the one before, so the last row wins. Rows with more than one column are
// ignored.
int KeepLastSingleColumn(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 1)
        static_cast<TextCollector*>(user)->text.assign(row.Text(0));
    return 0;
}

int KeepLastFirstColumn(void* user, const DatabaseRow& row)
{
    if (row.Columns() >= 1)
        static_cast<TextCollector*>(user)->text.assign(row.Text(0));
    return 0;
}

// Values arrive row by row, left to right. Nulls are left out, so a position in the list does not
// tell the column once a row holds a null.
int KeepEveryColumn(void* user, const DatabaseRow& row)
{
    for (int column = 0; column < row.Columns(); ++column)
    {
        if (!row.IsNull(column))
            static_cast<TextCollector*>(user)->texts.emplace_back(row.Text(column));
    }
    return 0;
}
} // namespace

// Gives an integer for a decimal key that fits 64 bits, otherwise the text unchanged. "42" becomes
// 42 and "007" becomes 7, while "-5", "12a" and "9223372036854775808" stay text.
SqlValue KeyValue(std::string_view keyText)
{
    if (IsDecimal(keyText))
    {
        int64_t key = 0;
        const auto [end, error] = std::from_chars(keyText.data(), keyText.data() + keyText.size(), key);
        if (error == std::errc{} && end == keyText.data() + keyText.size())
            return key;
    }
    return std::string(keyText);
}

// The default wait between busy retries is a real sleep, which blocks the calling thread.
DatabaseConnection::DatabaseConnection()
    : m_sleepUntil([](std::chrono::steady_clock::time_point until) { std::this_thread::sleep_until(until); })
{
}

// The calling thread is recorded as the owner, so Open belongs on the thread that will use the
// default handle for transactions.
void DatabaseConnection::Open(DatabaseEngine engine, DatabaseHandle defaultHandle)
{
    m_engine = std::move(engine);
    m_defaultHandle = defaultHandle;
    m_owner = std::this_thread::get_id();
    m_open = true;
}

// The default handle is returned, not closed. Handles registered by threads stay in their map and
// have to be unregistered separately.
DatabaseHandle DatabaseConnection::Close()
{
    m_open = false;
    const DatabaseHandle handle = m_defaultHandle;
    m_defaultHandle = nullptr;
    std::lock_guard lock(m_transactionMutex);
    m_openTransactions.erase(handle);
    return handle;
}

void DatabaseConnection::RegisterThreadHandle(DatabaseHandle handle)
{
    std::lock_guard lock(m_handleMutex);
    m_threadHandles[std::this_thread::get_id()] = handle;
}

DatabaseHandle DatabaseConnection::UnregisterThreadHandle()
{
    return UnregisterThreadHandle(std::this_thread::get_id());
}

DatabaseHandle DatabaseConnection::UnregisterThreadHandle(std::thread::id thread)
{
    DatabaseHandle handle = nullptr;
    {
        // The handle lock ends with this block, before the transaction lock is taken. Begin takes
        // them the other way round, running Execute under the transaction lock, so holding both
        // here could deadlock.
        std::lock_guard lock(m_handleMutex);
        const auto found = m_threadHandles.find(thread);
        if (found == m_threadHandles.end())
            return nullptr;
        handle = found->second;
        m_threadHandles.erase(found);
    }
    std::lock_guard lock(m_transactionMutex);
    m_openTransactions.erase(handle);
    return handle;
}

DatabaseHandle DatabaseConnection::GetThreadHandle() const
{
    std::lock_guard lock(m_handleMutex);
    const auto found = m_threadHandles.find(std::this_thread::get_id());
    return found == m_threadHandles.end() ? m_defaultHandle : found->second;
}

bool DatabaseConnection::HasOwnHandle() const
{
    std::lock_guard lock(m_handleMutex);
    return m_threadHandles.count(std::this_thread::get_id()) != 0;
}

int DatabaseConnection::Execute(const std::string& sql, DatabaseRowCallback callback, void* user)
{
    static const SqlValues none;
    return Execute(sql, none, callback, user);
}

// Returns 0 on success, ClosedResult when not open, else the engine's error code. An exception
// from the engine call is logged and does not reach the caller.
int DatabaseConnection::Execute(const std::string& sql, const SqlValues& values, DatabaseRowCallback callback,
                                void* user)
{
    if (!m_open)
        return ClosedResult;
    TLOG(Category, CLog::Notice, "[execute] " << sql);

    // Starts as a failure, so an exception in the first call is not taken for success.
    int result = 1;
    char* error = nullptr;
    try
    {
        result = m_engine.exec(GetThreadHandle(), sql, values, callback, user, &error);
        // At most BusyRetries further runs follow the first, with a pause before each. Any result
        // other than busy ends the loop.
        for (int retry = 0; result == BusyResult && retry < BusyRetries; ++retry)
        {
            m_sleepUntil(std::chrono::steady_clock::now() + BusyPause);
            // The message of the failed run is released before the next run can overwrite the
            // pointer, which would leak it.
            if (error != nullptr)
            {
                m_engine.release(error);
                error = nullptr;
            }
            result = m_engine.exec(GetThreadHandle(), sql, values, callback, user, &error);
        }
    }
    catch (...)
    {
        TLOG(Category, CLog::Notice, "[execute] PREVIOUS CMD THROW");
    }

    if (result != 0)
    {
        std::string message = "Unknown sqlite error";
        if (error != nullptr)
            message = error;
        TLOG(Category, CLog::Error,
             "[execute] query failed with error code " << result << " (" << message << "): " << sql);
    }
    if (error != nullptr)
        m_engine.release(error);
    return result;
}

// A failed statement and a real 0 look the same here; ExecuteScalarChecked tells them apart.
int DatabaseConnection::ExecuteScalar(const std::string& sql, const SqlValues& values)
{
    return ExecuteScalarChecked(sql, values).value_or(0);
}

// Null only when the statement fails. A statement that gives no row leaves the text empty and
// reads as 0.
std::optional<int> DatabaseConnection::ExecuteScalarChecked(const std::string& sql, const SqlValues& values)
{
    TextCollector collector;
    if (Execute(sql, values, &KeepLastSingleColumn, &collector) != 0)
        return std::nullopt;
    return ReadLeadingInt(collector.text);
}

std::string DatabaseConnection::ExecuteText(const std::string& sql, const SqlValues& values)
{
    TextCollector collector;
    Execute(sql, values, &KeepLastFirstColumn, &collector);
    // A member of a local object is not moved implicitly on return, so std::move avoids a copy.
    return std::move(collector.text);
}

// The result code is dropped, so a statement that fails midway returns the values collected so
// far.
std::vector<std::string> DatabaseConnection::ExecuteTexts(const std::string& sql, const SqlValues& values)
{
    TextCollector collector;
    Execute(sql, values, &KeepEveryColumn, &collector);
    return std::move(collector.texts);
}

void DatabaseConnection::CallSecondEntry()
{
    if (m_open && m_engine.second)
        m_engine.second(GetThreadHandle(), nullptr, 0, nullptr, nullptr);
}

// The handle is the calling thread's, so ask on the thread that ran the INSERT.
int64_t DatabaseConnection::LastInsertId() const
{
    if (!m_open || !m_engine.lastInsertId)
        return 0;
    return m_engine.lastInsertId(GetThreadHandle());
}

bool ScopedTransaction::Begin()
{
    DatabaseConnection& connection = m_connection;
    const DatabaseHandle handle = connection.GetThreadHandle();
    // The default handle's transaction would take in the statements of every thread without a
    // handle of its own, and a rollback would drop them: only the owning thread begins one there.
    if (!connection.OwnsDefaultHandle() && !connection.HasOwnHandle())
    {
        TLOG(Category, CLog::Error,
             "ScopedTransaction: a thread without a handle of its own cannot begin a transaction.");
        return false;
    }
    // Held from the check to the map entry, so two threads cannot both find the handle free.
    // Execute does not take this mutex itself.
    std::lock_guard lock(connection.m_transactionMutex);
    if (connection.m_openTransactions.count(handle) == 0)
    {
        // Only a BEGIN that ran opens anything to commit or roll back.
        if (connection.Execute("BEGIN") != 0)
            return false;
        connection.m_openTransactions[handle] = true;
        m_handle = handle;
        m_began = true;
        return true;
    }
    TLOG(Category, CLog::Error, "ScopedTransaction: could not begin a transaction on this connection.");
    return false;
}

// Execute picks the handle by calling thread, so a transaction must end on the thread that began
// it. After a failed COMMIT m_done stays false, and the destructor still rolls back.
bool ScopedTransaction::Commit()
{
    // Without an open transaction this reports the last outcome, such as the one CommitAndBegin
    // stored when its BEGIN failed.
    if (!m_began)
        return m_done;
    int result = 0;
    {
        std::lock_guard lock(m_connection.m_transactionMutex);
        result = m_connection.Execute("COMMIT");
        m_connection.m_openTransactions.erase(m_handle);
    }
    m_done = result == 0;
    return m_done;
}

// Saves the work so far and goes on in a new transaction. The map entry stays in place between the
// two, so the handle remains taken.
void ScopedTransaction::CommitAndBegin()
{
    if (!m_began)
        return;
    std::lock_guard lock(m_connection.m_transactionMutex);
    const int committed = m_connection.Execute("COMMIT");
    if (m_connection.Execute("BEGIN") != 0)
    {
        // Nothing is open any more: nothing to commit or roll back later.
        m_connection.m_openTransactions.erase(m_handle);
        m_began = false;
        m_done = committed == 0;
        return;
    }
    // The new transaction is not committed yet, so the destructor must roll it back unless Commit
    // follows.
    m_done = false;
}

ScopedTransaction::~ScopedTransaction()
{
    if (!m_began || m_done)
        return;
    std::lock_guard lock(m_connection.m_transactionMutex);
    m_connection.Execute("ROLLBACK");
    m_connection.m_openTransactions.erase(m_handle);
}

// Doubles each single quote, as SQL string literals require: it's becomes it''s. The surrounding
// quotes are left to the caller.
std::string EscapeSqlQuotes(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (char c : text)
    {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

} // namespace Tarvel::JuceTarvelLib
