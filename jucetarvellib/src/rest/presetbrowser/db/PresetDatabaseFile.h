#pragma once

// The preset database on SQLite: opens "presets.db" in the presets folder for a connection,
// installs the engine entries (prepare, bind and step; sqlite3_free; a passive WAL checkpoint;
// the last inserted row's key) and sets up the tables of a new file. Handles are opened in WAL
// mode with synchronous NORMAL and foreign keys off, and without a busy timeout: the connection
// retries busy statements itself. Each handle has a lock that keeps its users one thread at a time (SQLite's own mutex is
// not used), and keeps the prepared statement of every single-statement text run on it for the
// next run of the same text.

#include "DatabaseConnection.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

struct sqlite3;

namespace Tarvel::JuceTarvelLib
{

inline constexpr std::string_view PresetDatabaseFileName = "presets.db";
// PRAGMA user_version of a file whose tables this code created.
inline constexpr int PresetDatabaseSchemaVersion = 1;

// The engine entries over SQLite, for any handle opened by this file.
DatabaseEngine MakeSqliteEngine();

// Opens the file (created when missing) as the connection's default handle, owned by the
// calling thread. A fresh file (user_version 0) gets every table in one transaction and then
// the schema version; an existing one runs no creation statement. False, with the reason
// logged and the connection left closed, when the file cannot be opened, is no database, its
// version cannot be read, or it carries a newer schema version than this code's (such a file is
// left untouched). why, when given, receives the reason.
bool OpenPresetDatabase(DatabaseConnection& connection, const std::filesystem::path& file, std::string* why = nullptr);
// Closes the default handle; thread handles must have gone before.
void ClosePresetDatabase(DatabaseConnection& connection);
// The SQLite connection behind a handle opened by this file (tests look at its statements).
sqlite3* SqliteConnectionOf(DatabaseHandle handle);

// A handle of its own for the calling thread while the object lives: a worker that writes
// (a folder scan, a playlist import) opens one so that its statements and transactions stay
// apart from every other thread's. A stack object of that thread.
class ScopedThreadHandle
{
public:
    explicit ScopedThreadHandle(DatabaseConnection& connection);
    ScopedThreadHandle(const ScopedThreadHandle&) = delete;
    ScopedThreadHandle& operator=(const ScopedThreadHandle&) = delete;
    ~ScopedThreadHandle();

    // False when the connection is closed or the file could not be opened again; the thread
    // then has no handle of its own.
    bool IsOpen() const { return m_handle != nullptr; }

private:
    DatabaseConnection& m_connection;
    DatabaseHandle m_handle = nullptr;
    std::thread::id m_thread;
};

} // namespace Tarvel::JuceTarvelLib
