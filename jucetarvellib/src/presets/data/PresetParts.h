#pragma once

// How the parts of a multi-part instrument are named in its presets' parameters.

#include <cstdint>
#include <string>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

// Parts of a multi of that instrument; 0 for an instrument without parts.
uint32_t GetPartCount(uint32_t instrument);
// (parameter prefix, display label) of a part; both empty for an instrument without parts and
// for part 0 of the multi player.
std::pair<std::string, std::string> GetPartLabel(uint32_t part, uint32_t instrument);

// "_Slot" n "_": the prefix of slot n of the multi player.
std::string SlotPrefix(uint32_t slot);

} // namespace Tarvel::JuceTarvelLib
