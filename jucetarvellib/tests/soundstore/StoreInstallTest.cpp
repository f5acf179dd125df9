// The pack descriptor, the samples folder and the installation of a downloaded pack: presets,
// shared files and samples moved into place, refused names and links, a failed copy that keeps
// the sources, and the download requests with their retries.
#include "SoundStoreTestSupport.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"
#include "soundstore/PresetPackFile.h"
#include "soundstore/SoundStore.h"
#include "widgets/ManualTimerClock.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sys/stat.h>

namespace SoundStoreTest
{
namespace
{

TEST(PresetPackDescriptor, ReadsOrLogsInvalid)
{
    TestSupport::TempFolder folder("pack-descriptor");
    const struct
    {
        const char* text;
        bool valid;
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
        JsonData::PresetPack pack{"unchanged", true};
        TestSupport::LogCapture log;
        JsonFile<JsonData::PresetPack>::ParseJsonFile(path, document, pack);
        EXPECT_EQ(pack.version, c.valid ? c.version : "unchanged");
        EXPECT_EQ(pack.is_preview, c.valid ? c.preview : true);
        EXPECT_EQ(log.Contains("PresetPackFile.cpp:"), !c.valid);
        EXPECT_EQ(log.Contains("[INVALID JSON] The json file is not valid " + path.string()), !c.valid);
    }
    TestSupport::LogCapture log;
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
        if (const char* value = std::getenv("XDG_DATA_HOME"))
            m_previous = value;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        Tarvel::Resources::DestroyInstance();
    }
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

TEST(SamplesFolder, CandidateFallbackOrNone)
{
    TestSupport::TempFolder folder("samples-folder");
    ProgramData data(folder.Path());
    const fs::path root = folder.Path() / "Tarvel" / "Samples";
    // The fallback: two levels above the program's folder, "data/sample".
    const fs::path program = GetModuleFilePath();
    const fs::path fallback = program.parent_path().parent_path().parent_path() / "data" / "sample";
    ASSERT_FALSE(fs::exists(fallback)) << "the build tree holds no samples";
    CLog::GetInstance()->SetCategoryLevel("description", CLog::Info);
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(GetSamplesFolder(""), "");
        EXPECT_TRUE(log.Contains("[CONF] No samples folder defined."));
    }
    fs::create_directories(root);
    EXPECT_EQ(GetSamplesFolder(""), root.string()) << "an empty candidate that exists stays";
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
    EXPECT_EQ(GetSamplesFolder("../Zeta"), "");
    fs::remove_all(fallback.parent_path());
    EXPECT_EQ(SharedFolderName(), fs::path("Shared"));
}

class Install : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        data = std::make_unique<ProgramData>(folder.Path() / "data");
        WriteText(folder.Path() / "data" / "Tarvel" / "Samples" / "readme", "samples");
        page = std::make_unique<SoundStore>("Store", *store);
        store->AttachStore(page.get());
        store->LoadPacks();
        download = store->temporaryFolder / "Zeta";
    }
    void TearDown() override
    {
        page.reset();
        data.reset();
        StoreFixture::TearDown();
    }
    // An unpacked download of Zeta: its descriptor and presets, shared files and samples.
    void Unpack(bool preview = false)
    {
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
    store->deprecatedInstruments[0] = {"Old Synth", "New Synth"};
    Unpack();
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(fs::exists(presetsRoot / "Zeta.json"));
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p1")) << "the deprecated folder's presets moved";
    EXPECT_TRUE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "p2"));
    EXPECT_FALSE(fs::exists(presetsRoot / "Old Synth"));
    EXPECT_TRUE(fs::exists(folder.Path() / "Shared" / "Zeta" / "s.txt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "data" / "Tarvel" / "Samples" / "Zeta" / "a.wav"));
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
    store->DownloadPack(103, "../x", 1);
    EXPECT_TRUE(manager.requests.empty());
    EXPECT_NE(store->packStates[103], Pending);

    // A link among the downloaded presets, and a link in place of a target folder.
    Unpack();
    fs::create_directory_symlink(outside, download / "Presets" / "Evil");
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    EXPECT_TRUE(fs::exists(download / "Presets" / "Zeta.json")) << "the sources stay";
    EXPECT_FALSE(fs::exists(presetsRoot / "Evil"));
    fs::remove(download / "Presets" / "Evil");
    fs::remove_all(presetsRoot / "New Synth"); // the first attempt's copies
    fs::create_directory_symlink(outside, presetsRoot / "New Synth");
    EXPECT_FALSE(store->InstallDownloadedPack("Zeta"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), fs::directory_iterator()),
              std::vector<fs::path>{outside / "keep"})
        << "nothing written through the link";
    EXPECT_TRUE(fs::exists(download / "Presets" / "New Synth" / "Zeta" / "p2"));
}

TEST_F(Install, AFailedCopyKeepsTheSources)
{
    Unpack();
    ASSERT_EQ(mkfifo((download / "Presets" / "New Synth" / "Zeta" / "pipe").c_str(), 0600), 0);
    store->InstallPack(103, "Zeta");
    EXPECT_TRUE(fs::exists(download / "Presets" / "New Synth" / "Zeta" / "p2"));
    EXPECT_TRUE(fs::exists(download / "Samples" / "Zeta" / "a.wav"));
    EXPECT_FALSE(fs::exists(presetsRoot / "New Synth" / "Zeta" / "pipe"));
    EXPECT_TRUE(manager.events.empty());
    EXPECT_EQ(store->packStates[103], Installable) << "not left pending";

    // A file replaced by a folder of that name, a folder merged into an existing one.
    WriteText(folder.Path() / "src" / "a" / "b", "b");
    WriteText(folder.Path() / "dst" / "a", "file");
    WriteText(folder.Path() / "dst2" / "a" / "c", "c");
    EXPECT_TRUE(store->CopyTree(folder.Path() / "src" / "a", folder.Path() / "dst"));
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "dst" / "a" / "b"));
    EXPECT_TRUE(store->CopyTree(folder.Path() / "src" / "a", folder.Path() / "dst2"));
    EXPECT_TRUE(fs::exists(folder.Path() / "dst2" / "a" / "b"));
    EXPECT_TRUE(fs::exists(folder.Path() / "dst2" / "a" / "c"));
}

TEST_F(Install, RejectedDownloadsRetryThenClear)
{
    ManualTimerClock clock;
    store->SetTimerClock(&clock);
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
    manager.download = [](int32_t, const std::string&) { return true; };
    store->DownloadPack(103, "Zeta", 0);
    EXPECT_EQ(manager.requests.back(), "103 samples");
    EXPECT_EQ(store->GetDownloadStatus(103), 1);
    const size_t requests = manager.requests.size();
    store->InstallPack(103, "Zeta");
    EXPECT_EQ(manager.requests.size(), requests);
    EXPECT_TRUE(fs::exists(download / "Presets" / "Zeta.json"));
    store->SetTimerClock(nullptr);
}

} // namespace
} // namespace SoundStoreTest
