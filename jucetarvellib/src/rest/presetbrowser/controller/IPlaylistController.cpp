/*
 * Handles navigation, lookup and copying over a playlist held as one flat list of rows, in which a
 * song header is followed by the entries of its song. Next and previous steps start from
 * currentIndex, while selectedIndex is what the views are told about. A row is traced to its song
 * by walking up to the nearest header, and a song to its rows by searching for its header.
 * Inserting presets opens the playlist, moves rows within it and then reloads it.
 */
#include "IPlaylistController.h"

#include "CLog.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

std::string PresetWord(bool plural)
{
    return plural ? "Presets" : "Preset";
}

// A bad index is not fatal: it is logged and a default reference is returned, so callers must be
// ready for one.
PlaylistRef IPlaylistController::GetPlaylist(int index) const
{
    if (index >= 0 && static_cast<size_t>(index) < playlists.size())
        return playlists[static_cast<size_t>(index)];
    TLOG("playlists", CLog::Error,
         ::GetFileNameFromPath(__FILE__, "/\\")
             << ':' << __LINE__ << " [" << __func__
             << "] [PlaylistController] Error : GetPlaylist() called with argument " << index << " when there is only "
             << playlists.size() << " playlists.");
    return {};
}

std::string IPlaylistController::InstrumentKey() const
{
    // The model calls in this class take the instrument as its taxonomy index in text form.
    return std::to_string(PresetTaxonomy::GetInstrumentIndex(instrument));
}

bool IPlaylistController::IsPlaylistNameUsed(const std::string& name) const
{
    // Without a model, every name counts as free.
    return model != nullptr && !model->GetPlaylistKey(name, InstrumentKey()).empty();
}

// Counts up from 1 and takes the first name not used in the current playlist. Gaps are filled:
// with numbers 1 and 3 taken, the result ends in 2. Without a model the first candidate is
// returned.
std::string IPlaylistController::MakeUniqueSongName()
{
    const std::string word = GetSongWord(false);
    for (int n = 1;; ++n)
    {
        std::string candidate = word + " " + std::to_string(n);
        if (model == nullptr || !model->HasPlaylistSong(currentPlaylist, InstrumentKey(), candidate))
            return candidate;
    }
}

// An index at or past the end is ignored and the old selection stays. A negative index passes the
// check and stands for no selection, which the views are told as well.
void IPlaylistController::SetSelectedItem(int index, bool stepOverSongHeader)
{
    const int count = static_cast<int>(items.size());
    if (index >= count)
        return;
    selectedIndex = index;
    // A header hands the selection to the row after it, so asking for a header in row 4 selects
    // row 5. A header in the last row keeps the selection itself.
    if (stepOverSongHeader && index >= 0 && index < count - 1 && items[static_cast<size_t>(index)].songHeader)
        selectedIndex = index + 1;
    // Iterating over a copy keeps the loop valid if a view adds or removes views from its
    // callback.
    const std::vector<IView*> told = views;
    for (IView* view : told)
        view->SelectedItemChanged(selectedIndex);
    // RevealItem reads -1 as the current row, so an empty selection must not reach it.
    if (selectedIndex >= 0)
        RevealItem(selectedIndex);
}

void IPlaylistController::RevealItem(int index)
{
    if (index == -1)
        index = currentIndex;
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return;
    const std::vector<IView*> told = views;
    for (IView* view : told)
        view->ShowItem(index);
}

// Skips headers to reach the next entry: from row 3 with a header in row 4, row 5 is selected.
// currentIndex moves along over the headers, so if only headers remain it stops on the last one
// and SelectItem is not called. Starting from -1, the search begins at row 0.
void IPlaylistController::SelectNextPreset()
{
    const int count = static_cast<int>(items.size());
    int i = currentIndex;
    if (i >= count - 1)
        return;
    while (items[static_cast<size_t>(i + 1)].songHeader)
    {
        currentIndex = ++i;
        if (i >= count - 1)
            return;
    }
    SelectItem(i + 1, false);
}

void IPlaylistController::SelectPreviousPreset()
{
    // The clamp keeps i - 1 in range if the list has become shorter than currentIndex; with -1 the
    // loop doesn't run.
    int i = std::min(currentIndex, static_cast<int>(items.size()));
    while (i > 0)
    {
        if (!items[static_cast<size_t>(i - 1)].songHeader)
        {
            SelectItem(i - 1, false);
            return;
        }
        // Headers passed on the way up move currentIndex too, so with only headers above it ends
        // at 0 without a call to SelectItem.
        currentIndex = --i;
    }
}

// The result follows ascending row order because std::set is sorted. Out-of-range indexes are
// dropped, so it can be shorter than the set.
std::vector<PlaylistPresetEntry> IPlaylistController::GetPresetEntries(const std::set<int>& indexes) const
{
    std::vector<PlaylistPresetEntry> entries;
    for (int index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            entries.push_back(items[static_cast<size_t>(index)].preset);
    return entries;
}

std::vector<PlaylistSongInfo> IPlaylistController::GetSongInfos(const std::set<int>& indexes) const
{
    std::vector<PlaylistSongInfo> infos;
    for (int index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            infos.push_back(items[static_cast<size_t>(index)].song);
    return infos;
}

int IPlaylistController::SongPosition(int32_t key) const
{
    for (size_t i = 0; i < songs.size(); ++i)
        if (songs[i].key == key)
            return static_cast<int>(i);
    return -1;
}

bool IPlaylistController::SelectPresetOfSong(int songIndex, int presetIndex)
{
    if (songIndex < 0 || static_cast<size_t>(songIndex) >= songs.size())
        return false;
    const PlaylistSongInfo& song = songs[static_cast<size_t>(songIndex)];
    if (presetIndex < 0 || static_cast<size_t>(presetIndex) >= song.presets.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (!items[i].songHeader || items[i].song.key != song.key)
            continue;
        // Entries start one row below their header: with the header in row 4, presetIndex 2 means
        // row 7. This relies on items listing the song's presets one per row, directly after the
        // header.
        SelectItem(static_cast<int>(i) + presetIndex + 1, false);
        return true;
    }
    return false;
}

std::pair<std::string, std::string> IPlaylistController::GetCurrentSongAndPresetNames() const
{
    if (currentIndex == -1)
        return {};
    // The song is taken from the nearest header, but its key must also be found in songs;
    // otherwise both names stay empty.
    const PlaylistSongInfo song = GetSongOfItem(currentIndex);
    const int position = song.key < 0 ? -1 : SongPosition(song.key);
    if (position < 0)
        return {};
    std::pair<std::string, std::string> names{song.name, {}};
    const bool onEntry = currentIndex >= 0 && static_cast<size_t>(currentIndex) < items.size() &&
                         !items[static_cast<size_t>(currentIndex)].songHeader;
    // A header row has no entry, so it yields the song name with "No preset". An entry index past
    // the song's presets leaves the second name empty.
    const int entry = onEntry ? items[static_cast<size_t>(currentIndex)].preset.idx : -1;
    if (entry < 0)
        names.second = "No preset";
    else if (static_cast<size_t>(entry) < song.presets.size())
        names.second = song.presets[static_cast<size_t>(entry)].name;
    return names;
}

// Walks up to the nearest header, which may be the given row itself. Rows above the first header
// belong to no song and give a default info.
PlaylistSongInfo IPlaylistController::GetSongOfItem(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return {};
    for (int i = index; i >= 0; --i)
        if (items[static_cast<size_t>(i)].songHeader)
            return items[static_cast<size_t>(i)].song;
    return {};
}

// A name that is no longer in the list of playlists is not selected again.
void IPlaylistController::ReloadCurrentPlaylist()
{
    if (currentPlaylist.empty())
        return;
    if (std::any_of(playlists.begin(), playlists.end(),
                    [this](const PlaylistRef& playlist) { return playlist.name == currentPlaylist; }))
        SelectPlaylist(currentPlaylist);
}

// The old clipboard is replaced even when no valid row is given. Header rows are skipped, while
// each copied entry carries the song info of its own row.
void IPlaylistController::CopyToClipboard(const std::set<int>& indexes)
{
    clipboardSource = currentPlaylist;
    clipboard.clear();
    for (int index : indexes)
    {
        if (index < 0 || static_cast<size_t>(index) >= items.size())
            continue;
        const PlaylistItem& item = items[static_cast<size_t>(index)];
        if (!item.songHeader)
            clipboard.push_back({false, item.song, item.preset});
    }
}

// Works on presets that already sit at the end of the playlist, moving the last count rows to the
// position. With 10 rows and a count of 3, rows 7, 8 and 9 are moved. A position of -2 does
// nothing, not even opening the playlist.
void IPlaylistController::InsertPresetsAt(const std::string& playlist, int count, int position)
{
    if (position == -2)
        return;
    OpenPlaylist(playlist);
    const int total = static_cast<int>(items.size());
    // The total is known only after OpenPlaylist. A count above it would start the loop below at a
    // negative row, so it is limited to the whole list.
    count = std::clamp(count, 0, total);
    std::set<int> last;
    for (int i = total - count; i < total; ++i)
        last.insert(i);
    MovePresetItems(currentPlaylist, items, GetPresetEntries(last), position);
    ReloadCurrentPlaylist();
}

// Adding a view twice has no effect, so a change is reported to it only once.
void IPlaylistController::AddView(IView* view)
{
    if (std::find(views.begin(), views.end(), view) == views.end())
        views.push_back(view);
}

void IPlaylistController::RemoveView(IView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

std::pair<std::string, std::string> IPlaylistController::GetCurrentEntryTitle() const
{
    if (currentIndex < 0 || static_cast<size_t>(currentIndex) >= items.size())
        return {};
    const PlaylistItem& item = items[static_cast<size_t>(currentIndex)];
    // Headers and entries with an empty file path are both titled "No preset"; the playlist name
    // is returned either way.
    const bool holdsPreset = !item.songHeader && !item.preset.filePath.empty();
    return {currentPlaylist, holdsPreset ? item.preset.name : std::string("No preset")};
}

} // namespace Tarvel::JuceTarvelLib
