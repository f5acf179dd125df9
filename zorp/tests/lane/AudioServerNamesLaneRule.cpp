// What the console does at SETTINGS → NAMES TO AUDIO SERVER, for scripts/audio-server-lane in
// its guest: writes the channel-name rule of a QL4 with awkward names where the console writes
// it, in the form of the WirePlumber installed there (the console's own choice), and the names
// the unit's nodes should then carry.
//
// Usage: audio_server_names_lane_rule SERIAL EXPECTED-JSON-FILE
// Prints the console's line about what it wrote: "written for WirePlumber 0.4 to PATH".
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Controller/Names/AudioServerNames.h"
#include "Controller/Names/ChannelNames.h"

int main(int argc, char* argv[])
{
    using namespace Tarvel::Baltaro;
    if (argc != 3)
    {
        std::cerr << "usage: audio_server_names_lane_rule SERIAL EXPECTED-JSON-FILE\n";
        return 2;
    }
    ChannelNames names("QL4", argv[1]);
    // A quote, a backslash and a letter beyond ASCII: each must reach the node as typed.
    names.SetName("in1", "Vo \"c\" \\ \xC3\xA4l");
    names.SetName("in2", "Kick");
    names.SetName("usb1", "DAW L");
    names.SetName("usb2", "DAW R");
    const AudioServerNames::Result result = AudioServerNames::Write(names);
    if (!result.written)
    {
        std::cerr << "audio_server_names_lane_rule: " << result.error << "\n";
        return 1;
    }
    nlohmann::json expected;
    for (const auto& [key, channels] : {std::pair{"alsa_input", AudioServerNames::CaptureChannels("QL4")},
                                        std::pair{"alsa_output", AudioServerNames::PlaybackChannels("QL4")}})
    {
        nlohmann::json list = nlohmann::json::array();
        for (const AudioServerNames::StreamChannel& channel : channels)
            list.push_back(names.GetName(channel.id) + channel.side);
        expected[key] = list;
    }
    std::ofstream(argv[2]) << expected.dump() << "\n";
    std::cout << "written for " << AudioServerNames::FormatName(*result.format) << " to " << result.path << "\n";
    return 0;
}
