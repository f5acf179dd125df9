#pragma once

// The records of the playlist and tag files, and their JSON form: objects with sorted keys,
// written compactly. A conversion from JSON fails (false) on a missing key or a wrong type.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::JsonData
{

// Threads: values, kept by the thread that holds their record (one at a time, as PresetBrowserModel's).
struct PlaylistPreset
{
    std::string name; // the preset copy's file name
    std::string uuid; // the folder holding the copy
    std::string path; // relative to the presets folder
    int32_t idx = 0;
};

struct PlaylistSong
{
    std::string name;
    int32_t idx = 0;
    std::vector<PlaylistPreset> presets;
};

struct Playlist
{
    int32_t version = 2;
    std::string name;
    std::string instrument;
    int32_t idx = 0;
    std::vector<PlaylistSong> songs;
};

struct TagPreset
{
    std::string name;
    std::string path; // relative to the presets folder, forward slashes
    uint64_t date_added = 0;
};

struct Tag
{
    int version = 0;
    int idx = 0;
    std::string name;
    std::string display_name;
    std::string color;
    bool show_in_menu = false;
    std::vector<TagPreset> presets;
};

nlohmann::json ToJson(const Playlist& playlist);
bool FromJson(const nlohmann::json& json, Playlist& playlist);
nlohmann::json ToJson(const Tag& tag);
bool FromJson(const nlohmann::json& json, Tag& tag);

} // namespace Tarvel::JuceTarvelLib::JsonData
