// The firmware and software update flows of the controller without a device: version texts,
// checksums, update settings, the software check and the firmware download timers.
#include "FirmwareTestSupport.h"

#include "TestSupport.h"

#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Controller/App/DeferredUpdateManager.h"
#include "Controller/App/UpdateModuleLoader.h"
#include "stlutils/StlUtils.h"

using namespace FirmwareTest;
using namespace std::chrono_literals;

namespace
{

// Runs the firmware and program update flows against a fake update service and judges them by
// status texts, recorded dialogs and recorded update starts. One fixture drives a whole controller
// whose update start only records, the other drives the software check alone with recording
// doubles. Both point XDG_CONFIG_HOME at a temporary folder, so the settings and marker files a
// test writes there decide the server and headers. The check runs on its own thread and hands its
// question to the message thread, so a test joins the check first and then runs or pumps the
// posted calls.
const std::string kSource = QC_DEFAULT_SOURCE_DIR;
// SHA-256 of "abc".
const std::string kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Whether a thread of this process is blocked in a futex wait (a condition variable's, a
// mutex's), as the kernel says.
bool WaitsInFutex(pid_t thread)
{
    // The kernel's file starts with the number of the system call the thread is blocked in. For a
    // running thread it holds the word "running", so reading a number fails and the answer is
    // false, as it is when the thread has ended and the file is gone.
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    return file >> call && call == SYS_futex;
}

// The real controller with its update parts opened to the tests and the device step replaced: the
// flow runs up to StartFirmwareUpdate, which notes its arguments instead of touching hardware.
class UnitController : public BaltaroController
{
public:
    // Shutdown has to run here, while started and check still exist and a virtual call still
    // reaches this class's override. In the base destructor neither would hold any longer.
    ~UnitController() override { Shutdown(); }
    using BaltaroController::latestFirmware;
    using BaltaroController::softwareUpdate;

    // The update service of the software check and of the firmware rooms.
    void UseService(std::unique_ptr<IUpdateManager> manager, const std::string& server)
    {
        softwareUpdate.UseService(std::move(manager), server);
    }
    // As the controller stops its threads: the flag, then a wake of the firmware loop.
    void StopThreads()
    {
        // The flag goes first: a loop woken before it was set could find nothing to stop for and
        // go back to its pause, and a join on its thread would then hang.
        stopThreads = true;
        firmwareCheck.Wake();
    }
    bool LoadQl4Maps()
    {
        // The base map is loaded first, and the device map is not tried if that fails. The fixture
        // asserts the result, since the tests read parameters such as "Upgrade Status" by name.
        return parameters.LoadBaseParamFile(kSource + "/resources/param_base.xml") &&
               parameters.LoadDeviceParamFile(kSource + "/resources/devices/QL4/param.xml");
    }
    std::string Text(const std::string& name) { return parameters.GetParamByName(name).GetText(); }

    // Records instead of updating: there is no device here.
    void StartFirmwareUpdate(bool upgrade, const std::string& path, const std::string& version) override
    {
        started.push_back({upgrade ? "upgrade" : "upload", path, version});
        // The check is made from the hash the flow holds at the moment the update starts, and kept
        // so that a test can later run it on bytes of its choice.
        check = FirmwareUpdateFlow::CataloguePackageCheck(firmwareFlow.GetNextPackageSha256());
    }
    // One row for each start, in the order kind, package path, version, as in {"upgrade", path,
    // "1.3.5"}.
    std::vector<std::vector<std::string>> started;
    // What the unpacking of this update will apply to the package's bytes.
    Tarvel::FwUpdate::PackageCheck check;
};

// Gives a test a controller with the QL4 parameters loaded, a fake view, recorded dialogs and a
// fake service whose answers the test can change while the controller is using it.
class UpdateFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is changed before the controller is built, so that nothing it reads at
        // construction comes from the real settings of whoever runs the tests.
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", folder / "config");
        controller = std::make_unique<UnitController>();
        controller->SetView(&view);
        controller->SetDialogFactory(dialogs.Factory());
        // The service starts with no server address; a test that needs one calls UseService again
        // with it.
        controller->UseService(std::make_unique<ForwardingUpdateManager>(fake), std::string());
        ASSERT_TRUE(controller->LoadQl4Maps());
    }
    void TearDown() override
    {
        // The view is detached before the controller is destroyed, so the shutdown runs with no
        // view to call.
        controller->SetView(nullptr);
        controller.reset();
    }

    // The same folder as the "config/Tarvel/Quillet Console/" paths the tests pass to
    // folder.Write, here as a full path for removing files.
    std::string SettingsFolder() { return folder / "config/Tarvel/Quillet Console"; }

    // Declared first and so destroyed last, after the controller and the other members.
    MessageThread messageThread;
    ControllerTest::TempFolder folder;
    std::unique_ptr<ScopedEnv> config;
    FakeView view;
    DialogRecorder dialogs;
    // Shared, because the controller owns only a forwarding manager around it: the test keeps this
    // handle to set answers and read counts after handing the service over.
    std::shared_ptr<FakeUpdateManager> fake = std::make_shared<FakeUpdateManager>();
    std::unique_ptr<UnitController> controller;
};

// The message-thread calls of the software check with no message thread: its posts are kept
// for the test to run, its waits counted.
class RecordedCalls final : public IMessageThreadCalls
{
public:
    void CallInGuiThread(std::function<void()> fn) override
    {
        // Posts come from the check thread, so the list is locked while it grows.
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(fn));
    }
    void PostToGuiThread(std::function<void()> fn) override { CallInGuiThread(std::move(fn)); }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        // There is no other thread to wait for, so the function runs at once on the caller's
        // thread. The count rises afterwards, so a wait is counted only when its function has
        // finished.
        fn();
        ++waits;
        return true;
    }
    std::mutex mutex;
    // The test reads this without the lock, which holds only because it joins the check thread
    // first.
    std::vector<std::function<void()>> posted;
    std::atomic<int> waits{0};
};

// The firmware check loop, which only says it ran, and where.
class RecordedLoop final : public IFirmwareCheckRun
{
public:
    void Run() override
    {
        // The id is stored before the count goes up, so a reader that sees runs above 0 also sees
        // the right id.
        thread = std::this_thread::get_id();
        ++runs;
    }
    std::atomic<int> runs{0};
    std::thread::id thread;
};

// Takes the controller's place as host of the software check: fixed names, no view, and dialogs
// that go to the recorder. The display name "Test Console" comes back in the text of the update
// question.
class NamedHost final : public ISoftwareUpdateHost
{
public:
    explicit NamedHost(DialogRecorder& dialogs)
        : m_dialogs(dialogs)
    {
    }
    std::string GetAppShortName() override { return "zorp"; }
    std::string GetAppDisplayName() override { return "Test Console"; }
    IBaltaroView* GetView() const override { return nullptr; }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override
    {
        return m_dialogs.Factory()(title, width, height, nullptr, false);
    }

private:
    // Held by reference, so the recorder must outlive the host; the fixture declares it earlier
    // for that reason.
    DialogRecorder& m_dialogs;
};

// The software check with no controller: the user's update settings in a folder of the test's.
class SoftwareCheckRoom : public ::testing::Test
{
protected:
    ControllerTest::TempFolder folder;
    // Members are initialised in the order they are declared, so folder has to stay above this
    // line, just as dialogs has to stay above host.
    ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    DialogRecorder dialogs;
    NamedHost host{dialogs};
    RecordedCalls calls;
    RecordedLoop loop;
    std::shared_ptr<FakeUpdateManager> manager = std::make_shared<FakeUpdateManager>();
};

} // namespace

// The check thread runs the firmware loop once the software check is over, unless a newer
// program is offered: then the offer is posted to the message thread instead.
TEST_F(SoftwareCheckRoom, TheCheckThreadRunsTheFirmwareLoopUnlessANewerProgramIsOffered)
{
    // loopRuns and offers exclude each other: a check ends either in the firmware loop or in a
    // posted question. versionChecks tells whether the service was asked at all.
    struct Case
    {
        const char* what;
        bool skip;
        std::string server;
        bool newer;
        int loopRuns;
        size_t offers;
        int versionChecks;
    };
    // The first two rows say a newer version exists and still expect no offer, because the skip
    // flag or the missing server ends the software check before the service is asked.
    const std::vector<Case> cases = {
        {"skip flag", true, "https://main.test", true, 1, 0, 0},
        {"no server set", false, "", true, 1, 0, 0},
        {"same version", false, "https://main.test", false, 1, 0, 1},
        {"newer version", false, "https://main.test", true, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        RecordedCalls posts;
        RecordedLoop firmware;
        auto service = std::make_shared<FakeUpdateManager>();
        service->software.version = "1.4.0.0";
        service->software.newerAvailable = c.newer;
        // The doubles are new for each case, so their counts start at 0 and a case cannot pass on
        // what an earlier one left.
        SoftwareUpdateCheck check(host, posts, firmware);
        check.UseService(std::make_unique<ForwardingUpdateManager>(service), c.server);
        check.Start(c.skip);
        EXPECT_TRUE(check.Started()) << c.what;
        // After the join the plain fields of the doubles can be read without a lock or a race.
        check.Join();
        EXPECT_FALSE(check.Started()) << c.what;
        EXPECT_EQ(firmware.runs.load(), c.loopRuns) << c.what;
        if (c.loopRuns > 0)
        {
            EXPECT_NE(firmware.thread, std::this_thread::get_id()) << c.what << ": not on the check thread";
        }
        EXPECT_EQ(service->versionChecks, c.versionChecks) << c.what;
        // An assertion that stops the test, since the code below takes the first post and would
        // otherwise read from an empty list.
        ASSERT_EQ(posts.posted.size(), c.offers) << c.what;
        if (c.offers == 0)
            continue;
        // The dialog recorder is shared by the cases, unlike the other doubles, so the new
        // question is counted from the number already there.
        const size_t before = dialogs.Count("Software update available");
        // Runs the posted call on the test's thread, in place of the message thread. The dialog
        // appears only now, which shows that the check thread did not open it.
        posts.posted.front()();
        ASSERT_EQ(dialogs.Count("Software update available"), before + 1) << c.what;
        EXPECT_EQ(dialogs.Shown().back().message,
                  "A new update is available for Test Console (version 1.4.0.0). Do you want to install it ?");
    }
}

// The update manager (the update module, in the program) is made on the check thread, after
// the message thread has been waited through, for the server the user's settings name.
TEST_F(SoftwareCheckRoom, TheUpdateManagerIsMadeOnTheCheckThreadAfterTheMessageThreadsWait)
{
    // Written before SetUp, which takes the server address from this file.
    folder.Write("config/Tarvel/Quillet Console/update.json", R"({"server": "https://main.test"})");
    std::atomic<int> made{0};
    int waitsBefore = -1;
    std::string madeFor;
    std::thread::id madeOn;
    // The factory is set for the program as a whole and captures locals of this test by reference,
    // so it must not stay in place after the test returns.
    SetUpdateManagerFactory([&](const std::string&, const std::string& server, const std::string&) {
        // Notes how many waits were already counted when the factory ran: 1 means the message
        // thread was waited through first, 0 would mean the manager came too early.
        waitsBefore = calls.waits.load();
        madeFor = server;
        madeOn = std::this_thread::get_id();
        ++made;
        return std::unique_ptr<IUpdateManager>(std::make_unique<ForwardingUpdateManager>(manager));
    });
    // A destructor does the reset so that it also happens when an ASSERT returns early. Being
    // declared before check, it runs after check has been destroyed.
    struct RestoreFactory
    {
        ~RestoreFactory() { SetUpdateManagerFactory(nullptr); }
    } restore;

    SoftwareUpdateCheck check(host, calls, loop);
    check.SetUp();
    EXPECT_EQ(check.GetUpdateServer(), "https://main.test");
    // A manager object is there already, yet the factory has not been called: making the real one
    // is put off until the check thread needs it.
    ASSERT_NE(check.GetUpdateManager(), nullptr);
    EXPECT_EQ(made.load(), 0) << "made on the message thread";
    check.Start(false);
    check.Join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(waitsBefore, 1) << "made before the message thread was waited through";
    EXPECT_NE(madeOn, std::this_thread::get_id());
    EXPECT_EQ(madeFor, "https://main.test");
    EXPECT_EQ(manager->versionChecks, 1);
    EXPECT_EQ(loop.runs.load(), 1);
}

// Normalizing keeps at most three dot-separated parts, so "1.2.3.65535" becomes "1.2.3" while
// "2.0" stays as it is. Parsing also takes "-" and "_" as separators, so "1-10_2" gives 1, 10, 2,
// and it stops at the first part that is no number: "4.x.1" sets only the 4 and never reaches the
// 1.
TEST(FirmwareVersions, NormalizeParseAndCompare)
{
    struct Case
    {
        std::string text;
        std::string normalized;
        std::array<int, 3> parts;
    };
    // Unread parts keep the 7 they started with.
    const std::vector<Case> cases = {
        {"1.2.3", "1.2.3", {1, 2, 3}},       {"1.2.3.4", "1.2.3", {1, 2, 3}},
        {"2.0", "2.0", {2, 0, 7}},           {"", "", {7, 7, 7}},
        {"1-10_2", "1-10_2", {1, 10, 2}},    {"4.x.1", "4.x.1", {4, 7, 7}},
        {"1.2.3.65535", "1.2.3", {1, 2, 3}},
    };
    // Opened before the loop, because the messages checked after it are logged while the cases
    // run.
    ControllerTest::LogCapture log({"update"});
    for (const Case& c : cases)
    {
        EXPECT_EQ(FirmwareCatalogueCheck::NormalizeFirmwareVersion(c.text), c.normalized) << c.text;
        std::array<int, 3> parts{7, 7, 7};
        ParseVersionNumbers(c.text, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    // What is wrong with a revision is said, an empty one too.
    EXPECT_TRUE(log.Has("error", "Error in firmware revision found on the server: it gave no revision"))
        << log.Messages("error");
    EXPECT_TRUE(log.Has("error", "Error in firmware revision found on the server: \"2.0\" has 2 parts, not three"))
        << log.Messages("error");

    struct Order
    {
        const char* a;
        const char* b;
        bool less;
    };
    // A missing part counts as 0, so "2.0" equals "2.0.0" and is less than "2.0.1". A fourth part
    // has no weight: "1.0.0.65535" is less than "1.0.1" because 0 is less than 1 in the third
    // place.
    const std::vector<Order> orders = {
        {"1.2.3", "1.2.10", true}, // numbers, not text
        {"1.2.10", "1.2.3", false}, {"1.2.3", "1.2.3", false},  {"2.0", "2.0.0", false},
        {"2.0", "2.0.1", true},     {"1.4.0", "1.4.1", true},   {"1.0.0.65535", "1.0.1", true},
        {"0.0.0", "1.0.0", true},   {"1.10.0", "1.9.9", false},
    };
    for (const Order& o : orders)
        EXPECT_EQ(IsVersionLess(o.a, o.b), o.less) << o.a << " < " << o.b;
}

TEST(StlUtilsJoin, JoinsWithTheSeparatorAndChecksTheRange)
{
    const std::vector<std::string> parts = {"1", "2", "3"};
    EXPECT_EQ(stlutils::join(".", parts.begin(), parts.end()), "1.2.3");
    // A single element gets no separator, and an empty range, as on the next line, gives an empty
    // text and no exception.
    EXPECT_EQ(stlutils::join(", ", parts.begin(), parts.begin() + 1), "1");
    EXPECT_EQ(stlutils::join(".", parts.begin(), parts.begin()), "");
    EXPECT_EQ(stlutils::join("", parts.begin(), parts.end()), "123");
    try
    {
        // The range is given backwards: starting at the end, begin can never be reached by
        // stepping forward. Without a check such a loop would run past the vector.
        stlutils::join(".", parts.end(), parts.begin());
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "stlutils::join : end must be reachable from begin");
    }
}

TEST(FirmwareChecksum, OnlyAMatchingSha256IsAccepted)
{
    ControllerTest::TempFolder folder;
    const std::string file = folder.Write("package.ql4", "abc");
    std::string upper = kAbcSha256;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wrong = kAbcSha256;
    // Changes one hex digit whatever it was, here the 0 at index 10 to 1, so the text is still
    // well formed and only the comparison can fail.
    wrong[10] = wrong[10] == '0' ? '1' : '0';

    struct Case
    {
        std::string path;
        std::string sha;
        ChecksumResult result;
    };
    // An empty checksum has a result of its own, so the caller can say that none was given.
    // Unreadable covers a text of 62 digits, one of the right length with letters that are not
    // hex, and a file that does not exist.
    const std::vector<Case> cases = {
        {file, kAbcSha256, ChecksumResult::Match},
        {file, upper, ChecksumResult::Match},
        {file, wrong, ChecksumResult::Mismatch},
        {file, "", ChecksumResult::NoChecksum},
        {file, kAbcSha256.substr(2), ChecksumResult::Unreadable},
        {file, "zz" + kAbcSha256.substr(2), ChecksumResult::Unreadable},
        {folder / "missing.ql4", kAbcSha256, ChecksumResult::Unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifyFileSha256(c.path, c.sha), c.result) << c.path << " " << c.sha;
}

TEST_F(UpdateFlowTest, TheLatestPackageIsInstalledOnlyWhenItsChecksumMatches)
{
    const std::string package = folder.Write("dl/firmware.ql4", "abc");
    // The status is the text expected when the package is refused; for a row where it is empty, a
    // recorded start is expected instead.
    struct Case
    {
        std::string sha;
        std::string status; // empty: the update starts
    };
    const std::vector<Case> cases = {
        {"", "Firmware package refused: the catalogue gives no checksum for it."},
        {std::string(64, '0'), "Firmware package refused: its checksum does not match the catalogue."},
        {kAbcSha256, ""},
    };
    for (const Case& c : cases)
    {
        // The controller is shared by the cases, so the starts of the previous one are dropped
        // before counting.
        controller->started.clear();
        ProductRecord record;
        record.state = ProductInstallerAvailable;
        // Four parts from the catalogue; the update is started with the normalized "1.3.5", as the
        // expected row below shows.
        record.version = "1.3.5.0";
        record.downloadedFile = package;
        record.sha256 = c.sha;
        fake->SetProduct(record);
        controller->UpgradeToLatestFirmware(ProductKey{"QL4", "firmware"});
        if (c.status.empty())
        {
            ASSERT_EQ(controller->started.size(), 1u);
            EXPECT_EQ(controller->started[0], (std::vector<std::string>{"upgrade", package, "1.3.5"}));
            // Checked again on the bytes the update unpacks: a file changed since is refused.
            ASSERT_TRUE(controller->check);
            std::istringstream same("abc");
            EXPECT_TRUE(controller->check(same).success);
            // Same length as the package but with a different last letter, so only the hash can
            // tell them apart.
            std::istringstream changed("abd");
            const Tarvel::FwUpdate::UpdateResult refused = controller->check(changed);
            EXPECT_FALSE(refused.success);
            EXPECT_EQ(refused.message, "Firmware package refused: its checksum does not match the catalogue.");
        }
        else
        {
            EXPECT_TRUE(controller->started.empty()) << c.sha;
            // A refusal reaches the user through this parameter's text, and no update has been
            // started.
            EXPECT_EQ(controller->Text("Upgrade Status"), c.status);
        }
    }
}

TEST_F(UpdateFlowTest, ServerAndHeadersComeFromTheUserSettingsAndMarkers)
{
    // Nothing configured: no address, no header.
    EXPECT_EQ(SoftwareUpdateCheck::GetUpdateServerAddress(), "");
    EXPECT_TRUE(SoftwareUpdateCheck::GetUpdateRequestHeaders().empty());

    folder.Write("config/Tarvel/Quillet Console/update.json",
                 R"({"server": "https://main.test", "alternativeServer1": "https://alt1.test",
                     "alternativeServer2": "https://alt2.test", "headerName": "X-Key", "headerValue": "v",
                     "checkHeaderValue": "c"})");
    struct Case
    {
        std::vector<const char*> markers;
        std::string server;
        bool header;
    };
    // The first marker keeps the main server and adds the header, the second selects the first
    // alternative with the header, the third selects the second alternative without it. With the
    // second and third both present, the second wins.
    const std::vector<Case> cases = {
        {{}, "https://main.test", false},
        {{kFirstUpdateMarkerName}, "https://main.test", true},
        {{kSecondUpdateMarkerName}, "https://alt1.test", true},
        {{kThirdUpdateMarkerName}, "https://alt2.test", false},
        {{kSecondUpdateMarkerName, kThirdUpdateMarkerName}, "https://alt1.test", true},
    };
    for (const Case& c : cases)
    {
        // Clears the markers of the previous case, since a leftover one would change the choice.
        // Removing a file that is not there is no error.
        std::filesystem::remove(SettingsFolder() + "/" + kFirstUpdateMarkerName);
        std::filesystem::remove(SettingsFolder() + "/" + kSecondUpdateMarkerName);
        std::filesystem::remove(SettingsFolder() + "/" + kThirdUpdateMarkerName);
        for (const char* marker : c.markers)
            folder.Write(std::string("config/Tarvel/Quillet Console/") + marker, "");
        EXPECT_EQ(SoftwareUpdateCheck::GetUpdateServerAddress(), c.server);
        const auto headers = SoftwareUpdateCheck::GetUpdateRequestHeaders();
        EXPECT_EQ(headers, c.header ? (std::map<std::string, std::string>{{"X-Key", "v"}})
                                    : (std::map<std::string, std::string>{}));
    }

    // A malformed file counts as no settings.
    folder.Write("config/Tarvel/Quillet Console/update.json", "{\"server\": ");
    // The markers of the last case are still in place, so the empty address comes from the
    // settings file that cannot be parsed.
    EXPECT_EQ(SoftwareUpdateCheck::GetUpdateServerAddress(), "");
}

TEST_F(UpdateFlowTest, ANewerProgramIsOfferedAndNoFirmwareCheckFollows)
{
    // Replaces the service without a server that SetUp installed; with no address the check would
    // end before asking for a version.
    controller->UseService(std::make_unique<ForwardingUpdateManager>(fake), "https://main.test");
    folder.Write("config/Tarvel/Quillet Console/update.json", R"({"checkHeaderValue": "check"})");
    folder.Write(std::string("config/Tarvel/Quillet Console/") + kFirstUpdateMarkerName, "");
    fake->software.version = "1.4.0.0";
    fake->software.newerAvailable = true;

    // The check thread ends after posting the question instead of checking firmware.
    std::thread check([this] { controller->softwareUpdate.Check(false); });
    // That the join returns is a result in itself: the firmware loop runs until told to stop, and
    // nobody tells it to here.
    check.join();
    // The address is the one given to UseService, as this settings file names none; the last entry
    // is the file's checkHeaderValue.
    EXPECT_EQ(fake->lastVersionCheck,
              (std::vector<std::string>{"Quillet Console", "1.3.1.1122", "https://main.test", "check"}));
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Count("Software update available") == 1; }));
    // A copy, so its buttons can be clicked later, whatever dialogs are shown in the meantime.
    const ShownDialog question = dialogs.Shown().back();
    EXPECT_EQ(question.message,
              "A new update is available for Baltaro Console (version 1.4.0.0). Do you want to install it ?");
    EXPECT_EQ(question.Labels(), (std::vector<std::string>{"Yes", "No"}));
    // The firmware catalogue was not asked for, which also shows that the firmware loop did not
    // run.
    EXPECT_EQ(fake->RefreshCount(), 0u);

    // "Yes" without a checksum installs nothing and says why; with one, the updater starts.
    question.Click("Yes");
    EXPECT_TRUE(fake->launches.empty());
    // The refusal is a second dialog under the same title, which is why the next offer is awaited
    // as number 3.
    ASSERT_EQ(dialogs.Count("Software update available"), 2u);
    EXPECT_EQ(dialogs.Shown().back().message,
              "The update cannot be installed: the catalogue gives no checksum for it.");
    fake->software.installerSha256 = kAbcSha256;
    std::thread again([this] { controller->softwareUpdate.Check(false); });
    again.join();
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Count("Software update available") == 3; }));
    const ShownDialog checked = dialogs.Shown().back();
    checked.Click("Yes");
    EXPECT_EQ(fake->launches.size(), 1u);
    // A further click on the same dialog, this time on "No", must not start the updater again: the
    // count stays at 1.
    checked.Click("No");
    EXPECT_EQ(fake->launches.size(), 1u);
}

TEST_F(UpdateFlowTest, WithoutAnOfferTheFirmwareChecksStart)
{
    struct Case
    {
        const char* what;
        bool skip;
        std::string server;
        bool newer;
        int versionChecks;
    };
    const std::vector<Case> cases = {
        {"skip flag", true, "https://main.test", true, 0},
        {"no server set", false, "", true, 0},
        {"same version", false, "https://main.test", false, 1},
    };
    for (const Case& c : cases)
    {
        // A controller of its own for each case, because StopThreads leaves the stop flag set and
        // a later check on the same controller would meet it.
        auto local = std::make_unique<UnitController>();
        auto manager = std::make_shared<FakeUpdateManager>();
        manager->software.newerAvailable = c.newer;
        local->UseService(std::make_unique<ForwardingUpdateManager>(manager), c.server);
        local->SetDialogFactory(dialogs.Factory());

        std::atomic<bool> ended{false};
        std::atomic<pid_t> checkThread{0};
        std::thread check([&] {
            // The kernel's thread id is needed to find the thread under /proc/self/task;
            // std::thread's own id does not name that folder. Until it is stored, checkThread is 0
            // and the condition below stays false.
            checkThread = gettid();
            local->softwareUpdate.Check(c.skip);
            ended = true;
        });
        // The firmware loop runs until the threads are told to stop: with the software check
        // over, the check thread waits in the loop's pause (a unit to check would wake it).
        EXPECT_TRUE(PumpUntil([&] { return checkThread != 0 && WaitsInFutex(checkThread); })) << c.what;
        // Tells a thread paused in the loop from one whose Check has returned. It is an EXPECT, as
        // leaving here with the thread not joined would end the whole program.
        EXPECT_FALSE(ended.load()) << c.what;
        // Without this the join below would wait for ever, because the loop does not end by
        // itself.
        local->StopThreads();
        check.join();
        EXPECT_EQ(manager->versionChecks, c.versionChecks) << c.what;
        EXPECT_EQ(dialogs.Count("Software update available"), 0u) << c.what;
    }
}

TEST_F(UpdateFlowTest, TheDownloadTimerFollowsTheProductState)
{
    // state is what the fake service switches to after the progress ticks; upgradeTimer says
    // whether a reset of the button must then be pending.
    struct Case
    {
        int state;
        std::string status;
        bool upgradeTimer;
    };
    const std::vector<Case> cases = {
        {ProductUpToDate, "Firmware is already up to date.", false},
        {ProductDownloadError, "Failed to download firmware.", false},
        {ProductInstallerAvailable, "Downloading latest firmware", true},
    };
    // A service is set and its catalogue has given the firmware.
    controller->UseService(std::make_unique<ForwardingUpdateManager>(fake), "https://updates.test");
    for (const Case& c : cases)
    {
        ProductRecord record;
        record.state = ProductDownloadInProgress;
        // Stays at 0.25 through the ticks, so the progress parameter must still show that share
        // when following ends.
        record.downloadProgress = 0.25;
        record.version = "1.3.0";
        fake->SetProduct(record);
        int ticks = 0;
        // Called at each state switch. The final state is captured by value and the counter by
        // reference, so the third call, with ticks at 3, is the first to end the download.
        fake->onSwitch = [&ticks, c](ProductRecord& product) {
            // Two ticks of download progress, then the final state.
            if (++ticks == 3)
                product.state = c.state;
        };
        // The service has just answered the catalogue request.
        controller->latestFirmware->Start(ProductKey{"QL4", "firmware"}, true);
        EXPECT_EQ(controller->Text("Upgrade Status"), "Downloading latest firmware");
        EXPECT_TRUE(controller->latestFirmware->IsFollowing());
        ASSERT_TRUE(PumpUntil([&] { return !controller->latestFirmware->IsFollowing(); }, 5s)) << c.state;
        EXPECT_FLOAT_EQ(controller->GetParameters().GetParamByName("Upgrade Progress").value.GetNumber(), 0.25f);
        EXPECT_EQ(controller->Text("Upgrade Status"), c.status);
        // Of the three end states only an available installer leaves the reset pending; "up to
        // date" and "failed" end with their status text.
        EXPECT_EQ(controller->latestFirmware->IsButtonResetPending(), c.upgradeTimer);
        // The button is put back once, and the reset stops itself.
        if (c.upgradeTimer)
        {
            EXPECT_TRUE(PumpUntil([&] { return !controller->latestFirmware->IsButtonResetPending(); }, 2s));
        }
        // The callback refers to ticks, which ends with this pass of the loop, so it is taken away
        // before that.
        fake->onSwitch = nullptr;
    }
}

// An update module that cannot be loaded: the software check fails saying why in the dynamic
// loader's words, no question is asked, the firmware loop still runs; the manager refuses
// everything else and knows no product.
TEST_F(UpdateFlowTest, AnUpdateModuleThatCannotBeLoadedFailsTheChecksSayingWhy)
{
    // A file of plain letters: it exists and opens, so the loader gets as far as the header and
    // fails there.
    const std::string notElf = folder.Write("program/not-elf.so", std::string(256, 'x'));
    struct Case
    {
        std::string path;
        std::string why; // in the check's failure
    };
    // The rows fail at different steps: finding the file, reading its header, finding the entry
    // symbol, the demand for an absolute path, running the entry point, and comparing versions.
    std::vector<Case> cases = {
        {folder / "program/quillet-update.so", "cannot open shared object file: No such file or directory"},
        {notElf, "invalid ELF header"},
        {QC_TEST_SHARED_LIBRARY, "undefined symbol: QuilletMakeUpdateManager"},
        {"quillet-update.so", "its path is not absolute"},
        {QC_TEST_UPDATE_MODULE_THROWS, "its entry point threw something that is no std::exception"},
        {QC_TEST_UPDATE_MODULE_OTHER_VERSION, "its version is 2, the program's 1"},
    };
    // The real module cut short: the dynamic loader would map pages past the file's end.
    std::ifstream whole(QC_UPDATE_MODULE, std::ios::binary);
    const std::string built((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The longest cut below is 512 KiB, so a module over 1 MiB is certain to lose bytes in each of
    // them.
    ASSERT_GT(built.size(), 1024u * 1024u);
    // The cuts are in KiB: 4 keeps the first 4096 bytes of the module.
    for (size_t kib : {4, 64, 512})
        cases.push_back({folder.Write("program/cut-" + std::to_string(kib) + ".so", built.substr(0, kib * 1024)),
                         "it is cut short"});
    // A FIFO: never opened for reading (no writer ever comes).
    const std::string fifo = folder / "program/fifo.so";
    // Opening a FIFO for reading would block with no writer, so a loader that opened it that way
    // would hang the test; refusing it by file type avoids the wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "it is not a regular file"});
    for (const Case& c : cases)
    {
        // A new capture for each case, so that an error logged for an earlier path cannot satisfy
        // this one.
        ControllerTest::LogCapture log({"update"});
        auto local = std::make_unique<UnitController>();
        // The loading is passed in as a callback, so the failure comes up inside the software
        // check and is logged as that check's failure, with the path in it.
        auto module = std::make_unique<DeferredUpdateManager>(
            [path = c.path] { return LoadUpdateManager(path, std::string(), "https://main.test", std::string()); });
        local->UseService(std::move(module), "https://main.test");
        local->SetDialogFactory(dialogs.Factory());
        std::atomic<bool> ended{false};
        std::atomic<pid_t> checkThread{0};
        std::thread check([&] {
            checkThread = gettid();
            local->softwareUpdate.Check(false);
            ended = true;
        });
        const std::string failure = "Software update check failed: The update module " + c.path + " cannot be loaded: ";
        EXPECT_TRUE(PumpUntil([&] { return log.Has("error", failure); })) << c.path << "\n" << log.Messages("error");
        EXPECT_TRUE(log.Has("error", c.why)) << log.Messages("error");
        // Past the failure, the check thread waits in the firmware loop's pause.
        EXPECT_TRUE(PumpUntil([&] { return WaitsInFutex(checkThread); })) << c.path;
        // The check thread must still be running: a module that fails to load must not cost the
        // user the firmware checks.
        EXPECT_FALSE(ended.load()) << c.path << ": the firmware loop does not run";
        local->StopThreads();
        check.join();
        EXPECT_EQ(dialogs.Count("Software update available"), 0u) << c.path;

        // Loaded directly this time: the loader neither throws nor returns null, but gives a
        // manager that carries the reason and reports it when asked for work.
        std::unique_ptr<IUpdateManager> manager = LoadUpdateManager(c.path, "", "https://main.test", "");
        ASSERT_NE(manager, nullptr);
        try
        {
            manager->RefreshProduct(ProductDescription{ProductKey{"QL4", "firmware"}, "1.0.0.65535"});
            ADD_FAILURE() << c.path << ": a firmware catalogue request seemed to go";
        }
        catch (const std::runtime_error& error)
        {
            // The exception holds the same reason as the log, so a failed catalogue request can be
            // explained too.
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
        EXPECT_FALSE(manager->LastCatalogueAnswered());
        EXPECT_THROW(manager->GetProduct(ProductKey{"QL4", "firmware"}), std::out_of_range);
        EXPECT_FALSE(manager->LaunchAutoUpdate(LatestVersionInfo{}, "/nowhere", {}));
        // These two have no result to check; they only have to return, as an exception from either
        // would fail the test.
        manager->LaunchDownload(ProductKey{"QL4", "firmware"}, false, "", "");
        manager->SwitchProductState();
    }
}

// A module rewritten in place once loaded (an upgrade's copy over it, a cut): the manager it
// made runs on, from the copy that was loaded; the same path gives that module again.
TEST_F(UpdateFlowTest, AModuleRewrittenOnceLoadedRunsOnFromItsCopy)
{
    std::ifstream original(QC_TEST_UPDATE_MODULE_WORKS, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    // The module is copied into the temporary folder, because the test overwrites it further down
    // and must leave the built one alone.
    const std::string path = folder.Write("program/quillet-update.so", bytes);
    std::unique_ptr<IUpdateManager> manager = LoadUpdateManager(path, "", "https://main.test", "");
    // The answer is put together from the product asked for, so getting it shows that code from
    // the module has run.
    ASSERT_EQ(manager->GetProduct(ProductKey{"QL4", "firmware"}).version, "QL4 from the test module");

    {
        // Truncates and rewrites the same file instead of putting a new one in its place, so pages
        // mapped straight from it would change, and those past half its size would have no file
        // behind them. The block closes the stream, so the bytes are written before the manager is
        // used again.
        std::ofstream rewritten(path, std::ios::binary | std::ios::trunc);
        rewritten << std::string(bytes.size() / 2, '\xCC');
    }
    // Asks for a product not asked for before, so the answer has to be made by the module's code
    // after the rewrite.
    EXPECT_EQ(manager->GetProduct(ProductKey{"QL1", "firmware"}).version, "QL1 from the test module");
    // The path now holds only filler bytes, so reading it afresh could not give a working module.
    std::unique_ptr<IUpdateManager> again = LoadUpdateManager(path, "", "https://main.test", "");
    EXPECT_EQ(again->GetProduct(ProductKey{"QL4", "firmware"}).version, "QL4 from the test module");
    manager.reset();
    again.reset();
}
