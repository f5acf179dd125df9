/*
 * Redirects the process-wide log into memory for the length of a scope and counts the lines that
 * match. The constructor installs the object as the log's output and the destructor takes it out
 * again, so it must outlive the logging it observes. Lines may arrive from other threads; a mutex
 * guards them, and counting works on a copy.
 */
#pragma once

#include <CLog.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Collects formatted log lines while alive, with "internal" logging from debug up.
class BTDeviceLogCapture : public CLog::Output
{
public:
    BTDeviceLogCapture()
    {
        CLog* log = CLog::GetInstance();
        log->SetCategoryLevel("internal", CLog::Debug);
        log->SetColoursForTesting(false);
        log->SetConsoleLoggingForTesting(true);
        log->SetOutput(this);
    }
    ~BTDeviceLogCapture() override
    {
        // The output is detached first, so no line reaches a dying object. The level returns to a
        // fixed Warning, not to whatever was set before.
        CLog* log = CLog::GetInstance();
        log->SetOutput(nullptr);
        log->SetConsoleLoggingForTesting(false);
        log->SetCategoryLevel("internal", CLog::Warning);
    }
    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }
    // Lines with the message whose category and level (lower-case name) match when given.
    size_t Count(const std::string& text, const std::string& category = "", const std::string& level = "")
    {
        const auto lines = Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // The prefixes may match anywhere in the line, not in a fixed column.
            return line.find(text) != std::string::npos && line.find("| " + category) != std::string::npos &&
                   line.find("| " + level) != std::string::npos;
        }));
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
