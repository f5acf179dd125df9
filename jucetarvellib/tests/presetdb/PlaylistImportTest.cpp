// Playlist archives imported into a temporary presets folder with a real preset database.
#include <gtest/gtest.h>

#include "../support/TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "ZipFile.h"
#include "presetbrowser/playlists/PlaylistController.h"
#include "presets/data/PresetData.h"
#include "presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

class ImportingController : public PlaylistController
{
public:
    std::string GetPlaylistExtension() override { return ".qlplaylist"; }
    void OnPlaylistsChanged() override
    {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++changed;
    }
    void OnPlaylistImported(const std::string& name) override
    {
        imported.push_back(name);
        if (whileImporting)
            whileImporting();
    }
    int changed = 0;
    std::vector<std::string> imported;
    std::function<void()> whileImporting;
};

std::string PresetBytes(const std::string& bank, const std::string& name)
{
    PresetData preset;
    preset.mId = PresetDataId(bank, name, "Pads", "Ann");
    preset.mId.mInstrumentIdx = 3;
    const fs::path scratch = fs::temp_directory_path() / ("qc-import-preset-" + std::to_string(::getpid()));
    EXPECT_TRUE(PresetData::WritePresetFile(scratch, preset));
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return bytes;
}

// The presets folder is <temp>/resources/preset, where the database lives too.
class PlaylistImport : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        fs::create_directories(Presets());
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");
        ASSERT_TRUE(browser.Model().OpenDatabase(Presets()));
        controller.browserController = &browser;
        controller.model = &browser.Model();
        controller.instrumentFolder = instrument;
        controller.instrumentKey = "3";
    }
    void TearDown() override { Tarvel::Resources::GetInstance()->SetResourcesFolder(previous); }

    fs::path Presets() const { return folder.Path() / "resources" / "preset"; }
    fs::path Playlists() const { return Presets() / instrument / "Playlists"; }

    std::string WriteZip(const std::string& fileName, const std::map<std::string, std::string>& entries)
    {
        Tarvel::zip::ZipFile zip;
        for (const auto& [name, content] : entries)
        {
            std::istringstream in(content);
            EXPECT_TRUE(zip.AddFile(name, in));
        }
        const std::string path = (folder.Path() / fileName).string();
        EXPECT_TRUE(zip.WriteToFile(path));
        return path;
    }
    // A playlist folder of the current format: <top>/<top>.json, one song with one preset copy.
    std::map<std::string, std::string> CurrentFormat(const std::string& top, const nlohmann::json& instrumentValue)
    {
        nlohmann::json json = {{"idx", 0},
                               {"instrument", instrumentValue},
                               {"name", top},
                               {"version", 2},
                               {"songs",
                                {{{"idx", 0},
                                  {"name", "Intro"},
                                  {"presets",
                                   {{{"idx", 0},
                                     {"name", "Song Pad"},
                                     {"path", "/" + instrument + "/Playlists/" + top + "/Intro/u1/Song Pad"},
                                     {"uuid", "u1"}}}}}}}};
        return {{top + "/", ""},
                {top + "/" + top + ".json", json.dump()},
                {top + "/Intro/u1/Song Pad", PresetBytes("Live", "Song Pad")}};
    }
    int Rows() { return browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id"); }
    // Nothing of an import is left beside the presets once it ended.
    void ExpectNoTemporaryFolder()
    {
        for (const auto& entry : fs::directory_iterator(Presets()))
            EXPECT_EQ(entry.path().filename().string().rfind("tmp", 0), std::string::npos) << entry.path();
    }

    TempFolder folder{"playlistimport"};
    std::string previous;
    std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
    TestSupport::TestBrowserController browser;
    ImportingController controller;
};

} // namespace

TEST_F(PlaylistImport, ARenamedArchiveKeepsItsPlaylistNameAndReachesTheDatabase)
{
    const std::string archive = WriteZip("Other.qlplaylist", CurrentFormat("Live", instrument));
    LogCapture log;
    ASSERT_TRUE(controller.Import(archive));
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Playlist filename has been changed from Live to Other"));
    EXPECT_TRUE(fs::exists(Playlists() / "Live" / "Live.json"));
    EXPECT_TRUE(fs::exists(Playlists() / "Live" / "Intro" / "u1" / "Song Pad"));
    EXPECT_EQ(controller.imported, std::vector<std::string>{"Live"});
    EXPECT_EQ(controller.changed, 1);
    EXPECT_EQ(Rows(), 1) << "the preset copy is scanned in";
    ExpectNoTemporaryFolder();
}

TEST_F(PlaylistImport, ATakenNameGetsASuffixAndFreshPresetIds)
{
    fs::create_directories(Playlists() / "Live");
    ASSERT_TRUE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    const fs::path moved = Playlists() / "Live (1)";
    ASSERT_TRUE(fs::exists(moved / "Live (1).json"));
    EXPECT_FALSE(fs::exists(moved / "Intro" / "u1"));
    std::vector<std::string> ids;
    for (const auto& entry : fs::directory_iterator(moved / "Intro"))
        ids.push_back(entry.path().filename().string());
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].size(), 19u);
    std::ifstream in(moved / "Live (1).json");
    const nlohmann::json json = nlohmann::json::parse(in);
    EXPECT_EQ(json["songs"][0]["presets"][0]["uuid"], ids[0]);
    EXPECT_EQ(controller.imported, std::vector<std::string>{"Live (1)"});
}

TEST_F(PlaylistImport, RefusedArchivesLeaveNothingBehind)
{
    auto slip = CurrentFormat("Live", instrument);
    slip["../../escaped"] = "x";
    const struct
    {
        std::string name;
        std::map<std::string, std::string> entries;
        std::string logged;
    } cases[] = {
        {"wrong", CurrentFormat("Live", "Some Other Synth"), "Wrong instrument : Some Other Synth | " + instrument},
        {"number", CurrentFormat("Live", 7), "Invalid Json file"},
        {"slip", slip, "Couldn't unzip"},
        {"nojson", {{"Live/", ""}, {"Live/notes.txt", "x"}}, "The playlist doesn't contain any JSON file"},
        {"empty", {}, "Couldn't unzip : "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(controller.Import(WriteZip(c.name + ".qlplaylist", c.entries)));
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_FALSE(fs::exists(Playlists() / "Live"));
        EXPECT_FALSE(fs::exists(folder.Path() / "escaped"));
        EXPECT_FALSE(fs::exists(folder.Path() / "resources" / "escaped"));
        ExpectNoTemporaryFolder();
    }
    EXPECT_EQ(controller.changed, 0);
}

TEST_F(PlaylistImport, AnUnreadableArchiveThenACleanImport)
{
    const std::string broken = (folder.Path() / "Broken.qlplaylist").string();
    std::ofstream(broken) << "not a zip archive";
    LogCapture log;
    EXPECT_FALSE(controller.Import(broken));
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Couldn't unzip : " + broken));
    ExpectNoTemporaryFolder();

    EXPECT_TRUE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    EXPECT_TRUE(fs::exists(Playlists() / "Live" / "Live.json"));
}

TEST_F(PlaylistImport, AnImportRequestedDuringAnImportIsRefused)
{
    const std::string archive = WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument));
    std::atomic<bool> nestedDone{false};
    bool nested = true;
    controller.whileImporting = [&] {
        // Runs on the task: the nested request arrives through the message loop meanwhile.
        juce::MessageManager::callAsync([&] {
            nested = controller.Import(archive);
            nestedDone = true;
        });
        for (int i = 0; i < 10000 && !nestedDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    LogCapture log;
    EXPECT_TRUE(controller.Import(archive));
    EXPECT_TRUE(nestedDone);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(log.Contains("An import is already running"));
}

TEST_F(PlaylistImport, AnOlderPlaylistArchiveBecomesAPlaylistFile)
{
    fs::create_directories(Playlists() / "Live");
    const std::string xml = R"(<rootnode><playlist name="Set"><preset path="Bass/Deep Sub"/>)"
                            R"(<preset path="Bass/Missing"/></playlist><playlist name="Empty"/></rootnode>)";
    const std::string archive =
        WriteZip("Live.qlplaylist", {{"Live.qlplaylist/Playlist/plugin.concert.xml", xml},
                                     {"Live.qlplaylist/Playlist/Set/Bass/Deep Sub", PresetBytes("Bass", "Deep Sub")}});
    ASSERT_TRUE(controller.Import(archive));
    EXPECT_EQ(controller.changed, 2) << "once from the task, once when the import returns";
    std::ifstream in(Playlists() / "Live (1)" / "Live (1).json");
    ASSERT_TRUE(in.good());
    const nlohmann::json json = nlohmann::json::parse(in);
    ASSERT_EQ(json["songs"].size(), 1u) << "an older playlist without entries adds no song";
    EXPECT_EQ(json["songs"][0]["name"], "Set");
    ASSERT_EQ(json["songs"][0]["presets"].size(), 1u) << "the unreadable entry is dropped";
    EXPECT_EQ(json["songs"][0]["presets"][0]["name"], "Deep Sub");
    ExpectNoTemporaryFolder();
}

TEST_F(PlaylistImport, ProcessingWithAnInstrumentKeyThatIsNotANumberFails)
{
    controller.instrumentKey = "three";
    LogCapture log;
    EXPECT_FALSE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    EXPECT_TRUE(log.Contains("Failed to processPresetsFiles"));
    EXPECT_FALSE(fs::exists(Playlists() / "Live"));
}

TEST(PlaylistArchiveEntries, OnlyRelativeNamesInsideTheFolderPass)
{
    for (const char* good : {"Live/", "Live/Live.json", "a/b/..c", "x..y"})
        EXPECT_TRUE(IsSafePlaylistArchiveEntry(good)) << good;
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/..", "a\\b", ".."})
        EXPECT_FALSE(IsSafePlaylistArchiveEntry(bad)) << bad;
}
