/*
 * Filters, formats and writes log lines, and keeps the state that decides where they go. A call
 * first passes IsEnabled, which tests two atomic flags and then the category's threshold; Write
 * then formats the line and sends it through standard output, whose buffer is the log file's while
 * redirected, and on to the attached output. The category table has its own mutex, while the write
 * mutex covers the other settings, the stream and the byte count. Helpers ending in Locked expect
 * the write mutex to be held already, since taking it twice on one thread is not allowed.
 */
#include "CLog.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <unistd.h>
#include <sys/syscall.h>

namespace
{
// Indexed by the Level value, so the order must follow the enum; LevelFromName also matches
// configuration values against these spellings.
const char* const kLevelNames[CLog::LevelCount] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

const char kYellow[] = "\x1b[1;33m";
const char kRed[] = "\x1b[1;31m";
const char kReset[] = "\x1b[0m";
} // namespace

// The result points into path and lives no longer than it does. "src/gui/a.cpp" with "/" gives
// "a.cpp"; a path ending in a separator gives an empty string.
const char* GetFileNameFromPath(const char* path, const char* separators)
{
    if (path == nullptr)
        return "";
    const char* result = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
        if (std::strchr(separators, *p) != nullptr)
            result = p + 1;
    }
    return result;
}

const char* CLog::LevelName(int level)
{
    // Keeps a level outside 0 to 6 from reading past the table; such a line shows a blank level
    // column.
    if (level < 0 || level >= LevelCount)
        return "";
    return kLevelNames[level];
}

int64_t CLog::SystemTicksNow()
{
    using namespace std::chrono;
    // A ratio of 1/10000000 makes one tick 100 ns, so one second is 10,000,000 ticks.
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

CLog::Settings::Settings() = default;
CLog::Settings::Settings(Settings&&) noexcept = default;
CLog::Settings& CLog::Settings::operator=(Settings&&) noexcept = default;
CLog::Settings::~Settings() = default;

CLog::CLog()
    : m_startTicks(SystemTicksNow())
    , m_stdoutIsTerminal(::isatty(STDOUT_FILENO) == 1)
{
    std::cout.clear();
}

// While redirected, standard output uses the buffer inside outputStream, so its own buffer must be
// back before that stream is closed and destroyed.
CLog::~CLog()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    RestoreStdoutLocked();
    if (m_settings.outputStream)
        m_settings.outputStream->close();
}

void CLog::RestoreStdoutLocked()
{
    // Null means standard output is not redirected, which makes a repeated call harmless.
    if (m_previousStdoutBuffer != nullptr)
    {
        // Flushed while the old buffer is still in place, so that pending text ends up in the file
        // it was meant for.
        std::cout.flush();
        std::cout.rdbuf(m_previousStdoutBuffer);
        m_previousStdoutBuffer = nullptr;
    }
}

// An empty function brings back the system clock or the kernel's thread id. Write calls both
// sources with the write lock held, so neither may log.
void CLog::SetTimeSources(std::function<int64_t()> ticksNow, std::function<uint64_t()> threadId)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_ticksNow = std::move(ticksNow);
    m_threadId = std::move(threadId);
}

void CLog::SetConsoleLoggingForTesting(bool on)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_settings.consoleLogging = on;
    // The setting and its atomic copy change together: IsEnabled reads the copy, Write reads the
    // setting.
    m_consoleLoggingOn.store(on, std::memory_order_relaxed);
}

void CLog::SetCsvFormatForTesting(bool on)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_settings.csvFormat = on;
}

void CLog::SetColoursForTesting(bool on)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_settings.colours = on;
}

void CLog::SetStdoutIsTerminalForTesting(bool on)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_stdoutIsTerminal = on;
}

bool CLog::IsCsvFormat()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_settings.csvFormat;
}

bool CLog::HasColours()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_settings.colours;
}

bool CLog::HasExtendedFileName()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_settings.extendedFileName;
}

int32_t CLog::GetRotationCount()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_settings.rotationCount;
}

// The name as configured or overridden, without folder, rotation index or time stamp;
// GetOpenFilePath gives the path actually opened.
std::string CLog::GetOutputFileName()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_settings.outputFileName;
}

int64_t CLog::Now() const
{
    return m_ticksNow ? m_ticksNow() : SystemTicksNow();
}

uint64_t CLog::ThreadId() const
{
    if (m_threadId)
        return m_threadId();
    // One system call per thread, not per line.
    thread_local const uint64_t tid = static_cast<uint64_t>(::syscall(SYS_gettid));
    return tid;
}

bool CLog::IsCategoryEnabled(std::string_view category, int level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_settings.categoryLevels.find(category);
    // The stored level is a threshold: with Notice (2), a Warning (3) passes and an Info (1) does
    // not.
    if (found != m_settings.categoryLevels.end())
        return level >= found->second;
    // A category seen for the first time is entered at Warning, so it shows up in
    // GetCategoryLevels and can be adjusted from there.
    m_settings.categoryLevels.emplace(std::string(category), static_cast<int>(Warning));
    return level >= Warning;
}

std::map<std::string, int, std::less<>> CLog::GetCategoryLevels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.categoryLevels;
}

namespace
{
// Numbers as decimal text, whatever the global locale says about grouping.
template <typename Int>
std::string_view Decimal(Int value, char (&buffer)[24])
{
    // 24 characters hold any 64-bit value, which needs at most 20 with its sign. The view refers
    // to the caller's buffer, so it must be used before the next call overwrites it.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}

// Left-justified in a field of width, never cut.
void AppendPadded(std::string& line, std::string_view value, size_t width)
{
    line += value;
    if (value.size() < width)
        line.append(width - value.size(), ' ');
}
} // namespace

// Columns are padded but never cut, so a long category shifts the rest of its line.
std::string CLog::FormatTextLine(std::string_view category, int level, const std::string& message) const
{
    char buffer[24];
    std::string line;
    line.reserve(48 + category.size() + message.size());
    line += "| ";
    // Dividing ticks by 10000 gives milliseconds since the start: a difference of 25,000,000 ticks
    // prints as 2500.
    AppendPadded(line, Decimal((Now() - m_startTicks) / 10000, buffer), 9);
    line += " | T";
    AppendPadded(line, Decimal(ThreadId(), buffer), 5);
    line += " | ";
    AppendPadded(line, category, m_categoryWidth);
    line += " | ";
    AppendPadded(line, LevelName(level), 7);
    line += " | ";
    line += message;
    line += '\n';
    return line;
}

std::string CLog::FormatCsvLine(std::string_view category, int level, const std::string& message) const
{
    char buffer[24];
    std::string line;
    line.reserve(40 + category.size() + message.size());
    line += Decimal((Now() - m_startTicks) / 10000, buffer);
    line += ',';
    line += Decimal(ThreadId(), buffer);
    line += ',';
    line += category;
    line += ',';
    line += LevelName(level);
    line += ",\"";
    for (char c : message)
    {
        // A quote inside the quoted field is doubled, so say "hi" is written as "say ""hi""". Line
        // breaks in the message stay as they are, inside the quotes.
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\n";
    return line;
}

void CLog::Write(std::string_view category, int level, const std::ostringstream& message)
{
    // One lock around format, write and flush: lines of concurrent threads never mix,
    // the colour sequences stay with their line, and InitLog cannot swap the settings
    // or standard output's buffer under a line being written.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    const std::string text = message.str();
    const std::string line =
        m_settings.csvFormat ? FormatCsvLine(category, level, text) : FormatTextLine(category, level, text);

    // An open log file takes precedence: the console branch below is skipped even when console
    // logging is on.
    if (m_settings.outputStream && m_settings.outputStream->is_open())
    {
        // Standard output writes into the log file; colours never go there.
        std::cout << line;
        std::cout.flush();
        m_fileBytes += line.size();
        // Checked after the write, so the line that crosses the limit stays whole in the old file.
        // With a limit of 100 and 90 bytes counted, a 20-byte line makes 110 and the next line
        // goes to the new file.
        if (m_maxFileBytes > 0 && m_fileBytes > m_maxFileBytes)
            StartNextFileLocked();
    }
    else if (m_settings.consoleLogging)
    {
        // Escape sequences only make sense on a terminal; a pipe or file gets plain lines.
        const bool colours = m_settings.colours && m_stdoutIsTerminal;
        std::string out;
        if (colours && level == Warning)
            out += kYellow;
        else if (colours && level == Error)
            out += kRed;
        out += line;
        if (colours)
            out += kReset;
        std::cout << out;
        std::cout.flush();
    }

    // The attached output gets the line without colour sequences, whichever branch ran above.
    if (m_output != nullptr)
        m_output->WriteLine(line);
}

// The two locks are taken one after the other, never nested. The notice goes straight to standard
// output, bypassing Write, so neither the level filter nor the attached output sees it.
void CLog::SetCategoryLevel(const std::string& category, int level)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings.categoryLevels[category] = level;
    }
    // One insertion under the write lock, so it cannot split a logged line.
    const std::string text = "[LOG] Setting category " + category + " to level " + LevelName(level) + "\n";
    std::lock_guard<std::mutex> lock(m_writeMutex);
    std::cout << text;
    std::cout.flush();
}

// Waits for a line in progress, so once this returns the previous output is no longer called and
// may be destroyed. Null detaches.
void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_output = output;
}

void CLog::Log(std::string_view category, int level, std::string_view text)
{
    CLog* log = GetInstance();
    if (log->IsEnabled(category, level))
    {
        std::ostringstream stream;
        stream << text;
        log->Write(category, level, stream);
    }
}

void CLog::Log(std::string_view category, int level, std::string_view text, const std::string& value)
{
    CLog* log = GetInstance();
    if (log->IsEnabled(category, level))
    {
        std::ostringstream stream;
        stream << text << value;
        log->Write(category, level, stream);
    }
}

void CLog::LogError(std::string_view category, std::string_view text)
{
    Log(category, Error, text);
}

void CLog::LogError(const std::string& category, const std::string& message)
{
    Log(std::string_view(category), Error, std::string_view(message));
}

// Neither pointer may be null, because a string_view is built from each.
void CLog::LogError(const char* category, const char* text)
{
    Log(category, Error, text);
}

// Logs when the condition is false and does nothing when it holds. The three-line message is
// written as one entry, so lines from other threads cannot split it.
void CLog::LogConditionFailed(bool conditionValue, const char* conditionText, int line, const char* fileName,
                              const std::string& descriptionPath)
{
    if (conditionValue)
        return;
    CLog* log = GetInstance();
    if (log->IsEnabled("gui", Error))
    {
        std::ostringstream stream;
        stream << "Condition failed  => " << conditionText << '\n'
               << "in file : " << fileName << ":" << line << '\n'
               << "Build ui failed for file " << descriptionPath;
        log->Write("gui", Error, stream);
    }
}
