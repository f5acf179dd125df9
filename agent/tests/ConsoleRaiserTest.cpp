/*
 * Checks how ConsoleRaiser starts the console program and brings its window forward, with a
 * recording process starter and a scripted desktop in place of the real ones. A call on the raiser
 * can leave work running after it returns, so the tests wait until IsBusy turns false before they
 * read what the fakes recorded. Short timings keep the waits to milliseconds, except where a test
 * needs a long one.
 */
#include "AgentFakes.h"

#include <thread>

using namespace AgentTest;
using Tarvel::ConsoleRaiser;

namespace
{
// Gives false when the raiser is still busy after five seconds, so callers assert the result
// before checking anything else.
bool WaitFor(ConsoleRaiser& raiser)
{
    return ControllerTest::PumpMessagesUntil([&] { return !raiser.IsBusy(); }, 5s);
}
} // namespace

TEST(ConsoleRaiser, StartsTheConsoleWithTheDeviceTextOrWithoutArguments)
{
    ControllerTest::TempFolder folder;
    const std::string program = WriteProgram(folder);
    struct Case
    {
        std::string deviceText;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"QL4X240117", {program, "--serial", "QL4X240117"}},
        {"", {program}},
        {"two words;$(x)", {program, "--serial", "two words;$(x)"}}, // passed as one argument
    };
    for (const Case& c : cases)
    {
        auto desktop = std::make_shared<FakeDesktop>();
        // The function from Make() holds a pointer to this starter, so the starter is declared
        // before the raiser and outlives it.
        RecordingStarter starter;
        ConsoleRaiser raiser(desktop, starter.Make(), program, FastTimings());
        raiser.LaunchConsole(c.deviceText);
        ASSERT_TRUE(WaitFor(raiser));
        // Asserted, not just expected, because the next line indexes the first start.
        ASSERT_EQ(starter.Starts().size(), 1u) << c.deviceText;
        EXPECT_EQ(starter.Starts()[0], c.arguments);
    }
}

TEST(ConsoleRaiser, MissingProgramStartsNothingAndFailedStartThrows)
{
    ControllerTest::TempFolder folder;
    auto desktop = std::make_shared<FakeDesktop>();
    RecordingStarter starter;
    for (const std::string& path : {std::string(), folder / "absent", folder.Write("not-executable", "x")})
    {
        // Owner-read only takes the execute bit away. The file already exists here, since the list
        // of paths was built before the first pass.
        std::filesystem::permissions(folder / "not-executable", std::filesystem::perms::owner_read);
        ConsoleRaiser raiser(desktop, starter.Make(), path, FastTimings());
        raiser.LaunchConsole("QL4X240117");
        EXPECT_FALSE(raiser.IsBusy()) << path;
    }
    // One starter serves all three paths, so a start from any of them would show here. This has to
    // precede the failing case, because the starter records a start even when it reports failure.
    EXPECT_TRUE(starter.Starts().empty());

    starter.failing = true;
    ConsoleRaiser raiser(desktop, starter.Make(), WriteProgram(folder), FastTimings());
    EXPECT_THROW(raiser.LaunchConsole("QL4X240117"), std::runtime_error);
    EXPECT_FALSE(raiser.IsBusy());
}

TEST(ConsoleRaiser, WaitsForTheWindowThenActivatesIt)
{
    auto desktop = std::make_shared<FakeDesktop>();
    RecordingStarter starter;
    ConsoleRaiser::Timings timings = FastTimings();
    // A thousand searches 2 ms apart leave about two seconds to open the window; the usual ten
    // could run out first.
    timings.searches = 1000;
    ConsoleRaiser raiser(desktop, starter.Make(), std::string(), timings);
    raiser.BringConsoleToFront();
    // Three searches without a window show that the raiser keeps looking rather than giving up
    // after the first miss.
    ASSERT_TRUE(ControllerTest::PumpMessagesUntil([&] { return desktop->Searches() >= 3; }, 5s));
    EXPECT_TRUE(raiser.IsBusy());
    desktop->Open("Quillet Console", 42);
    ASSERT_TRUE(WaitFor(raiser));
    EXPECT_EQ(desktop->Activated(), std::vector<Tarvel::Platform::WindowId>{42});

    // No window after every search: nothing is activated.
    auto empty = std::make_shared<FakeDesktop>();
    ConsoleRaiser other(empty, starter.Make(), std::string(), FastTimings());
    other.BringConsoleToFront();
    ASSERT_TRUE(WaitFor(other));
    EXPECT_EQ(empty->Searches(), FastTimings().searches);
    EXPECT_TRUE(empty->Activated().empty());
}

TEST(ConsoleRaiser, DestructionEndsALongWait)
{
    auto desktop = std::make_shared<FakeDesktop>();
    RecordingStarter starter;
    // The clock is read again after the inner scope closes, so the measured time includes the
    // raiser's destructor.
    const auto start = std::chrono::steady_clock::now();
    {
        ConsoleRaiser raiser(desktop, starter.Make(), std::string(), ConsoleRaiser::Timings{}); // about 100 s
        raiser.BringConsoleToFront();
        // Gives the wait time to get under way, so that destruction interrupts it.
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(desktop->Activated().empty());
}
