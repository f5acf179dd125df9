#pragma once

// A playlist model held in memory for the live panel's tests.

#include "PresetWidgetsTestSupport.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"

#include <string>
#include <utility>
#include <vector>

namespace PresetWidgetsTest
{

// Songs of presets held in memory; selecting an item makes it current and tells the views.
class MemoryPlaylists : public IPlaylistController
{
public:
    // Song name and its preset names; a preset named "-" has no file (not a preset).
    void Load(const std::vector<std::pair<std::string, std::vector<std::string>>>& content)
    {
        songs.clear();
        items.clear();
        for (const auto& [name, presets] : content)
        {
            PlaylistSongInfo song;
            song.key = static_cast<int32_t>(songs.size()) + 10; // keys are not positions
            song.name = name;
            for (const std::string& preset : presets)
            {
                PlaylistPresetEntry entry;
                entry.idx = static_cast<int32_t>(song.presets.size());
                entry.name = preset;
                entry.filePath = preset == "-" ? "" : "/p/" + preset;
                song.presets.push_back(entry);
            }
            songs.push_back(song);
            items.push_back({true, song, {}});
            for (const PlaylistPresetEntry& entry : song.presets)
                items.push_back({false, song, entry});
        }
        for (IView* view : std::vector<IView*>(views))
            view->PlaylistChanged();
    }
    void SelectItem(int index, bool) override
    {
        currentIndex = index;
        selected.push_back(index);
        for (IView* view : std::vector<IView*>(views))
            view->CurrentItemChanged(index);
    }
    void OpenPlaylist(const std::string& name) override
    {
        opened.push_back(name);
        currentPlaylist = name;
        currentIndex = 0;
    }
    std::vector<int> selected;
    std::vector<std::string> opened;
};

inline const std::vector<std::pair<std::string, std::vector<std::string>>> kTwoSongs{{"Intro", {"Pad", "Lead"}},
                                                                                     {"Verse", {"Bass", "-", "Keys"}}};
// Flat positions: 0 Intro, 1 Pad, 2 Lead, 3 Verse, 4 Bass, 5 -, 6 Keys.

} // namespace PresetWidgetsTest
