/*
 * Fills the placeholders of a name template with text worked out from a channel's index and number
 * and, in one of the two functions, a mixer number. Both work on a copy, one placeholder after
 * another, and skip a replacement when its value is out of range.
 */
#include "Controller/DeviceParameterNames.h"

#include "BasicTools.h"

namespace Tarvel::Baltaro::DeviceParameterNames
{

namespace
{
constexpr const char* kPairs[] = {"1-2", "3-4", "5-6", "7-8"};
}

std::string ExpandBt4Name(const std::string& nameTemplate, int channelIndex, int channelNumber, int mixer)
{
    std::string name = nameTemplate;
    if (channelNumber != -1)
    {
        // The bounds are exclusive and tested in rising order: 7 gives Analog, 8 SPDIF, 10 ADAT,
        // 18 USB.
        const char* type = channelNumber < 8    ? "Analog"
                           : channelNumber < 10 ? "SPDIF"
                           : channelNumber < 18 ? "ADAT"
                                                : "USB";
        name = ReplaceAll(name, "CHANNEL_TYPE", type);
    }
    name = ReplaceAll(name, "CHANNEL_IDX", std::to_string(channelIndex == -1 ? 0 : channelIndex + 1));
    // Keeps the lookup inside kPairs: index 1 gives "3-4", index 4 skips the replacement.
    if (channelIndex >= 0 && channelIndex < 4)
        name = ReplaceAll(name, "STEREO_IDX", kPairs[channelIndex]);
    return ReplaceAll(name, "MIXER_IDX", std::to_string(mixer));
}

std::string ExpandBtxrName(const std::string& nameTemplate, int channelIndex, int channelNumber)
{
    std::string name = nameTemplate;
    if (channelNumber != -1)
    {
        const char* type = channelNumber < 8 ? "Analog" : channelNumber < 16 ? "ADAT" : "USB";
        name = ReplaceAll(name, "CHANNEL_TYPE", type);
    }
    // Index -1 gives "0" and 2 gives "3".
    if (channelIndex >= -1)
        name = ReplaceAll(name, "CHANNEL_IDX", std::to_string(channelIndex + 1));
    if (channelIndex >= 0 && channelIndex < 4)
        name = ReplaceAll(name, "STEREO_CHANNEL_NAME", kPairs[channelIndex]);
    return name;
}

} // namespace Tarvel::Baltaro::DeviceParameterNames
