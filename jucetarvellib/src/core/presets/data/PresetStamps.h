#pragma once

// The player version stamped into the presets of the multi-instrument player, and the order of
// "major.minor.patch" version texts used to decide which upgrades a preset needs.

#include "core/presets/data/PresetDataId.h"

#include <string_view>

namespace Tarvel::JuceTarvelLib
{

inline constexpr std::string_view SorvanelPlayerVersion = "1.3.1.1122";

// Only for the player's own presets (instrument 60): a factory preset without a first version
// gets this one; the last version is set when asked, whatever the preset's kind.
void StampSorvanelVersion(uint32_t instrumentIdx, PresetDataId& id, bool alsoLast);

// Each of the first three dot-separated parts counts by its leading digits (0 without any);
// missing parts count 0 and a fourth part is ignored.
bool IsVersionLower(std::string_view a, std::string_view b);
bool IsVersionLowerOrEqual(std::string_view a, std::string_view b);

} // namespace Tarvel::JuceTarvelLib
