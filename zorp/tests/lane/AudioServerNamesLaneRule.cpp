// Writes the channel-name rule the console writes for Debian 12's WirePlumber (0.4, Lua) for a
// QL2 with awkward names, and the names its nodes should then carry, for
// scripts/audio-server-lane to check against the real PipeWire and WirePlumber.
//
// Usage: audio_server_names_lane_rule FOLDER  (writes FOLDER/51-quillet-console-<serial>.lua
// and FOLDER/expected.json; prints the serial)
#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Controller/Names/AudioServerNames.h"
#include "Controller/Names/ChannelNames.h"

int main(int argc, char* argv[])
{
    using namespace Tarvel::Baltaro;
    if (argc != 2)
    {
        std::cerr << "usage: audio_server_names_lane_rule FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    ChannelNames names("QL2", "QL2X240119");
    // A quote, a backslash and a letter beyond ASCII: each must reach the node as typed.
    names.SetName("in1", "Vo \"c\" \\ \xC3\xA4l");
    names.SetName("in2", "Kick");
    names.SetName("usb12", "DAW");
    const AudioServerNames::Result result =
        AudioServerNames::Write(names, (folder / ("51-quillet-console-" + names.Serial() + ".lua")).string(),
                                AudioServerNames::Format::WirePlumber04);
    if (!result.written)
    {
        std::cerr << "audio_server_names_lane_rule: " << result.error << "\n";
        return 1;
    }
    nlohmann::json expected;
    for (const auto& [key, channels] : {std::pair{"alsa_input", AudioServerNames::CaptureChannels("QL2")},
                                        std::pair{"alsa_output", AudioServerNames::PlaybackChannels("QL2")}})
    {
        nlohmann::json list = nlohmann::json::array();
        for (const AudioServerNames::StreamChannel& channel : channels)
            list.push_back(names.GetName(channel.id) + channel.side);
        expected[key] = list;
    }
    std::ofstream(folder / "expected.json") << expected.dump() << "\n";
    std::cout << result.path << "\n" << names.Serial() << "\n";
    return 0;
}
