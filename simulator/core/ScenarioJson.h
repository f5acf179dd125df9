#pragma once

// Reading helpers shared by the scenario readers of both simulators; every error is a
// ScenarioError naming where in the text it is.

#include "Scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace qcsim::scenario_json
{

using json = nlohmann::json;

[[noreturn]] inline void Fail(const std::string& path, const std::string& what)
{
    throw ScenarioError(path.empty() ? what : path + ": " + what);
}

inline void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed)
{
    if (!obj.is_object())
        Fail(path, "expected an object");
    for (const auto& item : obj.items())
    {
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return item.key() == k; });
        if (!known)
            Fail(path, "unknown key \"" + item.key() + "\"");
    }
}

inline bool ToBool(const json& v, const std::string& path)
{
    if (!v.is_boolean())
        Fail(path, "expected true or false");
    return v.get<bool>();
}

// Digits in decimal or after "0x" in hexadecimal, the whole text, parsed without locale.
inline bool ParseUnsigned(std::string_view digits, uint64_t& value)
{
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        base = 16;
        digits.remove_prefix(2);
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
}

// Comments are allowed.
inline json ParseJson(std::string_view text)
{
    try
    {
        return json::parse(text.begin(), text.end(), nullptr, true, true);
    }
    catch (const json::exception& e)
    {
        throw ScenarioError(std::string("not valid JSON: ") + e.what());
    }
}

// Reads the file at path and gives its text to parse; errors are prefixed with the path.
template <class Parse>
auto LoadFile(const std::string& path, Parse&& parse)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScenarioError("cannot read scenario file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    try
    {
        return parse(text.str());
    }
    catch (const ScenarioError& e)
    {
        throw ScenarioError(path + ": " + e.what());
    }
}

} // namespace qcsim::scenario_json
