#include "AgentFakes.h"

#include <cstdlib>

#include "TestSupport.h"
#include "platform/InstanceLock.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace AgentTest;
using Tarvel::AgentDeviceStateController;
using Tarvel::QuilletAgentController;

namespace
{
constexpr const char* kSerial = "QL4X240117";
constexpr uint32_t kButtonWord = 7;

// The agent's controller on the units of a scenario, with a fake desktop and launcher.
class AgentOnVirtualUnits : public ::testing::Test
{
protected:
    void Start(const std::string& scenario)
    {
        ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        program = WriteProgram(env.folder);
        controller = std::make_unique<QuilletAgentController>(
            std::make_unique<Tarvel::ConsoleRaiser>(desktop, starter.Make(), program, FastTimings()));
        controller->Init(Tarvel::Baltaro::LaunchOptions{}, true, false);
    }

    void TearDown() override
    {
        controller.reset();
        ControllerTest::PumpMessagesFor(20ms);
        ::unsetenv("QC_TUSBAUDIO_LIBRARY");
    }

    bool Pump(const std::function<bool()>& condition) { return ControllerTest::PumpMessagesUntil(condition, 5s); }

    bool AllInitialised()
    {
        for (const auto& [id, watcher] : controller->GetWatchers())
        {
            if (!watcher->IsWatchInitialised())
                return false;
        }
        return !controller->GetWatchers().empty();
    }

    // Ticks run and the console is being raised no more.
    void Settle()
    {
        ControllerTest::PumpMessagesFor(std::chrono::milliseconds(AgentDeviceStateController::kTickPeriodMs * 2 + 50));
        ASSERT_TRUE(Pump([this] { return !controller->GetConsoleRaiser().IsBusy(); }));
    }

    void SetButtonWord(uint16_t value) { ASSERT_EQ(qcsim_set_state_word(kSerial, kButtonWord, value), QCSIM_OK); }

    ControllerTest::ControllerEnvironment env;
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    RecordingStarter starter;
    std::string program;
    std::unique_ptr<QuilletAgentController> controller;
};

// Reads of the unit's button word the unit answered, by the simulator's request log.
int WordReadsAnswered()
{
    int count = 0;
    const uint32_t entries = qcsim_log_count();
    for (uint32_t i = 0; i < entries; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.serial) == kSerial &&
            entry.status == 0 && entry.direction == QCSIM_DIR_IN && entry.w_value == kButtonWord << 8)
            ++count;
    }
    return count;
}

std::string Units(const std::string& devices)
{
    return R"({"devices": [)" + devices + "]}";
}
} // namespace

TEST_F(AgentOnVirtualUnits, WatchesEveryFourInputUnitAndNoOther)
{
    struct Case
    {
        const char* devices;
        std::vector<std::string> watched;
    };
    const std::vector<Case> cases = {
        {R"({"model": "QL4", "serial": "QL4X240117"}, {"model": "QL2", "serial": "QL2X1"})", {"QL4X240117"}},
        {R"({"model": "QL4", "serial": "QL4XA"}, {"model": "QL4", "serial": "QL4XB"})", {"QL4XA", "QL4XB"}},
        // The unit's second product id (awaiting its initialisation) gets no watcher.
        {R"({"model": "QL4", "serial": "QL4X240117", "awaiting_init": true})", {}},
    };
    for (const Case& c : cases)
    {
        Start(Units(c.devices));
        std::vector<std::string> watched;
        for (const auto& [id, watcher] : controller->GetWatchers())
            watched.push_back(id.serial);
        EXPECT_EQ(watched, c.watched) << c.devices;
        TearDown();
    }
}

TEST_F(AgentOnVirtualUnits, FirstReadOnlyRecordsThenEveryChangeRaisesOrStartsTheConsole)
{
    Start(Units(R"({"model": "QL4", "serial": "QL4X240117"})"));
    SetButtonWord(0x1234);
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    Settle();
    EXPECT_TRUE(starter.Starts().empty());
    EXPECT_TRUE(desktop->Activated().empty());

    // A -> B without a console window: started for this unit by its serial.
    SetButtonWord(0x1235);
    ASSERT_TRUE(Pump([this] { return starter.Starts().size() == 1; }));
    EXPECT_EQ(starter.Starts()[0], (std::vector<std::string>{program, "--serial", kSerial}));
    Settle();

    // B -> A with a window: raised, not started again.
    desktop->Open("Quillet Console", 7);
    SetButtonWord(0x1234);
    ASSERT_TRUE(Pump([this] { return desktop->Activated().size() == 1; }));
    Settle();
    EXPECT_EQ(starter.Starts().size(), 1u);
    EXPECT_EQ(desktop->Activated(), std::vector<Tarvel::Platform::WindowId>{7});
}

TEST_F(AgentOnVirtualUnits, FailedLaunchIsLoggedOnceAndNotRetried)
{
    ControllerTest::LogCapture log({"init"});
    starter.failing = true;
    Start(Units(R"({"model": "QL4", "serial": "QL4X240117"})"));
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    auto failures = [&] {
        int count = 0;
        for (const auto& line : log.Lines())
            count += line.level == "error" && line.message.rfind(AgentDeviceStateController::kLaunchFailure, 0) == 0;
        return count;
    };
    ASSERT_EQ(qcsim_press_button(kSerial), QCSIM_OK);
    ASSERT_TRUE(Pump([&] { return failures() == 1; }));
    Settle();
    Settle();
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(starter.Starts().size(), 1u);

    ASSERT_EQ(qcsim_press_button(kSerial), QCSIM_OK);
    ASSERT_TRUE(Pump([&] { return failures() == 2; }));
}

TEST_F(AgentOnVirtualUnits, ReplugOnlyRecordsTheWord)
{
    Start(Units(R"({"model": "QL4", "serial": "QL4X240117"})"));
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    ASSERT_EQ(qcsim_unplug(kSerial), QCSIM_OK);
    ASSERT_TRUE(Pump([this] { return controller->GetWatchers().empty(); }));
    SetButtonWord(0x0BAD);
    ASSERT_EQ(qcsim_plug(kSerial), QCSIM_OK);
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    Settle();
    EXPECT_TRUE(starter.Starts().empty());
    EXPECT_TRUE(desktop->Activated().empty());
}

// The driver reset under the agent (its units gone and back with the same serials, their
// handles void, no plug notice): the units are opened again, the word they come back with is
// no press, and the next press starts the console.
TEST_F(AgentOnVirtualUnits, AfterTheDriverIsResetOnlyAPressStartsTheConsole)
{
    const std::string units = Units(R"({"model": "QL4", "serial": "QL4X240117"})");
    Start(units);
    SetButtonWord(0x1234);
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    Settle();
    ASSERT_EQ(qcsim_reset(units.c_str()), QCSIM_OK) << qcsim_last_error();
    // The reset empties the request log: two words read since, the second compared with the first.
    ASSERT_TRUE(Pump([] { return WordReadsAnswered() >= 2; })) << "the unit was not opened again";
    Settle();
    EXPECT_TRUE(starter.Starts().empty()) << "the reset counted as a press";

    ASSERT_EQ(qcsim_press_button(kSerial), QCSIM_OK);
    ASSERT_TRUE(Pump([this] { return starter.Starts().size() == 1; })) << "a press after the reset started nothing";
    EXPECT_EQ(starter.Starts()[0], (std::vector<std::string>{program, "--serial", kSerial}));
}

// One owner per unit: while another process (the console) holds the unit's owner lock, the
// agent lets the unit go and sees no press; it takes the unit back when that process ends,
// learns the word afresh, and a press raises the console again.
TEST_F(AgentOnVirtualUnits, AUnitTheConsoleOwnsIsLetGoAndTakenBackWhenItEnds)
{
    Start(Units(R"({"model": "QL4", "serial": "QL4X240117"})"));
    ASSERT_TRUE(Pump([this] { return AllInitialised(); }));
    const std::string owner = Tarvel::Platform::InstanceLock::UnitOwnerName(kSerial);
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t console = ::fork();
    if (console == 0)
    {
        std::unique_ptr<Tarvel::Platform::InstanceLock> held;
        const char answer =
            Tarvel::Platform::InstanceLock::TryAcquire(owner, held) == Tarvel::Platform::InstanceLock::Result::Acquired
                ? 'y'
                : 'n';
        (void)!::write(ready[1], &answer, 1);
        char end;
        (void)!::read(finish[0], &end, 1);
        ::_exit(0);
    }
    ASSERT_GT(console, 0);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    const auto watcher = [this] { return controller->GetWatchers().begin()->second.get(); };
    ASSERT_TRUE(Pump([&] { return watcher()->HasLetTheUnitGo(); }));
    SetButtonWord(0x4321);
    Settle();
    EXPECT_TRUE(starter.Starts().empty());

    (void)!::write(finish[1], "x", 1);
    ASSERT_EQ(::waitpid(console, nullptr, 0), console);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        ::close(fd);
    ASSERT_TRUE(Pump([&] { return !watcher()->HasLetTheUnitGo() && AllInitialised(); }));
    Settle();
    EXPECT_TRUE(starter.Starts().empty()); // the word changed while away: no press
    SetButtonWord(0x4322);
    ASSERT_TRUE(Pump([this] { return starter.Starts().size() == 1; }));
    Settle();
}

TEST_F(AgentOnVirtualUnits, ShutdownLeavesTheConsolePreferencesAlone)
{
    const std::string prefs = env.folder.Write("config/Tarvel/Quillet Console/tmp/bt.pref.xml", "console's own");
    Start(Units(R"({"model": "QL4", "serial": "QL4X240117"})"));
    controller.reset();
    EXPECT_EQ(ControllerTest::ReadFile(prefs), "console's own");
}

TEST(AgentDeviceText, SerialElseUid)
{
    Tarvel::USB::UniqueDeviceIdentifier id;
    EXPECT_EQ(AgentDeviceStateController::DeviceText(id), "");
    id.uid = "USB\\VID_1D5A&PID_AF70\\5&1";
    EXPECT_EQ(AgentDeviceStateController::DeviceText(id), id.uid);
    id.serial = kSerial;
    EXPECT_EQ(AgentDeviceStateController::DeviceText(id), kSerial);
}
