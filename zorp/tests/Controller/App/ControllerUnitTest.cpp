// The application controller without a device: device choice, preferences, base and
// internal parameters, calls into the message thread, and a missing driver.
#include "AppTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "BaltaroLib/DriverNotFoundException.h"
#include "Controller/State/IStateControllerHost.h"

using namespace AppTest;
using Tarvel::Baltaro::BaltaroControllerBase;
using Tarvel::Baltaro::LaunchOptions;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::USB::DeviceIdentifier;

namespace
{

// A device map whose internal parameters cover the preference flags and the skin.
constexpr const char* kCustomMap = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <usb vendor-id="0x1D5A" product-id="0xAF70" sku="X"></usb>
  <internal>
    <param name="GlobalLevel" valtype="value" savedinglobalpref="1" paramid="next"/>
    <param name="DeviceLevel" valtype="value" savedindevicepref="1" paramid="next"/>
    <param name="InitOnly" valtype="value" savedinglobalpref="1" loadonlyatinit="1" paramid="next"/>
    <param name="Nickname" valtype="string" data-size="32" savedinglobalpref="1" paramid="next"/>
    <param name="Both" valtype="value" savedinglobalpref="1" savedindevicepref="1" paramid="next"/>
    <param name="Skin" valtype="enum" savedinglobalpref="1" paramid="next">
      <item text="Dark"/><item text="Light"/><item text="Blue"/>
    </param>
    <param name="Currently Upgrading" valtype="value" send-to-device="0" paramid="next"/>
  </internal>
</rootnode>
)";

// The uid is built from the serial, so units with different serials also differ in uid.
UniqueDeviceIdentifier Unit(int32_t pid, const std::string& serial)
{
    UniqueDeviceIdentifier id;
    id.vid = 0x1D5A;
    id.pid = pid;
    id.uid = "uid-" + serial;
    id.serial = serial;
    return id;
}

// A model as opposed to a unit: uid and serial keep their defaults, which is why rows that choose
// a known model expect an empty serial.
DeviceIdentifier Model(int32_t pid)
{
    DeviceIdentifier id;
    id.vid = 0x1D5A;
    id.pid = pid;
    return id;
}

class ControllerUnit : public ControllerTest::ControllerFixture<TestController, FakeView>
{
protected:
    // The folder name "Custom" matters, as it returns in the per-device preference keys such as
    // "__Custom__DeviceLevel". The assertion leaves this helper alone, so after a failed load the
    // calling test still runs on.
    void LoadCustomMap()
    {
        const std::string path = env.folder.Write("resources/devices/Custom/param.xml", kCustomMap);
        ASSERT_TRUE(controller->GetParameters().LoadDeviceParamFile(path));
    }

    // The map numbers its parameters with "next", so tests look ids up by name. Names from the
    // custom map need LoadCustomMap first.
    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
};

} // namespace

// The rows treat the selection as an index into the connected units followed by the known models.
// With one unit connected, index 1 is therefore the first known model, and index 7 of 8 items lies
// beyond the three entries and chooses nothing.
TEST_F(ControllerUnit, SelectDeviceIndexTable)
{
    const struct
    {
        const char* what;
        size_t connected;
        size_t items;
        float value;
        int32_t requestedPid;
        bool manager;
        int32_t expectedPid;
        std::string expectedSerial;
    } cases[] = {
        {"a requested unit is the choice", 1, 2, 0.f, 0xAF80, true, 0xAF80, "QL1X1"},
        {"first connected", 2, 4, 0.f, -1, true, 0xAF70, "QL4X1"},
        {"0.5 of 3 items is item 1", 2, 3, 0.5f, -1, true, 0xAF90, "QL2X1"},
        {"1.0 of 2 items clamps to 1: first known model", 1, 2, 1.f, -1, true, 0xAF80, ""},
        {"no items: the first entry", 0, 0, 0.7f, -1, true, 0xAF80, ""},
        {"beyond both lists: nothing", 1, 8, 1.f, -1, true, -1, ""},
        {"no device manager: nothing, even when requested", 1, 2, 0.f, 0xAF80, false, -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        controller->deviceManager =
            c.manager ? std::make_unique<Tarvel::BaltaroLib::BTManager>() : nullptr; // not started: no units
        const std::vector<UniqueDeviceIdentifier> units{Unit(0xAF70, "QL4X1"), Unit(0xAF90, "QL2X1")};
        // Takes the first c.connected units, so a row with 1 has the QL4X1 unit alone. These
        // entries can be chosen although the bus is empty, which shows that the choice is made
        // before the lists are refreshed.
        controller->connectedDevices.assign(units.begin(), units.begin() + static_cast<long>(c.connected));
        controller->knownModels = {Model(0xAF80), Model(0xAF92)};
        // One of the two known models gets a folder. The checks at the end of the row can then
        // tell a rebuilt list (one model) from the one set here (two).
        controller->deviceFolders.clear();
        controller->deviceFolders[Model(0xAF80)] = "QL1";

        auto& selection = controller->GetParameters().GetParamByName("BASE_Device Selection");
        // The number of items sets the range of the index; their text plays no part in the
        // expected results.
        selection.items.assign(c.items, "x");
        selection.value.SetNumber(c.value);

        // A default identifier stands for no request. The same default, with vid and pid at -1, is
        // expected when nothing is chosen.
        const UniqueDeviceIdentifier requested =
            c.requestedPid >= 0 ? Unit(c.requestedPid, "QL1X1") : UniqueDeviceIdentifier();
        // The qualified name calls the base's own implementation, past any override in the test
        // controller.
        const UniqueDeviceIdentifier chosen = controller->BaltaroControllerBase::SelectDevice(requested);
        EXPECT_EQ(chosen.pid, c.expectedPid);
        EXPECT_EQ(chosen.vid, c.expectedPid < 0 ? -1 : 0x1D5A);
        EXPECT_EQ(chosen.serial, c.expectedSerial);
        // The lists follow the (empty) bus: every model with a folder is a known model.
        EXPECT_TRUE(controller->connectedDevices.empty());
        // Stops the test on a wrong size, since the next line reads element 0.
        ASSERT_EQ(controller->knownModels.size(), 1u);
        EXPECT_EQ(controller->knownModels[0].pid, 0xAF80);
    }
    controller->deviceManager.reset();
}

// Plain keys hold global values and keys of the form "__unit__name" hold per-device ones. The
// stored entries mix valid ones with another unit's, an unknown name and text that is no number,
// to show that a bad entry does not keep the others from being applied.
TEST_F(ControllerUnit, StoredPreferencesApplyByScopeAndTime)
{
    LoadCustomMap();
    auto& prefs = controller->GetPreferences();
    prefs.SetPref("GlobalLevel", "0.25");
    prefs.SetPref("__Custom__DeviceLevel", "0.5");
    prefs.SetPref("__OtherSerial__DeviceLevel", "0.9");
    prefs.SetPref("InitOnly", "0.75");
    prefs.SetPref("Nickname", "abc");
    // This parameter is flagged for both scopes but has a per-device entry alone, and that entry
    // is enough to set it.
    prefs.SetPref("__Custom__Both", "0.125");
    prefs.SetPref("NotAParameter", "1");
    prefs.SetPref("GlobalLevel_bad", "x");
    prefs.SetPref("Skin", "not a number");

    controller->StoredValues().ApplyStoredPreferences();
    EXPECT_FLOAT_EQ(Value("GlobalLevel"), 0.25f);
    EXPECT_FLOAT_EQ(Value("DeviceLevel"), 0.5f) << "the entry of another unit is ignored";
    EXPECT_FLOAT_EQ(Value("InitOnly"), 0.75f);
    EXPECT_FLOAT_EQ(Value("Both"), 0.125f);
    EXPECT_FLOAT_EQ(Value("Skin"), 0.f) << "a value that is not a number is skipped";
    EXPECT_EQ(controller->GetParameters().GetParamByName("Nickname").GetText(), "abc");
    // Applying saves again, in the fixed-point text of the value.
    EXPECT_EQ(controller->StoredValues().GetPreferenceValue("GlobalLevel"), "0.250000");

    // Once started, load-at-start-only values stay as they are.
    for (const char* name : {"GlobalLevel", "InitOnly"})
        controller->GetParameters().SetParamValue(Id(name), 0.f, false);
    // Both values were just put back to 0, so the second pass shows which entries are applied
    // again: GlobalLevel returns to 0.25, while InitOnly stays at 0.
    controller->initialised = true;
    controller->StoredValues().ApplyStoredPreferences();
    EXPECT_FLOAT_EQ(Value("GlobalLevel"), 0.25f);
    EXPECT_FLOAT_EQ(Value("InitOnly"), 0.f);
}

TEST_F(ControllerUnit, ANumberSetOnATextRecordClearsItsText)
{
    LoadCustomMap();
    // Gives the record a text first, so that the empty text checked later is the work of the
    // number and not the initial state.
    controller->Router().SetParamAndSend(Id("Nickname"), std::string("abc"), true);
    ASSERT_EQ(controller->GetParameters().GetParamByName("Nickname").GetText(), "abc");
    // A number means nothing to a text record: it stays a text record, emptied, rather than
    // turning into a number.
    controller->Router().SetParamAndSend(Id("Nickname"), 0.5f, false);
    const auto& nickname = controller->GetParameters().GetParamByName("Nickname");
    EXPECT_FALSE(nickname.value.IsNumber());
    EXPECT_EQ(nickname.GetText(), "");
    // The same call on a numeric record stores the number, so the clearing above comes from the
    // kind of record.
    controller->Router().SetParamAndSend(Id("GlobalLevel"), 0.5f, false);
    EXPECT_FLOAT_EQ(Value("GlobalLevel"), 0.5f);
}

// Covers what happens to a parameter when there is no unit to send it to: internal ones are stored
// and passed to the view, base ones are handled or logged by name, and an unknown id throws.
TEST_F(ControllerUnit, InternalAndBaseParametersWithoutDevice)
{
    LoadCustomMap();
    // The names match the items of the Skin parameter. Its value 1 is the upper end of the
    // three-item range and so selects the last one, "Blue".
    view.skins = {"Dark", "Light", "Blue"};

    // No device: the registry changes, the value is saved and handled by the application.
    controller->Router().SetParamAndSend(Id("Skin"), 1.f, true);
    EXPECT_FLOAT_EQ(Value("Skin"), 1.f);
    EXPECT_EQ(controller->StoredValues().GetPreferenceValue("Skin"), "1.000000");
    EXPECT_EQ(view.Calls().back(), "SetDeviceSkin Blue");
    EXPECT_NE(env.PreferencesText().find("name=\"Skin\" value=\"1.000000\""), std::string::npos);

    // The values 1 and 0.5 select a size of their own; values outside 0 to 1 and NaN fall back to
    // "100%".
    const struct
    {
        float value;
        const char* size;
    } sizes[] = {{1.f, "150%"}, {0.5f, "125%"}, {2.f, "100%"}, {-1.f, "100%"}, {NAN, "100%"}};
    view.currentSize = "150%";
    for (const auto& c : sizes)
    {
        SCOPED_TRACE(c.value);
        controller->Router().SendParamToDevice(Id("BASE_Size"), c.value, "", false);
        EXPECT_EQ(view.currentSize, c.size);
    }
    EXPECT_FALSE(controller->StoredValues().GetPreferenceValue("BASE_Size").empty());

    // Created before the call whose message it has to catch.
    ControllerTest::LogCapture log({"parameters"});
    controller->Router().SendParamToDevice(Id("BASE_Show_Loading_Screen"), 1.f, "", false);
    EXPECT_TRUE(log.Has("error", "Unknown base parameter BASE_Show_Loading_Screen (id 2)"));
    // An id that is not in the registry throws, unlike the known but unhandled base parameter
    // above, which is just logged.
    EXPECT_THROW(controller->Router().SendParamToDevice(12345, 0.f, "", false), std::out_of_range);
}

TEST_F(ControllerUnit, CallsReachTheMessageThread)
{
    int runs = 0;
    controller->guiCalls.CallInGuiThread([&] { ++runs; });
    EXPECT_EQ(runs, 1) << "on the message thread the closure runs at once";

    std::thread worker([&] { controller->guiCalls.CallInGuiThread([&] { ++runs; }); });
    // The join comes before the pump on purpose: the worker has finished, yet runs is still 1, so
    // the closure was queued and not run on the worker. It also means that no other thread is
    // touching runs when it is read.
    worker.join();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(PumpUntil([&] { return runs == 2; }));

    // A throwing closure and a message without one are logged; the program goes on.
    ControllerTest::LogCapture log({"parameters"});
    // The three calls are posted in order from one thread. Once the last one has raised runs to 3
    // the two failing ones have been dealt with, so the log can be checked straight away.
    std::thread thrower([&] {
        controller->guiCalls.CallInGuiThread([] { throw std::out_of_range("no such parameter"); });
        controller->guiCalls.CallInGuiThread(std::function<void()>());
        controller->guiCalls.CallInGuiThread([&] { ++runs; });
    });
    thrower.join();
    EXPECT_TRUE(PumpUntil([&] { return runs == 3; }));
    EXPECT_TRUE(log.Has("error", "no such parameter"));
    EXPECT_TRUE(log.Has("error", "A bad message was sent to the GUI thread"));

    // A value set from another thread waits for the message thread.
    std::atomic<bool> done{false};
    // The setter blocks until the message thread has done its work. Joining it before pumping
    // would therefore hang, which is why this join comes after the pump, and done is atomic
    // because both threads use it.
    std::thread setter([&] {
        controller->Router().SetParamValueInGuiThreadAndWait(Id("BASE_ShowErrorPopup"), 1.f, "");
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    setter.join();
    EXPECT_FLOAT_EQ(Value("BASE_ShowErrorPopup"), 1.f);
}

// Reports made on another thread are held until the batch ends and then reach the message thread
// together. The two closures take snapshots on either side of that moment.
TEST_F(ControllerUnit, ABatchOfDeviceReportsReachesTheMessageThreadWhenItEnds)
{
    LoadCustomMap();
    const uint32_t global = Id("GlobalLevel");
    const uint32_t device = Id("DeviceLevel");
    ControllerTest::LogCapture log({"parameters"});
    // Starts at -1, a value the parameters never take here, so a snapshot that was not taken
    // cannot pass for the expected zeros.
    std::pair<float, float> seenInside{-1.f, -1.f};
    std::pair<float, float> seenAfter{-1.f, -1.f};
    std::atomic<int> closures{0};
    std::thread poller([&] {
        {
            // The inner braces set the lifetime: both batches end there, the nested one first, and
            // before the closure that fills seenAfter is posted.
            const Tarvel::Baltaro::DeviceReportBatch batch(controller->Router());
            const Tarvel::Baltaro::DeviceReportBatch nested(controller->Router());
            // GlobalLevel is reported twice, 0.25 and then 0.5. The final 0.5 shows that the order
            // is kept across the failing report between them.
            controller->Router().UpdateParamFromDevice(global, 0.25f, "", true);
            controller->Router().UpdateParamFromDevice(987654, 0.5f, "", true); // not in the registry
            controller->Router().UpdateParamFromDevice(global, 0.5f, "", true);
            controller->Router().UpdateParamFromDevice(device, 0.75f, "", true);
            // Posted while the batch is open: it runs before the batch's reports.
            controller->guiCalls.CallInGuiThread([&] {
                seenInside = {Value("GlobalLevel"), Value("DeviceLevel")};
                // Counted after the snapshot is stored, so a count of 2 means that both snapshots
                // are complete.
                ++closures;
            });
        }
        controller->guiCalls.CallInGuiThread([&] {
            seenAfter = {Value("GlobalLevel"), Value("DeviceLevel")};
            ++closures;
        });
    });
    poller.join();
    ASSERT_TRUE(PumpUntil([&] { return closures.load() == 2; }));
    EXPECT_EQ(seenInside, std::make_pair(0.f, 0.f));
    EXPECT_EQ(seenAfter, std::make_pair(0.5f, 0.75f)) << "in order, the unknown id failing alone";
    EXPECT_TRUE(log.Has("error", "Failure in a call on the GUI thread"));

    // On the message thread a batch changes nothing: each report applies at once.
    const Tarvel::Baltaro::DeviceReportBatch batch(controller->Router());
    controller->Router().UpdateParamFromDevice(global, 0.125f, "", true);
    EXPECT_FLOAT_EQ(Value("GlobalLevel"), 0.125f);
}

TEST_F(ControllerUnit, MissingDriverShowsTheDialogOnlyWhenAsked)
{
    // Points the driver lookup at a file the test never creates, so loading fails whatever the
    // machine has installed.
    setenv("QC_TUSBAUDIO_LIBRARY", (env.folder / "no-driver/libtusbaudio.so").c_str(), 1);
    // A setup program in the resources is never started: it is a Windows program.
    const std::string ran = env.folder / "setup-ran";
    env.folder.Write("resources/Baltaro_DriverSetup.exe", "#!/bin/sh\ntouch '" + ran + "'\n");
    std::filesystem::permissions(env.folder / "resources/Baltaro_DriverSetup.exe", std::filesystem::perms::owner_all);
    for (const bool showDialog : {true, false})
    {
        SCOPED_TRACE(showDialog);
        ControllerTest::LogCapture setupLog({"init"});
        // Shared with the dialog factory and the dialogs it makes, so the record can still be read
        // after a dialog is gone.
        auto log = std::make_shared<FakeDialog::Log>();
        log->click = {"Ok"};
        // A new controller per pass keeps the failed start of the first from affecting the second.
        TestController fresh;
        fresh.SetView(&view);
        fresh.SetDialogFactory([log](const std::string& title, int, int, IBaltaroView*, bool) {
            return std::make_unique<FakeDialog>(log, title);
        });
        // The exception is expected with and without the dialog. The checks after it show that the
        // failed start leaves the controller uninitialised, not sending and without a running
        // software update.
        EXPECT_THROW(fresh.Init(LaunchOptions{}, true, showDialog), Tarvel::BaltaroLib::DriverNotFoundException);
        EXPECT_FALSE(fresh.IsInitialised());
        EXPECT_FALSE(fresh.Router().IsSending());
        EXPECT_FALSE(fresh.softwareUpdate.Started());
        if (showDialog)
        {
            // Stops here if no dialog appeared, before its recorded title, message and buttons are
            // compared.
            ASSERT_EQ(log->shown, 1);
            EXPECT_EQ(log->titles, std::vector<std::string>{"Baltaro Audio Driver files missing"});
            EXPECT_EQ(log->messages, std::vector<std::string>{
                                         "The driver is not installed on the system. \nPress OK begin the install."});
            EXPECT_EQ(log->buttons, std::vector<std::string>{"Ok"});
            // "Ok" was pressed: nothing is started, and the log says why.
            EXPECT_TRUE(setupLog.Has("notice", "There is nothing to install on this platform"));
        }
        else
        {
            EXPECT_EQ(log->shown, 0);
            EXPECT_TRUE(log->titles.empty());
        }
    }
    // Checked after both passes, so it also covers the one in which "Ok" was pressed.
    EXPECT_FALSE(std::filesystem::exists(ran));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("QC_TUSBAUDIO_LIBRARY");
}
