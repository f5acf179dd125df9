// Helpers shared by the basictools tests: log capture, temporary folders, environment.
#pragma once

#include "CException.h"
#include "CLog.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace TestSupport
{

// Collects the logger's lines while a test runs.
class LogCapture : public CLog::Output
{
public:
    // The logger holds this object by pointer from here on, so it has to live at a fixed address
    // until the destructor detaches it.
    LogCapture()
    {
        CLog::GetInstance()->SetConsoleLoggingForTesting(true);
        CLog::GetInstance()->SetColoursForTesting(false);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() override
    {
        // The destructor body runs before the members go, so no line can be pushed into a vector
        // that is already destroyed.
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleLoggingForTesting(false);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    bool Contains(const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Contains(int level, const std::string& text) const
    {
        // The level is searched as it stands in its column: for Warning, "| warning" and the text
        // must both occur in the same line.
        const std::string levelName = std::string("| ") + CLog::LevelName(level);
        for (const auto& line : lines)
            if (line.find(levelName) != std::string::npos && line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Contains(const std::string& category, int level, const std::string& text) const
    {
        const std::string levelName = std::string("| ") + CLog::LevelName(level);
        // The blank after the category ends the name, so "usb" finds "| usb " but not "| usbhid ".
        for (const auto& line : lines)
            if (line.find("| " + category + " ") != std::string::npos && line.find(levelName) != std::string::npos &&
                line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// A fresh folder under the system temp folder, removed with everything in it (read-only
// or not) when the object goes.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix)
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string and not
        // a temporary's c_str().
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        // made points into pattern, which ends with the constructor; the path keeps its own copy.
        m_path = made;
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // The overloads with an error code report failure without throwing, as a destructor must.
        // Owner rights come back first, because entries cannot be deleted from a folder without
        // write permission.
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    size_t EntryCount() const
    {
        // Counts direct entries only: a folder holding a file and a subfolder with five files
        // gives 2.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_path), {}));
    }

private:
    std::filesystem::path m_path;
};

// Sets (or, given no value, removes) an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    // The name is kept as a pointer, so it must outlive the object, as a string literal does. The
    // old value is copied, since setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        // An unset variable is unset again, while one that was set but empty gets its empty value
        // back. Objects for the same name must end in reverse order.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The text of the Tarvel::CException thrown by action, "(no exception)" when none is.
inline std::string MessageOf(const std::function<void()>& action)
{
    // An exception of another type passes through to the caller.
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

} // namespace TestSupport
