// The model's preset rows, tags, playlists and status, and the browser state it keeps between
// queries.
#include "PresetBrowserModel.h"

#include "BasicTools.h"
#include "PresetDatabaseStatements.h"
#include "core/presets/names/PresetNameRules.h"
#include "rest/presets/database/PresetDatabaseQueries.h"

#include <chrono>

namespace Tarvel::JuceTarvelLib
{

using namespace PresetDatabaseStatements;

namespace
{
// Wall-clock time in whole seconds, the fraction cut off. It is what last_change and the status
// time are written from, so a clock set back can give a later write a smaller value.
int64_t SecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Row callback of GetTags: user is its result vector, and the column numbers follow the order of
// that SELECT (name, display_name, color). Change both together.
int ReadTag(void* user, const DatabaseRow& row)
{
    // A row of another width is passed over, which keeps the three column indices in range.
    if (row.Columns() == 3)
        static_cast<std::vector<TagRow>*>(user)->push_back(
            {std::string(row.Text(0)), std::string(row.Text(1)), std::string(row.Text(2)), false});
    // Zero lets the query go on; any other value makes SqliteExec stop with SQLITE_ABORT.
    return 0;
}

// Puts the text of every column into the set behind user. When a long list is run as several
// statements, DISTINCT holds only within each one; the set drops names that come again from
// another.
int ReadIntoSet(void* user, const DatabaseRow& row)
{
    for (int column = 0; column < row.Columns(); ++column)
        static_cast<std::set<std::string>*>(user)->emplace(row.Text(column));
    return 0;
}

// Carries both outputs of GetStatus through the single user pointer. It only points at the
// caller's variables, so it must not outlive the Execute call.
struct StatusRead
{
    std::string* value;
    uint64_t* time;
};

// Runs only when the status row exists; without one, the outputs keep the empty value and 0 that
// GetStatus set beforehand.
int ReadStatus(void* user, const DatabaseRow& row)
{
    if (row.Columns() == 2)
    {
        // The value is assigned before the time is parsed: if parsing throws, the caller has the
        // stored value but a time still at 0.
        auto& read = *static_cast<StatusRead*>(user);
        *read.value = std::string(row.Text(0));
        // Throws for a time that is no number; the connection reports it.
        *read.time = std::stoull(std::string(row.Text(1)));
    }
    return 0;
}

// Truth values are stored as the integers 1 and 0, which is what conditions such as "show_in_menu
// = 1" and "hide_in_browser = 0" compare with.
SqlValue Flag(bool on)
{
    return int64_t{on ? 1 : 0};
}
} // namespace

void PresetBrowserModel::SetResultRecord(PresetResultRecord& record, const PresetDataId& preset, int64_t key,
                                         const std::string& filePath, bool featured, bool multiInstrumentFactory)
{
    record.preset = preset;
    record.key = key;
    record.filePath = filePath;
    record.featured = featured;
    record.multiInstrumentFactory = multiInstrumentFactory;
}

// The pending row goes with the list it was a position in. The current preset, its path and its
// row number stay, so the preset survives a new query, with the row number it had in the earlier
// list.
void PresetBrowserModel::ClearRows()
{
    m_records.clear();
    m_pendingRow = -1;
}

// Takes any number: a negative row, such as the -1 that stands for no row, or one past the end
// gives a default PresetDataId.
PresetDataId PresetBrowserModel::GetRowPreset(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_records.size()))
        return {};
    return m_records[static_cast<size_t>(row)].preset;
}

// Keeps the order and the repeats of rows but leaves out numbers outside the list, so the result
// can be shorter than the input and must not be matched to it by position. With three records, {2,
// 7, 0} gives the paths of rows 2 and 0.
std::vector<std::string> PresetBrowserModel::GetRowPaths(const std::vector<int>& rows) const
{
    std::vector<std::string> paths;
    for (const int row : rows)
    {
        if (row >= 0 && row < static_cast<int>(m_records.size()))
            paths.push_back(m_records[static_cast<size_t>(row)].filePath);
    }
    return paths;
}

// Has three outcomes: an empty path clears the current preset, an instrument index of 0 changes
// nothing, and anything else replaces preset, path and row together. The path is tested first, so
// an empty path clears even when the instrument index is 0.
void PresetBrowserModel::SetCurrentPreset(const PresetDataId& preset, const std::string& path, int row)
{
    if (path.empty())
    {
        ResetCurrentPreset();
        return;
    }
    if (preset.mInstrumentIdx == 0)
        return;
    m_currentPreset = preset;
    m_currentPresetPath = path;
    m_currentRow = row;
    // Only a preset that was really taken ends the pending row; both early returns above leave it
    // as it was.
    m_pendingRow = -1;
}

void PresetBrowserModel::ResetCurrentPreset()
{
    m_currentPreset = PresetDataId();
    m_currentPresetPath.clear();
    m_currentRow = -1;
}

// Compares with file_path as the row stores it. Nothing is converted here, so the caller passes
// the path in the stored form.
std::string PresetBrowserModel::GetPresetKeyByPath(const std::string& path)
{
    return m_connection.ExecuteText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path});
}

std::map<std::string, std::string> PresetBrowserModel::GetPresetKeysByPaths(const std::vector<std::string>& paths)
{
    // SQLite limits the placeholders of one statement, so the list is cut up: 1200 paths run as
    // 500, 500 and 200. An empty list runs no statement at all.
    constexpr size_t kPathsPerStatement = 500;
    std::map<std::string, std::string> keys;
    for (size_t first = 0; first < paths.size(); first += kPathsPerStatement)
    {
        const size_t last = std::min(paths.size(), first + kPathsPerStatement);
        std::string sql = "SELECT file_path, key_id FROM Preset_Id WHERE file_path IN (";
        SqlValues values;
        values.reserve(last - first);
        for (size_t i = first; i < last; ++i)
        {
            // One placeholder per path, with the comma before all but the first: three paths give
            // "(?, ?, ?)". The loop adds text and value together so that their counts agree.
            sql += i == first ? "?" : ", ?";
            values.emplace_back(std::in_place_type<std::string>, paths[i]);
        }
        sql += ")";
        // The row function captures nothing, so that it converts to a plain function pointer; the
        // map reaches it through user. Paths without a row are simply absent from the map, and
        // callers have to test for that.
        m_connection.Execute(
            sql, values,
            [](void* user, const DatabaseRow& row) {
                if (row.Columns() == 2 && !row.IsNull(0) && !row.IsNull(1))
                    (*static_cast<std::map<std::string, std::string>*>(user))
                        .emplace(std::string(row.Text(0)), std::string(row.Text(1)));
                return 0;
            },
            &keys);
    }
    return keys;
}

// Looks a preset up by name, instrument and pack name among the rows not hidden from the browser.
// A playlist preset gives an empty path without a query.
std::string PresetBrowserModel::FindVisiblePresetPath(const PresetDataId& preset, bool matchFactory)
{
    if (preset.mPlaylistPreset != 0)
        return {};
    std::string sql = "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack  WHERE pi.name = ?  "
                      "AND pi.instrument_key = ? AND p.name = ?  AND pi.hide_in_browser = 0";
    SqlValues values{preset.mName, int64_t{preset.mInstrumentIdx}, preset.mPackName};
    // A factory pack and a user pack may share a name, as packs are told apart by name and factory
    // flag. Without this condition either of them can supply the path. It is appended last, so its
    // value goes last too.
    if (matchFactory)
    {
        sql += " AND p.factory = ?";
        values.push_back(Flag(preset.mIsFactory));
    }
    return m_connection.ExecuteText(sql, values);
}

// Changes the database row only; no file is moved or renamed. When no row has the old path,
// nothing changes.
void PresetBrowserModel::ReplacePresetPath(const std::string& oldPath, const std::string& newPath)
{
    m_connection.Execute("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?", {newPath, oldPath});
}

// Cuts off as many characters as the folder's key has: with a folder key of 12 characters, a path
// key of 20 yields its last 8. A path key shorter than the folder's, or just as long, yields an
// empty text.
std::string PresetBrowserModel::RelativePresetPath(const std::string& path) const
{
    const std::string key = MakePathKey(path, false);
    const std::string base = MakePathKey(GetParentFolder(m_referencePath), true);
    // The prefix is not compared: callers pass paths inside that folder.
    return key.size() < base.size() ? std::string() : key.substr(base.size());
}

namespace
{
// Every column UpdatePresetRow writes, in order, as (column, value); those the update leaves
// as they are do not come.
template <typename Visit>
void ForEachWrittenColumn(const PresetRowUpdate& update, Visit&& set)
{
    set("time_last_save", std::to_string(update.saveTime));
    if (!update.soundDesignerKey.empty())
        set("sound_designer", KeyValue(update.soundDesignerKey));
    if (!update.artistKey.empty())
        set("artist", KeyValue(update.artistKey));
    // False and an empty comment are real values to store, so these two columns need flags of
    // their own to say whether they are written. With setComment on, an empty comment clears the
    // stored one.
    if (update.setFavorite)
        set("favorite", Flag(update.favorite));
    if (update.setComment)
        set("comment", update.comment);
    if (!update.typeKey.empty())
        set("type_v2", KeyValue(update.typeKey));
    if (!update.subtypeKey.empty())
        set("subtype_v2", KeyValue(update.subtypeKey));
    if (!update.packKey.empty())
        set("pack", KeyValue(update.packKey));
    if (!update.variationKey.empty())
        set("instrument_variation_key_id", KeyValue(update.variationKey));
    if (!update.name.empty())
        set("name", update.name);
    if (!update.filePath.empty())
        set("file_path", update.filePath);
    if (!update.mode.empty())
        set("mode", KeyValue(update.mode));
    set("instrument_key", int64_t{update.instrument});
    set("instrument_key_part1", int64_t{update.part1Instrument});
    set("instrument_key_part2", int64_t{update.part2Instrument});
    set("instrument_variation_part1_key_id", int64_t{update.part1VariationKey});
    set("instrument_variation_part2_key_id", int64_t{update.part2VariationKey});
    set("hide_in_browser", Flag(update.hideInBrowser));
    // Versions are kept when empty, whereas the instrument, part and part variation columns above
    // are written every time. An update that changes the instrument without giving a version
    // therefore keeps the old version text.
    if (!update.instrumentVersion.empty())
        set("instrument_version", update.instrumentVersion);
    if (!update.part1Version.empty())
        set("instrument_version_part1", update.part1Version);
    if (!update.part2Version.empty())
        set("instrument_version_part2", update.part2Version);
}
} // namespace

// Callers fill in the save time, the instrument and part fields and hideInBrowser even when they
// want to change something else: those columns are always written, and fields left at their
// defaults would set them to 0.
void PresetBrowserModel::UpdatePresetRow(const PresetRowUpdate& update)
{
    std::string sql = "UPDATE Preset_Id SET ";
    SqlValues values;
    ForEachWrittenColumn(update, [&](std::string_view column, SqlValue value) {
        // An empty value list marks the first column, so this test has to come before the push
        // below. The save time always comes, so the SET list is never empty.
        if (!values.empty())
            sql += ", ";
        sql += column;
        sql += "=?";
        values.push_back(std::move(value));
    });
    sql += " WHERE key_id = ?";
    // The key's placeholder stands last in the text, so its value is added after all the columns.
    values.push_back(KeyValue(update.presetKey));
    m_connection.Execute(sql, values);
    // Metadata lives in its own table and is replaced as a whole: with updateMetadata on and an
    // empty map, the preset loses all its entries.
    if (update.updateMetadata)
        SetPresetMetadata(update.presetKey, update.metadata);
}

std::string PresetBrowserModel::InsertPresetRow(const std::string& name, const std::string& path,
                                                const PresetRowUpdate& update)
{
    // The sound designer and the pack have no default: they always come, as the update has them.
    std::string sql = "INSERT INTO Preset_Id (name, file_path, sound_designer, pack";
    // These four values stand in the order of the four columns named in the text above; the
    // columns added below continue both lists in step.
    SqlValues values{update.name.empty() ? name : update.name, update.filePath.empty() ? path : update.filePath,
                     KeyValue(update.soundDesignerKey), KeyValue(update.packKey)};
    ForEachWrittenColumn(update, [&](std::string_view column, SqlValue value) {
        // Already in the column list, with the values chosen above.
        if (column == "name" || column == "file_path" || column == "sound_designer" || column == "pack")
            return;
        sql += ", ";
        sql += column;
        values.push_back(std::move(value));
    });
    sql += ") VALUES (?";
    // The text already holds the first placeholder, so counting starts at 1. An update with no
    // optional column gives 11 values: the four fixed ones, the save time, five instrument and
    // part columns and the hide flag; the loop then adds ten.
    for (size_t i = 1; i < values.size(); ++i)
        sql += ", ?";
    sql += ")";
    if (m_connection.Execute(sql, values) != 0)
        return {};
    // An engine that cannot tell the key leaves it to the path.
    const int64_t key = m_connection.LastInsertId();
    std::string keyText = key != 0 ? std::to_string(key) : GetPresetKeyByPath(path);
    if (keyText.empty())
        return {};
    // Comes after the key was taken, since inserting metadata rows can change the connection's
    // last insert id.
    if (update.updateMetadata)
        SetPresetMetadata(keyText, update.metadata);
    return keyText;
}

// Replaces the preset's whole set of ids: the delete removes those no longer listed, and an empty
// list leaves the preset with none.
void PresetBrowserModel::SetPresetProductIds(const std::string& presetKey, const std::vector<unsigned>& productIds)
{
    const SqlValue preset = KeyValue(presetKey);
    m_connection.Execute("DELETE FROM Preset_ProductIds WHERE preset_key = ?", {preset});
    std::vector<SqlValues> rows;
    rows.reserve(productIds.size());
    for (const unsigned id : productIds)
        rows.push_back({preset, int64_t{id}});
    InsertRows(m_connection, "INSERT OR IGNORE INTO Preset_ProductIds (preset_key, product_id) VALUES ", rows);
}

// Also called by UpdatePresetRow and InsertPresetRow. The map given is the complete new state, not
// an addition: names missing from it are gone afterwards.
void PresetBrowserModel::SetPresetMetadata(const std::string& presetKey,
                                           const std::map<std::string, std::string>& metadata)
{
    const SqlValue preset = KeyValue(presetKey);
    m_connection.Execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {preset});
    std::vector<SqlValues> rows;
    rows.reserve(metadata.size());
    for (const auto& [name, value] : metadata)
        rows.push_back({preset, name, value});
    InsertRows(m_connection, "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES ", rows);
}

void PresetBrowserModel::SetFavorite(const std::vector<std::string>& presetKeys, bool favorite)
{
    SqlValues keys;
    keys.reserve(presetKeys.size());
    for (const std::string& key : presetKeys)
        keys.push_back(KeyValue(key));
    // The flag is handed over apart from the keys because its placeholder comes before the list
    // and is needed again in each piece the keys are split into.
    RunInPieces(m_connection, "UPDATE Preset_Id SET favorite = ? WHERE key_id IN ( ", {Flag(favorite)}, keys, " )");
}

std::vector<TagRow> PresetBrowserModel::GetTags(bool menuTagsOnly)
{
    std::vector<TagRow> tags;
    std::string sql = "SELECT name, display_name, color FROM Tags_V2 ";
    if (menuTagsOnly)
        sql += "WHERE show_in_menu = 1 ";
    // idx is the position InsertTag and UpdateTag write, so the tags come in the order the caller
    // numbered them.
    sql += "ORDER BY idx";
    m_connection.Execute(sql, &ReadTag, &tags);
    return tags;
}

// Gives the union: a tag is included as soon as one of the presets has it, not only when all of
// them do.
std::set<std::string> PresetBrowserModel::GetTagsOfPresets(const std::vector<std::string>& filePaths)
{
    std::set<std::string> names;
    // No path at all asks about the one empty path, as an empty list always has.
    SqlValues paths = filePaths.empty() ? SqlValues{std::string()} : SqlValues(filePaths.begin(), filePaths.end());
    RunInPieces(m_connection,
                "SELECT DISTINCT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id "
                "INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path IN (",
                {}, paths, ")", &ReadIntoSet, &names);
    return names;
}

// Looks up by name, not display name; an empty name returns an empty key without a query.
std::string PresetBrowserModel::GetTagKey(const std::string& name)
{
    if (name.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Tags_V2 WHERE name = ?", {name});
}

std::string PresetBrowserModel::GetTagNameByDisplayName(const std::string& displayName)
{
    if (displayName.empty())
        return {};
    return m_connection.ExecuteText("SELECT name FROM Tags_V2 WHERE display_name = ?", {displayName});
}

// A plain INSERT, unlike the OR IGNORE of InsertPlaylist: a row that breaks a constraint of the
// table is a failed statement, not a silent skip.
void PresetBrowserModel::InsertTag(const std::string& name, const std::string& displayName, unsigned index,
                                   bool showInMenu, const std::string& color)
{
    m_connection.Execute("INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES (?, ?, ?, ?, ?)",
                         {name, displayName, int64_t{index}, Flag(showInMenu), color});
}

// Writes all five columns, so the caller passes the unchanged ones as well. Presets are linked to
// a tag by its key, so renaming it keeps those links.
void PresetBrowserModel::UpdateTag(const std::string& tagKey, const std::string& name, const std::string& displayName,
                                   unsigned index, bool showInMenu, const std::string& color)
{
    m_connection.Execute(
        "UPDATE Tags_V2 SET name = ?, display_name = ?, idx = ?, show_in_menu = ?, color = ? WHERE key_id = ?",
        {name, displayName, int64_t{index}, Flag(showInMenu), color, KeyValue(tagKey)});
}

void PresetBrowserModel::SetTagShowInMenu(const std::string& tagKey, bool show)
{
    m_connection.Execute("UPDATE Tags_V2 SET show_in_menu = ? WHERE key_id = ?", {Flag(show), KeyValue(tagKey)});
}

std::vector<std::string> PresetBrowserModel::GetPlaylistNames(const std::string& instrumentKey)
{
    return m_connection.ExecuteTexts("SELECT name FROM Playlists_V2 WHERE instrument_key = ? ORDER BY idx",
                                     {KeyValue(instrumentKey)});
}

// An existing playlist that conflicts with the new row is left as it is, with its old idx and
// last_change. The call does not tell which happened; GetPlaylistKey afterwards finds the row by
// name and instrument.
void PresetBrowserModel::InsertPlaylist(const std::string& name, const std::string& instrumentKey, unsigned index)
{
    m_connection.Execute("INSERT OR IGNORE INTO Playlists_V2 (name, instrument_key, idx, last_change) VALUES (?, ?, "
                         "?, ?)",
                         {name, KeyValue(instrumentKey), int64_t{index}, std::to_string(SecondsNow())});
}

std::string PresetBrowserModel::GetPlaylistKey(const std::string& name, const std::string& instrumentKey)
{
    return m_connection.ExecuteText("SELECT key_id FROM Playlists_V2 WHERE name = ? AND instrument_key = ?",
                                    {name, KeyValue(instrumentKey)});
}

// Empties the preset entries only; the playlist's own row and its songs in Playlist_Songs stay.
void PresetBrowserModel::ClearPlaylistPresets(const std::string& playlistKey)
{
    m_connection.Execute("DELETE FROM Playlist_Presets WHERE playlist_key = ?", {KeyValue(playlistKey)});
}

// Like InsertPlaylist, passes over a conflicting row and returns no key; GetPlaylistSongKey looks
// it up.
void PresetBrowserModel::InsertPlaylistSong(const std::string& playlistKey, const std::string& songName, unsigned index)
{
    m_connection.Execute("INSERT OR IGNORE INTO Playlist_Songs (playlist_key, name, idx) VALUES (?, ?, ?)",
                         {KeyValue(playlistKey), songName, int64_t{index}});
}

std::string PresetBrowserModel::GetPlaylistSongKey(const std::string& playlistKey, const std::string& songName)
{
    if (songName.empty())
        return {};
    return m_connection.ExecuteText("SELECT key_id FROM Playlist_Songs WHERE playlist_key = ? AND name = ?",
                                    {KeyValue(playlistKey), songName});
}

// The join finds the playlist by name and instrument, so the caller needs no playlist key. An
// unknown playlist and a missing song both give false.
bool PresetBrowserModel::HasPlaylistSong(const std::string& playlistName, const std::string& instrumentKey,
                                         const std::string& songName)
{
    return !m_connection
                .ExecuteText("SELECT ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
                             "ps.playlist_key WHERE p.name = ?  AND p.instrument_key = ?  AND ps.name = ?",
                             {playlistName, KeyValue(instrumentKey), songName})
                .empty();
}

// A DatabaseError becomes its code here, so callers check one int; exceptions of other types still
// pass through.
int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value)
{
    try
    {
        return m_connection.Execute(std::string(PresetDatabase::SqlWriteStatus),
                                    {name, value, std::to_string(SecondsNow())});
    }
    catch (const DatabaseError& error)
    {
        return error.Code();
    }
}

int PresetBrowserModel::GetStatus(const std::string& name, std::string& value, uint64_t& time)
{
    // Cleared before the query, so neither a missing row nor a failure leaves the caller's old
    // values standing. A result of 0 only says that the statement ran: for an unknown name it
    // comes with an empty value and time 0.
    value.clear();
    time = 0;
    StatusRead read{&value, &time};
    try
    {
        return m_connection.Execute(std::string(PresetDatabase::SqlSelectStatus), {name}, &ReadStatus, &read);
    }
    catch (const DatabaseError& error)
    {
        return error.Code();
    }
}

} // namespace Tarvel::JuceTarvelLib
