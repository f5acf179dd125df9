#include "BaltaroLib/ParamNames.h"

#include <CLog.h>

namespace Tarvel::BaltaroLib
{

std::optional<uint16_t> FindParamId(std::span<const ParamName> table, std::string_view name)
{
    for (const ParamName& entry : table)
    {
        if (!entry.name.empty() && entry.name == name)
            return entry.id;
    }
    return std::nullopt;
}

void LogParamNameMiss(std::string_view operation, std::string_view name)
{
    TLOG("internal", CLog::Error, operation << " Error: " << name << " cannot be found in the state enum");
}

} // namespace Tarvel::BaltaroLib
