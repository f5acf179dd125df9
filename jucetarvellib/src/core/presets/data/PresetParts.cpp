/*
 * Both lookups switch on the instrument number alone and keep no state. An unlisted number falls
 * to the default case, which gives 0 parts or two empty strings.
 */
#include "core/presets/data/PresetParts.h"

namespace Tarvel::JuceTarvelLib
{

uint32_t GetPartCount(uint32_t instrument)
{
    switch (instrument)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

std::pair<std::string, std::string> GetPartParameterPrefixAndLabel(uint32_t part, uint32_t instrument)
{
    const std::string number = std::to_string(part);
    switch (instrument)
    {
    case 1:
    case 50:
    case 60:
        // Slots count from 1 here: part 2 gives "_Slot2_" and "Part 2".
        if (part == 0)
            return {};
        return {SlotPrefix(part), "Part " + number};
    case 4:
        // The prefix counts from 0 but the label from 1, so part 0 gives "Patch0_" and "Patch 1".
        return {"Patch" + number + "_", "Patch " + std::to_string(part + 1)};
    case 7:
        return {"PROG" + number + "_", part == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + number + "_", "Voice " + std::to_string(part + 1)};
    default:
        return {};
    }
}

std::string SlotPrefix(uint32_t slot)
{
    return "_Slot" + std::to_string(slot) + "_";
}

} // namespace Tarvel::JuceTarvelLib
