/*
 * Turns a failed expression evaluation into a single error line, assembled in a stream and handed
 * to the log whole, and then returns normally to the caller.
 */
#include "Expression.h"

#include <sstream>

#include "CLog.h"

namespace Tarvel::JuceTarvelLib
{

void Expression::LogEvaluationError(const std::string& category, const std::string& name, const std::string& text,
                                    const std::string& error)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, CLog::Error))
        return;
    std::ostringstream line;
    line << "[Expression]" << name << "Failed to evaluate expression " << text << ". Error returned: " << error;
    log->Write(category, CLog::Error, line);
}

} // namespace Tarvel::JuceTarvelLib
