// The Quillet controller on the simulated driver: start-up with a unit, the initialisation of
// a unit that presents its initialisation id (the dialog, the command, the unit coming back
// or the notice), a failed initialisation command, boot mode read from the unit, and a
// state controller replaced on the same unit.
#include "QuilletVirtualUnits.h"

#include <set>
#include <thread>

using namespace QuilletTest;
using namespace QuilletIntegration;

namespace
{

// The controller's timers start JUCE's timer thread: it is stopped before the program's
// statics go.
class JuceShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};
[[maybe_unused]] ::testing::Environment* const juceShutdown = ::testing::AddGlobalTestEnvironment(new JuceShutdown);

// A unit awaiting initialisation that comes back after the delay.
std::string AwaitingInit(std::chrono::milliseconds delay)
{
    return R"({"reenumerate_delay_ms": )" + std::to_string(delay.count()) +
           R"(, "devices": [{"model": "QL4", "serial": "QL4X240117", "awaiting_init": true}]})";
}

} // namespace

TEST_F(QuilletOnVirtualUnits, StartupOpensTheQl4AndFillsTheRegistry)
{
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "state": {"LEDINTENSITY": 3}}]})");
    ASSERT_TRUE(controller->IsInitialised());
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    EXPECT_EQ(CurrentPid(), 0xAF70);
    EXPECT_FALSE(Opened<Quillet4StateController>()->IsBoot0());
    // The unit's state reaches the registry through the polling.
    EXPECT_TRUE(PumpUntil(
        [&] { return controller->GetParameters().GetParamByName("LedIntensity").value.GetNumber() == 1.0f; }));
    EXPECT_EQ(Text("Firmware Version"), "1.2.0");
    EXPECT_TRUE(dialogs->entries.empty());
    EXPECT_EQ(controller->GetManualFileName(), "quillet4_manual_1.0.pdf");
}

// "Ok" writes the command; the unit comes back with its normal id within the delay and no
// notice is shown.
TEST_F(QuilletOnVirtualUnits, InitialisationUnitComesBackWithItsNormalId)
{
    Start(AwaitingInit(kNoticeDelay * 2 / 5));
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    EXPECT_EQ(CurrentPid(), 0xAF72);
    // The unit awaiting initialisation has a device folder of its own.
    EXPECT_EQ(Items("BASE_Device Selection"), std::vector<std::string>{"New QL4 - QL4X240117"});
    ASSERT_EQ(dialogs->entries.size(), 1u);
    const DialogLog::Entry& dialog = dialogs->entries[0];
    EXPECT_EQ(dialog.title, "Quillet Initialization");
    EXPECT_EQ(dialog.width, 400);
    EXPECT_EQ(dialog.height, 100);
    EXPECT_EQ(dialog.parent, &view);
    EXPECT_TRUE(dialog.alwaysOnTop);
    EXPECT_FALSE(dialog.modal);
    EXPECT_EQ(dialog.message, "A Quillet has been detected.\nPress OK in order to complete installation.");
    EXPECT_EQ(dialog.buttons, std::vector<std::string>{"Ok"});
    EXPECT_EQ(dialog.shown, 1);

    qcsim_log_clear();
    bool confirmed = false;
    ASSERT_TRUE(dialogs->Press("Ok", &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(InitCommands(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x0D00, 1}}));
    EXPECT_EQ(dialogs->entries[0].hidden, 1);
    EXPECT_FALSE(dialogs->entries[0].deleted);
    EXPECT_EQ(controller->Session().Unit().StateController(), nullptr);
    EXPECT_TRUE(IsNoticeTimerRunning());

    ASSERT_TRUE(PumpUntil([&] { return CurrentPid() == 0xAF70 && Opened<Quillet4StateController>() != nullptr; }));
    EXPECT_FALSE(IsNoticeTimerRunning());
    EXPECT_EQ(Items("BASE_Device Selection"), std::vector<std::string>{"QL4 - QL4X240117"});
    Pump(kNoticeDelay * 5 / 4);
    EXPECT_EQ(view.Notices(), 0);
    EXPECT_EQ(dialogs->entries.size(), 1u);
}

// A unit that stays away longer than the notice's wait gets the notice, once.
TEST_F(QuilletOnVirtualUnits, InitialisationUnitAwayTooLongShowsTheNoticeOnce)
{
    Start(AwaitingInit(kNoticeDelay * 5 / 2));
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    ASSERT_TRUE(dialogs->Press("Ok"));
    Pump(kNoticeDelay * 3 / 4);
    EXPECT_EQ(view.Notices(), 0);
    EXPECT_TRUE(PumpUntil([&] { return view.Notices() > 0; }, kNoticeDelay * 3));
    Pump(kNoticeDelay * 11 / 10);
    EXPECT_EQ(view.Notices(), 1);
    EXPECT_FALSE(IsNoticeTimerRunning());
}

// A command the unit does not take: the error popup instead of the notice, and the unit is
// opened again with its dialog.
TEST_F(QuilletOnVirtualUnits, FailedInitialisationCommandShowsTheError)
{
    Start(AwaitingInit(kNoticeDelay * 2 / 5));
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    ASSERT_EQ(qcsim_inject_failure(kSerial, "AudioControlRequestSet", 0x22, 0xEE000001, 1), QCSIM_OK);

    bool confirmed = true;
    ASSERT_TRUE(dialogs->Press("Ok", &confirmed));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialogs->entries[0].hidden, 1);
    EXPECT_FALSE(IsNoticeTimerRunning());
    EXPECT_NE(Text("BASE_ErrorPopupMessage").find("could not be initialized"), std::string::npos);

    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    EXPECT_EQ(dialogs->entries.size(), 2u);
    EXPECT_TRUE(dialogs->entries[0].deleted);
    Pump(kNoticeDelay * 5 / 4);
    EXPECT_EQ(view.Notices(), 0);
    EXPECT_EQ(CurrentPid(), 0xAF72);

    // The offer stands: a second "Ok" goes through.
    ASSERT_TRUE(dialogs->Press("Ok", &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(PumpUntil([&] { return CurrentPid() == 0xAF70 && Opened<Quillet4StateController>() != nullptr; }));
}

// "Ok" once the unit has gone only hides the dialog.
TEST_F(QuilletOnVirtualUnits, OkAfterTheUnitLeftOnlyHidesTheDialog)
{
    Start(AwaitingInit(kNoticeDelay * 2 / 5));
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    ASSERT_EQ(qcsim_unplug(kSerial), QCSIM_OK);
    ASSERT_TRUE(PumpUntil([&] {
        return controller->Session().Unit().StateController() == nullptr &&
               controller->GetDeviceManager()->GetDeviceList().empty();
    }));
    qcsim_log_clear();

    bool confirmed = true;
    ASSERT_TRUE(dialogs->Press("Ok", &confirmed));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialogs->entries[0].hidden, 1);
    EXPECT_TRUE(InitCommands().empty());
    EXPECT_FALSE(IsNoticeTimerRunning());
}

TEST_F(QuilletOnVirtualUnits, BootModeComesFromTheProductString)
{
    Start(R"({"devices": [{"model": "QL1", "serial": "QL1X1", "product": "Quillet 1 Boot 0 Mode"}]})");
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet1StateController>() != nullptr; }));
    EXPECT_TRUE(Opened<Quillet1StateController>()->IsBoot0());
    controller.reset();
    Pump(20ms);

    Start(R"({"devices": [{"model": "QL2", "serial": "QL2X1", "product": "Quillet 2 boot 0 mode"}]})");
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet2StateController>() != nullptr; }));
    EXPECT_FALSE(Opened<Quillet2StateController>()->IsBoot0());
}

// Opening the open unit again (as when it re-enumerates) replaces its state controller on the
// same device: the one that goes must leave the new one's watches and polling in place.
TEST_F(QuilletOnVirtualUnits, ReplacingTheStateControllerKeepsTheNewOnesWatches)
{
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }));
    const auto device = controller->Session().GetCurrentDevice();
    ASSERT_TRUE(device);
    // (kind, entity) of every watch, and whether the poll thread runs.
    const auto watches = [&] {
        std::set<std::pair<Tarvel::USB::WatchKind, int>> kinds;
        bool polling = false;
        device->CallInterface([&](const Tarvel::BaltaroLib::BTDevice::InterfacePtr& audio) {
            for (const auto& entry : audio->GetWatches())
                kinds.emplace(entry.first.kind, entry.first.entity);
            polling = audio->IsPolling();
        });
        return std::make_pair(kinds, polling);
    };
    const auto opened = watches();
    // The sample rate and the two ASIO values.
    ASSERT_EQ(opened.first.count({Tarvel::USB::WatchKind::SampleRate, 40}), 1u);
    ASSERT_EQ(opened.first.count({Tarvel::USB::WatchKind::AsioValue, 0}), 1u);
    ASSERT_EQ(opened.first.count({Tarvel::USB::WatchKind::AsioValue, 1}), 1u);
    ASSERT_TRUE(opened.second);

    const std::weak_ptr<Tarvel::Baltaro::IDeviceStateController> first = controller->Session().Unit().StateController();
    ASSERT_TRUE(controller->Session().OpenDevice(controller->Session().GetCurrentDeviceIdentifier(), true));
    ASSERT_NE(Opened<Quillet4StateController>(), nullptr);
    // Let go once the opening of its successor has ended.
    ASSERT_TRUE(PumpUntil([&] { return first.expired(); })) << "the state controller was not replaced";
    EXPECT_EQ(controller->Session().GetCurrentDevice(), device);

    EXPECT_EQ(watches(), opened);
}

// The user changes unit while the first unit's first read is still running (a unit slow to
// answer), and the message thread is busy meanwhile, so that both openings have ended before
// it takes their results: the second unit is started after its own read's reports and stays
// shown as known ("IsInit" 1).
TEST_F(QuilletOnVirtualUnits, ASwitchDuringTheFirstReadLeavesTheNewUnitStarted)
{
    constexpr const char* kQl1 = "QL1X240001";
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}, {"model": "QL1", "serial": "QL1X240001"}]})",
          [] { ASSERT_EQ(qcsim_inject_latency(kSerial, nullptr, 0xB2, 300, 1), QCSIM_OK) << qcsim_last_error(); });
    ASSERT_EQ(Items("BASE_Device Selection"), (std::vector<std::string>{"QL4 - QL4X240117", "QL1 - QL1X240001"}));
    Pump(20ms);
    controller->Router().SendParamToDevice(Id("BASE_Device Selection"), 1.f, "", false);
    Pump(20ms); // the switch opens the QL1, whose read waits behind the QL4's
    // The message thread stays busy until the QL1's read has reached the unit: both openings
    // have then ended, or nearly, before it takes their results.
    const auto started = std::chrono::steady_clock::now();
    const auto ql1Read = [&] {
        for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestGet"))
            if (std::string(call.entry.serial) == kQl1)
                return true;
        return false;
    };
    while (!ql1Read() && std::chrono::steady_clock::now() - started < 20s)
        std::this_thread::yield();
    ASSERT_TRUE(PumpUntil([&] { return controller->Session().GetCurrentDeviceIdentifier().serial == kQl1; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return Value("IsInit") == 1.0f; }, 10s));
    Pump(500ms);
    EXPECT_EQ(Value("IsInit"), 1.0f) << "the QL1 is shown as not read";
}

// A unit that the console holds alone (as the USB driver for real units holds a claimed unit,
// while the agent lets it go): the console watches the unit's button itself and comes to the
// front on each press; the button word it finds at the start is no press.
TEST_F(QuilletOnVirtualUnits, APressOnAUnitTheConsoleOwnsBringsTheConsoleToTheFront)
{
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "exclusive": true}]})");
    ASSERT_TRUE(PumpUntil([&] { return UnitOpen(kSerial); }, 10s));
    // Reads of the button word alone (word 7), as the agent makes them.
    const auto buttonReads = [] {
        size_t n = 0;
        for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestGet"))
            n += call.entry.w_value == 0x0700 && call.entry.request != 0xB2 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return buttonReads() >= 2; }, 10s)) << "the console does not watch the button";
    EXPECT_EQ(view.BroughtToFront(), 0);
    for (int press = 1; press <= 2; ++press)
    {
        ASSERT_EQ(qcsim_press_button(kSerial), QCSIM_OK) << qcsim_last_error();
        EXPECT_TRUE(PumpUntil([&] { return view.BroughtToFront() == press; }, 10s)) << "press " << press;
    }
}

// Units slow to give their identifiers at the start: the start goes on without them, and they
// join when they have been read, the chosen one opened as a plug of it would be.
TEST_F(QuilletOnVirtualUnits, UnitsReadAfterTheStartJoinAsAPlugWould)
{
    firstEnumerationWait = 0ms;
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}, {"model": "QL1", "serial": "QL1X240001"}]})", [] {
        ASSERT_EQ(qcsim_inject_latency(kSerial, "GetDeviceInstanceIdString", -1, 400, 0), QCSIM_OK)
            << qcsim_last_error();
    });
    EXPECT_EQ(controller->GetDeviceManager(), nullptr) << "the start waited for the units";
    EXPECT_TRUE(Items("BASE_Device Selection").empty());
    EXPECT_EQ(controller->Session().Unit().StateController(), nullptr);

    ASSERT_TRUE(PumpUntil([&] { return Opened<Quillet4StateController>() != nullptr; }, 20s));
    EXPECT_EQ(Items("BASE_Device Selection"), (std::vector<std::string>{"QL4 - QL4X240117", "QL1 - QL1X240001"}));
    EXPECT_TRUE(PumpUntil([&] { return Value("IsInit") == 1.0f; }, 10s));
    // Later plugs are heard.
    ASSERT_EQ(qcsim_unplug("QL1X240001"), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(PumpUntil([&] { return Items("BASE_Device Selection").size() == 1; }, 10s));
}

// The controller goes while the units of the start are still being read: it waits for the read,
// and the news of its end, which comes after, finds nobody.
TEST_F(QuilletOnVirtualUnits, AnEndWhileTheUnitsAreReadAtTheStartIsClean)
{
    firstEnumerationWait = 0ms;
    Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})", [] {
        ASSERT_EQ(qcsim_inject_latency(kSerial, "GetDeviceInstanceIdString", -1, 300, 0), QCSIM_OK)
            << qcsim_last_error();
    });
    ASSERT_EQ(controller->GetDeviceManager(), nullptr);
    controller.reset();
    Pump(50ms);
    EXPECT_FALSE(VirtualUnitTest::LoggedCalls("GetDeviceInstanceIdString").empty()) << "the read never ran";
}

// A healthy start on each model, and a switch to each of the others, warns of nothing: the
// software mixer's preset bookkeeping of the QL1 and QL2 (its name, its factory and modified
// marks, the default preset's load) is the console's own and is not offered to the unit's
// state controller as a write.
TEST_F(QuilletOnVirtualUnits, AStartAndASwitchOnEachModelWarnOfNoParameter)
{
    ControllerTest::LogCapture log({"parameters"});
    Start(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}, {"model": "QL2", "serial": "QL2X240002"},
        {"model": "QL4", "serial": "QL4X240117"}]})");
    const std::vector<std::string> units = Items("BASE_Device Selection");
    ASSERT_EQ(units.size(), 3u);
    for (size_t i = 0; i < units.size(); ++i)
    {
        SCOPED_TRACE(units[i]);
        if (i > 0)
        {
            const auto& selection = controller->GetParameters().GetParamByName("BASE_Device Selection");
            controller->Router().SendParamToDevice(selection.id, selection.ToNormalized(static_cast<float>(i)), "",
                                                   false);
        }
        ASSERT_TRUE(PumpUntil(
            [&] {
                return units[i].find(controller->Session().GetCurrentDeviceIdentifier().serial) != std::string::npos &&
                       Value("IsInit") == 1.0f;
            },
            10s));
        Pump(300ms); // what the start of its interface sets
        EXPECT_FALSE(log.Has("warning", "is not recorded as a StateParam.")) << log.Messages("warning");
        log.Clear();
    }
}
