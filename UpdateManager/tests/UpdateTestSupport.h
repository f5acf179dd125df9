// Helpers of the update manager tests: log capture, temporary folders, small files.
#pragma once

#include "CLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace UpdateTest
{

// Collects every line of the update manager's categories, debug level included.
class LogCapture : public CLog::Output
{
public:
    // Takes over the output of the process-wide log, so only one capture should live at a time: a
    // second would replace the first, and its end would leave no output set.
    LogCapture()
    {
        CLog* log = CLog::GetInstance();
        // A static initialiser runs once, so the levels are set by the first capture and stay at
        // debug for the whole run.
        static const bool levelsSet = [log] {
            for (const char* category :
                 {"web", "download", "update_manager", "description", "install", "external", "init"})
                log->SetCategoryLevel(category, CLog::Debug);
            return true;
        }();
        (void)levelsSet;
        log->SetConsoleLoggingForTesting(true);
        log->SetColoursForTesting(false);
        log->SetOutput(this);
    }
    // Detaches first, while the members still exist; otherwise the log would keep a pointer to a
    // dead object.
    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleLoggingForTesting(false);
    }
    // Lines come from the threads that log (a download's own): read while they write.
    void WriteLine(const std::string& line) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    // Takes no lock itself, because Count does and a std::mutex must not be locked twice by one
    // thread.
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    size_t Count(const std::string& text) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        size_t count = 0;
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }
    std::string All() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

// Owns a folder for its own lifetime. Copying is deleted, since two owners would remove the same
// folder.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the real name over the six X's, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // With an error code remove_all reports failures without throwing, as a destructor must
        // not throw.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is on file when the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace UpdateTest
