#pragma once

#include "CSingleton.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

// The process-wide logger. Silent until InitLog configures it. Call sites ask
// IsEnabled first and build their message only when it says yes.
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

    // Receives every formatted line, on the thread that logs. Never owned by the logger.
    class Output
    {
    public:
        virtual void WriteLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    // What the configuration reader fills and InitLog moves in whole.
    struct Settings
    {
        std::map<std::string, int, std::less<>> categoryLevels;
        std::string outputFileName;   // "OutputFile"
        int32_t rotationCount = 0;    // "LogRotate"
        bool extendedFileName = true; // "ExtendedFilename"
        bool consoleLogging = false;  // "LogInRelease"
        bool colours = true;          // "LogOutputColors"
        bool redirected = false;      // set once the output file is open
        bool csvFormat = false;       // "CsvFormat"
        std::unique_ptr<std::ofstream> outputStream;
    };

    ~CLog() override;

    bool IsEnabled(std::string_view category, int level);
    void Write(std::string_view category, int level, const std::ostringstream& message);

    std::string FormatTextLine(std::string_view category, int level, const std::string& message) const;
    std::string FormatCsvLine(std::string_view category, int level, const std::string& message) const;

    void SetCategoryLevel(const std::string& category, int level);
    static int LevelFromName(const std::string& name);

    void SetOutput(Output* output);

    // Configuration from "log.conf"; the caller holds GetMutex().
    void InitLog(const std::string& configurationPath, const std::string& outputFileOverride);
    static Settings ReadConfiguration(const std::string& path);
    void RedirectStdout(std::string fileName, bool extendedFileName, int rotationCount);

    std::mutex& GetMutex() { return m_mutex; }

    // Read-only views for tests and the log-level editor.
    bool IsConsoleLogging() const { return m_settings.consoleLogging; }
    bool IsRedirected() const { return m_settings.redirected; }
    bool IsCsvFormat() const { return m_settings.csvFormat; }
    bool HasColours() const { return m_settings.colours; }
    bool HasExtendedFileName() const { return m_settings.extendedFileName; }
    int32_t GetRotationCount() const { return m_settings.rotationCount; }
    const std::string& GetOutputFileName() const { return m_settings.outputFileName; }
    std::map<std::string, int, std::less<>> GetCategoryLevels();

    // Time stamps are 100-nanosecond ticks of the system clock.
    static int64_t SystemTicksNow();
    int64_t GetStartTime() const { return m_startTicks; }

    // Seams for tests: where "now" and the thread identifier come from.
    void SetTimeSources(std::function<int64_t()> ticksNow, std::function<uint64_t()> threadId);
    void SetStartTime(int64_t ticks) { m_startTicks = ticks; }
    void SetConsoleLoggingForTesting(bool on) { m_settings.consoleLogging = on; }
    void SetCsvFormatForTesting(bool on) { m_settings.csvFormat = on; }
    void SetColoursForTesting(bool on) { m_settings.colours = on; }

    // Small packages of the calling pattern.
    static void Log(std::string_view category, int level, std::string_view text);
    static void Log(std::string_view category, int level, std::string_view text, const std::string& value);
    static void LogError(std::string_view category, std::string_view text);
    static void LogError(const std::string& category, const std::string& message);
    static void LogConditionFailed(bool conditionValue, const char* conditionText, int line,
                                   const char* fileName, const std::string& descriptionPath);

protected:
    CLog();

private:
    int64_t Now() const;
    uint64_t ThreadId() const;

    int m_consoleAttached = 0;
    Output* m_output = nullptr;
    uint8_t m_categoryWidth = 11;
    Settings m_settings;
    int64_t m_startTicks = 0;
    std::mutex m_mutex;           // category table and settings
    std::mutex m_writeMutex;      // one line at a time: format, write and flush
    std::streambuf* m_previousStdoutBuffer = nullptr;
    std::function<int64_t()> m_ticksNow;
    std::function<uint64_t()> m_threadId;
};

// The part of path after its last separator character, or the whole path.
const char* GetFileNameFromPath(const char* path, const char* separators);

// Logs through the calling pattern: the stream expression is evaluated only when enabled.
#define TLOG(category, level, streamExpr)                                        \
    do                                                                           \
    {                                                                            \
        CLog* tlogInstance_ = CLog::GetInstance();                               \
        if (tlogInstance_->IsEnabled((category), (level)))                       \
        {                                                                        \
            std::ostringstream tlogStream_;                                      \
            tlogStream_ << streamExpr;                                           \
            tlogInstance_->Write((category), (level), tlogStream_);              \
        }                                                                        \
    } while (false)
