#pragma once

// How the parts of a multi-part instrument are named in its presets' parameters.

#include <cstdint>
#include <string>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

// Parts of a multi of that instrument; 0 for an instrument without parts.
uint32_t GetPartCount(uint32_t instrument);
// (parameter prefix, display label) of a part: the prefix begins the names of the part's
// parameters, the label names it to the user. Both empty for an instrument without parts and
// for part 0 of the multi player.
std::pair<std::string, std::string> GetPartParameterPrefixAndLabel(uint32_t part, uint32_t instrument);

// The multi player and the two instruments that share its preset layout (1, 50 and 60).
inline bool IsMultiPlayerFamily(uint32_t instrument)
{
    return instrument == 1 || instrument == 50 || instrument == 60;
}

// "_Slot" n "_": the prefix of slot n of the multi player.
std::string SlotPrefix(uint32_t slot);

} // namespace Tarvel::JuceTarvelLib
