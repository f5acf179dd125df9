// The folder scan over a generated instrument folder and a real preset database.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

// Writes preset files to a temporary folder, scans them into a real database and checks the rows,
// links and commits that result. SetUp opens the database in that folder, sets root to the folder
// of instrument 3 inside it and wraps the engine's exec so that commits are counted. WritePreset
// puts files below root, Scan runs the controller over them and Rows counts what was stored. Each
// Scan loads the known files afresh, so a second scan in a test is measured against what the first
// one left in the database.
class FolderScan : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller.Model().OpenDatabase(folder.Path()));
        root = folder.Path() / PresetTaxonomy::GetInstrumentName(3, true);
        // The engine is copied, changed and handed back with SetEngine; changing the copy alone
        // would have no effect. The wrapper goes in after OpenDatabase, so commits made while
        // opening are not counted.
        DatabaseConnection& connection = controller.Model().Connection();
        DatabaseEngine engine = connection.Engine();
        // The init capture copies the old exec before the assignment replaces it, so the wrapper
        // ends in the real function and does not call itself.
        engine.exec = [this, exec = engine.exec](DatabaseHandle handle, const std::string& sql, const SqlValues& values,
                                                 DatabaseRowCallback callback, void* user, char** error) {
            // rfind with position 0 matches only at the start of the text, so "COMMIT" counts and
            // "BEGIN" does not. The count goes up before the statement runs, whatever its result.
            commits += sql.rfind("COMMIT", 0) == 0 ? 1 : 0;
            return exec(handle, sql, values, callback, user, error);
        };
        connection.SetEngine(engine);
    }
    // Takes the identity from the path: root/Factory/Pack 1/Preset 1 gives bank "Pack 1", name
    // "Preset 1" and the factory flag, because the folder two levels up is "Factory". The
    // instrument index must be the 3 that root and Scan use.
    void WritePreset(const fs::path& path, const std::string& designer = "Ann")
    {
        PresetData preset;
        preset.mId = PresetDataId(path.parent_path().filename().string(), path.filename().string(), "Pads", designer);
        preset.mId.mInstrumentIdx = 3;
        preset.mId.mIsFactory = path.parent_path().parent_path().filename() == "Factory";
        // One characteristic for each preset, so a test can expect as many link rows as presets.
        preset.mId.mCharacteristics = {{"Mood", {"Dark"}}};
        ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    }
    int Rows() { return controller.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id"); }
    bool Scan(const std::string& filter = "")
    {
        KnownPresetFiles known;
        controller.LoadKnownPresetFiles(known, 3);
        return controller.processPresetsFiles(root.string(), 1, known, filter, false);
    }

    // Declared before the controller and so destroyed after it: the database's owner is gone
    // before its folder is.
    TempFolder folder{"folderscan"};
    TestSupport::TestBrowserController controller;
    fs::path root;
    int commits = 0;
};

// Makes each new row as the insert of its few columns without default, a look-up of its key by
// path, an update of the rest and the characteristic links did: what the one-statement insert
// must equal.
class StepByStepController : public TestSupport::TestBrowserController
{
public:
    // The row's key exists only once the insert is done. It is therefore read back by path and put
    // into the update before UpdatePresetRow and the links use it.
    void InsertPresetRow(const PresetScanRecord& record, const std::string& path, const PresetLookupTables& keys,
                         uint64_t time, bool, bool hidden) override
    {
        auto update = MakeRowUpdate(record.identity, keys, time, hidden);
        Model().Connection().Execute("INSERT INTO Preset_Id (name, file_path, time_last_save, instrument_key, "
                                     "sound_designer, pack) VALUES (?, ?, '0', ?, ?, ?)",
                                     {record.identity.mName, path, int64_t{update.instrument},
                                      KeyValue(update.soundDesignerKey), KeyValue(update.packKey)});
        update.presetKey = Model().GetPresetKeyByPath(path);
        Model().UpdatePresetRow(update);
        Model().LinkPresetToCharacteristics(record.identity.mCharacteristics, update.presetKey, keys.characteristics);
    }
};

} // namespace

TEST_F(FolderScan, AFirstScanMakesTheRowsKeysAndLinksOfTheStepByStepInsert)
{
    struct Preset
    {
        const char* kind;
        const char* pack;
        const char* name;
        const char* designer;
        const char* artist;
        PresetCharacteristics characteristics;
    };
    // The odd entries have a purpose: an apostrophe and non-ASCII letters in names, an empty
    // designer, and a preset with no characteristics at all.
    const std::vector<Preset> presets{
        {"Factory", "Bank A", "Dark Pad", "Ann", "", {{"Mood", {"Dark"}}}},
        {"Factory", "Bank A", "O'Brien's Lead", "Bob", "Cara", {{"Mood", {"Dark", "Warm"}}, {"Genre", {"Ambient"}}}},
        {"Factory", "Bank B", "Bare", "", "", {}},
        {"User", "Mine", "My Bass", "Ann", "Cara", {{"Genre", {"Techno"}}}},
        {"User", "Mine", "Grüße – 音色", "Dee", "", {{"Mood", {"Warm"}}}},
    };
    for (const Preset& p : presets)
    {
        PresetData preset;
        preset.mId = PresetDataId(p.pack, p.name, "Pads", p.designer);
        preset.mId.mInstrumentIdx = 3;
        preset.mId.mIsFactory = std::string(p.kind) == "Factory";
        preset.mId.mArtist = p.artist;
        preset.mId.mComment = std::string("About ") + p.name;
        preset.mId.mCharacteristics = p.characteristics;
        ASSERT_TRUE(PresetData::WritePresetFile(root / p.kind / p.pack / p.name, preset));
    }

    DatabaseConnection& connection = controller.Model().Connection();
    // Both queries are ordered, so the results can be compared as they are. SELECT * takes in
    // key_id, which means that the two ways must also give equal keys, not just equal contents.
    const auto rows = [&] {
        return std::make_pair(
            connection.ExecuteTexts("SELECT * FROM Preset_Id ORDER BY key_id"),
            connection.ExecuteTexts("SELECT preset_key, characteristic_key FROM "
                                    "Preset_Characteristics ORDER BY preset_key, characteristic_key"));
    };
    ASSERT_TRUE(Scan());
    // Held as a copy, because the controller's database is closed before the comparison.
    const auto made = rows();
    ASSERT_EQ(Rows(), static_cast<int>(presets.size()));
    // Dark Pad gives 1 link, O'Brien's Lead 3 (two moods and a genre), Bare none, and the two user
    // presets 1 each: 1 + 3 + 0 + 1 + 1 = 6.
    EXPECT_EQ(connection.ExecuteScalar("SELECT COUNT(*) FROM Preset_Characteristics"), 6);

    // The same scan again over emptied tables (the taxonomy rows and their keys stay), the
    // step-by-step way.
    StepByStepController reference;
    controller.Model().CloseDatabase();
    ASSERT_TRUE(reference.Model().OpenDatabase(folder.Path()));
    // The links go first, as they refer to the preset rows. The known files are loaded only after
    // both deletes, so the scan meets every file as new and takes the overridden insert.
    reference.Model().Connection().Execute("DELETE FROM Preset_Characteristics");
    reference.Model().Connection().Execute("DELETE FROM Preset_Id");
    KnownPresetFiles known;
    reference.LoadKnownPresetFiles(known, 3);
    ASSERT_TRUE(reference.processPresetsFiles(root.string(), 1, known, "", false));
    DatabaseConnection& stepByStep = reference.Model().Connection();
    EXPECT_EQ(made.first, stepByStep.ExecuteTexts("SELECT * FROM Preset_Id ORDER BY key_id"));
    EXPECT_EQ(made.second,
              stepByStep.ExecuteTexts("SELECT preset_key, characteristic_key FROM Preset_Characteristics ORDER BY "
                                      "preset_key, characteristic_key"));
}

// Scans 70 factory presets in three banks and one playlist preset, 71 in all, among files and
// folders that must not become rows.
TEST_F(FolderScan, AGeneratedTreeGetsItsRowsInCommitsOf33)
{
    for (int i = 0; i < 70; ++i)
        WritePreset(root / "Factory" / ("Pack " + std::to_string(i % 3)) / ("Preset " + std::to_string(i)));
    // Neither a hidden file inside a bank nor a file lying beside the banks may add to the 71
    // rows.
    std::ofstream(root / "Factory" / "Pack 0" / ".DS_Store") << "junk";
    std::ofstream(root / "Factory" / "loose file") << "junk";
    fs::create_directories(root / "Playlists" / "Live" / "Intro" / "u1");
    // u2 stays empty, so only u1 can give a row in Playlist_Presets.
    fs::create_directories(root / "Playlists" / "Live" / "Intro" / "u2");
    WritePreset(root / "Playlists" / "Live" / "Intro" / "u1" / "Song Pad", "");
    std::ofstream(root / "Playlists" / "stray") << "x";

    ASSERT_TRUE(Scan());
    EXPECT_EQ(Rows(), 71);
    EXPECT_EQ(controller.inserted, 71);
    // 71 rows fall into groups of 33, 33 and 5, which makes three commits, and registration adds
    // the fourth. The check is a lower bound, so further commits do no harm.
    EXPECT_GE(commits, 4) << "registration, after 33, after 66, and the last rows";
    EXPECT_FALSE(fs::exists(root / "Playlists" / "stray"));
    EXPECT_EQ(controller.Model().Connection().ExecuteText(
                  "SELECT sd.name FROM Preset_Id pi JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
                  "WHERE pi.name = 'Song Pad'"),
              "Song Pad")
        << "a preset without designer takes its file name";
    EXPECT_EQ(
        controller.Model().Connection().ExecuteScalar("SELECT hide_in_browser FROM Preset_Id WHERE name = 'Song Pad'"),
        1);
    EXPECT_EQ(controller.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Playlist_Presets"), 1);
    EXPECT_EQ(controller.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Characteristics"), 71);

    // Unchanged: nothing is queued. One touched file gives one update.
    const int before = controller.inserted;
    EXPECT_FALSE(Scan());
    const auto touched = root / "Factory" / "Pack 1" / "Preset 1";
    // The time is moved by whole seconds instead of writing the file again, since a rewrite within
    // the same second could look unchanged where times are kept in seconds.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));
    EXPECT_TRUE(Scan());
    // The insert count stands still although the scan reported work, so the touched file went
    // through an update of its existing row.
    EXPECT_EQ(controller.inserted, before);
    EXPECT_EQ(Rows(), 71);
}

TEST_F(FolderScan, FiltersMissingRootsAndUnreadableTimes)
{
    LogCapture log;
    KnownPresetFiles known;
    EXPECT_FALSE(controller.processPresetsFiles((root / "missing").string(), 1, known, "", false));
    EXPECT_TRUE(log.Contains("[DIR NOT FOUND] Cannot process presets " + (root / "missing").string()));

    for (const char* pack : {"Bass", "BASS", "Bass2"})
        WritePreset(root / "User" / pack / "Low");
    // The filter is compared with the whole bank name without regard to case; "Bass2" merely
    // starts with it and stays without a row.
    ASSERT_TRUE(Scan("bass"));
    EXPECT_EQ(Rows(), 2) << "Bass and BASS, not Bass2";

    // Both stored times become text that is not a number. The file touched next would otherwise be
    // due for an update.
    controller.Model().Connection().Execute("UPDATE Preset_Id SET time_last_save = 'abc'");
    fs::last_write_time(root / "User" / "Bass" / "Low",
                        fs::last_write_time(root / "User" / "Bass" / "Low") + std::chrono::seconds(5));
    EXPECT_FALSE(Scan("bass")) << "an unreadable stored time skips the file";
    // Both rows still hold 'abc', so the scan neither repaired nor overwrote them.
    EXPECT_EQ(
        controller.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id WHERE time_last_save = 'abc'"),
        2);

    // Bass2/Low has no row yet and this scan has no filter, so there is work to find; the false
    // result comes from the suspension.
    controller.scanSuspended = true;
    EXPECT_FALSE(Scan());
}
