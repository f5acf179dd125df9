/*
 * Keeps one playlist in step across its JSON record, the preset files in its song folders and its
 * database rows. The base class reads the record, then the constructor filters the names and
 * registers playlist and songs, which sets the key that the later methods rely on. Edits change
 * the record in memory, and some of them also touch folders, preset files or rows at once. A save
 * that includes the database first drops lost entries, then rewrites the rows, and writes the JSON
 * last.
 */
#include "PlaylistFile.h"

#include "CLog.h"
#include "IPresetFileOwner.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/data/PresetStamps.h"
#include "core/presets/names/PresetConstants.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Each row binds five values, so a full statement carries 2500 of them.
constexpr size_t kRowsPerInsert = 500;
constexpr uint32_t kMultiPlayer = PresetTaxonomy::kMultiProduct;

// JsonFile appends the stem and ".json" to this folder, so a playlist "Live" is read from
// Live/Live.json below the instrument's playlists folder.
std::filesystem::path PlaylistFolder(IPresetFileOwner& owner, const std::string& instrument, const std::string& name)
{
    // A name that is not one path component would reach outside the playlists folder: such a
    // playlist is kept in memory only (its folder is the playlists folder itself, never written).
    const std::filesystem::path playlists = owner.Model().DataFolder() / instrument / std::string(PlaylistsFolderName);
    if (!IsPlainFileName(instrument) || !IsPlainFileName(name))
    {
        TLOG("playlists", CLog::Error, "[Playlist] Not a playlist name: " << instrument << "/" << name);
        return playlists / ".invalid";
    }
    return playlists / name;
}

// Drops songs and entries whose names cannot be path components.
void DropUnsafeNames(JsonData::Playlist& playlist)
{
    // Song names turn into folders in SongFolder, so a rejected song leaves the record together
    // with its entries. Only memory changes here; the file keeps them until the next save.
    auto& songs = playlist.songs;
    songs.erase(std::remove_if(songs.begin(), songs.end(),
                               [](const JsonData::PlaylistSong& song) {
                                   if (IsPlainFileName(song.name))
                                       return false;
                                   TLOG("playlists", CLog::Error, "[Playlist] Song skipped: " << song.name);
                                   return true;
                               }),
                songs.end());
    for (JsonData::PlaylistSong& song : songs)
    {
        auto& presets = song.presets;
        presets.erase(std::remove_if(presets.begin(), presets.end(),
                                     [](const JsonData::PlaylistPreset& preset) {
                                         // Both parts are checked because an entry's file lies at
                                         // <song>/<uuid>/<name>.
                                         if (IsPlainFileName(preset.name) && IsPlainFileName(preset.uuid))
                                             return false;
                                         TLOG("playlists", CLog::Error,
                                              "[Playlist] Entry skipped: " << preset.uuid << "/" << preset.name);
                                         return true;
                                     }),
                      presets.end());
    }
}

} // namespace

// The base constructor has already read the file when this body runs. Names are filtered before
// registration because that step inserts a database row for each song still in the record.
PlaylistFile::PlaylistFile(const std::string& playlistName, const std::string& instrumentName, IPresetFileOwner& owner,
                           bool convertPresets, bool keepPresetIndexes)
    : JsonFile<JsonData::Playlist>(playlistName, PlaylistFolder(owner, instrumentName, playlistName), &owner,
                                   &owner.Model())
    , mInstrument(instrumentName)
    , mDataFolder(owner.Model().DataFolder().generic_string())
    , mConvertPresets(convertPresets)
    , mKeepPresetIndexes(keepPresetIndexes)
{
    DropUnsafeNames(mData);
    RegisterInDatabase();
}

// Brings the record to its current form and finds or creates its database rows. The stem and
// instrument given to the constructor win over what the JSON says: a Live.json that calls itself
// "Old" is registered as "Live".
void PlaylistFile::RegisterInDatabase()
{
    if (!mDocumentRead)
        mData = JsonData::Playlist();
    // Kept before the field is overwritten, since the version found in the file decides below
    // whether its idx counts.
    const int32_t versionRead = mData.version;
    mData.version = 2;
    mData.name = mStem;
    mData.instrument = mInstrument;
    mInstrumentKey = std::to_string(PresetTaxonomy::GetInstrumentIndex(mInstrument));
    mPlaylistKey = mModel->GetPlaylistKey(mData.name, mInstrumentKey);
    // Only a playlist without a row gets here. When no file was read or its version is below 2, it
    // goes last: with three playlists in the instrument the count is 3, which follows 0, 1 and 2.
    // A version 2 file keeps its own idx, so its place survives a new database.
    if (mPlaylistKey.empty())
    {
        if (!mDocumentRead || versionRead < 2)
            mData.idx = mModel->Connection().ExecuteScalar("SELECT COUNT(*) FROM Playlists_V2 WHERE instrument_key = ?",
                                                           {KeyValue(mInstrumentKey)});
        // The clamp stops a negative idx from turning into a huge unsigned number; -1 becomes 0.
        mModel->InsertPlaylist(mData.name, mInstrumentKey, static_cast<unsigned>(std::max(0, mData.idx)));
        // The key is looked up again after the insert because the song rows below need it.
        mPlaylistKey = mModel->GetPlaylistKey(mData.name, mInstrumentKey);
    }
    // Runs on every construction, also when the playlist already had its row.
    for (const JsonData::PlaylistSong& song : mData.songs)
        mModel->InsertPlaylistSong(mPlaylistKey, song.name, static_cast<unsigned>(std::max(0, song.idx)));
}

std::filesystem::path PlaylistFile::SongFolder(const std::string& songName) const
{
    // mPath is the JSON file inside the playlist's folder, so its parent is the folder that holds
    // the songs.
    return mPath.parent_path() / songName;
}

bool PlaylistFile::Save(bool updateDatabase)
{
    // The database goes first: when it fails, the JSON file stays as it was. UpdateDatabase also
    // drops lost entries from mData, so the file written afterwards no longer lists them.
    if (updateDatabase && !UpdateDatabase())
        return false;
    TLOG("playlists", CLog::Info, "Saving playlist " << mData.name);
    return WriteJsonFile();
}

// The result is the song's position in mData.songs, as AddPresetsToSong expects it, and not its
// idx. With two songs present and index 0, the new song has idx 0 but the result is 2.
std::optional<size_t> PlaylistFile::AddSong(const std::string& songName, int index)
{
    if (!IsPlainFileName(songName))
    {
        TLOG("playlists", CLog::Error, "[Playlist] Not a song name: " << songName);
        return std::nullopt;
    }
    JsonData::PlaylistSong song;
    song.name = songName;
    // The size is taken before the song is appended, so a third song gets idx 2.
    song.idx = index < 0 ? static_cast<int32_t>(mData.songs.size()) : index;
    mData.songs.push_back(song);
    std::error_code error;
    // The folder and the database row are made at once, while the JSON file learns of the song
    // only on a save.
    std::filesystem::create_directories(SongFolder(songName), error);
    mModel->InsertPlaylistSong(mPlaylistKey, songName, static_cast<unsigned>(std::max(0, song.idx)));
    return mData.songs.size() - 1;
}

// Records files that are already in place; nothing is copied. A song index out of range is
// ignored. With mConvertPresets set, the files themselves may be rewritten.
void PlaylistFile::AddPresetsToSong(size_t songIndex,
                                    const std::vector<std::pair<std::string, std::string>>& uuidsAndFiles)
{
    if (songIndex >= mData.songs.size())
        return;
    for (const auto& [uuid, file] : uuidsAndFiles)
    {
        const std::string relative = mModel->RelativePresetPath(file);
        // The search covers every song, so a file listed under another song is not added again.
        // Entries added earlier in this loop count too.
        const bool known = std::any_of(mData.songs.begin(), mData.songs.end(), [&](const JsonData::PlaylistSong& s) {
            return std::any_of(s.presets.begin(), s.presets.end(),
                               [&](const JsonData::PlaylistPreset& p) { return p.path == relative; });
        });
        const std::string name = std::filesystem::path(file).filename().string();
        // The conversion stands last because it rewrites the file in place; a file that is already
        // listed or has an unusable name must not reach it from here. If the conversion fails, no
        // entry is added.
        if (!known && IsPlainFileName(uuid) && IsPlainFileName(name) &&
            (!mConvertPresets || ConvertPresetToPlaylistPreset(file, file)))
        {
            JsonData::PlaylistSong& song = mData.songs[songIndex];
            song.presets.push_back({name, uuid, relative, static_cast<int32_t>(song.presets.size())});
            continue;
        }
        if (!mConvertPresets)
            continue;
        // Files that were not added end up here. A multi player preset in a playlist of another
        // instrument is still converted in place, even when the playlist already lists it.
        PresetDataId id;
        // An exception is logged and the loop goes on, so one unreadable file does not stop the
        // rest.
        try
        {
            if (PresetData::ReadPresetId(file, id, 3) && id.mInstrumentIdx == kMultiPlayer &&
                mInstrument != PresetTaxonomy::GetInstrumentName(kMultiPlayer, true))
                (void)ConvertPresetToPlaylistPreset(file, file);
        }
        catch (const std::exception& e)
        {
            TLOG("internal", CLog::Error, "Preset " << file << " could not be read: " << e.what());
        }
    }
}

// Reads a preset, marks it as a user copy, fits it to the playlist's instrument and writes it. The
// whole preset is in memory before anything is written, so source and destination may be the same
// file, as in AddPresetsToSong.
bool PlaylistFile::ConvertPresetToPlaylistPreset(const std::string& source, const std::string& destination)
{
    PresetData preset;
    try
    {
        // A false result is turned into an exception so that both kinds of read failure share one
        // handler.
        if (!PresetData::ReadPresetFile(source, preset, 3))
            throw std::runtime_error("unreadable");
    }
    catch (const std::exception&)
    {
        TLOG("internal", CLog::Error, "Preset " << source << " could not be read");
        return false;
    }
    const auto playlistInstrument = static_cast<uint32_t>(PresetTaxonomy::GetInstrumentIndex(mInstrument));
    StampSorvanelVersion(playlistInstrument, preset.mId, true);
    PresetDataId& id = preset.mId;
    // Remembered because mIsFactory is cleared below, before the last use of this value.
    const bool wasFactory = id.mIsFactory;
    if (wasFactory)
    {
        // The origin must be copied before mPackName is replaced by the user folder name. A user
        // preset skips this and keeps the origin fields it came with.
        id.mOriginalPackName = id.mPackName;
        id.mOriginalPresetName = id.mName;
        id.mOriginalFactory = true;
    }
    // The archived flags carry the user-copy mark (1), the made-from-a-user-preset mark (2) and
    // the flag stored beside the factory flag (3).
    id.mArchivedFlag1 = true;
    // False for a copy of a factory preset, true for a copy of a user preset.
    id.mArchivedFlag2 = !wasFactory;
    id.mIsFactory = false;
    id.mArchivedFlag3 = false;
    id.mPackName = std::string(UserFolderName);
    // The preset's instrument and the playlist's decide the layout. Multi player into multi player
    // keeps it and only marks the children; multi player into another instrument is reduced to a
    // single preset; another instrument into multi player is wrapped as a slot. When neither is
    // multi player, the layout stays.
    if (id.mInstrumentIdx == kMultiPlayer)
    {
        for (PresetDataId& child : preset.mChildren)
        {
            child.mIsFactory = false;
            child.mPackName = std::string(UserFolderName);
            child.mArchivedFlag1 = true;
            child.mArchivedFlag2 = id.mArchivedFlag2;
        }
        if (playlistInstrument != kMultiPlayer)
        {
            TLOG("playlists", CLog::Warning,
                 "[Playlist] Convert preset " << id.mName << " from a (by mistake) Sorvanel preset to a " << mInstrument
                                              << " preset.");
            (void)preset.ConvertSorvanelSlotToPluginSingle(1, false);
        }
    }
    else if (playlistInstrument == kMultiPlayer)
    {
        (void)preset.ConvertPresetToSorvanelSlot(1, 1);
        (void)preset.SetFxSelectorsFromFirstChild();
    }
    if (PresetData::WritePresetFile(destination, preset))
        return true;
    TLOG("internal", CLog::Error, "Preset " << destination << " could not be written");
    return false;
}

// The entry is searched in the whole playlist, but the folder is built from songName, so the
// caller must name the song that holds the entry. Otherwise the rename finds no source folder and
// throws.
bool PlaylistFile::UpdateUUID(const std::string& songName, const std::string& oldUuid, const std::string& newUuid)
{
    const JsonData::PlaylistPreset* found = FindPresetByUUID(oldUuid);
    if (found == nullptr)
    {
        TLOG("playlists", CLog::Error, "[PlaylistFile::UpdateUUID] Preset not found : " << oldUuid);
        return false;
    }
    // The new uuid becomes part of a path that is deleted recursively below, so it has to be a
    // plain name before that.
    if (!IsPlainFileName(newUuid) || !IsPlainFileName(songName))
    {
        TLOG("playlists", CLog::Error, "[PlaylistFile::UpdateUUID] Not a folder name : " << newUuid);
        return false;
    }
    // The entry lives in this object's own mData, which is not const here, so casting the lookup's
    // const away is allowed.
    auto* entry = const_cast<JsonData::PlaylistPreset*>(found);
    const std::filesystem::path song = SongFolder(songName);
    const std::filesystem::path target = song / newUuid;
    std::error_code error;
    // Clears a leftover folder of that name, since a folder cannot be renamed onto one that has
    // content.
    std::filesystem::remove_all(target, error);
    // The entry and its row change only after the folder has moved, so a throwing rename leaves
    // both with the old uuid.
    std::filesystem::rename(song / oldUuid, target); // throws the file system's error
    const std::string oldPath = (song / oldUuid / entry->name).generic_string();
    const std::string newPath = (target / entry->name).generic_string();
    entry->path = mModel->RelativePresetPath(newPath);
    entry->uuid = newUuid;
    mModel->ReplacePresetPath(oldPath, newPath);
    return true;
}

// Works in two passes: the first collects all paths for one database lookup, the second filters
// each song against the result.
std::map<std::string, std::string> PlaylistFile::CheckPresets()
{
    std::map<std::string, std::string> keys;
    std::vector<std::string> fullPaths;
    for (const JsonData::PlaylistSong& song : mData.songs)
        for (const JsonData::PlaylistPreset& preset : song.presets)
            fullPaths.push_back(mDataFolder + preset.path);
    const std::map<std::string, std::string> found = mModel->GetPresetKeysByPaths(fullPaths);
    for (JsonData::PlaylistSong& song : mData.songs)
    {
        std::vector<JsonData::PlaylistPreset> kept;
        for (JsonData::PlaylistPreset& preset : song.presets)
        {
            // Joined without a separator, so the stored path has to start with "/": "/data" and
            // "/Piano/a" give "/data/Piano/a".
            const std::string fullPath = mDataFolder + preset.path;
            const auto row = found.find(fullPath);
            const std::string key = row == found.end() ? std::string() : row->second;
            std::error_code error;
            // An entry needs a database row to stay. Its file is looked at only with
            // mConvertPresets set; otherwise a row alone is enough.
            if (key.empty() || (mConvertPresets && !std::filesystem::exists(fullPath, error)))
            {
                TLOG("playlists", CLog::Error,
                     "[PlaylistFile::CheckPresets] Couldn't find preset key or file : " << fullPath);
                // A row whose file is gone is handed to the owner for removal; without a key there
                // is no row to remove.
                if (!key.empty())
                    mOwner->RemovePreset(key, fullPath);
                continue;
            }
            // The path is used before the entry is moved away in the next step.
            keys[preset.path] = key;
            kept.push_back(std::move(preset));
        }
        // Moved-from entries still count in the old vector, so the sizes must be compared before
        // it is replaced.
        const bool lost = kept.size() != song.presets.size();
        song.presets = std::move(kept);
        // Closes the gaps left by dropped entries: 0, 1, 2 without the middle one becomes 0, 1.
        // With mKeepPresetIndexes it stays 0, 2.
        if (lost && !mKeepPresetIndexes)
            for (size_t i = 0; i < song.presets.size(); ++i)
                song.presets[i].idx = static_cast<int32_t>(i);
    }
    return keys;
}

// Returns the first match as a pointer into mData, which is valid only until that song's entries
// are added to or filtered.
const JsonData::PlaylistPreset* PlaylistFile::FindPresetByUUID(const std::string& uuid) const
{
    for (const JsonData::PlaylistSong& song : mData.songs)
        for (const JsonData::PlaylistPreset& preset : song.presets)
            if (preset.uuid == uuid)
                return &preset;
    return nullptr;
}

// Entries dropped by CheckPresets stay dropped in memory even when the inserts fail, because the
// rollback covers only the database.
bool PlaylistFile::UpdateDatabase()
{
    std::map<std::string, std::string> keys = CheckPresets();
    DatabaseConnection& connection = mModel->Connection();
    ScopedTransaction transaction(connection);
    transaction.Begin();
    // Deleting inside the transaction means a failed insert brings the old rows back.
    mModel->ClearPlaylistPresets(mPlaylistKey);
    struct Row
    {
        // Points into mData, which must not change until the last batch has been bound.
        const JsonData::PlaylistPreset* preset;
        std::string songKey;
    };
    std::vector<Row> rows;
    for (const JsonData::PlaylistSong& song : mData.songs)
    {
        const std::string songKey = mModel->GetPlaylistSongKey(mPlaylistKey, song.name);
        for (const JsonData::PlaylistPreset& preset : song.presets)
            rows.push_back({&preset, songKey});
    }
    // Rows of all songs are batched together: 1200 rows make statements of 500, 500 and 200. An
    // empty playlist runs no insert and commits just the deletion.
    for (size_t first = 0; first < rows.size(); first += kRowsPerInsert)
    {
        const size_t last = std::min(rows.size(), first + kRowsPerInsert);
        std::string sql;
        // One row adds at most 17 characters, so this leaves ample room and the appends need not
        // reallocate.
        sql.reserve(42 * (last - first) + 96);
        sql = "INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, idx, uuid) VALUES ";
        SqlValues values;
        values.reserve(5 * (last - first));
        for (size_t i = first; i < last; ++i)
        {
            sql += i == first ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
            // CheckPresets kept only entries with a key, so each path is found here. The values
            // must follow the order of the column list.
            values.push_back(KeyValue(keys[rows[i].preset->path]));
            values.push_back(KeyValue(mPlaylistKey));
            values.push_back(KeyValue(rows[i].songKey));
            values.push_back(int64_t{rows[i].preset->idx});
            values.emplace_back(std::in_place_type<std::string>, rows[i].preset->uuid);
        }
        if (connection.Execute(sql, values) != 0)
            return false; // rolled back when the transaction ends
    }
    transaction.Commit();
    return true;
}

} // namespace Tarvel::JuceTarvelLib
