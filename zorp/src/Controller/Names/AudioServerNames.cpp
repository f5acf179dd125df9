/*
 * Writes a configuration file that gives the capture and playback nodes of one unit their channel
 * names, in the syntax of WirePlumber 0.4 (Lua) or 0.5 (a JSON dialect). Write settles the format,
 * the path and the text, in that order. A format that is not given comes from the libraries that
 * the wireplumber programs on the PATH link, then from the configuration files found in the data
 * folders. RuleText takes the model's channels from the unit table, looks up their names and
 * builds a rule for each direction that has channels. Nothing is cached, so each search looks at
 * the system anew.
 */
#include "Controller/Names/AudioServerNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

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
        // Unsigned, so that bytes above 0x7F do not look like control characters: as negative
        // values they would pass the < 0x20 test and UTF-8 names would be escaped.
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
    // '/' becomes "%2F", so a serial adds no folder to a path, and a line break becomes "%0A", so
    // it cannot end a comment line.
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
    // The wildcard also spares escaping: "AB*1" becomes "AB?1" or "AB.1", and no character of the
    // serial acts as a pattern of its own.
    std::string pattern;
    for (const char c : serial)
        pattern += AudioServerNamesPlain(c) ? c : anyOne;
    return pattern;
}

// The names as the JSON array both forms hold.
std::string AudioServerNamesList(const ChannelNames& names, const std::vector<StreamChannel>& channels)
{
    std::string list;
    // GetName is asked by id, which both sides of a pair share, so the suffix tells them apart: a
    // pair named "Main" is listed as "Main L", "Main R".
    for (const StreamChannel& channel : channels)
        list += (list.empty() ? "" : ", ") + AudioServerNamesQuoted(names.GetName(channel.id) + channel.side);
    return "[ " + list + " ]";
}

// A Lua string literal of any bytes: quotes, backslashes and control characters escaped, so
// that no name can end the string or the rule (a Lua error stops WirePlumber altogether).
std::string AudioServerNamesLuaQuoted(const std::string& text)
{
    // Three digits at all times, as Lua reads up to three: a line break before a 5 becomes \0105,
    // where a short \10 would merge with the 5 into code 105.
    return AudioServerNamesEscaped(text, "\\%03u");
}

// "matches" glob of WirePlumber 0.4: the unit's serial where udev puts it in the node name.
std::string AudioServerNamesLuaRule(const char* nodeKind, const std::string& serial, const ChannelNames& names,
                                    const std::vector<StreamChannel>& channels)
{
    // A glob, where the dot stands for itself and * for any run: serial AB12 gives
    // "alsa_input.*_AB12-*".
    const std::string pattern =
        std::string("alsa_") + nodeKind + ".*_" + AudioServerNamesSerialPattern(serial, '?') + "-*";
    // The list is quoted a second time because this form holds it as a string: a name's escaped
    // quote \" becomes \\\" in the file.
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
    // The leading ~ marks a regular expression, so a literal dot is written [.] and any run .*;
    // serial AB12 gives "~alsa_input[.].*_AB12-.*".
    const std::string pattern =
        std::string("~alsa_") + nodeKind + "[.].*_" + AudioServerNamesSerialPattern(serial, '.') + "-.*";
    // Placed bare in the rule, since this form holds the array itself; quoting it as the Lua rule
    // does would make it a string.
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

// The libraries an ELF program names (DT_NEEDED), read through its program headers: the
// PT_DYNAMIC entries, their string table found by its address in a PT_LOAD. Little-endian
// 32- and 64-bit files; an empty list for anything else or a damaged file.
template <typename Word>
bool AudioServerNamesRead(const std::string& file, uint64_t offset, Word& value)
{
    // The offset is tested first, because the subtraction would wrap for an offset beyond the
    // file. Adding the size to the offset instead could overflow with a damaged one.
    if (offset > file.size() || file.size() - offset < sizeof(Word))
        return false;
    std::memcpy(&value, file.data() + offset, sizeof(Word));
    return true;
}

template <typename Address> // uint32_t or uint64_t
std::vector<std::string> AudioServerNamesNeededOf(const std::string& file)
{
    constexpr bool wide = sizeof(Address) == 8;
    Address headers = 0;
    uint16_t entrySize = 0, count = 0;
    // Offsets in the ELF header, 64-bit first: where the program headers start, the size of one,
    // and their number. An entry size below the standard one is refused, as the fields read below
    // could run into the next entry.
    if (!AudioServerNamesRead(file, wide ? 32 : 28, headers) ||
        !AudioServerNamesRead(file, wide ? 54 : 42, entrySize) || !AudioServerNamesRead(file, wide ? 56 : 44, count) ||
        entrySize < (wide ? 56 : 32))
        return {};
    struct Segment
    {
        uint32_t type = 0;
        Address offset = 0, address = 0, size = 0;
    };
    std::vector<Segment> segments;
    for (uint16_t i = 0; i < count; ++i)
    {
        // Stepping by the file's own entry size allows for longer entries; the sum is made in 64
        // bits, where that of a 32-bit file cannot wrap.
        const uint64_t at = static_cast<uint64_t>(headers) + static_cast<uint64_t>(i) * entrySize;
        Segment segment;
        // Type, file offset, virtual address and size in the file; the two classes lay them out
        // differently, hence the offset pairs. One unreadable header drops the whole result.
        if (!AudioServerNamesRead(file, at, segment.type) ||
            !AudioServerNamesRead(file, at + (wide ? 8 : 4), segment.offset) ||
            !AudioServerNamesRead(file, at + (wide ? 16 : 8), segment.address) ||
            !AudioServerNamesRead(file, at + (wide ? 32 : 16), segment.size))
            return {};
        segments.push_back(segment);
    }
    constexpr uint32_t kLoad = 1, kDynamic = 2;
    constexpr Address kNeeded = 1, kStringTable = 5;
    // These values are offsets into the string table, whose own entry may come later, so names are
    // resolved after the walk.
    std::vector<Address> needed;
    std::optional<Address> strings;
    for (const Segment& segment : segments)
    {
        if (segment.type != kDynamic)
            continue;
        // Each entry is a tag and a value of one address size. The walk ends at the zero tag, at
        // the segment's end or at the file's.
        for (uint64_t at = segment.offset; at + 2 * sizeof(Address) <= uint64_t(segment.offset) + segment.size;
             at += 2 * sizeof(Address))
        {
            Address tag = 0, value = 0;
            if (!AudioServerNamesRead(file, at, tag) || !AudioServerNamesRead(file, at + sizeof(Address), value) ||
                tag == 0)
                break;
            if (tag == kNeeded)
                needed.push_back(value);
            else if (tag == kStringTable)
                strings = value;
        }
    }
    if (!strings)
        return {};
    std::optional<uint64_t> stringsAt;
    // Turns the table's memory address into a file offset: with a segment at address 8192 and
    // offset 4096, a table at address 8292 lies at 4196. The >= test must precede the subtraction,
    // which is unsigned.
    for (const Segment& segment : segments)
        if (segment.type == kLoad && *strings >= segment.address && *strings - segment.address < segment.size)
            stringsAt = uint64_t(segment.offset) + (*strings - segment.address);
    if (!stringsAt)
        return {};
    std::vector<std::string> names;
    for (const Address name : needed)
    {
        const uint64_t at = *stringsAt + name;
        if (at >= file.size())
            continue;
        const size_t end = file.find('\0', static_cast<size_t>(at));
        if (end != std::string::npos)
            names.push_back(file.substr(static_cast<size_t>(at), end - static_cast<size_t>(at)));
    }
    return names;
}

std::vector<std::string> AudioServerNamesNeeded(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char ident[6] = {};
    // The literal is split because \x7FE would be read as one longer hexadecimal escape. ident[5]
    // is the byte order, 1 for little-endian; ident[4], used below, is the class, 2 for 64-bit and
    // 1 for 32-bit.
    if (!in.read(ident, sizeof ident) ||
        std::memcmp(ident,
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        ident[5] != 1)
        return {};
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(in.tellg());
    // Bounds what is read into memory to 256 MiB; a failed tellg gives -1 and ends here too.
    if (size <= 0 || size > (256 << 20))
        return {};
    std::string file(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(file.data(), size))
        return {};
    return ident[4] == 2   ? AudioServerNamesNeededOf<uint64_t>(file)
           : ident[4] == 1 ? AudioServerNamesNeededOf<uint32_t>(file)
                           : std::vector<std::string>();
}

// The absolute folders of a colon-separated list. An empty entry or a relative one (".",
// "bin") names the working folder, from which nothing is taken.
std::vector<std::string> AudioServerNamesFolders(const std::string& list)
{
    std::vector<std::string> folders;
    for (size_t start = 0; start <= list.size();)
    {
        // find gives npos for the last entry, cut back to the size. In "/usr/bin:bin" the first
        // entry ends at 8 and is kept; "bin" runs from 9 to 12 and is dropped; start is then 13,
        // past the size, and the loop ends.
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start && list[start] == '/')
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// "a", "a or b", "a, b or c".
std::string AudioServerNamesEither(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

// What the search found: the form, or where it looked (the programs on the PATH that tell
// nothing, the folders of the shipped files).
struct AudioServerNamesSearch
{
    std::optional<Format> format;
    std::vector<std::string> untoldPrograms;
    std::vector<std::string> dataFolders;
};

// Programs come first, because the library they link names the version directly; files are looked
// at only when no program tells. After a find on the PATH, dataFolders stays empty.
AudioServerNamesSearch AudioServerNamesFind()
{
    AudioServerNamesSearch search;
    std::error_code ignored;
    const char* path = std::getenv("PATH");
    for (const std::string& folder : AudioServerNamesFolders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"))
    {
        const std::filesystem::path program = std::filesystem::path(folder) / "wireplumber";
        if (!std::filesystem::is_regular_file(program, ignored) || access(program.c_str(), X_OK) != 0)
            continue;
        search.format = ProgramFormat(program.string());
        if (search.format)
            return search;
        // A wrapper (a script, a sandbox's launcher) tells nothing: the real program may come
        // later on the PATH, else the shipped files tell.
        search.untoldPrograms.push_back(program.string());
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    search.dataFolders =
        AudioServerNamesFolders(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    search.dataFolders.push_back("/etc");
    for (const std::string& folder : search.dataFolders)
    {
        // The first folder with either layout decides; within one folder the Lua layout wins over
        // wireplumber.conf.
        const std::filesystem::path wireplumber = std::filesystem::path(folder) / "wireplumber";
        if (std::filesystem::is_regular_file(wireplumber / "main.lua", ignored) ||
            std::filesystem::is_directory(wireplumber / "main.lua.d", ignored))
            search.format = Format::WirePlumber04;
        else if (std::filesystem::is_regular_file(wireplumber / "wireplumber.conf", ignored))
            search.format = Format::WirePlumber05;
        if (search.format)
            break;
    }
    return search;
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
    // With four channels in pairs n is 1, then 3, giving "usb12" and "usb34", each entered twice
    // with its side; unpaired they are "usb1" to "usb4".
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

std::optional<Format> ProgramFormat(const std::string& path)
{
    // rfind at position 0 is a prefix test, so a suffix such as ".0" after .so does not matter. A
    // script yields no libraries and so no format.
    for (const std::string& library : AudioServerNamesNeeded(path))
    {
        if (library.rfind("libwireplumber-0.4.so", 0) == 0)
            return Format::WirePlumber04;
        if (library.rfind("libwireplumber-0.5.so", 0) == 0)
            return Format::WirePlumber05;
    }
    return std::nullopt;
}

std::optional<Format> InstalledFormat()
{
    return AudioServerNamesFind().format;
}

const char* FormatName(Format format)
{
    return format == Format::WirePlumber04 ? "WirePlumber 0.4" : "WirePlumber 0.5";
}

std::string RuleText(const ChannelNames& names, Format format)
{
    // This escaped form is for the comment; the rules take the raw serial, because their pattern
    // needs a wildcard where this text has "%2F".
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
        // Without channels the rule is left out; for a model that is not in the table just the
        // comment lines remain.
        if (!capture.empty())
            text += AudioServerNamesLuaRule("input", names.Serial(), names, capture);
        if (!playback.empty())
            text += AudioServerNamesLuaRule("output", names.Serial(), names, playback);
        return text;
    }
    // All rules sit in one array here, closed at the end, so the text stays well formed even
    // without a rule.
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
    // An empty serial is refused too, as units without one would share a single file.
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
    {
        // The full search is used and not InstalledFormat, because the error text names the places
        // looked at.
        const AudioServerNamesSearch search = AudioServerNamesFind();
        format = search.format;
        if (!format)
        {
            const std::string files = "no wireplumber/main.lua.d or wireplumber/wireplumber.conf in " +
                                      AudioServerNamesEither(search.dataFolders);
            result.error = search.untoldPrograms.empty()
                               ? "WirePlumber is not installed (no wireplumber program on the PATH, " + files + ")"
                               : "WirePlumber's version is not known (" +
                                     AudioServerNamesEither(search.untoldPrograms) + " links no libwireplumber, " +
                                     files + ")";
            return result;
        }
    }
    // Set before the steps that can fail, so the caller learns the format even when nothing is
    // written.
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
    // A file of the same serial in the other format's folder is removed once the new one is
    // written, so an upgrade leaves no stale rule. With a path from the caller, other files are
    // left alone.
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
