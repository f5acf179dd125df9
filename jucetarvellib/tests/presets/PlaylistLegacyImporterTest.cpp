// The importer of older playlist archives over a temporary presets folder.
#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "rest/presetbrowser/import/PlaylistLegacyImporter.h"
#include "core/presets/data/PresetData.h"

#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::UserPresets;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

// The presets folder is <temp>/resources/preset while a test runs.
class LegacyImport : public testing::Test
{
protected:
    // The resources folder belongs to a shared instance, so the old value is saved before it is
    // replaced and put back in TearDown; otherwise later tests would look into a deleted temporary
    // folder.
    void SetUp() override
    {
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        fs::create_directories(Presets());
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");
    }
    void TearDown() override { Tarvel::Resources::GetInstance()->SetResourcesFolder(previous); }
    fs::path Presets() const { return folder.Path() / "resources" / "preset"; }
    // Wraps the body in the root node and returns the file's path. Each call writes the same file,
    // so an earlier path then leads to the new content. The temporary stream closes at the end of
    // its statement, before a caller parses the file.
    std::string WriteXml(const std::string& body)
    {
        const fs::path path = folder.Path() / "unpacked" / "Playlist" / "plugin.concert.xml";
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<rootnode>" << body << "</rootnode>";
        return path.string();
    }

    TempFolder folder{"legacyimport"};
    std::string previous;
};

} // namespace

TEST_F(LegacyImport, ParsingKeepsOnlyEntriesThatStayInTheirFolders)
{
    std::vector<LegacyPlaylist> playlists;
    // Of the four presets in "Live" just the first survives: a backslash in the path, a path
    // climbing out with "..", and a name with a slash each drop their entry without failing the
    // parse.
    ASSERT_TRUE(PlaylistLegacyImporter::ParseFromFile(
        playlists, WriteXml(R"(<playlist name="Live" notes="gig"><preset path="Bass/Deep Sub"/>)"
                            R"(<preset path="Keys\Soft"/><preset path="../../etc/x"/><preset path="P" name="a/b"/>)"
                            R"(<other/></playlist><playlist name=".."><preset path="x"/></playlist>)"
                            R"(<playlist name="Empty"/>)")));
    ASSERT_EQ(playlists.size(), 2u) << "the playlist named \"..\" is skipped";
    EXPECT_EQ(playlists[0].notes, "gig");
    ASSERT_EQ(playlists[0].entries.size(), 1u);
    EXPECT_EQ(playlists[0].entries[0].name, "Deep Sub");
    // The generated id is 19 characters long, the length of four groups of four joined by three
    // dashes, as in "1111-2222-3333-4444".
    EXPECT_EQ(playlists[0].entries[0].id.size(), 19u);
    EXPECT_TRUE(playlists[1].entries.empty()) << "an empty playlist still counts";

    LogCapture log;
    // A preset without a path fails the whole parse, unlike a path that leaves its folder, which
    // costs one entry.
    EXPECT_FALSE(
        PlaylistLegacyImporter::ParseFromFile(playlists, WriteXml(R"(<playlist name="A"><preset/></playlist>)")));
    EXPECT_TRUE(log.Contains("Attribute (path) required not defined"));
    EXPECT_FALSE(PlaylistLegacyImporter::ParseFromFile(playlists, WriteXml("")));
    EXPECT_TRUE(log.Contains("Failed to parse playlist file, outInfo is empty"));
    EXPECT_FALSE(PlaylistLegacyImporter::ParseFromFile(playlists, WriteXml("<playlist")));
    EXPECT_FALSE(PlaylistLegacyImporter::ParseFromFile(playlists, (folder.Path() / "missing.xml").string()));
}

TEST_F(LegacyImport, NamesAreMadeUniqueAndReadablePresetsMoved)
{
    // "Live" and "Live (1)" are taken, so the first free name is "Live (2)".
    fs::create_directories(Presets() / "Playlists" / "Live");
    fs::create_directories(Presets() / "Playlists" / "Live (1)");
    std::string name = "Live";
    PlaylistLegacyImporter::MakeUniquePlaylistName(name);
    EXPECT_EQ(name, "Live (2)");

    const fs::path legacy = folder.Path() / "unpacked" / "Playlist";
    PresetData preset;
    preset.mId = PresetDataId("Bank", "Deep Sub", "Bass", "Ann");
    ASSERT_TRUE(PresetData::WritePresetFile(legacy / "Set" / "Bass" / "Deep Sub", preset));
    fs::create_directories(legacy / "Set" / "Keys");
    // The file exists but does not hold a preset, so the entry has to be dropped for its content,
    // not for a missing file.
    std::ofstream(legacy / "Set" / "Keys" / "Broken") << "not a preset";
    std::vector<LegacyPlaylist> playlists(1);
    playlists[0].name = "Set";
    playlists[0].entries = {{"Bass/Deep Sub", "Deep Sub", "1111-2222-3333-4444"}, {"Keys/Broken", "Broken", "5555"}};
    // The set's name becomes a folder level of the destination: Playlists / "Live (2)" / playlist
    // name / entry id / preset name.
    LegacyImportSet set{name, {}};
    ASSERT_TRUE(PlaylistLegacyImporter::UpdatePathPresetToMove(legacy.string(), playlists, set));
    ASSERT_EQ(set.moves.size(), 1u);
    ASSERT_EQ(playlists[0].entries.size(), 1u) << "the unreadable preset is dropped";
    // The entry's path no longer points into the unpacked archive but to the place the preset is
    // copied to, so the playlist matches the files once CopyPlaylists has run.
    EXPECT_EQ(playlists[0].entries[0].path, set.moves[0].destinationFile);
    ASSERT_TRUE(PlaylistLegacyImporter::CopyPlaylists(set.moves));
    EXPECT_TRUE(fs::exists(Presets() / "Playlists" / "Live (2)" / "Set" / "1111-2222-3333-4444" / "Deep Sub"));

    // With the unreadable preset as its sole entry nothing is left to move, and the update reports
    // failure.
    playlists[0].entries = {{"Keys/Broken", "Broken", "5555"}};
    EXPECT_FALSE(PlaylistLegacyImporter::UpdatePathPresetToMove(legacy.string(), playlists, set));
    EXPECT_TRUE(PlaylistLegacyImporter::ClearPath(folder.Path() / "unpacked"));
    EXPECT_FALSE(fs::exists(folder.Path() / "unpacked"));
    EXPECT_TRUE(PlaylistLegacyImporter::ClearPath(folder.Path() / "unpacked")) << "already gone";
}
