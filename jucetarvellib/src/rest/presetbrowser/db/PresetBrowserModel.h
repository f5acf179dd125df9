#pragma once

// The preset browser's data side: the connection to the preset database and every statement
// the browser runs on it (catalogue tables, preset rows, tags, playlists, status), with the
// in-memory state the browser keeps between queries. Every outside value (names, paths,
// comments, keys) is bound as a statement parameter. The model does not guard its members:
// callers keep the records, the current preset and the sort settings to one thread at a time;
// statements may run on any thread as the connection allows.

#include "DatabaseConnection.h"
#include "core/presets/data/PresetDataId.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

struct PresetLookupTables
{
    std::map<std::pair<std::string, bool>, int> packs; // (name, factory)
    std::map<std::string, int> soundDesigners;
    std::map<std::string, int> artists;
    std::map<std::string, int> types;
    std::map<std::string, int> flatTypes;
    std::map<std::pair<std::string, int>, int> subtypes;                // (name, type key)
    std::map<std::pair<std::string, std::string>, int> characteristics; // (name, group name)
    // Variation keys by (variation index, instrument), filled as rows ask for them: the tables
    // serve one scan, during which the Variations rows do not change.
    mutable std::map<std::pair<int, uint32_t>, int> variations;
};

struct PresetResultRecord
{
    PresetDataId preset;
    int64_t key = 0; // the row's key_id, which may exceed 32 bits
    std::string filePath;
    bool featured = false;
    bool multiInstrumentFactory = false;
};

struct TagRow
{
    std::string name;
    std::string displayName;
    std::string color;
    bool showInMenu = false;
};

// The columns UpdatePresetRow writes. Key texts are as the look-ups returned them; an empty
// one (and an empty name, path or mode) leaves its column as it is.
struct PresetRowUpdate
{
    std::string presetKey;
    std::string soundDesignerKey;
    bool favorite = false;
    std::string comment;
    uint64_t saveTime = 0;
    std::string mode;
    std::string typeKey;
    std::string subtypeKey;
    std::string packKey;
    std::string artistKey;
    std::string variationKey;
    std::string name;
    std::string filePath;
    bool setComment = false;
    bool setFavorite = false;
    bool hideInBrowser = false;
    uint32_t instrument = 0;
    std::string instrumentVersion;
    uint32_t part1Instrument = 0;
    uint32_t part2Instrument = 0;
    int32_t part1VariationKey = 0;
    int32_t part2VariationKey = 0;
    std::string part1Version;
    std::string part2Version;
    std::map<std::string, std::string> metadata;
    bool updateMetadata = false;
};

class PresetBrowserModel
{
public:
    PresetBrowserModel() = default;
    ~PresetBrowserModel();
    PresetBrowserModel(const PresetBrowserModel&) = delete;
    PresetBrowserModel& operator=(const PresetBrowserModel&) = delete;

    // Opens "presets.db" in the presets folder; that file becomes the reference path, whose
    // folder is the base of relative preset paths. False when it cannot be opened, why (when
    // given) receiving the reason.
    bool OpenDatabase(const std::filesystem::path& presetsFolder, std::string* why = nullptr);
    void CloseDatabase();
    DatabaseConnection& Connection() { return m_connection; }
    const std::string& ReferencePath() const { return m_referencePath; }
    // The folder of the database file: the presets folder, which playlist and tag paths are
    // relative to.
    std::filesystem::path DataFolder() const { return std::filesystem::path(m_referencePath).parent_path(); }
    void SetReferencePath(std::string path) { m_referencePath = std::move(path); }

    // Instrument keys (decimal indices) whose playlists an import may accept besides its own
    // instrument's.
    std::vector<std::string> acceptedInstrumentKeys;

    // Catalogue tables.
    PresetLookupTables LoadLookupTables();
    std::map<std::pair<std::string, std::string>, int> LoadCharacteristicKeys();
    int SelectOrInsertPack(const std::string& name, bool factory);
    void InsertPacks(const std::set<std::pair<std::string, bool>>& packs);
    std::string GetPackKey(const std::string& name, bool factory);
    void RenamePack(const std::string& oldName, const std::string& newName);
    void InsertSoundDesigners(const std::set<std::string>& names);
    void InsertTypes(const std::set<std::string>& names);
    void InsertFlatTypes(const std::set<std::string>& names);
    // Drops the empty name from the set first.
    void InsertArtists(std::set<std::string>& names);
    int SelectOrInsertType(const std::string& name);
    std::string GetTypeKey(const std::string& name);
    // 0, and nothing inserted, for a type without a row.
    int SelectOrInsertSubtype(const std::string& subtype, const std::string& type);
    // Pairs whose type has no row are left out.
    void InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypes);
    std::string GetSubtypeKey(const std::string& subtype, const std::string& type);
    std::string GetCharacteristicTypeKey(const std::string& group);
    // Registers the characteristic types and, in one statement, their names.
    void InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics);
    void InsertCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
    void InsertInstruments(const std::set<uint32_t>& indices);
    int SelectOrInsertVariation(int variation, uint32_t instrument, bool create);
    void LinkPresetToCharacteristics(const PresetCharacteristics& characteristics, const std::string& presetKey,
                                     const std::map<std::pair<std::string, std::string>, int>& keys);
    // Removes the rows of table whose key column value no row of the referencing table holds in
    // its referencing column. Tables and columns must be the schema's; the extra condition, when
    // given, compares one column with a number ("factory = 0"). Anything else is refused.
    void DeleteUnreferencedRows(const std::string& table, const std::string& referencingColumn,
                                const std::string& referencingTable, const std::string& extraCondition,
                                const std::string& keyColumn = "key_id");
    std::vector<std::string> GetSubtypeNames(const std::string& type, uint32_t instrument);
    std::pair<bool, std::string> FindTypeOfSubtype(uint32_t instrument, const std::string& subtype) const;
    std::string TypeDisplayName(const PresetDataId& preset) const;
    static std::string ValidateUserName(int code, const std::string& what);

    // Result records and the current preset.
    static void SetResultRecord(PresetResultRecord& record, const PresetDataId& preset, int64_t key,
                                const std::string& filePath, bool featured, bool multiInstrumentFactory);
    void ClearRows();
    PresetDataId GetRowPreset(int row) const;
    std::vector<std::string> GetRowPaths(const std::vector<int>& rows) const;
    void SetCurrentPreset(const PresetDataId& preset, const std::string& path, int row);
    void ResetCurrentPreset();

    // Preset rows.
    std::string GetPresetKeyByPath(const std::string& path);
    // The keys of those paths that have a row, in statements of at most 500 paths.
    std::map<std::string, std::string> GetPresetKeysByPaths(const std::vector<std::string>& paths);
    std::string FindVisiblePresetPath(const PresetDataId& preset, bool matchFactory);
    void ReplacePresetPath(const std::string& oldPath, const std::string& newPath);
    std::string RelativePresetPath(const std::string& path) const;
    void UpdatePresetRow(const PresetRowUpdate& update);
    // A new row with that name and path, as it stands after UpdatePresetRow(update) on it (a
    // name or path in the update wins; a column the update leaves keeps its default), made by
    // one statement. Its key, or empty when no row was made (a row with that path exists).
    std::string InsertPresetRow(const std::string& name, const std::string& path, const PresetRowUpdate& update);
    void SetPresetProductIds(const std::string& presetKey, const std::vector<unsigned>& productIds);
    void SetPresetMetadata(const std::string& presetKey, const std::map<std::string, std::string>& metadata);
    void SetFavorite(const std::vector<std::string>& presetKeys, bool favorite);

    // Tags.
    std::vector<TagRow> GetTags(bool menuTagsOnly);
    std::set<std::string> GetTagsOfPresets(const std::vector<std::string>& filePaths);
    std::string GetTagKey(const std::string& name);
    std::string GetTagNameByDisplayName(const std::string& displayName);
    void InsertTag(const std::string& name, const std::string& displayName, unsigned index, bool showInMenu,
                   const std::string& color);
    void UpdateTag(const std::string& tagKey, const std::string& name, const std::string& displayName, unsigned index,
                   bool showInMenu, const std::string& color);
    void SetTagShowInMenu(const std::string& tagKey, bool show);

    // Playlists; the instrument key is the instrument's index in decimal.
    std::vector<std::string> GetPlaylistNames(const std::string& instrumentKey);
    void InsertPlaylist(const std::string& name, const std::string& instrumentKey, unsigned index);
    std::string GetPlaylistKey(const std::string& name, const std::string& instrumentKey);
    void ClearPlaylistPresets(const std::string& playlistKey);
    void InsertPlaylistSong(const std::string& playlistKey, const std::string& songName, unsigned index);
    std::string GetPlaylistSongKey(const std::string& playlistKey, const std::string& songName);
    bool HasPlaylistSong(const std::string& playlistName, const std::string& instrumentKey,
                         const std::string& songName);

    // The key-value status table: the connection's result code, or that of a DatabaseError.
    int SetStatus(const std::string& name, const std::string& value);
    int GetStatus(const std::string& name, std::string& value, uint64_t& time);

    // Browser state read by the preset queries.
    std::string searchText;
    bool favoritesFirst = false;
    int primarySortKey = 0;
    bool primaryDescending = false;
    int secondarySortKey = 0;
    bool secondaryDescending = false;
    std::vector<int> instruments;
    // The rows selected in the browser's list, as the browser last reported them.
    std::vector<int> selectedRows;

    const PresetDataId& CurrentPreset() const { return m_currentPreset; }
    const std::string& CurrentPresetPath() const { return m_currentPresetPath; }
    int CurrentRow() const { return m_currentRow; }
    int PendingRow() const { return m_pendingRow; }
    void SetPendingRow(int row) { m_pendingRow = row; }
    std::vector<PresetResultRecord>& Records() { return m_records; }
    const std::vector<PresetResultRecord>& Records() const { return m_records; }

private:
    PresetDataId m_currentPreset;
    int m_currentRow = -1;
    int m_pendingRow = -1;
    std::vector<PresetResultRecord> m_records;
    std::string m_currentPresetPath;
    DatabaseConnection m_connection;
    std::string m_referencePath;
};

} // namespace Tarvel::JuceTarvelLib
