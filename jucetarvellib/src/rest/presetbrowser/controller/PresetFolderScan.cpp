// The folder scan that keeps the preset rows in step with one instrument folder's files.
#include "PresetBrowserController.h"

#include "CLog.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetParts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <deque>
#include <memory>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

namespace fs = std::filesystem;

// Commit after every 33 records.
constexpr int kRecordsPerCommit = 33;

// Collects the distinct names and instruments of the queued presets, so that their lookup rows can
// be inserted in one go before any preset row needs their keys.
struct Taxonomy
{
    std::set<uint32_t> instruments;
    std::set<std::string> types, legacyTypes, soundDesigners, artists;
    std::map<std::string, std::string> subtypes;
    std::map<std::string, bool> packs;
    std::map<std::string, std::set<std::string>> characteristics;

    void Collect(const PresetDataId& id)
    {
        instruments.insert(id.mInstrumentIdx);
        // A multi player preset also refers to the instruments of its two parts; part 0 means no
        // instrument and is left out.
        if (IsMultiPlayerFamily(id.mInstrumentIdx))
        {
            for (uint32_t part : {id.mInstrumentPart1, id.mInstrumentPart2})
                if (part != 0)
                    instruments.insert(part);
        }
        packs.emplace(id.mPackName, id.mIsFactory);
        types.insert(id.mType);
        legacyTypes.insert(id.mLegacyType);
        soundDesigners.insert(id.mSoundDesigner);
        subtypes.emplace(id.mSubtype, id.mType);
        // An empty artist is not collected, so this scan adds no row for it; KeyOf gives 0 when
        // the lookup table has no such name.
        if (!id.mArtist.empty())
            artists.insert(id.mArtist);
        // Merges by group: a preset with group A {x, y} and another with A {y, z} leave A {x, y,
        // z}.
        for (const auto& [group, names] : id.mCharacteristics)
            characteristics[group].insert(names.begin(), names.end());
    }
};

// Works on its own copy. The unsigned char parameter matters because toupper is undefined for
// negative char values, which non-ASCII bytes can be.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Whole seconds since the Unix epoch, fractions cut off: 12.9 s gives 12. Times before 1970 become
// 0 instead of wrapping to a huge unsigned number. File compares the result with the stored time
// for equality, so the unit and rounding must match what the rows hold.
uint64_t ModificationSeconds(const fs::path& path)
{
    const auto written = fs::last_write_time(path); // throws: ends the scan
    const auto system = std::chrono::file_clock::to_sys(written);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

// 0 stands for a name without a row; callers write it as the key rather than failing.
int KeyOf(const std::map<std::string, int>& keys, const std::string& name)
{
    const auto found = keys.find(name);
    return found == keys.end() ? 0 : found->second;
}

// Sorts the files it is shown into new, changed and unchanged against the known rows. It only
// reads files and fills its queues; processPresetsFiles does the database work afterwards. It
// keeps a reference to the caller's map, which must outlive it.
class Scan
{
public:
    Scan(KnownPresetFiles& known)
        : m_known(known)
    {
    }

    // True when the entry is a preset file that is known and unchanged, or that was queued.
    bool File(const fs::directory_entry& entry, bool inPlaylists)
    {
        std::error_code error;
        // The error_code overload turns a failed status query into false, so such an entry is
        // skipped instead of ending the scan.
        if (!entry.is_regular_file(error))
            return false;
        const std::string name = entry.path().filename().string();
        if (name.size() >= 2 && name[0] == '.')
            return false;
        const std::string path = entry.path().generic_string();
        const uint64_t time = ModificationSeconds(entry.path());
        // Files under the playlists folder are read without the check against the file system;
        // both cases allow the upgrade.
        const int flags = inPlaylists ? PresetData::eRead_Upgrade
                                      : PresetData::eRead_CheckAgainstFileSystem | PresetData::eRead_Upgrade;
        // The map is keyed by the generic path with forward slashes, so the paths stored in the
        // rows must have the same form to be recognised.
        const auto found = m_known.find(path);
        if (found == m_known.end())
        {
            PresetDataId id;
            if (!Read(entry.path(), id, flags))
                return false;
            // The file name stands in for a missing designer. This has to come before Collect, so
            // that the substitute gets its own lookup row and the record later finds its key.
            if (id.mSoundDesigner.empty())
                id.mSoundDesigner = name;
            taxonomy.Collect(id);
            // For a new file the record's text is the path; for a changed one, further down, it is
            // the key of the existing row. The two queues must therefore not be mixed.
            newFiles.push_back({id, path, time, inPlaylists});
            return true;
        }
        const std::string& stored = found->second.first;
        uint64_t storedTime = 0;
        const auto [end, parseError] = std::from_chars(stored.data(), stored.data() + stored.size(), storedTime);
        // The stored time must be digits from start to end: "1700" passes, while "1700x" or an
        // empty text is refused and the file is not queued.
        if (parseError != std::errc() || end != stored.data() + stored.size() || stored.empty())
            return false;
        // Any difference counts as a change, also an older time, as after restoring a backup. An
        // unchanged file is not read at all, which keeps repeated scans cheap.
        if (storedTime == time)
            return true;
        PresetDataId id;
        if (!Read(entry.path(), id, flags))
        {
            // Removes the entry from the caller's map, so the caller no longer sees this path as
            // known; found must not be used after this.
            m_known.erase(found);
            return false;
        }
        taxonomy.Collect(id);
        changedFiles.push_back({id, found->second.second, time, inPlaylists});
        return true;
    }

    Taxonomy taxonomy;
    std::deque<PresetScanRecord> newFiles;
    std::deque<PresetScanRecord> changedFiles;

private:
    // Turns an exception from the reader into a logged false, so one unreadable preset is skipped
    // and the scan goes on.
    static bool Read(const fs::path& path, PresetDataId& id, int flags)
    {
        try
        {
            return PresetData::ReadPresetId(path, id, flags);
        }
        catch (const std::exception& e)
        {
            TLOG("preset", CLog::Error, "Cannot read preset " << path.string() << ": " << e.what());
            return false;
        }
    }

    KnownPresetFiles& m_known;
};

} // namespace

// Fills the map that Scan compares against: path to the pair of stored time text and row key. The
// instrument is bound as a parameter, and only when the WHERE clause is present, so the
// placeholder and the value list stay in step.
void PresetBrowserController::LoadKnownPresetFiles(KnownPresetFiles& known, uint32_t instrument)
{
    const std::string sql = "SELECT file_path, time_last_save, key_id FROM Preset_Id" +
                            std::string(instrument == AllInstruments ? "" : " WHERE instrument_key = ?");
    const SqlValues values = instrument == AllInstruments ? SqlValues{} : SqlValues{int64_t{instrument}};
    // The lambda captures nothing, so the map reaches it through the user pointer. The texts are
    // copied into strings, and a later row with the same path replaces the earlier one.
    model.Connection().Execute(
        sql, values,
        [](void* user, const DatabaseRow& row) {
            if (row.Columns() == 3)
                (*static_cast<KnownPresetFiles*>(user))[std::string(row.Text(0))] = {std::string(row.Text(1)),
                                                                                     std::string(row.Text(2))};
            return 0;
        },
        &known);
}

// Translates the names in a preset's identity into row keys and copies the remaining fields. The
// lookup tables must have been loaded after the names were inserted, otherwise keys come out as 0.
// presetKey stays unset for the caller to fill in.
PresetRowUpdate PresetBrowserController::MakeRowUpdate(const PresetDataId& id, const PresetLookupTables& keys,
                                                       uint64_t modificationTime, bool hidden)
{
    const auto key = [](int value) { return std::to_string(value); };
    PresetRowUpdate update;
    update.saveTime = modificationTime;
    const auto pack = keys.packs.find({id.mPackName, id.mIsFactory});
    update.packKey = key(pack == keys.packs.end() ? 0 : pack->second);
    update.soundDesignerKey = key(KeyOf(keys.soundDesigners, id.mSoundDesigner));
    update.artistKey = key(KeyOf(keys.artists, id.mArtist));
    const int typeKey = KeyOf(keys.types, id.mType);
    update.typeKey = key(typeKey);
    // Subtypes are looked up by name together with the type key, so the type has to be resolved
    // first; the same subtype name may exist under several types.
    const auto subtype = keys.subtypes.find({id.mSubtype, typeKey});
    update.subtypeKey = key(subtype == keys.subtypes.end() ? 0 : subtype->second);
    // Caches variation keys in the shared lookup tables. Forty presets with the same index and
    // instrument cause one model call; the other 39 find the pair already there.
    const auto variation = [&](int index, uint32_t instrument) {
        const auto [found, added] = keys.variations.try_emplace({index, instrument}, 0);
        if (added)
            found->second = model.SelectOrInsertVariation(index, instrument, false);
        return found->second;
    };
    update.variationKey = key(variation(id.mVariationIdx, id.mInstrumentIdx));
    update.part1VariationKey = variation(id.mInstrumentPart1VariationIdx, id.mInstrumentPart1);
    update.part2VariationKey = variation(id.mInstrumentPart2VariationIdx, id.mInstrumentPart2);
    update.favorite = id.mIsFavorite;
    update.setFavorite = true;
    update.comment = id.mComment;
    update.setComment = true;
    update.mode = std::to_string(static_cast<int>(id.mMode));
    update.instrument = id.mInstrumentIdx;
    update.part1Instrument = id.mInstrumentPart1;
    update.part2Instrument = id.mInstrumentPart2;
    update.hideInBrowser = hidden;
    update.instrumentVersion = id.mInstrumentVersion;
    update.part1Version = id.mInstVersionPart1;
    update.part2Version = id.mInstVersionPart2;
    return update;
}

// Rewrites an existing row, then its characteristic links and product ids. A standard exception is
// logged and swallowed here, so the remaining records are still processed.
void PresetBrowserController::updatePresetFromFile(const PresetScanRecord& record, const std::string& key,
                                                   const PresetLookupTables& keys, uint64_t modificationTime,
                                                   bool hidden)
{
    try
    {
        PresetRowUpdate update = MakeRowUpdate(record.identity, keys, modificationTime, hidden);
        update.presetKey = key;
        model.UpdatePresetRow(update);
        model.LinkPresetToCharacteristics(record.identity.mCharacteristics, key, keys.characteristics);
        model.SetPresetProductIds(key, record.identity.mProductIds);
    }
    catch (const std::exception&)
    {
        TLOG("database", CLog::Error, "Error on updatePresetFromFile " << record.identity.ToString());
    }
}

// Walks the instrument folder first and writes afterwards: lookup names, then preset rows, then
// playlists. Presets lie at kind/pack/file, playlist presets one level deeper at
// Playlists/playlist/song/entry/file. An exception while walking leaves the function before either
// transaction is opened.
bool PresetBrowserController::processPresetsFiles(const std::string& rootText, int /*unused*/, KnownPresetFiles& known,
                                                  const std::string& packFilter, bool hidden)
{
    const fs::path root(rootText);
    std::error_code error;
    if (!fs::is_directory(root, error))
    {
        TLOG("preset", CLog::Error, "[DIR NOT FOUND] Cannot process presets " << rootText);
        return false;
    }
    if (scanSuspended)
        return false;
    const std::string instrumentFolder = root.filename().string();
    const std::string filter = Upper(packFilter);
    Scan scan(known);
    std::vector<std::unique_ptr<PlaylistFile>> playlists;
    // Symbolic links are not followed: the scan stays inside the presets folder.
    for (const fs::directory_entry& kind : fs::directory_iterator(root))
    {
        if (!kind.is_directory() || kind.is_symlink())
            continue;
        if (kind.path().filename() != "Playlists")
        {
            for (const fs::directory_entry& pack : fs::directory_iterator(kind.path()))
            {
                if (!pack.is_directory() || pack.is_symlink())
                    continue;
                // An empty filter admits every pack; otherwise the whole folder name must match,
                // ignoring case. Playlists are not filtered.
                if (!filter.empty() && Upper(pack.path().filename().string()) != filter)
                    continue;
                for (const fs::directory_entry& file : fs::directory_iterator(pack.path()))
                    (void)scan.File(file, false);
            }
            continue;
        }
        for (const fs::directory_entry& playlistFolder : fs::directory_iterator(kind.path()))
        {
            if (!playlistFolder.is_directory() || playlistFolder.is_symlink())
            {
                fs::remove(playlistFolder.path()); // a stray entry; a failure ends the scan
                continue;
            }
            auto& playlist = playlists.emplace_back(std::make_unique<PlaylistFile>(
                playlistFolder.path().filename().string(), instrumentFolder, *this, true, false));
            for (const fs::directory_entry& songFolder : fs::directory_iterator(playlistFolder.path()))
            {
                if (!songFolder.is_directory() || songFolder.is_symlink())
                    continue;
                std::vector<std::pair<std::string, std::string>> entries;
                for (const fs::directory_entry& entryFolder : fs::directory_iterator(songFolder.path()))
                {
                    if (!entryFolder.is_directory() || entryFolder.is_symlink())
                        continue;
                    for (const fs::directory_entry& file : fs::directory_iterator(entryFolder.path()))
                    {
                        // The first accepted file represents its entry folder and the rest are not
                        // looked at. An unchanged known file counts as accepted too, so playlists
                        // keep presets that need no row update.
                        if (scan.File(file, true))
                        {
                            entries.emplace_back(entryFolder.path().filename().string(), file.path().generic_string());
                            break;
                        }
                    }
                }
                const std::string songName = songFolder.path().filename().string();
                const auto& songs = playlist->Data().songs;
                const auto existing = std::find_if(songs.begin(), songs.end(), [&](const JsonData::PlaylistSong& song) {
                    return song.name == songName;
                });
                // Reuses a song of the same name, otherwise adds one. An index is kept rather than
                // the iterator, since the playlist is modified next. Without an index the song's
                // entries are dropped.
                std::optional<size_t> song = existing == songs.end()
                                                 ? playlist->AddSong(songName, -1)
                                                 : std::optional<size_t>(static_cast<size_t>(existing - songs.begin()));
                if (song)
                    playlist->AddPresetsToSong(*song, entries);
            }
        }
    }

    {
        // The lookup rows are committed in a transaction of their own, before the tables are
        // loaded and any preset row refers to them.
        ScopedTransaction transaction(model.Connection());
        transaction.Begin();
        Taxonomy& t = scan.taxonomy;
        model.InsertInstruments(t.instruments);
        model.InsertTypes(t.types);
        model.InsertFlatTypes(t.legacyTypes);
        std::set<std::pair<std::string, std::string>> subtypes(t.subtypes.begin(), t.subtypes.end());
        model.InsertSubtypes(subtypes);
        model.InsertSoundDesigners(t.soundDesigners);
        model.InsertArtists(t.artists);
        model.InsertPacks(std::set<std::pair<std::string, bool>>(t.packs.begin(), t.packs.end()));
        model.InsertCharacteristics(t.characteristics);
        if (transaction.Began())
            transaction.Commit();
    }
    const PresetLookupTables keys = model.LoadLookupTables();
    {
        ScopedTransaction transaction(model.Connection());
        transaction.Begin();
        int counter = 0;
        const auto counted = [&] {
            // The counter holds the records since the last commit, less the current one. With 70
            // records, it commits after the 33rd and the 66th, and the commit below covers the
            // last 4.
            if (counter == kRecordsPerCommit - 1)
            {
                transaction.CommitAndBegin();
                counter = 0;
            }
            else
                ++counter;
        };
        for (const PresetScanRecord& record : scan.changedFiles)
        {
            // Presets found under Playlists are hidden in the browser even when the caller did not
            // ask for hiding.
            updatePresetFromFile(record, record.text, keys, record.modificationTime, hidden || record.inPlaylists);
            counted();
        }
        for (const PresetScanRecord& record : scan.newFiles)
        {
            InsertPresetRow(record, record.text, keys, record.modificationTime, false, hidden || record.inPlaylists);
            counted();
        }
        if (transaction.Began())
            transaction.Commit();
    }
    // Playlists are written only after the preset rows have been processed.
    for (auto& playlist : playlists)
        playlist->Save(true);
    // Tells whether anything was queued, not whether each row was written: a record whose update
    // failed still counts.
    return !scan.newFiles.empty() || !scan.changedFiles.empty();
}

} // namespace Tarvel::JuceTarvelLib
