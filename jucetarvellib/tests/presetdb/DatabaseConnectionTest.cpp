/*
 * Runs the connection class, the scoped transaction and thread handle, and the opening of
 * presets.db against real SQLite files in temporary folders. Tests of the bare connection plug in
 * a DatabaseEngine made of lambdas, so they need no file; the others go through
 * PresetBrowserModel::OpenDatabase, and some wrap the real engine's exec to count or fail
 * statements. Results are checked three ways: by return code, by the lines a LogCapture collects,
 * and by what is on disk afterwards. A LogCapture is created just before the calls whose log lines
 * matter. Extra threads are joined or waited for before their results are read.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/db/DatabaseConnection.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "rest/presetbrowser/db/PresetDatabaseFile.h"
#include "rest/presets/database/PresetDatabaseSchema.h"

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace
{

// A model on presets.db in a fresh folder, with one table of its own for plain writes.
class OpenDatabase : public testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running, so the tests below can rely on
    // an open connection and an empty Notes table.
    void SetUp() override
    {
        ASSERT_TRUE(model.OpenDatabase(folder.Path()));
        ASSERT_EQ(connection().Execute("CREATE TABLE Notes (text TEXT)"), 0);
    }
    DatabaseConnection& connection() { return model.Connection(); }
    // The table name is pasted into the text because SQL placeholders stand for values and cannot
    // stand for a table.
    int Count(const std::string& table) { return connection().ExecuteScalar("SELECT COUNT(*) FROM " + table); }
    std::string File() const { return (folder.Path() / "presets.db").string(); }

    // Declared before the model on purpose: members are destroyed in reverse order, so the model
    // goes while its folder still stands.
    TempFolder folder{"presetdb"};
    PresetBrowserModel model;
};

// Has the signature of a row callback but leaves only by exception, which is how the test below
// drives the connection's handling of a throwing callback.
int Throw(void*, const DatabaseRow&)
{
    throw std::runtime_error("row callback failed");
}

} // namespace

TEST(DatabaseConnection, ClosedConnectionAnswers57005Silently)
{
    LogCapture log;
    DatabaseConnection connection;
    EXPECT_EQ(connection.Execute("SELECT 1"), 57005);
    // The scalar form has no way to pass on the 57005; a closed connection looks the same as a
    // query that found 0.
    EXPECT_EQ(connection.ExecuteScalar("SELECT 1"), 0);
    connection.CallSecondEntry();
    EXPECT_TRUE(log.lines.empty());
}

// The handles are just addresses of two local ints, which this engine records and does not read
// through. The first call records shared, the one from the registered thread records own, and the
// one after Close records nothing, so exactly two entries are expected. The join comes before the
// next use of the vector, so it needs no lock.
TEST(DatabaseConnection, SecondEntryGetsTheCallingThreadsHandleOnlyWhenOpen)
{
    DatabaseConnection connection;
    std::vector<DatabaseHandle> handles;
    DatabaseEngine engine;
    engine.second = [&](DatabaseHandle handle, const char* text, int number, int* a, int* b) {
        EXPECT_TRUE(text == nullptr && number == 0 && a == nullptr && b == nullptr);
        handles.push_back(handle);
        return 0;
    };
    int shared = 0;
    int own = 0;
    connection.Open(engine, &shared);
    connection.CallSecondEntry();
    std::thread([&] {
        connection.RegisterThreadHandle(&own);
        connection.CallSecondEntry();
        connection.UnregisterThreadHandle();
    }).join();
    connection.Close();
    connection.CallSecondEntry();
    EXPECT_EQ(handles, (std::vector<DatabaseHandle>{&shared, &own}));
}

// Engine stand-in: answers every statement with one code and no message.
TEST(DatabaseConnection, FailureWithoutEngineMessageIsUnknown)
{
    LogCapture log;
    DatabaseConnection connection;
    int released = 0;
    DatabaseEngine engine;
    // The error pointer is left untouched, so the connection has to supply the "Unknown sqlite
    // error" text itself and has nothing to hand to release. The code 19 is returned unchanged to
    // the caller. The null handle given to Open still counts as open: the statement reaches this
    // lambda instead of ending in 57005.
    engine.exec = [](DatabaseHandle, const std::string&, const SqlValues&, DatabaseRowCallback, void*, char**) {
        return 19;
    };
    engine.release = [&](char*) { ++released; };
    connection.Open(engine, nullptr);
    EXPECT_EQ(connection.Execute("UPDATE x SET y = 1"), 19);
    EXPECT_TRUE(log.Contains("database", CLog::Notice, "[execute] UPDATE x SET y = 1"));
    EXPECT_TRUE(log.Contains("database", CLog::Error,
                             "[execute] query failed with error code 19 (Unknown sqlite error): UPDATE x SET y = 1"));
    EXPECT_EQ(released, 0);
}

// Two quotes become four and O'Brien becomes O''Brien. Backslashes, double quotes and the LIKE
// wildcards % and _ pass through as they are, so the result fits inside a single-quoted literal
// but still acts as a pattern in a LIKE.
TEST(DatabaseConnection, EscapeSqlQuotesDoublesQuotesOnly)
{
    EXPECT_EQ(EscapeSqlQuotes("''"), "''''");
    EXPECT_EQ(EscapeSqlQuotes("O'Brien"), "O''Brien");
    EXPECT_EQ(EscapeSqlQuotes("plain %_\\\"text\""), "plain %_\\\"text\"");
    EXPECT_EQ(EscapeSqlQuotes(""), "");
}

TEST_F(OpenDatabase, ScalarsAndTexts)
{
    // The expected values pin down the conversion. No row, NULL, a failed query and a row of two
    // columns all give 0. Text is read as a leading number: ' -12ab' skips the blank and stops at
    // the a, giving -12, while 'x7' has no leading digits and gives 0. With several rows the last
    // one wins, so (3), (9) gives 9.
    const struct
    {
        const char* sql;
        int expected;
    } cases[] = {
        {"SELECT 1 WHERE 0", 0}, {"SELECT '42'", 42},      {"SELECT 1, 2", 0},     {"SELECT NULL", 0},
        {"SELECT 'x7'", 0},      {"SELECT ' -12ab'", -12}, {"VALUES (3), (9)", 9}, {"SELECT * FROM Missing", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connection().ExecuteScalar(c.sql), c.expected) << c.sql;
    EXPECT_EQ(connection().ExecuteText("SELECT ? || 'b'", {std::string("a")}), "ab");
    // Rows are flattened into one list and NULLs are left out: (1, NULL), (2, 'x') gives three
    // texts, not four. A caller that counts on a fixed number of texts per row must not select
    // columns that can be NULL.
    EXPECT_EQ(connection().ExecuteTexts("VALUES (1, NULL), (2, 'x')"), (std::vector<std::string>{"1", "2", "x"}));
}

TEST_F(OpenDatabase, ValuesMustMatchThePlaceholders)
{
    LogCapture log;
    EXPECT_NE(connection().Execute("INSERT INTO Notes (text) VALUES (?)"), 0);
    EXPECT_NE(connection().Execute("INSERT INTO Notes (text) VALUES (?)", {std::string("a"), std::string("b")}), 0);
    EXPECT_TRUE(log.Contains("fewer bound values than placeholders"));
    EXPECT_TRUE(log.Contains("more bound values than placeholders"));
    // Several statements in one text take their values in turn.
    EXPECT_EQ(connection().Execute("INSERT INTO Notes (text) VALUES (?); INSERT INTO Notes (text) VALUES (?, ?)",
                                   {std::string("a"), std::string("b"), std::string("c")}),
              SQLITE_ERROR);
    EXPECT_EQ(connection().Execute("INSERT INTO Notes (text) VALUES (?); INSERT INTO Notes (text) VALUES (?)",
                                   {std::string("a"), std::string("b")}),
              0);
    // Accounts for every insert above. The two calls with a wrong number of values wrote nothing.
    // In the third call the first statement wrote its a before the second failed, having two
    // values for one column, and that row stays because no transaction surrounds the text. The
    // last call added a and b.
    EXPECT_EQ(connection().ExecuteTexts("SELECT text FROM Notes"), (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(OpenDatabase, BusyStatementIsSentFourTimesFiftyMillisecondsApart)
{
    // A second connection to the same file holds the write lock, so the insert below meets a real
    // SQLITE_BUSY, code 5, and not a simulated one.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    DatabaseEngine counting = connection().Engine();
    int calls = 0;
    // The original exec is copied into the lambda before the assignment replaces it. Reading
    // counting.exec from inside the lambda instead would call the lambda itself without end.
    counting.exec = [&calls, exec = counting.exec](DatabaseHandle handle, const std::string& sql,
                                                   const SqlValues& values, DatabaseRowCallback callback, void* user,
                                                   char** error) {
        ++calls;
        return exec(handle, sql, values, callback, user, error);
    };
    connection().SetEngine(counting);

    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection().Execute("INSERT INTO Notes (text) VALUES ('x')"), 5);
    // Four sends have three pauses between them, 3 * 50 = 150 ms. Only the lower bound is checked,
    // as a loaded machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(log.Contains("database", CLog::Error, "[execute] query failed with error code 5 (database is locked)"));

    // Free again after the other side commits: one call.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    calls = 0;
    EXPECT_EQ(connection().Execute("INSERT INTO Notes (text) VALUES ('x')"), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(OpenDatabase, ThrowingRowCallbackIsLoggedAndTheStatementEnded)
{
    connection().Execute("INSERT INTO Notes (text) VALUES ('a'), ('b')");
    LogCapture log;
    // The exception must not travel out through Execute: it is turned into result 1, and since
    // SQLite itself reported no error the log falls back to the unknown-error text.
    EXPECT_EQ(connection().Execute("SELECT text FROM Notes", &Throw, nullptr), 1);
    EXPECT_TRUE(log.Contains("database", CLog::Notice, "[execute] PREVIOUS CMD THROW"));
    EXPECT_TRUE(log.Contains("database", CLog::Error, "query failed with error code 1 (Unknown sqlite error)"));
    // No statement is left running on the handle (the kept ones are reset), and the next one works.
    sqlite3* db = SqliteConnectionOf(connection().DefaultHandle());
    // Passing nullptr asks SQLite for the first prepared statement on the handle, and each further
    // call for the one after it. A statement counts as busy when it has been stepped and neither
    // finished nor been reset.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db, statement))
        EXPECT_FALSE(sqlite3_stmt_busy(statement)) << sqlite3_sql(statement);
    // SQLite refuses to drop a table while a SELECT on it is still running, so this also shows
    // that the interrupted query was ended.
    EXPECT_EQ(connection().Execute("DROP TABLE Notes"), 0);
}

// Counts every statement prepared and not yet finalised on the default handle, including those
// kept from earlier calls. Callers therefore compare with an earlier count or an upper limit, not
// with an exact number.
int StatementCount(DatabaseConnection& connection)
{
    int count = 0;
    sqlite3* db = SqliteConnectionOf(connection.DefaultHandle());
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db, statement))
        ++count;
    return count;
}

struct NestedRun
{
    DatabaseConnection* connection;
    std::vector<std::string> seen;
};

// Runs the same text again for each row it is given.
int RunAgainPerRow(void* user, const DatabaseRow& row)
{
    // The user pointer passed to Execute comes back here untyped, so this callback may only be
    // used with a NestedRun that outlives the call.
    auto& run = *static_cast<NestedRun*>(user);
    run.seen.push_back(std::string(row.Text(0)) + ":" +
                       run.connection->ExecuteText("SELECT text FROM Notes WHERE rowid = ?", {int64_t{2}}));
    return 0;
}

TEST_F(OpenDatabase, AKeptStatementRunsAgainWithItsNewValuesAndNotWhileInUse)
{
    connection().Execute("INSERT INTO Notes (text) VALUES ('a'), ('b'), ('c')");
    const std::string byRow = "SELECT text FROM Notes WHERE rowid = ?";
    // Taken after the insert, so that anything kept for that text is already counted. The three
    // lookups with values 1, 2 and 3 share one text and may add just one statement.
    const int before = StatementCount(connection());
    for (int64_t row = 1; row <= 3; ++row)
        EXPECT_EQ(connection().ExecuteText(byRow, {row}), std::string(1, static_cast<char>('a' + row - 1)));
    EXPECT_EQ(StatementCount(connection()), before + 1);

    // The text run from its own row callback gets a statement of its own.
    NestedRun run{&connection(), {}};
    EXPECT_EQ(connection().Execute(byRow, {int64_t{1}}, &RunAgainPerRow, &run), 0);
    // The outer query matches only row 1 and the callback looks up row 2, hence the single entry
    // a:b. Sharing one statement would rebind and reset the outer query in the middle of its row.
    EXPECT_EQ(run.seen, (std::vector<std::string>{"a:b"}));

    // A table made again under a kept statement: the statement reads the new table.
    ASSERT_EQ(connection().Execute("DROP TABLE Notes"), 0);
    ASSERT_EQ(connection().Execute("CREATE TABLE Notes (id INTEGER, text TEXT)"), 0);
    // The id column is a plain INTEGER and not a primary key, so it is separate from the rowid:
    // this row has id 7 but rowid 1, and the lookup by rowid 1 finds it. The text has also moved
    // from the first column to the second, so a statement still tied to the old layout would not
    // return it.
    connection().Execute("INSERT INTO Notes (id, text) VALUES (7, 'new')");
    EXPECT_EQ(connection().ExecuteText(byRow, {int64_t{1}}), "new");

    // Texts with values pasted in do not grow the kept statements without end.
    for (int i = 0; i < 1000; ++i)
        connection().ExecuteScalar("SELECT " + std::to_string(i));
    // A thousand different texts were run, so staying within 200 means that old statements are let
    // go. The limit is an upper bound for the test, not the exact number kept.
    EXPECT_LE(StatementCount(connection()), 200);
}

// The default handle serves every thread without a handle of its own: its lock keeps their
// statements apart (this is what the thread sanitizer build checks).
TEST_F(OpenDatabase, ThreadsSharingTheDefaultHandleEachGetTheirOwnRows)
{
    constexpr int Threads = 4;
    constexpr int Rows = 200;
    std::vector<std::thread> workers;
    // One slot per thread: each worker writes only its own element, so the counters need no lock,
    // and they are read after all joins.
    std::vector<int> wrong(Threads, 0);
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < Rows; ++i)
            {
                // The text is unique across threads and rounds, such as 2-17 for thread 2 in round
                // 17. A row that belongs to another thread, or a lookup that fails, therefore
                // shows up as a mismatch.
                const std::string text = std::to_string(t) + "-" + std::to_string(i);
                connection().Execute("INSERT INTO Notes (text) VALUES (?)", {text});
                if (connection().ExecuteText("SELECT text FROM Notes WHERE text = ?", {text}) != text)
                    ++wrong[static_cast<size_t>(t)];
                connection().CallSecondEntry();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(Threads, 0));
    EXPECT_EQ(Count("Notes"), Threads * Rows);
}

TEST_F(OpenDatabase, TransactionsDoNotNestAndRollBackWhatWasNotCommitted)
{
    LogCapture log;
    {
        ScopedTransaction outer(connection());
        ASSERT_TRUE(outer.Begin());
        connection().Execute("INSERT INTO Notes (text) VALUES ('outer')");
        {
            ScopedTransaction inner(connection());
            EXPECT_FALSE(inner.Begin());
            // The inner object began nothing, so this row lands in the outer transaction. Neither
            // the refused Commit nor the end of the inner scope may roll it back, which is why two
            // rows are counted after the outer commit.
            connection().Execute("INSERT INTO Notes (text) VALUES ('inner')");
            EXPECT_FALSE(inner.Commit());
        }
        EXPECT_TRUE(log.Contains("database", CLog::Error,
                                 "ScopedTransaction: could not begin a transaction on this connection."));
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Count("Notes"), 2);

    {
        ScopedTransaction transaction(connection());
        ASSERT_TRUE(transaction.Begin());
        connection().Execute("INSERT INTO Notes (text) VALUES ('kept')");
        // Makes 'kept' permanent and opens a new transaction at once. The scope then ends without
        // a Commit, so only 'dropped' is rolled back.
        transaction.CommitAndBegin();
        connection().Execute("INSERT INTO Notes (text) VALUES ('dropped')");
    }
    EXPECT_EQ(connection().ExecuteTexts("SELECT text FROM Notes ORDER BY rowid"),
              (std::vector<std::string>{"outer", "inner", "kept"}));

    // A later transaction on the same handle begins again.
    ScopedTransaction again(connection());
    EXPECT_TRUE(again.Begin());
    EXPECT_TRUE(again.Commit());
}

TEST_F(OpenDatabase, FailedBeginRecordsNoTransaction)
{
    DatabaseEngine normal = connection().Engine();
    DatabaseEngine failingBegin = normal;
    failingBegin.exec = [exec = normal.exec](DatabaseHandle handle, const std::string& sql, const SqlValues& values,
                                             DatabaseRowCallback callback, void* user, char** error) {
        // Fails exactly the text "BEGIN" and passes everything else on, so this test depends on
        // the transaction sending that very text.
        return sql == "BEGIN" ? SQLITE_IOERR : exec(handle, sql, values, callback, user, error);
    };
    connection().SetEngine(failingBegin);
    {
        ScopedTransaction transaction(connection());
        EXPECT_FALSE(transaction.Begin());
        // With no transaction open, SQLite commits this insert by itself. The row must survive the
        // end of the scope, and the Begin after the normal engine is restored must work, which it
        // would not if the failed attempt had been recorded as running.
        connection().Execute("INSERT INTO Notes (text) VALUES ('autocommitted')");
    }
    connection().SetEngine(normal);
    EXPECT_EQ(Count("Notes"), 1);
    ScopedTransaction transaction(connection());
    EXPECT_TRUE(transaction.Begin());
}

TEST_F(OpenDatabase, ThreadWithoutAHandleOfItsOwnBeginsNoTransaction)
{
    LogCapture log;
    ScopedTransaction mine(connection());
    ASSERT_TRUE(mine.Begin());
    // Both flags start at the opposite of what is expected, so a worker that never sets them fails
    // the test.
    bool shared = true;
    bool own = false;
    std::thread worker([&] {
        ScopedTransaction onShared(connection());
        shared = onShared.Begin();
        // From here on the worker has its own handle, so its transaction is independent of the one
        // still open on the default handle. The transaction is declared after the handle and so
        // ends before it.
        ScopedThreadHandle handle(connection());
        ScopedTransaction onOwn(connection());
        own = handle.IsOpen() && onOwn.Begin() && onOwn.Commit();
    });
    worker.join();
    EXPECT_FALSE(shared);
    EXPECT_TRUE(own);
    EXPECT_TRUE(mine.Commit());
}

TEST(PresetDatabaseFile, FreshFileGetsItsTablesOnceAndAReopenRunsNone)
{
    TempFolder folder("presetdb");
    {
        PresetBrowserModel model;
        ASSERT_TRUE(model.OpenDatabase(folder.Path()));
        EXPECT_EQ(model.ReferencePath(), (folder.Path() / "presets.db").generic_string());
        // The inner scope destroys the first model before the file is opened again, so the second
        // half sees what was really stored in the file. The version is stored as well;
        // foreign_keys is a setting of each connection, and 0 means SQLite does not enforce
        // references between the tables.
        EXPECT_EQ(model.Connection().ExecuteScalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"),
                  static_cast<int>(PresetDatabase::TableCount));
        EXPECT_EQ(model.Connection().ExecuteScalar("PRAGMA user_version"), 1);
        EXPECT_EQ(model.Connection().ExecuteText("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(model.Connection().ExecuteScalar("PRAGMA foreign_keys"), 0);
        model.SelectOrInsertPack("Kept", false);
    }
    LogCapture log;
    PresetBrowserModel model;
    ASSERT_TRUE(model.OpenDatabase(folder.Path()));
    EXPECT_FALSE(log.Contains(CLog::Error, ""));
    EXPECT_FALSE(log.Contains("CREATE TABLE"));
    EXPECT_EQ(model.GetPackKey("Kept", false), "1");
}

TEST(PresetDatabaseFile, TablesWithoutAVersionAreKept)
{
    TempFolder folder("presetdb");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.Path() / "presets.db").c_str(), &db), SQLITE_OK);
        // The statements are string_views, which need not end in a null character, while
        // sqlite3_exec needs a C string; hence the copy. No version is set here, so the file keeps
        // SQLite's default user_version of 0 until the model opens it and raises it to 1.
        for (std::string_view statement : PresetDatabase::SqlCreateTables)
            ASSERT_EQ(sqlite3_exec(db, std::string(statement).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_exec(db, "INSERT INTO Genres (name) VALUES ('Old')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    LogCapture log;
    PresetBrowserModel model;
    ASSERT_TRUE(model.OpenDatabase(folder.Path()));
    EXPECT_FALSE(log.Contains(CLog::Error, ""));
    EXPECT_EQ(model.Connection().ExecuteText("SELECT name FROM Genres"), "Old");
    EXPECT_EQ(model.Connection().ExecuteScalar("PRAGMA user_version"), 1);
}

TEST(PresetDatabaseFile, ANewerSchemaVersionIsRefusedAndLeftAsItIs)
{
    TempFolder folder("presetdb");
    const std::filesystem::path file = folder.Path() / "presets.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Later (x); PRAGMA user_version = 2;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Reads the whole file anew on each call, so the same lambda gives the state before and after
    // the refused open. Switching to WAL would rewrite the file header and show up in this
    // comparison.
    const auto bytes = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    LogCapture log;
    PresetBrowserModel model;
    EXPECT_FALSE(model.OpenDatabase(folder.Path()));
    EXPECT_TRUE(log.Contains("database", CLog::Error, "has schema version 2, newer than this program's 1"));
    EXPECT_FALSE(model.Connection().IsOpen());
    EXPECT_EQ(bytes(), before) << "not even the journal mode changed";
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "presets.db-wal"));
}

// SQLite would block for good on a FIFO's open, and follows a link to write its journal beside
// the target: only a regular file reaches it. The targets lie in the test's own folder, never
// in the system's /dev.
TEST(PresetDatabaseFile, OnlyARegularFileIsOpenedAndNothingIsWrittenBesideALinksTarget)
{
    TempFolder folder("presetdb");
    const std::filesystem::path target = folder.Path() / "target";
    const std::filesystem::path presets = folder.Path() / "presets";
    const std::filesystem::path file = presets / "presets.db";
    const auto fifo = [](const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; };
    // A character device of its own (the null device's numbers): making one needs root.
    const auto device = [](const std::filesystem::path& path) {
        return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    };
    const struct
    {
        const char* label;
        std::function<bool(const std::filesystem::path&)> make; // at target; false: cannot here
        bool linked;                                            // presets.db links to target
        const char* reason;
    } cases[] = {
        {"a FIFO", fifo, false, "it is not a regular file"},
        {"a link to a FIFO", fifo, true, "it is a link to something other than a regular file"},
        {"a link to a character device", device, true, "it is a link to something other than a regular file"},
        {"a link to a folder", [](const auto& path) { return std::filesystem::create_directory(path); }, true,
         "it is a link to something other than a regular file"},
        {"a link to nothing", [](const auto&) { return true; }, true, "it is a link to nothing"},
        {"a link to a regular file in another folder",
         [](const auto& path) { return static_cast<bool>(std::ofstream(path)); }, true,
         "it is a link into another folder, where its journal would be written"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Deleting the folder removes a link in it but not what the link points to, so the target
        // of the previous case has to be deleted separately.
        std::filesystem::remove_all(presets);
        std::filesystem::remove_all(target);
        std::filesystem::create_directory(presets);
        // An unlinked case puts the special file at presets.db itself; a linked one puts it at
        // target and adds the link afterwards.
        const std::filesystem::path made = c.linked ? target : file;
        if (!c.make(made))
        {
            std::cout << "left out (needs root): " << c.label << std::endl;
            continue;
        }
        if (c.linked)
            std::filesystem::create_symlink(target, file);
        LogCapture log;
        PresetBrowserModel model;
        // The open runs on a thread of its own so that one stuck on a FIFO becomes a failure after
        // 30 seconds rather than a test that hangs.
        auto opened = std::async(std::launch::async, [&] { return model.OpenDatabase(presets); });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            // A writer lets the blocked open go on, so the test ends with its failure.
            const int writer = open(made.c_str(), O_WRONLY | O_NONBLOCK);
            // Opening a FIFO for writing without blocking fails when no reader is waiting, so the
            // descriptor can be negative and must not be closed then.
            if (writer >= 0)
                close(writer);
            ADD_FAILURE() << "the open waits on the FIFO";
        }
        EXPECT_FALSE(opened.get());
        EXPECT_FALSE(model.Connection().IsOpen());
        EXPECT_TRUE(log.Contains("database", CLog::Error, "is not opened: " + std::string(c.reason))) << c.reason;
        for (const char* suffix : {"-journal", "-wal", "-shm"})
        {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / ("target" + std::string(suffix)))) << suffix;
            EXPECT_FALSE(std::filesystem::exists(presets / ("presets.db" + std::string(suffix)))) << suffix;
        }
        if (c.linked)
        {
            // The target must still exist in every linked case except the dangling link, where it
            // must still be absent: an open that followed that link could have created the file.
            EXPECT_EQ(std::filesystem::exists(target), std::string(c.label) != "a link to nothing")
                << "nothing is made where a link points";
        }
    }

    // A link to a database beside it opens: its journal goes into the same folder.
    std::filesystem::remove_all(presets);
    std::filesystem::create_directory(presets);
    std::ofstream(presets / "kept.db").close();
    // A relative link is resolved from the folder it lies in, so this one points to
    // presets/kept.db.
    std::filesystem::create_symlink("kept.db", file);
    PresetBrowserModel model;
    EXPECT_TRUE(model.OpenDatabase(presets));
    // Checked while the model is still open, because SQLite normally deletes the WAL file when the
    // last connection closes. Its name follows the link's target and not presets.db.
    EXPECT_TRUE(std::filesystem::exists(presets / "kept.db-wal"));
}

TEST_F(OpenDatabase, ACheckedScalarTellsAFailureFromZero)
{
    LogCapture log;
    // The result is an optional, and an empty one does not equal 0, so this shows that the query
    // ran and counted nothing. The missing table below gives the empty optional instead.
    EXPECT_EQ(connection().ExecuteScalarChecked("SELECT COUNT(*) FROM Genres WHERE name = 'none'"), 0);
    EXPECT_EQ(connection().ExecuteScalarChecked("SELECT 42"), 42);
    EXPECT_EQ(connection().ExecuteScalarChecked("SELECT key_id FROM NoSuchTable"), std::nullopt);
    EXPECT_EQ(connection().ExecuteScalar("SELECT key_id FROM NoSuchTable"), 0) << "the plain form keeps its 0";
}

TEST(PresetDatabaseFile, CorruptFileLeavesTheConnectionClosed)
{
    TempFolder folder("presetdb");
    // SQLite does not look at the content when it opens a file, only when the first statement
    // reads it. The refusal therefore has to come from the steps after the plain open, and the
    // connection must be closed again, as the 57005 below shows.
    std::ofstream(folder.Path() / "presets.db") << std::string(4096, 'x');
    LogCapture log;
    PresetBrowserModel model;
    EXPECT_FALSE(model.OpenDatabase(folder.Path()));
    EXPECT_TRUE(log.Contains("database", CLog::Error, "could not open the preset database"));
    EXPECT_FALSE(model.Connection().IsOpen());
    EXPECT_EQ(model.Connection().Execute("SELECT 1"), 57005);
}

// The schema's own rules, through the connection on the opened file.
TEST_F(OpenDatabase, PlainCreationStatementsFailOnAnExistingFileAndAreLogged)
{
    LogCapture log;
    int failed = 0;
    for (std::string_view statement : PresetDatabase::SqlCreateTables)
    {
        const int result = connection().Execute(std::string(statement));
        const bool plain = statement.find("IF NOT EXISTS") == std::string_view::npos;
        EXPECT_EQ(result != 0, plain) << statement;
        // The comparison adds 1 for each statement that failed. Those with IF NOT EXISTS succeed
        // on the existing tables, so the total is the number of plain statements, which changes
        // whenever one is added to the schema or switches form.
        failed += result != 0;
    }
    EXPECT_EQ(failed, 9);
    EXPECT_TRUE(log.Contains("database", CLog::Error, "already exists"));

    // Names only six columns. The values read back next come from the defaults in the schema, for
    // example 10000 for featured_idx.
    connection().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('p', 1, 1, 1, '/p', '0')");
    EXPECT_EQ(connection().ExecuteTexts("SELECT instrument_variation_key_id, featured_idx, "
                                        "instrument_variation_part1_key_id, instrument_variation_part2_key_id, "
                                        "favorite, mode, hide_in_browser, artist, comment = '' FROM Preset_Id"),
              (std::vector<std::string>{"1", "10000", "1", "1", "0", "0", "0", "0", "1"}));
    // Uniqueness covers name and factory together: P may exist once with factory 1 and once with
    // 0, but a second P with factory 1 is refused.
    EXPECT_EQ(connection().Execute("INSERT INTO Packs (name, factory) VALUES ('P', 1), ('P', 0)"), 0);
    EXPECT_NE(connection().Execute("INSERT INTO Packs (name, factory) VALUES ('P', 1)"), 0);
}
