#pragma once

// The model behind the playlist views: the instrument's playlists, the open playlist's songs and
// their preset copies flattened into items (each song header followed by its presets), the
// selection, a clipboard of copied presets and the views that show the open playlist. The views
// read the members directly and change them only through the operations. A product's concrete
// controller implements the virtual operations; their defaults do nothing and refuse.
//
// Thread: message thread only.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetBrowserController;
class PresetBrowserModel;
class PresetData;
class IPlaylistsMenu;

struct PlaylistRef
{
    std::string name;
    int32_t id = -1;
};

struct PlaylistPresetEntry
{
    int32_t idx = -1; // position in its song; shown as idx + 1
    int32_t second = -1;
    std::string firstText;
    std::string name;
    std::string filePath;
    std::string uuid;
    std::string caption;
    std::string sixthText;
    int32_t values[3] = {0, 0, 0};
    std::string texts[3];
    bool available = true; // false: cannot be loaded
    bool readOnly = false; // true: its name cannot be changed
};

struct PlaylistSongInfo
{
    int32_t key = -1;
    int32_t second = -1;
    std::string name;
    std::vector<PlaylistPresetEntry> presets;
};

struct PlaylistItem
{
    bool songHeader = false;
    PlaylistSongInfo song;
    PlaylistPresetEntry preset;
};

// "Preset" or "Presets".
std::string PresetWord(bool plural);

class IPlaylistController
{
public:
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void PlaylistChanged() = 0;
        virtual void CurrentItemChanged(int index) = 0;
        virtual void ShowItem(int index) = 0;
        virtual void SelectedItemChanged(int index) = 0;
    };

    virtual ~IPlaylistController() = default;

    virtual std::string GetPlaylistWord(bool plural) { return plural ? "Playlists" : "Playlist"; }
    virtual std::string GetSongWord(bool plural) { return plural ? "Songs" : "Song"; }
    virtual std::string GetFileExtension() { return {}; }
    virtual void GetSongs(const std::string& /*playlist*/, std::vector<PlaylistSongInfo>& /*songs*/) {}
    virtual bool KeepPresetIndexes() { return false; }
    virtual int32_t GetSongSlotCount() { return 0; }
    virtual std::string GetPlaylistInfo() { return {}; }
    virtual void SelectPlaylist(const std::string& /*playlist*/) {}
    virtual void RefreshPlaylists() {}
    virtual bool CreatePlaylist(const std::string& /*name*/, std::string& /*error*/, bool,
                                const std::vector<PresetData>& /*presets*/)
    {
        return false;
    }
    virtual bool DuplicatePlaylist(const std::string& /*source*/, const std::string& /*name*/, std::string& /*error*/)
    {
        return false;
    }
    virtual void OpenPlaylist(const std::string& /*playlist*/) {}
    virtual void MovePlaylist(int /*from*/, int /*dropIndex*/) {}
    virtual void MovePresetItems(const std::string& /*playlist*/, const std::vector<PlaylistItem>& /*items*/,
                                 const std::vector<PlaylistPresetEntry>& /*moved*/, int /*position*/)
    {
    }
    virtual void MoveSongs(const std::string& /*playlist*/, const std::vector<PlaylistSongInfo>& /*songs*/,
                           const std::vector<PlaylistSongInfo>& /*moved*/, int /*targetSongKey*/)
    {
    }
    virtual void MenuItemClicked() {}
    virtual void PlaylistImported(const std::string& /*playlist*/) {}
    virtual bool CreateSong(const std::string& /*playlist*/, const std::string& /*song*/, std::string& /*error*/, bool)
    {
        return false;
    }
    virtual bool RenameSong(const std::string& /*playlist*/, const std::string& /*oldName*/,
                            const std::string& /*newName*/, std::string& /*error*/)
    {
        return false;
    }
    virtual bool RenamePresetItem(const std::string& /*playlist*/, const std::string& /*oldName*/,
                                  const std::string& /*uuid*/, const std::string& /*newName*/, std::string& /*error*/)
    {
        return false;
    }
    virtual bool RenamePlaylist(const std::string& /*oldName*/, const std::string& /*newName*/, std::string& /*error*/)
    {
        return false;
    }
    virtual void DeletePlaylist(const std::string& /*name*/) {}
    virtual void DeleteSongs(const std::string& /*playlist*/, const std::vector<std::string>& /*songs*/) {}
    virtual void AddPresets(const std::vector<PresetData>& /*presets*/, const std::string& /*playlist*/,
                            int /*position*/)
    {
    }
    virtual bool PasteClipboard(int /*position*/, const std::string& /*playlist*/) { return false; }
    virtual void DeletePresetItems(const std::set<int>& /*indexes*/) {}
    virtual void SelectItem(int /*index*/, bool) {}
    virtual bool ExportPlaylist(const std::string& /*name*/, const std::string& /*destination*/) { return false; }
    virtual void AddPresetFilesToPlaylist(const std::vector<std::string>& /*files*/, const std::string& /*playlist*/) {}

    // Non-virtual operations.
    // A copy; an empty reference (logged) for an index outside the list.
    PlaylistRef GetPlaylist(int index) const;
    bool IsPlaylistNameUsed(const std::string& name) const;
    // The song word and the first number that no song of the open playlist uses.
    std::string MakeUniqueSongName();
    void SetSelectedItem(int index, bool stepOverSongHeader);
    // -1 stands for the current item.
    void RevealItem(int index);
    void SelectNextPreset();
    void SelectPreviousPreset();
    // For each valid index in ascending order; stale indexes are skipped.
    std::vector<PlaylistPresetEntry> GetPresetEntries(const std::set<int>& indexes) const;
    std::vector<PlaylistSongInfo> GetSongInfos(const std::set<int>& indexes) const;
    // The song of the nearest song header at or above the item; an empty song without one.
    PlaylistSongInfo GetSongOfItem(int index) const;
    void ReloadCurrentPlaylist();
    void CopyToClipboard(const std::set<int>& indexes);
    // Moves the last count items (just appended) of the playlist to the position.
    void InsertPresetsAt(const std::string& playlist, int count, int position);
    void AddView(IView* view);
    void RemoveView(IView* view);
    // The instrument key of the database look-ups.
    std::string InstrumentKey() const;
    // The open playlist's name and its current entry's preset name ("No preset" when the entry
    // holds none); both empty without a current entry.
    std::pair<std::string, std::string> GetCurrentEntryTitle() const;
    // Selects the preset at presetIndex of the song at songIndex (positions in their lists);
    // false, selecting nothing, when either is out of range.
    bool SelectPresetOfSong(int songIndex, int presetIndex);
    // The current entry's song name and preset name: both empty without a current entry or
    // song; "No preset" for a song header or an entry without a preset; an empty preset name
    // for an entry index past the song's presets.
    std::pair<std::string, std::string> GetCurrentSongAndPresetNames() const;
    // The position in the song list of the song with that key; -1 when none has it.
    int SongPosition(int32_t key) const;

    PresetBrowserModel* model = nullptr;
    void* reserved = nullptr;
    PresetBrowserController* browserController = nullptr;
    IPlaylistsMenu* menu = nullptr;
    std::vector<IView*> views;
    std::vector<PlaylistRef> playlists;
    std::vector<PlaylistSongInfo> songs;
    std::vector<PlaylistItem> items;
    std::set<int> selection;
    std::vector<PlaylistItem> clipboard;
    std::string clipboardSource;
    int currentIndex = -1;
    int selectedIndex = -1;
    std::string presetUuid;
    std::string furtherText;
    std::string instrument;
    bool reservedFlag = false;
    bool playlistViewActive = false;
    std::string currentPlaylist;
    bool convertPresets = false;
};

} // namespace Tarvel::JuceTarvelLib
