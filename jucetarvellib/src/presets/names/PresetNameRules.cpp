/*
 * Checks names typed by the user, turns paths into keys and picks web links out of product
 * information. CheckUserName and UserNameMessage share their number codes, so a new rule needs a
 * case in both.
 */
#include "PresetNameRules.h"

#include "presets/manager/IPresetManager.h"
#include "presets/names/PresetConstants.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

int CheckUserName(const std::string& name)
{
    // Comes first because front() and back() below need a non-empty string.
    if (name.empty())
        return 1;
    if (IsReservedSystemName(name))
        return 4;
    if (name.front() == ' ' || name.back() == ' ')
        return 2;
    if (name.front() == '.' || name.back() == '.')
        return 3;
    return 0;
}

// CheckUserName does not return 5, as it does not look for existing names; a caller that does can
// pass it.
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
        return "This " + what + " already exists.";
    default:
        return "This " + what + " name is not allowed.";
    }
}

std::string MakePathKey(const std::filesystem::path& path, bool resolve)
{
    std::error_code error;
    // canonical fails unless the whole path exists, while weakly_canonical resolves the existing
    // part and normalises the rest. After a failure the key is made from the path as given.
    std::filesystem::path made =
        resolve ? std::filesystem::canonical(path, error) : std::filesystem::weakly_canonical(path, error);
    if (error)
        made = path;
    std::string key = made.generic_string();
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::optional<juce::URL> GetInfoUrl(IPresetManager& manager, int index, const std::string& key)
{
    nlohmann::json info;
    if (!manager.GetProductInfo(info, index) || !info.is_object())
        return std::nullopt;
    const auto member = info.find(key);
    if (member == info.end() || !member->is_string())
        return std::nullopt;
    const auto& text = member->get_ref<const std::string&>();
    // Only web pages with a host: the help entries open the link in the browser.
    const size_t separator = text.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    const juce::String scheme = juce::String(text.substr(0, separator)).toLowerCase();
    // The host starts after the three characters of the separator: a five-letter scheme puts it at
    // position 8. Without a '/', '?' or '#', hostEnd is npos and the large count lets substr run
    // to the end.
    const size_t hostEnd = text.find_first_of("/?#", separator + 3);
    const std::string host = text.substr(separator + 3, hostEnd - (separator + 3));
    if ((scheme != "http" && scheme != "https") || host.empty() || host.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    return juce::URL(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

} // namespace Tarvel::JuceTarvelLib
