/*
 * Turns a false condition into a log entry and, separately, an exception. The two level checks are
 * independent, so either outcome can occur without the other.
 */
#include "CheckAssertion.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "CLog.h"

void CheckAssertion(bool condition, std::string_view conditionText, const char* fileName, int line,
                    std::string_view extra)
{
    if (condition)
        return;
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("internal", CLog::Error))
    {
        // The text is built only once the level is known to be enabled.
        std::ostringstream stream;
        stream << "assert fail  => " << conditionText << " (" << (fileName != nullptr ? fileName : "") << ":" << line
               << ")";
        if (!extra.empty())
            stream << '\n' << extra;
        log->Write("internal", CLog::Error, stream);
    }
    if (log->IsEnabled("internal", CLog::Except))
        throw std::logic_error(std::string(conditionText));
}
