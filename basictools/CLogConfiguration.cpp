// Reading "log.conf" and sending standard output to the log file.

#include "BasicTools.h"
#include "CLog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformConsole.h"
#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <iostream>
#include <locale>
#include <unistd.h>
#include <vector>

namespace
{
// A leading integer as atoi reads it: blanks, a sign, digits up to the first other
// character; no digits gives 0. Out-of-range values saturate (atoi leaves them undefined)
// unless strictRange asks for 0 instead.
int CLogConfigurationReadLeadingInt(const std::string& text, bool strictRange = false)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r' ||
                                 text[pos] == '\v' || text[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    int64_t value = 0;
    bool overflow = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        if (!overflow)
        {
            value = value * 10 + (text[pos] - '0');
            if (value > int64_t(INT_MAX) + 1)
                overflow = true;
        }
    }
    if (negative)
        value = -value;
    if (overflow || value > INT_MAX || value < INT_MIN)
    {
        if (strictRange)
            return 0;
        return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(value);
}

std::vector<std::string> Tokenize(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size())
    {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        size_t end = line.find_first_of(" \t", pos);
        if (end == std::string::npos)
            end = line.size();
        tokens.emplace_back(line, pos, end - pos);
        pos = end;
    }
    return tokens;
}

} // namespace

int CLog::LevelFromName(const std::string& name)
{
    for (int level = 0; level < LevelCount; ++level)
    {
        if (name == LevelName(level))
            return level;
    }
    std::cout << "Log level " << name << " not existing.\n";
    return Error;
}

CLog::Settings CLog::ReadConfiguration(const std::string& path)
{
    Settings settings;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return settings;

    bool debugAll = false;
    std::string line;
    // Lines are read whole whatever their length (a long "OutputFile" path stays usable);
    // the 255-character limit of the format is not enforced.
    while (std::getline(file, line))
    {
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());

        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (line[0] == '#' || line.compare(0, 2, "//") == 0)
            continue;

        const std::vector<std::string> tokens = Tokenize(line);
        if (tokens[0].compare(0, 5, "PERF_") == 0)
            continue;
        if (tokens.size() != 2)
        {
            settings.announcements.push_back("## WARNING : this line is ignored as not well-formed " + line + "\n");
            continue;
        }

        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        const auto announce = [&] { settings.announcements.push_back("## " + key + " : " + value + "\n"); };

        if (key == "OutputFile")
        {
            announce();
            settings.outputFileName = value;
        }
        else if (key == "ExtendedFilename")
        {
            announce();
            // Rotation already asked for wins over the time stamp.
            if (settings.rotationCount == 0)
                settings.extendedFileName = CLogConfigurationReadLeadingInt(value) > 0;
        }
        else if (key == "LogRotate")
        {
            announce();
            settings.rotationCount = CLogConfigurationReadLeadingInt(value);
            if (settings.rotationCount > 0)
                settings.extendedFileName = false;
        }
        else if (key == "LogInRelease")
        {
            announce();
            settings.consoleLogging = CLogConfigurationReadLeadingInt(value) > 0;
        }
        else if (key == "LogOutputColors")
        {
            announce();
            settings.colours = CLogConfigurationReadLeadingInt(value) > 0;
        }
        else if (key == "DebugAllFlag")
        {
            announce();
            debugAll = CLogConfigurationReadLeadingInt(value, true) >= 1;
        }
        else if (key == "CsvFormat")
        {
            announce();
            settings.csvFormat = CLogConfigurationReadLeadingInt(value) > 0;
        }
        else
        {
            const int level = debugAll ? static_cast<int>(Debug) : LevelFromName(value);
            // The first line for a category wins.
            settings.categoryLevels.emplace(key, level);
        }
    }
    return settings;
}

void CLog::InitLog(const std::string& configurationPath, const std::string& outputFileOverride)
{
    // The write lock keeps this step's own messages, and the swap of settings and of
    // standard output's buffer, apart from lines that other threads are writing.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // What PrepareLog did for this configuration is taken as it is; for another one, it goes.
    std::unique_ptr<PreparedLog> prepared = std::move(m_prepared);
    if (prepared && (prepared->configurationPath != configurationPath || !outputFileOverride.empty()))
        prepared.reset();
    if (configurationPath.empty())
    {
        std::cout << "#### Log conf file empty.\n";
    }
    else
    {
        std::cout.setf(std::ios::left, std::ios::adjustfield);
        std::ifstream probe(configurationPath);
        if (!prepared && !probe.is_open())
        {
            std::cout << "Conf file " << configurationPath << " not found.\n";
        }
        else
        {
            probe.close();
            Settings settings = prepared ? std::move(prepared->settings) : ReadConfiguration(configurationPath);
            // A second configuration must not leave standard output writing into the
            // stream that the move below closes.
            RestoreStdoutLocked();
            m_settings = std::move(settings);
            m_consoleLoggingOn.store(m_settings.consoleLogging, std::memory_order_relaxed);
            m_redirectedOn.store(false, std::memory_order_relaxed);

            if (m_settings.consoleLogging && m_consoleAttached == 0)
            {
                // Standard output normally already is the terminal; the layer says whether
                // a console had to be attached, so it is attached once.
                Tarvel::Platform::OutputDebugText("InitLog");
                m_consoleAttached = Tarvel::Platform::AttachConsole() ? 1 : 0;
            }
        }
    }

    if (!outputFileOverride.empty())
        m_settings.outputFileName = outputFileOverride;
    std::cout.flush();
    RedirectStdoutLocked(m_settings.outputFileName, m_settings.extendedFileName, m_settings.rotationCount,
                         prepared ? std::optional<PreparedFile>(std::move(prepared->file)) : std::nullopt);
    // What was read goes where the log goes: a window started from a menu or a terminal
    // stays quiet unless console logging is asked for.
    if (m_redirectedOn.load(std::memory_order_relaxed) || m_settings.consoleLogging)
    {
        for (const std::string& announcement : m_settings.announcements)
            std::cout << announcement;
        std::cout.flush();
    }
    m_settings.announcements.clear();
}

void CLog::SetLogFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_logFolder = std::move(folder);
}

void CLog::SetMaxFileBytes(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_maxFileBytes = bytes;
}

std::string CLog::GetOpenFilePath()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return m_openFilePath;
}

void CLog::StartNextFileLocked()
{
    const std::string full = m_openFilePath;
    std::cout << "#### The log file reached " << m_fileBytes << " bytes; it goes on in the next one.\n";
    std::cout.flush();
    // The time stamp of an extended name stays the start's: that file starts again.
    RedirectStdoutLocked(m_requestedFileName, m_requestedExtended, m_requestedRotation);
    if (m_openFilePath == full)
        std::cout << "#### Log file started again at " << m_maxFileBytes << " bytes.\n";
    std::cout.flush();
}

std::string CLog::FileNameTimeStamp(int64_t ticks)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return {};

    // The ctime layout, built here so that no buffer or locale is involved.
    char text[64];
    std::snprintf(text, sizeof text, "%s %s%3d %02d:%02d:%02d %d\n", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    std::string stamp = text;
    std::replace(stamp.begin(), stamp.end(), ' ', '_');
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    stamp.erase(std::remove(stamp.begin(), stamp.end(), '\n'), stamp.end());

    // Drop the weekday, move the year to the front.
    stamp.erase(0, stamp.find('_') + 1);
    const size_t yearStart = stamp.rfind('_');
    return stamp.substr(yearStart + 1) + "_" + stamp.substr(0, yearStart);
}

void CLog::RedirectStdout(std::string fileName, bool extendedFileName, int rotationCount)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    RedirectStdoutLocked(std::move(fileName), extendedFileName, rotationCount);
}

void CLog::RedirectStdoutLocked(std::string fileName, bool extendedFileName, int rotationCount)
{
    RedirectStdoutLocked(std::move(fileName), extendedFileName, rotationCount, std::nullopt);
}

void CLog::RedirectStdoutLocked(std::string fileName, bool extendedFileName, int rotationCount,
                                std::optional<PreparedFile> opened)
{
    if (fileName.empty())
        return;
    std::replace(fileName.begin(), fileName.end(), '\\', '/');

    m_requestedFileName = fileName;
    m_requestedExtended = extendedFileName;
    m_requestedRotation = rotationCount;
    PreparedFile file = opened ? std::move(*opened) : OpenLogFileLocked(fileName, extendedFileName, rotationCount);
    if (!file.stream)
        return;
    fileName = std::move(file.path);
    std::unique_ptr<std::ofstream> stream = std::move(file.stream);

    // A log file opened earlier gives standard output back before its stream goes.
    RestoreStdoutLocked();
    m_settings.redirected = true;
    if (m_settings.consoleLogging)
    {
        std::cout << "#### Redirect stdout to file " << fileName << '\n';
        std::cout.flush();
    }
    m_previousStdoutBuffer = std::cout.rdbuf(stream->rdbuf());
    m_openFilePath = fileName;
    m_fileBytes = 0;
    m_settings.outputStream = std::move(stream);
    std::cout << "#### Stdout redirected to file " << fileName << '\n';
    std::cout.flush();
    m_redirectedOn.store(true, std::memory_order_relaxed);
}

CLog::PreparedFile CLog::OpenLogFileLocked(std::string fileName, bool extendedFileName, int rotationCount)
{
    std::replace(fileName.begin(), fileName.end(), '\\', '/');
    // A bare name is a file in the program's log folder, under $XDG_STATE_HOME, where logs
    // belong on Linux (not the Desktop).
    if (fileName.find('/') == std::string::npos)
    {
        std::string folder = m_logFolder;
        if (folder.empty() && Tarvel::Platform::GetStateHome(folder))
            folder += "/Tarvel";
        if (folder.empty())
            return {};
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        fileName = folder + "/" + fileName;
    }

    if (rotationCount > 0)
    {
        const size_t lastSlash = fileName.rfind('/');
        size_t insertAt = fileName.rfind('.');
        if (insertAt == std::string::npos || (lastSlash != std::string::npos && insertAt < lastSlash))
            insertAt = fileName.size();

        std::string counterPath = fileName;
        counterPath.insert(insertAt, "_N");

        int index = 0;
        // Read only as a small regular file: a FIFO or a link to /dev/zero in its place would
        // hold the program's start for good.
        std::string text;
        if (Tarvel::Platform::ReadRegularFile(counterPath, 64, text) == Tarvel::Platform::RegularFileRead::Read)
        {
            std::istringstream counter(text);
            counter.imbue(std::locale::classic());
            int previous = 0;
            if (counter >> previous)
                index = static_cast<int>((int64_t(previous) + 1) % rotationCount);
        }
        // A counter that cannot be written is not reported: rotation then restarts at 0.
        Tarvel::Platform::WriteFileAtomically(counterPath, std::to_string(index));
        fileName.insert(insertAt, "_" + std::to_string(index));
    }
    else if (extendedFileName)
    {
        fileName += "_" + FileNameTimeStamp(m_startTicks);
    }

    auto stream = std::make_unique<std::ofstream>(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream->is_open())
        return {};
    return {std::move(fileName), std::move(stream)};
}

void CLog::PrepareLog(const std::string& configurationPath)
{
    if (configurationPath.empty() || !std::ifstream(configurationPath).is_open())
        return;
    Settings settings = ReadConfiguration(configurationPath);
    std::lock_guard<std::mutex> lock(m_writeMutex);
    PreparedFile file;
    if (!settings.outputFileName.empty())
        file = OpenLogFileLocked(settings.outputFileName, settings.extendedFileName, settings.rotationCount);
    m_prepared = std::make_unique<PreparedLog>(PreparedLog{configurationPath, std::move(settings), std::move(file)});
}
