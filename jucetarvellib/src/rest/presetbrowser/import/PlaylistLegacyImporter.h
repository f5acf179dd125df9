#pragma once

// Brings playlists of the older format into the presets folder: an unpacked archive holds
// "Playlist/plugin.concert.xml" listing the playlists and one folder per playlist with its
// preset files. The operations keep no state; the import runs them on its worker.

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::UserPresets
{

// Threads: no state; run on the import's worker thread.
struct LegacyPlaylistEntry
{
    std::string path; // relative to the playlist's folder; after the move, the copy's full path
    std::string name; // the copy's file name
    std::string id;   // "%%%%-%%%%-%%%%-%%%%": the copy's folder, and its id in the new playlist
};

struct LegacyPlaylist
{
    std::string name;
    std::string notes;
    std::vector<LegacyPlaylistEntry> entries;
};

struct PresetToMove
{
    std::string source;
    std::string destinationFolder;
    std::string destinationFile;
};

struct LegacyImportSet
{
    std::string name;
    std::vector<PresetToMove> moves;
};

namespace PlaylistLegacyImporter
{

// True when at least one playlist was read. Playlist and preset names must be one plain folder
// or file name and preset paths relative without "..": other playlists and entries are skipped
// (logged).
bool ParseFromFile(std::vector<LegacyPlaylist>& playlists, const std::string& path);
// Adds " (N)" until no instrument's playlist folder (nor the presets folder's own) has the name.
void MakeUniquePlaylistName(std::string& name);
bool ExistsInPresetsFolder(const std::string& relativePath);
// Plans the copies of the readable presets into <presets>/<instrumentFolder>/Playlists/<set>
// and points their entries at the copies; entries whose preset cannot be read are dropped. True
// when something is to be moved.
bool UpdatePathPresetToMove(const std::string& playlistFolder, std::vector<LegacyPlaylist>& playlists,
                            LegacyImportSet& set, const std::string& instrumentFolder = {});
// True when every copy is there afterwards.
bool CopyPlaylists(const std::vector<PresetToMove>& moves);
// True when the folder is gone or was never there.
bool ClearPath(const std::filesystem::path& folder);

} // namespace PlaylistLegacyImporter
} // namespace Tarvel::JuceTarvelLib::UserPresets
