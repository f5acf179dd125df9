// The firmware flows of the controller on a virtual QL4 behind the simulated driver: the
// controller starts as the program starts it, opens the unit, checks its firmware against a
// fake catalogue and updates it from a package.
#include "FirmwareTestSupport.h"
#include "TestSupport.h"
#include "FirmwarePackageSupport.h"
#include "VirtualUnitTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <qcsim_control.h>

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/QL4Device.h"
#include "Controller/State/Quillet4StateController.h"
#include "Resources.h"
#include "platform/DriverRegistry.h"

using namespace FirmwareTest;
using namespace std::chrono_literals;
using Tarvel::BaltaroLib::BTDevice;

namespace
{

// Runs the firmware flows on the simulated unit, with a fake update manager in place of the
// service. SetUp leaves the unit open at 1.2.0 with the first catalogue check done, so tests begin
// from a known state. They act through StartFirmwareUpdate, the parameter router or a direct
// catalogue check, then pump messages, because the update and check threads report through the
// message thread. Results are read back from the registry, the view, the recorded dialogs, the
// unit's revision and the driver's call log. The fake's records are shared with the controller's
// threads and read under its mutex.
const std::string kFirmwareFlowIntegrationSource = QC_DEFAULT_SOURCE_DIR;
constexpr const char* kFirmwareFlowIntegrationSerial = "QL4X240117";

// The revision's digits are the version that the registry shows: 0x0120 appears as 1.2.0, and the
// packages' 0x0135 as 1.3.5.
const char* const kFirmwareFlowIntegrationScenario = R"({
    "reenumerate_delay_ms": 0,
    "dfu": {"init_ms": 10, "enter_ms": 20, "bytes_per_ms": 64, "leave_ms": 30},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0120"}]
})";

// The controller of the console for the QL4 alone.
class FirmwareFlowIntegrationQl4Controller : public BaltaroController
{
public:
    // Shut down before this class's part of the object ends, so that calls to the overrides below
    // still reach them while the controller stops its work.
    ~FirmwareFlowIntegrationQl4Controller() override { Shutdown(); }
    using BaltaroController::firmwareCatalogue;
    using BaltaroController::latestFirmware;
    const std::set<uint16_t>& GetProductIdSet() const override { return QuilletProductIds(); }
    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier&, const std::weak_ptr<BTDevice>& dev,
                            ParameterSet& registry, Tarvel::Baltaro::IStateControllerHost& host) override
    {
        // An expired device locks to null and fails the cast just as another model does; neither
        // gets a state controller.
        if (!std::dynamic_pointer_cast<Tarvel::BaltaroLib::QL4Device>(dev.lock()))
            return nullptr;
        return std::make_shared<Tarvel::Quillet::QL4::Quillet4StateController>(&host, dev, &registry, false);
    }

    std::string Text(const std::string& name) { return parameters.GetParamByName(name).GetText(); }
    float Value(const std::string& name) { return parameters.GetParamByName(name).value.GetNumber(); }
    uint32_t Id(const std::string& name) { return parameters.GetParamByName(name).id; }
    void SetText(const std::string& name, const std::string& text) { parameters.SetParamText(Id(name), text, true); }
    // Asks for the state controller and a connected device together, so a unit that is known but
    // not yet fully opened does not count.
    bool Opened() { return session.Unit().StateController() && BTDevice::IsConnected(session.GetDeviceRef()); }
};

uint16_t FirmwareFlowIntegrationRevision()
{
    return FirmwarePackage::Revision(kFirmwareFlowIntegrationSerial);
}

class FirmwareOnVirtualQl4 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "runtime");
        // Sets the mode to exactly 0700, as the XDG specification wants of a runtime directory.
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        std::filesystem::copy(kFirmwareFlowIntegrationSource + "/resources", folder / "resources",
                              std::filesystem::copy_options::recursive);
        previousResources = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder / "resources/");
        // The catalogue is asked only when a server is set.
        folder.Write("config/Tarvel/Quillet Console/update.json", R"({"server": "https://updates.test"})");
        // The virtual unit has to exist before Init, which starts the search for units.
        ASSERT_EQ(qcsim_reset(kFirmwareFlowIntegrationScenario), QCSIM_OK) << qcsim_last_error();

        controller = std::make_unique<FirmwareFlowIntegrationQl4Controller>();
        controller->SetView(&view);
        controller->SetDialogFactory(dialogs.Factory());
        controller->Init(LaunchOptions{}, true, false);
        // The version text is waited for as well as the opening, since tests compare it with
        // catalogue versions straight away.
        ASSERT_TRUE(PumpUntil([&] { return controller->Opened() && controller->Text("Firmware Version") == "1.2.0"; }))
            << "the unit was not opened";
        // The first check comes as soon as the unit is open; it finds no product, and the
        // next one is twenty seconds away: the tests make theirs.
        ASSERT_TRUE(PumpUntil([&] { return updates.fake->RefreshCount() >= 1; }));
    }

    void TearDown() override
    {
        // The controller ends before the resources folder is put back and the simulator's faults
        // are cleared, so it never runs against a half-restored setup.
        controller.reset();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(previousResources);
        qcsim_clear_faults();
    }

    // Only the revision varies. The file name matters too: the confirmation dialog quotes
    // firmware.ql4 and the version 1.3.5 in its question.
    std::string Package(uint16_t revision)
    {
        return FirmwarePackage::Write(folder / "firmware.ql4", "0xAF70", "1.3.5", revision);
    }

    // The state says that an update is needed whatever the version is. Whether a version is really
    // newer is thus left to the controller's own comparison: 1.1.0 comes with the same state and
    // must not be offered.
    void Catalogue(const std::string& version)
    {
        ProductRecord record;
        record.state = ProductUpdateNeeded;
        record.version = version;
        updates.fake->SetProduct(record);
    }

    MessageThread messageThread;
    // Comes before the environment entries because they build their paths from it.
    ControllerTest::TempFolder folder;
    ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", folder / "runtime"};
    ScopedEnv driver{Tarvel::Platform::kDriverLibraryEnvironmentVariable, QC_TUSBAUDIO_SIM};
    // Declared before the controller, so the fake outlives it even when a failed assertion cuts a
    // test short.
    ScopedUpdateManager updates;
    FakeView view;
    DialogRecorder dialogs;
    std::string previousResources;
    std::unique_ptr<FirmwareFlowIntegrationQl4Controller> controller;
};

} // namespace

TEST_F(FirmwareOnVirtualQl4, APackageUpdateReportsItsEndAndStopsTheProgressTimer)
{
    struct Case
    {
        int script; // the DFU script, 0 for none
        std::string status;
        uint16_t revision;
    };
    // Success has to come last: it raises the revision to 0x0135, while both failing cases expect
    // to find 0x0120 still there. It also runs without a script of its own, so it shows that the
    // earlier ones are spent by the updates they spoiled.
    const std::vector<Case> cases = {
        {QCSIM_DFU_FAIL, "Failed, please restart your device.", 0x0120},
        {QCSIM_DFU_UNPLUG, "The update did not happen: the unit keeps its firmware.", 0x0120},
        {0, "Success", 0x0135},
    };
    const std::string package = Package(0x0135);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // The previous case may have restarted or replugged the unit, and an update needs it open
        // again.
        ASSERT_TRUE(PumpUntil([&] { return controller->Opened(); }));
        const bool fail = c.script != 0;
        if (fail)
        {
            ASSERT_EQ(qcsim_script_dfu(kFirmwareFlowIntegrationSerial, c.script, 0), QCSIM_OK);
        }

        controller->StartFirmwareUpdate(true, package, "1.3.5");
        // These checks follow without pumping, so the flag, the status and the timer must be set
        // inside the call itself, not by a later message.
        EXPECT_FLOAT_EQ(controller->Value("Currently Upgrading"), 1.0f);
        EXPECT_EQ(controller->Text("Upgrade Status"), "Upgrading to firmware 1.3.5");
        EXPECT_TRUE(controller->isTimerRunning(BaltaroController::UpgradeProgressTimer));

        ASSERT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == c.status; }, 30s))
            << controller->Text("Upgrade Status");
        // Waited for apart from the status, so the test does not depend on both changing in the
        // same message; the timer is looked at only after the flag has dropped.
        ASSERT_TRUE(PumpUntil([&] { return controller->Value("Currently Upgrading") == 0.0f; }));
        EXPECT_FALSE(controller->isTimerRunning(BaltaroController::UpgradeProgressTimer)) << c.status;
        if (c.script == QCSIM_DFU_UNPLUG)
        {
            // The scripted unplugging leaves the unit away, so it is plugged in again for the next
            // case to open.
            ASSERT_EQ(qcsim_plug(kFirmwareFlowIntegrationSerial), QCSIM_OK) << qcsim_last_error();
        }
        if (!fail)
        {
            EXPECT_FLOAT_EQ(controller->Value("Upgrade Progress"), 1.0f);
            // The unit restarts with the new firmware before it shows it.
            EXPECT_TRUE(PumpUntil([&] { return controller->Text("Firmware Version") == "1.3.5"; }, 30s));
        }
        // Read from the simulated unit itself, so a status of "Success" without a new firmware, or
        // a failure that did change it, would be noticed.
        EXPECT_EQ(FirmwareFlowIntegrationRevision(), c.revision);
    }
    // The unit comes back with the new firmware and is opened again.
    EXPECT_TRUE(PumpUntil([&] { return controller->Opened() && controller->Text("Firmware Version") == "1.3.5"; }));
}

// The controller goes while an update runs: its end is waited for, and nothing touches the
// controller afterwards.
TEST_F(FirmwareOnVirtualQl4, DestroyedDuringAnUpdate)
{
    controller->StartFirmwareUpdate(true, Package(0x0135), "1.3.5");
    EXPECT_FLOAT_EQ(controller->Value("Currently Upgrading"), 1.0f);
    // The result is deliberately not asserted: the wait only makes it likely that the flash is
    // under way, and the destruction has to work at whatever point it finds the update.
    PumpUntil([&] { return controller->Value("Upgrade Progress") > 0.0f; }, 5s);
    controller.reset();
    Pump(50ms); // what the update thread posted finds no controller
}

TEST_F(FirmwareOnVirtualQl4, FirmwareActionsFireOnlyWhenSetToZero)
{
    // The list stays empty at 1, and the two later sends at 0 add one entry each. Comparing the
    // whole list therefore also catches a chooser that opened twice.
    controller->Router().SendParamToDevice(controller->Id("Firmware Upgrade"), 1.0f, "", false);
    EXPECT_TRUE(view.chooser.empty());
    controller->Router().SendParamToDevice(controller->Id("Firmware Upgrade"), 0.0f, "", false);
    controller->Router().SendParamToDevice(controller->Id("Firmware Upload"), 0.0f, "", false);
    EXPECT_EQ(view.chooser, (std::vector<std::string>{"Select your Firmware File|*.ql4|open",
                                                      "Select your Firmware File|*.ql4|save"}));
    // Cancelled: nothing starts.
    EXPECT_FALSE(controller->isTimerRunning(BaltaroController::UpgradeProgressTimer));
    EXPECT_FLOAT_EQ(controller->Value("Currently Upgrading"), 0.0f);
}

TEST_F(FirmwareOnVirtualQl4, EachNewerCatalogueVersionIsOfferedOnce)
{
    const std::string title = "New Firmware Available";
    struct Step
    {
        std::string catalogue;
        size_t dialogs; // shown so far
        bool newer;
        std::string latest;
    };
    const std::vector<Step> steps = {
        {"1.1.0", 0, false, "1.1.0"},                               // older
        {"1.2.0", 0, false, "1.2.0"},                               // the same
        {"1.3.0.7", 1, true, "1.3.0"}, {"1.3.0", 1, true, "1.3.0"}, // offered already
        {"1.3.1", 2, true, "1.3.1"},
    };
    for (const Step& step : steps)
    {
        Catalogue(step.catalogue);
        // The check is made on the test's own thread instead of waiting for the check thread; the
        // short pump after it lets posted dialogs and view updates run.
        ASSERT_TRUE(controller->firmwareCatalogue->CheckFirmwareOnce());
        Pump(20ms);
        EXPECT_EQ(dialogs.Count(title), step.dialogs) << step.catalogue;
        EXPECT_EQ(controller->Text("Latest Firmware"), step.latest);
        // Calling back() on an empty list is undefined, so the test stops here if the view was
        // never told.
        ASSERT_FALSE(view.buttons.empty());
        EXPECT_EQ(view.buttons.back(), std::make_pair(int{ProductUpdateNeeded}, step.newer)) << step.catalogue;
    }
    {
        // The check thread may add to this list at the same time, and the reference into it is
        // good only while the lock is held.
        std::lock_guard<std::mutex> lock(updates.fake->mutex);
        const ProductDescription& asked = updates.fake->refreshed.back();
        EXPECT_EQ(asked.key.sku, "QL4");
        EXPECT_EQ(asked.key.component, "firmware");
        // The service is given four parts, with 65535 as the last, where the registry shows only
        // 1.2.0.
        EXPECT_EQ(asked.installedVersion, "1.2.0.65535");
    }
    // A copy, so that it can be answered twice below: first with the skip, then with the update.
    const ShownDialog offer = dialogs.Shown().back();
    EXPECT_EQ(offer.message,
              "A new firmware version (1.3.1) is available for this device. Would you like to update it ?");
    EXPECT_EQ(offer.Labels(), (std::vector<std::string>{"Update", "Remind me later", "Skip this version"}));

    // Skipping keeps the version in the unit's preferences, so a restart does not offer it.
    offer.Click("Skip this version");
    // The key is matched by its beginning and by the parameter's name, which leaves what lies
    // between them open. rfind from position 0 is a test for a prefix. If no key matches, the text
    // stays empty and the comparison below fails.
    std::string saved;
    for (const auto& [key, value] : controller->GetPreferences().GetPrefs())
        if (key.rfind("__", 0) == 0 && key.find("__Last Shown Firmware Version") != std::string::npos)
            saved = value;
    EXPECT_EQ(saved, "1.3.1");

    // "Update" opens the settings and starts the download.
    offer.Click("Update");
    // The lock is taken anew for each look and released in between; held over the whole wait, it
    // would keep the downloading thread from ever counting its download.
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(updates.fake->mutex);
        return updates.fake->downloads == 1;
    }));
    EXPECT_EQ(view.preferenceClicks, 1);
    // Waits for the following of the download to end, so the fixture is not taken down in the
    // middle of it.
    EXPECT_TRUE(PumpUntil([&] { return !controller->latestFirmware->IsFollowing(); }));
}

TEST_F(FirmwareOnVirtualQl4, AFirmwareBelowTheMinimumIsOutOfDate)
{
    // 1.2.0 is below 1.2.10 in numbers, though not in text.
    controller->SetText("Minimum Firmware Version", "1.2.10");
    // 1.3.0 would be offered for an installed 1.2.0 anyway, under the same title. The minimum is
    // what changes the wording and the buttons.
    Catalogue("1.3.0");
    ASSERT_TRUE(controller->firmwareCatalogue->CheckFirmwareOnce());
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Count("New Firmware Available") == 1; }));
    const ShownDialog offer = dialogs.Shown().back();
    EXPECT_EQ(offer.message, "This firmware version (1.2.0.65535) is out of date. Please update it.");
    // Neither a reminder nor skipping is on offer below the minimum, unlike in the ordinary
    // dialog.
    EXPECT_EQ(offer.Labels(), (std::vector<std::string>{"Update", "Cancel"}));
}

namespace
{

// A package whose entries are given: name, then content.
std::string FirmwareFlowIntegrationZip(const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& entries)
{
    Tarvel::zip::ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream bytes(content);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(zip.AddFile(name, bytes));
    }
    EXPECT_TRUE(zip.WriteToFile(path));
    return path;
}

// Looks through the driver's call log for the start of a download or the loading of an image, so
// even a flash that stopped early counts. The log has to be cleared before the step under test, or
// older calls would count as well.
bool FirmwareFlowIntegrationSomethingFlashed()
{
    return !VirtualUnitTest::LoggedCalls("StartDfuDownload").empty() ||
           !VirtualUnitTest::LoggedCalls("LoadFirmwareImageFromFile").empty();
}

} // namespace

// UPDATE FROM FILE: the chosen package is checked, the user confirms, and only then is the unit
// flashed; "Cancel" flashes nothing.
TEST_F(FirmwareOnVirtualQl4, APackageFromAFileIsFlashedOnceConfirmed)
{
    // The fake view answers the file chooser with this path, so the request goes straight on to
    // the package check.
    view.chosenFile = Package(0x0135);
    qcsim_log_clear();
    controller->Router().SendParamToDevice(controller->Id("Firmware Upgrade"), 0.0f, "", false);
    // No messages are pumped before this, so the package is checked and the question asked within
    // the call.
    ASSERT_EQ(dialogs.Count("Firmware Update"), 1u);
    const ShownDialog cancelled = dialogs.Shown().back();
    EXPECT_EQ(cancelled.message, "Update the firmware of this unit to 1.3.5 from firmware.ql4 ? Do not unplug the unit "
                                 "until it is back with its new firmware.");
    EXPECT_EQ(cancelled.Labels(), (std::vector<std::string>{"Update", "Cancel"}));
    cancelled.Click("Cancel");
    // Time for a flash that ignored the "Cancel" to reach the driver's log.
    Pump(200ms);
    EXPECT_FALSE(FirmwareFlowIntegrationSomethingFlashed());
    EXPECT_FLOAT_EQ(controller->Value("Currently Upgrading"), 0.0f);

    // Cancelling keeps nothing pending: the whole request is made again and must ask a second
    // time, hence the count of 2.
    controller->Router().SendParamToDevice(controller->Id("Firmware Upgrade"), 0.0f, "", false);
    ASSERT_EQ(dialogs.Count("Firmware Update"), 2u);
    dialogs.Shown().back().Click("Update");
    EXPECT_EQ(controller->Text("Upgrade Status"), "Upgrading to firmware 1.3.5");
    ASSERT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == "Success"; }, 30s))
        << controller->Text("Upgrade Status");
    // "Success" comes before the unit has restarted, so its return with the new version is waited
    // for separately, and the revision is read only then.
    EXPECT_TRUE(
        PumpUntil([&] { return controller->Opened() && controller->Text("Firmware Version") == "1.3.5"; }, 30s));
    EXPECT_EQ(FirmwareFlowIntegrationRevision(), 0x0135);
}

// A file that is no package for this unit is refused in words before anything reaches it:
// no question, nothing flashed.
TEST_F(FirmwareOnVirtualQl4, AFileThatIsNoPackageForTheUnitIsRefusedInWords)
{
    // A valid description that names app.bin. Packed without that image it gives the missing-image
    // case; the image packed without it gives the case with no description.
    const std::string info = R"({"version_number": "1.3.5", "productid": "0xAF70",
        "images": [{"image_num": 0, "file_name": "app.bin", "kind": "FW"}]})";
    const std::string image = FirmwarePackage::Image(0x0135, 6000);
    const struct
    {
        const char* name;
        // Makes the bad file at the given path and returns the path to choose, which need not be
        // the same one.
        std::function<std::string(const std::string&)> make;
        // Only the beginning of the status is compared, since what follows can depend on the
        // library's own error text.
        std::string said;
    } cases[] = {
        {"not an archive",
         [](const std::string& path) {
             // The temporary stream is closed at the end of this statement, so the file is
             // complete before its path is returned.
             std::ofstream(path, std::ios::binary) << "not a zip archive at all";
             return path;
         },
         "Firmware file refused: Package reading, exception occurred: "},
        {"no description",
         [&](const std::string& path) {
             return FirmwareFlowIntegrationZip(path, {{"app.bin", image}});
         },
         "Firmware file refused: Invalid Firmware file."},
        {"for another unit",
         [](const std::string& path) { return FirmwarePackage::Write(path, "0xAF80", "1.3.5", 0x0135); },
         "Firmware file refused: it is made for another unit, the QL1."},
        {"an image missing",
         [&](const std::string& path) {
             return FirmwareFlowIntegrationZip(path, {{"info.json", info}});
         },
         "Firmware file refused: Missing update image file: app.bin"},
        {"a FIFO",
         [](const std::string& path) {
             // A path of its own, because the earlier cases have left a regular file at the given
             // one and mkfifo does not replace an existing file.
             const std::string pipe = path + ".bin";
             ::mkfifo(pipe.c_str(), 0600);
             // Opening a FIFO to read blocks until someone opens it to write, and nobody does
             // here. The kind of file must therefore be checked before it is opened, or the
             // message thread would hang.
             return pipe;
         },
         "Firmware file refused: it is not a regular file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        view.chosenFile = c.make(folder / "broken.ql4");
        qcsim_log_clear();
        controller->Router().SendParamToDevice(controller->Id("Firmware Upgrade"), 0.0f, "", false);
        // Checked without pumping, so the refusal has to be in place when the request returns.
        EXPECT_EQ(controller->Text("Upgrade Status").rfind(c.said, 0), 0u) << controller->Text("Upgrade Status");
        Pump(200ms);
        EXPECT_EQ(dialogs.Count("Firmware Update"), 0u);
        EXPECT_FALSE(FirmwareFlowIntegrationSomethingFlashed());
        EXPECT_FLOAT_EQ(controller->Value("Currently Upgrading"), 0.0f);
    }
    // Read once after all the cases: one wrong flash among them would have left another revision
    // behind.
    EXPECT_EQ(FirmwareFlowIntegrationRevision(), 0x0120);
}

// A flash that fails says why beside its status; the next update clears it.
TEST_F(FirmwareOnVirtualQl4, AFailedFlashSaysWhy)
{
    ASSERT_EQ(qcsim_script_dfu(kFirmwareFlowIntegrationSerial, QCSIM_DFU_FAIL, 0), QCSIM_OK);
    controller->StartFirmwareUpdate(true, Package(0x0135), "1.3.5");
    // Waits for the explanation and not for the status, so that both can be checked once it is
    // there.
    ASSERT_TRUE(PumpUntil([&] { return !view.warningLabel.empty(); }, 30s)) << controller->Text("Upgrade Status");
    EXPECT_EQ(controller->Text("Upgrade Status"), "Failed, please restart your device.");
    EXPECT_EQ(view.warningLabel.rfind("The update stopped", 0), 0u) << view.warningLabel;
    // The failed update has to let go of the unit, and the unit must be open again, before another
    // can start.
    ASSERT_TRUE(PumpUntil([&] { return controller->Opened(); }, 30s));
    controller->StartFirmwareUpdate(true, Package(0x0135), "1.3.5");
    // No message runs between the start and this check, so the old reason is cleared by the call
    // itself and not when the new update ends.
    EXPECT_EQ(view.warningLabel, "");
    EXPECT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == "Success"; }, 30s));
}

// UPDATE with no update service set, or one that does not answer, says so.
TEST_F(FirmwareOnVirtualQl4, UpdateWithoutAServiceSaysSo)
{
    // The fixture's controller was started with the address in place, so a new one is needed. The
    // old one ends first, so that two never hold the same unit, and the file is gone before the
    // new one starts.
    controller.reset();
    std::filesystem::remove(folder / "config/Tarvel/Quillet Console/update.json");
    controller = std::make_unique<FirmwareFlowIntegrationQl4Controller>();
    controller->SetView(&view);
    controller->SetDialogFactory(dialogs.Factory());
    controller->Init(LaunchOptions{}, true, false);
    ASSERT_TRUE(PumpUntil([&] { return controller->Opened(); }));
    controller->Router().SendParamToDevice(controller->Id("Download Latest Firmware"), 0.0f, "", false);
    // The message names the folder in use, which here lies under the test's own XDG_CONFIG_HOME,
    // and is set without pumping.
    EXPECT_EQ(controller->Text("Upgrade Status"), "No update service is set: put its address as \"server\" in " +
                                                      (folder / "config/Tarvel/Quillet Console") + "/update.json.");
    EXPECT_FALSE(controller->latestFirmware->IsFollowing());
}

TEST_F(FirmwareOnVirtualQl4, UpdateWhenTheServiceGaveNothingSaysSo)
{
    // The fake catalogue knows no firmware: the service is asked once more, then it is said.
    const size_t before = updates.fake->RefreshCount();
    controller->Router().SendParamToDevice(controller->Id("Download Latest Firmware"), 0.0f, "", false);
    // The interim text is set within the call; the answer comes later from another thread and
    // replaces it.
    EXPECT_EQ(controller->Text("Upgrade Status"), "Asking the update service for the latest firmware...");
    const std::string said =
        "The update service at https://updates.test cannot be reached, or it has no firmware for this unit.";
    EXPECT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == said; }, 20s))
        << controller->Text("Upgrade Status");
    // Proves that the service was really asked again, and that the answer does not rest on the
    // check made in SetUp.
    EXPECT_GT(updates.fake->RefreshCount(), before);
    EXPECT_FALSE(controller->latestFirmware->IsFollowing());
    // Held to the end of the test body and released before TearDown destroys the controller, whose
    // threads may need it.
    std::lock_guard<std::mutex> lock(updates.fake->mutex);
    EXPECT_EQ(updates.fake->downloads, 0);
}

TEST_F(FirmwareOnVirtualQl4, BetweenChecksARequestAndTheStopWakeTheCheckThread)
{
    // The next check is twenty seconds away, and the check thread sleeps until then: asking
    // the service and closing the console must not wait for it.
    const auto asked = std::chrono::steady_clock::now();
    controller->Router().SendParamToDevice(controller->Id("Download Latest Firmware"), 0.0f, "", false);
    const std::string said =
        "The update service at https://updates.test cannot be reached, or it has no firmware for this unit.";
    // Ten seconds is half the check interval, so a request that merely waited for the next regular
    // check would run out of time here.
    EXPECT_TRUE(PumpUntil([&] { return controller->Text("Upgrade Status") == said; }, 10s))
        << controller->Text("Upgrade Status");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);

    const auto closing = std::chrono::steady_clock::now();
    // The reset returns only when the controller has shut down, so the time measured includes the
    // end of the check thread; one that slept on could hold it for up to twenty seconds.
    controller.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s);
}
