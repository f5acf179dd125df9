#pragma once

// The playlist side of the preset browser controller, with the import of playlist archives: a
// zip file holding a playlist folder of the current format (its JSON file and its preset
// copies) or an older playlist folder. The import runs on a task while the message loop keeps
// dispatching; on success the playlist is in the instrument's "Playlists" folder and its
// presets are in the database.

#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "rest/presetbrowser/import/PlaylistLegacyImporter.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// What an archive may hold: the entries are counted before anything is unpacked, the size is
// counted in the bytes actually written (a size the archive declares is not trusted).
struct PlaylistArchiveLimits
{
    size_t maxEntries = 20000;
    uint64_t maxTotalSize = 4ull << 30;
};

// A relative entry name that stays inside the folder it is unpacked into: not empty, not
// absolute, no "..", no "\" and no NUL.
bool IsSafePlaylistArchiveEntry(std::string_view name);

// Unpacks every entry of a playlist archive into a folder, after checking every entry name
// (none given twice) and the entry count; an entry never replaces another nor passes through a
// file, and the unpacking stops once more than the size limit was written. firstName is the
// first entry name in byte order without trailing separators. False with the reason on any
// refusal or unpacking error; the caller removes the folder.
bool UnpackPlaylistArchive(const std::filesystem::path& archive, const std::filesystem::path& into,
                           const PlaylistArchiveLimits& limits, std::string& firstName, std::string& reason);

class PlaylistController : public IPlaylistController
{
public:
    PlaylistController() = default;
    // Waits for a running import's worker, which uses the controller.
    ~PlaylistController() override;
    // Message thread. Returns when the import has ended; false when it failed or when an import
    // is already running (the message loop runs during an import, so a second request can come).
    bool Import(const std::string& archivePath);
    // The import task's body.
    bool ImportInNewThread(const std::string& archivePath);
    // Imports the older playlist folder inside folder (its "Playlist/plugin.concert.xml").
    bool ImportLegacy(const std::string& name, const std::string& folder);
    // Playlist file name to the older playlists it receives, as songs.
    void WriteImportedPlaylists(const std::map<std::string, std::vector<UserPresets::LegacyPlaylist>>& playlistsByFile);
    // Re-scans the instrument's presets folder into the database; false when the presets of
    // the imported playlist did not reach it (the database busy or unwritable).
    bool ProcessPresetsFromImport();

    // The extension of playlist archives and older playlist folders, with its dot.
    virtual std::string GetPlaylistExtension() { return GetFileExtension(); }
    // The second option of every playlist file the import opens.
    virtual bool GetPlaylistFileOption() { return KeepPresetIndexes(); }
    // Message thread.
    virtual void OnPlaylistsChanged() {}
    // The import task's thread, before the presets are re-scanned.
    virtual void OnPlaylistImported(const std::string& name) { (void)name; }

    std::string instrumentFolder;
    std::string instrumentKey;
    bool acceptListedInstruments = false;
    bool convertPlaylistPresets = false;
    PlaylistArchiveLimits archiveLimits;

private:
    bool RunImport(const std::string& archivePath);
    bool IsInstrumentAccepted(const std::string& instrumentName) const;
    bool ImportedPresetsInDatabase();
    std::filesystem::path PresetsFolder() const;

    std::atomic<bool> m_importing{false};
    // The running import's result; the worker holds the controller until it is ready.
    std::shared_future<bool> m_importResult;
    // Lets a waiting Import see that the controller went while it dispatched messages.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::filesystem::path m_temporaryFolder;  // of the running import; the task's own
    std::filesystem::path m_importedPlaylist; // the folder the running import added; the task's own
};

} // namespace Tarvel::JuceTarvelLib
