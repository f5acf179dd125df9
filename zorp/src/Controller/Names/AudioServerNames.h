#pragma once

// The channel names of a unit for the audio server: a WirePlumber rule that gives the unit's
// capture and playback nodes the names ("node.channel-names"), matched by the unit's serial
// in the node name, written to
// "$XDG_CONFIG_HOME/wireplumber/wireplumber.conf.d/51-quillet-console-<serial>.conf". The
// audio server reads it when it starts.
//
// Thread: any; the functions share no state.

#include <string>
#include <vector>

#include "Controller/Names/ChannelNames.h"

namespace Tarvel::Baltaro::AudioServerNames
{

// The channels of the unit's capture (to the computer) and playback (from it) streams, in
// stream order: the channel id and, for a stereo channel, the side (" L", " R"; empty for a
// mono one).
struct StreamChannel
{
    std::string id;
    std::string side;
};
std::vector<StreamChannel> CaptureChannels(const std::string& model);
std::vector<StreamChannel> PlaybackChannels(const std::string& model);

// The rule's text; the names are quoted with '"' and '\' escaped, the serial stands in the
// match with every character other than a letter, a digit, '-' or '_' matching any one.
std::string RuleText(const ChannelNames& names);

// The folder and the file for a serial; empty without a configuration folder or serial.
std::string FolderPath();
std::string FilePath(const std::string& serial);

struct Result
{
    bool written = false;
    std::string path;
    std::string error;
};
// Writes RuleText atomically to path (FilePath of the serial when empty), folders made.
Result Write(const ChannelNames& names, const std::string& path = {});

} // namespace Tarvel::Baltaro::AudioServerNames
