// Log capture shared by the signal tests.
#pragma once

#include "CLog.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace SignalsTestSupport
{

// "Signals.cpp:123 [GetSlot] text" -> "Signals.cpp: [GetSlot] text": the line number
// of a located message changes with every edit of the source.
inline std::string WithoutLineNumber(const std::string& message)
{
    const size_t colon = message.find(':');
    if (message.rfind("Signals", 0) != 0 || colon == std::string::npos)
        return message;
    size_t end = colon + 1;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])))
        ++end;
    if (end == colon + 1 || message.compare(end, 2, " [") != 0)
        return message;
    return message.substr(0, colon + 1) + message.substr(end);
}

// Collects the logged lines as "category/Level: message", with the line number of a
// located message left out ("Signals.cpp: [GetSlot] ...").
class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        CLog* log = CLog::GetInstance();
        log->SetConsoleLoggingForTesting(true);
        log->SetColoursForTesting(false);
        log->SetCategoryLevel("description", CLog::Warning);
        log->SetCategoryLevel("internal", CLog::Warning);
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleLoggingForTesting(false);
    }

    void WriteLine(const std::string& line) override
    {
        // "| time | Tid | category | level | message\n"
        size_t start = 0;
        std::vector<std::string> fields;
        for (int i = 0; i < 4; ++i)
        {
            const size_t bar = line.find(" | ", start);
            fields.push_back(line.substr(start, bar - start));
            start = bar + 3;
        }
        std::string message = line.substr(start);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        message = WithoutLineNumber(message);
        const auto trim = [](std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); };
        lines.push_back(trim(fields[2]) + "/" + trim(fields[3]) + ": " + message);
    }

    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
};

} // namespace SignalsTestSupport
