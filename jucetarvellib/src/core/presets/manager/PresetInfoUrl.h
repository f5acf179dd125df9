#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;

// The link stored under key in the manager's product information of that index: nothing when
// there is no information, no such member, a member that is not a string, or a text that is
// not an http or https URL with a host.
std::optional<juce::URL> GetInfoUrl(IPresetManager& manager, int index, const std::string& key);

} // namespace Tarvel::JuceTarvelLib
