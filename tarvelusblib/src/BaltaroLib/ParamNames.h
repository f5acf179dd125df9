#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Tarvel::BaltaroLib
{

// One entry of a model's table of parameter names. An empty name marks a reserved
// position that no name matches.
// Threads: the tables are constant; any thread looks names up.
struct ParamName
{
    std::string_view name;
    uint16_t id = 0;
};

// The id of `name` (exact, case-sensitive comparison, first hit), or none.
std::optional<uint16_t> FindParamId(std::span<const ParamName> table, std::string_view name);

// "<operation> Error: <name> cannot be found in the state enum" (error, "internal").
void LogParamNameMiss(std::string_view operation, std::string_view name);

} // namespace Tarvel::BaltaroLib
