// A firmware update from a file as a user makes it: SETTINGS, UPDATE FROM FILE, the path typed
// into the file chooser, the confirmation, and the simulated QL4 flashed, gone and back with
// its new firmware; a broken package is refused before anything reaches the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Poco/DigestEngine.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/SHA2Engine.h>
#include <Poco/URI.h>

#include "LocalHttpsServer.h"
#include "ZipFile.h"
#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kFirmwareProgramSerial = "QL4X240117";
constexpr const char* kFirmwareProgramScenario = R"({"reenumerate_delay_ms": 0,
    "dfu": {"init_ms": 50, "enter_ms": 100, "bytes_per_ms": 64, "leave_ms": 200},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"}]})";
constexpr auto kFirmwareProgramStartLimit = 90s;

// Window pixels at the first size (half the description's): the settings panel's origin is
// at (250, 188) in the unit's area.
constexpr int kFirmwareProgramSettingsX = 939, kFirmwareProgramSettingsY = 68;  // SETTINGS tab
constexpr int kFirmwareProgramFromFileX = 499, kFirmwareProgramFromFileY = 346; // UPDATE FROM FILE
constexpr int kFirmwareProgramVersionX = 460, kFirmwareProgramVersionY = 300;   // "Firmware Version"
constexpr int kFirmwareProgramVersionW = 100, kFirmwareProgramVersionH = 24;
constexpr int kFirmwareProgramStatusX = 266, kFirmwareProgramStatusY = 383; // "Upgrade Status"
constexpr int kFirmwareProgramStatusW = 468, kFirmwareProgramStatusH = 23;
constexpr int kFirmwareProgramMuteX = 278, kFirmwareProgramMuteY = 314; // the main mix's first mute
constexpr long kFirmwareProgramButtonColour = 0x2A2E35;
constexpr long kFirmwareProgramPanelColour = 0x1E2126;
constexpr long kFirmwareProgramTextColour = 0xE6E8EB;
constexpr long kFirmwareProgramAwayColour = 0x15171A; // the away page ("Please connect your ...")

int FirmwareProgramTextPixels(const std::vector<long>& pixels)
{
    int count = 0;
    for (const long pixel : pixels)
        count += NearColour(pixel, kFirmwareProgramTextColour, 40) ? 1 : 0;
    return count;
}

// The simulated firmware takes its revision from the "QCFW" header of the image.
std::string FirmwareProgramPackage(const fs::path& path, uint16_t revision, bool withImage,
                                   const std::string& product = "0xAF70")
{
    std::string image(6000, '\x5A');
    image.replace(0, 4, "QCFW");
    image[4] = static_cast<char>(revision & 0xFF);
    image[5] = static_cast<char>(revision >> 8);
    Tarvel::zip::ZipFile zip;
    std::istringstream info(R"({"version_number": "1.3.5", "productid": ")" + product + R"(",
        "images": [{"image_num": 0, "file_name": "app.bin", "kind": "FW"}]})");
    std::istringstream bytes(image);
    EXPECT_TRUE(zip.AddFile("info.json", info));
    if (withImage)
    {
        EXPECT_TRUE(zip.AddFile("app.bin", bytes));
    }
    EXPECT_TRUE(zip.WriteToFile(path.string()));
    return path.string();
}

size_t FirmwareProgramCalls(const char* call)
{
    size_t count = 0;
    const uint32_t total = qcsim_log_count();
    for (uint32_t i = 0; i < total; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.call) == call)
            ++count;
    }
    return count;
}

uint16_t FirmwareProgramRevision()
{
    qcsim_device_info info{};
    EXPECT_EQ(qcsim_device_find(kFirmwareProgramSerial, &info), QCSIM_OK);
    return info.revision;
}

class FirmwareUpdateProgramTest : public ConsoleProgramFixture
{
protected:
    // The socket by its path: this process's driver library keeps one client per value, and
    // another suite's daemon may have been the default one.
    static void SetUpTestSuite() { StartSuiteDaemon("qc-fw-run", "Tarvel/qcsim"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SetUpConsoleWorld(
            "qc-fw", "LogInRelease 1\nLogOutputColors 0\ninit notice\nusb notice\nupdate_manager info\n", scenario));
        if (!updateService.empty())
        {
            const fs::path settings = root / "config/Tarvel/Quillet Console";
            fs::create_directories(settings);
            std::ofstream(settings / "update.json") << R"({"server": ")" << updateService << R"("})";
        }
        ASSERT_NO_FATAL_FAILURE(RunWindowManager());
        if (startsOnTheMixer)
            window = StartConsole(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour, {},
                                  kFirmwareProgramStartLimit);
        else
            window = OpenConsole({}, kFirmwareProgramStartLimit);
        ASSERT_NE(window, 0u) << Output();
    }

    bool Shows(int px, int py, long colour) { return NearColour(x.PixelAt(window, px, py), colour); }

    void OpenSettings()
    {
        x.Click(window, kFirmwareProgramSettingsX, kFirmwareProgramSettingsY);
        ASSERT_TRUE(WaitUntil([&] { return Shows(300, 480, kFirmwareProgramPanelColour); }, 10s)) << "no settings";
    }

    std::vector<long> VersionPixels()
    {
        return x.Pixels(window, kFirmwareProgramVersionX, kFirmwareProgramVersionY, kFirmwareProgramVersionW,
                        kFirmwareProgramVersionH);
    }
    std::vector<long> StatusPixels()
    {
        return x.Pixels(window, kFirmwareProgramStatusX, kFirmwareProgramStatusY, kFirmwareProgramStatusW,
                        kFirmwareProgramStatusH);
    }

    // UPDATE FROM FILE, then the path typed into the file chooser.
    void ChooseFile(const std::string& path)
    {
        x.Click(window, kFirmwareProgramFromFileX, kFirmwareProgramFromFileY);
        const Window chooser = WaitForTitledWindow("Select your Firmware File", 20s);
        ASSERT_NE(chooser, 0u) << "no file chooser\n" << Output();
        // The keys go where the focus is: to the chooser once the window manager has given it
        // the focus the console asks for as the chooser appears.
        ASSERT_TRUE(WaitUntil([&] { return x.HasFocus(chooser); }, 20s))
            << "the chooser does not have the keyboard focus\n"
            << Output();
        int width = 0;
        int height = 0;
        ASSERT_TRUE(x.Size(chooser, width, height));
        // The file name box runs along the bottom, above the buttons.
        x.Click(chooser, width / 2, height - 62);
        ASSERT_TRUE(x.TypeText(path)) << "no key for a character of " << path;
        x.Key(chooser, "Return");
        x.Key(chooser, "Return");
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Select your Firmware File").empty(); }, 10s))
            << "the chooser stays";
    }

    // The unit's status words: some text where "Upgrade Status" shows.
    bool StatusSaysSomething() { return FirmwareProgramTextPixels(StatusPixels()) > 20; }

    // The confirmation, answered "Update".
    void ConfirmUpdate()
    {
        const Window question = WaitForTitledWindow("Firmware Update", 20s);
        ASSERT_NE(question, 0u) << "no confirmation\n" << Output();
        int width = 0;
        int height = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (!x.Size(question, width, height))
                    return false;
                const int border = std::max(0, (width - 600) / 2);
                x.Click(question, border + 440, height - border - 16);
                return WaitUntil([&] { return x.FindWindows("Firmware Update").empty(); }, 2s);
            },
            10s))
            << "the question stays";
    }

    const char* scenario = kFirmwareProgramScenario;
    std::string updateService;    // written as the update service's address when set
    bool startsOnTheMixer = true; // false: a question may cover the mixer as the unit opens
    Window window = 0;
};

TEST_F(FirmwareUpdateProgramTest, APackageFromAFileIsFlashedAndTheNewVersionShows)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramTextPixels(VersionPixels()) > 5; }, 10s)) << "no version shown";
    const std::vector<long> before = VersionPixels();
    qcsim_log_clear();

    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NE(WaitForTitledWindow("Firmware Update", 20s), 0u) << "no confirmation\n" << Output();
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 0u) << "flashed before the confirmation";
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());

    EXPECT_TRUE(WaitUntil([&] { return FirmwareProgramCalls("StartDfuDownload") == 1; }, 30s)) << Output();
    // The restart that follows is said in the panel: no away page flashes meanwhile.
    const auto back = [&] {
        return FirmwareProgramRevision() == 0x0135 &&
               (Shows(300, 480, kFirmwareProgramPanelColour) ||
                Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour));
    };
    ASSERT_TRUE(WaitUntil(back, 60s)) << Output();
    EXPECT_EQ(Output().find("Away page:"), std::string::npos)
        << "the away page showed for a unit restarting with its new firmware\n"
        << Output();

    // Back with its new firmware and opened again: the settings (still open, or opened again)
    // show another version.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Shows(300, 480, kFirmwareProgramPanelColour) ||
                   Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour);
        },
        60s))
        << Output();
    if (!Shows(300, 480, kFirmwareProgramPanelColour))
        OpenSettings();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> now = VersionPixels();
            return FirmwareProgramTextPixels(now) > 5 && now != before;
        },
        20s))
        << "the version on screen did not change\n"
        << Output();
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 1u);
    // Said in words, with the settings open again where the update was started.
    EXPECT_TRUE(WaitUntil([&] { return StatusSaysSomething(); }, 10s)) << "the outcome is not said";

    // Unplugged and plugged again, the outcome no longer holds: it goes.
    ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return !Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour); }, 20s));
    ASSERT_EQ(qcsim_plug(kFirmwareProgramSerial), QCSIM_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour); }, 60s))
        << Output();
    OpenSettings();
    EXPECT_FALSE(StatusSaysSomething()) << "an outcome of before the replug stays on screen";
}

// The file chooser opens in the user's Downloads folder, then where a file was last chosen: a
// bare file name typed into it finds the package there (a broken one, refused in words).
TEST_F(FirmwareUpdateProgramTest, TheChooserStartsInDownloadsThenWhereTheLastFileWas)
{
    const auto refusals = [&] {
        const std::string log = Output();
        size_t count = 0;
        for (size_t at = log.find("Firmware file refused"); at != std::string::npos;
             at = log.find("Firmware file refused", at + 1))
            ++count;
        return count;
    };
    fs::create_directories(root / "Downloads");
    fs::create_directories(root / "elsewhere");
    FirmwareProgramPackage(root / "Downloads/first.ql4", 0x0135, false);
    FirmwareProgramPackage(root / "elsewhere/second.ql4", 0x0135, false);
    FirmwareProgramPackage(root / "elsewhere/third.ql4", 0x0135, false);
    OpenSettings();

    struct Step
    {
        std::string typed;
        const char* what;
    };
    size_t expected = 0;
    for (const Step& step :
         {Step{"first.ql4", "Downloads at first"}, Step{(root / "elsewhere/second.ql4").string(), "a whole path"},
          Step{"third.ql4", "the last folder"}})
    {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(ChooseFile(step.typed));
        ++expected;
        EXPECT_TRUE(WaitUntil([&] { return refusals() == expected; }, 20s)) << "the chooser did not find the file\n"
                                                                            << Output();
    }
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 0u);
}

// UPDATE with the update service out of reach says so in words, and the words go once the
// unit is replugged; nothing is downloaded.
class FirmwareServiceProgramTest : public FirmwareUpdateProgramTest
{
protected:
    FirmwareServiceProgramTest() { updateService = "https://127.0.0.1:9"; }
};

TEST_F(FirmwareServiceProgramTest, AnUnreachableServiceIsSaidAndTheWordsGoOnAReplug)
{
    OpenSettings();
    ASSERT_FALSE(StatusSaysSomething());
    constexpr int kUpdateX = 341, kUpdateY = 346; // UPDATE
    x.Click(window, kUpdateX, kUpdateY);
    EXPECT_TRUE(WaitUntil([&] { return StatusSaysSomething(); }, 30s)) << "nothing said\n" << Output();
    EXPECT_TRUE(WaitUntil([&] { return Output().find("cannot be reached") != std::string::npos; }, 60s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return StatusSaysSomething(); }, 10s)) << "the outcome is not on screen";
    EXPECT_FALSE(fs::exists(root / "Downloads") && !fs::is_empty(root / "Downloads"));

    ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return !Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour); }, 20s));
    ASSERT_EQ(qcsim_plug(kFirmwareProgramSerial), QCSIM_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour); }, 60s))
        << Output();
    if (!Shows(300, 480, kFirmwareProgramPanelColour))
        OpenSettings();
    EXPECT_FALSE(StatusSaysSomething()) << "an outcome of before the replug stays on screen";
}

TEST_F(FirmwareUpdateProgramTest, ABrokenPackageIsRefusedInWordsAndNothingIsFlashed)
{
    const std::string package = FirmwareProgramPackage(root / "broken.ql4", 0x0135, false);
    OpenSettings();
    const int textBefore = FirmwareProgramTextPixels(StatusPixels());
    qcsim_log_clear();

    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    EXPECT_TRUE(WaitUntil([&] { return FirmwareProgramTextPixels(StatusPixels()) > textBefore + 20; }, 10s))
        << "no words on screen\n"
        << Output();
    // The log line may reach the file a little after the words reach the screen.
    EXPECT_TRUE(WaitUntil(
        [&] { return Output().find("Firmware file refused: Missing update image file: app.bin") != std::string::npos; },
        20s))
        << Output();
    // The refusal comes from the package check, which runs before any confirmation is asked.
    EXPECT_TRUE(x.FindWindows("Firmware Update").empty()) << "asked to flash a broken package";
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 0u);
    EXPECT_EQ(FirmwareProgramCalls("LoadFirmwareImageFromFile"), 0u);
    EXPECT_EQ(FirmwareProgramRevision(), 0x0120);
}

// An update service of the test's own (a local HTTPS server that the console trusts through
// SSL_CERT_FILE) whose catalogue has a newer firmware for the QL4, and that records every
// request it is sent.
class FirmwareOfferProgramTest : public FirmwareUpdateProgramTest
{
protected:
    void SetUp() override
    {
        static const TestHttps::Credentials authority = TestHttps::MakeAuthority("Console Test Authority");
        static const TestHttps::Credentials leaf = TestHttps::MakeLeaf(authority, "localhost", {"localhost"});
        std::ofstream(daemon->Runtime() / "authority.pem") << authority.certificatePem;
        setenv("SSL_CERT_FILE", (daemon->Runtime() / "authority.pem").c_str(), 1);
        package = ReadText(FirmwareProgramPackage(daemon->Runtime() / "offered.ql4", 0x0135, true));
        server = std::make_unique<TestHttps::LocalServer>(
            &leaf, [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                Handle(request, response);
            });
        updateService = server->BaseUrl();
        startsOnTheMixer = false;
        FirmwareUpdateProgramTest::SetUp();
    }

    void TearDown() override
    {
        FirmwareUpdateProgramTest::TearDown();
        server.reset();
        unsetenv("SSL_CERT_FILE");
    }

    void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response)
    {
        const std::string path = Poco::URI(request.getURI()).getPath();
        {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(path);
        }
        if (drip)
        {
            TestHttps::TrickleHead(request, 500ms, 240);
            return;
        }
        if (down)
        {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
            response.setContentLength(0);
            response.send();
            return;
        }
        if (path == kPackagePath)
        {
            TestHttps::ServeResource(request, response, package);
            return;
        }
        if (path != "/api/resources/firmware/QL4/latest")
        {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(0);
            response.send();
            return;
        }
        Poco::SHA2Engine sha(Poco::SHA2Engine::SHA_256);
        sha.update(package);
        const std::string body = R"({"resources": [{"product_sku": "QL4", "name": "QL4 firmware", "version": "1.3.5",)"
                                 R"( "resources_site_link": "s", "permalink": ")" +
                                 server->BaseUrl() + kPackagePath + R"(", "size": )" + std::to_string(package.size()) +
                                 R"(, "sha256": ")" + Poco::DigestEngine::digestToHex(sha.digest()) + R"("}]})";
        response.setContentType("application/json");
        response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    }

    size_t Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
    }
    bool Downloaded() { return fs::exists(root / "Downloads") && !fs::is_empty(root / "Downloads"); }

    static constexpr const char* kPackagePath = "/dl/ql4-1.3.5.ql4";
    // Set: the service answers every request with 503, as one that is away.
    std::atomic<bool> down{false};
    // Set: the service drips every answer's head a byte at a time and never ends it.
    std::atomic<bool> drip{false};
    std::string package;
    std::unique_ptr<TestHttps::LocalServer> server;
    std::mutex mutex;
    std::vector<std::string> paths;
};

// A service that drips its answers keeps no quit waiting: the console's software check is
// cut as the console quits, and the console ends soon after SIGTERM, long before the
// check's own time limit.
class DrippingServiceProgramTest : public FirmwareOfferProgramTest
{
protected:
    DrippingServiceProgramTest() { drip = true; }
};

TEST_F(DrippingServiceProgramTest, AQuitWaitsForNoService)
{
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !paths.empty();
        },
        30s))
        << "no request reached the service\n"
        << Output();
    consoleProcess->Signal(SIGTERM);
    EXPECT_EQ(consoleProcess->ExitCode(20s), 0) << Output();
}

// The newer firmware is offered as the unit opens; "Remind me later" closes the offer and
// fetches nothing: no package request reaches the service and Downloads stays empty. After a
// restart it is offered again (nothing was stored, as "Skip this version" would), and its
// "Update" fetches the package from the same service into the same folder.
TEST_F(FirmwareOfferProgramTest, RemindMeLaterDownloadsNothing)
{
    const auto offer = [&] { return WaitForTitledWindow("New Firmware Available", 60s); };
    // Three buttons at the bottom right of its 600 x 130 content: "Update", "Remind me later",
    // "Skip this version"; the one at x in that content is clicked until the offer goes.
    const auto answer = [&](Window question, int x0) {
        int width = 0;
        int height = 0;
        if (!WaitUntil([&] { return x.Size(question, width, height) && width >= 600; }, 10s))
            return false;
        const int border = std::max(0, (width - 600) / 2);
        return WaitUntil(
            [&] {
                x.Click(question, border + x0, height - border - 16);
                return WaitUntil([&] { return x.FindWindows("New Firmware Available").empty(); }, 3s);
            },
            20s);
    };

    Window question = offer();
    ASSERT_NE(question, 0u) << "no offer\n" << Output();
    // The catalogue was read by the update module, which logs through the console's own logger.
    EXPECT_NE(Output().find("Initialize UpdateManager"), std::string::npos)
        << "the update module's log line is not in the console's log\n"
        << Output();
    EXPECT_EQ(Requests(kPackagePath), 0u) << "downloaded before the offer was answered";
    ASSERT_TRUE(answer(question, 440)) << "the offer stays";
    // What would be downloaded at once would be asked for within moments.
    EXPECT_FALSE(WaitUntil([&] { return Requests(kPackagePath) > 0 || Downloaded(); }, 5s))
        << "\"Remind me later\" downloaded the package";

    window = OpenConsole({}, kFirmwareProgramStartLimit);
    ASSERT_NE(window, 0u) << "no window after a restart\n" << Output();
    question = offer();
    ASSERT_NE(question, 0u) << "not offered again after a restart\n" << Output();
    EXPECT_EQ(Requests(kPackagePath), 0u);
    ASSERT_TRUE(answer(question, 340)) << "the offer stays";
    EXPECT_TRUE(WaitUntil([&] { return Requests(kPackagePath) > 0; }, 30s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(root / "Downloads/ql4-1.3.5.ql4"); }, 30s)) << Output();
}

} // namespace

// A package made for another model is refused naming that model as the user knows it.
TEST_F(FirmwareUpdateProgramTest, APackageForAnotherModelIsRefusedNamingTheModel)
{
    const std::string package = FirmwareProgramPackage(root / "QL1 firmware.ql4", 0x0135, true, "0xAF80");
    OpenSettings();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Output().find("Firmware file refused: it is made for another unit, the QL1.") != std::string::npos;
        },
        20s))
        << Output();
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 0u);
}

constexpr const char* kFirmwareProgramQl1 = "QL1X240001";
constexpr const char* kFirmwareProgramBesideScenario = R"({"reenumerate_delay_ms": 0,
    "dfu": {"init_ms": 50, "enter_ms": 100, "bytes_per_ms": 64, "leave_ms": 200},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"},
                {"model": "QL1", "serial": "QL1X240001"}]})";

// The QL4 first in the driver's list, then a QL1: a unit back from its restart is listed last.
class FirmwareBesideAnotherUnitTest : public FirmwareUpdateProgramTest
{
protected:
    FirmwareBesideAnotherUnitTest() { scenario = kFirmwareProgramBesideScenario; }
};

// The QL4 updated and restarted leaves the QL1 beside it alone, though the driver numbers the
// QL1 anew: the handles held on it stay open and its mixer is not written.
TEST_F(FirmwareBesideAnotherUnitTest, AnUpdateLeavesTheOtherUnitAlone)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    const uint32_t mark = qcsim_log_count();
    std::set<uint32_t> held;
    for (uint32_t i = 0; i < mark; ++i)
    {
        qcsim_log_entry e{};
        if (qcsim_log_get(i, &e, nullptr, 0) != QCSIM_OK || std::string(e.serial) != kFirmwareProgramQl1 ||
            e.status != 0)
            continue;
        if (std::string(e.call) == "OpenDeviceByIndex")
            held.insert(e.handle);
        else if (std::string(e.call) == "CloseDevice")
            held.erase(e.handle);
    }
    ASSERT_FALSE(held.empty()) << "the console holds no handle on the QL1";

    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramRevision() == 0x0135; }, 60s)) << Output();
    // Back and polled again for a while: what its return leads to has been done.
    const auto polledSince = [](uint32_t from) {
        size_t count = 0;
        for (uint32_t i = from, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e{};
            count += qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK && std::string(e.serial) == kFirmwareProgramSerial &&
                     std::string(e.call) != "OpenDeviceByIndex";
        }
        return count;
    };
    const uint32_t back = qcsim_log_count();
    ASSERT_TRUE(WaitUntil([&] { return polledSince(back) >= 200; }, 60s)) << Output();
    ASSERT_NE(Output().find("Reindexing device"), std::string::npos) << "the QL1 was not numbered anew\n" << Output();

    for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry e{};
        if (qcsim_log_get(i, &e, nullptr, 0) != QCSIM_OK || std::string(e.serial) != kFirmwareProgramQl1)
            continue;
        EXPECT_NE(std::string(e.call), "SetDspProperty") << "the QL1's mixer was written\n" << Output();
        if (std::string(e.call) == "CloseDevice")
        {
            EXPECT_EQ(held.count(e.handle), 0u) << "the QL1 was closed\n" << Output();
        }
    }
}

// After an update from a file (its chooser and question windows come and go) and the settings
// closed twice, the QL4 pulled: the away page's unit list opens at every click. It stays open
// over the page shown again when the restart's grace ends; it opens with another window (a
// terminal the cable was pulled from) focused before the click, at moments spread over the
// page's own repaints, and right after each of several unplugs.
TEST_F(FirmwareBesideAnotherUnitTest, TheAwayPagesUnitListOpensAtEveryClickAfterAnUpdate)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramRevision() == 0x0135; }, 60s)) << Output();
    // Back with its new firmware, the unit opens on its settings, which say the outcome; then
    // it is polled again for a while, so that what its return leads to has been done.
    ASSERT_TRUE(WaitUntil([&] { return Shows(300, 480, kFirmwareProgramPanelColour) && StatusSaysSomething(); }, 60s))
        << Output();
    const uint32_t back = qcsim_log_count();
    ASSERT_TRUE(WaitUntil([&] { return qcsim_log_count() >= back + 200; }, 60s)) << Output();
    const auto showsMixer = [&] {
        return Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour);
    };
    for (int round = 0; round < 2; ++round)
    {
        if (!Shows(300, 480, kFirmwareProgramPanelColour))
        {
            ASSERT_NO_FATAL_FAILURE(OpenSettings());
        }
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil(showsMixer, 10s)) << "round " << round << ": Escape leaves the settings";
    }

    constexpr int kListX = 500, kListY = 390; // the away page's unit list
    const auto showsList = [&] { return Shows(412, 380, kFirmwareProgramButtonColour); };
    const auto awayPages = [&] {
        const std::string log = Output();
        size_t count = 0;
        for (size_t at = log.find("Away page:"); at != std::string::npos; at = log.find("Away page:", at + 1))
            ++count;
        return count;
    };
    ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitUntil([&] { return Shows(40, 620, kFirmwareProgramAwayColour); }, 20s)) << "no away page";
    ASSERT_TRUE(WaitUntil(showsList, 20s)) << "no unit list";
    {
        const std::vector<Window> known = x.OverrideRedirectWindows();
        x.Click(window, kListX, kListY);
        Window menu = 0;
        ASSERT_TRUE(WaitUntil([&] { return (menu = x.NewMenu(known)) != 0; }, 10s)) << "the list does not open";
        ASSERT_TRUE(WaitUntil([&] { return awayPages() >= 2; }, 40s)) << "the grace's end shows no away page";
        EXPECT_EQ(x.NewMenu(known), menu) << "the away page shown again closed the open list";
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s)) << "the list stays after Escape";
    }

    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Window terminal = XCreateSimpleWindow(own, DefaultRootWindow(own), 1100, 100, 300, 200, 0, 0, 0xFFFFFF);
    XStoreName(own, terminal, "terminal");
    XMapWindow(own, terminal);
    XSync(own, False);
    EXPECT_TRUE(WaitUntil([&] { return !x.FindWindows("terminal").empty(); }, 10s));
    // One click each, as a user's: a list that closes at once, or a click that only ends
    // something unseen, is a miss.
    const auto opensAtOneClick = [&] {
        const std::vector<Window> known = x.OverrideRedirectWindows();
        x.Click(window, kListX, kListY);
        if (!WaitUntil([&] { return x.NewMenu(known) != 0; }, 10s))
            return false;
        x.Key(window, "Escape");
        return WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s);
    };
    std::string missed;
    for (int attempt = 0; attempt < 24; ++attempt)
    {
        if (attempt % 2 == 1)
        {
            XSetInputFocus(own, terminal, RevertToPointerRoot, CurrentTime);
            XSync(own, False);
            EXPECT_TRUE(WaitUntil([&] { return x.FocusedWindow() == terminal; }, 5s));
        }
        // Moments spread over a little more than the toolbar's flash and a repaint's period.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * (attempt % 9)));
        if (!opensAtOneClick())
            missed += " " + std::to_string(attempt);
    }
    EXPECT_TRUE(missed.empty()) << "the list did not open at the clicks" << missed;

    missed.clear();
    for (int cycle = 0; cycle < 8; ++cycle)
    {
        ASSERT_EQ(qcsim_plug(kFirmwareProgramSerial), QCSIM_OK);
        ASSERT_TRUE(WaitUntil(showsMixer, 60s)) << "cycle " << cycle << ": the QL4 does not open";
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * (cycle % 4)));
        ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK);
        ASSERT_TRUE(WaitUntil(showsList, 20s)) << "cycle " << cycle << ": no unit list";
        std::this_thread::sleep_for(std::chrono::milliseconds(60 * (cycle % 5)));
        if (!opensAtOneClick())
            missed += " " + std::to_string(cycle);
    }
    EXPECT_TRUE(missed.empty()) << "the list did not open after the unplugs" << missed;
    XDestroyWindow(own, terminal);
    XCloseDisplay(own);
}

// The cable pulled during an update: the failure names the unit as the user knows it, and the
// unit is shown as gone (the away page), not as a mixer that answers nothing. The page says the
// update did not happen; back, the settings say it failed, without the bar of a running update.
TEST_F(FirmwareUpdateProgramTest, AUnitUnpluggedDuringAnUpdateIsShownAsGone)
{
    constexpr int kNoteLeft = 150, kNoteTop = 418, kNoteWidth = 700, kNoteHeight = 24; // under the message
    constexpr int kBarX = 500, kBarY = 366;                                            // the progress bar
    const auto noteInk = [&] {
        int ink = 0;
        for (const long pixel : x.Pixels(window, kNoteLeft, kNoteTop, kNoteWidth, kNoteHeight))
            ink += NearColour(pixel, kFirmwareProgramAwayColour, 24) ? 0 : 1;
        return ink;
    };
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_EQ(qcsim_script_dfu(kFirmwareProgramSerial, QCSIM_DFU_UNPLUG, 0), QCSIM_OK) << qcsim_last_error();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());

    EXPECT_TRUE(WaitUntil(
        [&] { return Output().find("The update stopped: the QL4 QL4X240117 was disconnected.") != std::string::npos; },
        30s))
        << Output();
    EXPECT_TRUE(
        WaitUntil([&] { return Output().find("Away page: Please connect your QL4") != std::string::npos; }, 10s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return Shows(40, 620, kFirmwareProgramAwayColour); }, 10s))
        << "no away page: " << std::hex << x.PixelAt(window, 40, 620) << " " << x.PixelAt(window, 300, 480) << " "
        << x.PixelAt(window, kFirmwareProgramMuteX, kFirmwareProgramMuteY);
    EXPECT_TRUE(WaitUntil([&] { return noteInk() > 20; }, 10s)) << "the away page does not say what became of it";

    ASSERT_EQ(qcsim_plug(kFirmwareProgramSerial), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour) ||
                   Shows(300, 480, kFirmwareProgramPanelColour);
        },
        60s))
        << Output();
    if (!Shows(300, 480, kFirmwareProgramPanelColour))
    {
        ASSERT_NO_FATAL_FAILURE(OpenSettings());
    }
    EXPECT_TRUE(WaitUntil([&] { return StatusSaysSomething(); }, 10s)) << "the settings say nothing of the update";
    EXPECT_TRUE(Shows(kBarX, kBarY, kFirmwareProgramPanelColour)) << "an empty progress bar shows";
    EXPECT_EQ(FirmwareProgramRevision(), 0x0120);
}

// UPDATE says what the service answers now: once the service has answered and gone away, the
// catalogue read before does not answer for it; back, it is asked again and the download goes.
TEST_F(FirmwareOfferProgramTest, UpdateSaysWhatTheServiceAnswersNow)
{
    constexpr int kUpdateX = 341, kUpdateY = 346; // UPDATE
    const Window question = WaitForTitledWindow("New Firmware Available", 60s);
    ASSERT_NE(question, 0u) << "no offer\n" << Output();
    // "Remind me later": the second of its three buttons.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WaitUntil([&] { return x.Size(question, width, height) && width >= 600; }, 10s));
    const int border = std::max(0, (width - 600) / 2);
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Click(question, border + 440, height - border - 16);
            return WaitUntil([&] { return x.FindWindows("New Firmware Available").empty(); }, 3s);
        },
        20s));
    OpenSettings();
    const auto said = [&](const std::string& text) {
        const std::string log = Output();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };

    down = true;
    x.Click(window, kUpdateX, kUpdateY);
    EXPECT_TRUE(WaitUntil([&] { return said("cannot be reached") == 1; }, 30s)) << "the service away is not said\n"
                                                                                << Output();
    EXPECT_EQ(Requests(kPackagePath), 0u) << "a download was started from the catalogue read before";

    down = false;
    x.Click(window, kUpdateX, kUpdateY);
    EXPECT_TRUE(WaitUntil([&] { return Requests(kPackagePath) > 0; }, 30s)) << Output();
    EXPECT_EQ(said("cannot be reached"), 1u) << "the service back is still said to be away";
}

// The shown QL4 pulled while a dialog about it is open: the dialog keeps the focus (the
// console's window does not take it meanwhile); the action then chosen in the dialog is
// dropped and said to be, on the away page and in the log; nothing reaches a unit, and the
// away page's unit list opens at the first click.
TEST_F(FirmwareBesideAnotherUnitTest, AnActionChosenAfterTheUnitLeftIsSaidAndTheListOpensAtOnce)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    const fs::path unitPreset = root / "gig.ql4p";
    std::ofstream(unitPreset) << "PresetVersion: 1\n";
    constexpr int kLoadUnitX = 769, kFromFileX = 616, kToolbarY = 68; // LOAD, its FROM FILE...
    constexpr int kListX = 500, kListY = 390;                         // the away page's unit list
    constexpr int kNoteLeft = 150, kNoteTop = 418, kNoteWidth = 700, kNoteHeight = 24;
    // Types the path into the chooser of that title and takes it.
    const auto choose = [&](const char* title, const std::string& path) {
        const Window chooser = WaitForTitledWindow(title, 20s);
        int width = 0;
        int height = 0;
        if (chooser == 0 || !x.Size(chooser, width, height))
            return false;
        x.Click(chooser, width / 2, height - 62);
        x.TypeText(path);
        x.Key(chooser, "Return");
        x.Key(chooser, "Return");
        return WaitUntil([&] { return x.FindWindows(title).empty(); }, 10s);
    };
    const auto said = [&](const std::string& text) {
        const std::string log = Output();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };
    // Pixels of the line under the list that are not the page's.
    const auto noteInk = [&] {
        int ink = 0;
        for (const long pixel : x.Pixels(window, kNoteLeft, kNoteTop, kNoteWidth, kNoteHeight))
            ink += NearColour(pixel, kFirmwareProgramAwayColour, 24) ? 0 : 1;
        return ink;
    };
    const struct
    {
        const char* path;
        std::function<void()> open;   // opens the dialog
        std::function<bool()> answer; // chooses in it once the unit is away
        const char* dropped;
    } paths[] = {
        {"the firmware chooser",
         [&] {
             OpenSettings();
             x.Click(window, kFirmwareProgramFromFileX, kFirmwareProgramFromFileY);
             EXPECT_NE(WaitForTitledWindow("Select your Firmware File", 20s), 0u) << "no chooser";
         },
         [&] { return choose("Select your Firmware File", package); }, "its firmware was not updated."},
        {"the firmware question",
         [&] {
             OpenSettings();
             ChooseFile(package);
             EXPECT_NE(WaitForTitledWindow("Firmware Update", 20s), 0u) << "no question";
         },
         [&] {
             const Window question = WaitForTitledWindow("Firmware Update", 5s);
             int width = 0;
             int height = 0;
             if (question == 0 || !x.Size(question, width, height))
                 return false;
             const int border = std::max(0, (width - 600) / 2);
             x.Click(question, border + 440, height - border - 16);
             return WaitUntil([&] { return x.FindWindows("Firmware Update").empty(); }, 10s);
         },
         "its firmware was not updated."},
        {"the unit preset's chooser",
         [&] {
             x.Click(window, kLoadUnitX, kToolbarY);
             EXPECT_TRUE(WaitUntil(
                 [&] {
                     x.Click(window, kFromFileX, kToolbarY);
                     return WaitUntil([&] { return !x.FindWindows("Load a whole-unit preset").empty(); }, 2s);
                 },
                 20s))
                 << "no chooser";
         },
         [&] { return choose("Load a whole-unit preset", unitPreset.string()); }, "the preset was not loaded."},
    };
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.path);
        ASSERT_TRUE(WaitUntil(
            [&] { return Shows(kFirmwareProgramMuteX, kFirmwareProgramMuteY, kFirmwareProgramButtonColour); }, 60s))
            << "the QL4 does not show\n"
            << Output();
        ASSERT_NO_FATAL_FAILURE(path.open());
        const std::string text = std::string("The QL4 QL4X240117 left: ") + path.dropped;
        const size_t before = said(text);
        Display* watch = XOpenDisplay(nullptr);
        ASSERT_NE(watch, nullptr);
        XSelectInput(watch, window, FocusChangeMask);
        XSync(watch, False);
        ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitUntil([&] { return Shows(40, 620, kFirmwareProgramAwayColour); }, 20s)) << "no away page";
        // The away page is drawn after the unit's panels closed, which is when the focus moved.
        XSync(watch, False);
        int focusIns = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(watch, window, FocusIn, &event))
            ++focusIns;
        XCloseDisplay(watch);
        EXPECT_EQ(focusIns, 0) << "the console's window took the focus from the open dialog";
        const uint32_t mark = qcsim_log_count();
        ASSERT_TRUE(path.answer()) << "the dialog stays";
        EXPECT_TRUE(WaitUntil([&] { return said(text) == before + 1; }, 10s)) << "the dropped action is not said\n"
                                                                              << Output();
        EXPECT_TRUE(WaitUntil([&] { return noteInk() > 20; }, 10s)) << "the away page does not say it";
        for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e{};
            if (qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK)
            {
                EXPECT_NE(e.direction, QCSIM_DIR_OUT) << "written: " << e.call << " to " << e.serial;
            }
        }
        const std::vector<Window> known = x.OverrideRedirectWindows();
        x.Click(window, kListX, kListY);
        EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(known) != 0; }, 10s))
            << "the list does not open at the first click";
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s));
        ASSERT_EQ(qcsim_plug(kFirmwareProgramSerial), QCSIM_OK) << qcsim_last_error();
    }
}

// The cable pulled while the settings show an update under way: the away page's unit list
// opens at the first click.
TEST_F(FirmwareBesideAnotherUnitTest, AUnitPulledDuringAnUpdateLeavesTheListOpeningAtTheFirstClick)
{
    constexpr int kListX = 500, kListY = 390; // the away page's unit list
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_EQ(qcsim_script_dfu(kFirmwareProgramSerial, QCSIM_DFU_UNPLUG, 0), QCSIM_OK) << qcsim_last_error();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());
    ASSERT_TRUE(WaitUntil(
        [&] { return Output().find("The update stopped: the QL4 QL4X240117 was disconnected.") != std::string::npos; },
        30s))
        << Output();
    ASSERT_TRUE(WaitUntil([&] { return Shows(40, 620, kFirmwareProgramAwayColour); }, 20s)) << "no away page";
    ASSERT_TRUE(WaitUntil([&] { return Shows(412, 380, kFirmwareProgramButtonColour); }, 20s)) << "no unit list";
    const std::vector<Window> known = x.OverrideRedirectWindows();
    x.Click(window, kListX, kListY);
    EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(known) != 0; }, 10s)) << "the list does not open at the first click";
    x.Key(window, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s));
}

// "Cannot be reached", said after UPDATE while the service was away, goes once the console's
// own check reaches the service again, without another click.
TEST_F(FirmwareOfferProgramTest, TheServiceBackReplacesItsUnreachableWords)
{
    constexpr int kUpdateX = 341, kUpdateY = 346; // UPDATE
    const Window question = WaitForTitledWindow("New Firmware Available", 60s);
    ASSERT_NE(question, 0u) << "no offer\n" << Output();
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WaitUntil([&] { return x.Size(question, width, height) && width >= 600; }, 10s));
    const int border = std::max(0, (width - 600) / 2);
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Click(question, border + 440, height - border - 16); // "Remind me later"
            return WaitUntil([&] { return x.FindWindows("New Firmware Available").empty(); }, 3s);
        },
        20s));
    OpenSettings();
    down = true;
    x.Click(window, kUpdateX, kUpdateY);
    ASSERT_TRUE(WaitUntil([&] { return Output().find("cannot be reached") != std::string::npos; }, 30s)) << Output();
    ASSERT_TRUE(WaitUntil([&] { return StatusSaysSomething(); }, 10s));
    // The words painted: the status area reads the same twice running.
    std::vector<long> unreachable = StatusPixels();
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<long> now = StatusPixels();
            const bool settled = now == unreachable;
            unreachable = std::move(now);
            return settled;
        },
        10s));

    down = false;
    // The check comes every 20 s.
    EXPECT_TRUE(WaitUntil(
        [&] { return Output().find("The update service answered: firmware 1.3.5 is available.") != std::string::npos; },
        60s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return StatusSaysSomething() && StatusPixels() != unreachable; }, 10s))
        << "the unreachable words stay on screen";
    EXPECT_EQ(Requests(kPackagePath), 0u) << "the check downloaded the package unasked";
}

// A flash slow enough to be quit in the middle of.
class FirmwareSlowFlashTest : public FirmwareUpdateProgramTest
{
protected:
    FirmwareSlowFlashTest()
    {
        scenario = R"({"reenumerate_delay_ms": 0,
            "dfu": {"init_ms": 50, "enter_ms": 100, "bytes_per_ms": 1, "leave_ms": 200},
            "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"}]})";
    }
};

// A quit asked for during an update (as a session's end or the close button asks) keeps the
// window up, saying why, until the unit is back with its new firmware; then the console ends.
TEST_F(FirmwareSlowFlashTest, AQuitDuringAnUpdateWaitsWithTheWindowUpForTheUnit)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramCalls("StartDfuDownload") == 1; }, 30s)) << Output();
    consoleProcess->Signal(SIGTERM);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Output().find("A firmware update is under way: the console quits once the unit is back.") !=
                   std::string::npos;
        },
        10s))
        << Output();
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramRevision() == 0x0135; }, 60s)) << Output();
    EXPECT_FALSE(x.FindWindows(kConsoleTitle).empty()) << "the window went before the unit was back";
    EXPECT_EQ(consoleProcess->ExitCode(90s), 0) << Output();
    EXPECT_TRUE(x.FindWindows(kConsoleTitle).empty());
}

// The same beside a QL1.
class FirmwareSlowFlashBesideAnotherUnitTest : public FirmwareUpdateProgramTest
{
protected:
    FirmwareSlowFlashBesideAnotherUnitTest()
    {
        scenario = R"({"reenumerate_delay_ms": 0,
            "dfu": {"init_ms": 50, "enter_ms": 100, "bytes_per_ms": 1, "leave_ms": 200},
            "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"},
                        {"model": "QL1", "serial": "QL1X240001"}]})";
    }
};

// A second start naming the other unit during an update is refused with the reason: the
// window keeps the unit being updated, which comes back with its new firmware; once the
// update has ended the same start switches.
TEST_F(FirmwareSlowFlashBesideAnotherUnitTest, ASecondStartDuringAnUpdateIsRefusedWithTheReason)
{
    const std::string package = FirmwareProgramPackage(root / "QL4 firmware 1.3.5.ql4", 0x0135, true);
    OpenSettings();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(package));
    ASSERT_NO_FATAL_FAILURE(ConfirmUpdate());
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramCalls("StartDfuDownload") == 1; }, 30s)) << Output();
    const std::string secondLog = (root / "second.log").string();
    {
        Child second({QC_CONSOLE_PROGRAM, "--serial", kFirmwareProgramQl1}, secondLog);
        EXPECT_EQ(second.ExitCode(60s), 1) << ReadText(secondLog);
    }
    // The unit is named unless it is restarting into its updater at that moment.
    EXPECT_NE(ReadText(secondLog).find(" is being updated: the console shows it until the update has ended; ask "
                                       "for QL1X240001 again then"),
              std::string::npos)
        << ReadText(secondLog);
    ASSERT_TRUE(WaitUntil([&] { return FirmwareProgramRevision() == 0x0135; }, 120s)) << Output();
    ASSERT_TRUE(WaitUntil(
        [&] {
            Child again({QC_CONSOLE_PROGRAM, "--serial", kFirmwareProgramQl1}, secondLog);
            return again.WaitFor(60s) == 0;
        },
        60s))
        << ReadText(secondLog) << Output();
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// The firmware file chooser opens over the console's window, wherever the window is.
TEST_F(FirmwareUpdateProgramTest, TheChooserOpensOverTheConsole)
{
    x.Move(window, 40, 60);
    int left = 0;
    int top = 0;
    // Where it was moved: its frame's corner there, its content at or just past it (another
    // place near the corner, on the way, is not yet the move).
    ASSERT_TRUE(WaitUntil(
        [&] { return x.Origin(window, left, top) && left >= 40 && left < 200 && top >= 60 && top < 200; }, 10s));
    OpenSettings();
    x.Click(window, kFirmwareProgramFromFileX, kFirmwareProgramFromFileY);
    const Window chooser = WaitForTitledWindow("Select your Firmware File", 20s);
    ASSERT_NE(chooser, 0u) << "no file chooser\n" << Output();
    int width = 0;
    int height = 0;
    int chooserWidth = 0;
    int chooserHeight = 0;
    const auto centred = [&] {
        int chooserLeft = 0;
        int chooserTop = 0;
        if (!x.Origin(window, left, top) || !x.Size(window, width, height) ||
            !x.Origin(chooser, chooserLeft, chooserTop) || !x.Size(chooser, chooserWidth, chooserHeight))
            return false;
        return std::abs((chooserLeft + chooserWidth / 2) - (left + width / 2)) <= 40 &&
               std::abs((chooserTop + chooserHeight / 2) - (top + height / 2)) <= 40;
    };
    EXPECT_TRUE(WaitUntil(centred, 10s)) << x.Describe("Select your Firmware File", 0, 0) << "\n"
                                         << x.Describe(kConsoleTitle, 0, 0);
    x.Key(chooser, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("Select your Firmware File").empty(); }, 10s));
}

// The newer firmware offered for the shown QL4, a QL1 beside it: the QL4 pulled while the offer
// is open, the offer keeps the focus; its "Update" then reaches no unit, and the away page's
// unit list opens at the first click.
class FirmwareOfferBesideAnotherUnitTest : public FirmwareOfferProgramTest
{
protected:
    FirmwareOfferBesideAnotherUnitTest() { scenario = kFirmwareProgramBesideScenario; }
};

TEST_F(FirmwareOfferBesideAnotherUnitTest, TheOfferKeepsTheFocusAsItsUnitLeavesAndTheListOpensAtOnce)
{
    constexpr int kListX = 500, kListY = 390; // the away page's unit list
    const Window question = WaitForTitledWindow("New Firmware Available", 60s);
    ASSERT_NE(question, 0u) << "no offer\n" << Output();
    Display* watch = XOpenDisplay(nullptr);
    ASSERT_NE(watch, nullptr);
    XSelectInput(watch, window, FocusChangeMask);
    XSync(watch, False);
    ASSERT_EQ(qcsim_unplug(kFirmwareProgramSerial), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitUntil([&] { return Shows(40, 620, kFirmwareProgramAwayColour); }, 20s)) << "no away page";
    XSync(watch, False);
    int focusIns = 0;
    XEvent event;
    while (XCheckTypedWindowEvent(watch, window, FocusIn, &event))
        ++focusIns;
    XCloseDisplay(watch);
    EXPECT_EQ(focusIns, 0) << "the console's window took the focus from the open offer";

    // "Update", the first of its three buttons along the bottom of its 600 x 130 content.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WaitUntil([&] { return x.Size(question, width, height) && width >= 600; }, 10s));
    const int border = std::max(0, (width - 600) / 2);
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Click(question, border + 340, height - border - 16);
            return WaitUntil([&] { return x.FindWindows("New Firmware Available").empty(); }, 3s);
        },
        20s))
        << "the offer stays";
    const std::vector<Window> known = x.OverrideRedirectWindows();
    x.Click(window, kListX, kListY);
    EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(known) != 0; }, 10s)) << "the list does not open at the first click";
    EXPECT_EQ(FirmwareProgramCalls("StartDfuDownload"), 0u) << "a unit was flashed";
}
