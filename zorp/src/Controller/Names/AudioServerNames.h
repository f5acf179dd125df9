#pragma once

// The channel names of a unit for the audio server: a WirePlumber rule that gives the unit's
// capture and playback nodes the names ("node.channel-names", after which PipeWire names the
// nodes' ports), matched by the unit's serial in the node name. Written in the form the
// installed WirePlumber reads:
// - 0.4 (Debian 12): a Lua rule, "$XDG_CONFIG_HOME/wireplumber/main.lua.d/
//   51-quillet-console-<serial>.lua", added to "alsa_monitor.rules" after the system's
//   50-alsa-config.lua has made that table;
// - 0.5: SPA-JSON, "$XDG_CONFIG_HOME/wireplumber/wireplumber.conf.d/
//   51-quillet-console-<serial>.conf", under "monitor.alsa.rules".
// Either is read when WirePlumber starts.
//
// Thread: any; the functions share no state.

#include <optional>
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

enum class Format
{
    WirePlumber04, // Lua configuration
    WirePlumber05, // SPA-JSON configuration
};

// The installed WirePlumber's form, told by the library the first `wireplumber` program on the
// PATH that links one links ("libwireplumber-0.4.so.0" or "libwireplumber-0.5.so.0", read from
// its ELF dynamic section); a wrapper before it (a script) tells nothing. Without such a
// program, by the configuration shipped in a "wireplumber" folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) or of /etc: Lua fragments ("main.lua", "main.lua.d") are 0.4's, a
// "wireplumber.conf" alone is 0.5's (0.4.13, as Debian 12 ships it, has both a
// wireplumber.conf and main.lua.d). Only absolute entries of either list are searched: an
// empty or relative one (".") would be the working folder. None when no WirePlumber is found.
std::optional<Format> InstalledFormat();
// The form of the WirePlumber whose program is at path, by the library it links; none when it
// is no ELF program or links neither.
std::optional<Format> ProgramFormat(const std::string& path);
// "WirePlumber 0.4" or "WirePlumber 0.5".
const char* FormatName(Format format);

// The rule's text. In both forms names are quoted as JSON ('"' and '\' escaped, control
// characters as \uXXXX; the Lua form quotes that text once more as a Lua string), and the
// serial matches "_<serial>-" of the node name (the USB serial that ends the unit's ID_SERIAL),
// with every character other than a letter, a digit, '-' or '_' matching any one.
std::string RuleText(const ChannelNames& names, Format format = Format::WirePlumber05);

// The folder and the file for a serial; empty without a configuration folder or serial.
std::string FolderPath(Format format = Format::WirePlumber05);
std::string FilePath(const std::string& serial, Format format = Format::WirePlumber05);

struct Result
{
    bool written = false;
    std::string path;
    std::string error;
    std::optional<Format> format; // the form written
};
// Writes RuleText atomically to path (FilePath of the serial when empty), folders made, in the
// given form or, without one, the installed WirePlumber's (an error naming where it was looked
// for when none is found).
// The rule of the other form written earlier for the serial is removed, so that an upgrade of
// WirePlumber does not find an old rule beside the new one.
Result Write(const ChannelNames& names, const std::string& path = {}, std::optional<Format> format = std::nullopt);

} // namespace Tarvel::Baltaro::AudioServerNames
