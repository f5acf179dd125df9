#include "Controller/Names/AudioServerNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "BaltaroLib/UnitModels.h"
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

// A quoted string, '"' and '\\' escaped, a control character as the dialect's escape of its
// code (controlFormat, a printf format of one unsigned number).
std::string AudioServerNamesEscaped(const std::string& text, const char* controlFormat)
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
            std::snprintf(escaped, sizeof escaped, controlFormat, static_cast<unsigned>(u));
            quoted += escaped;
        }
        else
            quoted += c;
    }
    return quoted + "\"";
}

// A quoted string of the configuration's JSON dialect.
std::string AudioServerNamesQuoted(const std::string& text)
{
    return AudioServerNamesEscaped(text, "\\u%04X");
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

// The serial as the node name holds it, any other character than a plain one matching any one
// (anyOne: the pattern's wildcard for one character).
std::string AudioServerNamesSerialPattern(const std::string& serial, char anyOne)
{
    std::string pattern;
    for (const char c : serial)
        pattern += AudioServerNamesPlain(c) ? c : anyOne;
    return pattern;
}

// The names as the JSON array both forms hold.
std::string AudioServerNamesList(const ChannelNames& names, const std::vector<StreamChannel>& channels)
{
    std::string list;
    for (const StreamChannel& channel : channels)
        list += (list.empty() ? "" : ", ") + AudioServerNamesQuoted(names.GetName(channel.id) + channel.side);
    return "[ " + list + " ]";
}

// A Lua string literal of any bytes: quotes, backslashes and control characters escaped, so
// that no name can end the string or the rule (a Lua error stops WirePlumber altogether).
std::string AudioServerNamesLuaQuoted(const std::string& text)
{
    return AudioServerNamesEscaped(text, "\\%03u");
}

// "matches" glob of WirePlumber 0.4: the unit's serial where udev puts it in the node name.
std::string AudioServerNamesLuaRule(const char* nodeKind, const std::string& serial, const ChannelNames& names,
                                    const std::vector<StreamChannel>& channels)
{
    const std::string pattern =
        std::string("alsa_") + nodeKind + ".*_" + AudioServerNamesSerialPattern(serial, '?') + "-*";
    return "table.insert(alsa_monitor.rules, {\n"
           "  matches = { { { \"node.name\", \"matches\", " +
           AudioServerNamesLuaQuoted(pattern) +
           " } } },\n"
           "  apply_properties = { [\"node.channel-names\"] = " +
           AudioServerNamesLuaQuoted(AudioServerNamesList(names, channels)) +
           " },\n"
           "})\n";
}

std::string AudioServerNamesRule(const char* nodeKind, const std::string& serial, const ChannelNames& names,
                                 const std::vector<StreamChannel>& channels)
{
    const std::string pattern =
        std::string("~alsa_") + nodeKind + "[.].*_" + AudioServerNamesSerialPattern(serial, '.') + "-.*";
    const std::string list = AudioServerNamesList(names, channels);
    return "  {\n"
           "    matches = [\n"
           "      { node.name = " +
           AudioServerNamesQuoted(pattern) +
           " }\n"
           "    ]\n"
           "    actions = {\n"
           "      update-props = {\n"
           "        node.channel-names = " +
           list +
           "\n"
           "      }\n"
           "    }\n"
           "  }\n";
}

// The model table's row of a Quillet model named as its device folder; nullptr for another.
const BaltaroLib::UnitModel* AudioServerNamesModel(const std::string& model)
{
    for (const BaltaroLib::UnitModel& row : BaltaroLib::kUnitModels)
        if (row.family == BaltaroLib::UnitFamily::Quillet && row.name == model)
            return &row;
    return nullptr;
}

} // namespace

std::vector<StreamChannel> CaptureChannels(const std::string& model)
{
    std::vector<StreamChannel> channels;
    if (const BaltaroLib::UnitModel* row = AudioServerNamesModel(model))
        for (int n = 1; n <= row->inputs; ++n)
            channels.push_back({"in" + std::to_string(n), ""});
    return channels;
}

std::vector<StreamChannel> PlaybackChannels(const std::string& model)
{
    std::vector<StreamChannel> channels;
    const BaltaroLib::UnitModel* row = AudioServerNamesModel(model);
    if (row == nullptr)
        return channels;
    for (int n = 1; n <= row->playbackChannels; n += row->playbackInPairs ? 2 : 1)
    {
        if (!row->playbackInPairs)
        {
            channels.push_back({"usb" + std::to_string(n), ""});
            continue;
        }
        const std::string pair = "usb" + std::to_string(n) + std::to_string(n + 1);
        channels.push_back({pair, " L"});
        channels.push_back({pair, " R"});
    }
    return channels;
}

std::optional<Format> InstalledFormat()
{
    std::vector<std::string> folders;
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();)
    {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    folders.push_back("/etc");
    std::error_code ignored;
    for (const std::string& folder : folders)
    {
        const std::filesystem::path wireplumber = std::filesystem::path(folder) / "wireplumber";
        if (std::filesystem::is_regular_file(wireplumber / "wireplumber.conf", ignored))
            return Format::WirePlumber05;
        if (std::filesystem::is_regular_file(wireplumber / "main.lua", ignored))
            return Format::WirePlumber04;
    }
    return std::nullopt;
}

const char* FormatName(Format format)
{
    return format == Format::WirePlumber04 ? "WirePlumber 0.4" : "WirePlumber 0.5";
}

std::string RuleText(const ChannelNames& names, Format format)
{
    const std::string serial = AudioServerNamesSerialText(names.Serial());
    const std::string about = "The channel names of the " + AudioServerNamesSerialText(names.Model()) + " " + serial +
                              ", written by Quillet Console.";
    const auto capture = CaptureChannels(names.Model());
    const auto playback = PlaybackChannels(names.Model());
    if (format == Format::WirePlumber04)
    {
        std::string text = "-- " + about +
                           "\n"
                           "-- Read when WirePlumber starts: systemctl --user restart wireplumber\n";
        if (!capture.empty())
            text += AudioServerNamesLuaRule("input", names.Serial(), names, capture);
        if (!playback.empty())
            text += AudioServerNamesLuaRule("output", names.Serial(), names, playback);
        return text;
    }
    std::string text = "# " + about +
                       "\n"
                       "# Read when the audio server starts: systemctl --user restart wireplumber\n"
                       "monitor.alsa.rules = [\n";
    if (!capture.empty())
        text += AudioServerNamesRule("input", names.Serial(), names, capture);
    if (!playback.empty())
        text += AudioServerNamesRule("output", names.Serial(), names, playback);
    return text + "]\n";
}

std::string FolderPath(Format format)
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome +
           (format == Format::WirePlumber04 ? "/wireplumber/main.lua.d" : "/wireplumber/wireplumber.conf.d");
}

std::string FilePath(const std::string& serial, Format format)
{
    const std::string folder = FolderPath(format);
    if (folder.empty() || serial.empty())
        return {};
    // After the system's 50-alsa-config.lua, which makes the rules' table, and before
    // 90-enable-all.lua, which starts the monitor.
    return folder + "/51-quillet-console-" + AudioServerNamesSerialText(serial) +
           (format == Format::WirePlumber04 ? ".lua" : ".conf");
}

Result Write(const ChannelNames& names, const std::string& path, std::optional<Format> format)
{
    Result result;
    if (!format)
        format = InstalledFormat();
    if (!format)
    {
        result.error = "WirePlumber is not installed (no wireplumber/main.lua or wireplumber/wireplumber.conf in "
                       "/usr/share or /etc)";
        return result;
    }
    result.format = format;
    result.path = path.empty() ? FilePath(names.Serial(), *format) : path;
    if (result.path.empty())
    {
        result.error = "no configuration folder or no serial";
        return result;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(result.path).parent_path(), ignored);
    result.written = Platform::WriteFileAtomically(result.path, RuleText(names, *format), &result.error);
    if (result.written && path.empty())
    {
        const Format other = *format == Format::WirePlumber04 ? Format::WirePlumber05 : Format::WirePlumber04;
        const std::string old = FilePath(names.Serial(), other);
        if (!old.empty())
            std::filesystem::remove(old, ignored);
    }
    return result;
}

} // namespace Tarvel::Baltaro::AudioServerNames
