// Playlist and tag files in a temporary presets folder over a real preset database.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "CException.h"
#include "rest/presetbrowser/files/PlaylistFile.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <fstream>
#include <sstream>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
using TestSupport::TestBrowserController;

namespace
{

// Drives playlist and tag files against a real database: tests put presets or JSON into a
// temporary folder, build a file object over it, change it, and compare the saved text, the rows
// and the folders. The fixture opens the database and adds instrument 3 first, since the preset
// rows name that key. Most presets are one-letter dummy files, which is enough while conversion is
// off; the conversion test writes real ones. Triggers that abort a statement play the failing
// database.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class Files : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model().OpenDatabase(folder.Path()));
        model().InsertInstruments({3});
        instrument = PresetTaxonomy::GetInstrumentName(3, true);
    }
    PresetBrowserModel& model() { return controller.Model(); }
    DatabaseConnection& connection() { return model().Connection(); }
    std::filesystem::path Root() const { return folder.Path(); }
    std::filesystem::path PlaylistFolder(const std::string& name) const
    {
        return Root() / instrument / "Playlists" / name;
    }
    // A preset's row, and a file for it when there is none yet.
    std::string AddPreset(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        // An existing file is kept, so a test can write a real preset first and then add only its
        // row.
        if (!std::filesystem::exists(path))
            std::ofstream(path) << "x";
        // The path is stored with forward slashes and looked up in the same form below. Another
        // spelling of the same path would not find the row.
        connection().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                             "time_last_save) VALUES (?, 3, 1, 1, ?, '0')",
                             {path.filename().string(), path.generic_string()});
        return model().GetPresetKeyByPath(path.generic_string());
    }
    int Count(const std::string& sql) { return connection().ExecuteScalar(sql); }

    TempFolder folder{"playlistfiles"};
    TestBrowserController controller;
    std::string instrument;
};

} // namespace

TEST_F(Files, ANewPlaylistGoesLastAndSavesSortedKeys)
{
    // Positions 0 and 1 are taken, so the new playlist gets 2.
    model().InsertPlaylist("Other", "3", 0);
    model().InsertPlaylist("More", "3", 1);
    // The first flag turns on the conversion of presets to the playlist's instrument, the second
    // keeps their indexes when others drop out. Both are off here.
    PlaylistFile playlist("Live", instrument, controller, false, false);
    EXPECT_EQ(playlist.Data().version, 2);
    EXPECT_EQ(playlist.Data().name, "Live");
    EXPECT_EQ(playlist.Data().idx, 2);
    EXPECT_FALSE(playlist.PlaylistKey().empty());

    const auto song = playlist.AddSong("Intro", -1);
    // AddSong() returns an empty result when it refuses a name. Otherwise it holds the song's
    // index, which AddPresetsToSong() takes.
    ASSERT_TRUE(song);
    EXPECT_FALSE(playlist.AddSong("../x", -1)) << "a song name is one folder";
    // A preset copy lies under the song's folder and then its uuid.
    const std::string file = (PlaylistFolder("Live") / "Intro" / "u1" / "Pad").generic_string();
    const std::string key = AddPreset(file);
    // Both entries name the same file. The first one stays, so u1 is the uuid expected in the
    // saved text.
    playlist.AddPresetsToSong(*song, {{"u1", file}, {"u2", file}});
    ASSERT_EQ(playlist.Data().songs[0].presets.size(), 1u) << "one entry per file";
    ASSERT_TRUE(playlist.Save(true));
    // The whole text is compared: keys in alphabetical order, no spaces, and the preset's path
    // relative instead of the full one that was passed in.
    EXPECT_EQ(ReadFile(PlaylistFolder("Live") / "Live.json"),
              R"({"idx":2,"instrument":")" + instrument +
                  R"(","name":"Live","songs":[{"idx":0,"name":"Intro","presets":[{"idx":0,"name":"Pad","path":")" +
                  model().RelativePresetPath(file) + R"(","uuid":"u1"}]}],"version":2})");
    // Saving also links the preset to the playlist in the database.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Playlist_Presets WHERE preset_key = " + key), 1);
}

TEST_F(Files, ReadingRenamesVersionOneAndKeepsAnInvalidFileAside)
{
    std::filesystem::create_directories(PlaylistFolder("Set"));
    // A version 1 file whose name differs from its folder and whose second song could not be a
    // folder. Reading has to settle both.
    std::ofstream(PlaylistFolder("Set") / "Set.json")
        << R"({"version":1,"name":"Old","instrument":"x","songs":[{"name":"A","idx":0,"presets":[]},)"
        << R"({"name":"..","idx":1,"presets":[]}]})";
    PlaylistFile playlist("Set", instrument, controller, false, false);
    EXPECT_EQ(playlist.Data().name, "Set") << "the folder's name wins";
    EXPECT_EQ(playlist.Data().idx, 0) << "first playlist of the instrument";
    ASSERT_EQ(playlist.Data().songs.size(), 1u) << "a song named \"..\" is skipped";

    std::filesystem::create_directories(PlaylistFolder("Broken"));
    std::ofstream(PlaylistFolder("Broken") / "Broken.json") << "{not json";
    LogCapture log;
    PlaylistFile broken("Broken", instrument, controller, false, false);
    EXPECT_TRUE(log.Contains("[INVALID JSON] The json file is not valid "));
    // The unreadable text is kept under a second name, and the playlist starts out empty instead
    // of throwing.
    EXPECT_EQ(ReadFile(PlaylistFolder("Broken") / "Broken.json.invalid"), "{not json");
    EXPECT_TRUE(broken.Data().songs.empty());
}

TEST_F(Files, CheckingDropsGonePresetsAndRenumbersUnlessAsked)
{
    for (bool keep : {false, true})
    {
        // Each pass has its own playlist folder, so the files and rows of the first cannot affect
        // the second.
        const std::string name = keep ? "Keep" : "Renumber";
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* preset : {"a", "b", "c"})
        {
            const auto path = PlaylistFolder(name) / "S" / preset / preset;
            AddPreset(path);
            files.emplace_back(preset, path.generic_string());
        }
        // Added without conversion (the files are not presets), then the second one vanishes.
        PlaylistFile plain(name, instrument, controller, false, keep);
        plain.AddSong("S", -1);
        plain.AddPresetsToSong(0, files);
        // Only the file of "b" goes away. Its row is still there, so the first check keeps all
        // three entries.
        std::filesystem::remove(files[1].second);
        plain.CheckPresets();
        std::vector<int> indexes;
        for (const auto& preset : plain.Data().songs[0].presets)
            indexes.push_back(preset.idx);
        EXPECT_EQ(indexes.size(), 3u) << "without conversion only a missing row drops an entry";
        // Now the row is gone too, and the second check drops the entry.
        connection().Execute("DELETE FROM Preset_Id WHERE file_path = ?", {files[1].second});
        plain.CheckPresets();
        indexes.clear();
        for (const auto& preset : plain.Data().songs[0].presets)
            indexes.push_back(preset.idx);
        // a, b and c had 0, 1 and 2. Without b the kept indexes are 0 and 2, while renumbering
        // gives 0 and 1.
        EXPECT_EQ(indexes, keep ? (std::vector<int>{0, 2}) : (std::vector<int>{0, 1}));
    }
}

TEST_F(Files, UuidMovesFolderAndRowAndAFailedInsertWritesNothing)
{
    PlaylistFile playlist("Gig", instrument, controller, false, false);
    playlist.AddSong("S", -1);
    const auto file = PlaylistFolder("Gig") / "S" / "1111" / "Pad";
    AddPreset(file);
    playlist.AddPresetsToSong(0, {{"1111", file.generic_string()}});
    // An id is one folder name, so a path is refused. The next call fails because the song has no
    // preset with that old id.
    EXPECT_FALSE(playlist.UpdateUUID("S", "1111", "../2222"));
    EXPECT_FALSE(playlist.UpdateUUID("S", "nope", "2222"));
    ASSERT_TRUE(playlist.UpdateUUID("S", "1111", "2222"));
    const auto moved = PlaylistFolder("Gig") / "S" / "2222" / "Pad";
    EXPECT_TRUE(std::filesystem::exists(moved));
    // The row's path follows the folder. If it kept the old path, the preset could no longer be
    // found by its file.
    EXPECT_FALSE(model().GetPresetKeyByPath(moved.generic_string()).empty());

    // From here on every insert into this table fails, as if the database refused the playlist's
    // presets.
    connection().Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Playlist_Presets BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(playlist.Save(true));
    // The playlist was never saved before, so the missing file shows that nothing is written when
    // the rows are refused.
    EXPECT_FALSE(std::filesystem::exists(PlaylistFolder("Gig") / "Gig.json"));
}

TEST_F(Files, TagsRestoreTheirDefinitionAndFollowTheirPresets)
{
    EXPECT_THROW(TagFile("../x", controller), Tarvel::CException);
    // The name is refused before any folder is made for it.
    EXPECT_FALSE(std::filesystem::exists(Root() / "Shared"));

    const auto tags = Root() / "Shared" / "Tags";
    std::filesystem::create_directories(tags);
    // A built-in tag with a foreign colour, hidden and empty. The colour is restored on reading,
    // while the display name stays the user's.
    std::ofstream(tags / "Red.json") << R"({"color":"000000","display_name":"Mine","idx":0,"name":"Red",)"
                                     << R"("presets":[],"show_in_menu":false,"version":1})";
    // The content says Green although the file is Blue, so none of it is kept, not even the
    // display name.
    std::ofstream(tags / "Blue.json") << R"({"color":"0087CC","display_name":"Mine","idx":4,"name":"Green",)"
                                      << R"("presets":[],"show_in_menu":true,"version":1})";
    TagFile red("Red", controller);
    EXPECT_EQ(red.Data().color, "E41D1D") << "the built-in colour comes back";
    EXPECT_EQ(red.Data().display_name, "Mine");
    TagFile blue("Blue", controller);
    EXPECT_EQ(blue.Data().display_name, "Blue") << "a file naming another tag is replaced";

    const auto known = Root() / "P" / "Known";
    AddPreset(known);
    const auto unknown = Root() / "P" / "Unknown";
    // This preset has a file but no row, unlike the other two, which have both.
    std::ofstream(unknown) << "x";
    const auto gone = Root() / "P" / "Gone";
    AddPreset(gone);
    // Four calls add three members, because the repeated path counts once.
    for (const auto& path : {known, known, unknown, gone})
        red.AddPreset(path.generic_string());
    EXPECT_EQ(red.Data().presets.size(), 3u);
    EXPECT_TRUE(red.Data().show_in_menu) << "the first member shows a hidden tag";
    // Deleted behind the tag's back: the row remains, and saving has to notice that the file is
    // missing.
    std::filesystem::remove(gone);
    ASSERT_TRUE(red.Save(true));
    EXPECT_EQ(red.Data().presets.size(), 2u) << "the unknown preset stays, the gone one leaves";
    // Two members remain but only Known has a row to link to, so one link is stored.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Preset_Tags_V2"), 1);
    EXPECT_TRUE(model().GetPresetKeyByPath(gone.generic_string()).empty()) << "removed through the controller";
    EXPECT_EQ(ReadFile(tags / "Red.json").rfind(R"({"color":"E41D1D","display_name":"Mine","idx":0,)", 0), 0u);

    EXPECT_TRUE(red.Rename("Favourite"));
    // Renaming now fails in the database. The display name in memory must then stay at the last
    // one that was stored.
    connection().Execute("CREATE TRIGGER refuse BEFORE UPDATE ON Tags_V2 BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(red.Rename("Other"));
    EXPECT_EQ(red.Data().display_name, "Favourite");
    red.RemovePreset(known.generic_string());
    // Unknown is the member left over.
    EXPECT_EQ(red.Data().presets.size(), 1u);
}

TEST_F(Files, PresetsAreConvertedToThePlaylistsInstrument)
{
    const std::string multiPlayer = PresetTaxonomy::GetInstrumentName(PresetTaxonomy::kMultiProduct, true);
    // Writes a real factory preset first and adds its row second, so AddPreset() finds the file
    // and does not put a dummy there.
    const auto write = [this](const std::filesystem::path& path, uint32_t product) {
        PresetData preset;
        preset.mId = PresetDataId("Factory Bank", "Pad", "Pads", "Ann");
        preset.mId.mInstrumentIdx = product;
        preset.mId.mIsFactory = true;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset));
        AddPreset(path);
        connection().Execute("UPDATE Preset_Id SET name = 'Pad' WHERE file_path = ?", {path.generic_string()});
    };

    // A single preset added to a playlist of the multi player becomes slot 1 of a multi.
    const auto single = Root() / multiPlayer / "Playlists" / "Multi" / "S" / "u1" / "Pad";
    write(single, 3);
    // Conversion is on here, so adding a preset rewrites its file in place.
    PlaylistFile multi("Multi", multiPlayer, controller, true, false);
    multi.AddSong("S", -1);
    multi.AddPresetsToSong(0, {{"u1", single.generic_string()}});
    ASSERT_EQ(multi.Data().songs[0].presets.size(), 1u);
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(single, read, 0));
    EXPECT_EQ(read.mId.mInstrumentIdx, PresetTaxonomy::kMultiProduct);
    // A converted preset is no longer a factory one and moves to the pack "User", but it still
    // records that it came from a factory preset.
    EXPECT_FALSE(read.mId.mIsFactory);
    EXPECT_EQ(read.mId.mPackName, "User");
    EXPECT_TRUE(read.mId.mOriginalFactory);

    // A multi player's preset added to another instrument's playlist becomes a single.
    const auto multiFile = Root() / instrument / "Playlists" / "Single" / "S" / "u2" / "Pad";
    write(multiFile, 3);
    PresetData asMulti;
    ASSERT_TRUE(PresetData::ReadPresetFile(multiFile, asMulti, 0));
    // Turns the file into a multi at a path that is already in the database. The row still says
    // instrument 3, so the conversion has to go by the file's content.
    ASSERT_TRUE(asMulti.ConvertPresetToSorvanelSlot(1, 0));
    ASSERT_TRUE(PresetData::WritePresetFile(multiFile, asMulti));
    LogCapture log;
    PlaylistFile singles("Single", instrument, controller, true, false);
    singles.AddSong("S", -1);
    singles.AddPresetsToSong(0, {{"u2", multiFile.generic_string()}});
    EXPECT_TRUE(log.Contains("[Playlist] Convert preset Pad from a (by mistake) Sorvanel preset to a " + instrument +
                             " preset."));
    // Read into the object that held the multi before, so the 3 can only come from the file.
    ASSERT_TRUE(PresetData::ReadPresetFile(multiFile, read, 0));
    EXPECT_EQ(read.mId.mInstrumentIdx, 3u);
}
