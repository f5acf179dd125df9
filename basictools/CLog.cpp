#include "CLog.h"

#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <unistd.h>
#include <sys/syscall.h>

namespace
{
const char* const kLevelNames[CLog::LevelCount] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

const char kYellow[] = "\x1b[1;33m";
const char kRed[] = "\x1b[1;31m";
const char kReset[] = "\x1b[0m";
} // namespace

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
    if (level < 0 || level >= LevelCount)
        return "";
    return kLevelNames[level];
}

int64_t CLog::SystemTicksNow()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

CLog::CLog()
    : m_startTicks(SystemTicksNow())
{
    std::cout.clear();
}

CLog::~CLog()
{
    if (m_previousStdoutBuffer != nullptr)
    {
        std::cout.flush();
        std::cout.rdbuf(m_previousStdoutBuffer);
        m_previousStdoutBuffer = nullptr;
    }
    if (m_settings.outputStream)
        m_settings.outputStream->close();
}

void CLog::SetTimeSources(std::function<int64_t()> ticksNow, std::function<uint64_t()> threadId)
{
    m_ticksNow = std::move(ticksNow);
    m_threadId = std::move(threadId);
}

int64_t CLog::Now() const
{
    return m_ticksNow ? m_ticksNow() : SystemTicksNow();
}

uint64_t CLog::ThreadId() const
{
    return m_threadId ? m_threadId() : static_cast<uint64_t>(::syscall(SYS_gettid));
}

bool CLog::IsEnabled(std::string_view category, int level)
{
    if (!m_settings.consoleLogging && !m_settings.redirected)
        return false;

    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_settings.categoryLevels.find(category);
    if (found != m_settings.categoryLevels.end())
        return level >= found->second;
    m_settings.categoryLevels.emplace(std::string(category), static_cast<int>(Warning));
    return level >= Warning;
}

std::map<std::string, int, std::less<>> CLog::GetCategoryLevels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.categoryLevels;
}

std::string CLog::FormatTextLine(std::string_view category, int level, const std::string& message) const
{
    std::ostringstream line;
    line << std::left;
    line << "| " << std::setw(9) << (Now() - m_startTicks) / 10000;
    line << " | T" << std::setw(5) << ThreadId();
    line << " | " << std::setw(m_categoryWidth) << category;
    line << " | " << std::setw(7) << LevelName(level);
    line << " | " << message << '\n';
    return line.str();
}

std::string CLog::FormatCsvLine(std::string_view category, int level, const std::string& message) const
{
    std::string quoted;
    quoted.reserve(message.size() + 2);
    quoted += '"';
    for (char c : message)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';

    std::ostringstream line;
    line << (Now() - m_startTicks) / 10000 << ',' << ThreadId() << ',' << category << ',' << LevelName(level) << ','
         << quoted << '\n';
    return line.str();
}

void CLog::Write(std::string_view category, int level, const std::ostringstream& message)
{
    // One lock around format, write and flush: lines of concurrent threads never mix,
    // and the colour sequences stay with their line.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    const std::string text = message.str();
    const std::string line =
        m_settings.csvFormat ? FormatCsvLine(category, level, text) : FormatTextLine(category, level, text);

    if (m_settings.outputStream && m_settings.outputStream->is_open())
    {
        std::cout << line;
        std::cout.flush();
    }
    else if (m_settings.consoleLogging)
    {
        std::string out;
        if (m_settings.colours && level == Warning)
            out += kYellow;
        else if (m_settings.colours && level == Error)
            out += kRed;
        out += line;
        if (m_settings.colours)
            out += kReset;
        std::cout << out;
        std::cout.flush();
    }

    if (m_output != nullptr)
        m_output->WriteLine(line);
}

void CLog::SetCategoryLevel(const std::string& category, int level)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings.categoryLevels[category] = level;
    }
    std::cout << "[LOG] Setting category " << category << " to level " << LevelName(level) << '\n';
}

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
