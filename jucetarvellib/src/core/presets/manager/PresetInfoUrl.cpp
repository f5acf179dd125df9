/*
 * Looks up a text in a product's JSON information and returns it as a URL only after its scheme
 * and host pass the checks.
 */
#include "core/presets/manager/PresetInfoUrl.h"
#include "JuceText.h"

#include "core/presets/manager/IPresetManager.h"

#include <nlohmann/json.hpp>

namespace Tarvel::JuceTarvelLib
{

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
    // Lower-cased for the comparison only, so "HTTPS" passes and the returned link keeps its
    // spelling.
    const juce::String scheme = juce::String(text.substr(0, separator)).toLowerCase();
    const size_t hostEnd = text.find_first_of("/?#", separator + 3);
    const std::string host = text.substr(separator + 3, hostEnd - (separator + 3));
    if ((scheme != "http" && scheme != "https") || host.empty() || host.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    return juce::URL(Tarvel::ToJuceString(text));
}

} // namespace Tarvel::JuceTarvelLib
