#include "Controller/Names/AudioServerNames.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Baltaro::AudioServerNames
{

namespace
{

bool AudioServerNamesPlain(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' || u == '_';
}

// A quoted string of the configuration's JSON dialect.
std::string AudioServerNamesQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += c;
        }
        else if (u < 0x20 || u == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
            quoted += escaped;
        }
        else
            quoted += c;
    }
    return quoted + "\"";
}

// The serial for a comment or a file name: plain characters kept, others as "%XX".
std::string AudioServerNamesSerialText(const std::string& serial)
{
    std::string text;
    for (const char c : serial)
    {
        if (AudioServerNamesPlain(c))
            text += c;
        else
        {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            text += escaped;
        }
    }
    return text;
}

std::string AudioServerNamesRule(const char* nodeKind, const std::string& serial, const ChannelNames& names,
                                 const std::vector<StreamChannel>& channels)
{
    std::string pattern = std::string("~alsa_") + nodeKind + "[.].*";
    for (const char c : serial)
        pattern += AudioServerNamesPlain(c) ? std::string(1, c) : std::string(".");
    pattern += ".*";
    std::string list;
    for (const StreamChannel& channel : channels)
        list += (list.empty() ? "" : ", ") + AudioServerNamesQuoted(names.GetName(channel.id) + channel.side);
    return "  {\n"
           "    matches = [\n"
           "      { node.name = " +
           AudioServerNamesQuoted(pattern) +
           " }\n"
           "    ]\n"
           "    actions = {\n"
           "      update-props = {\n"
           "        node.channel-names = [ " +
           list +
           " ]\n"
           "      }\n"
           "    }\n"
           "  }\n";
}

std::vector<StreamChannel> AudioServerNamesStereo(std::initializer_list<const char*> ids)
{
    std::vector<StreamChannel> channels;
    for (const char* id : ids)
    {
        channels.push_back({id, " L"});
        channels.push_back({id, " R"});
    }
    return channels;
}

} // namespace

std::vector<StreamChannel> CaptureChannels(const std::string& model)
{
    if (model == "QL4")
        return {{"in1", ""}, {"in2", ""}, {"in3", ""}, {"in4", ""}};
    if (model == "QL2")
        return {{"in1", ""}, {"in2", ""}};
    if (model == "QL1")
        return {{"in1", ""}};
    return {};
}

std::vector<StreamChannel> PlaybackChannels(const std::string& model)
{
    if (model == "QL4")
        return {{"usb1", ""}, {"usb2", ""}, {"usb3", ""}, {"usb4", ""}, {"usb5", ""}, {"usb6", ""}};
    if (model == "QL1" || model == "QL2")
        return AudioServerNamesStereo({"usb12", "usb34"});
    return {};
}

std::string RuleText(const ChannelNames& names)
{
    const std::string serial = AudioServerNamesSerialText(names.Serial());
    std::string text = "# The channel names of the " + AudioServerNamesSerialText(names.Model()) + " " + serial +
                       ", written by Quillet Console.\n"
                       "# Read when the audio server starts: systemctl --user restart wireplumber\n"
                       "monitor.alsa.rules = [\n";
    const auto capture = CaptureChannels(names.Model());
    if (!capture.empty())
        text += AudioServerNamesRule("input", names.Serial(), names, capture);
    const auto playback = PlaybackChannels(names.Model());
    if (!playback.empty())
        text += AudioServerNamesRule("output", names.Serial(), names, playback);
    return text + "]\n";
}

std::string FolderPath()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome + "/wireplumber/wireplumber.conf.d";
}

std::string FilePath(const std::string& serial)
{
    const std::string folder = FolderPath();
    if (folder.empty() || serial.empty())
        return {};
    return folder + "/51-quillet-console-" + AudioServerNamesSerialText(serial) + ".conf";
}

Result Write(const ChannelNames& names, const std::string& path)
{
    Result result;
    result.path = path.empty() ? FilePath(names.Serial()) : path;
    if (result.path.empty())
    {
        result.error = "no configuration folder or no serial";
        return result;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(result.path).parent_path(), ignored);
    result.written = Platform::WriteFileAtomically(result.path, RuleText(names), &result.error);
    return result;
}

} // namespace Tarvel::Baltaro::AudioServerNames
