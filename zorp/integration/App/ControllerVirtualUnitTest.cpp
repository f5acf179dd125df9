// The application controller against virtual units behind the simulated driver: start-up,
// parameter traffic in both directions, plug, unplug and switching, and shutdown.
#include "AppTestSupport.h"
#include "IpcTestSupport.h"

#include "Controller/CommandLine/UnitCommand.h"

#include <qcsim_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace AppTest;
using Tarvel::Baltaro::LaunchOptions;

namespace
{

constexpr const char* kQl4 = "QL4X240117";
constexpr const char* kQl1 = "QL1X240001";

uint16_t StateWord(const char* serial, uint32_t word)
{
    uint16_t value = 0;
    EXPECT_EQ(qcsim_get_state_word(serial, word, &value), QCSIM_OK);
    return value;
}

size_t CountCalls(const char* call)
{
    size_t count = 0;
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::strcmp(entry.call, call) == 0)
            ++count;
    }
    return count;
}

// A switch request of the agent for the unit with this text form.
std::string SwitchRequest(const std::string& text)
{
    std::string device; // as a JSON string
    for (const char c : text)
    {
        if (c == '\\' || c == '"')
            device += '\\';
        device += c;
    }
    return IpcTest::RequestFrame(
        "ZorpAgentClient", R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" + device + R"("}})");
}

class ControllerVirtualUnit : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1); }

    void TearDown() override
    {
        controller.reset();
        qcsim_clear_faults();
        qcsim_set_latency(0, 0, 0);
        unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    void Start(const std::string& scenario, const std::string& expectedSerial,
               std::chrono::milliseconds switchTimeLimit = Tarvel::Baltaro::IpcRequestHandler::SwitchTimeLimit)
    {
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        controller = std::make_unique<TestController>(switchTimeLimit);
        controller->SetView(&view);
        controller->Init(LaunchOptions{}, true, false);
        ASSERT_TRUE(OpenedWithin(expectedSerial));
    }

    bool OpenedWithin(const std::string& serial)
    {
        return PumpUntil([&] {
            return controller->Session().GetCurrentDeviceIdentifier().serial == serial &&
                   controller->Session().Unit().StateController() &&
                   controller->GetParameters().GetParamByName("IsInit").value.GetNumber() == 1.f;
        });
    }

    bool ClosedWithin()
    {
        return PumpUntil([&] {
            return controller->Session().GetCurrentDeviceIdentifier().uid.empty() &&
                   !controller->Session().Unit().StateController();
        });
    }

    uint32_t Id(const std::string& name) { return controller->GetParameters().GetParamByName(name).id; }
    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }
    std::vector<std::string> SelectionItems()
    {
        return controller->GetParameters().GetParamByName("BASE_Device Selection").items;
    }

    // A change made by a widget: the registry, then the device.
    void WidgetSets(const std::string& name, float value)
    {
        controller->GetParameters().SetParamValue(Id(name), value, true);
        controller->Router().SendParamToDevice(Id(name), value, "", false);
    }

    AppEnvironment env;
    FakeView view;
    std::unique_ptr<TestController> controller;
};

const std::string kOneQl4 = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})";
const std::string kQl4AndQl1 =
    R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}, {"model": "QL1", "serial": "QL1X240001"}]})";

} // namespace

TEST_F(ControllerVirtualUnit, StartUpOpensTheUnitAndFillsTheRegistry)
{
    Start(kOneQl4, kQl4);
    auto& registry = controller->GetParameters();
    EXPECT_NE(registry.deviceParamFile.find("devices/QL4/param.xml"), std::string::npos);
    EXPECT_EQ(SelectionItems(), std::vector<std::string>{"QL4 - QL4X240117"});
    EXPECT_EQ(controller->GetPresetFileExtension(), "ql4p");
    EXPECT_EQ(registry.GetParamByName("Firmware Version").GetText(), "1.2.0");
    EXPECT_FALSE(view.LastNoDevice().show);
    const std::vector<std::string> calls = view.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "LoadBaseGUI ");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LoadDeviceGUI " + env.folder / "resources/devices/QL4/gui.xml"),
              calls.end());
}

TEST_F(ControllerVirtualUnit, ChangesTravelBothWaysAndDeviceChangesAreNotWrittenBack)
{
    Start(kOneQl4, kQl4);

    // Widget to unit, through the queue and the sender thread.
    ASSERT_EQ(qcsim_set_state_word(kQl4, 6, 0), QCSIM_OK);
    WidgetSets("Input_3_4_Link", 1.f);
    EXPECT_TRUE(PumpUntil([] { return StateWord(kQl4, 6) == 1; }));

    // Unit to registry, by polling; nothing goes back to the unit.
    PumpUntil([] { return false; }, 300ms); // the write above settles
    qcsim_log_clear();
    ASSERT_EQ(qcsim_set_state_word(kQl4, 6, 0), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("Input_3_4_Link") == 0.f; }));
    Pump(600ms);
    EXPECT_EQ(CountCalls("AudioControlRequestSet"), 0u);

    // The end of a preset import lets state updates resume once its writes have gone.
    controller->Routing().BeginImport();
    controller->Router().SendParamToDevice(Tarvel::Baltaro::ParameterSet::kImportSentinelId, 1.f, "", false);
    EXPECT_TRUE(PumpUntil([&] { return !controller->Routing().IsImportUnderWay(); }));
}

TEST_F(ControllerVirtualUnit, PlugUnplugAndSwitchBetweenTwoUnits)
{
    Start(kQl4AndQl1, kQl4);
    EXPECT_EQ(SelectionItems(), (std::vector<std::string>{"QL4 - QL4X240117", "QL1 - QL1X240001"}));

    // Another unit leaves and comes back: the open one stays.
    ASSERT_EQ(qcsim_unplug(kQl1), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return SelectionItems().size() == 1; }));
    ASSERT_EQ(qcsim_plug(kQl1), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return SelectionItems().size() == 2; }));
    Pump(100ms);
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl4);

    // The user picks the second unit.
    controller->Router().SendParamToDevice(Id("BASE_Device Selection"), 1.f, "", false);
    ASSERT_TRUE(OpenedWithin(kQl1));
    EXPECT_NE(controller->GetParameters().deviceParamFile.find("devices/QL1/param.xml"), std::string::npos);
    EXPECT_EQ(controller->GetPresetFileExtension(), "ql1p");

    // The open unit leaves: closed, the panel asks for it, the registry keeps its map.
    ASSERT_EQ(qcsim_unplug(kQl1), QCSIM_OK);
    ASSERT_TRUE(ClosedWithin());
    EXPECT_TRUE(PumpUntil([&] { return view.LastNoDevice().show; }));
    EXPECT_EQ(view.LastNoDevice().message, "Please connect your QL1 or select another device.");
    EXPECT_EQ(controller->GetPresetFileExtension(), "");

    // It comes back and is opened again.
    ASSERT_EQ(qcsim_plug(kQl1), QCSIM_OK);
    EXPECT_TRUE(OpenedWithin(kQl1));
    EXPECT_FALSE(view.LastNoDevice().show);
}

// A report of the unit that arrives between a user's change and its write (a poll that read
// the unit just before the change) must not turn the write into the old value.
TEST_F(ControllerVirtualUnit, AReportBeforeTheWriteDoesNotUndoTheUsersChange)
{
    Start(kOneQl4, kQl4);
    ASSERT_EQ(qcsim_set_state_word(kQl4, 6, 0), QCSIM_OK);
    EXPECT_TRUE(PumpUntil([&] { return Value("Input_3_4_Link") == 0.f; }));

    // The sender is busy with a slow write of another control while the user changes the link
    // and the unit's older word reaches the registry.
    ASSERT_EQ(qcsim_set_latency(0, 300000, 0), QCSIM_OK);
    WidgetSets("Input_INST_0", 1.f);
    ASSERT_TRUE(PumpUntil([&] { return controller->Router().QueueDepth() == 0; }));
    WidgetSets("Input_3_4_Link", 1.f);
    controller->Router().UpdateParamFromDevice(Id("Input_3_4_Link"), 0.f, "", true);
    ASSERT_EQ(qcsim_set_latency(0, 0, 0), QCSIM_OK);

    EXPECT_TRUE(PumpUntil([] { return StateWord(kQl4, 6) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return Value("Input_3_4_Link") == 1.f; }));
}

TEST_F(ControllerVirtualUnit, UnplugWhileTheSenderWrites)
{
    Start(kOneQl4, kQl4);
    ASSERT_EQ(qcsim_set_latency(0, 1000, 0), QCSIM_OK);
    const uint32_t link = Id("Input_3_4_Link");

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            controller->Router().QueueParam(link, static_cast<float>(i & 1), "");
            std::this_thread::sleep_for(200us);
        }
    });
    Pump(100ms);
    std::thread unplug([] { qcsim_unplug(kQl4); });
    const bool closed = ClosedWithin();
    unplug.join();
    Pump(100ms);
    stop = true;
    writer.join();
    ASSERT_TRUE(closed);

    // Back again, and writes reach it.
    ASSERT_EQ(qcsim_set_latency(0, 0, 0), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kQl4), QCSIM_OK);
    ASSERT_TRUE(OpenedWithin(kQl4));
    ASSERT_EQ(qcsim_set_state_word(kQl4, 6, 0), QCSIM_OK);
    WidgetSets("Input_3_4_Link", 1.f);
    EXPECT_TRUE(PumpUntil([] { return StateWord(kQl4, 6) == 1; }));
}

TEST_F(ControllerVirtualUnit, FailedOpeningIsLoggedAndShowsThePanel)
{
    ASSERT_EQ(qcsim_reset(kOneQl4.c_str()), QCSIM_OK);
    controller = std::make_unique<TestController>();
    controller->SetView(&view);
    bool failOnce = true;
    controller->onMake = [&] {
        if (std::exchange(failOnce, false))
            throw std::runtime_error("state controller failed");
    };
    ControllerTest::LogCapture log({"parameters"});
    controller->Init(LaunchOptions{}, true, false);
    EXPECT_TRUE(log.Has("error", "state controller failed"));
    EXPECT_FALSE(controller->Session().Unit().StateController());
    EXPECT_NE(view.LastNoDevice().message, "<none>");

    // Still working: the unit is opened when it next arrives.
    ASSERT_EQ(qcsim_unplug(kQl4), QCSIM_OK);
    Pump(100ms);
    ASSERT_EQ(qcsim_plug(kQl4), QCSIM_OK);
    EXPECT_TRUE(OpenedWithin(kQl4));
}

TEST_F(ControllerVirtualUnit, DestructionJoinsThreadsAndRemembersTheUnit)
{
    // A QL1: the four-input state controller spends a second zeroing its meters when it goes.
    Start(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})", kQl1);
    const std::string uid = controller->Session().GetCurrentDeviceIdentifier().uid;
    ASSERT_FALSE(uid.empty());

    // An unplug that waits for the message thread while that thread is destroying the
    // controller must not hold it up.
    std::thread unplug([] { qcsim_unplug(kQl1); });
    std::this_thread::sleep_for(50ms);
    const auto begin = std::chrono::steady_clock::now();
    controller.reset();
    const auto took = std::chrono::steady_clock::now() - begin;
    unplug.join();
    EXPECT_LT(took, 1s);
    EXPECT_NE(env.PreferencesText().find("name=\"LastConnectedDevice\""), std::string::npos);

    // With no unit open the entry is stored empty.
    controller = std::make_unique<TestController>();
    controller->Init(LaunchOptions{}, true, false);
    Pump(100ms);
    controller.reset();
    EXPECT_NE(env.PreferencesText().find("name=\"LastConnectedDevice\" value=\"\""), std::string::npos);
}

TEST_F(ControllerVirtualUnit, DeviceNamesAreCutAtTheFirstZeroAndMadeValid)
{
    // The name sits in the unit's memory: "St", a stray byte, "d", then a zero and more.
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "BT4", "serial": "BT4X0001",
        "state": {"342": "0x7453", "343": "0x64FF", "344": "0x4100", "345": 66}}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    env.folder.Write("resources/devices/BT4/param.xml",
                     R"(<rootnode><usb vendor-id="0x1D5A" product-id="0xAF04" sku="BT4"></usb></rootnode>)");
    controller = std::make_unique<TestController>();
    controller->productIds = {0xAF04};
    controller->supportedProductIds = {0xAF04};
    controller->Init(LaunchOptions{}, true, false);
    EXPECT_EQ(SelectionItems(), std::vector<std::string>{"BT4 - St\xEF\xBF\xBD"
                                                         "d"});
}

// An outside program asks the console, through its message server, to switch units.
TEST_F(ControllerVirtualUnit, SwitchRequestedThroughTheMessageServer)
{
    Start(kQl4AndQl1, kQl4);
    Tarvel::USB::UniqueDeviceIdentifier ql1;
    for (const auto& unit : controller->connectedDevices)
        if (unit.serial == kQl1)
            ql1 = unit;
    ASSERT_EQ(ql1.serial, kQl1);

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    IpcTest::Client client(std::string(runtime) + "/Tarvel/Tarvel.ZorpServer");
    ASSERT_TRUE(client.Connected());

    const auto request = [](const std::string& text) {
        std::string device; // as a JSON string
        for (const char c : text)
        {
            if (c == '\\' || c == '"')
                device += '\\';
            device += c;
        }
        return IpcTest::RequestFrame("ZorpAgentClient",
                                     R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" + device +
                                         R"("}})");
    };
    // The server waits for the message thread to open the unit: pump while the client asks.
    std::string reply;
    std::atomic<bool> answered{false};
    std::thread asking([&] {
        reply = client.Ask(request(ql1.ToString()));
        answered = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
    asking.join();
    EXPECT_NE(reply.find(R"("status": "success")"), std::string::npos) << reply;
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl1);

    // A unit that is not there is never reported as switched to.
    answered = false;
    std::thread askingAgain([&] {
        reply = client.Ask(request("not a device"));
        answered = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
    askingAgain.join();
    EXPECT_NE(reply.find(R"("error": "invalid_message")"), std::string::npos) << reply;
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl1);

    // A well-formed request for a unit that is not on the bus: the open unit keeps running.
    const auto open = controller->Session().Unit().StateController();
    const auto openDevice = controller->Session().GetCurrentDevice();
    Tarvel::USB::UniqueDeviceIdentifier absent = ql1;
    absent.uid = "USB\\VID_1D5A&PID_AF71\\QL1X999999";
    absent.serial = "QL1X999999";
    absent.locationId = "9";
    answered = false;
    std::thread askingForAbsent([&] {
        reply = client.Ask(request(absent.ToString()));
        answered = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
    askingForAbsent.join();
    EXPECT_NE(reply.find(R"("error": "switch_failed")"), std::string::npos) << reply;
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl1);
    EXPECT_EQ(controller->Session().Unit().StateController(), open);
    EXPECT_EQ(controller->Session().GetCurrentDevice(), openDevice);
    const uint32_t polls = CountCalls("AudioControlRequestGet");
    EXPECT_TRUE(PumpUntil([&] { return CountCalls("AudioControlRequestGet") > polls; }))
        << "the open unit is no longer polled";
}

// The program sets up its log between making the controller and starting it: the message
// server's start-up lines (why a runtime folder was refused, where it listens) are written.
TEST_F(ControllerVirtualUnit, MessageServerStartsOnceTheLogIsSetUp)
{
    ASSERT_EQ(qcsim_reset(kOneQl4.c_str()), QCSIM_OK) << qcsim_last_error();
    controller = std::make_unique<TestController>();
    ControllerTest::LogCapture log({"internal"});
    controller->SetView(&view);
    controller->Init(LaunchOptions{}, true, false);
    EXPECT_TRUE(log.Has("info", "Message server listening on " + std::string(std::getenv("XDG_RUNTIME_DIR")) +
                                    "/Tarvel/Tarvel.ZorpServer"));
}

// Forty switches at once, alternating between two units, and a quick request meanwhile: the
// quick one is answered at once, every switch is answered with its outcome, and the switches
// coalesce instead of building one interface after the other.
TEST_F(ControllerVirtualUnit, ASwitchFloodCoalescesAndHoldsUpNoOtherRequest)
{
    Start(kQl4AndQl1, kQl4);
    Tarvel::USB::UniqueDeviceIdentifier units[2];
    for (const auto& unit : controller->connectedDevices)
        units[unit.serial == kQl1 ? 1 : 0] = unit;
    ASSERT_EQ(units[1].serial, kQl1);
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/Tarvel/Tarvel.ZorpServer";
    const auto countGuis = [&] {
        const auto calls = view.Calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.rfind("LoadDeviceGUI ", 0) == 0; });
    };
    const auto guisBefore = countGuis();

    constexpr int kSwitches = 40;
    std::vector<std::unique_ptr<IpcTest::Client>> clients;
    for (int i = 0; i < kSwitches; ++i)
        clients.push_back(std::make_unique<IpcTest::Client>(path));
    std::vector<std::string> replies(kSwitches);
    std::atomic<int> answered{0};
    std::vector<std::thread> asking;
    for (int i = 0; i < kSwitches; ++i)
    {
        asking.emplace_back([&, i] {
            replies[i] = clients[i]->Ask(SwitchRequest(units[(i + 1) % 2].ToString()), 30000);
            ++answered;
        });
    }
    std::string quick;
    std::chrono::steady_clock::duration quickWait{};
    std::thread quickAsk([&] {
        IpcTest::Client client(path);
        std::this_thread::sleep_for(20ms); // while the switches are under way
        const auto begin = std::chrono::steady_clock::now();
        quick = client.Ask(IpcTest::RequestFrame("ZorpAgentClient", "{"), 3000);
        quickWait = std::chrono::steady_clock::now() - begin;
        ++answered;
    });
    EXPECT_TRUE(PumpUntil([&] { return answered.load() == kSwitches + 1; }, 60s));
    for (auto& thread : asking)
        thread.join();
    quickAsk.join();

    EXPECT_NE(quick.find(R"("error": "unparseable_message")"), std::string::npos) << quick;
    EXPECT_LT(quickWait, IpcTest::QuickReplyLimit);
    int successes = 0;
    for (const std::string& reply : replies)
    {
        const bool success = reply.find(R"("status": "success")") != std::string::npos;
        successes += success ? 1 : 0;
        EXPECT_TRUE(success || reply.find(R"("error": "switch_failed")") != std::string::npos) << reply;
    }
    EXPECT_GT(successes, 0);
    EXPECT_LT(countGuis() - guisBefore, 10) << "one interface built per request";
    EXPECT_TRUE(OpenedWithin(controller->Session().GetCurrentDeviceIdentifier().serial));
}

// The controller goes while a switch of the message server waits for the message thread:
// the request is answered, and nothing waits for the switch's time limit (a minute here, so
// that only that wait takes as long, however loaded the machine).
TEST_F(ControllerVirtualUnit, DestroyedDuringASwitchRequest)
{
    constexpr auto kLimit = std::chrono::milliseconds(60s);
    Start(kQl4AndQl1, kQl4, kLimit);
    Tarvel::USB::UniqueDeviceIdentifier ql1;
    for (const auto& unit : controller->connectedDevices)
        if (unit.serial == kQl1)
            ql1 = unit;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    IpcTest::Client client(std::string(runtime) + "/Tarvel/Tarvel.ZorpServer");
    ASSERT_TRUE(client.Connected());

    std::string device; // as a JSON string
    for (const char c : ql1.ToString())
    {
        if (c == '\\' || c == '"')
            device += '\\';
        device += c;
    }
    std::string reply;
    std::thread asking([&] {
        reply = client.Ask(IpcTest::RequestFrame(
            "ZorpAgentClient",
            R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" + device + R"("}})"));
    });
    // The message thread does not pump: the switch waits in its queue until the controller
    // has gone.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (controller->PendingSwitches() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(controller->PendingSwitches(), 1u);
    const auto begin = std::chrono::steady_clock::now();
    controller.reset();
    asking.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kLimit / 2);
    EXPECT_NE(reply.find(R"("error": "switch_failed")"), std::string::npos) << reply;
    Pump(50ms); // the posted switch finds no controller
}

// The agent starts the console for a unit by its serial, or by its uid when the unit has no
// serial: either chooses that unit over the one remembered as last used.
TEST_F(ControllerVirtualUnit, LaunchSerialChoosesTheUnitBySerialOrUid)
{
    Start(kQl4AndQl1, kQl4);
    Tarvel::USB::UniqueDeviceIdentifier ql1;
    for (const auto& unit : controller->connectedDevices)
        if (unit.serial == kQl1)
            ql1 = unit;
    ASSERT_FALSE(ql1.uid.empty());
    for (const std::string& text : {std::string(kQl1), ql1.uid})
    {
        controller.reset(); // remembers the QL4 as the last unit
        controller = std::make_unique<TestController>();
        controller->SetView(&view);
        LaunchOptions options;
        options.serial = text;
        controller->Init(options, true, false);
        EXPECT_TRUE(OpenedWithin(kQl1)) << text;
    }
}

// A unit chosen in the list after it has gone, from a list not yet brought up to date: the
// open unit stays open. The switch itself runs after the choosing widget has returned.
TEST_F(ControllerVirtualUnit, ChoosingAUnitThatHasGoneKeepsTheOpenOne)
{
    Start(kQl4AndQl1, kQl4);
    const auto shownDevices = controller->connectedDevices;
    const std::vector<std::string> shownItems = SelectionItems();
    ASSERT_EQ(shownItems.size(), 2u);
    ASSERT_EQ(qcsim_unplug(kQl1), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] { return SelectionItems().size() == 1; }));
    // The list as the user saw it before the removal reached it.
    controller->connectedDevices = shownDevices;
    controller->GetParameters().GetParamByName("BASE_Device Selection").items = shownItems;

    controller->Router().SendParamToDevice(Id("BASE_Device Selection"), 1.f, "", false);
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl4) << "switched under the widget";
    Pump(300ms);
    EXPECT_EQ(controller->Session().GetCurrentDeviceIdentifier().serial, kQl4);
    EXPECT_TRUE(controller->Session().Unit().StateController());
    EXPECT_FALSE(view.LastNoDevice().show);
}

namespace
{

// The writes to the unit's state (class OUT requests 0x22) since the log entry first that the
// unit acknowledged, and all of them.
struct StateWrites
{
    size_t taken = 0;
    size_t all = 0;
};

StateWrites StateWritesSince(uint32_t first)
{
    StateWrites writes;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK || entry.request != 0x22 ||
            entry.direction != QCSIM_DIR_OUT)
            continue;
        ++writes.all;
        if (entry.status == 0 && entry.transferred == entry.length)
            ++writes.taken;
    }
    return writes;
}

} // namespace

// A load slower than its answer's bound (every write takes 250 ms; the client's time is near):
// at the bound the writes not sent yet are stopped, the answer says how many values the unit
// took, as many as the wire acknowledged, never that it did not take them, and nothing is
// written after the answer.
TEST_F(ControllerVirtualUnit, ALoadSlowerThanItsBoundIsAnsweredWithWhatTheUnitTook)
{
    Start(kOneQl4, kQl4);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const auto ask = [&](Tarvel::Baltaro::UnitCommand command, std::chrono::milliseconds startIn) {
        IpcTest::Client client(std::string(runtime) + "/Tarvel/Tarvel.ZorpServer");
        EXPECT_TRUE(client.Connected());
        command.startBy = std::chrono::duration_cast<std::chrono::milliseconds>(
                              (std::chrono::steady_clock::now() + startIn).time_since_epoch())
                              .count();
        const std::string frame =
            IpcTest::RequestFrame(Tarvel::Baltaro::UnitCommandClientName, ToUnitCommandJson(command, 1));
        std::string reply;
        std::atomic<bool> answered{false};
        std::thread asking([&] {
            reply = client.Ask(frame, 30000);
            answered = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return answered.load(); }, 40s));
        asking.join();
        return reply;
    };
    Tarvel::Baltaro::UnitCommand save;
    save.action = Tarvel::Baltaro::UnitAction::PresetSave;
    save.file = env.folder / "slow.ql4p";
    ASSERT_NE(ask(save, 15s).find("saved "), std::string::npos);
    // Every level of the unit's mixes differs from the preset's: the load has many values to write.
    qcsim_device_info info{};
    ASSERT_EQ(qcsim_device_find(kQl4, &info), QCSIM_OK);
    for (uint32_t word = 9; word < 76 && word < info.state_words; ++word)
        ASSERT_EQ(qcsim_set_state_word(kQl4, word, 0x1200), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kQl4, 76, 0x00FE), QCSIM_OK);
    Pump(1s); // the console reads the unit's new state

    ASSERT_EQ(qcsim_inject_latency(kQl4, "", 0x22, 250, 0), QCSIM_OK) << qcsim_last_error();
    Tarvel::Baltaro::UnitCommand load;
    load.action = Tarvel::Baltaro::UnitAction::PresetLoad;
    load.file = save.file;
    const uint32_t mark = qcsim_log_count();
    const std::string reply = ask(load, 500ms);
    const StateWrites atAnswer = StateWritesSince(mark);
    Pump(3s);
    qcsim_clear_faults();
    const StateWrites later = StateWritesSince(mark);
    EXPECT_EQ(later.all, atAnswer.all) << "written after the answer";
    EXPECT_GE(atAnswer.taken, 1u) << reply;
    EXPECT_NE(reply.find("\"code\":\"7\""), std::string::npos) << reply;
    EXPECT_NE(reply.find("was loaded only in part: its time ran out after the unit took "), std::string::npos) << reply;
    EXPECT_NE(reply.find(" values (" + std::to_string(atAnswer.taken) +
                         " writes acknowledged), and the rest were "
                         "not sent"),
              std::string::npos)
        << atAnswer.taken << " writes acknowledged: " << reply;
    EXPECT_EQ(reply.find("did not take"), std::string::npos) << reply;
}
