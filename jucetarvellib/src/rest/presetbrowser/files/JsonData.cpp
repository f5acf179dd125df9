/*
 * Converts playlists and tags between their structs and nlohmann JSON. The small readers check
 * presence and type of one key and report failure by returning false; both FromJson functions
 * chain them, fill a local record and move it to the caller's object only once everything has been
 * read. Keys that are not asked for are ignored, and idx values are taken as they stand, without
 * comparing them to array positions.
 */
#include "JsonData.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace Tarvel::JuceTarvelLib::JsonData
{

namespace
{

using Json = nlohmann::json;

// On failure out keeps its earlier value, as in the other readers.
bool ReadText(const Json& object, const char* key, std::string& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return false;
    out = found->get<std::string>();
    return true;
}

// Takes JSON integers only: 3.0 is a floating value and is refused.
bool ReadInt(const Json& object, const char* key, int32_t& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return false;
    const int64_t value = found->get<int64_t>();
    // Compared while still 64 bits wide, since narrowing first would turn 2147483648 into a
    // negative number.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Any number or a boolean; a floating value is truncated.
bool ReadLooseInt(const Json& object, const char* key, int& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !(found->is_number() || found->is_boolean()))
        return false;
    const double value = found->is_boolean() ? (found->get<bool>() ? 1.0 : 0.0) : found->get<double>();
    // The range check has to come before the cast, because converting a double that does not fit
    // an int is undefined. 2.9 gives 2, -2.9 gives -2 and true gives 1.
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

// Hands out a pointer into object rather than a copy, so it is valid only while object lives and
// stays unmodified.
bool ReadArray(const Json& object, const char* key, const Json*& out)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return false;
    out = &*found;
    return true;
}

} // namespace

Json ToJson(const Playlist& playlist)
{
    // Starts as an explicit array so that an empty playlist is written as [] and not null, which
    // ReadArray would refuse on the way back.
    Json songs = Json::array();
    for (const PlaylistSong& song : playlist.songs)
    {
        Json presets = Json::array();
        for (const PlaylistPreset& preset : song.presets)
            presets.push_back(
                {{"idx", preset.idx}, {"name", preset.name}, {"path", preset.path}, {"uuid", preset.uuid}});
        songs.push_back({{"idx", song.idx}, {"name", song.name}, {"presets", std::move(presets)}});
    }
    return {{"idx", playlist.idx},
            {"instrument", playlist.instrument},
            {"name", playlist.name},
            {"songs", std::move(songs)},
            {"version", playlist.version}};
}

bool FromJson(const Json& json, Playlist& playlist)
{
    if (!json.is_object())
        return false;
    Playlist read;
    const Json* songs = nullptr;
    if (!ReadInt(json, "version", read.version) || !ReadText(json, "name", read.name) ||
        !ReadText(json, "instrument", read.instrument) || !ReadArray(json, "songs", songs))
        return false;
    // Version 1 records need no idx; it then stays 0, even if the key is present.
    if (read.version > 1 && !ReadInt(json, "idx", read.idx))
        return false;
    for (const Json& songJson : *songs)
    {
        PlaylistSong song;
        const Json* presets = nullptr;
        if (!songJson.is_object() || !ReadText(songJson, "name", song.name) || !ReadInt(songJson, "idx", song.idx) ||
            !ReadArray(songJson, "presets", presets))
            return false;
        for (const Json& presetJson : *presets)
        {
            PlaylistPreset preset;
            if (!presetJson.is_object() || !ReadText(presetJson, "name", preset.name) ||
                !ReadText(presetJson, "uuid", preset.uuid) || !ReadText(presetJson, "path", preset.path) ||
                !ReadInt(presetJson, "idx", preset.idx))
                return false;
            song.presets.push_back(std::move(preset));
        }
        read.songs.push_back(std::move(song));
    }
    // Reached only when each song and preset was read; one bad preset refuses the whole playlist
    // and leaves the caller's object unchanged.
    playlist = std::move(read);
    return true;
}

Json ToJson(const Tag& tag)
{
    Json presets = Json::array();
    for (const TagPreset& preset : tag.presets)
        presets.push_back({{"date_added", preset.date_added}, {"name", preset.name}, {"path", preset.path}});
    // The version written is the constant 1, whatever tag.version holds.
    return {{"color", tag.color}, {"display_name", tag.display_name}, {"idx", tag.idx},
            {"name", tag.name},   {"presets", std::move(presets)},    {"show_in_menu", tag.show_in_menu},
            {"version", 1}};
}

bool FromJson(const Json& json, Tag& tag)
{
    if (!json.is_object())
        return false;
    Tag read;
    const Json* presets = nullptr;
    if (!ReadLooseInt(json, "version", read.version) || !ReadLooseInt(json, "idx", read.idx) ||
        !ReadText(json, "name", read.name) || !ReadText(json, "display_name", read.display_name) ||
        !ReadText(json, "color", read.color) || !ReadArray(json, "presets", presets))
        return false;
    // Stricter than ReadLooseInt: a number such as 1 is refused here.
    const auto show = json.find("show_in_menu");
    if (show == json.end() || !show->is_boolean())
        return false;
    read.show_in_menu = show->get<bool>();
    for (const Json& presetJson : *presets)
    {
        TagPreset preset;
        if (!presetJson.is_object() || !ReadText(presetJson, "name", preset.name) ||
            !ReadText(presetJson, "path", preset.path))
            return false;
        const auto date = presetJson.find("date_added");
        if (date == presetJson.end() || !date->is_number())
            return false;
        const double value = date->get<double>();
        // The upper bound lies below 2^64 (about 1.845e19), which keeps the cast to uint64_t
        // defined.
        if (!std::isfinite(value) || value < 0 || value > 1.8e19)
            return false;
        // Unsigned integers are read directly because a double is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992. Floating values are truncated,
        // 12.7 to 12.
        preset.date_added = date->is_number_unsigned() ? date->get<uint64_t>() : static_cast<uint64_t>(value);
        read.presets.push_back(std::move(preset));
    }
    tag = std::move(read);
    return true;
}

} // namespace Tarvel::JuceTarvelLib::JsonData
