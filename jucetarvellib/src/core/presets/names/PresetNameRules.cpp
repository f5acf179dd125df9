/*
 * Checks typed names, words the result for the user and turns paths into comparable text keys.
 * CheckUserName returns a code that UserNameMessage translates, so the two must change together.
 */
#include "PresetNameRules.h"

#include "core/presets/names/PresetConstants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

int CheckUserName(const std::string& name)
{
    // Must come first: front() and back() are undefined on an empty string.
    if (name.empty())
        return 1;
    if (IsReservedSystemName(name))
        return 4;
    // Spaces are tested before dots, so " a." gives 2, not 3.
    if (name.front() == ' ' || name.back() == ' ')
        return 2;
    if (name.front() == '.' || name.back() == '.')
        return 3;
    return 0;
}

std::string UserNameMessage(int code, const std::string& what)
{
    switch (code)
    {
    case 0:
        return {};
    case 1:
        return "This " + what + " name cannot be empty.";
    case 2:
        return "This " + what + " name cannot start or end with a space.";
    case 3:
        return "This " + what + " name cannot start or end with a dot.";
    case 4:
        return "This " + what + " name cannot be used because it's reserved by the system.";
    case 5:
        // CheckUserName does not return 5; a caller that finds a duplicate supplies it.
        return "This " + what + " already exists.";
    default:
        return "This " + what + " name is not allowed.";
    }
}

std::string MakePathKey(const std::filesystem::path& path, bool resolve)
{
    std::error_code error;
    std::filesystem::path made =
        resolve ? std::filesystem::canonical(path, error) : std::filesystem::weakly_canonical(path, error);
    // canonical fails on a missing path; the key then keeps the path as given.
    if (error)
        made = path;
    std::string key = made.generic_string();
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

} // namespace Tarvel::JuceTarvelLib
