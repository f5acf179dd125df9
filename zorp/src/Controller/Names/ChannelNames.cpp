/*
 * Builds the list of channels a unit model has and keeps, per unit, the user's names and hidden
 * marks laid over that list. The constructor picks one of the shared static lists by model, and
 * names and marks are stored only for ids found in it. Setting a name passes through one cleaning
 * step, whether it comes from a caller or from a stored file. Saving turns the state into JSON and
 * writes it to a file named after the serial; loading clears the state first and then reads that
 * file back, or moves it aside when it can't be understood.
 */
#include "Controller/Names/ChannelNames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "BaltaroLib/UnitModels.h"
#include "CLog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kChannelNamesCategory = "gui";
constexpr size_t kChannelNamesMaxBytes = 64 * 1024;
// FromJson accepts this number alone, so after raising it Load sets aside files saved with the
// earlier one unless FromJson learns to read both.
constexpr int kChannelNamesVersion = 1;

// Both ends are included, and a last below first gives an empty list. With "in", "IN ", 1 and 2
// the result is in1 "IN 1" and in2 "IN 2".
std::vector<ChannelInfo> ChannelNamesNumbered(const char* idPrefix, const char* namePrefix, int first, int last,
                                              bool hideable)
{
    std::vector<ChannelInfo> channels;
    for (int n = first; n <= last; ++n)
        channels.push_back({idPrefix + std::to_string(n), namePrefix + std::to_string(n), hideable});
    return channels;
}

// The unit's inputs and USB playback channels, as the model table counts them: "IN 1"...,
// then "USB 1"... or, in pairs, "USB 1-2"...
std::vector<ChannelInfo> ChannelNamesStreams(const BaltaroLib::UnitModel& model)
{
    std::vector<ChannelInfo> channels = ChannelNamesNumbered("in", "IN ", 1, model.inputs, true);
    if (!model.playbackInPairs)
        for (const ChannelInfo& usb : ChannelNamesNumbered("usb", "USB ", 1, model.playbackChannels, true))
            channels.push_back(usb);
    else
        for (int left = 1; left < model.playbackChannels; left += 2)
        {
            // The id joins both numbers without a separator while the shown name has a dash: left
            // 3 gives "usb34" and "USB 3-4". These ids are keys in saved files, so changing their
            // form would lose the names stored under them.
            const std::string pair = std::to_string(left) + std::to_string(left + 1);
            channels.push_back({"usb" + pair, "USB " + std::to_string(left) + "-" + std::to_string(left + 1), true});
        }
    return channels;
}

// The order of the parts becomes the order of the channels, which SetName and ToJson rely on when
// they sort names and list hidden ids.
std::vector<ChannelInfo> ChannelNamesJoin(std::initializer_list<std::vector<ChannelInfo>> parts)
{
    std::vector<ChannelInfo> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The length of the UTF-8 sequence starting at text[i]; 0 when it is not a valid one.
size_t ChannelNamesSequenceLength(const std::string& text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong two-byte forms and leads above F4 lie past U+10FFFF, so
    // the ranges leave them out.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // Must come before the loop below, which would otherwise read past the end when the text stops
    // in the middle of a sequence.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) > 0x9F) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) > 0x8F))
        return 0;
    return length;
}

} // namespace

// The lists are built once, on the first call, and live as long as the program, so a ChannelNames
// may keep a pointer to one. An unknown model gets the empty list, in which no id is found.
const std::vector<ChannelInfo>& ChannelsOfModel(const std::string& model)
{
    static const std::vector<ChannelInfo> kNone;
    // The QL4 mixes in hardware (its outputs, MAIN and two cues); the QL1 and QL2 have the
    // driver's software mixer (three mixes and three virtual channels).
    static const BaltaroLib::UnitModel& ql4 = BaltaroLib::UnitModelNamed("QL4");
    static const BaltaroLib::UnitModel& ql1 = BaltaroLib::UnitModelNamed("QL1");
    static const BaltaroLib::UnitModel& ql2 = BaltaroLib::UnitModelNamed("QL2");
    static const std::vector<ChannelInfo> kQL4 = ChannelNamesJoin({
        ChannelNamesStreams(ql4),
        {{"out12", "OUT 1-2"}, {"out34", "OUT 3-4"}, {"loopback", "LOOPBACK"}},
        {{"main", "MAIN"}, {"cue1", "CUE 1"}, {"cue2", "CUE 2"}},
    });
    // Mixes and virtual channels are made with hideable false, so SetHidden leaves them alone.
    const auto softwareMixed = [](const BaltaroLib::UnitModel& unit) {
        return ChannelNamesJoin({
            ChannelNamesStreams(unit),
            {{"loopback", "LOOPBACK"}},
            ChannelNamesNumbered("mix", "MIX ", 1, 3, false),
            ChannelNamesNumbered("virtual", "VIRTUAL ", 1, 3, false),
        });
    };
    static const std::vector<ChannelInfo> kQL1 = softwareMixed(ql1);
    static const std::vector<ChannelInfo> kQL2 = softwareMixed(ql2);
    if (model == ql4.name)
        return kQL4;
    if (model == ql1.name)
        return kQL1;
    if (model == ql2.name)
        return kQL2;
    return kNone;
}

// The list is looked up through m_model because the parameter has already been moved from. This
// needs m_model to be declared before m_channels in the class, as members are initialised in that
// order.
ChannelNames::ChannelNames(std::string model, std::string serial)
    : m_model(std::move(model))
    , m_serial(std::move(serial))
    , m_channels(&ChannelsOfModel(m_model))
{
}

std::string ChannelNames::FolderPath()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome + "/Tarvel/Quillet Console/channels";
}

// Bytes outside letters, digits, '-' and '_' become %XX, so "A/1" gives "A%2F1.json" and a serial
// can't step out of the folder. '%' is escaped too, which keeps two different serials from sharing
// a file.
std::string ChannelNames::FilePath(const std::string& serial)
{
    const std::string folder = FolderPath();
    if (folder.empty() || serial.empty())
        return {};
    std::string file;
    for (const char c : serial)
    {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' || u == '_')
            file += c;
        else
        {
            // Room for '%', two hex digits and the closing null; u is unsigned and at most 255, so
            // two digits are enough.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            file += escaped;
        }
    }
    return folder + "/" + file + ".json";
}

// The result points into the model's shared list, or is null for an id the model lacks. SetName
// compares such pointers to order its entries.
const ChannelInfo* ChannelNames::Find(const std::string& id) const
{
    const auto found = std::find_if(m_channels->begin(), m_channels->end(),
                                    [&](const ChannelInfo& channel) { return channel.id == id; });
    return found == m_channels->end() ? nullptr : &*found;
}

std::string ChannelNames::GetDefaultName(const std::string& id) const
{
    const ChannelInfo* channel = Find(id);
    return channel != nullptr ? channel->defaultName : std::string();
}

// m_names holds only names that differ from the default, so a miss falls back to the model's name,
// or to an empty string for an unknown id.
std::string ChannelNames::GetName(const std::string& id) const
{
    for (const auto& [channel, name] : m_names)
        if (channel == id)
            return name;
    return GetDefaultName(id);
}

bool ChannelNames::IsRenamed(const std::string& id) const
{
    return std::any_of(m_names.begin(), m_names.end(), [&](const auto& entry) { return entry.first == id; });
}

// The limit counts characters, not bytes, so a multi-byte character is never cut. Dropped bytes
// and leading spaces don't count towards it. Trailing spaces are trimmed after the cut, so the
// result may be shorter than the limit. Within the limit, "  Vox\n 1 " becomes "Vox 1".
std::string ChannelNames::CleanName(const std::string& name)
{
    std::string kept;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kMaxNameLength;)
    {
        const size_t length = ChannelNamesSequenceLength(name, i);
        if (length == 0)
        {
            // Stepping a single byte lets the scan pick up at the next valid start: of the bytes
            // E2 82 41, the first two are dropped and "A" is kept.
            ++i; // not UTF-8: dropped
            continue;
        }
        const auto lead = static_cast<unsigned char>(name[i]);
        const bool control = length == 1 && (lead < 0x20 || lead == 0x7F);
        if (!control && !(kept.empty() && lead == ' '))
        {
            kept.append(name, i, length);
            ++characters;
        }
        i += length;
    }
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept;
}

// False means only that the model has no such channel. An empty or default name removes the entry
// and still returns true. The old entry is erased first, so an id has at most one.
bool ChannelNames::SetName(const std::string& id, const std::string& name)
{
    const ChannelInfo* channel = Find(id);
    if (channel == nullptr)
        return false;
    const std::string cleaned = CleanName(name);
    m_names.erase(std::remove_if(m_names.begin(), m_names.end(), [&](const auto& entry) { return entry.first == id; }),
                  m_names.end());
    if (cleaned.empty() || cleaned == channel->defaultName)
        return true;
    // Kept in the model's order, so that the file reads as the interface does.
    const auto position = std::find_if(m_names.begin(), m_names.end(), [&](const auto& entry) {
        const ChannelInfo* other = Find(entry.first);
        // Both pointers lie in the same vector, so comparing them compares positions in the model:
        // with in1 and in3 stored, in2 goes in before in3.
        return other != nullptr && other > channel;
    });
    m_names.insert(position, {id, cleaned});
    return true;
}

void ChannelNames::ResetName(const std::string& id)
{
    SetName(id, {});
}

void ChannelNames::ResetNames()
{
    m_names.clear();
}

bool ChannelNames::IsHidden(const std::string& id) const
{
    return m_hidden.count(id) != 0;
}

void ChannelNames::SetHidden(const std::string& id, bool hidden)
{
    const ChannelInfo* channel = Find(id);
    if (channel == nullptr || !channel->hideable)
        return;
    if (hidden)
        m_hidden.insert(id);
    else
        m_hidden.erase(id);
}

std::string ChannelNames::ToJson() const
{
    // Made an object explicitly, since a default value would be written as null when nothing is
    // renamed, and FromJson refuses names that are not an object. The hidden array is made the
    // same way for the same reason.
    nlohmann::ordered_json names = nlohmann::ordered_json::object();
    for (const auto& [id, name] : m_names)
        names[id] = name;
    nlohmann::ordered_json hidden = nlohmann::ordered_json::array();
    // Walks the model's list rather than m_hidden so that the ids are written in channel order.
    for (const ChannelInfo& channel : *m_channels)
        if (IsHidden(channel.id))
            hidden.push_back(channel.id);
    const nlohmann::ordered_json document = {{"version", kChannelNamesVersion},
                                             {"model", m_model},
                                             {"serial", m_serial},
                                             {"names", names},
                                             {"hidden", hidden}};
    // The replace handler keeps dump from throwing on invalid UTF-8, which the model and serial
    // could hold as they don't go through CleanName.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// All or nothing: entries go into a separate object and are moved over at the end, so a false
// return leaves the current names and marks as they were.
bool ChannelNames::FromJson(const std::string& text)
{
    // With exceptions turned off, malformed text gives a discarded value, which the object check
    // below rejects.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("version") || !document["version"].is_number_integer() ||
        document["version"].get<long long>() != kChannelNamesVersion)
        return false;
    const auto names = document.find("names");
    const auto hidden = document.find("hidden");
    if ((names != document.end() && !names->is_object()) || (hidden != document.end() && !hidden->is_array()))
        return false;
    ChannelNames read(m_model, m_serial);
    if (names != document.end())
        for (const auto& [id, name] : names->items())
        {
            if (!name.is_string())
                return false;
            // The result is ignored on purpose of tolerance: an id this model lacks is skipped and
            // the rest still loads. Names edited by hand are cleaned here as well.
            read.SetName(id, name.get<std::string>());
        }
    if (hidden != document.end())
        for (const auto& id : *hidden)
        {
            if (!id.is_string())
                return false;
            read.SetHidden(id.get<std::string>(), true);
        }
    m_names = std::move(read.m_names);
    m_hidden = std::move(read.m_hidden);
    return true;
}

ChannelNames::LoadResult ChannelNames::Load()
{
    return Load(FilePath(m_serial));
}

// The state is cleared before anything can fail, so every result other than Loaded leaves the
// default names with nothing hidden.
ChannelNames::LoadResult ChannelNames::Load(const std::string& path)
{
    m_names.clear();
    m_hidden.clear();
    if (path.empty())
        return LoadResult::Missing;
    std::error_code error;
    // symlink_status doesn't follow a link, so a dangling one counts as present and goes on to the
    // read instead of being reported as missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return LoadResult::Missing;
    std::string text;
    std::string reason;
    const Platform::RegularFileRead read = Platform::ReadRegularFile(path, kChannelNamesMaxBytes, text, &reason);
    if (read == Platform::RegularFileRead::Read && FromJson(text))
        return LoadResult::Loaded;
    // Kept for the user to look at; the next save writes a fresh file.
    const std::string aside = path + ".bad";
    // An earlier ".bad" file is replaced. The call also resets error, so the log line below tells
    // the outcome of this rename.
    std::filesystem::rename(path, aside, error);
    CLog::Log(kChannelNamesCategory, CLog::Warning, "Channel names not understood, the unit's own names used: ",
              path + (error ? " (left in place: " + error.message() + ")" : " (kept as " + aside + ")"));
    return LoadResult::SetAside;
}

bool ChannelNames::Save() const
{
    return Save(FilePath(m_serial));
}

bool ChannelNames::Save(const std::string& path, std::string* error) const
{
    if (path.empty())
    {
        if (error != nullptr)
            *error = "the unit has no serial";
        return false;
    }
    std::error_code ignored;
    // The outcome is ignored because a folder that could not be made shows up as a failure of the
    // write below, which is logged and reported.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string why;
    if (!Platform::WriteFileAtomically(path, ToJson(), &why))
    {
        CLog::Log(kChannelNamesCategory, CLog::Warning, "Channel names not saved: ", why);
        if (error != nullptr)
            *error = why;
        return false;
    }
    return true;
}

} // namespace Tarvel::Baltaro
