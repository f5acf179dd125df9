/*
 * Gives tests a temporary folder to write files in and a capture that splits the logger's lines
 * into fields. LogCapture hooks into the one CLog instance and into std::cout while it lives;
 * WriteLine stores the parsed lines under a mutex, and the queries work on copies. Both hooks are
 * global, so two captures must not overlap: the first one destroyed would detach the other.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CLog.h"

namespace ControllerTest
{

// A private folder under TMPDIR, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zorp_test_XXXXXX";
        // mkdtemp fills in the X characters in place, so it needs the string's own buffer, and the
        // path is kept only after the call.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        // A test may have taken rights away from the folder, and without write and search rights
        // its entries can't be removed. The error_code overloads keep the destructor from
        // throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
        std::filesystem::remove_all(m_path, error);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes a file (folders made as needed); returns its path.
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const std::string path = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The unnamed stream closes at the end of the statement, so the content is written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_path;
};

// A file that can't be opened reads as an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the logger's lines of the given categories (all levels) for its lifetime;
// standard output is kept out of the test's output meanwhile.
class LogCapture : public CLog::Output
{
public:
    struct Line
    {
        std::string category;
        std::string level;
        std::string message;
    };

    explicit LogCapture(std::initializer_list<const char*> categories)
    {
        CLog* log = CLog::GetInstance();
        // Redirected before console logging goes on, so that output lands in m_sink.
        m_previous = std::cout.rdbuf(m_sink.rdbuf());
        for (const char* category : categories)
            log->SetCategoryLevel(category, CLog::Debug);
        log->SetConsoleLoggingForTesting(true);
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog* log = CLog::GetInstance();
        // Detached first, so the logger no longer holds this object; std::cout must get its buffer
        // back before m_sink is destroyed.
        log->SetOutput(nullptr);
        log->SetConsoleLoggingForTesting(false);
        std::cout.rdbuf(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "| time | thread | category | level | message"
    void WriteLine(const std::string& line) override
    {
        std::vector<std::string> fields;
        size_t start = 0;
        // The leading bar makes field 0 empty, so category is 3 and level is 4. "| 1 | 2 | Net |
        // error | a | b" leaves "a | b" as the message; a line without bars is all message.
        for (int i = 0; i < 5 && start != std::string::npos; ++i)
        {
            const size_t bar = line.find('|', start);
            if (bar == std::string::npos)
                break;
            fields.push_back(Trim(line.substr(start, bar - start)));
            start = bar + 1;
        }
        std::string message = start < line.size() ? line.substr(start) : std::string();
        // Only one space goes, so a message keeps its own indentation.
        if (!message.empty() && message.front() == ' ')
            message.erase(0, 1);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back({fields.size() > 3 ? fields[3] : "", fields.size() > 4 ? fields[4] : "", message});
    }

    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Returns a copy, so callers loop without holding the lock.
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.clear();
    }
    // Messages of that level ("error", "warning", ...), joined by line feeds.
    std::string Messages(const std::string& level)
    {
        std::string out;
        for (const Line& line : Lines())
        {
            if (line.level == level)
                out += line.message + "\n";
        }
        return out;
    }
    bool Has(const std::string& level, const std::string& text)
    {
        // Searches the joined messages, so text may span two of them; an empty text is always
        // found.
        return Messages(level).find(text) != std::string::npos;
    }

private:
    static std::string Trim(const std::string& text)
    {
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    std::ostringstream m_sink;
    std::streambuf* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<Line> m_lines;
};

} // namespace ControllerTest
