#pragma once

// What the preset validator and the pack checks of the sound-design tools say of each error
// code, and the automatic fix the tools offer for five of them.

#include <cstdint>
#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

const std::map<int32_t, std::string>& ValidationMessages();
const std::map<int32_t, std::string>& ValidationFixes();

// The message of a code; empty for a code without one (40, a negative code, above 46).
std::string GetValidationMessage(int32_t code);
// The fix text of a code; empty when no fix exists.
std::string GetValidationFix(int32_t code);

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
