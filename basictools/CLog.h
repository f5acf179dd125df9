#pragma once

#include "CSingleton.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <string_view>

// The process-wide logger. Silent until InitLog configures it. Call sites ask
// IsEnabled first and build their message only when it says yes. Any thread may log.
//
// Locks: m_mutex guards the category table (and is held by InitLog's caller);
// m_writeMutex guards everything a line touches on its way out (the other settings,
// standard output, the attached output). Order: m_mutex before m_writeMutex.
class CLog : public CSingleton<CLog>
{
    friend class CSingleton<CLog>;

public:
    enum Level : int
    {
        Debug = 0,
        Info = 1,
        Notice = 2,
        Warning = 3,
        Error = 4,
        Except = 5,
        Assert = 6,
    };

    static constexpr int LevelCount = 7;
    static const char* LevelName(int level);

    // Receives every formatted line, on the thread that logs, under the write lock:
    // it must not log itself. Never owned by the logger.
    class Output
    {
    public:
        virtual void WriteLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    // What the configuration reader fills and InitLog moves in whole. Made, moved and
    // destroyed in the logger's own source, where the output file's stream type is whole.
    struct Settings
    {
        Settings();
        Settings(Settings&&) noexcept;
        Settings& operator=(Settings&&) noexcept;
        ~Settings();

        std::map<std::string, int, std::less<>> categoryLevels;
        std::string outputFileName;   // "OutputFile"
        int32_t rotationCount = 0;    // "LogRotate"
        bool extendedFileName = true; // "ExtendedFilename"
        bool consoleLogging = false;  // "LogInRelease"
        bool colours = true;          // "LogOutputColors"
        bool redirected = false;      // set once the output file is open
        bool csvFormat = false;       // "CsvFormat"
        std::unique_ptr<std::ofstream> outputStream;
        // The settings read ("## OutputFile : app.log"), said where the log goes once that is
        // known: into the log file, or on standard output when console logging is on.
        std::vector<std::string> announcements;
    };

    ~CLog() override;

    // Inline so that a disabled logger costs two flag tests at the call site.
    bool IsEnabled(std::string_view category, int level)
    {
        if (!m_consoleLoggingOn.load(std::memory_order_relaxed) && !m_redirectedOn.load(std::memory_order_relaxed))
            return false;
        return IsCategoryEnabled(category, level);
    }
    void Write(std::string_view category, int level, const std::ostringstream& message);

    std::string FormatTextLine(std::string_view category, int level, const std::string& message) const;
    std::string FormatCsvLine(std::string_view category, int level, const std::string& message) const;

    void SetCategoryLevel(const std::string& category, int level);
    static int LevelFromName(const std::string& name);

    void SetOutput(Output* output);

    // Configuration from "log.conf"; the caller holds GetMutex().
    void InitLog(const std::string& configurationPath, const std::string& outputFileOverride);
    // The file work of InitLog done ahead, on any thread, so that a start does it while it
    // waits on something else: the configuration read, the rotation counter advanced and the
    // log file opened (SetLogFolder first). Nothing is enabled and nothing is written: the next
    // InitLog of the same configuration, without a file override, takes them as they are (for
    // another, they are dropped).
    void PrepareLog(const std::string& configurationPath);
    static Settings ReadConfiguration(const std::string& path);
    void RedirectStdout(std::string fileName, bool extendedFileName, int rotationCount);

    // The time stamp appended to an extended file name: local time as ctime prints it,
    // blanks as "_", colons as "-", no weekday, year first (2026_Dec__6_01-48-09).
    static std::string FileNameTimeStamp(int64_t ticks);

    std::mutex& GetMutex() { return m_mutex; }

    // Read-only views for tests and the log-level editor.
    bool IsConsoleLogging() const { return m_consoleLoggingOn.load(std::memory_order_relaxed); }
    bool IsRedirected() const { return m_redirectedOn.load(std::memory_order_relaxed); }
    // The folder where an "OutputFile" given as a bare name goes (made when the file is
    // opened); without one, $XDG_STATE_HOME/Tarvel. Set it before InitLog.
    void SetLogFolder(std::string folder);
    // A log file that grows past this many bytes goes on in the next rotation file (or starts
    // again when there is no rotation), so that a console left running for weeks keeps its
    // logs bounded: LogRotate files of this size at most. 0: no bound.
    void SetMaxFileBytes(uint64_t bytes);
    std::string GetOpenFilePath();
    bool IsCsvFormat();
    bool HasColours();
    bool HasExtendedFileName();
    int32_t GetRotationCount();
    std::string GetOutputFileName();
    std::map<std::string, int, std::less<>> GetCategoryLevels();

    // Time stamps are 100-nanosecond ticks of the system clock.
    static int64_t SystemTicksNow();
    int64_t GetStartTime() const { return m_startTicks; }

    // Seams for tests: where "now" and the thread identifier come from, and whether
    // standard output counts as a terminal (colours are only sent to one).
    void SetTimeSources(std::function<int64_t()> ticksNow, std::function<uint64_t()> threadId);
    void SetStartTime(int64_t ticks) { m_startTicks = ticks; }
    void SetConsoleLoggingForTesting(bool on);
    void SetCsvFormatForTesting(bool on);
    void SetColoursForTesting(bool on);
    void SetStdoutIsTerminalForTesting(bool on);

    // Small packages of the calling pattern.
    static void Log(std::string_view category, int level, std::string_view text);
    static void Log(std::string_view category, int level, std::string_view text, const std::string& value);
    static void LogError(std::string_view category, std::string_view text);
    static void LogError(const std::string& category, const std::string& message);
    // Two literals would otherwise match both forms above equally well.
    static void LogError(const char* category, const char* text);
    static void LogConditionFailed(bool conditionValue, const char* conditionText, int line, const char* fileName,
                                   const std::string& descriptionPath);

protected:
    CLog();

private:
    bool IsCategoryEnabled(std::string_view category, int level);
    int64_t Now() const;
    uint64_t ThreadId() const;
    // A log file opened for its settings: the path it has (the name resolved in the log
    // folder, its rotation index or time stamp added) and its stream; none when it did not open.
    struct PreparedFile
    {
        std::string path;
        std::unique_ptr<std::ofstream> stream;
    };
    // What PrepareLog read and opened for a configuration.
    struct PreparedLog
    {
        std::string configurationPath;
        Settings settings;
        PreparedFile file;
    };

    void RestoreStdoutLocked();
    void RedirectStdoutLocked(std::string fileName, bool extendedFileName, int rotationCount);
    // With the file PrepareLog opened (or failed to open), or else opened here.
    void RedirectStdoutLocked(std::string fileName, bool extendedFileName, int rotationCount,
                              std::optional<PreparedFile> opened);
    // Resolves the name (a bare one goes in the log folder), advances the rotation counter and
    // opens the file, truncated.
    PreparedFile OpenLogFileLocked(std::string fileName, bool extendedFileName, int rotationCount);

    void StartNextFileLocked();

    int m_consoleAttached = 0;
    std::string m_logFolder;
    uint64_t m_maxFileBytes = 16u << 20;
    uint64_t m_fileBytes = 0;
    std::string m_openFilePath;
    // What the open file was asked for, to open the next one the same way.
    std::string m_requestedFileName;
    bool m_requestedExtended = false;
    int m_requestedRotation = 0;
    Output* m_output = nullptr;
    uint8_t m_categoryWidth = 11;
    Settings m_settings;
    std::unique_ptr<PreparedLog> m_prepared; // under m_writeMutex
    int64_t m_startTicks = 0;
    std::mutex m_mutex;      // category table
    std::mutex m_writeMutex; // one line at a time: format, write and flush; the other settings

    // Copies of the two enabling flags, read without a lock by IsEnabled.
    std::atomic<bool> m_consoleLoggingOn{false};
    std::atomic<bool> m_redirectedOn{false};

    bool m_stdoutIsTerminal = false;
    std::streambuf* m_previousStdoutBuffer = nullptr;
    std::function<int64_t()> m_ticksNow;
    std::function<uint64_t()> m_threadId;
};

// The part of path after its last separator character, or the whole path.
const char* GetFileNameFromPath(const char* path, const char* separators);

// Logs through the calling pattern: the stream expression is evaluated only when enabled.
#define TLOG(category, level, streamExpr)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        CLog* tlogInstance_ = CLog::GetInstance();                                                                     \
        if (tlogInstance_->IsEnabled((category), (level)))                                                             \
        {                                                                                                              \
            std::ostringstream tlogStream_;                                                                            \
            tlogStream_ << streamExpr;                                                                                 \
            tlogInstance_->Write((category), (level), tlogStream_);                                                    \
        }                                                                                                              \
    } while (false)
