// Playlist archives imported into a temporary presets folder with a real preset database.
#include <gtest/gtest.h>

#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "ZipFile.h"
#include "rest/presetbrowser/playlists/PlaylistController.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <Poco/Checksum.h>
#include <Poco/DeflatingStream.h>
#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace
{

// Runs playlist imports end to end: tests build an archive, import it through a controller that
// records its callbacks, then compare folders, database rows and log. The fixture points the
// process-wide resources folder at a temporary tree and puts it back afterwards. Tests of refused
// imports take a snapshot of the user's files first and compare it afterwards, so a leftover, lost
// or changed file shows up. The tests of entry names and end records call the archive functions
// directly, with neither controller nor database.
class ImportingController : public PlaylistController
{
public:
    std::string GetPlaylistExtension() override { return ".qlplaylist"; }
    void OnPlaylistsChanged() override
    {
        // The import does part of its work on a task, yet this notification has to arrive on the
        // message thread. The counter is a plain int and relies on that.
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++changed;
    }
    void OnPlaylistImported(const std::string& name) override
    {
        // Runs on the import's task, so tests read this list only once Import() has returned.
        imported.push_back(name);
        // Most tests leave the hook unset, and calling an empty std::function would throw.
        if (whileImporting)
            whileImporting();
    }
    int changed = 0;
    std::vector<std::string> imported;
    std::function<void()> whileImporting;
};

// The preset writer takes a path, so the bytes make a round trip through a scratch file. The
// process id in its name keeps test processes running side by side from overwriting each other's
// file.
std::string PresetBytes(const std::string& bank, const std::string& name)
{
    PresetData preset;
    preset.mId = PresetDataId(bank, name, "Pads", "Ann");
    // The same instrument as the fixture's folder name and its key "3".
    preset.mId.mInstrumentIdx = 3;
    const fs::path scratch = fs::temp_directory_path() / ("qc-import-preset-" + std::to_string(::getpid()));
    EXPECT_TRUE(PresetData::WritePresetFile(scratch, preset));
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return bytes;
}

// Little-endian fields of a zip record.
void PutLe(std::string& out, uint64_t value, int bytes)
{
    // The lowest byte goes first: 0x04034b50 in 4 bytes becomes 50 4b 03 04, the "PK" mark of a
    // local header.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// An archive of stored entries plus one deflated entry whose sizes come after its data (a data
// descriptor) and whose declared size is a lie: it inflates to inflated bytes of zeros.
std::string ZipWithInflatingEntry(const std::map<std::string, std::string>& stored, const std::string& bombName,
                                  size_t inflated, uint32_t declared)
{
    std::string out;
    // The central directory grows alongside the entries and is appended after the last one,
    // because its records need the offset of each local header.
    std::string directory;
    uint16_t count = 0;
    const auto add = [&](const std::string& name, const std::string& data, uint16_t flags, uint16_t method,
                         uint32_t crc, uint32_t size, bool descriptor) {
        // Taken before anything is written for this entry, so it points at the start of the local
        // header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        PutLe(out, 0x04034b50, 4);
        PutLe(out, 20, 2);
        PutLe(out, flags, 2);
        PutLe(out, method, 2);
        PutLe(out, 0, 4); // time and date
        // With a descriptor the local header holds zeros for checksum and sizes, and the values
        // follow the data instead.
        PutLe(out, descriptor ? 0 : crc, 4);
        PutLe(out, descriptor ? 0 : data.size(), 4);
        PutLe(out, descriptor ? 0 : size, 4);
        PutLe(out, name.size(), 2);
        PutLe(out, 0, 2);
        out += name;
        out += data;
        if (descriptor)
        {
            // The descriptor has its own mark, then checksum, packed size and unpacked size in
            // that order.
            PutLe(out, 0x08074b50, 4);
            PutLe(out, crc, 4);
            PutLe(out, data.size(), 4);
            PutLe(out, size, 4);
        }
        PutLe(directory, 0x02014b50, 4);
        PutLe(directory, 20, 2);
        PutLe(directory, 20, 2);
        PutLe(directory, flags, 2);
        PutLe(directory, method, 2);
        PutLe(directory, 0, 4);
        // The directory repeats the checksum and sizes even for the entry with a descriptor, so
        // the false size stands in both places.
        PutLe(directory, crc, 4);
        PutLe(directory, data.size(), 4);
        PutLe(directory, size, 4);
        PutLe(directory, name.size(), 2);
        PutLe(directory, 0, 6); // extra, comment, disk
        PutLe(directory, 0, 6); // attributes
        PutLe(directory, offset, 4);
        directory += name;
        ++count;
    };
    for (const auto& [name, content] : stored)
    {
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(content.data(), static_cast<unsigned>(content.size()));
        // Stored entries have no flags and method 0, so the packed and unpacked sizes are both the
        // content's length.
        add(name, content, 0, 0, crc.checksum(), static_cast<uint32_t>(content.size()), false);
    }
    const std::string zeros(inflated, '\0');
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    // The checksum covers all the zeros that really come out. Only the declared size is false, so
    // a checksum mismatch cannot be what stops the entry.
    crc.update(zeros.data(), static_cast<unsigned>(zeros.size()));
    std::ostringstream deflated;
    {
        // Negative window bits give a raw deflate stream without the zlib header, which is what a
        // zip entry holds. 9 is the strongest compression.
        Poco::DeflatingOutputStream deflate(deflated, -15, 9);
        deflate.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        // Writes the final block. Without it the string taken below would be a truncated stream.
        deflate.close();
    }
    // The first 8 is the flag bit that announces a data descriptor, the second 8 is the deflate
    // method.
    add(bombName, deflated.str(), 8, 8, crc.checksum(), declared, true);
    // Read before the directory is appended, since the end record must hold where the directory
    // starts.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    PutLe(out, 0x06054b50, 4);
    PutLe(out, 0, 4);
    // The count is written twice: entries on this disk and entries in total, which are the same
    // for a single file.
    PutLe(out, count, 2);
    PutLe(out, count, 2);
    PutLe(out, directory.size(), 4);
    PutLe(out, directoryOffset, 4);
    PutLe(out, 0, 2);
    return out;
}

// The presets folder is <temp>/resources/preset, where the database lives too.
class PlaylistImport : public testing::Test
{
protected:
    void SetUp() override
    {
        // The resources object is shared by the whole process, so the old folder is kept for
        // TearDown().
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        fs::create_directories(Presets());
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");
        ASSERT_TRUE(browser.Model().OpenDatabase(Presets()));
        // The controller is default constructed and wired by hand. The folder name and the key
        // must mean the same instrument, here number 3 in both forms.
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
        // Archives go to the root of the temporary folder, outside the presets folder, so they
        // never appear in UserFiles().
        const std::string path = (folder.Path() / fileName).string();
        EXPECT_TRUE(zip.WriteToFile(path));
        return path;
    }
    // A playlist folder of the current format: <top>/<top>.json, one song with one preset copy.
    std::map<std::string, std::string> CurrentFormat(const std::string& top, const nlohmann::json& instrumentValue)
    {
        // The instrument is passed as a JSON value rather than a string, so that a test can put a
        // number there.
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
        // The folder u1 on disk, the path in the JSON and the uuid in the JSON all have to agree.
        // The entry ending in a slash is the folder itself and has no content.
        return {{top + "/", ""},
                {top + "/" + top + ".json", json.dump()},
                {top + "/Intro/u1/Song Pad", PresetBytes("Live", "Song Pad")}};
    }
    int Rows() { return browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id"); }
    std::string WriteBytes(const std::string& fileName, const std::string& bytes)
    {
        const fs::path path = folder.Path() / fileName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The user's files beside the database, with their bytes ("/" for a folder).
    std::map<std::string, std::string> UserFiles()
    {
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(Presets()))
        {
            const std::string name = entry.path().lexically_relative(Presets()).generic_string();
            // A match at position 0 means the name starts with presets.db. This also leaves out
            // files SQLite puts beside the database, which may change while the user's files do
            // not.
            if (name.rfind("presets.db", 0) == 0)
                continue;
            // Folders are listed too, so even an empty one left behind makes the trees differ.
            if (entry.is_directory())
                tree[name] = "/";
            else
            {
                std::ifstream in(entry.path(), std::ios::binary);
                tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return tree;
    }
    // Nothing of an import is left beside the presets once it ended.
    void ExpectNoTemporaryFolder()
    {
        // With start position 0, rfind() tests the prefix only, and npos means that the name does
        // not begin with "tmp".
        for (const auto& entry : fs::directory_iterator(Presets()))
            EXPECT_EQ(entry.path().filename().string().rfind("tmp", 0), std::string::npos) << entry.path();
    }

    // Members are destroyed in reverse order. Being first, the folder outlives the browser and its
    // database, and the controller, which points at the browser, goes before it.
    TempFolder folder{"playlistimport"};
    std::string previous;
    std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
    TestSupport::TestBrowserController browser;
    ImportingController controller;
};

} // namespace

TEST_F(PlaylistImport, ARenamedArchiveKeepsItsPlaylistNameAndReachesTheDatabase)
{
    // The archive file is called Other while the folder inside is Live. The inner name decides
    // where the playlist goes, and the difference is only logged.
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
    // An empty folder is enough to make the name count as taken.
    fs::create_directories(Playlists() / "Live");
    ASSERT_TRUE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    const fs::path moved = Playlists() / "Live (1)";
    ASSERT_TRUE(fs::exists(moved / "Live (1).json"));
    // The copied preset does not keep its old id, neither as a folder name here nor in the JSON
    // below.
    EXPECT_FALSE(fs::exists(moved / "Intro" / "u1"));
    std::vector<std::string> ids;
    for (const auto& entry : fs::directory_iterator(moved / "Intro"))
        ids.push_back(entry.path().filename().string());
    ASSERT_EQ(ids.size(), 1u);
    // The id is generated, so only its length can be checked.
    EXPECT_EQ(ids[0].size(), 19u);
    std::ifstream in(moved / "Live (1).json");
    const nlohmann::json json = nlohmann::json::parse(in);
    // The folder on disk and the JSON must carry the same new id, or the entry would no longer
    // lead to its preset.
    EXPECT_EQ(json["songs"][0]["presets"][0]["uuid"], ids[0]);
    EXPECT_EQ(controller.imported, std::vector<std::string>{"Live (1)"});
}

TEST_F(PlaylistImport, RefusedArchivesLeaveNothingBehind)
{
    // The user's own playlist and presets, which no refused archive may touch.
    const fs::path mine = Playlists() / "Mine";
    fs::create_directories(mine / "Intro" / "u9");
    std::ofstream(mine / "Mine.json") << "{\"mine\":true}";
    std::ofstream(mine / "Intro" / "u9" / "My Pad", std::ios::binary) << PresetBytes("Live", "My Pad");
    fs::create_directories(Presets() / instrument / "User" / "Bank");
    std::ofstream(Presets() / instrument / "User" / "Bank" / "Lead") << "lead";
    // Taken once, before any import, and compared after each refused archive.
    const auto user = UserFiles();

    auto slip = CurrentFormat("Live", instrument);
    // Two levels up from a folder inside the presets folder is resources, and from the presets
    // folder itself it is the temporary root. Both places are checked below.
    slip["../../escaped"] = "x";
    auto intoUser = CurrentFormat("Live", instrument);
    // Unpacked below Playlists this would resolve to User/Bank/Lead of the instrument, the very
    // file written above.
    intoUser["Live/../../User/Bank/Lead"] = "replaced";
    auto fileAsFolder = CurrentFormat("Live", instrument);
    // Song Pad is already a file in this archive, so it cannot also be the folder this entry
    // needs.
    fileAsFolder["Live/Intro/u1/Song Pad/inner"] = "x";
    // Two entries of one name: the second would replace the first.
    auto twice = CurrentFormat("Live", instrument);
    // A map cannot hold one key twice, so the second entry gets a different name of the same
    // length, which is patched in the finished archive.
    twice["Live/Intro/u1/Song Paf"] = PresetBytes("Live", "Other");
    std::string twiceBytes;
    {
        std::ifstream in(WriteZip("twice.zip", twice), std::ios::binary);
        twiceBytes.assign(std::istreambuf_iterator<char>(in), {});
        // The name stands in the local header and in the directory, so both are changed. Each pass
        // removes the match it found, which ends the loop. Index 7 is the last letter, and as the
        // length stays the same all offsets remain valid.
        for (size_t at = twiceBytes.find("Song Paf"); at != std::string::npos; at = twiceBytes.find("Song Paf"))
            twiceBytes[at + 7] = 'd';
    }
    const struct
    {
        std::string name;
        std::string archive;
        std::string logged;
    } cases[] = {
        {"wrong", WriteZip("wrong.qlplaylist", CurrentFormat("Live", "Some Other Synth")),
         "Wrong instrument : Some Other Synth | " + instrument},
        {"number", WriteZip("number.qlplaylist", CurrentFormat("Live", 7)), "Invalid Json file"},
        {"slip", WriteZip("slip.qlplaylist", slip), "Couldn't unzip"},
        {"into a user's bank", WriteZip("user.qlplaylist", intoUser), "entry refused"},
        {"a file where a folder must go", WriteZip("file.qlplaylist", fileAsFolder), "Couldn't unzip"},
        {"an entry name twice", WriteBytes("twice.qlplaylist", twiceBytes),
         "entry given twice: Live/Intro/u1/Song Pad"},
        {"nojson", WriteZip("nojson.qlplaylist", {{"Live/", ""}, {"Live/notes.txt", "x"}}),
         "The playlist doesn't contain any JSON file"},
        {"empty", WriteZip("empty.qlplaylist", {}), "Couldn't unzip : "},
    };
    // All cases share one tree and one controller, so something left by one archive would also
    // make the later ones fail.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(controller.Import(c.archive));
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(UserFiles(), user) << "nothing of the user's changed and nothing added";
        EXPECT_FALSE(fs::exists(folder.Path() / "escaped"));
        EXPECT_FALSE(fs::exists(folder.Path() / "resources" / "escaped"));
        ExpectNoTemporaryFolder();
    }
    // No refused archive announced a change or put a row into the database.
    EXPECT_EQ(controller.changed, 0);
    EXPECT_EQ(Rows(), 0);
}

// The size limit counts the bytes written: an entry whose declared size is small but which
// inflates far beyond it is stopped once the limit is passed, and nothing of it stays.
TEST_F(PlaylistImport, AnEntryInflatingBeyondItsDeclaredSizeIsStoppedAtTheLimit)
{
    // 1 << 20 is the 1048576 bytes named in the expected message.
    controller.archiveLimits.maxTotalSize = 1 << 20;
    // Made before the snapshot, so that the folder itself does not count as a difference if the
    // import needs it.
    fs::create_directories(Playlists());
    const auto user = UserFiles();
    const std::string archive =
        WriteBytes("Live.qlplaylist",
                   ZipWithInflatingEntry(CurrentFormat("Live", instrument), "Live/Intro/u1/big", 8u << 20, 100));
    // Guards the premise of the test: 8 MiB of zeros pack into less than 64 KiB, so the archive's
    // own size stays far below the limit of 1 MiB.
    ASSERT_LT(fs::file_size(archive), 64u << 10);
    LogCapture log;
    EXPECT_FALSE(controller.Import(archive));
    EXPECT_TRUE(log.Contains("too large: more than 1048576 bytes unpacked"));
    EXPECT_EQ(UserFiles(), user);
    ExpectNoTemporaryFolder();

    // Within the limit the same kind of entry unpacks.
    controller.archiveLimits.maxTotalSize = 16u << 20;
    // The same archive again: 8 MiB now fits into 16 MiB, and the declared 100 bytes alone are no
    // reason to refuse it. The whole entry is written.
    EXPECT_TRUE(controller.Import(archive));
    EXPECT_EQ(fs::file_size(Playlists() / "Live" / "Intro" / "u1" / "big"), 8u << 20);
}

// Another program holds the database: no row can be written, so the import fails and takes its
// playlist back instead of reporting success with nothing in the database.
TEST_F(PlaylistImport, ABusyDatabaseFailsTheImport)
{
    sqlite3* other = nullptr;
    // A second connection to the same file plays the other program. Its exclusive transaction
    // keeps the browser's connection from writing until the rollback.
    ASSERT_EQ(sqlite3_open((Presets() / "presets.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO Genres (name) VALUES ('held');", nullptr, nullptr, nullptr),
        SQLITE_OK);
    fs::create_directories(Playlists());
    const auto user = UserFiles();
    LogCapture log;
    EXPECT_FALSE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    EXPECT_TRUE(log.Contains("the preset database did not take the presets of"));
    EXPECT_EQ(UserFiles(), user);
    EXPECT_EQ(controller.changed, 0);
    ExpectNoTemporaryFolder();
    // Releases the lock and drops the held row, so the import below meets a free database.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    // Exactly one row: the failed attempt left none behind.
    EXPECT_EQ(Rows(), 1);
}

TEST_F(PlaylistImport, AnUnreadableArchiveThenACleanImport)
{
    const std::string broken = (folder.Path() / "Broken.qlplaylist").string();
    std::ofstream(broken) << "not a zip archive";
    LogCapture log;
    EXPECT_FALSE(controller.Import(broken));
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Couldn't unzip : " + broken));
    ExpectNoTemporaryFolder();

    // The same controller imports again straight away, so a failed unpacking does not leave it
    // marked as busy.
    EXPECT_TRUE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    EXPECT_TRUE(fs::exists(Playlists() / "Live" / "Live.json"));
}

TEST_F(PlaylistImport, AnImportRequestedDuringAnImportIsRefused)
{
    const std::string archive = WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument));
    // Set on the message thread and polled from the task, hence atomic.
    std::atomic<bool> nestedDone{false};
    // Starts as true, so the check at the end passes only if the nested call really ran and
    // returned false.
    bool nested = true;
    controller.whileImporting = [&] {
        // Runs on the task: the nested request arrives through the message loop meanwhile.
        juce::MessageManager::callAsync([&] {
            nested = controller.Import(archive);
            nestedDone = true;
        });
        // Holds the task, and so the outer import, until the nested call has returned. The wait
        // ends after 10000 steps of 1 ms, so a request that never arrives fails the test instead
        // of hanging it.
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
    // Takes the name, so the result is expected under Live (1).
    fs::create_directories(Playlists() / "Live");
    // Covers three cases: Deep Sub has a file in the archive, Missing has none, and the second
    // playlist has no entries at all.
    const std::string xml = R"(<rootnode><playlist name="Set"><preset path="Bass/Deep Sub"/>)"
                            R"(<preset path="Bass/Missing"/></playlist><playlist name="Empty"/></rootnode>)";
    // Presets of the older format lie under Playlist, then the playlist's name, then the path
    // given in the XML.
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
    // The archive itself is good. The failure comes while its presets are processed, so the import
    // also has to take the playlist folder back.
    controller.instrumentKey = "three";
    LogCapture log;
    EXPECT_FALSE(controller.Import(WriteZip("Live.qlplaylist", CurrentFormat("Live", instrument))));
    EXPECT_TRUE(log.Contains("Failed to processPresetsFiles"));
    EXPECT_FALSE(fs::exists(Playlists() / "Live"));
}

TEST(PlaylistArchiveEntries, OnlyRelativeNamesInsideTheFolderPass)
{
    // Two dots matter only when they are a whole path component, so "..c" and "x..y" pass.
    for (const char* good : {"Live/", "Live/Live.json", "a/b/..c", "x..y"})
        EXPECT_TRUE(IsSafePlaylistArchiveEntry(good)) << good;
    // Any ".." component is refused, even in "a/..", which would not leave the folder. A backslash
    // is refused because some platforms read it as a separator.
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/..", "a\\b", ".."})
        EXPECT_FALSE(IsSafePlaylistArchiveEntry(bad)) << bad;
}

namespace
{

// A ZIP64 end record of the given declared size, where the zip reader meets it: at the start
// of the file, or after a stored entry. 229 bytes in all, as the fuzzer's finding.
std::string Zip64EndRecord(uint64_t declared, const std::string& before = std::string())
{
    // The length is given explicitly, as a record may hold zero bytes that would end a C string.
    std::string bytes = before + std::string("PK\x06\x06", 4);
    // The declared size follows the mark as 8 bytes, lowest first.
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>((declared >> (8 * i)) & 0xFF);
    // 4 + 8 + 44 makes the 56 bytes of a complete record. A short file is padded to 229 bytes,
    // while the one with 70000 bytes in front ends at 70056.
    bytes.resize(std::max<size_t>(bytes.size() + 44, 229), '\0');
    return bytes;
}

} // namespace

// A tiny archive whose ZIP64 end record declares gigabytes, or is cut short (the reader would
// take its size from bytes it never read), is refused before the zip reader allocates what it
// declares; one whose record fits the file reads on as before.
TEST(PlaylistArchiveEndRecords, ADeclaredSizeBeyondTheFileIsRefusedBeforeReading)
{
    const fs::path folder = fs::temp_directory_path() / ("qc-zip64-" + std::to_string(::getpid()));
    fs::create_directories(folder / "into");
    // The cut record has 10 bytes: the mark and only 6 of the 8 size bytes. In the last case 100
    // bytes fit into the 229 of the file, so the size check lets it through.
    const struct
    {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"1 GiB at the start", Zip64EndRecord(1ull << 30), true},
        {"2 GiB", Zip64EndRecord(2ull << 30), true},
        {"the largest size", Zip64EndRecord(~0ull), true},
        {"after other bytes", Zip64EndRecord(1ull << 30, std::string(70000, 'x')), true},
        {"a record cut short, its size never read", std::string("PK\x06\x06\0\0\0\0\0\x04", 10), true},
        {"a size the file holds", Zip64EndRecord(100), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path archive = folder / "input.zip";
        // Every case writes to the same path, so the file is emptied first. Otherwise the 10 byte
        // record would keep the tail of the long file before it.
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string first, reason;
        // Unpacking fails in all cases, since even the last file holds no entry. Only the reason
        // tells whether the end record was what stopped it.
        EXPECT_FALSE(UnpackPlaylistArchive(archive, folder / "into", {}, first, reason));
        EXPECT_EQ(reason == "the archive's end record declares more than the file holds", c.refused) << reason;
    }
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(folder, ignored);
}
