/*
 * Turns a playlist file into the flat item list that playlist views show. OpenPlaylist reads the
 * file, rebuilds the songs and items and then tells the views; selecting a playlist does the same.
 * Item selections and moves are just recorded for the test to check.
 */
#pragma once

// A playlist controller over the playlist files of a real presets folder: opening a playlist
// reads its file and flattens its songs into items; selecting an item makes it current and is
// recorded.

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"

#include <string>
#include <vector>

namespace TestSupport
{

class TestPlaylistController : public Tarvel::JuceTarvelLib::IPlaylistController
{
public:
    TestPlaylistController(Tarvel::JuceTarvelLib::PresetBrowserController& controller, std::string instrumentName)
    {
        browserController = &controller;
        model = &controller.Model();
        instrument = std::move(instrumentName);
    }

    void OpenPlaylist(const std::string& name) override
    {
        using namespace Tarvel::JuceTarvelLib;
        // Read before anything is cleared, so if this throws, the previous playlist stays in
        // place.
        PlaylistFile file(name, instrument, *browserController, convertPresets, KeepPresetIndexes());
        const std::string folder = model->DataFolder().generic_string();
        currentPlaylist = name;
        songs.clear();
        items.clear();
        for (const JsonData::PlaylistSong& song : file.Data().songs)
        {
            PlaylistSongInfo info;
            // The key is the song's position, counted from 0, since the song is added further
            // down.
            info.key = static_cast<int32_t>(songs.size());
            info.name = song.name;
            for (const JsonData::PlaylistPreset& preset : song.presets)
            {
                PlaylistPresetEntry entry;
                entry.idx = preset.idx;
                entry.name = preset.name;
                // No separator is put in, so the stored path has to begin with its own slash.
                entry.filePath = folder + preset.path;
                entry.uuid = preset.uuid;
                info.presets.push_back(entry);
            }
            songs.push_back(info);
            // The song's own row comes first, then one row per preset: songs with 2 and 1 presets
            // give five items, and the second song's row has index 3.
            items.push_back({true, info, {}});
            for (const PlaylistPresetEntry& entry : info.presets)
                items.push_back({false, info, entry});
        }
        // Loops over a copy, as a view may change the list of views while it reacts.
        for (IView* view : std::vector<IView*>(views))
            view->PlaylistChanged();
    }
    void SelectPlaylist(const std::string& name) override { OpenPlaylist(name); }
    void SelectItem(int index, bool) override
    {
        currentIndex = index;
        selectedItems.push_back(index);
    }
    // Notes the number and the target position and leaves songs and items as they were.
    void MovePresetItems(const std::string&, const std::vector<Tarvel::JuceTarvelLib::PlaylistItem>&,
                         const std::vector<Tarvel::JuceTarvelLib::PlaylistPresetEntry>& moved, int position) override
    {
        movedCount = static_cast<int>(moved.size());
        movedTo = position;
    }

    std::vector<int> selectedItems;
    // A size can't be -1, so this value shows that no move has been asked for.
    int movedCount = -1;
    int movedTo = -3;
};

} // namespace TestSupport
