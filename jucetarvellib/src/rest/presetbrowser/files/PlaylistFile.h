#pragma once

// One playlist of one instrument: <presets folder>/<instrument>/Playlists/<name>/<name>.json
// with its songs, each song's preset copies in <song>/<uuid>/<file>, mirrored in the preset
// database. Made, changed, saved and dropped within one operation of its caller, on one thread
// at a time (a worker uses its own database handle).

#include "JsonFile.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetData;

class PlaylistFile : public JsonFile<JsonData::Playlist>
{
public:
    // Songs or entries whose names cannot be one path component are skipped (logged).
    PlaylistFile(const std::string& playlistName, const std::string& instrumentName, IPresetFileOwner& owner,
                 bool convertPresets, bool keepPresetIndexes);

    bool Save(bool updateDatabase) override;
    bool UpdateDatabase() override;

    // A negative index puts the song last. Nothing is added for a name that is not a plain
    // file name (the result is then empty).
    std::optional<size_t> AddSong(const std::string& songName, int index);
    void AddPresetsToSong(size_t song, const std::vector<std::pair<std::string, std::string>>& uuidsAndFiles);
    bool ConvertPresetToPlaylistPreset(const std::string& source, const std::string& destination);
    // Moves a copy's folder to its new uuid and its database row with it; the file is not saved.
    bool UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid);
    // Entry path to preset key of every entry still there; the others are dropped.
    std::map<std::string, std::string> CheckPresets();
    const JsonData::PlaylistPreset* FindPresetByUUID(const std::string& uuid) const;

    const std::string& PlaylistKey() const { return mPlaylistKey; }

private:
    void RegisterInDatabase();
    std::filesystem::path SongFolder(const std::string& songName) const;

    std::string mInstrument;
    std::string mPlaylistKey;
    std::string mInstrumentKey;
    std::string mDataFolder; // generic form, no trailing "/"
    bool mConvertPresets;
    bool mKeepPresetIndexes;
};

} // namespace Tarvel::JuceTarvelLib
