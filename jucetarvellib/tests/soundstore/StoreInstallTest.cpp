// The pack descriptor, the samples folder and the installation of a downloaded pack: presets,
// shared files and samples moved into place, refused names and links, a failed copy that keeps
// the sources, and the download requests with their retries.
#include "SoundStoreTestSupport.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"
#include "rest/soundstore/PresetPackFile.h"
#include "rest/soundstore/SoundStore.h"
#include "core/widgets/ManualTimerClock.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace SoundStoreTest
{
namespace
{

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string
// rather than as a failure.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One wrong field rejects the whole descriptor. In the third case the version "1" is good, but
// is_preview is a string, so pack.version stays "unchanged" instead of becoming "1".
TEST(PresetPackDescriptor, ReadsOrLogsInvalid)
{
    TestSupport::TempFolder folder("pack-descriptor");
    const struct
    {
        const char* text;
        bool valid;
        // Expected values, read only when valid is true; an invalid case is compared with the
        // starting values instead.
        const char* version;
        bool preview;
    } cases[] = {
        {R"({"version":"2.1"})", true, "2.1", false},
        {R"({"version":"3","is_preview":true,"other":1})", true, "3", true},
        {R"({"version":"1","is_preview":"yes"})", false, "", false},
        {R"({"is_preview":true})", false, "", false},
        {R"(["version"])", false, "", false},
        {R"({"version":4})", false, "", false},
        {"not json", false, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const fs::path path = folder.Path() / "pack.json";
        WriteText(path, c.text);
        nlohmann::json document;
        // The starting values differ from what the first case expects. Its text has no is_preview,
        // so the expected false shows that a missing key is written as false and does not keep the
        // earlier true.
        JsonData::PresetPack pack{"unchanged", true};
        TestSupport::LogCapture log;
        JsonFile<JsonData::PresetPack>::ParseJsonFile(path, document, pack);
        EXPECT_EQ(pack.version, c.valid ? c.version : "unchanged");
        EXPECT_EQ(pack.is_preview, c.valid ? c.preview : true);
        EXPECT_EQ(log.Contains("PresetPackFile.cpp:"), !c.valid);
        EXPECT_EQ(log.Contains("[INVALID JSON] The json file is not valid " + path.string()), !c.valid);
    }
    TestSupport::LogCapture log;
    // The 5 is a marker: a file that does not exist must leave both the document and the pack
    // alone, and is not logged as invalid JSON.
    nlohmann::json document = 5;
    JsonData::PresetPack pack{"kept", false};
    JsonFile<JsonData::PresetPack>::ParseJsonFile(folder.Path() / "missing.json", document, pack);
    EXPECT_EQ(pack.version, "kept");
    EXPECT_EQ(document, 5);
    EXPECT_FALSE(log.Contains("INVALID"));
}

// Points ProgramData at a temporary folder for the test's life.
class ProgramData
{
public:
    explicit ProgramData(const fs::path& folder)
    {
        // Copied into a string before setenv, which may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, which differs from being set to an empty
        // text.
        if (const char* value = std::getenv("XDG_DATA_HOME"))
            m_previous = value;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // Drops the Resources instance, so that one made under the former folder is not used with
        // the new one.
        Tarvel::Resources::DestroyInstance();
    }
    // Restores the variable or removes it, as it was found, then drops the Resources instance
    // again so that later tests do not keep one made for this folder.
    ~ProgramData()
    {
        if (m_previous.has_value())
            setenv("XDG_DATA_HOME", m_previous->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        Tarvel::Resources::DestroyInstance();
    }

private:
    std::optional<std::string> m_previous;
};

// The steps build on each other and cannot be reordered: first no folder at all, then an empty
// candidate, then a filled fallback beside it, then a filled candidate, which wins again.
TEST(SamplesFolder, CandidateFallbackOrNone)
{
    TestSupport::TempFolder folder("samples-folder");
    ProgramData data(folder.Path());
    const fs::path root = folder.Path() / "Tarvel" / "Samples";
    // The fallback: two levels above the program's folder, "data/sample".
    const fs::path program = GetModuleFilePath();
    // The first parent_path takes off the file name, the other two climb two levels. A program at
    // /b/x/y/test gives /b/data/sample.
    const fs::path fallback = program.parent_path().parent_path().parent_path() / "data" / "sample";
    // A folder already there would change the answers below, so the test stops before it creates
    // anything.
    ASSERT_FALSE(fs::exists(fallback)) << "the build tree holds no samples";
    CLog::GetInstance()->SetCategoryLevel("description", CLog::Info);
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(GetSamplesFolder(""), "");
        EXPECT_TRUE(log.Contains("[CONF] No samples folder defined."));
    }
    fs::create_directories(root);
    EXPECT_EQ(GetSamplesFolder(""), root.string()) << "an empty candidate that exists stays";
    // The Zeta folder inside is what makes the fallback count as filled, while the candidate is
    // still empty.
    fs::create_directories(fallback / "Zeta");
    EXPECT_EQ(GetSamplesFolder(""), fallback.string()) << "an empty candidate gives way to the fallback";
    EXPECT_EQ(GetSamplesFolder("Zeta"), (fallback / "Zeta").string());
    WriteText(root / "Zeta" / "a.wav", "x");
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(GetSamplesFolder(""), root.string());
        EXPECT_TRUE(log.Contains("[CONF] Samples located on " + root.string()));
    }
    EXPECT_EQ(GetSamplesFolder("Zeta"), (root / "Zeta").string());
    // A name that climbs out of the samples folder gives an empty path, even though the plain name
    // is found just above.
    EXPECT_EQ(GetSamplesFolder("../Zeta"), "");
    // The fallback lies beside the program and not in the temporary folder, so nothing else would
    // remove it. Left behind, it would fail the assertion at the start of the next run.
    fs::remove_all(fallback.parent_path());
    EXPECT_EQ(SharedFolderName(), fs::path("Shared"));
}

// Keeps the folders an install writes to inside the temporary folder: samples go to
// data/Tarvel/Samples and shared files to Shared. Unpack puts a download where the store looks for
// it, in place of a real transfer.
class Install : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        data = std::make_unique<ProgramData>(folder.Path() / "data");
        // One file makes the samples folder non-empty, so it is chosen whether or not a fallback
        // folder exists beside the program.
        WriteText(folder.Path() / "data" / "Tarvel" / "Samples" / "readme", "samples");
        page = std::make_unique<SoundStore>("Store", *store);
        store->AttachStore(page.get());
        store->LoadPacks();
        // Must be the folder the store itself uses for this pack; RejectedDownloadsRetryThenClear
        // compares it with the destination the store asks for.
        download = store->temporaryFolder / "Zeta";
    }
    void TearDown() override
    {
        page.reset();
        // Puts the environment back while the temporary folder's fixture is still set up.
        data.reset();
        StoreFixture::TearDown();
    }
    // An unpacked download of Zeta: its descriptor and presets, shared files and samples.
    void Unpack(bool preview = false)
    {
        // Only writes files and clears nothing. A test that has altered the download removes the
        // folder before it unpacks again, or the altered entries would stay.
        WriteText(download / "Presets" / "Zeta.json",
                  preview ? R"({"version":"1","is_preview":true})" : R"({"version":"1"})");
        WriteText(download / "Presets" / "Old Synth" / "Zeta" / "p1", "one");
        WriteText(download / "Presets" / "New Synth" / "Zeta" / "p2", "two");
        WriteText(download / "Shared" / "Zeta" / "s.txt", "shared");
        WriteText(download / "Samples" / "Zeta" / "a.wav", "wave");
    }

    std::unique_ptr<SoundStore> page;
    std::unique_ptr<ProgramData> data;
    fs::path download;
};

TEST_F(Install, DeprecatedFolderSharedAndSamplesGoIntoPlace)
{
    // The pair is the old folder name and the one that replaces it. The pack's p1 lies under Old
    // Synth and p2 under New Synth, and both must end up under New Synth.
    store->deprecatedInstruments[0] = {"Old Synth", "New Synth"};
    Unpack();
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(fs::exists(presetsRoot / "Zeta.json"));
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p1")) << "the deprecated folder's presets moved";
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p2"));
    EXPECT_FALSE(fs::exists(presetsRoot / "Old Synth"));
    EXPECT_TRUE(fs::exists(folder.Path() / "Shared" / "Zeta" / "s.txt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "data" / "Tarvel" / "Samples" / "Zeta" / "a.wav"));
    // A successful install uses up the download, so installing again needs a new Unpack.
    for (const char* part : {"Presets", "Shared", "Samples"})
        EXPECT_FALSE(fs::exists(download / part)) << part;
    EXPECT_EQ(manager.events, std::vector<std::string>{"Store/Install Pack/Zeta"});
    EXPECT_NE(store->packStates[103], Pending);
    EXPECT_TRUE(manager.requests.empty()) << "nothing downloaded";
}

TEST_F(Install, LinksAndEscapingNamesAreRefused)
{
    const fs::path outside = folder.Path() / "outside";
    WriteText(outside / "keep", "keep");
    // A pack name that is not one path component: nothing is read, written or requested.
    WriteText(store->temporaryFolder / "x" / "Presets" / "x.json", R"({"version":"1"})");
    EXPECT_FALSE(store->InstallDownloadedPack("../x"));
    EXPECT_FALSE(store->IsPackExtracted("../downloads/x"));
    // One retry is allowed here, yet no request is made: the name is refused before the manager is
    // asked, and the pack is not marked as pending.
    store->DownloadPack(103, "../x", 1);
    EXPECT_TRUE(manager.requests.empty());
    EXPECT_NE(store->packStates[103], Pending);

    // A link among the downloaded presets, and a link in place of a target folder.
    Unpack();
    fs::create_directory_symlink(outside, download / "Presets" / "Evil");
    // The link alone refuses the pack; the rest of the download is the one that installs in the
    // other tests.
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    EXPECT_TRUE(fs::exists(download / "Presets" / "Zeta.json")) << "the sources stay";
    EXPECT_FALSE(fs::exists(presetsRoot / "Evil"));
    fs::remove(download / "Presets" / "Evil");
    fs::remove_all(presetsRoot / "New Synth"); // the first attempt's copies
    fs::create_directory_symlink(outside, presetsRoot / "New Synth");
    // Now the pack is good and the target is a link. Following it would put p2 into the outside
    // folder, so the listing below must hold the keep file and nothing else.
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), fs::directory_iterator()),
              std::vector<fs::path>{outside / "keep"})
        << "nothing written through the link";
    EXPECT_TRUE(fs::exists(download / "Presets" / "New Synth" / "Zeta" / "p2"));
}

TEST_F(Install, AFailedCopyKeepsTheSources)
{
    Unpack();
    // A named pipe is neither a file, a folder nor a link, so the install must fail on it whatever
    // rights the test runs with. If it cannot be made, the rest would test nothing.
    ASSERT_EQ(mkfifo((download / "Presets" / "New Synth" / "Zeta" / "pipe").c_str(), 0600), 0);
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(fs::exists(download / "Presets" / "New Synth" / "Zeta" / "p2"));
    EXPECT_TRUE(fs::exists(download / "Samples" / "Zeta" / "a.wav"));
    EXPECT_FALSE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "pipe"));
    // The install event is reported for a finished install, so a failed one must leave the list
    // empty.
    EXPECT_TRUE(manager.events.empty());
    EXPECT_EQ(store->packStates[103], Installable) << "not left pending";

    // A folder never replaces a file of its name; a folder merges into an existing one.
    WriteText(folder.Path() / "src" / "a" / "b", "b");
    WriteText(folder.Path() / "dst" / "a", "file");
    WriteText(folder.Path() / "dst2" / "a" / "c", "c");
    // CopyTree puts the source under the target folder by its own name, so src/a goes to dst/a.
    // That is a file here and the copy is refused; in dst2 it is a folder, which gains b and keeps
    // c.
    EXPECT_FALSE(store->CopyTree(folder.Path() / "src" / "a", folder.Path() / "dst"));
    EXPECT_EQ(ReadText(folder.Path() / "dst" / "a"), "file");
    EXPECT_TRUE(store->CopyTree(folder.Path() / "src" / "a", folder.Path() / "dst2"));
    EXPECT_TRUE(fs::exists(folder.Path() / "dst2" / "a" / "b"));
    EXPECT_TRUE(fs::exists(folder.Path() / "dst2" / "a" / "c"));
}

// Every file and folder below root, with its bytes ("/" for a folder, "->" for a link); the
// database, which the store's queries write, is compared by the caller where it matters.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip)
{
    // Sorted by path, so two snapshots compare equal whatever order the folders are read in.
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path() == skip)
        {
            // Without this the loop's next step would go down into the skipped folder and record
            // its contents.
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = it->path().lexically_relative(root).generic_string();
        // A test for the start of the name, which also leaves out files that SQLite keeps beside
        // the database, such as presets.db-journal. It applies at any depth, in a download as
        // well.
        if (it->path().filename().string().rfind("presets.db", 0) == 0)
            continue;
        // Asked before is_directory, which follows links and would record a link to a folder as a
        // plain folder. The iterator itself does not go into linked folders.
        if (it->is_symlink())
            tree[name] = "->";
        else if (it->is_directory())
            tree[name] = "/";
        else
            tree[name] = ReadText(it->path());
    }
    return tree;
}

// Hostile packs against a user's presets, playlists, database, shared files and samples: each
// is refused as a whole, leaves every file of the user as it was and adds nothing.
TEST_F(Install, HostilePacksLeaveTheUsersFilesAsTheyWere)
{
    const fs::path samples = folder.Path() / "data" / "Tarvel" / "Samples";
    WriteText(presetsRoot / "New Synth" / "User" / "Mine" / "My Preset", "my preset");
    WriteText(presetsRoot / "New Synth" / "Playlists" / "Set" / "Set.json", "{}");
    WriteText(folder.Path() / "Shared" / "images" / "mine.png", "png");
    WriteText(samples / "Mine" / "s.wav", "my wave");
    const fs::path outside = folder.Path() / "outside";
    WriteText(outside / "keep", "keep");

    // Each add receives the download folder after a normal Unpack and changes one thing, so the
    // refusal can be put down to that change alone.
    const struct
    {
        const char* name;
        std::function<void(const fs::path& pack)> add;
    } cases[] = {
        {"a file named like the user's instrument folder",
         [](const fs::path& pack) {
             // The folder has to go first, because a file cannot be written at a path where a
             // folder stands.
             fs::remove_all(pack / "Presets" / "New Synth");
             WriteText(pack / "Presets" / "New Synth", "x");
         }},
        {"the database", [](const fs::path& pack) { WriteText(pack / "Presets" / "presets.db", "x"); }},
        {"a user's preset",
         [](const fs::path& pack) { WriteText(pack / "Presets" / "New Synth" / "User" / "Mine" / "My Preset", "x"); }},
        {"a new file in a user's bank",
         [](const fs::path& pack) { WriteText(pack / "Presets" / "New Synth" / "User" / "Mine" / "Extra", "x"); }},
        {"a file in place of the Playlists folder",
         [](const fs::path& pack) { WriteText(pack / "Presets" / "New Synth" / "Playlists", "x"); }},
        {"a playlist",
         [](const fs::path& pack) { WriteText(pack / "Presets" / "Other" / "Playlists" / "Set.json", "x"); }},
        {"a file at the top of the presets folder",
         [](const fs::path& pack) { WriteText(pack / "Presets" / "notes.txt", "x"); }},
        {"a file in place of a samples folder",
         [](const fs::path& pack) { WriteText(pack / "Samples" / "Mine", "x"); }},
        {"a user's sample", [](const fs::path& pack) { WriteText(pack / "Samples" / "Mine" / "s.wav", "other"); }},
        {"a file where a shared folder lies", [](const fs::path& pack) { WriteText(pack / "Shared" / "images", "x"); }},
        {"a folder where a shared file lies",
         [](const fs::path& pack) { WriteText(pack / "Shared" / "images" / "mine.png" / "x", "x"); }},
        {"a link among the presets",
         [&outside](const fs::path& pack) {
             // Captures the path by reference, which holds because the cases are used up within
             // this test.
             fs::create_directory_symlink(outside, pack / "Presets" / "New Synth" / "Zeta" / "link");
         }},
    };
    // Taken once, before the first case, so whatever one case leaves behind also shows in those
    // after it. The download folder is skipped because each case rebuilds it.
    const auto user = Snapshot(folder.Path(), store->temporaryFolder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(download);
        Unpack();
        c.add(download);
        // Taken after the change, so the added entry must still be there once the install is
        // refused.
        const auto pack = Snapshot(download, {});
        TestSupport::LogCapture log;
        EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
        EXPECT_TRUE(log.Contains("Error when installing downloaded preset pack:"));
        EXPECT_EQ(Snapshot(folder.Path(), store->temporaryFolder), user) << "nothing removed, replaced or added";
        EXPECT_EQ(Snapshot(download, {}), pack) << "the download stays for another try";
    }
    // Snapshot leaves the database out, so its header is checked here. The explicit length keeps
    // the closing zero byte: 15 characters and the zero make 16.
    EXPECT_EQ(ReadText(presetsRoot / "presets.db").substr(0, 16), std::string("SQLite format 3\0", 16))
        << "the database is still the user's";
    // The last case's download, the one with the link, is still in place. The full install path
    // must refuse it too, report no event and leave the pack installable.
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(manager.events.empty());
    EXPECT_EQ(store->packStates[103], Installable);

    // The same pack again, over the files it installed before: the same bytes are no conflict.
    fs::remove_all(download);
    Unpack();
    ASSERT_TRUE(store->InstallDownloadedPack("Zeta"));
    // Without its descriptor the pack no longer counts as installed, but its other files are still
    // there for the second install to meet.
    fs::remove(presetsRoot / "Zeta.json");
    Unpack();
    EXPECT_TRUE(store->InstallDownloadedPack("Zeta"));
    EXPECT_EQ(ReadText(presetsRoot / "New Synth" / "User" / "Mine" / "My Preset"), "my preset");
}

// A copy that fails once files are in place takes them back, and the descriptor never lands.
TEST_F(Install, AnInstallThatFailsPartWayTakesItsFilesBack)
{
    // A samples folder where nothing can be made, whatever the rights of the test.
    const fs::path samples = folder.Path() / "data" / "Tarvel" / "Samples";
    // The folder exists only on systems with a Linux-style /proc, so elsewhere the test is skipped
    // and not failed.
    if (!fs::is_directory("/proc/sys"))
        GTEST_SKIP() << "no /proc/sys";
    fs::remove_all(samples);
    // The samples folder itself becomes the link, so the presets and shared files have good
    // targets and only the samples cannot be written.
    fs::create_directory_symlink("/proc/sys", samples);
    WriteText(presetsRoot / "New Synth" / "User" / "Mine" / "My Preset", "my preset");
    // Taken after the link is made, so the link belongs to the expected state. It is recorded as
    // "->" and not entered, so nothing of /proc/sys is read.
    const auto user = Snapshot(folder.Path(), store->temporaryFolder);
    Unpack();
    TestSupport::LogCapture log;
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    EXPECT_TRUE(log.Contains("cannot write"));
    // Equal snapshots mean that no preset, shared file or folder made on the way is left, and no
    // Zeta.json either.
    EXPECT_EQ(Snapshot(folder.Path(), store->temporaryFolder), user);
    EXPECT_TRUE(fs::exists(download / "Presets" / "Zeta.json"));
}

TEST_F(Install, RejectedDownloadsRetryThenClear)
{
    // Time moves only through Advance, so the retry is tested without waiting.
    ManualTimerClock clock;
    store->SetTimerClock(&clock);
    // One retry is allowed and no hook accepts the download. The first request fails, the status
    // stays 1 and a 500 ms timer starts; when it fires, the second request fails with no retry
    // left, and the status goes to 0.
    store->DownloadPack(103, "Zeta", 1);
    EXPECT_EQ(manager.requests, std::vector<std::string>{"103 "});
    EXPECT_EQ(manager.lastDestination, download.string());
    EXPECT_EQ(store->GetDownloadStatus(103), 1);
    EXPECT_EQ(store->TimerIntervalMs(SoundStoreController::kRetryTimer), 500);
    EXPECT_EQ(store->packStates[103], Pending);
    clock.Advance(500);
    EXPECT_EQ(manager.requests.size(), 2u) << "the retry with none left";
    EXPECT_FALSE(store->IsTimerOn(SoundStoreController::kRetryTimer));
    EXPECT_EQ(store->GetDownloadStatus(103), 0);
    EXPECT_EQ(store->packStates[103], Installable);

    // An unpacked preview asks for the samples; a running download blocks another install.
    Unpack(true);
    // Accepts the request and writes nothing, like a host whose transfer is still running. The
    // status therefore stays 1 although no retry is allowed.
    manager.download = [](int32_t, const std::string&) { return true; };
    store->DownloadPack(103, "Zeta", 0);
    EXPECT_EQ(manager.requests.back(), "103 samples");
    EXPECT_EQ(store->GetDownloadStatus(103), 1);
    const size_t requests = manager.requests.size();
    // With the status at 1 this call must neither ask again nor install the preview already
    // unpacked; the descriptor checked below is still in the download.
    store->InstallPack(103, "Zeta");
    EXPECT_EQ(manager.requests.size(), requests);
    EXPECT_TRUE(fs::exists(download / "Presets" / "Zeta.json"));
    // The clock is local to this test and the store lives on into TearDown, so the store must let
    // go of it first.
    store->SetTimerClock(nullptr);
}

// The pack page's Install on a pack not downloaded yet asks for it; once the host has it in
// the download folder, the page installs it.
TEST_F(Install, ThePackPageInstallsAPackItHasNotDownloaded)
{
    // Accepts without delivering anything; the Unpack further down plays the host's part.
    manager.download = [](int32_t, const std::string&) { return true; };
    store->ShowPackPage("Zeta");
    ASSERT_EQ(store->packStates[103], Installable);
    store->OnPackPageAction();
    EXPECT_EQ(manager.requests, std::vector<std::string>{"103 "});
    EXPECT_EQ(store->pageState, Downloading);
    EXPECT_FALSE(fs::exists(presetsRoot / "Zeta.json"));
    Unpack();
    // The status is cleared before the page checks its files, because a download still marked as
    // running blocks an install.
    store->SetDownloadStatus(103, 0);
    store->SetPageState(CheckFiles);
    // One call takes the page from CheckFiles through the install to InstallFinished, without a
    // second request.
    store->ProcessPackPage();
    EXPECT_TRUE(fs::exists(presetsRoot / "Zeta.json"));
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p2"));
    EXPECT_EQ(store->pageState, InstallFinished);
    EXPECT_EQ(manager.requests.size(), 1u);
}

// A changed pack installs again: the files the store installed and the user left as they were
// take the new version; one the user changed is kept and named; a file the store never
// installed still refuses the install, with nothing of it done.
TEST_F(Install, AChangedPackReplacesTheStoresOwnFilesAndKeepsTheUsersChanges)
{
    // No deprecated folder is set here, so p1 stays under Old Synth, unlike in
    // DeprecatedFolderSharedAndSamplesGoIntoPlace.
    Unpack();
    ASSERT_TRUE(store->InstallDownloadedPack("Zeta"));
    const fs::path p1 = presetsRoot / "Old Synth" / "Zeta" / "p1";
    const fs::path p2 = presetsRoot / "New Synth" / "Zeta" / "p2";
    const fs::path shared = folder.Path() / "Shared" / "Zeta" / "s.txt";
    ASSERT_EQ(ReadText(p1), "one");
    // From here p2 differs from what the store installed, while p1 and the shared file are still
    // as installed. That difference decides which files the next version may replace.
    WriteText(p2, "my edit");

    // Rebuilds the whole download, since a successful install has moved the earlier one away.
    // Callers may overwrite single files afterwards to make a later version.
    const auto versionTwo = [&] {
        fs::remove_all(download);
        Unpack();
        WriteText(download / "Presets" / "Zeta.json", R"({"version":"2"})");
        WriteText(download / "Presets" / "Old Synth" / "Zeta" / "p1", "one v2");
        WriteText(download / "Presets" / "New Synth" / "Zeta" / "p2", "two v2");
        WriteText(download / "Shared" / "Zeta" / "s.txt", "shared v2");
    };
    versionTwo();
    ASSERT_TRUE(store->InstallDownloadedPack("Zeta"));
    EXPECT_EQ(ReadText(p1), "one v2");
    EXPECT_EQ(ReadText(shared), "shared v2");
    EXPECT_EQ(ReadText(p2), "my edit");
    // A kept file does not fail the install: the call above returns true, p2 is named here by its
    // normalized path, and the descriptor still moves to version 2.
    EXPECT_EQ(store->GetKeptFiles(), std::vector<std::string>{p2.lexically_normal().string()});
    EXPECT_EQ(ReadText(presetsRoot / "Zeta.json"), R"({"version":"2"})");

    // The user's own file where a later version puts one of its own.
    WriteText(presetsRoot / "New Synth" / "Zeta" / "p3", "mine");
    versionTwo();
    // A change that would be accepted by itself. Packed together with the refused p3, it shows
    // whether a refusal holds back the whole pack.
    WriteText(download / "Presets" / "Old Synth" / "Zeta" / "p1", "one v3");
    WriteText(download / "Presets" / "New Synth" / "Zeta" / "p3", "theirs");
    TestSupport::LogCapture log;
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    // Unlike the edited p2, p3 was never installed by the store, so it is a conflict that names
    // the file and not one that is kept and passed over.
    EXPECT_TRUE(log.Contains("would replace " + (presetsRoot / "New Synth" / "Zeta" / "p3").string()));
    EXPECT_EQ(ReadText(presetsRoot / "New Synth" / "Zeta" / "p3"), "mine");
    // Still the second version's text: the conflict over p3 stopped the install before "one v3"
    // could take its place.
    EXPECT_EQ(ReadText(p1), "one v2") << "a refused install replaced a file";
}

} // namespace
} // namespace SoundStoreTest
