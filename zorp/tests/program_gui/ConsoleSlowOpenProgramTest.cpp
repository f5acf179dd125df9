// Quillet Console over a unit that answers slowly (every driver call waits): the window keeps
// answering while the unit opens, a second choice made meanwhile is the one that ends open,
// and a SIGTERM during the opening ends the console promptly. A unit slow to give its
// identifier at the start keeps the window waiting neither. The real program over a
// simulator daemon of this suite's own, watched and driven through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kSlowTitle = "Quillet Console";
constexpr const char* kSlowQl4 = "QL4X240117";
constexpr const char* kSlowQl1 = "QL1X240001";
constexpr const char* kSlowScenario = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
constexpr const char* kSlowQl4Text =
    R"({ vid: 0x1d5a, pid: 0xaf70, uid: USB\\VID_1D5A&PID_AF70\\QL4X240117, locationId:  })";
constexpr const char* kSlowQl1Text =
    R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })";
constexpr auto kSlowStartLimit = 90s;
// What every driver call of the slow unit waits.
constexpr uint32_t kSlowLatencyMs = 4000;
// How much longer than a switch to a unit that answers at once the window may take to open
// its menu while the slow unit opens: an opening that waited there for the unit's first state
// read would take a second longer (the read's time-out).
constexpr auto kSlowAnswerMargin = 600ms;
// As slow as a unit that was measured: SIGTERM then took 12.9 s.
constexpr uint32_t kSlowTermLatencyMs = 1500;

// Window pixels at the first size: the main mix's first strip (solo button on the QL4, none
// on the QL1) and the toolbar's MENU button.
constexpr int kSlowMuteX = 278, kSlowSoloY = 342;
constexpr int kSlowMenuX = 952, kSlowMenuY = 24;
constexpr long kSlowButtonColour = 0x2A2E35;
constexpr long kSlowStripColour = 0x23272D;
// What the slow unit's identifier read waits at the start.
constexpr uint32_t kSlowIdentifierMs = 6000;
// What every driver call of the slow unit waits while it is read beside a fast one: its
// identifier alone then takes three calls' time, far longer than the start waits for the
// units, and its whole read nearly a minute.
constexpr uint32_t kSlowReadLatencyMs = 3000;
// What taking a unit from the kernel's audio driver, or giving it back, waits.
constexpr uint32_t kSlowHoldChangeMs = 6000;
// The unit hold banner's background, and its button's.
constexpr long kHoldBannerColour = 0x2F3643;
constexpr long kHoldButtonColour = 0x1B1B20;

bool SlowSameColour(long a, long b)
{
    return NearColour(a, b);
}

// Requests of the log from entry first on that match.
std::vector<qcsim_log_entry> SlowRequests(uint32_t first, const std::function<bool(const qcsim_log_entry&)>& match)
{
    std::vector<qcsim_log_entry> found;
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = first; i < count; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && match(entry))
            found.push_back(entry);
    }
    return found;
}

// A write of a state field (request 0x22) to the unit.
bool SlowIsWriteTo(const qcsim_log_entry& entry, const char* serial)
{
    return entry.direction == QCSIM_DIR_OUT && entry.request == 0x22 && std::string(entry.serial) == serial;
}

bool SlowIsTo(const qcsim_log_entry& entry, const char* serial)
{
    return std::string(entry.serial) == serial;
}

// The unit's identifier reads that have ended (the log has a call once it has returned).
std::vector<qcsim_log_entry> SlowIdentifierReads(const char* serial)
{
    return SlowRequests(0, [serial](const qcsim_log_entry& e) {
        return SlowIsTo(e, serial) && std::string(e.call) == "GetDeviceInstanceIdString";
    });
}

// For a failure's message: the driver calls made for the unit from entry first on, each with
// its request and its time in ms after the first of them.
std::string SlowCallsOf(uint32_t first, const char* serial)
{
    const std::vector<qcsim_log_entry> calls =
        SlowRequests(first, [serial](const qcsim_log_entry& e) { return SlowIsTo(e, serial); });
    std::string text;
    for (const qcsim_log_entry& call : calls)
        text += " " + std::string(call.call) + (call.request >= 0 ? "(" + std::to_string(call.request) + ")" : "") +
                "@" + std::to_string((call.time_us - calls.front().time_us) / 1000);
    return text;
}

// Asks the console's message server, as the agent does, to switch to a unit; the reply, empty
// when none came within the limit.
std::string SlowAskToSwitch(const std::string& socketPath, const std::string& device, int limitMs = 30000)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        std::string quoted;
        for (const char c : device)
        {
            if (c == '"')
                quoted += '\\';
            quoted += c;
        }
        const std::string frame = "source:ZorpAgentClient\nreply:1\nmessage:"
                                  R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" +
                                  quoted + R"("}})";
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
        {
            pollfd wait{fd, POLLIN, 0};
            char buffer[4096];
            if (::poll(&wait, 1, limitMs) == 1)
            {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    reply.assign(buffer, static_cast<size_t>(got));
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    return reply;
}

class ConsoleSlowOpenTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-console-slow-run", "Tarvel/qcsim"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld(
            "qc-console-slow",
            "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui info\nexit info\nusb info\nparameters info\n",
            kSlowScenario);
        qcsim_clear_faults();
    }

    void TearDown() override
    {
        qcsim_clear_faults();
        consoles.clear();
        ConsoleProgramFixture::TearDown();
    }

    Child& StartConsole(const std::vector<std::string>& arguments = {})
    {
        const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
        std::vector<std::string> line{QC_CONSOLE_PROGRAM};
        line.insert(line.end(), arguments.begin(), arguments.end());
        consoles.push_back(std::make_unique<Child>(line, output));
        return *consoles.back();
    }

    std::string ConsoleOutput(size_t index = 0) const
    {
        return ReadText((root / ("console" + std::to_string(index) + ".log")).string());
    }

    // Starts the console on the QL4 (the units are read side by side: either may come first)
    // and waits for the QL4's main mix; 0 when it does not show.
    Window StartOnTheQl4()
    {
        StartConsole({"--serial", kSlowQl4});
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kSlowTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kSlowStartLimit);
        if (window == 0 || !ShowsWithin(window, kSlowButtonColour, kSlowStartLimit))
            return 0;
        return window;
    }

    // Starts the console on the QL4, which is slow to give its identifier, and waits for the
    // window and the QL1's interface, read meanwhile; 0 when they do not show, or the QL4
    // showed first.
    Window StartWithASlowIdentifier()
    {
        EXPECT_EQ(qcsim_inject_latency(kSlowQl4, "GetDeviceInstanceIdString", -1, kSlowIdentifierMs, 0), QCSIM_OK)
            << qcsim_last_error();
        StartConsole({"--serial", kSlowQl4});
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kSlowTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kSlowStartLimit);
        // The QL4's interface first: the window waited for it.
        bool other = false;
        WaitUntil(
            [&] {
                if (window == 0)
                    return true;
                other = SlowSameColour(x.PixelAt(window, kSlowMuteX, kSlowSoloY), kSlowStripColour);
                return other || SlowSameColour(x.PixelAt(window, kSlowMuteX, kSlowSoloY), kSlowButtonColour);
            },
            kSlowStartLimit);
        return other ? window : 0;
    }

    // Whether the first strip shows the QL4 (kSlowButtonColour) or the QL1 (kSlowStripColour).
    bool ShowsWithin(Window window, long strip, std::chrono::milliseconds limit)
    {
        return WaitUntil([&] { return SlowSameColour(x.PixelAt(window, kSlowMuteX, kSlowSoloY), strip); }, limit);
    }

    // How often the console's log says the settings menu opened, and closed.
    std::pair<size_t, size_t> MenusLogged() const
    {
        const std::string log = ConsoleOutput(consoles.size() - 1);
        const auto count = [&](const std::string& text) {
            size_t found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++found;
            return found;
        };
        return {count("Settings menu opens"), count("Settings menu closed")};
    }

    // Clicks MENU and waits for the menu; how long it took from the first click, or the limit
    // when it did not open. The click is made again only when it is known to have gone
    // without a menu: when the console's log says the menu opened and closed unseen, or after
    // a few seconds without a word of it (a click that came while the interface was being
    // built anew is dropped). Sooner, on a loaded machine, the new click would close the menu
    // the last one is still opening. The menu is closed again.
    std::chrono::milliseconds MenuAnswerTime(Window window, std::chrono::milliseconds limit)
    {
        const std::vector<Window> before = x.OverrideRedirectWindows();
        const auto start = std::chrono::steady_clock::now();
        bool opened = false;
        while (!opened && std::chrono::steady_clock::now() - start < limit)
        {
            // The last menu's close is in the log first, so that it is not taken for this one's.
            std::pair<size_t, size_t> logged;
            WaitUntil(
                [&] {
                    logged = MenusLogged();
                    return logged.first == logged.second;
                },
                5s);
            const auto clicked = std::chrono::steady_clock::now();
            x.Click(window, kSlowMenuX, kSlowMenuY);
            WaitUntil(
                [&] {
                    opened = x.NewMenu(before) != 0;
                    if (opened || std::chrono::steady_clock::now() - start >= limit)
                        return true;
                    const std::pair<size_t, size_t> now = MenusLogged();
                    if (now.first > logged.first)
                        return now.second > logged.second; // opened: closed unseen, or still showing
                    return std::chrono::steady_clock::now() - clicked > 3s;
                },
                limit);
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (opened)
        {
            x.Key(window, "Escape");
            WaitUntil([&] { return x.NewMenu(before) == 0; }, 10s);
        }
        return opened ? took : limit;
    }

    struct SwitchProbe
    {
        std::string reply;
        std::chrono::milliseconds slowest{0};
        int rounds = 0;
        // Menus that showed before the switch was answered.
        int menusBeforeTheAnswer = 0;
        std::string times;
    };
    // Asks the message server to switch to the unit and, until it answers (once the unit is
    // open), opens the menu again and again; the slowest of those menus, and how many showed
    // while the switch was still going on.
    SwitchProbe ProbeSwitch(Window window, const std::string& unit)
    {
        SwitchProbe probe;
        using Clock = std::chrono::steady_clock;
        std::atomic<bool> answered{false};
        std::atomic<Clock::rep> answeredAt{Clock::time_point::max().time_since_epoch().count()};
        std::thread asking([&] {
            probe.reply = SlowAskToSwitch(ServerSocket(), unit);
            answeredAt = Clock::now().time_since_epoch().count();
            answered = true;
        });
        const auto probeStart = Clock::now();
        const auto end = probeStart + 30s;
        while (Clock::now() < end && !answered.load())
        {
            const auto roundStart = Clock::now();
            const std::chrono::milliseconds took = MenuAnswerTime(window, 10s);
            // The round goes on after its menu showed (the menu closes again): what counts is
            // whether the menu showed before the answer.
            if (took < 10s && (roundStart + took).time_since_epoch().count() < answeredAt.load())
                ++probe.menusBeforeTheAnswer;
            probe.slowest = std::max(probe.slowest, took);
            probe.times +=
                " " + std::to_string(took.count()) + "@" +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(roundStart - probeStart).count());
            ++probe.rounds;
        }
        asking.join();
        return probe;
    }

    struct SlowRun
    {
        int code = -1;
        std::string out;
        std::string err;
    };
    // Runs the console's command line with these arguments and waits for it to end.
    SlowRun RunCommandLine(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> line{QC_CONSOLE_PROGRAM};
        line.insert(line.end(), arguments.begin(), arguments.end());
        Child::Options files;
        files.output = (root / "cli.out").string();
        files.errors = (root / "cli.err").string();
        files.truncate = true;
        SlowRun run;
        {
            Child child(line, files);
            if (!child.Started())
                return run;
            run.code = child.ExitCode(kSlowStartLimit);
        }
        run.out = ReadText(files.output);
        run.err = WithoutJuceBanner(ReadText(files.errors));
        return run;
    }

    std::string ServerSocket() const { return (daemon->Runtime() / "Tarvel/Tarvel.ZorpServer").string(); }

    std::vector<std::unique_ptr<Child>> consoles;
};

// While the slow unit opens, the window opens its menu as promptly as ever. The QL4 chosen
// again before the opening has ended is the unit that ends open, and nothing is written to
// the slow one.
TEST_F(ConsoleSlowOpenTest, TheWindowAnswersWhileASlowUnitOpensAndTheLastChoiceWins)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_LT(MenuAnswerTime(window, 10s), 10s) << "the menu does not open at all\n" << ConsoleOutput();

    // A switch builds the unit's interface on the message thread, which takes a while on a
    // loaded machine: measured first with the QL1 answering at once.
    const SwitchProbe quick = ProbeSwitch(window, kSlowQl1Text);
    EXPECT_NE(quick.reply.find(R"("status": "success")"), std::string::npos) << quick.reply;
    ASSERT_TRUE(ShowsWithin(window, kSlowStripColour, 30s)) << "the QL1 does not show\n" << ConsoleOutput();
    ASSERT_NE(SlowAskToSwitch(ServerSocket(), kSlowQl4Text).find(R"("status": "success")"), std::string::npos);
    ASSERT_TRUE(ShowsWithin(window, kSlowButtonColour, 30s)) << "the QL4 does not show";

    // The slow QL1: its opening waits for the unit, the window does not.
    ASSERT_EQ(qcsim_inject_latency(kSlowQl1, nullptr, -1, kSlowLatencyMs, 0), QCSIM_OK) << qcsim_last_error();
    const uint32_t mark = qcsim_log_count();
    const SwitchProbe slow = ProbeSwitch(window, kSlowQl1Text);
    EXPECT_NE(slow.reply.find(R"("status": "success")"), std::string::npos) << slow.reply;
    ASSERT_TRUE(ShowsWithin(window, kSlowStripColour, 30s)) << "the QL1 does not show\n" << ConsoleOutput();
    EXPECT_GE(slow.menusBeforeTheAnswer, 1)
        << "the opening ended before the window was asked (menus in ms:" << slow.times << ")";
    EXPECT_LE(slow.slowest, quick.slowest + kSlowAnswerMargin)
        << "the window froze while the unit opened (menus in ms, each @ its start:" << slow.times
        << "; at once:" << quick.times << ")\ncalls of the slow unit:" << SlowCallsOf(mark, kSlowQl1) << "\n"
        << ConsoleOutput();

    // Back to the QL4, then the QL1 once more, and the QL4 again while the QL1 is being opened.
    ASSERT_NE(SlowAskToSwitch(ServerSocket(), kSlowQl4Text).find(R"("status": "success")"), std::string::npos);
    ASSERT_TRUE(ShowsWithin(window, kSlowButtonColour, 30s)) << "the QL4 does not show";
    const uint32_t reopening = qcsim_log_count();
    std::string toQl4;
    std::thread again([&] { SlowAskToSwitch(ServerSocket(), kSlowQl1Text); });
    const bool reached = WaitUntil(
        [&] {
            return !SlowRequests(reopening, [](const qcsim_log_entry& e) { return SlowIsTo(e, kSlowQl1); }).empty();
        },
        30s);
    std::thread back([&] { toQl4 = SlowAskToSwitch(ServerSocket(), kSlowQl4Text); });
    again.join();
    back.join();
    ASSERT_TRUE(reached) << "the second opening never reached the QL1";
    EXPECT_NE(toQl4.find(R"("status": "success")"), std::string::npos) << toQl4;
    ASSERT_TRUE(ShowsWithin(window, kSlowButtonColour, 30s)) << "the last choice, the QL4, is not shown";
    // It stays: the slow opening that was overtaken does not come back over it.
    const uint32_t settled = qcsim_log_count();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return SlowRequests(settled, [](const qcsim_log_entry& e) {
                       return std::string(e.serial) == kSlowQl4 && e.direction == QCSIM_DIR_IN;
                   }).size() >= 20;
        },
        30s))
        << "the QL4 is not polled";
    EXPECT_TRUE(SlowSameColour(x.PixelAt(window, kSlowMuteX, kSlowSoloY), kSlowButtonColour));
    EXPECT_TRUE(SlowRequests(mark, [](const qcsim_log_entry& e) { return SlowIsWriteTo(e, kSlowQl1); }).empty())
        << "written to the slow unit though nobody changed anything on it";
    EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended";
}

// A session's end during the slow opening: the console ends promptly, not after the
// opening's calls (12.9 s were measured), and as a quit does.
TEST_F(ConsoleSlowOpenTest, TermDuringASlowOpenEndsPromptly)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    Child& console = *consoles.back();

    ASSERT_EQ(qcsim_inject_latency(kSlowQl1, nullptr, -1, kSlowTermLatencyMs, 0), QCSIM_OK) << qcsim_last_error();
    const uint32_t mark = qcsim_log_count();
    std::thread asking([&] { SlowAskToSwitch(ServerSocket(), kSlowQl1Text); });
    // The opening has reached the unit.
    const bool reached = WaitUntil(
        [&] { return !SlowRequests(mark, [](const qcsim_log_entry& e) { return SlowIsTo(e, kSlowQl1); }).empty(); },
        30s);
    ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
    const auto sent = std::chrono::steady_clock::now();
    const int status = console.WaitFor(30s);
    const auto took = std::chrono::steady_clock::now() - sent;
    asking.join();
    ASSERT_TRUE(reached) << "the opening never reached the unit\n" << ConsoleOutput();
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput();
    // Closing the unit still takes a few of its calls; the opening's wait adds none.
    EXPECT_LE(took, 8s) << "the console took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms to end\n"
                        << ConsoleOutput();
}

// The window shows the unit read meanwhile while the unit asked for is still giving its
// identifier, and that unit comes in when it has been read: its interface shows and its state
// is read.
TEST_F(ConsoleSlowOpenTest, TheWindowShowsBeforeASlowUnitIsReadAndTheUnitJoinsThen)
{
    const Window window = StartWithASlowIdentifier();
    ASSERT_NE(window, 0u) << "no window with the QL1's interface\n" << ConsoleOutput();
    EXPECT_TRUE(SlowIdentifierReads(kSlowQl4).empty()) << "the window waited for the unit's identifier";

    ASSERT_TRUE(ShowsWithin(window, kSlowButtonColour, kSlowStartLimit)) << "the QL4 does not show\n"
                                                                         << ConsoleOutput();
    const std::vector<qcsim_log_entry> read = SlowIdentifierReads(kSlowQl4);
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !SlowRequests(0, [&](const qcsim_log_entry& e) {
                        return SlowIsTo(e, kSlowQl4) && e.request == 0xB2 && e.sequence > read.front().sequence;
                    }).empty();
        },
        30s))
        << "the QL4's state is not read after it joined";
    EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended";
}

// A switch asked for and a quit made while the units are still being read at the start: the
// switch is answered, and the console ends as a quit does, once the read is over.
TEST_F(ConsoleSlowOpenTest, ASwitchAndAQuitWhileTheUnitsAreReadAtTheStartAreSafe)
{
    const Window window = StartWithASlowIdentifier();
    ASSERT_NE(window, 0u) << "no window with the QL1's interface\n" << ConsoleOutput();
    Child& console = *consoles.back();

    const std::string reply = SlowAskToSwitch(ServerSocket(), kSlowQl1Text);
    EXPECT_FALSE(reply.empty()) << "the switch was not answered";
    const bool stillReading = SlowIdentifierReads(kSlowQl4).empty();
    ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
    const int status = console.WaitFor(60s);
    ASSERT_TRUE(stillReading) << "the read ended before the quit could meet it";
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput();
}

// A unit that answers at once beside one whose every call is slow, at the start: the fast
// one is offered as soon as its own read has ended, while the slow one is still being read.
// Its interface shows, the command line reaches it through the console, and so does a
// switch; the slow one joins once read, and a quit after that ends as a quit does.
TEST_F(ConsoleSlowOpenTest, AFastUnitIsOfferedWhileASlowOneIsStillRead)
{
    ASSERT_EQ(qcsim_inject_latency(kSlowQl1, nullptr, -1, kSlowReadLatencyMs, 0), QCSIM_OK) << qcsim_last_error();
    Child& console = StartConsole();
    Window window = 0;
    WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows(kSlowTitle);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        kSlowStartLimit);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(ShowsWithin(window, kSlowButtonColour, kSlowStartLimit)) << "the QL4 does not show\n"
                                                                         << ConsoleOutput();
    EXPECT_TRUE(SlowIdentifierReads(kSlowQl1).empty())
        << "the QL4 was offered only after the slow unit's identifier had been read; calls of the QL1:"
        << SlowCallsOf(0, kSlowQl1);

    // Its value as the unit holds it (the mute's word of the main mix, bit 0).
    uint16_t word = 0xFFFF;
    ASSERT_EQ(qcsim_get_state_word(kSlowQl4, 76, &word), QCSIM_OK) << qcsim_last_error();
    const SlowRun get = RunCommandLine({"--get", "MainMixChanMute_0", "--serial", kSlowQl4});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, std::string("MainMixChanMute_0=") + ((word & 1u) != 0 ? "On" : "Off") + "\n") << get.err;

    const std::string toQl4 = SlowAskToSwitch(ServerSocket(), kSlowQl4Text);
    EXPECT_NE(toQl4.find(R"("status": "success")"), std::string::npos) << toQl4;
    // All of that before the slow unit's read had ended: it was not offered yet, and a list
    // says so beside the unit that is ready.
    const SlowRun listed = RunCommandLine({"--list"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(listed.out, "QL4 QL4X240117\n");
    EXPECT_EQ(listed.err, "quillet-console: 1 more unit is still being read and not listed\n");

    // The slow unit joins once read.
    SlowRun both;
    EXPECT_TRUE(WaitUntil(
        [&] {
            both = RunCommandLine({"--list"});
            return both.code == 0 && both.err.empty();
        },
        kSlowStartLimit))
        << both.err;
    EXPECT_EQ(both.out, "QL4 QL4X240117\nQL1 QL1X240001\n") << both.err;
    EXPECT_TRUE(SlowSameColour(x.PixelAt(window, kSlowMuteX, kSlowSoloY), kSlowButtonColour))
        << "the slow unit took the window when it came";

    ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
    const int status = console.WaitFor(60s);
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput();
}

// A unit under the kernel's audio driver, taken and given back with the banner's button while
// each step is slow (the kernel probes the whole device) and holds the driver's requests: the
// window keeps drawing and says what is under way, a command is answered with it, and a click
// meanwhile is not taken for another take or give-back.
TEST_F(ConsoleSlowOpenTest, ASlowTakeAndGiveBackLeaveTheWindowDrawingAndAreDoneOnce)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    StartConsole({"--serial", kSlowQl4});
    const Window window = WaitForTitledWindow(kSlowTitle, kSlowStartLimit);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(window, width, height));
    // The banner in the toolbar's row; its button looked at left of its words.
    const int buttonX = width - kHoldButtonFromRight, buttonY = kHoldButtonY;
    const auto buttonShown = [&] {
        return NearColour(x.PixelAt(window, buttonX, buttonY), kHoldButtonColour, 6) &&
               NearColour(x.PixelAt(window, width - kHoldBannerGapFromRight, buttonY), kHoldBannerColour, 6);
    };
    const auto bannerOnly = [&] { return NearColour(x.PixelAt(window, buttonX, buttonY), kHoldBannerColour, 6); };
    const auto calls = [](uint32_t from, const char* name) {
        return SlowRequests(from, [name](const qcsim_log_entry& e) { return std::string(e.call) == name; });
    };
    ASSERT_TRUE(WaitUntil(buttonShown, kSlowStartLimit)) << "no Take control\n" << ConsoleOutput(0);
    // A command is answered at once with the reason while the kernel's driver holds the unit,
    // and carried out once the console holds it.
    const auto expectCommandAnswer = [&](bool held) {
        const SlowRun get = RunCommandLine({"--get", "MainMixChanMute_0", "--serial", kSlowQl4});
        if (held)
        {
            EXPECT_EQ(get.code, 1) << get.out << get.err;
            EXPECT_NE(get.err.find("the kernel's audio driver (snd-usb-audio) holds it"), std::string::npos) << get.err;
            return;
        }
        uint16_t word = 0xFFFF;
        ASSERT_EQ(qcsim_get_state_word(kSlowQl4, 76, &word), QCSIM_OK) << qcsim_last_error();
        EXPECT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, std::string("MainMixChanMute_0=") + ((word & 1u) != 0 ? "On" : "Off") + "\n") << get.err;
    };
    expectCommandAnswer(true);

    struct Step
    {
        const char* call;
        const char* other;
    };
    for (const Step step : {Step{"TakeControl", "GiveAudioBack"}, Step{"GiveAudioBack", "TakeControl"}})
    {
        SCOPED_TRACE(step.call);
        ASSERT_EQ(qcsim_inject_latency(kSlowQl4, step.call, -1, kSlowHoldChangeMs, 1), QCSIM_OK) << qcsim_last_error();
        const uint32_t mark = qcsim_log_count();
        x.Click(window, buttonX, buttonY);
        x.Hover(window, buttonX, height - 20); // the button looked at is not a hovered one
        // Drawn while the driver's call is still under way (the log has a call once it returned).
        ASSERT_TRUE(WaitUntil(bannerOnly, std::chrono::milliseconds(kSlowHoldChangeMs) * 4))
            << "the banner did not say that the change is under way\n"
            << ConsoleOutput(0);
        EXPECT_TRUE(calls(mark, step.call).empty()) << "the window was drawn only after the driver's call";
        // The driver holds the unit's requests throughout (as the USB driver for real units
        // does): the window goes on answering, over several of its unit button watch's steps.
        const auto drawingSince = std::chrono::steady_clock::now();
        int menus = 0;
        while (std::chrono::steady_clock::now() - drawingSince < 1s)
        {
            const std::vector<Window> known = x.OverrideRedirectWindows();
            const Window menu = x.ClickForMenu(window, kSlowMenuX, kSlowMenuY, known);
            ASSERT_NE(menu, 0u) << "no menu after " << menus << "\n" << ConsoleOutput(0);
            ASSERT_TRUE(calls(mark, step.call).empty())
                << "the window waited for the driver's call: menu " << menus << " opened only after it";
            x.Key(window, "Escape");
            ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s));
            ++menus;
        }
        // A command is answered at once, with what is under way.
        const SlowRun during = RunCommandLine({"--get", "MainMixChanMute_0", "--serial", kSlowQl4});
        EXPECT_TRUE(calls(mark, step.call).empty()) << "the command waited for the driver's call";
        EXPECT_EQ(during.code, 1) << during.out << during.err;
        EXPECT_NE(during.err.find(std::string(step.call) == "TakeControl"
                                      ? "the console is taking control of it from the kernel's audio driver"
                                      : "the console is giving its audio back to the kernel's audio driver"),
                  std::string::npos)
            << during.err;
        x.Click(window, buttonX, buttonY);
        x.Hover(window, buttonX, height - 20);
        ASSERT_TRUE(WaitUntil(buttonShown, 60s)) << "the button did not come back\n" << ConsoleOutput(0);
        const std::vector<qcsim_log_entry> done = calls(mark, step.call);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done.front().status, 0u);
        EXPECT_TRUE(calls(mark, step.other).empty()) << "a click while it ran was taken";
        // Taken, the unit is read: its requests are answered now.
        const bool taken = std::string(step.call) == "TakeControl";
        if (taken)
        {
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return !SlowRequests(mark, [](const qcsim_log_entry& e) {
                                const std::string call = e.call;
                                return e.status == 0 && (call.rfind("AudioControlRequest", 0) == 0 ||
                                                         call.rfind("ClassVendorRequest", 0) == 0);
                            }).empty();
                },
                30s))
                << "the unit taken was not read";
        }
        expectCommandAnswer(!taken);
    }
    EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended";
}

// A unit unplugged in the middle of a give-back: the driver answers that the unit left, and
// the console says so once, neither as a success nor as a give-back that failed.
TEST_F(ConsoleSlowOpenTest, AGiveBackCutByAnUnplugSaysTheUnitLeft)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    StartConsole({"--serial", kSlowQl4});
    const Window window = WaitForTitledWindow(kSlowTitle, kSlowStartLimit);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(window, width, height));
    const int buttonX = width - kHoldButtonFromRight, buttonY = kHoldButtonY;
    const auto buttonShown = [&] {
        return NearColour(x.PixelAt(window, buttonX, buttonY), kHoldButtonColour, 6) &&
               NearColour(x.PixelAt(window, width - kHoldBannerGapFromRight, buttonY), kHoldBannerColour, 6);
    };
    const auto answered = [](uint32_t from, const char* name) {
        return !SlowRequests(from, [name](const qcsim_log_entry& e) { return std::string(e.call) == name; }).empty();
    };
    ASSERT_TRUE(WaitUntil(buttonShown, kSlowStartLimit)) << "no Take control\n" << ConsoleOutput(0);
    uint32_t mark = qcsim_log_count();
    x.Click(window, buttonX, buttonY);
    x.Hover(window, buttonX, height - 20); // the button looked at is not a hovered one
    ASSERT_TRUE(WaitUntil([&] { return answered(mark, "TakeControl") && buttonShown(); }, 60s)) << ConsoleOutput(0);

    // What the USB driver for real units answers when the unit leaves during the give-back.
    ASSERT_EQ(qcsim_inject_failure(kSlowQl4, "GiveAudioBack", -1, 0xEE000071u, 1), QCSIM_OK);
    mark = qcsim_log_count();
    x.Click(window, buttonX, buttonY);
    x.Hover(window, buttonX, height - 20);
    ASSERT_TRUE(WaitUntil([&] { return answered(mark, "GiveAudioBack"); }, 60s)) << ConsoleOutput(0);
    ASSERT_EQ(qcsim_unplug(kSlowQl4), QCSIM_OK);
    const char* const left = "The unit left while its audio was given back";
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput(0).find(left) != std::string::npos; }, 30s)) << ConsoleOutput(0);
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput(0).find("unplugged.") != std::string::npos; }, 30s))
        << ConsoleOutput(0);
    const std::string log = ConsoleOutput(0);
    const auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(left), 1u) << log;
    EXPECT_EQ(count("Giving the unit's audio back to the kernel's audio driver: success"), 0u) << log;
    EXPECT_EQ(count("could not be given back"), 0u) << log;
    EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended";
}

// A console ended by a signal (a session's end, a service manager) while it holds a unit taken
// from the kernel's audio driver gives it back first, before it closes the unit.
TEST_F(ConsoleSlowOpenTest, ASignalEndsTheConsoleAfterItGaveTheUnitBack)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    for (const int signal : {SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(signal);
        Child& console = StartConsole({"--serial", kSlowQl4});
        const Window window = WaitForTitledWindow(kSlowTitle, kSlowStartLimit);
        ASSERT_NE(window, 0u) << ConsoleOutput(consoles.size() - 1);
        int width = 0, height = 0;
        ASSERT_TRUE(x.Size(window, width, height));
        const int buttonX = width - kHoldButtonFromRight, buttonY = kHoldButtonY;
        const auto buttonShown = [&] {
            return NearColour(x.PixelAt(window, buttonX, buttonY), kHoldButtonColour, 6) &&
                   NearColour(x.PixelAt(window, width - kHoldBannerGapFromRight, buttonY), kHoldBannerColour, 6);
        };
        const auto calls = [](uint32_t from, const char* name) {
            return SlowRequests(from, [name](const qcsim_log_entry& e) { return std::string(e.call) == name; });
        };
        ASSERT_TRUE(WaitUntil(buttonShown, kSlowStartLimit)) << ConsoleOutput(consoles.size() - 1);
        const uint32_t mark = qcsim_log_count();
        x.Click(window, buttonX, buttonY);
        x.Hover(window, buttonX, height - 20);
        ASSERT_TRUE(WaitUntil([&] { return !calls(mark, "TakeControl").empty() && buttonShown(); }, 60s))
            << ConsoleOutput(consoles.size() - 1);
        const uint32_t taker = calls(mark, "TakeControl").front().handle;

        const uint32_t before = qcsim_log_count();
        ASSERT_EQ(::kill(console.Pid(), signal), 0);
        const int status = console.WaitFor(60s);
        ASSERT_NE(status, -1) << "the signal did not end the console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::vector<qcsim_log_entry> ending =
            SlowRequests(before, [taker](const qcsim_log_entry& e) { return e.handle == taker; });
        const auto given = std::find_if(ending.begin(), ending.end(), [](const qcsim_log_entry& e) {
            return std::string(e.call) == "GiveAudioBack" && e.status == 0;
        });
        const auto closed = std::find_if(ending.begin(), ending.end(),
                                         [](const qcsim_log_entry& e) { return std::string(e.call) == "CloseDevice"; });
        EXPECT_NE(given, ending.end()) << "not given back" << SlowCallsOf(before, kSlowQl4);
        EXPECT_TRUE(given < closed) << SlowCallsOf(before, kSlowQl4);
    }
}

} // namespace
