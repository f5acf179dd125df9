#pragma once

#include <string>

namespace Tarvel::JuceTarvelLib
{

// The expression action's reporting: an expression that cannot be evaluated is logged and
// goes no further.
class Expression
{
public:
    // Writes "[Expression]<name>Failed to evaluate expression <text>. Error returned: <error>"
    // at error level in the category; builds nothing when that level is off.
    static void LogEvaluationError(const std::string& category, const std::string& name, const std::string& text,
                                   const std::string& error);
};

} // namespace Tarvel::JuceTarvelLib
