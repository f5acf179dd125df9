/*
 * Exercises PresetBrowserModel against a database that is opened in a fresh temporary folder
 * before each test. A test writes rows through the model or straight through its connection, then
 * reads them back by the other route, so an error in one shows up in the other. LogCapture objects
 * serve as a second witness: the absence of "[execute]" shows that a call returned before reaching
 * the database, and error lines show that a refusal or failure was reported. Row counts are exact,
 * so they depend on the rows added earlier in the same test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace
{

// Names that would change a statement pasted together from texts, or a LIKE pattern.
const std::vector<std::string>& HostileNames()
{
    // The name with a zero byte is built with an explicit length of 8 (three letters, the zero,
    // four letters). Built from the bare literal, it would end after "nul" and no longer test
    // embedded zeros.
    static const std::vector<std::string> names{
        "x' OR '1'='1", "'); DROP TABLE Preset_Id;--", "O'Brien",
        "100%_\\done",  std::string("nul\0byte", 8),   "Grüße – 音色",
        "\"quoted\"",
    };
    return names;
}

// The folder is declared before the model, so the model is destroyed first and is gone by the time
// the folder goes. Keep that order when adding members.
class Model : public testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so tests may assume an open
    // database.
    void SetUp() override { ASSERT_TRUE(model.OpenDatabase(folder.Path())); }

    DatabaseConnection& connection() { return model.Connection(); }
    // The argument is pasted into the statement rather than bound. Tests use this to append a
    // condition, as in "Variations WHERE instrument_id = 50", so pass fixed text only.
    int Count(const std::string& table) { return connection().ExecuteScalar("SELECT COUNT(*) FROM " + table); }
    // A preset row of the first instrument, pack, designer and type.
    std::string AddPreset(const std::string& name, const std::string& path)
    {
        // Name and path are bound, so any bytes can be stored. The four keys are the literal 1,
        // and no row is created for them here; a test that needs the pack to exist must add it
        // itself.
        connection().Execute("INSERT INTO Preset_Id (name, type_v2, instrument_key, sound_designer, pack, file_path, "
                             "time_last_save) VALUES (?, 1, 1, 1, 1, ?, '5')",
                             {name, path});
        // The key is looked up by path, so each call within a test needs a path of its own.
        return model.GetPresetKeyByPath(path);
    }
    std::vector<std::string> Row(const std::string& key)
    {
        return connection().ExecuteTexts("SELECT * FROM Preset_Id WHERE key_id = ?", {KeyValue(key)});
    }

    TempFolder folder{"presetdb"};
    PresetBrowserModel model;
};

PresetResultRecord Record(const std::string& name, const std::string& path)
{
    PresetResultRecord record;
    PresetDataId preset;
    preset.mName = name;
    // The instrument has to be set: SetCurrentPreset ignores a preset without one, and these
    // records are later made current.
    preset.mInstrumentIdx = 3;
    PresetBrowserModel::SetResultRecord(record, preset, 7, path, false, false);
    return record;
}

} // namespace

TEST_F(Model, PacksAreKeyedByNameAndFactory)
{
    LogCapture log;
    // An empty name yields key 0 and leaves the log empty, so 0 can stand for "no pack".
    EXPECT_EQ(model.SelectOrInsertPack("", true), 0);
    EXPECT_TRUE(log.lines.empty());

    const int user = model.SelectOrInsertPack("Bank", false);
    const int factory = model.SelectOrInsertPack("Bank", true);
    EXPECT_NE(user, factory);
    EXPECT_EQ(model.SelectOrInsertPack("Bank", true), factory);
    EXPECT_EQ(model.GetPackKey("Bank", false), std::to_string(user));
    EXPECT_EQ(model.GetPackKey("Missing", false), "");

    // "Bank" exists by now as a user and as a factory pack, so only the two "Other" entries are
    // new: 2 + 2 = 4 rows.
    model.InsertPacks({{"Bank", true}, {"Other", false}, {"Other", true}});
    EXPECT_EQ(Count("Packs"), 4);
    // Renaming goes by name alone and reaches both the user and the factory row. Their keys stay
    // the same, so presets that refer to them need no change.
    model.RenamePack("Bank", "Renamed");
    const PresetLookupTables tables = model.LoadLookupTables();
    EXPECT_EQ(tables.packs.at({"Renamed", false}), user);
    EXPECT_EQ(tables.packs.at({"Renamed", true}), factory);
}

TEST_F(Model, HostileNamesRoundTripAndChangeNothingElse)
{
    for (const std::string& name : HostileNames())
    {
        SCOPED_TRACE(name);
        // Counting before and after each insert proves that exactly one row came in, which a
        // lookup alone would not show if a name matched several rows or altered others.
        const int packs = Count("Packs");
        const int key = model.SelectOrInsertPack(name, false);
        ASSERT_NE(key, 0);
        EXPECT_EQ(Count("Packs"), packs + 1);
        EXPECT_EQ(model.GetPackKey(name, false), std::to_string(key));
        EXPECT_EQ(connection().ExecuteText("SELECT name FROM Packs WHERE key_id = ?", {int64_t{key}}), name);

        const int tags = Count("Tags_V2");
        // The display name differs from the name, so the lookup below must translate one into the
        // other and cannot pass by echoing its argument.
        model.InsertTag(name, name + " shown", 0, true, "FFFFFF");
        EXPECT_EQ(Count("Tags_V2"), tags + 1);
        EXPECT_EQ(model.GetTagNameByDisplayName(name + " shown"), name);
        EXPECT_FALSE(model.GetTagKey(name).empty());

        const std::string path = "/presets/" + name;
        const std::string presetKey = AddPreset(name, path);
        ASSERT_FALSE(presetKey.empty());
        // The same text serves as metadata name and value, so both places have to be bound.
        model.SetPresetMetadata(presetKey, {{name, name}});
        EXPECT_EQ(connection().ExecuteText("SELECT value FROM Preset_Metadata WHERE preset_key = ? AND name = ?",
                                           {KeyValue(presetKey), name}),
                  name);
        EXPECT_EQ(model.GetPresetKeyByPath(path), presetKey);
        // No type or playlist was added, so a key found here would mean that the name had changed
        // the condition of the query.
        EXPECT_EQ(model.GetTypeKey(name), "");
        EXPECT_EQ(model.GetPlaylistKey(name, "1"), "");
    }
    // One preset and one metadata row per name must remain at the end, which also shows that no
    // later name removed the rows of an earlier one.
    const int presets = static_cast<int>(HostileNames().size());
    EXPECT_EQ(Count("Preset_Id"), presets);
    EXPECT_EQ(Count("Preset_Metadata"), presets);
    // No preset has this text as its whole path. Pasted into the condition, it would be true for
    // every row and return some key instead of nothing.
    EXPECT_EQ(model.GetPresetKeyByPath("x' OR '1'='1"), "");
}

TEST_F(Model, NameListsAndArtists)
{
    LogCapture log;
    std::set<std::string> artists{""};
    // The set is passed by reference and the empty name is taken out of it. With nothing left, no
    // statement runs.
    model.InsertArtists(artists);
    EXPECT_TRUE(artists.empty());
    EXPECT_FALSE(log.Contains("[execute]"));

    model.InsertSoundDesigners({"Ann", "O'Neil"});
    model.InsertTypes({"Bass", "Lead"});
    model.InsertFlatTypes({"Bass"});
    std::set<std::string> named{"", "Someone"};
    model.InsertArtists(named);
    // The caller's set keeps the real name and loses just the empty one.
    EXPECT_EQ(named, std::set<std::string>{"Someone"});

    // More names than one statement may bind.
    std::set<std::string> many;
    // Together with the two designers above this must give 2002 rows; a smaller count would mean
    // that part of the list was dropped when it was split.
    for (int i = 0; i < 2000; ++i)
        many.insert("Designer " + std::to_string(i));
    model.InsertSoundDesigners(many);

    const PresetLookupTables tables = model.LoadLookupTables();
    EXPECT_EQ(tables.soundDesigners.size(), 2002u);
    EXPECT_EQ(tables.soundDesigners.count("O'Neil"), 1u);
    EXPECT_EQ(tables.types.size(), 2u);
    EXPECT_EQ(tables.flatTypes.size(), 1u);
    EXPECT_EQ(tables.artists.size(), 1u);
}

TEST_F(Model, TypesAndSubtypes)
{
    EXPECT_EQ(model.SelectOrInsertType(""), 0);
    const int bass = model.SelectOrInsertType("Bass");
    EXPECT_EQ(model.SelectOrInsertType("Bass"), bass);
    EXPECT_EQ(model.GetTypeKey("Bass"), std::to_string(bass));

    const int sub = model.SelectOrInsertSubtype("Sub Bass", "Bass");
    EXPECT_NE(sub, 0);
    EXPECT_EQ(model.GetSubtypeKey("Sub Bass", "Bass"), std::to_string(sub));
    // A subtype belongs to a type, so an unknown or empty type gives 0 and stores nothing. The
    // type is not created on the way.
    EXPECT_EQ(model.SelectOrInsertSubtype("Sub Bass", "No Such Type"), 0);
    EXPECT_EQ(model.SelectOrInsertSubtype("Sub Bass", ""), 0);
    EXPECT_EQ(model.GetSubtypeKey("", "Bass"), "");

    // The orphan is left out while its neighbour is stored, so the table holds "Sub Bass" and
    // "Deep": 2 rows.
    model.InsertSubtypes({{"Deep", "Bass"}, {"Orphan", "No Such Type"}});
    EXPECT_FALSE(model.GetSubtypeKey("Deep", "Bass").empty());
    EXPECT_EQ(Count("Subtypes_V2"), 2);

    const PresetLookupTables tables = model.LoadLookupTables();
    EXPECT_EQ(tables.subtypes.at({"Sub Bass", bass}), sub);

    // A preset uses "Deep" and a subtype no list knows; the default list of Bass joins in.
    connection().Execute("INSERT INTO Subtypes_V2 (name, type_key) VALUES ('Zeta', ?)", {int64_t{bass}});
    // This preset ties "Zeta" to instrument 3 and type Bass, which is what brings that name into
    // the list below.
    connection().Execute("INSERT INTO Preset_Id (name, subtype_v2, type_v2, instrument_key, sound_designer, pack, "
                         "file_path, time_last_save) VALUES ('p', ?, ?, 3, 1, 1, '/p', '0')",
                         {KeyValue(model.GetSubtypeKey("Zeta", "Bass")), int64_t{bass}});
    // The result is sorted and merges the subtypes in use with the defaults. "Zeta" comes from the
    // preset and the others from the default list. "Deep" has a row too, but no preset uses it and
    // it is no default, so it is missing.
    EXPECT_EQ(model.GetSubtypeNames("Bass", 3),
              (std::vector<std::string>{"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass", "Zeta"}));
    // The flag tells a found type from none. "Sub Bass" is found although no preset uses it, so
    // the defaults count here as well.
    EXPECT_EQ(model.FindTypeOfSubtype(3, "Sub Bass"), (std::pair<bool, std::string>{true, "Bass"}));
    EXPECT_EQ(model.FindTypeOfSubtype(3, "Nothing"), (std::pair<bool, std::string>{false, ""}));
}

TEST_F(Model, NonNumericKeyInALookupRowKeepsTheRowsRead)
{
    connection().Execute("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Bass')");
    // The type key of the middle row is no number. Reading stops there: A is kept, and C is lost
    // although its own values are fine.
    connection().Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'A', 1), (2, 'B', 'abc'), "
                         "(3, 'C', 1)");
    LogCapture log;
    const PresetLookupTables tables = model.LoadLookupTables();
    EXPECT_TRUE(log.Contains("database", CLog::Notice, "[execute] PREVIOUS CMD THROW"));
    EXPECT_EQ(tables.subtypes.size(), 1u);
    EXPECT_EQ(tables.subtypes.count({"A", 1}), 1u);
    // The failure stays within the subtypes; the type table is still filled.
    EXPECT_EQ(tables.types.size(), 1u);
}

TEST_F(Model, InstrumentsAndVariations)
{
    LogCapture log;
    // Instrument 79 has variations 0 to 2, as listed further down, so index 7 matches none. The
    // call then returns 1 without running a statement.
    EXPECT_EQ(model.SelectOrInsertVariation(7, 79, false), 1);
    EXPECT_FALSE(log.Contains("[execute]"));

    model.InsertInstruments({3, 79});
    // An instrument with a single variation gets one row at index 0, with the same text as name
    // and display name.
    EXPECT_EQ(connection().ExecuteTexts("SELECT name, display_name, variation_idx FROM Variations WHERE "
                                        "instrument_id = 3"),
              (std::vector<std::string>{"Ashizan", "Ashizan", "0"}));
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Variations WHERE instrument_id = 79 ORDER BY variation_idx"),
              (std::vector<std::string>{"Stereo", "MonoToStereo", "Mono"}));
    EXPECT_EQ(connection().ExecuteText("SELECT version FROM Instruments WHERE key_id = 3"), "3");
    // The row for index 2 was already made by InsertInstruments, so this returns its key and adds
    // nothing; the final count of 4 depends on that.
    const int mono = model.SelectOrInsertVariation(2, 79, false);
    EXPECT_NE(mono, 0);

    // A renamed variation is brought in line; variations of instruments without a row go.
    connection().Execute("UPDATE Variations SET name = 'Old' WHERE key_id = ?", {int64_t{mono}});
    connection().Execute("INSERT INTO Variations (name, variation_idx, instrument_id) VALUES ('Gone', 0, 50)");
    model.InsertInstruments({79});
    EXPECT_EQ(connection().ExecuteText("SELECT name FROM Variations WHERE key_id = ?", {int64_t{mono}}), "Mono");
    EXPECT_EQ(Count("Variations WHERE instrument_id = 50"), 0);
    // One row of instrument 3 and three of instrument 79 remain. Instrument 3 keeps its variation
    // although the second call did not list it, because it still has an instrument row.
    EXPECT_EQ(Count("Variations"), 4);
}

TEST_F(Model, CharacteristicsAreLinkedGroupByGroup)
{
    connection().Execute("INSERT INTO Characteristics_Types (key_id, name) VALUES (1, 'Genre'), (2, 'Timbre')");
    connection().Execute("INSERT INTO Characteristics (key_id, name, type_key) VALUES (1, 'Ambient', 1), "
                         "(2, 'Bright', 2), (3, 'Dark', 2)");
    EXPECT_EQ(model.GetCharacteristicTypeKey("Timbre"), "2");
    // The keys are loaded once and handed to each link call, so they must be loaded after the
    // characteristics were inserted.
    const auto keys = model.LoadCharacteristicKeys();
    ASSERT_EQ(keys.size(), 3u);

    model.LinkPresetToCharacteristics({{"Genre", {"Ambient"}}, {"Timbre", {"Bright", "Dark"}}}, "5", keys);
    EXPECT_EQ(Count("Preset_Characteristics WHERE preset_key = 5"), 3);

    LogCapture log;
    // Linking replaces what the preset had, then works through the groups. Genre is complete and
    // is linked; Timbre has one unknown name, so neither Bright nor Dark is. Of the three earlier
    // links, just the one to key 1 is there afterwards.
    model.LinkPresetToCharacteristics({{"Genre", {"Ambient"}}, {"Timbre", {"Bright", "Missing", "Dark"}}}, "5", keys);
    EXPECT_TRUE(log.Contains("Some characteristics are missing in the database", CLog::Error,
                             "Condition failed  => Tarvel::JuceTarvelLib::PresetBrowserModel::"
                             "LinkPresetToCharacteristics"));
    EXPECT_EQ(connection().ExecuteTexts("SELECT characteristic_key FROM Preset_Characteristics WHERE preset_key = 5"),
              std::vector<std::string>{"1"});
}

TEST_F(Model, UnreferencedRowsAreCleanedOnlyForSchemaNames)
{
    model.InsertSoundDesigners({"Used", "Unused"});
    const std::string used = connection().ExecuteText("SELECT key_id FROM Sound_Designers WHERE name = 'Used'");
    // This preset refers to "Used", which leaves "Unused" as the one row a working cleanup may
    // delete.
    connection().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('p', 1, ?, 1, '/p', '0')",
                         {KeyValue(used)});
    LogCapture log;
    // Each entry spoils one argument and leaves the others valid: table, column, referencing
    // table, then the condition twice. The last one is plain SQL, yet it is refused too, so being
    // well formed is not enough for a condition.
    const struct
    {
        const char* table;
        const char* column;
        const char* referencing;
        const char* condition;
    } refused[] = {
        {"Sound_Designers; DROP TABLE Preset_Id", "sound_designer", "Preset_Id", ""},
        {"Sound_Designers", "sound_designer) OR (1", "Preset_Id", ""},
        {"Sound_Designers", "sound_designer", "Missing", ""},
        {"Sound_Designers", "sound_designer", "Preset_Id", "1=1; DROP TABLE Preset_Id"},
        {"Sound_Designers", "sound_designer", "Preset_Id", "name = 'x'"},
    };
    for (const auto& c : refused)
        model.DeleteUnreferencedRows(c.table, c.column, c.referencing, c.condition);
    // "Unused" has no preset, so a cleanup that went ahead would have lowered this count to 1.
    EXPECT_EQ(Count("Sound_Designers"), 2);
    EXPECT_EQ(Count("Preset_Id"), 1);
    EXPECT_TRUE(log.Contains("database", CLog::Error, "DeleteUnreferencedRows: refused"));

    // With schema names and an accepted condition the same call does delete, which shows that the
    // refusals above came from the arguments and not from a lack of matching rows.
    model.DeleteUnreferencedRows("Sound_Designers", "sound_designer", "Preset_Id", "key_id > 0");
    EXPECT_EQ(connection().ExecuteTexts("SELECT name FROM Sound_Designers"), std::vector<std::string>{"Used"});
}

TEST_F(Model, TypeDisplayNameAndNameMessages)
{
    // The names expected below hold for an instrument outside the Effects category, so the test
    // stops if the first catalogue entry is in it.
    ASSERT_NE(PresetTaxonomy::ProductCatalogue[0].category, PresetTaxonomy::Effects);
    PresetDataId preset;
    preset.mType = "Bass";
    EXPECT_EQ(model.TypeDisplayName(preset), "Bass");
    preset.mSubtype = "Other";
    // "Other" says little by itself, so the type is appended. A telling subtype such as "Sub"
    // stands alone.
    EXPECT_EQ(model.TypeDisplayName(preset), "Other Bass");
    preset.mSubtype = "Sub";
    EXPECT_EQ(model.TypeDisplayName(preset), "Sub");
    // With this sort key the type always leads and the separator is kept even when the subtype is
    // empty, giving "Bass > ".
    model.primarySortKey = 2;
    EXPECT_EQ(model.TypeDisplayName(preset), "Bass > Sub");
    preset.mSubtype.clear();
    EXPECT_EQ(model.TypeDisplayName(preset), "Bass > ");

    // The word passed in is placed into each text. A code without a text of its own, such as -1,
    // falls back to the message of code 6, and 0 gives an empty text.
    const struct
    {
        int code;
        const char* text;
    } messages[] = {
        {0, ""},
        {1, "This bank name cannot be empty."},
        {2, "This bank name cannot start or end with a space."},
        {3, "This bank name cannot start or end with a dot."},
        {4, "This bank name cannot be used because it's reserved by the system."},
        {5, "This bank already exists."},
        {6, "This bank name is not allowed."},
        {-1, "This bank name is not allowed."},
    };
    for (const auto& m : messages)
        EXPECT_EQ(PresetBrowserModel::ValidateUserName(m.code, "bank"), m.text) << m.code;
}

TEST_F(Model, ResultRecordsAndTheCurrentPreset)
{
    // This is a reference to the model's own list, so assigning to it fills the rows that the
    // calls below read.
    auto& records = model.Records();
    records = {Record("a", "/a"), Record("b", "/b"), Record("c", "/c")};
    // Three records make rows 0 to 2 valid. An index on either side gives an empty preset rather
    // than a failure.
    EXPECT_TRUE(model.GetRowPreset(-1).mName.empty());
    EXPECT_TRUE(model.GetRowPreset(3).mName.empty());
    EXPECT_EQ(model.GetRowPreset(1).mName, "b");
    // Paths come back in the order asked for, and invalid rows are skipped without leaving a gap.
    EXPECT_EQ(model.GetRowPaths({2, -1, 99, 0}), (std::vector<std::string>{"/c", "/a"}));

    // A pending row is set first to show that making a preset current resets it to -1.
    model.SetPendingRow(4);
    model.SetCurrentPreset(records[1].preset, "/b", 1);
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(model.PendingRow(), -1);
    EXPECT_EQ(model.CurrentPresetPath(), "/b");

    PresetDataId noInstrument;
    noInstrument.mName = "x";
    // A preset without an instrument is ignored as a whole, so "b" stays current.
    model.SetCurrentPreset(noInstrument, "/x", 2);
    EXPECT_EQ(model.CurrentPreset().mName, "b");

    // An empty path clears the current preset, its path and its row, even though a valid preset
    // and row 2 were given.
    model.SetCurrentPreset(records[2].preset, "", 2);
    EXPECT_EQ(model.CurrentRow(), -1);
    EXPECT_TRUE(model.CurrentPreset().mName.empty());
    EXPECT_TRUE(model.CurrentPresetPath().empty());

    model.SetPendingRow(2);
    model.ClearRows();
    EXPECT_TRUE(model.Records().empty());
    EXPECT_EQ(model.PendingRow(), -1);
}

TEST_F(Model, UpdatePresetRowWritesOnlyWhatIsGiven)
{
    const std::string key = AddPreset("Name", "/presets/Name");
    // These columns get values that differ from what an update would write by default, so one that
    // is overwritten by mistake shows up in the comparison.
    connection().Execute("UPDATE Preset_Id SET comment = 'kept', favorite = 1, mode = 1, instrument_version = 'v'");
    std::vector<std::string> before = Row(key);

    PresetRowUpdate update;
    update.presetKey = key;
    update.saveTime = 1234;
    update.instrument = 3;
    update.part1Instrument = 4;
    update.part2Instrument = 5;
    update.part1VariationKey = 6;
    update.part2VariationKey = 7;
    model.UpdatePresetRow(update);
    std::vector<std::string> after = Row(key);

    const std::vector<std::string> columns =
        connection().ExecuteTexts("SELECT name FROM pragma_table_info('Preset_Id')");
    ASSERT_EQ(columns.size(), before.size());
    // These are the columns the update may touch. hide_in_browser is among them although it was
    // not set: it has no "set" flag, so its default is written as 0.
    const std::map<std::string, std::string> changed{
        {"time_last_save", "1234"},
        {"instrument_key", "3"},
        {"instrument_key_part1", "4"},
        {"instrument_key_part2", "5"},
        {"instrument_variation_part1_key_id", "6"},
        {"instrument_variation_part2_key_id", "7"},
        {"hide_in_browser", "0"},
    };
    for (size_t i = 0; i < columns.size(); ++i)
    {
        // A column outside the map must still have its earlier value, for instance the comment
        // 'kept'.
        const auto found = changed.find(columns[i]);
        EXPECT_EQ(after[i], found != changed.end() ? found->second : before[i]) << columns[i];
    }

    update.name = "x' OR '1'='1";
    update.comment = "'); DROP TABLE Preset_Id;--";
    update.setComment = true;
    update.favorite = false;
    // False is a real value for favorite, so a separate flag says whether to write it. Comment and
    // metadata have such flags too, which lets them be emptied on purpose.
    update.setFavorite = true;
    update.mode = "0";
    update.metadata = {{"k", "v"}};
    update.updateMetadata = true;
    model.UpdatePresetRow(update);
    EXPECT_EQ(connection().ExecuteTexts("SELECT name, comment, favorite, mode FROM Preset_Id"),
              (std::vector<std::string>{"x' OR '1'='1", "'); DROP TABLE Preset_Id;--", "0", "0"}));
    EXPECT_EQ(Count("Preset_Metadata"), 1);
}

// One INSERT leaves the row as the insert of its name, path and keys followed by
// UpdatePresetRow did, whatever the update gives or leaves.
TEST_F(Model, InsertPresetRowIsTheInsertThenTheUpdate)
{
    PresetRowUpdate full;
    full.soundDesignerKey = "2";
    full.artistKey = "3";
    full.favorite = true;
    full.setFavorite = true;
    full.comment = "O'Brien's";
    full.setComment = true;
    full.saveTime = 1700000000;
    full.mode = "2";
    full.typeKey = "4";
    full.subtypeKey = "5";
    full.packKey = "6";
    full.variationKey = "7";
    full.hideInBrowser = true;
    full.instrument = 3;
    full.instrumentVersion = "1.2";
    full.part1Instrument = 8;
    full.part2Instrument = 9;
    full.part1VariationKey = 10;
    full.part2VariationKey = 11;
    full.part1Version = "p1";
    full.part2Version = "p2";
    // The name and path inside the update win over those passed to InsertPresetRow, so this case
    // must end up under "/presets/elsewhere".
    PresetRowUpdate renamed = full;
    renamed.name = "Other name";
    renamed.filePath = "/presets/elsewhere";
    PresetRowUpdate withMetadata = full;
    withMetadata.metadata = {{"k", "v"}};
    withMetadata.updateMetadata = true;
    const std::vector<std::pair<const char*, PresetRowUpdate>> cases{
        {"every column", full},
        {"nothing optional", PresetRowUpdate{}},
        {"a name and path of its own", renamed},
        {"metadata", withMetadata},
    };
    const std::vector<std::string> columns =
        connection().ExecuteTexts("SELECT name FROM pragma_table_info('Preset_Id')");
    int index = 0;
    for (const auto& [what, update] : cases)
    {
        SCOPED_TRACE(what);
        // Both ways start from an empty table, so the two rows can get the same key and be
        // compared in full, key column included.
        connection().Execute("DELETE FROM Preset_Id");
        connection().Execute("DELETE FROM Preset_Metadata");
        const std::string path = "/presets/" + std::to_string(++index);
        // The index is raised before use, so the four cases take names 1 to 4 of the list and
        // paths "/presets/1" to "/presets/4".
        const std::string name = HostileNames()[static_cast<size_t>(index) % HostileNames().size()];
        // The row as an insert of the few columns without default and an update made it.
        connection().Execute(
            "INSERT INTO Preset_Id (name, file_path, time_last_save, instrument_key, sound_designer, "
            "pack) VALUES (?, ?, '0', ?, ?, ?)",
            {name, path, int64_t{update.instrument}, KeyValue(update.soundDesignerKey), KeyValue(update.packKey)});
        PresetRowUpdate old = update;
        old.presetKey = model.GetPresetKeyByPath(path);
        model.UpdatePresetRow(old);
        // The reference row and its metadata count have to be read before the tables are emptied
        // for the second way.
        std::vector<std::string> expected = Row(old.presetKey);
        const int metadataRows = Count("Preset_Metadata");
        connection().Execute("DELETE FROM Preset_Id");
        connection().Execute("DELETE FROM Preset_Metadata");

        const std::string key = model.InsertPresetRow(name, path, update);
        ASSERT_EQ(key, old.presetKey) << "the key the row got";
        EXPECT_EQ(model.GetPresetKeyByPath(update.filePath.empty() ? path : update.filePath), key);
        const std::vector<std::string> row = Row(key);
        ASSERT_EQ(row.size(), columns.size());
        ASSERT_EQ(expected.size(), columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(row[i], expected[i]) << columns[i];
        // Row compares texts, where the number 6 and the text '6' look alike, so the stored types
        // are checked separately. A given key is an integer, a missing one is text, and the save
        // time is text in either case.
        EXPECT_EQ(connection().ExecuteTexts("SELECT typeof(time_last_save), typeof(sound_designer), typeof(pack) "
                                            "FROM Preset_Id"),
                  (std::vector<std::string>{"text", update.soundDesignerKey.empty() ? "text" : "integer",
                                            update.packKey.empty() ? "text" : "integer"}));
        EXPECT_EQ(Count("Preset_Metadata"), metadataRows);
    }

    // A path that has a row makes none and leaves that row as it was.
    const std::string taken = model.GetPresetKeyByPath("/presets/4");
    ASSERT_FALSE(taken.empty());
    const std::vector<std::string> before = Row(taken);
    {
        LogCapture log;
        EXPECT_EQ(model.InsertPresetRow("Again", "/presets/4", full), "");
    }
    EXPECT_EQ(Row(taken), before);
    EXPECT_EQ(Count("Preset_Id"), 1);

    // An engine that cannot tell the last key still gives the new row's.
    DatabaseEngine engine = connection().Engine();
    // The change is made to a copy of the engine, so it takes effect only once SetEngine hands it
    // back.
    engine.lastInsertId = nullptr;
    connection().SetEngine(engine);
    const std::string key = model.InsertPresetRow("Keyless", "/presets/keyless", full);
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(key, model.GetPresetKeyByPath("/presets/keyless"));
}

TEST_F(Model, PathsProductIdsAndFavorites)
{
    const std::string a = AddPreset("A", "/presets/A");
    const std::string b = AddPreset("B", "/presets/B");
    model.ReplacePresetPath("/presets/A", "/presets/A2");
    EXPECT_EQ(model.GetPresetKeyByPath("/presets/A2"), a);

    // The repeated 8 leaves one row. Each call replaces the whole list, which is why an empty one
    // removes everything.
    model.SetPresetProductIds(a, {7, 8, 8});
    EXPECT_EQ(Count("Preset_ProductIds"), 2);
    model.SetPresetProductIds(a, {});
    EXPECT_EQ(Count("Preset_ProductIds"), 0);

    LogCapture log;
    // No keys means no statement.
    model.SetFavorite({}, true);
    EXPECT_FALSE(log.Contains("[execute]"));
    // More keys than one statement binds; the unknown ones match nothing.
    std::vector<std::string> keys{a, b, "", "nonsense"};
    for (int i = 0; i < 1500; ++i)
        keys.push_back(std::to_string(1000 + i));
    model.SetFavorite(keys, true);
    EXPECT_EQ(Count("Preset_Id WHERE favorite = 1"), 2);
    model.SetFavorite({b}, false);
    EXPECT_EQ(Count("Preset_Id WHERE favorite = 1"), 1);

    PresetDataId preset;
    preset.mName = "B";
    preset.mPackName = "Pack";
    preset.mInstrumentIdx = 1;
    // AddPreset gave B the pack key 1, and this row gives that key a name and marks it as a user
    // pack.
    connection().Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Pack', 0)");
    EXPECT_EQ(model.FindVisiblePresetPath(preset, false), "/presets/B");
    EXPECT_EQ(model.FindVisiblePresetPath(preset, true), "/presets/B");
    // The pack is stored as a user pack, so asking for a factory preset of the same name finds
    // nothing.
    preset.mIsFactory = true;
    EXPECT_EQ(model.FindVisiblePresetPath(preset, true), "");
    preset.mPlaylistPreset = 3;
    // The searches above ran statements, so the log is emptied first. With mPlaylistPreset set,
    // the call then returns without a query.
    log.lines.clear();
    EXPECT_EQ(model.FindVisiblePresetPath(preset, false), "");
    EXPECT_FALSE(log.Contains("[execute]"));
}

TEST_F(Model, RelativePathsUnderTheDatabaseFolder)
{
    // The database folder is cut off and the slash after it is kept. A path outside that folder
    // gives an empty text.
    EXPECT_EQ(model.RelativePresetPath((folder.Path() / "User" / "Pack" / "Pad.qlp").string()), "/User/Pack/Pad.qlp");
    EXPECT_EQ(model.RelativePresetPath("/x"), "");
}

TEST_F(Model, TagsAndPlaylists)
{
    model.InsertTag("Red", "Red", 1, true, "E41D1D");
    model.InsertTag("Hidden", "Hidden tag", 0, false, "888888");
    LogCapture log;
    // Tag names are unique: the second "Red" fails in the database, is logged, and leaves the
    // first one's color as it was.
    model.InsertTag("Red", "Another", 2, true, "000000");
    EXPECT_TRUE(log.Contains("database", CLog::Error, "query failed"));
    EXPECT_EQ(model.GetTags(true).size(), 1u);
    const std::vector<TagRow> all = model.GetTags(false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "Hidden");
    EXPECT_EQ(all[1].color, "E41D1D");

    const std::string red = model.GetTagKey("Red");
    // The update goes by key, so the key read before the renaming stays valid for the calls that
    // follow.
    model.UpdateTag(red, "Crimson", "Crimson shown", 5, false, "AA0000");
    EXPECT_EQ(model.GetTagNameByDisplayName("Crimson shown"), "Crimson");
    model.SetTagShowInMenu(red, true);
    EXPECT_EQ(model.GetTags(true).size(), 1u);
    EXPECT_EQ(model.GetTagKey(""), "");

    const std::string a = AddPreset("A", "/presets/A");
    connection().Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (?, ?, '0')",
                         {KeyValue(a), KeyValue(red)});
    EXPECT_TRUE(model.GetTagsOfPresets({}).empty());
    // The result holds names, not display names, and a path without a preset adds nothing.
    EXPECT_EQ(model.GetTagsOfPresets({"/presets/A", "/presets/none"}), std::set<std::string>{"Crimson"});

    model.InsertPlaylist("Live", "3", 1);
    model.InsertPlaylist("First", "3", 0);
    // A second "Live" for the same instrument adds no row, and the playlist of instrument 4 stays
    // out of the list for 3.
    model.InsertPlaylist("Live", "3", 4);
    model.InsertPlaylist("Other instrument", "4", 0);
    EXPECT_EQ(model.GetPlaylistNames("3"), (std::vector<std::string>{"First", "Live"}));
    const std::string live = model.GetPlaylistKey("Live", "3");
    ASSERT_FALSE(live.empty());
    const auto lastChange =
        std::stoll(connection().ExecuteText("SELECT last_change FROM Playlists_V2 WHERE key_id = ?", {KeyValue(live)}));
    // The time is stored in whole seconds, and the margin allows for the clock moving on between
    // the insert and this check.
    EXPECT_LE(std::abs(lastChange - static_cast<long long>(std::time(nullptr))), 2);

    model.InsertPlaylistSong(live, "Song's", 0);
    // The same song in the same playlist is stored once, even at another position.
    model.InsertPlaylistSong(live, "Song's", 1);
    EXPECT_EQ(Count("Playlist_Songs"), 1);
    EXPECT_FALSE(model.GetPlaylistSongKey(live, "Song's").empty());
    EXPECT_EQ(model.GetPlaylistSongKey(live, ""), "");
    EXPECT_TRUE(model.HasPlaylistSong("Live", "3", "Song's"));
    // The song is found only through a playlist of the given instrument; "Live" belongs to 3, not
    // 4.
    EXPECT_FALSE(model.HasPlaylistSong("Live", "4", "Song's"));

    connection().Execute("INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, uuid) VALUES (1, ?, 1, "
                         "'u')",
                         {KeyValue(live)});
    model.ClearPlaylistPresets(live);
    EXPECT_EQ(Count("Playlist_Presets"), 0);
}

TEST_F(Model, StatusValuesWithTheirTime)
{
    EXPECT_EQ(model.SetStatus("Scan", "it's done"), 0);
    // Both outputs start with values that cannot be the right answer, so a call that leaves them
    // alone is noticed.
    std::string value = "stale";
    uint64_t time = 99;
    EXPECT_EQ(model.GetStatus("Scan", value, time), 0);
    EXPECT_EQ(value, "it's done");
    EXPECT_LE(std::abs(static_cast<long long>(time) - static_cast<long long>(std::time(nullptr))), 1);

    // A missing name is no error: the call returns 0 and resets both outputs, so callers must look
    // at the value or time to tell.
    EXPECT_EQ(model.GetStatus("Missing", value, time), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(time, 0u);

    connection().Execute("INSERT INTO Status (name, value, timestamp) VALUES ('Bad', 'v', 'soon')");
    LogCapture log;
    // The timestamp "soon" is no number, so reading it throws inside the call. The caller gets
    // return value 1 and a log line, not an exception.
    EXPECT_EQ(model.GetStatus("Bad", value, time), 1);
    EXPECT_TRUE(log.Contains("[execute] PREVIOUS CMD THROW"));
}
