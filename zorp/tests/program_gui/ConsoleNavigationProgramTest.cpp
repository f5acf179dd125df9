// Quillet Console as a user finds their way around it: starting it without a display, choosing
// a unit while others come and go, a unit plugged again, the mix tabs, the window sizes, the
// preset dialogs and the meters. The real program over a simulator daemon of this suite's own,
// watched and driven through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConsoleProgramFixture.h"
#include "ProgramXProxy.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kNavTitle = "Quillet Console";
constexpr const char* kNavQl4 = "QL4X240117";
constexpr const char* kNavQl1 = "QL1X240001";
constexpr const char* kNavScenario = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
constexpr auto kNavStartLimit = 90s;

// Window pixels at the first size (half the size the descriptions give).
constexpr int kNavMuteX = 278, kNavMuteY = 314, kNavSoloY = 342;
constexpr long kNavButtonColour = 0x2A2E35;
constexpr long kNavMuteOnColour = 0xE04848;
constexpr long kNavStripColour = 0x23272D;      // where the QL1's strip has no solo button
constexpr long kNavBackgroundColour = 0x15171A; // the "No Device" panel
constexpr long kNavPanelColour = 0x1E2126;
constexpr long kNavAccentColour = 0x3FA7D6; // a tab that is on
constexpr int kNavTabY = 68, kNavSettingsX = 939;
constexpr int kNavQuietX = 40, kNavQuietY = 620;
constexpr int kNavSettingsInsideX = 300, kNavSettingsInsideY = 480;
constexpr int kNavDeviceSelectionX = 550, kNavDeviceSelectionY = 436;

bool NavSameColour(long a, long b)
{
    if (a < 0 || b < 0)
        return false;
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

bool NavIsDarkened(long colour, long original)
{
    return colour >= 0 && !NavSameColour(colour, original) && (colour & 0xFF) < (original & 0xFF);
}

// Requests of the log from entry first on that match.
std::vector<qcsim_log_entry> NavRequests(uint32_t first, const std::function<bool(const qcsim_log_entry&)>& match)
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

// Waits until the log has not grown for the quiet time.
bool NavWireQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    uint32_t seen = qcsim_log_count();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(50ms);
        const uint32_t now = qcsim_log_count();
        if (now != seen)
        {
            seen = now;
            since = std::chrono::steady_clock::now();
        }
        else if (std::chrono::steady_clock::now() - since >= quiet)
            return true;
    }
    return false;
}

// A picture of part of the window once it has stopped changing: two looks 300 ms apart that
// agree (within 10 s).
std::vector<long> NavSettled(const std::function<std::vector<long>()>& picture)
{
    std::vector<long> last;
    WaitUntil(
        [&] {
            std::vector<long> now = picture();
            const bool same = !last.empty() && now == last;
            last = std::move(now);
            return same;
        },
        10s, 300ms);
    return last;
}

// The suite's daemon listens on a socket path of its own (QC_SIM_DAEMON), so that its driver
// client in this process is not the one of another suite of the binary.
class ConsoleNavigationTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-console-nav-run", "Tarvel/qcsim"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    // The build's resource folder as the console's ProgramData copy, with a logging
    // configuration that writes the start-up lines to standard output.
    void SetUp() override
    {
        SetUpConsoleWorld(
            "qc-console-nav",
            "LogInRelease 1\nLogOutputColors 0\ninit notice\nwindow notice\ngui info\nexit info\nusb info\n",
            kNavScenario);
    }

    void TearDown() override
    {
        consoles.clear();
        ConsoleProgramFixture::TearDown();
    }

    Child& StartConsole(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), QC_CONSOLE_PROGRAM);
        return StartProgram(arguments);
    }

    // Any program (the console behind /usr/bin/env, say), its output in the next log.
    Child& StartProgram(const std::vector<std::string>& arguments)
    {
        const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
        consoles.push_back(std::make_unique<Child>(arguments, output));
        return *consoles.back();
    }

    std::string ConsoleOutput(size_t index = 0) const
    {
        return ReadText((root / ("console" + std::to_string(index) + ".log")).string());
    }

    // The console's window on the suite's X server, or on another.
    Window WaitForWindow() { return WaitForWindow(x); }
    static Window WaitForWindow(XServer& on)
    {
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = on.FindWindows(kNavTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kNavStartLimit);
        return window;
    }

    bool WaitForColour(Window window, int x0, int y0, long colour, std::chrono::milliseconds limit)
    {
        return WaitUntil([&] { return NavSameColour(x.PixelAt(window, x0, y0), colour); }, limit);
    }

    // Starts the console and waits for the QL4's main mix; 0 when it does not show.
    Window StartOnTheQl4(std::vector<std::string> arguments = {})
    {
        StartConsole(std::move(arguments));
        const Window window = WaitForWindow();
        if (window != 0 && !WaitForColour(window, kNavMuteX, kNavSoloY, kNavButtonColour, kNavStartLimit))
            return 0;
        return window;
    }

    bool SettingsShown(Window window)
    {
        return NavSameColour(x.PixelAt(window, kNavSettingsInsideX, kNavSettingsInsideY), kNavPanelColour) &&
               NavIsDarkened(x.PixelAt(window, kNavQuietX, kNavQuietY), kNavPanelColour);
    }

    std::vector<std::unique_ptr<Child>> consoles;
};

// Over SSH without X forwarding, or on Wayland without XWayland, there is no display: the
// console says so and ends with an error, whatever its arguments, instead of crashing.
// A display number no X server serves here: neither its socket in /tmp/.X11-unix nor an
// abstract one of that name, nor a server's lock file. On a shared machine a fixed number
// (":97") may well be served.
std::string UnservedDisplay()
{
    std::string sockets;
    {
        std::ifstream unix("/proc/net/unix");
        sockets.assign(std::istreambuf_iterator<char>(unix), std::istreambuf_iterator<char>());
    }
    for (int number = 97; number < 1000; ++number)
    {
        const std::string name = "X" + std::to_string(number);
        std::error_code ignored;
        if (fs::exists("/tmp/.X11-unix/" + name, ignored) || fs::exists("/tmp/." + name + "-lock", ignored))
            continue;
        const std::string path = "/tmp/.X11-unix/" + name;
        bool used = false;
        for (size_t at = sockets.find(path); at != std::string::npos && !used; at = sockets.find(path, at + 1))
            used = at + path.size() == sockets.size() || sockets[at + path.size()] == '\n';
        if (!used)
            return ":" + std::to_string(number);
    }
    return ":999";
}

TEST_F(ConsoleNavigationTest, WithoutADisplayTheConsoleSaysSoAndFails)
{
    const std::vector<std::vector<std::string>> cases = {
        {"/usr/bin/env", "-u", "DISPLAY", QC_CONSOLE_PROGRAM},
        {"/usr/bin/env", "-u", "DISPLAY", QC_CONSOLE_PROGRAM, "--settings", "--serial", kNavQl1},
        {"/usr/bin/env", "-u", "DISPLAY", QC_CONSOLE_PROGRAM, "--screenshot", (root / "picture.png").string()},
        {"/usr/bin/env", "DISPLAY=" + UnservedDisplay(), QC_CONSOLE_PROGRAM},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        Child& console = StartProgram(cases[i]);
        ASSERT_TRUE(console.Started());
        const int status = console.WaitFor(30s);
        ASSERT_NE(status, -1) << "the console keeps running\n" << ConsoleOutput(i);
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << ConsoleOutput(i);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        EXPECT_NE(ConsoleOutput(i).find("no X display is reachable"), std::string::npos) << ConsoleOutput(i);
    }
    EXPECT_TRUE(x.FindWindows(kNavTitle).empty());
}

// The list of units on the "No Device" panel (window pixels at the first size), and the buffer
// size of the settings panel.
constexpr int kNavNoDeviceSelectionX = 500, kNavNoDeviceSelectionY = 390;
// The toolbar where it shows only its colour, or the flash of a unit plugged in.
constexpr int kNavToolbarQuietX = 318, kNavToolbarQuietY = 6;
constexpr int kNavBufferSizeLeft = 464, kNavBufferSizeTop = 270, kNavBufferSizeWidth = 172, kNavBufferSizeHeight = 20;

// The shown unit unplugged while another stays: Ctrl + "," and the "No Device" panel's list
// offer the units still plugged in, and a choice opens one.
TEST_F(ConsoleNavigationTest, AfterTheShownUnitIsUnpluggedAnotherCanBeChosen)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();

    ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    std::vector<Window> menus = x.OverrideRedirectWindows();
    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) != 0; }, 10s)) << "Ctrl + , offers no unit";
    x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the QL1 does not show";

    // The QL4 back and the QL1 away: the panel's list, clicked, opens the QL4.
    ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavPanelColour, 20s));
    ASSERT_EQ(qcsim_plug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    // The toolbar flashes once the console has listed it.
    ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavAccentColour, 20s)) << "no flash";
    EXPECT_TRUE(NavSameColour(x.PixelAt(window, kNavMuteX, kNavSoloY), kNavStripColour)) << "the QL1 gave way";
    ASSERT_EQ(qcsim_unplug(kNavQl1), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kNavNoDeviceSelectionX, kNavNoDeviceSelectionY, menus), 0u)
        << "the panel offers no unit";
    x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavButtonColour, 20s)) << "the QL4 does not show";

    // With no unit plugged there is nothing to offer.
    ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s));
    ASSERT_TRUE(NavWireQuiet(1000ms, 20s));
    EXPECT_TRUE(NavSameColour(x.PixelAt(window, kNavNoDeviceSelectionX, kNavNoDeviceSelectionY), kNavBackgroundColour))
        << "a list of no units";
}

// The "No Device" panel's list, the shown unit away: its face names none of the units it lists
// (none of them is shown), whichever they are, and open while one of them leaves too, it opens
// again with the one left.
TEST_F(ConsoleNavigationTest, TheNoDevicePanelsListNamesNoUnitOnItsFaceAndFollowsTheUnitsLeft)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"}, {"model": "QL2", "serial": "QL2X240002"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    const Window window = StartOnTheQl4({"--serial", kNavQl4});
    ASSERT_NE(window, 0u) << ConsoleOutput();
    constexpr int kFaceLeft = 412, kFaceTop = 380, kFaceWidth = 176, kFaceHeight = 20;
    const auto face = [&] { return x.Pixels(window, kFaceLeft, kFaceTop, kFaceWidth, kFaceHeight); };
    const auto settledFace = [&] { return NavSettled(face); };
    const auto ink = [](const std::vector<long>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [&](long p) { return !NavSameColour(p, pixels.front()); });
    };
    ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    ASSERT_TRUE(NavWireQuiet(1000ms, 20s));
    const std::vector<long> both = settledFace();
    EXPECT_GT(ink(both), 20) << "a blank face";

    const std::vector<Window> menus = x.OverrideRedirectWindows();
    const Window list = x.ClickForMenu(window, kNavNoDeviceSelectionX, kNavNoDeviceSelectionY, menus);
    ASSERT_NE(list, 0u) << "the panel offers no unit";
    ASSERT_EQ(qcsim_unplug("QL1X240001"), QCSIM_OK) << qcsim_last_error();
    Window again = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            again = x.NewMenu(menus);
            return again != 0 && again != list;
        },
        10s))
        << "no list of the unit left";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) == 0; }, 10s));
    EXPECT_TRUE(settledFace() == both) << "the face names a unit it lists";
    EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended\n" << ConsoleOutput();
}

// A unit plugged in again comes back as it was: a shortcut pressed meanwhile is not kept for
// it, its settings show the buffer size it holds, and the units keep their places in the list.
TEST_F(ConsoleNavigationTest, AUnitPluggedAgainComesBackAsItWas)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [
        {"model": "QL4", "serial": "QL4X240117", "asio": {"buffer_size": 512}},
        {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const auto bufferSize = [&] {
        return x.Pixels(window, kNavBufferSizeLeft, kNavBufferSizeTop, kNavBufferSizeWidth, kNavBufferSizeHeight);
    };
    // Its text drawn: more than the list's colour and its text's.
    const auto drawn = [&] {
        const std::vector<long> pixels = bufferSize();
        return std::set<long>(pixels.begin(), pixels.end()).size() > 2;
    };
    // The reference is taken once the renderer is chosen: the first frames are painted in
    // software, the later ones through OpenGL, whose text edges differ by a shade.
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("Renderer: ") != std::string::npos; }, 20s))
        << ConsoleOutput();
    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
    ASSERT_TRUE(WaitUntil(drawn, 10s)) << "no buffer size";
    const std::vector<long> unitsSize = bufferSize();
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return !SettingsShown(window); }, 10s));

    ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    // Ctrl + "," while the unit is away, its answer put away.
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) != 0; }, 10s));
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) == 0; }, 10s));

    ASSERT_EQ(qcsim_plug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavButtonColour, 20s)) << "the QL4 does not come back";
    EXPECT_FALSE(WaitUntil([&] { return SettingsShown(window); }, 3s)) << "the settings opened by themselves";

    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
    EXPECT_TRUE(WaitUntil([&] { return bufferSize() == unitsSize; }, 10s)) << "the buffer size is not the unit's";

    // The QL4 is still first in the list, the QL1 second.
    const std::vector<Window> known = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kNavDeviceSelectionX, kNavDeviceSelectionY, known), 0u) << "no unit list";
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the list changed its order";
}

// The mix tabs of the QL4, beside their names where a lit tab shows its colour, and the state
// words that tell the mixes apart.
constexpr int kNavTabEdgeY = 56, kNavIoTabEdgeX = 20, kNavMainTabEdgeX = 128, kNavCueTabEdgeX = 256,
              kNavCue2TabEdgeX = 384;
constexpr int kNavIoTabX = 62, kNavCue2TabX = 436;
constexpr uint32_t kNavCueMixMuteWord = 77, kNavCue2SoloWord = 81;
constexpr long kNavSoloOnColour = 0xE8C547;

// Ctrl + Tab steps through the main, cue 1 and cue 2 mixes, each under its own lit tab; from
// another page it shows the mixer page with the next mix.
TEST_F(ConsoleNavigationTest, CtrlTabShowsEachMixUnderItsOwnTab)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_EQ(qcsim_set_state_word(kNavQl4, kNavCueMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kNavQl4, kNavCue2SoloWord, 1), QCSIM_OK) << qcsim_last_error();

    struct Mix
    {
        const char* name;
        int tabEdgeX;
        int probeY;
        long probeColour;
    };
    const Mix main{"main", kNavMainTabEdgeX, kNavMuteY, kNavButtonColour};
    const Mix cue1{"cue 1", kNavCueTabEdgeX, kNavMuteY, kNavMuteOnColour};
    const Mix cue2{"cue 2", kNavCue2TabEdgeX, kNavSoloY, kNavSoloOnColour};
    const auto shows = [&](const Mix& mix) {
        SCOPED_TRACE(mix.name);
        EXPECT_TRUE(WaitForColour(window, kNavMuteX, mix.probeY, mix.probeColour, 10s)) << "the mix does not show";
        EXPECT_TRUE(WaitForColour(window, mix.tabEdgeX, kNavTabEdgeY, kNavAccentColour, 10s)) << "its tab is not lit";
        for (const int other : {kNavIoTabEdgeX, kNavMainTabEdgeX, kNavCueTabEdgeX, kNavCue2TabEdgeX})
        {
            if (other != mix.tabEdgeX)
            {
                EXPECT_TRUE(NavSameColour(x.PixelAt(window, other, kNavTabEdgeY), kNavButtonColour))
                    << "another tab is lit at x " << other;
            }
        }
        if (mix.probeY != kNavMuteY)
        {
            EXPECT_TRUE(NavSameColour(x.PixelAt(window, kNavMuteX, kNavMuteY), kNavButtonColour)) << "cue 1 shows";
        }
    };
    shows(main);
    for (const Mix* next : {&cue1, &cue2, &main})
    {
        x.Key(window, "Tab", true);
        shows(*next);
    }
    // Its own tab shows cue 2; from the IO page, Ctrl + Tab goes on to the main mix.
    x.Click(window, kNavCue2TabX, kNavTabY);
    shows(cue2);
    x.Click(window, kNavIoTabX, kNavTabY);
    ASSERT_TRUE(WaitForColour(window, kNavIoTabEdgeX, kNavTabEdgeY, kNavAccentColour, 10s)) << "no IO page";
    x.Key(window, "Tab", true);
    shows(main);
}

// On an X server without GLX (VNC and remote-desktop servers may offer none) the console makes
// no OpenGL context, whose render thread would crash on it: it paints in software, says so in
// its log, and its controls answer on the screen.
TEST_F(ConsoleNavigationTest, WithoutGlxTheConsolePaintsInSoftware)
{
    Child server(
        {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1600x1200x24", "-extension", "GLX", "-nolisten", "tcp"},
        (root / "xvfb.log").string());
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", (":" + number).c_str(), 1);
    XServer screen;
    ASSERT_TRUE(screen.Open());

    Child& console = StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput() << console.Report();
    ASSERT_TRUE(WaitUntil([&] { return NavSameColour(screen.PixelAt(window, kNavMuteX, kNavSoloY), kNavButtonColour); },
                          kNavStartLimit))
        << ConsoleOutput() << console.Report();
    EXPECT_TRUE(WaitUntil(
        [&] { return ConsoleOutput().find("Renderer: software (the X server has no GLX)") != std::string::npos; }, 20s))
        << ConsoleOutput();
    screen.Click(window, kNavMuteX, kNavMuteY);
    EXPECT_TRUE(
        WaitUntil([&] { return NavSameColour(screen.PixelAt(window, kNavMuteX, kNavMuteY), kNavMuteOnColour); }, 10s))
        << "the mute does not show on\n"
        << ConsoleOutput();
    // Ended while its server is there: a crash on the way out fails the test.
    consoles.clear();
}

// On a 1920 x 1080 screen under a window manager, the window grows only to the sizes that fit,
// by Ctrl + "=" and Ctrl + Shift + "=" alike, and stays on the screen as it grows.
TEST_F(ConsoleNavigationTest, WindowSizesStayOnAFullHdScreen)
{
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                 (root / "xvfb.log").string());
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string displayName = ":" + number;
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", displayName.c_str(), 1);
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox.log").string(), displayName, 30s);
    ASSERT_NE(manager, nullptr) << "no window manager on " << displayName << "\n"
                                << ReadText((root / "openbox.log").string());
    XServer screen;
    ASSERT_TRUE(screen.Open());

    StartConsole();
    Window window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = screen.FindWindows(kNavTitle);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        kNavStartLimit))
        << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return NavSameColour(screen.PixelAt(window, kNavMuteX, kNavMuteY), kNavButtonColour); },
                          kNavStartLimit))
        << ConsoleOutput();
    const auto hasSize = [&](int width, int height) {
        return WaitUntil(
            [&] {
                int w = 0, h = 0;
                return screen.Size(window, w, h) && w == width && h == height;
            },
            10s);
    };
    const auto onScreen = [&] {
        int left = 0, top = 0, w = 0, h = 0;
        return screen.Origin(window, left, top) && screen.Size(window, w, h) && left >= 0 && top >= 0 &&
               left + w <= 1920 && top + h <= 1080;
    };
    ASSERT_TRUE(hasSize(1000, 648));
    // The window manager is told the sizes the window takes (those that fit) from the start,
    // though JUCE writes hints of its own over them as it paints its first frame.
    const auto told = [&](int width, int height) {
        const std::string hints =
            "min 1000x648 max 1500x972 aspect " + std::to_string(width) + ":" + std::to_string(height);
        return WaitUntil([&] { return screen.SizeHints(window) == hints; }, 10s);
    };
    EXPECT_TRUE(told(1000, 648)) << screen.SizeHints(window);
    screen.Key(window, "equal", true);
    ASSERT_TRUE(hasSize(1250, 810)) << "Ctrl + =";
    EXPECT_TRUE(WaitUntil(onScreen, 10s)) << "125 % runs off the screen: " << screen.Describe(kNavTitle, 0, 0) << "\n"
                                          << ConsoleOutput();
    screen.Key(window, "equal", true, true);
    ASSERT_TRUE(hasSize(1500, 972)) << "Ctrl + Shift + =";
    EXPECT_TRUE(WaitUntil(onScreen, 10s)) << "150 % runs off the screen: " << screen.Describe(kNavTitle, 0, 0) << "\n"
                                          << ConsoleOutput();
    // 175 % (1750 x 1134) does not fit: the window stays at 150 %.
    screen.Key(window, "equal", true);
    screen.Key(window, "equal", true, true);
    EXPECT_FALSE(hasSize(1750, 1134)) << "a size larger than the screen";
    EXPECT_TRUE(hasSize(1500, 972));
    screen.Key(window, "minus", true);
    EXPECT_TRUE(hasSize(1250, 810)) << "Ctrl + -";
    EXPECT_TRUE(onScreen());

    // Still after a size change; and a resize from outside (xdotool windowsize) gets the
    // nearest of the sizes, drawn at that size (not the interface top left in a larger window).
    const auto drawnAt = [&](double scale) {
        const int muteX = static_cast<int>(kNavMuteX * scale + 0.5), muteY = static_cast<int>(kNavMuteY * scale + 0.5);
        return WaitUntil([&] { return NavSameColour(screen.PixelAt(window, muteX, muteY), kNavButtonColour); }, 10s);
    };
    // The scales whose mute shows, for a failure's message.
    const auto drawnScales = [&] {
        std::string found = "; the mute shows at";
        for (const double scale : {1.0, 1.25, 1.5})
            if (NavSameColour(screen.PixelAt(window, static_cast<int>(kNavMuteX * scale + 0.5),
                                             static_cast<int>(kNavMuteY * scale + 0.5)),
                              kNavButtonColour))
                found += " " + std::to_string(scale) + "x";
        return found;
    };
    EXPECT_TRUE(told(1250, 810)) << screen.SizeHints(window);
    const struct
    {
        int askedWidth, askedHeight, width, height;
    } resizes[] = {{1100, 760, 1000, 648}, {1300, 700, 1250, 810}, {1480, 900, 1500, 972}};
    for (const auto& resize : resizes)
    {
        SCOPED_TRACE(std::to_string(resize.askedWidth) + " x " + std::to_string(resize.askedHeight));
        screen.Resize(window, resize.askedWidth, resize.askedHeight);
        EXPECT_TRUE(hasSize(resize.width, resize.height)) << screen.Describe(kNavTitle, 0, 0) << "\n"
                                                          << ConsoleOutput();
        EXPECT_TRUE(drawnAt(resize.width / 1000.0)) << screen.Describe(kNavTitle, 0, 0) << drawnScales() << "\n"
                                                    << ConsoleOutput();
        EXPECT_TRUE(told(resize.width, resize.height)) << screen.SizeHints(window);
    }
    EXPECT_TRUE(onScreen());

    // A maximise takes the largest size that fits, and its end the size before, though that is
    // the size the window had before its last change. A size chosen while maximised is kept,
    // also when the maximise ends, after which a maximise takes the largest size again.
    const auto maximised = [&](bool on) { return WaitUntil([&] { return screen.Maximised(window) == on; }, 10s); };
    screen.Key(window, "minus", true);
    ASSERT_TRUE(hasSize(1250, 810)) << "Ctrl + -";
    const struct
    {
        const char* what;
        int width, height;
        bool maximised;
        const char* hints;
    } steps[] = {
        {"maximise", 1500, 972, true, "min 1000x648 max 1500x972 aspect 1500:972"},
        {"restore", 1250, 810, false, "min 1000x648 max 1500x972 aspect 1250:810"},
        {"maximise", 1500, 972, true, "min 1000x648 max 1500x972 aspect 1500:972"},
        {"Ctrl + -", 1250, 810, true, "min 1000x648 max 1250x810 aspect 1250:810"},
        // One size alone would end the maximise: a pixel to spare.
        {"Ctrl + -", 1000, 648, true, "min 999x647 max 1000x648 aspect 1000:648"},
        {"restore", 1000, 648, false, "min 1000x648 max 1500x972 aspect 1000:648"},
        {"maximise", 1500, 972, true, "min 1000x648 max 1500x972 aspect 1500:972"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.what[0] == 'C')
            screen.Key(window, "minus", true);
        else
            screen.Maximise(window, step.maximised);
        EXPECT_TRUE(maximised(step.maximised));
        EXPECT_TRUE(hasSize(step.width, step.height));
        EXPECT_TRUE(drawnAt(step.width / 1000.0)) << screen.Describe(kNavTitle, 0, 0) << drawnScales() << "\n"
                                                  << ConsoleOutput();
        EXPECT_TRUE(WaitUntil([&] { return screen.SizeHints(window) == step.hints; }, 10s)) << screen.SizeHints(window);
        EXPECT_TRUE(WaitUntil(onScreen, 10s));
    }
}

// Ctrl + "-" and Ctrl + "+" resize the window whatever the layout: on AZERTY and bépo, whose
// "-" key has a digit on its shifted level; on Czech, whose "+" key has "1" there; and from the
// keypad, whose "-" JUCE names otherwise. Real keys of the X server's layouts, by XTest.
TEST_F(ConsoleNavigationTest, CtrlPlusAndMinusResizeTheWindowOnEveryLayout)
{
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                 (root / "xvfb.log").string());
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string displayName = ":" + number;
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", displayName.c_str(), 1);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return NavSameColour(screen.PixelAt(window, kNavMuteX, kNavMuteY), kNavButtonColour); },
                          kNavStartLimit))
        << ConsoleOutput();
    const auto hasSize = [&](int width, int height) {
        return WaitUntil(
            [&] {
                int w = 0, h = 0;
                return screen.Size(window, w, h) && w == width && h == height;
            },
            10s);
    };
    const auto press = [&](const std::vector<std::string>& layout, const char* keysym) {
        std::vector<std::string> setxkbmap{"/usr/bin/setxkbmap", "-display", displayName};
        setxkbmap.insert(setxkbmap.end(), layout.begin(), layout.end());
        ASSERT_EQ(Child(setxkbmap, (root / "setxkbmap.log").string()).ExitCode(30s), 0)
            << ReadText((root / "setxkbmap.log").string());
        // A connection of its own: Xlib keeps the key map it read first.
        XServer keys;
        keys.Key(window, keysym, true);
    };
    // Each from the other size, reached with the US keys (the window grows to 1250 x 810 at most).
    const struct
    {
        std::vector<std::string> layout;
        const char* keysym;
        bool grows;
    } steps[] = {
        {{"fr"}, "minus", false},
        {{"fr"}, "equal", true},
        {{"cz"}, "plus", true},
        {{"fr", "-variant", "bepo"}, "minus", false},
        {{"fr", "-variant", "bepo"}, "plus", true},
        {{"us"}, "KP_Subtract", false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.layout.back() + " Ctrl + " + step.keysym);
        ASSERT_NO_FATAL_FAILURE(press({"us"}, "minus"));
        ASSERT_TRUE(hasSize(1000, 648)) << screen.Describe(kNavTitle, 0, 0);
        if (!step.grows)
        {
            ASSERT_NO_FATAL_FAILURE(press({"us"}, "equal"));
        }
        ASSERT_TRUE(step.grows ? hasSize(1000, 648) : hasSize(1250, 810)) << screen.Describe(kNavTitle, 0, 0);
        ASSERT_NO_FATAL_FAILURE(press(step.layout, step.keysym));
        EXPECT_TRUE(step.grows ? hasSize(1250, 810) : hasSize(1000, 648)) << screen.Describe(kNavTitle, 0, 0);
    }
}

// Ctrl + "," opens the settings from the "," key of the layout itself where it has one: the
// Hebrew "," (where a US keyboard has "'"), the Arabic and Thai ones, typed with Shift.
TEST_F(ConsoleNavigationTest, TheLayoutsOwnCommaKeyOpensTheSettings)
{
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                 (root / "xvfb.log").string());
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string displayName = ":" + number;
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", displayName.c_str(), 1);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return NavSameColour(screen.PixelAt(window, kNavMuteX, kNavMuteY), kNavButtonColour); },
                          kNavStartLimit))
        << ConsoleOutput();
    const auto shown = [&](bool on) {
        return WaitUntil(
            [&] {
                return on == (NavSameColour(screen.PixelAt(window, kNavSettingsInsideX, kNavSettingsInsideY),
                                            kNavPanelColour) &&
                              NavIsDarkened(screen.PixelAt(window, kNavQuietX, kNavQuietY), kNavPanelColour));
            },
            10s);
    };
    const struct
    {
        const char* layout;
        bool shift;
    } layouts[] = {{"il", false}, {"ara", true}, {"th", true}};
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.layout);
        ASSERT_EQ(
            Child({"/usr/bin/setxkbmap", "-display", displayName, layout.layout}, (root / "setxkbmap.log").string())
                .ExitCode(30s),
            0)
            << ReadText((root / "setxkbmap.log").string());
        // A connection of its own: Xlib keeps the key map it read first.
        XServer keys;
        keys.Key(window, "comma", true, layout.shift);
        EXPECT_TRUE(shown(true)) << screen.Describe(kNavTitle, kNavSettingsInsideX, kNavSettingsInsideY);
        keys.Key(window, "Escape");
        ASSERT_TRUE(shown(false));
    }
}

// A tiling window manager (i3) gives the window its tile and keeps it there, whatever size the
// window asks for: the interface shows at the largest of its sizes that fits the tile, in its
// middle, on its own background (not in the tile's corner beside black), and the window stops
// asking. A size the user chooses stays while it fits; a tile too small for every size shows
// the smallest at a lower scale that fits it, and a tile that grows again gets the scale back.
TEST_F(ConsoleNavigationTest, UnderATilingWindowManagerTheInterfaceSitsInTheMiddleOfItsTile)
{
    ASSERT_TRUE(fs::exists("/usr/bin/i3")) << "scripts/setup installs i3-wm";
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                 (root / "xvfb.log").string());
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string displayName = ":" + number;
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", displayName.c_str(), 1);
    const std::string config = (root / "i3.config").string();
    {
        std::ofstream out(config);
        out << "font pango:DejaVu Sans 8\n";
    }
    std::unique_ptr<Child> manager;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (manager == nullptr || manager->WaitFor(0ms) != -1)
                manager = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/i3", "-c", config},
                                                  (root / "i3.log").string());
            return WindowManagerRuns(displayName);
        },
        30s))
        << ReadText((root / "i3.log").string());
    const auto i3 = [&](const std::string& command) {
        Child message({"/usr/bin/i3-msg", command}, (root / "i3-msg.log").string());
        return message.WaitFor(20s) == 0;
    };
    XServer screen;
    ASSERT_TRUE(screen.Open());

    Child& console = StartConsole();
    Window window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = screen.FindWindows(kNavTitle);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        kNavStartLimit))
        << ConsoleOutput();
    // The interface at a scale (1 = 1000 x 648) in the middle of the window, or from its left
    // edge where the window is narrower.
    int width = 0, height = 0;
    const auto centredAt = [&](double scale) {
        return WaitUntil(
            [&] {
                if (!screen.Size(window, width, height) || width < 900)
                    return false;
                const int left = std::max(0, (width - static_cast<int>(1000 * scale + 0.5)) / 2);
                const int top = std::max(0, (height - static_cast<int>(648 * scale + 0.5)) / 2);
                // Where the window is higher than the interface, the rows just above and below
                // it are the background: an interface at a larger scale would cover them.
                const int bottom = top + static_cast<int>(648 * scale + 0.5);
                return NavSameColour(screen.PixelAt(window, left + static_cast<int>(kNavMuteX * scale + 0.5),
                                                    top + static_cast<int>(kNavMuteY * scale + 0.5)),
                                     kNavButtonColour) &&
                       (std::max(left, top) <= 2 ||
                        NavSameColour(screen.PixelAt(window, 2, 2), kNavBackgroundColour)) &&
                       (top <= 4 ||
                        (NavSameColour(screen.PixelAt(window, width / 2, top - 4), kNavBackgroundColour) &&
                         NavSameColour(screen.PixelAt(window, width / 2, bottom + 4), kNavBackgroundColour)));
            },
            30s);
    };
    EXPECT_TRUE(centredAt(1.5)) << width << " x " << height << "\n" << ConsoleOutput();
    EXPECT_GT(width, 1500);
    EXPECT_NE(ConsoleOutput().find("The window manager keeps the window at " + std::to_string(width) + " x " +
                                   std::to_string(height)),
              std::string::npos)
        << ConsoleOutput();

    // The user's size, while it fits.
    screen.Key(window, "minus", true);
    EXPECT_TRUE(centredAt(1.25)) << "Ctrl + -: " << width << " x " << height;
    // Beside another tile: narrower than every size, so at 0.95x (950 of its 956 pixels).
    ASSERT_TRUE(i3("split h; open")) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(WaitUntil([&] { return screen.Size(window, width, height) && width < 1000; }, 30s));
    EXPECT_TRUE(centredAt(0.95)) << width << " x " << height;
    // Each tile's size is said, as the first one's was.
    EXPECT_NE(ConsoleOutput().find("The window manager keeps the window at " + std::to_string(width) + " x " +
                                   std::to_string(height)),
              std::string::npos)
        << ConsoleOutput();
    ASSERT_TRUE(i3("kill")) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(WaitUntil([&] { return screen.Size(window, width, height) && width > 1500; }, 30s));
    EXPECT_TRUE(centredAt(1.25)) << width << " x " << height;
    EXPECT_NE(ConsoleOutput().find("The window the window manager keeps has room for the interface at 1x again"),
              std::string::npos)
        << ConsoleOutput();
    // Floating, the window has one of its sizes again, drawn whole from its corner.
    const auto atItsOwnSize = [&] {
        if (!WaitUntil(
                [&] {
                    return screen.Size(window, width, height) &&
                           ((width == 1000 && height == 648) || (width == 1250 && height == 810) ||
                            (width == 1500 && height == 972));
                },
                30s))
            return ::testing::AssertionFailure() << "floating at " << width << " x " << height << "\n"
                                                 << ConsoleOutput();
        if (!centredAt(width / 1000.0))
            return ::testing::AssertionFailure() << "not drawn whole at " << width << " x " << height << "\n"
                                                 << screen.Describe(kNavTitle, kNavMuteX, kNavMuteY) << "\n"
                                                 << ConsoleOutput();
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(i3("floating enable")) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(atItsOwnSize());
    // Which the log says, and not that i3 keeps the window at that size.
    const std::string floating = std::to_string(width) + " x " + std::to_string(height);
    EXPECT_NE(ConsoleOutput().find("The window has its own size again: " + floating), std::string::npos)
        << ConsoleOutput();
    EXPECT_EQ(ConsoleOutput().find("The window manager keeps the window at " + floating + ","), std::string::npos)
        << ConsoleOutput();
    // However slow the console is: the tile grows and the window floats while the console is
    // stopped, so that i3 sizes the floating window by the hints of the narrow tile's lower
    // scale (999 x 648), and the console hears of the larger tile only afterwards.
    ASSERT_TRUE(i3("floating disable")) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(WaitUntil([&] { return screen.Size(window, width, height) && width > 1500; }, 30s));
    ASSERT_TRUE(i3("split h; open")) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(WaitUntil([&] { return screen.Size(window, width, height) && width < 1000; }, 30s));
    // Laid out in the narrow tile: below the interface at 0.95x is its background, where the
    // larger tile's interface still was.
    EXPECT_TRUE(WaitUntil(
        [&] { return NavSameColour(screen.PixelAt(window, width / 2, (height + 616) / 2 + 4), kNavBackgroundColour); },
        30s));
    EXPECT_TRUE(centredAt(0.95)) << width << " x " << height;
    console.Signal(SIGSTOP);
    const bool floated = i3("kill") && i3("floating enable");
    console.Signal(SIGCONT);
    ASSERT_TRUE(floated) << ReadText((root / "i3-msg.log").string());
    EXPECT_TRUE(atItsOwnSize());
}

// The window at the desktop's scale on screens of their own: a suite of its own, so that its
// table of screens and scale sources runs beside the other suites.
class ConsoleWindowScaleTest : public ConsoleNavigationTest
{
};

// Whatever sets the desktop's scale (GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi, XSETTINGS, or a
// variable together with XSETTINGS), a window whose smallest size is larger than the screen
// (2000 x 1296 pixels at 2x) opens at a scale lowered by quarter steps until it fits, whole on
// the screen and drawn at that scale, its size hints inside the screen, and the log says so;
// one that fits keeps the desktop's scale.
TEST_F(ConsoleWindowScaleTest, WhateverSetsTheScaleTheWindowFitsTheScreen)
{
    if (!fs::exists("/usr/bin/xsettingsd") || !fs::exists("/usr/bin/xrdb"))
        GTEST_SKIP() << "needs xsettingsd and xrdb (scripts/setup installs them)";
    const struct
    {
        const char* variable; // with its value, or nullptr
        const char* value;
        int xsettings; // Gdk/WindowScalingFactor, or 0
        int dpi;       // Xft.dpi, or 0
        double scale;  // the desktop's
    } sources[] = {
        {"GDK_SCALE", "2", 0, 0, 2.0},    {"GDK_SCALE", "3", 0, 0, 3.0},   {"QT_SCALE_FACTOR", "2", 0, 0, 2.0},
        {nullptr, nullptr, 0, 120, 1.25}, {nullptr, nullptr, 0, 192, 2.0}, {nullptr, nullptr, 2, 0, 2.0},
        {"GDK_SCALE", "3", 2, 0, 3.0}, // the variable counts; JUCE reads the XSETTINGS
    };
    const struct
    {
        int width, height;
        // The scale the window opens at for a desktop at 1.25x, at 2x and at 3x.
        double at125, at2, at3;
    } screens[] = {{1366, 768, 1.0, 1.0, 1.0}, {1600, 1200, 1.25, 1.5, 1.5}, {1920, 1080, 1.25, 1.5, 1.5}};
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    for (size_t s = 0; s < std::size(screens); ++s)
    {
        const auto& size = screens[s];
        const std::string screenName = std::to_string(size.width) + " x " + std::to_string(size.height);
        SCOPED_TRACE(screenName);
        const std::string serverLog = (root / ("xvfb" + std::to_string(s) + ".log")).string();
        Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                      std::to_string(size.width) + "x" + std::to_string(size.height) + "x24", "-nolisten", "tcp"},
                     serverLog);
        ASSERT_TRUE(server.Started());
        std::string number;
        ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
            << ReadText(serverLog);
        const std::string displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
        const std::unique_ptr<Child> manager =
            StartWindowManager((root / ("openbox" + std::to_string(s) + ".log")).string(), displayName, 30s);
        ASSERT_NE(manager, nullptr) << "no window manager on " << displayName;
        XServer screen;
        ASSERT_TRUE(screen.Open());
        // 1: a settings daemon owns the screen's XSETTINGS, 0: none does, -1: no display.
        const auto settingsOwned = [&] {
            Display* display = XOpenDisplay(displayName.c_str());
            if (display == nullptr)
                return -1;
            const bool owned = XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False)) != None;
            XCloseDisplay(display);
            return owned ? 1 : 0;
        };
        for (const auto& source : sources)
        {
            std::string sourceName = source.variable != nullptr ? std::string(source.variable) + " " + source.value
                                     : source.dpi != 0          ? "Xft.dpi " + std::to_string(source.dpi)
                                                                : std::string();
            if (source.xsettings != 0)
                sourceName +=
                    (sourceName.empty() ? "" : " with ") + std::string("XSETTINGS ") + std::to_string(source.xsettings);
            SCOPED_TRACE(sourceName);
            std::unique_ptr<Child> settings;
            if (source.xsettings != 0)
            {
                std::ofstream(root / "xsettingsd.conf", std::ios::trunc)
                    << "Gdk/WindowScalingFactor " << source.xsettings << "\n";
                settings = std::make_unique<Child>(
                    std::vector<std::string>{"/usr/bin/xsettingsd", "-c", (root / "xsettingsd.conf").string()},
                    (root / "xsettingsd.log").string());
                ASSERT_TRUE(WaitUntil([&] { return settingsOwned() == 1; }, 20s))
                    << ReadText((root / "xsettingsd.log").string());
            }
            if (source.dpi != 0)
            {
                std::ofstream(root / "resources.txt", std::ios::trunc) << "Xft.dpi: " << source.dpi << "\n";
                Child xrdb({"/usr/bin/xrdb", "-merge", (root / "resources.txt").string()},
                           (root / "xrdb.log").string());
                ASSERT_EQ(xrdb.WaitFor(20s), 0) << ReadText((root / "xrdb.log").string());
            }
            if (source.variable != nullptr)
                setenv(source.variable, source.value, 1);
            const size_t index = consoles.size();
            Child& console = StartConsole();
            if (source.variable != nullptr)
                unsetenv(source.variable);
            const double expected = source.scale == 3.0 ? size.at3 : source.scale == 2.0 ? size.at2 : size.at125;
            const auto at = [&](int value) { return static_cast<int>(value * expected + 0.5); };
            const Window window = WaitForWindow(screen);
            ASSERT_NE(window, 0u) << ConsoleOutput(index);
            const auto place = [&] {
                int left = 0, top = 0, w = 0, h = 0;
                screen.Origin(window, left, top);
                screen.Size(window, w, h);
                return std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(left) + ", " +
                       std::to_string(top) + ", hints " + screen.SizeHints(window);
            };
            // Whole on the screen, at the scale it fits at, and the window manager told of no
            // size larger than the screen ("min WxH max WxH aspect ...").
            const auto hintsFit = [&] {
                int minW = 0, minH = 0, maxW = 0, maxH = 0;
                return std::sscanf(screen.SizeHints(window).c_str(), "min %dx%d max %dx%d", &minW, &minH, &maxW,
                                   &maxH) == 4 &&
                       minW == at(1000) && minH == at(648) && maxW <= size.width && maxH <= size.height;
            };
            const bool whole = WaitUntil(
                [&] {
                    int left = 0, top = 0, w = 0, h = 0;
                    return screen.Origin(window, left, top) && screen.Size(window, w, h) && w == at(1000) &&
                           h == at(648) && left >= 0 && top >= 0 && left + w <= size.width && top + h <= size.height &&
                           hintsFit();
                },
                30s);
            EXPECT_TRUE(whole) << "not whole at " << expected << "x: " << place() << "\n" << ConsoleOutput(index);
            // Drawn at that scale: the first strip's mute where it puts it.
            const int muteX = at(kNavMuteX), muteY = at(kNavMuteY);
            if (whole)
            {
                EXPECT_TRUE(
                    WaitUntil([&] { return NavSameColour(screen.PixelAt(window, muteX, muteY), kNavButtonColour); },
                              kNavStartLimit))
                    << screen.Describe(kNavTitle, muteX, muteY);
            }
            // The log says the scale it took, and where it lowered it.
            std::ostringstream lowered;
            lowered << "The window at " << source.scale << "x does not fit the screen";
            std::ostringstream opens;
            opens << "it opens at " << expected << "x";
            const std::string output = ConsoleOutput(index);
            if (expected < source.scale)
            {
                EXPECT_NE(output.find(lowered.str()), std::string::npos) << output;
                EXPECT_NE(output.find(opens.str()), std::string::npos) << output;
                // The screen's own pixels, not rounded through the scale.
                EXPECT_NE(output.find("(" + screenName + " pixels to use)"), std::string::npos) << output;
            }
            else
                EXPECT_EQ(output.find("does not fit the screen"), std::string::npos) << output;
            // Ended while its display is still there.
            kill(console.Pid(), SIGTERM);
            const int status = console.WaitFor(30s);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << output;
            if (source.dpi != 0)
            {
                Child xrdb({"/usr/bin/xrdb", "-remove"}, (root / "xrdb.log").string());
                ASSERT_EQ(xrdb.WaitFor(20s), 0) << ReadText((root / "xrdb.log").string());
            }
            if (settings)
            {
                settings.reset();
                ASSERT_TRUE(WaitUntil([&] { return settingsOwned() == 0; }, 20s)) << "xsettingsd stays";
            }
        }
    }
}

// A scale the desktop changes to while the console runs (XSETTINGS, as a settings panel sets it)
// counts at the next start: through changes to 2x and back, each followed by a move of the
// window (at which JUCE would take the new scale), the window keeps its 1x size and hints, and
// the log says so.
TEST_F(ConsoleWindowScaleTest, AScaleChangedWhileRunningCountsAtTheNextStart)
{
    if (!fs::exists("/usr/bin/xsettingsd"))
        GTEST_SKIP() << "needs xsettingsd (scripts/setup installs it)";
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    const std::string serverLog = (root / "xvfb-change.log").string();
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, serverLog);
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
        << ReadText(serverLog);
    const std::string displayName = ":" + number;
    setenv("DISPLAY", displayName.c_str(), 1);
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox-change.log").string(), displayName, 30s);
    ASSERT_NE(manager, nullptr) << "no window manager on " << displayName;
    XServer screen;
    ASSERT_TRUE(screen.Open());
    Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr);
    struct Close
    {
        Display* display;
        ~Close() { XCloseDisplay(display); }
    } close{display};
    // The settings daemon's settings as the clients read them (empty: none yet).
    const auto settings = [&] {
        std::string bytes;
        const Window owner = XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False));
        if (owner == None)
            return bytes;
        const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, owner, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr)
        {
            bytes.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return bytes;
    };
    const fs::path configuration = root / "xsettingsd-change.conf";
    std::ofstream(configuration, std::ios::trunc) << "Gdk/WindowScalingFactor 1\n";
    Child settingsDaemon({"/usr/bin/xsettingsd", "-c", configuration.string()},
                         (root / "xsettingsd-change.log").string());
    ASSERT_TRUE(WaitUntil([&] { return !settings().empty(); }, 20s))
        << ReadText((root / "xsettingsd-change.log").string());

    Child& console = StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const auto place = [&] {
        int left = 0, top = 0, w = 0, h = 0;
        screen.Origin(window, left, top);
        screen.Size(window, w, h);
        return std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(left) + ", " +
               std::to_string(top) + ", hints " + screen.SizeHints(window);
    };
    const auto atOneX = [&] {
        int w = 0, h = 0;
        return screen.Size(window, w, h) && w == 1000 && h == 648 &&
               screen.SizeHints(window).rfind("min 1000x648 ", 0) == 0;
    };
    ASSERT_TRUE(WaitUntil(atOneX, kNavStartLimit)) << place() << "\n" << ConsoleOutput();
    const auto changesSaid = [&] {
        const std::string output = ConsoleOutput();
        size_t count = 0;
        for (size_t at = output.find("The desktop's settings changed"); at != std::string::npos;
             at = output.find("The desktop's settings changed", at + 1))
            ++count;
        return count;
    };
    int left = 100;
    for (const int factor : {2, 1, 2})
    {
        SCOPED_TRACE("Gdk/WindowScalingFactor " + std::to_string(factor));
        const size_t said = changesSaid();
        const std::string before = settings();
        std::ofstream(configuration, std::ios::trunc) << "Gdk/WindowScalingFactor " << factor << "\n";
        kill(settingsDaemon.Pid(), SIGHUP);
        ASSERT_TRUE(WaitUntil([&] { return settings() != before; }, 20s)) << "xsettingsd kept its settings";
        // The console reads the change before the move, at which JUCE would size the window at
        // the new scale.
        int fromX = 0, fromY = 0;
        ASSERT_TRUE(screen.Origin(window, fromX, fromY));
        screen.Move(window, left, 120);
        // Every place the window was seen at on the way, for a failure to say whether it moved
        // and came back or never moved.
        std::vector<std::pair<int, int>> seen{{fromX, fromY}};
        const auto moved = [&] {
            int nowX = 0, nowY = 0;
            if (!screen.Origin(window, nowX, nowY))
                return false;
            if (seen.back() != std::make_pair(nowX, nowY))
                seen.emplace_back(nowX, nowY);
            return nowX != fromX || nowY != fromY;
        };
        const auto placesSeen = [&] {
            std::string text = "places seen:";
            for (const auto& [seenX, seenY] : seen)
                text += " " + std::to_string(seenX) + "," + std::to_string(seenY);
            return text;
        };
        EXPECT_TRUE(WaitUntil([&] { return moved() && changesSaid() > said; }, 20s))
            << place() << ", moved to " << left << ",120; " << placesSeen() << "\n"
            << ConsoleOutput();
        EXPECT_TRUE(atOneX()) << place();
        left += 40;
    }
    // The daemon's end is no change of the scale: the log says that it ended, not that the
    // scale went to 1x.
    const auto onesSaid = [&] {
        const std::string output = ConsoleOutput();
        size_t count = 0;
        for (size_t at = output.find("(scale 1x)"); at != std::string::npos; at = output.find("(scale 1x)", at + 1))
            ++count;
        return count;
    };
    const size_t ones = onesSaid();
    kill(settingsDaemon.Pid(), SIGTERM);
    EXPECT_NE(settingsDaemon.WaitFor(20s), -1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ConsoleOutput().find(
                       "The desktop's settings daemon ended; the console keeps 1x until its next start") !=
                   std::string::npos;
        },
        20s))
        << ConsoleOutput();
    EXPECT_EQ(onesSaid(), ones) << ConsoleOutput();
    // A new daemon's scale is said, and its changes after it, the window kept at 1x.
    const auto twosSaid = [&] {
        const std::string output = ConsoleOutput();
        size_t count = 0;
        for (size_t at = output.find("(scale 2x)"); at != std::string::npos; at = output.find("(scale 2x)", at + 1))
            ++count;
        return count;
    };
    const size_t twos = twosSaid();
    std::ofstream(configuration, std::ios::trunc) << "Gdk/WindowScalingFactor 2\n";
    Child nextDaemon({"/usr/bin/xsettingsd", "-c", configuration.string()}, (root / "xsettingsd-next.log").string());
    EXPECT_TRUE(WaitUntil([&] { return twosSaid() > twos; }, 20s))
        << ReadText((root / "xsettingsd-next.log").string()) << ConsoleOutput();
    const std::string before = settings();
    std::ofstream(configuration, std::ios::trunc) << "Gdk/WindowScalingFactor 1\n";
    kill(nextDaemon.Pid(), SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return settings() != before; }, 20s)) << "xsettingsd kept its settings";
    EXPECT_TRUE(WaitUntil([&] { return onesSaid() > ones; }, 20s)) << ConsoleOutput();
    EXPECT_TRUE(atOneX()) << place();
    kill(console.Pid(), SIGTERM);
    const int status = console.WaitFor(30s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

namespace
{

// The window with its frame (_NET_FRAME_EXTENTS) in the root window's pixels: left, top,
// right, bottom, then the window's own width and height.
std::vector<long> NavFrame(Display* display, XServer& screen, Window window)
{
    int left = 0, top = 0, w = 0, h = 0;
    screen.Origin(window, left, top);
    screen.Size(window, w, h);
    long extents[4] = {0, 0, 0, 0};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (count == 4)
            std::copy_n(reinterpret_cast<const long*>(data), 4, extents);
        XFree(data);
    }
    return {left - extents[0], top - extents[2], left + w + extents[1], top + h + extents[3], w, h};
}

// The root window's _NET_WORKAREA for the first desktop, as left, top, right, bottom; all 0
// when there is none.
std::vector<long> NavWorkArea(Display* display)
{
    std::vector<long> out(4, 0);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        const auto* items = reinterpret_cast<const long*>(data);
        if (count == 4)
            out = {items[0], items[1], items[0] + items[2], items[1] + items[3]};
        XFree(data);
    }
    return out;
}

// A desktop panel: a dock window along the top or the bottom of the screen that keeps this
// many pixels to itself (a strut), as a task bar does; 0 pixels take it away.
void NavPanel(Display* display, Window panel, int screenWidth, int screenHeight, bool top, int pixels)
{
    const long strut[12] = {0,
                            0,
                            top ? pixels : 0,
                            top ? 0 : pixels,
                            0,
                            0,
                            0,
                            0,
                            0,
                            top ? screenWidth - 1 : 0,
                            0,
                            top ? 0 : screenWidth - 1};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    if (pixels > 0)
        XMoveResizeWindow(display, panel, 0, top ? 0 : screenHeight - pixels, static_cast<unsigned>(screenWidth),
                          static_cast<unsigned>(pixels));
    XSync(display, False);
}

// A dock window along the bottom of the screen that keeps `pixels` to itself, mapped until the
// window manager manages it (one still starting up may drop a map request); None when it never is.
Window NavDock(Display* display, int screenWidth, int screenHeight, int pixels)
{
    XSetWindowAttributes attributes{};
    const Window panel =
        XCreateWindow(display, DefaultRootWindow(display), 0, screenHeight - pixels, static_cast<unsigned>(screenWidth),
                      static_cast<unsigned>(pixels), 0, CopyFromParent, InputOutput, CopyFromParent, 0, &attributes);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    NavPanel(display, panel, screenWidth, screenHeight, false, pixels);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const bool managed = WaitUntil(
        [&] {
            XMapWindow(display, panel);
            XSync(display, False);
            int properties = 0;
            Atom* names = XListProperties(display, panel, &properties);
            const bool onADesktop =
                names != nullptr && std::find(names, names + properties, desktop) != names + properties;
            if (names != nullptr)
                XFree(names);
            return onADesktop;
        },
        20s);
    return managed ? panel : None;
}

} // namespace

// Beside a desktop panel the window is sized and placed inside the work area the window
// manager leaves free (_NET_WORKAREA), at 1x and at a scale, its frame included; and when a
// panel comes, grows or moves while it runs, the window moves out from under it.
TEST_F(ConsoleWindowScaleTest, BesideAPanelTheWindowLiesInsideTheWorkArea)
{
    if (!fs::exists("/usr/bin/xrdb"))
        GTEST_SKIP() << "needs xrdb (scripts/setup installs it)";
    const struct
    {
        int width, height, dpi; // Xft.dpi, or 0
        double scale;           // the window's
    } screens[] = {{1366, 768, 0, 1.0}, {1600, 900, 120, 1.25}, {1024, 600, 0, 0.75}};
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    for (size_t s = 0; s < std::size(screens); ++s)
    {
        const auto& size = screens[s];
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at " +
                     std::to_string(size.scale));
        const std::string serverLog = (root / ("xvfb-panel" + std::to_string(s) + ".log")).string();
        Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                      std::to_string(size.width) + "x" + std::to_string(size.height) + "x24", "-nolisten", "tcp"},
                     serverLog);
        ASSERT_TRUE(server.Started());
        std::string number;
        ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
            << ReadText(serverLog);
        const std::string displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
        const std::string managerLog = (root / ("openbox-panel" + std::to_string(s) + ".log")).string();
        const std::unique_ptr<Child> manager = StartWindowManager(managerLog, displayName, 30s);
        ASSERT_NE(manager, nullptr) << "no window manager on " << displayName;
        if (size.dpi != 0)
        {
            std::ofstream(root / "resources.txt", std::ios::trunc) << "Xft.dpi: " << size.dpi << "\n";
            Child xrdb({"/usr/bin/xrdb", "-merge", (root / "resources.txt").string()}, (root / "xrdb.log").string());
            ASSERT_EQ(xrdb.WaitFor(20s), 0) << ReadText((root / "xrdb.log").string());
        }
        XServer screen;
        ASSERT_TRUE(screen.Open());
        Display* display = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display, nullptr);
        struct Close
        {
            Display* display;
            ~Close() { XCloseDisplay(display); }
        } close{display};

        // A 48-pixel panel along the bottom.
        const Window panel = NavDock(display, size.width, size.height, 48);
        ASSERT_NE(panel, None);
        const auto areaIs = [&](long top, long bottom) {
            return WaitUntil(
                [&] {
                    const std::vector<long> area = NavWorkArea(display);
                    return area[1] == top && area[3] == bottom;
                },
                20s);
        };
        ASSERT_TRUE(areaIs(0, size.height - 48))
            << "openbox took no strut: " << NavWorkArea(display)[1] << " to " << NavWorkArea(display)[3] << "\n"
            << ReadText(managerLog);

        // The window kept in the screen's top left corner, then in its bottom right one (in
        // units, at the screen's scale: 1.25x from Xft.dpi), which it opens against the area's
        // edges: the panel on the other side moves over to that side, and the window moves out
        // of its way and no further.
        const double dpiScale = size.dpi != 0 ? size.dpi / 96.0 : 1.0;
        const struct
        {
            const char* name;
            int x, y;
            bool panelOnTop;
        } corners[] = {{"top left", 0, 0, false},
                       {"bottom right", static_cast<int>(size.width / dpiScale) - 1,
                        static_cast<int>(size.height / dpiScale) - 1, true}};
        for (const auto& corner : corners)
        {
            SCOPED_TRACE(corner.name);
            NavPanel(display, panel, size.width, size.height, corner.panelOnTop, 48);
            ASSERT_TRUE(corner.panelOnTop ? areaIs(48, size.height) : areaIs(0, size.height - 48))
                << "openbox took no strut\n"
                << ReadText(managerLog);
            const fs::path placement = root / "config/Tarvel/Quillet Console/window.json";
            fs::create_directories(placement.parent_path());
            std::ofstream(placement, std::ios::trunc) << R"({"x": )" << corner.x << R"(, "y": )" << corner.y << "}";
            const size_t index = consoles.size();
            StartConsole();
            const Window window = WaitForWindow(screen);
            ASSERT_NE(window, 0u) << ConsoleOutput(index);
            const auto at = [&](int value) { return static_cast<int>(value * size.scale + 0.5); };
            // The window with its frame (_NET_FRAME_EXTENTS: left, right, top, bottom) in the root
            // window's pixels, and whether it lies inside the work area.
            const auto frame = [&] { return NavFrame(display, screen, window); };
            const auto describe = [&] {
                const std::vector<long> f = frame();
                const std::vector<long> area = NavWorkArea(display);
                return "frame " + std::to_string(f[0]) + "," + std::to_string(f[1]) + " to " + std::to_string(f[2]) +
                       "," + std::to_string(f[3]) + " (" + std::to_string(f[4]) + " x " + std::to_string(f[5]) +
                       "), work area " + std::to_string(area[0]) + "," + std::to_string(area[1]) + " to " +
                       std::to_string(area[2]) + "," + std::to_string(area[3]);
            };
            const auto inside = [&] {
                const std::vector<long> f = frame();
                const std::vector<long> area = NavWorkArea(display);
                return f[4] == at(1000) && f[5] == at(648) && f[0] >= area[0] && f[1] >= area[1] && f[2] <= area[2] &&
                       f[3] <= area[3];
            };
            EXPECT_TRUE(WaitUntil(inside, 30s)) << describe() << "\n" << ConsoleOutput(index);
            if (size.scale < 1.0)
            {
                // A netbook's screen: the interface drawn smaller, its bottom left corner (below
                // INPUTS, beside OUTPUTS) where the scale puts it, and the log says so.
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        return NavSameColour(screen.PixelAt(window, at(kNavQuietX), at(kNavQuietY)), kNavPanelColour);
                    },
                    kNavStartLimit))
                    << screen.Describe(kNavTitle, at(kNavQuietX), at(kNavQuietY));
                EXPECT_NE(ConsoleOutput(index).find("it opens at 0.75x"), std::string::npos) << ConsoleOutput(index);
            }

            // The panel moves to the other side while the console runs: the window follows.
            NavPanel(display, panel, size.width, size.height, !corner.panelOnTop, 48);
            ASSERT_TRUE(corner.panelOnTop ? areaIs(0, size.height - 48) : areaIs(48, size.height))
                << "openbox took no strut\n"
                << ReadText(managerLog);
            // Below a panel on top, against it within a pixel (at 1.25x a unit is more than one).
            const auto againstThePanel = [&] {
                const std::vector<long> f = frame();
                const std::vector<long> now = NavWorkArea(display);
                return inside() && (corner.panelOnTop || f[1] - now[1] <= 1);
            };
            EXPECT_TRUE(WaitUntil(againstThePanel, 30s)) << describe() << "\n" << ConsoleOutput(index);

            kill(consoles[index]->Pid(), SIGTERM);
            const int status = consoles[index]->WaitFor(30s);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        if (size.dpi != 0)
        {
            Child xrdb({"/usr/bin/xrdb", "-remove"}, (root / "xrdb.log").string());
            ASSERT_EQ(xrdb.WaitFor(20s), 0) << ReadText((root / "xrdb.log").string());
        }
    }
}

// The window on screens that change under it: a suite of its own, so that it runs beside the
// others.
class ConsoleWorkAreaTest : public ConsoleNavigationTest
{
protected:
    // An X server of this size, with openbox on it, as $DISPLAY until the test ends; a
    // connection of the test's own to it (`display`), which keeps what it sets on the server
    // (a mode, monitors) while it is open. Before the manager starts, `before` runs on it.
    void StartScreen(const std::string& name, int width, int height,
                     const std::function<void(Display*)>& before = nullptr)
    {
        const std::string serverLog = (root / ("xvfb-" + name + ".log")).string();
        servers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
            serverLog));
        ASSERT_TRUE(servers.back()->Started());
        std::string number;
        ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
            << ReadText(serverLog);
        displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
        CloseDisplay();
        display = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display, nullptr);
        if (before)
            before(display);
        managerLog = (root / ("openbox-" + name + ".log")).string();
        manager = StartWindowManager(managerLog, displayName, 30s);
        ASSERT_NE(manager, nullptr) << "no window manager on " << displayName;
    }

    void TearDown() override
    {
        consoles.clear();
        manager.reset();
        CloseDisplay();
        servers.clear();
        setenv("DISPLAY", previousDisplay.c_str(), 1);
        ConsoleNavigationTest::TearDown();
    }

    void CloseDisplay()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
    }

    std::vector<long> Frame(XServer& screen, Window window) { return NavFrame(display, screen, window); }

    // The scale the window is at (a twentieth), 0 when its size is none of the interface's.
    static double ScaleOf(const std::vector<long>& frame)
    {
        const double scale = std::round(static_cast<double>(frame[4]) / 1000.0 * 20.0) / 20.0;
        return frame[4] == std::lround(1000 * scale) && frame[5] == std::lround(648 * scale) ? scale : 0.0;
    }

    static std::string Describe(const std::vector<long>& frame, const std::vector<long>& area)
    {
        return "frame " + std::to_string(frame[0]) + "," + std::to_string(frame[1]) + " to " +
               std::to_string(frame[2]) + "," + std::to_string(frame[3]) + " (" + std::to_string(frame[4]) + " x " +
               std::to_string(frame[5]) + "), area " + std::to_string(area[0]) + "," + std::to_string(area[1]) +
               " to " + std::to_string(area[2]) + "," + std::to_string(area[3]);
    }

    // Whether the window, frame included, lies inside the area (left, top, right, bottom) at
    // one of its sizes, drawn at that size's scale (the first strip's mute where it puts it).
    bool WholeInside(XServer& screen, Window window, const std::vector<long>& area)
    {
        const std::vector<long> f = Frame(screen, window);
        const double scale = ScaleOf(f);
        return scale > 0 && f[0] >= area[0] && f[1] >= area[1] && f[2] <= area[2] && f[3] <= area[3] &&
               NavSameColour(screen.PixelAt(window, static_cast<int>(kNavMuteX * scale + 0.5),
                                            static_cast<int>(kNavMuteY * scale + 0.5)),
                             kNavButtonColour);
    }

    // Ends the console while its display is there: exit code 0, no crash.
    void Quit(size_t index)
    {
        kill(consoles[index]->Pid(), SIGTERM);
        const int status = consoles[index]->WaitFor(30s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput(index);
    }

    size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // sway 1.7 and its XWayland, as on a Debian 12 tiling desktop (sway without a screen: its
    // headless outputs), with a 1920 x 1080 output at scale 1 and one of the same pixels at scale
    // 2 right of it, which XWayland shows as 960 x 540 (kSwayMonitors), as $DISPLAY. sway
    // refuses root: there it runs as nobody and lets root on its XWayland. Skips without sway.
    void StartSway(const std::string& moreConfig = "")
    {
        const bool asRoot = geteuid() == 0;
        for (const char* program : {"/usr/bin/sway", "/usr/bin/swaymsg", "/usr/bin/Xwayland", "/usr/bin/xhost"})
            if (!fs::exists(program))
                GTEST_SKIP() << "needs sway, xwayland and xhost (scripts/setup installs them)";
        if (asRoot && !fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "needs setpriv to run sway as nobody";
        // sway's runtime folder, its own; under root the test's folder is only passed through.
        const fs::path runtime = root / "sway";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // Its XWayland's display, written once root may use it.
        const fs::path displayFile = runtime / "display";
        std::ofstream(runtime / "ready.sh")
            << (asRoot ? "xhost +si:localuser:root || exit 1\n" : "") << "echo \"$DISPLAY\" > " << displayFile
            << ".new && mv " << displayFile << ".new " << displayFile << "\n";
        std::ofstream(runtime / "config") << "xwayland enable\ndefault_border normal\n"
                                             "output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1\n"
                                             "output HEADLESS-2 resolution 1920x1080 position 1920 0 scale 2\n"
                                             "exec sh "
                                          << (runtime / "ready.sh") << "\n"
                                          << moreConfig;
        std::vector<std::string> command{"/usr/bin/env", "XDG_RUNTIME_DIR=" + runtime.string(), "WLR_BACKENDS=headless",
                                         "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
        if (asRoot)
        {
            fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
            for (const fs::path& path : {runtime, runtime / "config", runtime / "ready.sh"})
                ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
            command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        command.insert(command.end(), {"/usr/bin/sway", "-c", (runtime / "config").string()});
        const std::string swayLog = (root / "sway.log").string();
        servers.push_back(std::make_unique<Child>(command, swayLog));
        ASSERT_TRUE(servers.back()->Started());
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const fs::directory_entry& entry : fs::directory_iterator(runtime))
                    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
                        swaySocket = entry.path().string();
                return !swaySocket.empty() && fs::exists(displayFile);
            },
            30s))
            << ReadText(swayLog);
        displayName = ReadText(displayFile.string());
        displayName.erase(displayName.find_last_not_of("\n") + 1);
        setenv("DISPLAY", displayName.c_str(), 1);
        display = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display, nullptr) << displayName << "\n" << ReadText(swayLog);
        ASSERT_TRUE(SwayMessage({"create_output"})) << ReadText((root / "swaymsg.log").string());
        const auto monitors = [&] {
            std::vector<std::vector<int>> found;
            int count = 0;
            XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
            for (int i = 0; i < count; ++i)
                found.push_back({info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height});
            if (info != nullptr)
                XRRFreeMonitors(info);
            std::sort(found.begin(), found.end());
            return found;
        };
        ASSERT_TRUE(WaitUntil([&] { return monitors() == kSwayMonitors; }, 30s)) << ReadText(swayLog);
    }

    bool SwayMessage(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> call{"/usr/bin/swaymsg", "-s", swaySocket};
        call.insert(call.end(), arguments.begin(), arguments.end());
        Child message(call, (root / "swaymsg.log").string());
        return message.WaitFor(20s) == 0;
    }

    // The X server's monitors under sway, left, top, right and bottom.
    static inline const std::vector<std::vector<int>> kSwayMonitors = {{0, 0, 1920, 1080}, {1920, 0, 2880, 540}};
    std::string swaySocket;

    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    std::vector<std::unique_ptr<Child>> servers;
    std::unique_ptr<Child> manager;
    std::string displayName;
    std::string managerLog;
    Display* display = nullptr;
};

namespace
{

// Gives the server's one output a mode of this size and the screen that size, as a laptop's
// screen does when it leaves its dock: RandR, on the connection that keeps the mode.
bool NavSetMode(Display* display, int width, int height)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources == nullptr)
        return false;
    bool done = false;
    if (resources->noutput > 0 && resources->ncrtc > 0)
    {
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info{};
        info.width = static_cast<unsigned>(width);
        info.height = static_cast<unsigned>(height);
        info.hTotal = info.width;
        info.vTotal = info.height;
        info.dotClock = 60ul * info.width * info.height;
        info.name = name.data();
        info.nameLength = static_cast<unsigned>(name.size());
        // A mode of that size the server has already (its first, or one made before) is taken.
        RRMode mode = None;
        for (int i = 0; i < resources->nmode; ++i)
            if (resources->modes[i].width == info.width && resources->modes[i].height == info.height)
                mode = resources->modes[i].id;
        if (mode == None)
        {
            mode = XRRCreateMode(display, root, &info);
            XRRAddOutputMode(display, resources->outputs[0], mode);
        }
        // A screen that grows holds the larger mode first.
        const int screen = DefaultScreen(display);
        const int wider = std::max(width, DisplayWidth(display, screen));
        const int higher = std::max(height, DisplayHeight(display, screen));
        XRRSetScreenSize(display, root, wider, higher, wider * 254 / 960, higher * 254 / 960);
        done = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                resources->outputs, 1) == RRSetConfigSuccess;
        XRRSetScreenSize(display, root, width, height, width * 254 / 960, height * 254 / 960);
        XSync(display, False);
    }
    XRRFreeScreenResources(resources);
    return done;
}

// Monitors of the desktop's own making (RandR 1.5, as `xrandr --setmonitor` makes them), the
// first the primary one and on the server's output; each is left, top, width, height.
void NavSetMonitors(Display* display, const std::vector<std::vector<int>>& monitors)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const bool first = i == 0 && resources != nullptr && resources->noutput > 0;
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, first ? 1 : 0);
        monitor->name = XInternAtom(display, ("MONITOR-" + std::to_string(i)).c_str(), False);
        monitor->primary = first ? True : False;
        monitor->automatic = False;
        monitor->x = monitors[i][0];
        monitor->y = monitors[i][1];
        monitor->width = monitors[i][2];
        monitor->height = monitors[i][3];
        monitor->mwidth = monitors[i][2] * 254 / 960;
        monitor->mheight = monitors[i][3] * 254 / 960;
        if (first)
            monitor->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    if (resources != nullptr)
        XRRFreeScreenResources(resources);
    XSync(display, False);
}

} // namespace

// A screen that shrinks while the console runs, below the window's size (a laptop undocked to
// 1024 x 600, a panel that comes on a small screen): the window, frame included, comes back
// inside what is left, at the largest of its sizes that fits (a lower scale), drawn at it, and
// the log says so once.
TEST_F(ConsoleWorkAreaTest, AScreenThatShrinksUnderTheWindowGetsItWholeAgain)
{
    const struct
    {
        const char* name;
        int width, height;
        double opensAt;
        bool undock;     // the screen's mode becomes 1024 x 600
        int panel;       // else a panel of so many pixels comes along the bottom
        double shrinkTo; // the scale the window has then
    } cases[] = {
        {"undocked", 1366, 768, 1.0, true, 0, 0.85},
        {"panel on 1024 x 600", 1024, 600, 0.85, false, 40, 0.8},
        {"panel on 1366 x 768", 1366, 768, 1.0, false, 120, 0.95},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartScreen(std::to_string(&c - cases), c.width, c.height);
        XServer screen;
        ASSERT_TRUE(screen.Open());
        const size_t index = consoles.size();
        StartConsole();
        const Window window = WaitForWindow(screen);
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        EXPECT_TRUE(WaitUntil([&] { return WholeInside(screen, window, NavWorkArea(display)); }, kNavStartLimit))
            << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
            << ConsoleOutput(index);
        EXPECT_EQ(ScaleOf(Frame(screen, window)), c.opensAt);

        if (c.undock)
        {
            ASSERT_TRUE(NavSetMode(display, 1024, 600));
            ASSERT_TRUE(
                WaitUntil([&] { return NavWorkArea(display)[3] == 600 && NavWorkArea(display)[2] == 1024; }, 20s))
                << "openbox kept its work area\n"
                << ReadText(managerLog);
        }
        else
        {
            ASSERT_NE(NavDock(display, c.width, c.height, c.panel), None);
            ASSERT_TRUE(WaitUntil([&] { return NavWorkArea(display)[3] == c.height - c.panel; }, 20s))
                << "openbox took no strut\n"
                << ReadText(managerLog);
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                return WholeInside(screen, window, NavWorkArea(display)) &&
                       ScaleOf(Frame(screen, window)) == c.shrinkTo;
            },
            30s))
            << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
            << ConsoleOutput(index);
        EXPECT_EQ(Count(ConsoleOutput(index), "The window no longer fits the screen"), 1u) << ConsoleOutput(index);
        if (c.undock)
        {
            EXPECT_NE(ConsoleOutput(index).find(
                          "The window no longer fits the screen (1024 x 600 pixels to use); it shrinks to 0.85x"),
                      std::string::npos)
                << ConsoleOutput(index);
        }
        Quit(index);
    }
}

// A screen that shrinks below the smallest scale (1024 x 600 to 800 x 480): the window takes
// 0.75x with its top left corner, frame included, on the screen, and the log says that it still
// does not fit.
TEST_F(ConsoleWorkAreaTest, BelowTheSmallestScaleTheLogSaysTheWindowStillDoesNotFit)
{
    StartScreen("floor", 1024, 600);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return WholeInside(screen, window, NavWorkArea(display)); }, kNavStartLimit))
        << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
        << ConsoleOutput();
    ASSERT_TRUE(NavSetMode(display, 800, 480));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> frame = Frame(screen, window);
            return ScaleOf(frame) == 0.75 && frame[0] >= 0 && frame[1] >= 0;
        },
        30s))
        << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
        << ConsoleOutput();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ConsoleOutput().find(
                       "The window no longer fits the screen (800 x 480 pixels to use); it shrinks to 0.75x") !=
                   std::string::npos;
        },
        30s))
        << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("At 0.75x, the smallest scale its text is readable at, the window is still larger "
                                   "than the screen: it keeps its top left corner on the screen"),
              std::string::npos)
        << ConsoleOutput();
    Quit(0);
}

// The window's icon (_NET_WM_ICON) comes at each size task switchers and title bars draw, each
// drawn at its size: the icon's panel in the middle, its transparent corner outside it.
TEST_F(ConsoleWorkAreaTest, TheWindowsIconComesAtEachSizeADesktopDraws)
{
    StartScreen("icon", 1280, 800);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    std::vector<unsigned long> icon;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            icon.clear();
            if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                                   XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                data != nullptr)
            {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                icon.assign(items, items + count);
            }
            if (data != nullptr)
                XFree(data);
            return !icon.empty();
        },
        kNavStartLimit))
        << ConsoleOutput();
    std::vector<unsigned long> sizes;
    for (size_t at = 0; at + 2 <= icon.size();)
    {
        const unsigned long side = icon[at];
        ASSERT_EQ(icon[at + 1], side);
        ASSERT_LE(at + 2 + side * side, icon.size());
        const unsigned long* pixels = icon.data() + at + 2;
        sizes.push_back(side);
        EXPECT_LT(pixels[0] >> 24 & 0xFF, 0x40u) << side << " x " << side << ": its corner";
        EXPECT_EQ(pixels[side / 2 * side + side / 2] >> 24 & 0xFF, 0xFFu) << side << " x " << side << ": its middle";
        at += 2 + side * side;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48, 64, 128}));
    Quit(0);
}

// On an 800 x 600 screen the window opens whole, its frame's borders inside the screen's width
// too.
TEST_F(ConsoleWorkAreaTest, OnAnSvgaScreenTheFrameFitsTheWidth)
{
    StartScreen("svga", 800, 600);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    EXPECT_TRUE(WaitUntil([&] { return WholeInside(screen, window, NavWorkArea(display)); }, kNavStartLimit))
        << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
        << ConsoleOutput();
    Quit(0);
}

// With two monitors of different sizes, a console that opens on the second (where it was left)
// takes its fit from that monitor, as a start on a screen of that size does, and lies on it.
TEST_F(ConsoleWorkAreaTest, OnTheSecondOfTwoMonitorsTheWindowFitsThatMonitor)
{
    StartScreen("two", 2944, 1080, [](Display* on) { NavSetMonitors(on, {{0, 0, 1920, 1080}, {1920, 0, 1024, 600}}); });
    XServer screen;
    ASSERT_TRUE(screen.Open());
    const fs::path placement = root / "config/Tarvel/Quillet Console/window.json";
    fs::create_directories(placement.parent_path());
    std::ofstream(placement) << R"({"x": 1950, "y": 20})";
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const std::vector<long> second = {1920, 0, 2944, 600};
    EXPECT_TRUE(WaitUntil([&] { return WholeInside(screen, window, second); }, kNavStartLimit))
        << Describe(Frame(screen, window), second) << "\n"
        << ConsoleOutput();
    EXPECT_EQ(ScaleOf(Frame(screen, window)), 0.85);
    EXPECT_NE(ConsoleOutput().find("The window at 1x does not fit the screen (1024 x 600 pixels to use); it opens at "
                                   "0.85x"),
              std::string::npos)
        << ConsoleOutput();
    // The saved place is on that monitor: it is taken, not called off the screens.
    EXPECT_EQ(ConsoleOutput().find("off the screens"), std::string::npos) << ConsoleOutput();
    Quit(0);
}

// A screen that shrinks and grows back (a laptop undocked, then docked again): the window keeps
// the scale it shrank to, and every size works again. Ctrl + "+" takes each larger size that fits
// (one of its own sizes, which comes back rounded, is never taken for the window manager's),
// without passing through a smaller one, and a maximise the largest that fits.
TEST_F(ConsoleWorkAreaTest, AfterTheScreenShrinksAndGrowsBackTheSizeKeysAndTheMaximiseWork)
{
    StartScreen("redock", 1920, 1080);
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return WholeInside(screen, window, NavWorkArea(display)); }, kNavStartLimit))
        << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
        << ConsoleOutput();
    ASSERT_TRUE(NavSetMode(display, 1024, 600));
    ASSERT_TRUE(WaitUntil(
        [&] { return ScaleOf(Frame(screen, window)) == 0.85 && WholeInside(screen, window, NavWorkArea(display)); },
        30s))
        << Describe(Frame(screen, window), NavWorkArea(display)) << "\n"
        << ConsoleOutput();
    ASSERT_TRUE(NavSetMode(display, 1920, 1080));
    ASSERT_TRUE(WaitUntil([&] { return NavWorkArea(display)[2] == 1920 && NavWorkArea(display)[3] == 1080; }, 20s))
        << "openbox kept its work area\n"
        << ReadText(managerLog);
    // Each size at 0.85x, a pixel either way (JUCE rounds 1062.5).
    const auto hasSize = [&](int width, int height) {
        return WaitUntil(
            [&] {
                int w = 0, h = 0;
                return screen.Size(window, w, h) && std::abs(w - width) <= 1 && std::abs(h - height) <= 1;
            },
            20s);
    };
    // The hints reach the largest size that fits again: a maximise takes it, and its end gives
    // the size before back.
    EXPECT_TRUE(WaitUntil([&] { return screen.SizeHints(window).find(" max 1488x964 ") != std::string::npos; }, 20s))
        << screen.SizeHints(window);
    screen.Maximise(window, true);
    EXPECT_TRUE(WaitUntil([&] { return screen.Maximised(window); }, 20s)) << screen.SizeHints(window);
    EXPECT_TRUE(hasSize(1488, 964)) << screen.SizeHints(window) << "\n" << screen.Describe(kNavTitle, 0, 0);
    screen.Maximise(window, false);
    EXPECT_TRUE(WaitUntil([&] { return !screen.Maximised(window); }, 20s)) << screen.SizeHints(window);
    EXPECT_TRUE(hasSize(850, 551)) << screen.SizeHints(window) << "\n" << screen.Describe(kNavTitle, 0, 0);
    // Every size the window manager gives the window on the way, as its configure events say
    // (taken off the queue of the test's connection).
    XSelectInput(display, window, StructureNotifyMask);
    const auto sizesOnTheWay = [&] {
        std::vector<std::pair<int, int>> sizes;
        XSync(display, False);
        XEvent event{};
        while (XCheckTypedWindowEvent(display, window, ConfigureNotify, &event))
            sizes.emplace_back(event.xconfigure.width, event.xconfigure.height);
        return sizes;
    };
    for (const auto& [width, height] : {std::pair{1062, 688}, {1275, 826}, {1488, 964}})
    {
        int fromWidth = 0, fromHeight = 0;
        ASSERT_TRUE(screen.Size(window, fromWidth, fromHeight));
        sizesOnTheWay();
        screen.Key(window, "equal", true);
        EXPECT_TRUE(hasSize(width, height)) << width << " x " << height << "\n"
                                            << screen.Describe(kNavTitle, 0, 0) << "\n"
                                            << ConsoleOutput();
        // Never smaller on the way (the window manager fitting the size it has to the hints of
        // the size asked for, and the console answering that).
        for (const auto& [w, h] : sizesOnTheWay())
            EXPECT_TRUE(w >= fromWidth && h >= fromHeight)
                << w << " x " << h << " on the way from " << fromWidth << " x " << fromHeight << " to " << width
                << " x " << height << "; hints " << screen.SizeHints(window);
    }
    EXPECT_EQ(Count(ConsoleOutput(), "The window manager keeps the window at"), 0u) << ConsoleOutput();
    Quit(0);
}

namespace
{

// A tiling window manager's stand-in that keeps each window at its tile without a word, as
// sway's XWayland does: a window that maps gets the tile and the maximised state, and a size it
// asks for afterwards is neither carried out nor answered (no configure event, real or sent).
class NavSilentTiler
{
public:
    NavSilentTiler(const std::string& displayName, int tileWidth, int tileHeight)
        : width(tileWidth)
        , height(tileHeight)
    {
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr || pipe(wake) != 0)
            return;
        XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, False);
        thread = std::thread([this] { Run(); });
    }

    ~NavSilentTiler()
    {
        if (thread.joinable())
        {
            const char stop = 1;
            (void)!write(wake[1], &stop, 1);
            thread.join();
        }
        for (int fd : wake)
            if (fd >= 0)
                close(fd);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool Runs() const { return thread.joinable(); }

private:
    void Run()
    {
        for (;;)
        {
            while (XPending(display) > 0)
            {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == MapRequest)
                {
                    // As sway does for a tiled window of XWayland's: maximised both ways.
                    const Atom states[2] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                                            XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
                    XChangeProperty(display, event.xmaprequest.window, XInternAtom(display, "_NET_WM_STATE", False),
                                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(states), 2);
                    XMoveResizeWindow(display, event.xmaprequest.window, 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height));
                    XMapWindow(display, event.xmaprequest.window);
                    XFlush(display);
                }
            }
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0)
                return;
        }
    }

    Display* display = nullptr;
    int width, height;
    int wake[2] = {-1, -1};
    std::thread thread;
};

} // namespace

// A tiling window manager that keeps the window at its tile, maximised, and answers none of its
// requests (sway's XWayland): the interface shows, at the largest of its sizes that fits the
// tile, in the tile's middle on its own background, not in a corner beside black; the log says
// so; and the console quits cleanly from there.
TEST_F(ConsoleWorkAreaTest, UnderATilerThatKeepsItsSizeSilentlyTheInterfaceSitsInTheMiddle)
{
    const std::string serverLog = (root / "xvfb-silent.log").string();
    servers.push_back(std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen",
                                                                       "0", "1920x1080x24", "-nolisten", "tcp"},
                                              serverLog));
    ASSERT_TRUE(servers.back()->Started());
    std::string number;
    ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
        << ReadText(serverLog);
    displayName = ":" + number;
    setenv("DISPLAY", displayName.c_str(), 1);
    NavSilentTiler tiler(displayName, 1600, 1000);
    ASSERT_TRUE(tiler.Runs());
    XServer screen;
    ASSERT_TRUE(screen.Open());
    StartConsole();
    const Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // 1.5x (1500 x 972) is the largest that fits the tile.
    const int left = (1600 - 1500) / 2, top = (1000 - 972) / 2;
    int width = 0, height = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return screen.Size(window, width, height) && width == 1600 && height == 1000 &&
                   NavSameColour(screen.PixelAt(window, left + kNavMuteX * 3 / 2, top + kNavMuteY * 3 / 2),
                                 kNavButtonColour) &&
                   NavSameColour(screen.PixelAt(window, 2, 2), kNavBackgroundColour) &&
                   NavSameColour(screen.PixelAt(window, 1597, 997), kNavBackgroundColour);
        },
        kNavStartLimit))
        << width << " x " << height << ", corners " << std::hex << screen.PixelAt(window, 2, 2) << " "
        << screen.PixelAt(window, 1597, 997) << std::dec << "\n"
        << screen.Describe(kNavTitle, left + kNavMuteX * 3 / 2, top + kNavMuteY * 3 / 2) << "\n"
        << ConsoleOutput();
    EXPECT_EQ(Count(ConsoleOutput(), "The window manager keeps the window at 1600 x 1000"), 1u) << ConsoleOutput();
    Quit(0);
}

// Under sway 1.7 and its XWayland, as on a Debian 12 tiling desktop (sway without a screen: its
// headless outputs), with a 1920 x 1080 output at scale 1 and one of the same pixels at scale 2
// right of it, which XWayland shows as 960 x 540: on either output the tile, maximised and
// never resized on request, shows the whole interface in its middle on the interface's
// background, at the largest size that fits it (below 1x on the 2x output), and lies on that
// output. sway refuses root: there it runs as nobody and lets root on its XWayland.
TEST_F(ConsoleWorkAreaTest, UnderSwayTheTileOnEitherOutputShowsTheWholeInterfaceInItsMiddle)
{
    ASSERT_NO_FATAL_FAILURE(StartSway());
    if (IsSkipped())
        return;
    const std::vector<std::vector<int>> expected = kSwayMonitors;
    XServer screen;
    ASSERT_TRUE(screen.Open());

    const struct
    {
        const char* output;
        double scale; // of the interface in the tile
    } cases[] = {{"HEADLESS-1", 1.5}, {"HEADLESS-2", 0.75}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].output);
        const std::vector<int>& monitor = expected[i];
        ASSERT_TRUE(SwayMessage({"focus", "output", cases[i].output}));
        // A start where sway puts the window, not where the last one was left.
        fs::remove(root / "config/Tarvel/Quillet Console/window.json");
        StartConsole();
        const Window window = WaitForWindow(screen);
        ASSERT_NE(window, 0u) << ConsoleOutput(i);
        int left = 0, top = 0, width = 0, height = 0;
        const auto shown = [&] {
            if (!screen.Origin(window, left, top) || !screen.Size(window, width, height) || left < monitor[0] ||
                top < monitor[1] || left + width > monitor[2] || top + height > monitor[3])
                return false;
            const double s = cases[i].scale;
            const int x0 = static_cast<int>(width - 1000 * s) / 2, y0 = static_cast<int>(height - 648 * s) / 2;
            return x0 >= 0 && y0 >= 0 &&
                   NavSameColour(screen.PixelAt(window, x0 + static_cast<int>(kNavMuteX * s),
                                                y0 + static_cast<int>(kNavMuteY * s)),
                                 kNavButtonColour) &&
                   NavSameColour(screen.PixelAt(window, 2, 2), kNavBackgroundColour) &&
                   NavSameColour(screen.PixelAt(window, width - 3, height - 3), kNavBackgroundColour);
        };
        EXPECT_TRUE(WaitUntil(shown, kNavStartLimit))
            << left << "," << top << " " << width << " x " << height << ", corners " << std::hex
            << screen.PixelAt(window, 2, 2) << " " << screen.PixelAt(window, width - 3, height - 3) << std::dec << "\n"
            << ConsoleOutput(i);
        // Lower than the window's scale, which the log says.
        if (cases[i].scale < 1.0)
        {
            EXPECT_NE(ConsoleOutput(i).find("The interface at 1x is larger than the window the window manager keeps: "
                                            "it shows at 0.75x"),
                      std::string::npos)
                << ConsoleOutput(i);
        }
        Quit(i);
    }
}

// Under sway, a floating window on the 2x output, where XWayland has only 960 x 540 pixels, is
// fitted to that output (0.75x) and lies inside it, whether it opens there or is moved there from
// the 1x output; the place kept at the quit is where it was then.
TEST_F(ConsoleWorkAreaTest, UnderSwayAFloatingWindowOnTheSmallOutputIsFittedToIt)
{
    ASSERT_NO_FATAL_FAILURE(StartSway("for_window [title=\"^Quillet Console$\"] floating enable\n"));
    if (IsSkipped())
        return;
    XServer screen;
    ASSERT_TRUE(screen.Open());
    const fs::path placement = root / "config/Tarvel/Quillet Console/window.json";
    int left = 0, top = 0, width = 0, height = 0;
    const auto inside = [&](Window window, const std::vector<int>& monitor, double scale) {
        return screen.Origin(window, left, top) && screen.Size(window, width, height) && left >= monitor[0] &&
               top >= monitor[1] && left + width <= monitor[2] && top + height <= monitor[3] &&
               width == std::lround(1000 * scale) && height == std::lround(648 * scale) &&
               NavSameColour(screen.PixelAt(window, static_cast<int>(kNavMuteX * scale + 0.5),
                                            static_cast<int>(kNavMuteY * scale + 0.5)),
                             kNavButtonColour);
    };
    const auto where = [&] {
        return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + " x " +
               std::to_string(height);
    };
    const std::string title = "[title=\"^Quillet Console$\"]";

    // Opened floating there.
    ASSERT_TRUE(SwayMessage({"focus", "output", "HEADLESS-2"}));
    fs::remove(placement);
    StartConsole();
    Window window = WaitForWindow(screen);
    ASSERT_NE(window, 0u) << ConsoleOutput(0);
    EXPECT_TRUE(WaitUntil([&] { return inside(window, kSwayMonitors[1], 0.75); }, kNavStartLimit)) << where() << "\n"
                                                                                                   << ConsoleOutput(0);
    Quit(0);

    // Opened floating on the 1x output, then moved.
    ASSERT_TRUE(SwayMessage({"focus", "output", "HEADLESS-1"}));
    fs::remove(placement);
    StartConsole();
    ASSERT_TRUE(WaitUntil(
        [&] { return (window = WaitForWindow(screen)) != 0 && inside(window, kSwayMonitors[0], 1.0); }, kNavStartLimit))
        << where() << "\n"
        << ConsoleOutput(1);
    ASSERT_TRUE(SwayMessage({title, "move", "container", "to", "output", "HEADLESS-2"}))
        << ReadText((root / "swaymsg.log").string());
    EXPECT_TRUE(WaitUntil([&] { return inside(window, kSwayMonitors[1], 0.75); }, 60s)) << where() << "\n"
                                                                                        << ConsoleOutput(1);
    EXPECT_NE(ConsoleOutput(1).find("The window no longer fits the screen (960 x 540 pixels to use); it shrinks to "
                                    "0.75x"),
              std::string::npos)
        << ConsoleOutput(1);
    Quit(1);
    const std::string kept = ReadText(placement.string());
    const size_t at = kept.find("\"x\":");
    ASSERT_NE(at, std::string::npos) << kept;
    EXPECT_GE(std::atoi(kept.c_str() + at + 4), kSwayMonitors[1][0]) << kept;
}

// An X server that goes away under the console (a logout, a restarted XWayland) ends it with
// a line saying why and status 1: no crash in the exit handlers, its preferences kept.
TEST_F(ConsoleNavigationTest, ALostDisplayEndsTheConsoleCleanly)
{
    auto server = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                                                                   "1920x1080x24", "-nolisten", "tcp"},
                                          (root / "xvfb.log").string());
    ASSERT_TRUE(server->Started());
    std::string number;
    ASSERT_TRUE(
        WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText((root / "xvfb.log").string()))).empty(); }, 20s))
        << ReadText((root / "xvfb.log").string());
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", (":" + number).c_str(), 1);
    Child& console = StartConsole();
    const fs::path preferences = root / "config/Tarvel/Quillet Console/tmp/bt.pref.xml";
    {
        XServer screen;
        ASSERT_TRUE(screen.Open());
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<Window> found = screen.FindWindows(kNavTitle);
                return !found.empty() &&
                       NavSameColour(screen.PixelAt(found.front(), kNavMuteX, kNavMuteY), kNavButtonColour);
            },
            kNavStartLimit))
            << ConsoleOutput();
    }
    // At rest: the preferences written and the renderer chosen (Mesa's GLX, coming up on the
    // window's connection after the first frame, crashes on a server that ends meanwhile).
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(preferences) && ConsoleOutput().find("Renderer: ") != std::string::npos; }, 20s))
        << ConsoleOutput();
    server.reset(); // the X server ends
    const int status = console.WaitFor(60s);
    ASSERT_NE(status, -1) << "the console runs on without its display\n" << console.Report() << ConsoleOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("quillet-console: the connection to the X display was lost; ending"),
              std::string::npos)
        << ConsoleOutput();
    EXPECT_NE(ReadText(preferences.string()).find("<"), std::string::npos) << "the preferences are gone";
}

// The display lost as the console starts, while its window is being made and before its view
// and its controller are, ends it the same way, with a line saying why and status 1.
TEST_F(ConsoleNavigationTest, ADisplayLostAsTheWindowIsMadeEndsTheConsoleCleanly)
{
    XProxy proxy;
    ASSERT_TRUE(proxy.Open());
    proxy.HoldAtNextShownWindow();
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    setenv("DISPLAY", proxy.Name().c_str(), 1);
    Child& console = StartConsole();
    // The console waits on the server inside the making of its window.
    ASSERT_TRUE(WaitUntil([&] { return proxy.Holding(); }, kNavStartLimit)) << console.Report() << ConsoleOutput();
    proxy.Cut();
    const int status = console.WaitFor(60s);
    ASSERT_NE(status, -1) << "the console runs on without its display\n" << console.Report() << ConsoleOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("quillet-console: the connection to the X display was lost; ending"),
              std::string::npos)
        << ConsoleOutput();
}

// A 4K desktop at twice the scale (XSETTINGS, as GNOME's and Xfce's settings daemons say it),
// one at 1.5 (Xft.dpi, as KDE's and xrdb say it) and one at 3 (GDK_SCALE): the window comes at
// that scale, whole inside the screen, and its controls take clicks where they are drawn.
TEST_F(ConsoleNavigationTest, AtTheDesktopsScaleTheWindowIsWholeAndItsControlsWork)
{
    if (!fs::exists("/usr/bin/xsettingsd") || !fs::exists("/usr/bin/xrdb"))
        GTEST_SKIP() << "needs xsettingsd and xrdb (scripts/setup installs them)";
    const struct
    {
        const char* name;
        double scale;
    } cases[] = {{"XSETTINGS Gdk/WindowScalingFactor 2", 2.0}, {"Xft.dpi 144", 1.5}, {"GDK_SCALE 3", 3.0}};
    const std::string previousDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    struct RestoreDisplay
    {
        std::string value;
        ~RestoreDisplay() { setenv("DISPLAY", value.c_str(), 1); }
    } restore{previousDisplay};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& entry = cases[i];
        SCOPED_TRACE(entry.name);
        const std::string serverLog = (root / ("xvfb" + std::to_string(i) + ".log")).string();
        Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "3840x2160x24", "-nolisten", "tcp"},
                     serverLog);
        ASSERT_TRUE(server.Started());
        std::string number;
        ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
            << ReadText(serverLog);
        const std::string displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
        const std::unique_ptr<Child> manager =
            StartWindowManager((root / ("openbox" + std::to_string(i) + ".log")).string(), displayName, 30s);
        ASSERT_NE(manager, nullptr) << "no window manager on " << displayName;
        std::unique_ptr<Child> settings;
        if (entry.scale == 2.0)
        {
            std::ofstream(root / "xsettingsd.conf") << "Gdk/WindowScalingFactor 2\n";
            settings = std::make_unique<Child>(
                std::vector<std::string>{"/usr/bin/xsettingsd", "-c", (root / "xsettingsd.conf").string()},
                (root / "xsettingsd.log").string());
            ASSERT_TRUE(WaitUntil(
                [&] {
                    Display* display = XOpenDisplay(displayName.c_str());
                    if (display == nullptr)
                        return false;
                    const bool owned =
                        XGetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False)) != None;
                    XCloseDisplay(display);
                    return owned;
                },
                20s))
                << ReadText((root / "xsettingsd.log").string());
        }
        else if (entry.scale == 3.0)
            setenv("GDK_SCALE", "3", 1);
        else
        {
            std::ofstream(root / "resources.txt") << "Xft.dpi: 144\n";
            Child xrdb({"/usr/bin/xrdb", "-merge", (root / "resources.txt").string()}, (root / "xrdb.log").string());
            ASSERT_EQ(xrdb.WaitFor(20s), 0) << ReadText((root / "xrdb.log").string());
        }
        XServer screen;
        ASSERT_TRUE(screen.Open());
        ASSERT_EQ(qcsim_reset(kNavScenario), QCSIM_OK) << qcsim_last_error(); // the mute off again

        const size_t index = consoles.size();
        Child& console = StartConsole();
        unsetenv("GDK_SCALE");
        const Window window = WaitForWindow(screen);
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        const auto at = [&](int value) { return static_cast<int>(value * entry.scale + 0.5); };
        const int muteX = at(kNavMuteX), muteY = at(kNavMuteY);
        EXPECT_TRUE(WaitUntil(
            [&] {
                int w = 0, h = 0;
                return screen.Size(window, w, h) && w == at(1000) && h == at(648);
            },
            30s))
            << "not at " << entry.scale << "x of 1000 x 648";
        EXPECT_TRUE(WaitUntil(
            [&] {
                int left = 0, top = 0, w = 0, h = 0;
                return screen.Origin(window, left, top) && screen.Size(window, w, h) && left >= 0 && top >= 0 &&
                       left + w <= 3840 && top + h <= 2160;
            },
            30s))
            << [&] {
                   int left = 0, top = 0;
                   screen.Origin(window, left, top);
                   return "at " + std::to_string(left) + ", " + std::to_string(top);
               }();
        ASSERT_TRUE(WaitUntil([&] { return NavSameColour(screen.PixelAt(window, muteX, muteY), kNavButtonColour); },
                              kNavStartLimit))
            << screen.Describe(kNavTitle, muteX, muteY) << ConsoleOutput(index);
        // The first strip's mute, clicked where it is drawn: on screen and on the wire.
        const uint32_t mark = qcsim_log_count();
        screen.Click(window, muteX, muteY);
        EXPECT_TRUE(
            WaitUntil([&] { return NavSameColour(screen.PixelAt(window, muteX, muteY), kNavMuteOnColour); }, 20s))
            << screen.Describe(kNavTitle, muteX, muteY);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return !NavRequests(mark, [](const qcsim_log_entry& e) {
                            return std::string(e.serial) == kNavQl4 && e.direction == QCSIM_DIR_OUT;
                        }).empty();
            },
            20s))
            << "the click wrote nothing to the unit";
        // Ended while its display is still there.
        kill(console.Pid(), SIGTERM);
        const int status = console.WaitFor(30s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput(index);
        settings.reset();
    }
}

// The software mixer's preset toolbar of the small units (window pixels at the first size),
// the second entry of its list, and the serial of the QL2 of these tests.
constexpr int kNavPresetMenuX = 544, kNavToolbarY = 68, kNavPresetNameX = 736;
constexpr int kNavPresetNameLeft = 632, kNavPresetNameRight = 840;
constexpr int kNavFirstEntryY = 96, kNavSecondEntryY = 120, kNavEntryEdgeX = 640;
constexpr const char* kNavQl2 = "QL2X240002";

// A write of one of the driver mixer's crosspoints.
bool NavIsDspWrite(const qcsim_log_entry& e)
{
    return std::string(e.call) == "SetDspProperty" && e.request == 200;
}

// Waits until no DSP record has been written for a second.
bool NavDspQuiet(std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    size_t seen = NavRequests(0, NavIsDspWrite).size();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(100ms);
        const size_t now = NavRequests(0, NavIsDspWrite).size();
        if (now != seen)
        {
            seen = now;
            since = std::chrono::steady_clock::now();
        }
        else if (std::chrono::steady_clock::now() - since >= 1000ms)
            return true;
    }
    return false;
}

// The crosspoint gains the accepted DSP writes of the log from entry first to entry end set,
// by the block's source and destination bytes.
std::map<uint32_t, int32_t> NavCrosspoints(uint32_t first, uint32_t end)
{
    std::map<uint32_t, int32_t> gains;
    std::vector<uint8_t> data(64);
    for (uint32_t i = first; i < end; ++i)
    {
        qcsim_log_entry e{};
        if (qcsim_log_get(i, &e, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK || !NavIsDspWrite(e) ||
            e.status != 0 || e.data_size < 16)
            continue;
        const uint32_t key = static_cast<uint32_t>(data[8]) << 24 | static_cast<uint32_t>(data[9]) << 16 |
                             static_cast<uint32_t>(data[10]) << 8 | data[11];
        gains[key] =
            static_cast<int32_t>(static_cast<uint32_t>(data[12]) | static_cast<uint32_t>(data[13]) << 8 |
                                 static_cast<uint32_t>(data[14]) << 16 | static_cast<uint32_t>(data[15]) << 24);
    }
    return gains;
}

// A QL2 with a user's preset loaded, unplugged and plugged again: the mix written to it again
// is the loaded one, and the preset is not shown as changed.
TEST_F(ConsoleNavigationTest, ASmallUnitPluggedAgainKeepsItsPresetUnchanged)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL2", "serial": "QL2X240002"}]})"), QCSIM_OK)
        << qcsim_last_error();
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    fs::create_directories(userPresets);
    // The factory preset with every level at half its travel.
    std::string preset = ReadText((fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp").string());
    for (size_t at = preset.find("0.90909094"); at != std::string::npos; at = preset.find("0.90909094", at))
        preset.replace(at, 10, "0.5");
    std::ofstream(userPresets / "Studio A.qlp") << preset;
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL2 interface";
    const auto name = [&] {
        return x.Pixels(window, kNavPresetNameLeft, kNavToolbarY - 8, kNavPresetNameRight - kNavPresetNameLeft, 16);
    };
    ASSERT_TRUE(NavDspQuiet());

    // "Studio A" from the list.
    x.Click(window, kNavPresetNameX, kNavToolbarY);
    ASSERT_TRUE(WaitForColour(window, kNavEntryEdgeX, kNavFirstEntryY, kNavAccentColour, 10s)) << "no preset list";
    x.Click(window, kNavPresetNameX, kNavSecondEntryY);
    ASSERT_TRUE(WaitUntil(
        [&] { return !NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavSecondEntryY), kNavAccentColour); }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return !NavRequests(0, NavIsDspWrite).empty(); }, 10s)) << "the preset wrote nothing";
    ASSERT_TRUE(NavDspQuiet());
    const std::vector<long> loaded = name();

    ASSERT_EQ(qcsim_unplug(kNavQl2), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    const uint32_t mark = qcsim_log_count();
    ASSERT_EQ(qcsim_plug(kNavQl2), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the QL2 does not come back";
    ASSERT_TRUE(NavDspQuiet());
    const std::map<uint32_t, int32_t> before = NavCrosspoints(0, mark);
    for (const auto& [crosspoint, gain] : NavCrosspoints(mark, qcsim_log_count()))
    {
        const auto loadedGain = before.find(crosspoint);
        EXPECT_TRUE(loadedGain != before.end() && loadedGain->second == gain)
            << "crosspoint " << std::hex << crosspoint << " written with another gain than the preset's: " << gain;
    }
    EXPECT_TRUE(WaitUntil([&] { return name() == loaded; }, 10s)) << "the preset shows as another or as changed";
}

// The preset list's bottom row and its scroll bar (window pixels at the first size).
constexpr int kNavListBottomY = 316, kNavListBarX = 841, kNavListBarY = 88;

// The QL1's preset list with three thousand presets: a click on its bar gives it the keys, End
// shows the last preset, and a click on it puts that preset's mix on the unit.
TEST_F(ConsoleNavigationTest, TheLastOfALongPresetListIsReachedByKeysAndPicked)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})"), QCSIM_OK)
        << qcsim_last_error();
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    fs::create_directories(userPresets);
    // The others hold the factory mix; the last one, by name, every level at half its travel.
    const fs::path factory = fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp";
    fs::copy_file(factory, userPresets / "Mix 0000.qlp");
    for (int i = 1; i < 3000; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Mix %04d.qlp", i);
        fs::create_hard_link(userPresets / "Mix 0000.qlp", userPresets / name);
    }
    std::string far = ReadText(factory.string());
    for (size_t at = far.find("0.90909094"); at != std::string::npos; at = far.find("0.90909094", at))
        far.replace(at, 10, "0.5");
    std::ofstream(userPresets / "zz Far.qlp") << far;
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL1 interface";
    ASSERT_TRUE(NavDspQuiet());
    const uint32_t mark = qcsim_log_count();

    // The list opens on the current "Default"; End scrolls it away to the last entry.
    x.Click(window, kNavPresetNameX, kNavToolbarY);
    ASSERT_TRUE(WaitForColour(window, kNavEntryEdgeX, kNavFirstEntryY, kNavAccentColour, 10s)) << "no preset list";
    x.Click(window, kNavListBarX, kNavListBarY);
    x.Key(window, "End");
    // The ticked "Default" gone from the top of the list while the list stays open.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavFirstEntryY), kNavAccentColour) &&
                   NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavListBottomY), kNavButtonColour);
        },
        10s))
        << "End did not scroll the list";
    x.Click(window, kNavPresetNameX, kNavListBottomY);
    ASSERT_TRUE(WaitUntil([&] { return !NavRequests(mark, NavIsDspWrite).empty(); }, 10s)) << "the pick wrote nothing";
    ASSERT_TRUE(NavDspQuiet());
    const std::map<uint32_t, int32_t> before = NavCrosspoints(0, mark);
    size_t changed = 0;
    for (const auto& [crosspoint, gain] : NavCrosspoints(mark, qcsim_log_count()))
    {
        const auto old = before.find(crosspoint);
        changed += old != before.end() && old->second != gain ? 1 : 0;
    }
    EXPECT_GT(changed, 0u) << "the unit did not get the last preset's mix";
}

// The mix preset toolbar's ">" and MIX 1's IN 1 level at 0 dB on the small units.
constexpr int kNavPresetNextX = 862, kNavMix1InLevelX = 376, kNavMix1InLevelY = 414;
constexpr int kNavQl2PanelX = 118, kNavQl2PanelY = 204;

// The QL2's mix preset "Pod2" changed by a drag keeps its unsaved mark: over a look at the QL1
// and back, and over a replug. MIX PRESETS → Save then writes the mix shown into Pod2.qlp, and
// ">" off a changed preset asks first.
TEST_F(ConsoleNavigationTest, AChangedMixKeepsItsMarkUntilSavedAndIsNotLeftUnasked)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL2", "serial": "QL2X240002"},
                                          {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    fs::create_directories(userPresets);
    const fs::path pod = userPresets / "Pod2.qlp";
    const std::string factory = ReadText((fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp").string());
    std::ofstream(pod) << factory;
    // The value the file gives MIX 1's IN 1 level.
    const auto storedLevel = [&] {
        const std::string text = ReadText(pod.string());
        const std::string key = "SLS_Input_Level_0_0\n";
        const size_t at = text.find(key);
        return at == std::string::npos
                   ? std::string()
                   : text.substr(at + key.size(), text.find('\n', at + key.size()) - at - key.size());
    };
    const std::string oldLevel = storedLevel();
    ASSERT_FALSE(oldLevel.empty());

    StartConsole({"--serial", kNavQl2});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // Where the QL1's 48V button is, the QL2 shows its inputs' panel.
    const auto showsTheQl2 = [&] { return WaitForColour(window, kNavQl2PanelX, kNavQl2PanelY, kNavPanelColour, 20s); };
    const auto showsTheQl1 = [&] { return WaitForColour(window, kNavQl2PanelX, kNavQl2PanelY, kNavButtonColour, 20s); };
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL2 interface";
    ASSERT_TRUE(showsTheQl2()) << "no QL2 interface";
    const auto name = [&] {
        return x.Pixels(window, kNavPresetNameLeft, kNavToolbarY - 8, kNavPresetNameRight - kNavPresetNameLeft, 16);
    };
    // The name once it has stopped changing.
    const auto settledName = [&] { return NavSettled(name); };
    const auto popupShown = [&] { return NavIsDarkened(x.PixelAt(window, kNavQuietX, kNavQuietY), kNavPanelColour); };
    ASSERT_TRUE(NavDspQuiet());

    // "Pod2" from the list (after the factory "Default"), then a drag: the name gains its mark.
    x.Click(window, kNavPresetNameX, kNavToolbarY);
    ASSERT_TRUE(WaitForColour(window, kNavEntryEdgeX, kNavFirstEntryY, kNavAccentColour, 10s)) << "no preset list";
    x.Click(window, kNavPresetNameX, kNavSecondEntryY);
    ASSERT_TRUE(WaitUntil(
        [&] { return !NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavSecondEntryY), kNavAccentColour); }, 10s));
    ASSERT_TRUE(NavDspQuiet());
    const std::vector<long> clean = settledName();
    x.Drag(window, kNavMix1InLevelX, kNavMix1InLevelY, kNavMix1InLevelX - 20, kNavMix1InLevelY, 10);
    ASSERT_TRUE(WaitUntil([&] { return name() != clean; }, 10s)) << "no unsaved mark";
    ASSERT_TRUE(NavDspQuiet());
    const std::vector<long> marked = settledName();

    // The QL1 and back through the settings' unit list (by serial: the QL1 first, the QL2 second).
    const auto show = [&](int downs) {
        x.Key(window, "comma", true);
        EXPECT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
        const std::vector<Window> known = x.OverrideRedirectWindows();
        EXPECT_NE(x.ClickForMenu(window, kNavDeviceSelectionX, kNavDeviceSelectionY, known), 0u) << "no unit list";
        for (int i = 0; i < downs; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        EXPECT_TRUE(WaitUntil([&] { return !SettingsShown(window); }, 20s)) << "the settings stay";
    };
    show(1);
    ASSERT_TRUE(showsTheQl1()) << "the QL1 does not show";
    show(2);
    ASSERT_TRUE(showsTheQl2()) << "the QL2 does not show again";
    EXPECT_TRUE(WaitUntil([&] { return name() == marked; }, 20s))
        << "the mark is gone after a look at the QL1" << (name() == clean ? " (shown unmarked)" : "");

    ASSERT_EQ(qcsim_unplug(kNavQl2), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    ASSERT_EQ(qcsim_plug(kNavQl2), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the QL2 does not come back";
    ASSERT_TRUE(showsTheQl2()) << "the QL2 does not come back";
    EXPECT_TRUE(WaitUntil([&] { return name() == marked; }, 20s))
        << "the mark is gone after a replug" << (name() == clean ? " (shown unmarked)" : "");

    // MIX PRESETS → Save: the file takes the level shown, and the mark goes.
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kNavPresetMenuX, kNavToolbarY, menus), 0u) << "no preset menu";
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitUntil([&] { return !storedLevel().empty() && storedLevel() != oldLevel; }, 10s))
        << "Save kept the old mix: " << storedLevel();
    EXPECT_TRUE(WaitUntil([&] { return name() == clean; }, 10s)) << "the mark stays after Save";

    // Changed again, ">" asks before it leaves; Escape stays on the changed "Pod2".
    x.Drag(window, kNavMix1InLevelX - 20, kNavMix1InLevelY, kNavMix1InLevelX - 40, kNavMix1InLevelY, 10);
    ASSERT_TRUE(WaitUntil([&] { return name() == marked; }, 10s)) << "no unsaved mark";
    ASSERT_TRUE(NavDspQuiet());
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kNavPresetNextX, kNavToolbarY);
    ASSERT_TRUE(WaitUntil(popupShown, 10s)) << "\">\" left the changed preset unasked";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s));
    EXPECT_TRUE(NavDspQuiet());
    EXPECT_EQ(NavRequests(mark, NavIsDspWrite).size(), 0u) << "the mix was replaced";
    EXPECT_EQ(name(), marked);
}

// Two small units of one model are two units, whichever way the user goes from one to the
// other: the settings' unit list, back again, and the "No Device" panel's list after the shown
// unit is unplugged. The arriving unit's driver mixer never gets the mix of the unit shown
// before (a drag on MIX 1's IN 1), and its preset shows unmarked while the first unit's drag
// stays marked on its own page. Two QL1s and two QL2s.
TEST_F(ConsoleNavigationTest, TwoUnitsOfOneModelKeepEachTheirOwnMixAndMarkWhicheverWayTheyAreSwitched)
{
    struct Case
    {
        const char* model;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"QL1", "QL1X240001", "QL1X240007"}, {"QL2", "QL2X240002", "QL2X240099"}};
    // The last gain of each crosspoint the unit accepted from entry first on.
    const auto mixOf = [](const char* serial, uint32_t first) {
        std::map<uint32_t, int32_t> gains;
        std::vector<uint8_t> data(64);
        for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e{};
            if (qcsim_log_get(i, &e, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK ||
                !NavIsDspWrite(e) || e.status != 0 || e.data_size < 16 || std::string(e.serial) != serial)
                continue;
            const uint32_t key = static_cast<uint32_t>(data[8]) << 24 | static_cast<uint32_t>(data[9]) << 16 |
                                 static_cast<uint32_t>(data[10]) << 8 | data[11];
            gains[key] =
                static_cast<int32_t>(static_cast<uint32_t>(data[12]) | static_cast<uint32_t>(data[13]) << 8 |
                                     static_cast<uint32_t>(data[14]) << 16 | static_cast<uint32_t>(data[15]) << 24);
        }
        return gains;
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.model);
        const size_t index = consoles.size();
        const std::string scenario = std::string(R"({"devices": [{"model": ")") + entry.model + R"(", "serial": ")" +
                                     entry.first + R"("}, {"model": ")" + entry.model + R"(", "serial": ")" +
                                     entry.second + R"("}]})";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        StartConsole({"--serial", entry.first});
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no interface";
        ASSERT_TRUE(NavDspQuiet());
        const auto name = [&] {
            return x.Pixels(window, kNavPresetNameLeft, kNavToolbarY - 8, kNavPresetNameRight - kNavPresetNameLeft, 16);
        };
        const auto settledName = [&] { return NavSettled(name); };
        const std::vector<long> clean = settledName();
        const std::map<uint32_t, int32_t> opened = mixOf(entry.first, 0);

        // The drag on the first unit: its crosspoint and its mark.
        uint32_t mark = qcsim_log_count();
        x.Drag(window, kNavMix1InLevelX, kNavMix1InLevelY, kNavMix1InLevelX - 20, kNavMix1InLevelY, 10);
        ASSERT_TRUE(WaitUntil([&] { return name() != clean; }, 10s)) << "no unsaved mark";
        ASSERT_TRUE(NavDspQuiet());
        const std::vector<long> marked = settledName();
        const std::map<uint32_t, int32_t> dragged = mixOf(entry.first, mark);
        ASSERT_FALSE(dragged.empty()) << "the drag wrote nothing";
        // The arriving unit ends with the gains it was given at its own opening (the model's
        // defaults, which the first unit had before its drag), never the dragged ones.
        const auto arrivedAsItsOwn = [&](const char* way, uint32_t since) {
            SCOPED_TRACE(way);
            ASSERT_TRUE(NavDspQuiet());
            const std::map<uint32_t, int32_t> got = mixOf(entry.second, since);
            for (const auto& [crosspoint, gain] : dragged)
            {
                const auto written = got.find(crosspoint);
                if (written == got.end())
                    continue;
                const auto own = opened.find(crosspoint);
                EXPECT_NE(written->second, gain) << "the second unit got the first one's drag";
                if (own != opened.end())
                {
                    EXPECT_EQ(written->second, own->second) << "crosspoint " << crosspoint;
                }
            }
            EXPECT_TRUE(WaitUntil([&] { return name() == clean; }, 20s))
                << (name() == marked ? "the first unit's mark is shown" : "the name is not the unmarked default");
        };

        // The settings' unit list (by serial: the first unit first).
        const auto pick = [&](int downs) {
            x.Key(window, "comma", true);
            EXPECT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
            const std::vector<Window> known = x.OverrideRedirectWindows();
            EXPECT_NE(x.ClickForMenu(window, kNavDeviceSelectionX, kNavDeviceSelectionY, known), 0u) << "no unit list";
            for (int i = 0; i < downs; ++i)
                x.Key(window, "Down");
            x.Key(window, "Return");
            EXPECT_TRUE(WaitUntil([&] { return !SettingsShown(window); }, 20s)) << "the settings stay";
        };
        mark = qcsim_log_count();
        pick(2);
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "no interface";
        ASSERT_NO_FATAL_FAILURE(arrivedAsItsOwn("by the settings' list", mark));
        // A whole-unit save of it holds its own mix: MIX 1's IN 1 where the model's default has it.
        {
            const auto level = [](const std::string& text) {
                const std::string key = "SLS_Input_Level_0_0\n";
                const size_t at = text.find(key);
                return at == std::string::npos
                           ? -1.0
                           : std::atof(text.substr(at + key.size(), text.find('\n', at + key.size()) - at - key.size())
                                           .c_str());
            };
            std::string model = entry.model;
            std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
            const std::string saved = (root / ("second." + model + "p")).string();
            const std::string saveLog = (root / "save.log").string();
            Child save({QC_CONSOLE_PROGRAM, "--preset-save", saved}, saveLog);
            ASSERT_EQ(save.WaitFor(60s), 0) << ReadText(saveLog);
            const std::string factory =
                ReadText((fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp").string());
            ASSERT_GE(level(factory), 0.0);
            EXPECT_NEAR(level(ReadText(saved)), level(factory), 1e-5) << "the save holds another mix";
        }
        pick(1);
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "no interface";
        EXPECT_TRUE(WaitUntil([&] { return name() == marked; }, 20s)) << "the first unit's mark is gone";
        ASSERT_TRUE(NavDspQuiet());
        for (const auto& [crosspoint, gain] : dragged)
            EXPECT_EQ(mixOf(entry.first, 0)[crosspoint], gain) << "the first unit lost its drag";

        // The first unit unplugged, the second chosen on the "No Device" panel.
        ASSERT_EQ(qcsim_unplug(entry.first), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        ASSERT_NE(x.ClickForMenu(window, kNavNoDeviceSelectionX, kNavNoDeviceSelectionY, menus), 0u)
            << "the panel offers no unit";
        mark = qcsim_log_count();
        x.Key(window, "Down");
        x.Key(window, "Return");
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the second does not show";
        ASSERT_NO_FATAL_FAILURE(arrivedAsItsOwn("from the \"No Device\" panel", mark));
        ASSERT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended\n" << ConsoleOutput(index);
        ASSERT_EQ(::kill(consoles.back()->Pid(), SIGTERM), 0);
        const int status = consoles.back()->WaitFor(60s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput(index);
    }
}

// The name popups of the preset toolbar, centred in the unit's area: their CANCEL.
constexpr int kNavPopupCancelX = 500, kNavPopupCancelY = 383;

// The preset menu's name popups take the keys once the window has its focus back from the
// menu, and New and Rename can be left with CANCEL.
TEST_F(ConsoleNavigationTest, PresetNamePopupsTakeTheKeysAndCanBeCancelled)
{
    // Under a window manager, which gives the window its focus back after a menu.
    const std::string displayName = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox.log").string(), displayName, 30s);
    ASSERT_NE(manager, nullptr) << ReadText((root / "openbox.log").string());
    StartConsole({"--serial", kNavQl1});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL1 interface";
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    const auto popupShown = [&] { return NavIsDarkened(x.PixelAt(window, kNavQuietX, kNavQuietY), kNavPanelColour); };
    // The preset menu's item "downs" Down presses from its top: 1 New, 2 Save, 6 Rename.
    const auto menuItem = [&](int downs) {
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        EXPECT_NE(x.ClickForMenu(window, kNavPresetMenuX, kNavToolbarY, menus), 0u) << "no preset menu";
        for (int i = 0; i < downs; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        return WaitUntil(popupShown, 10s);
    };
    // The window has its focus back from the menu, and the popup's field the keys, once the
    // console says so (typed before, on a slow machine, they reach the view).
    const auto fieldTakesKeys = [&] {
        return WaitUntil([&] { return ConsoleOutput().find(" takes the keys") != std::string::npos; }, 30s);
    };
    const auto type = [&](const char* text) {
        for (const char* c = text; *c != '\0'; ++c)
        {
            const char key[2] = {*c, '\0'};
            x.Key(window, key);
        }
        x.Key(window, "Return");
    };

    // "Save" of the factory preset asks for a name, and its field takes the keys.
    ASSERT_TRUE(menuItem(2)) << "no save popup";
    ASSERT_TRUE(fieldTakesKeys()) << "the save popup's field never takes the keys\n" << ConsoleOutput();
    type("mine");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "mine.qlp"); }, 30s))
        << "the typed name was not saved\n"
        << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s));

    // New and Rename close with CANCEL, changing nothing.
    for (const int downs : {6, 1})
    {
        SCOPED_TRACE(downs);
        ASSERT_TRUE(menuItem(downs)) << "no popup";
        x.Click(window, kNavPopupCancelX, kNavPopupCancelY);
        EXPECT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s)) << "CANCEL left the popup open";
    }
    EXPECT_TRUE(fs::exists(userPresets / "mine.qlp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(userPresets), fs::directory_iterator()), 1);

    // "Save Preset As" open holds back the switch a second start asks for: the popup and what
    // is typed into it stay, and the switch follows once the name is saved.
    const auto keysTaken = [&] {
        const std::string output = ConsoleOutput();
        size_t count = 0;
        for (size_t at = output.find(" takes the keys"); at != std::string::npos;
             at = output.find(" takes the keys", at + 1))
            ++count;
        return count;
    };
    const size_t taken = keysTaken();
    ASSERT_TRUE(menuItem(3)) << "no save-as popup";
    ASSERT_TRUE(WaitUntil([&] { return keysTaken() > taken; }, 30s)) << ConsoleOutput();
    const std::string secondLog = (root / "second.log").string();
    Child second({QC_CONSOLE_PROGRAM, "--serial", kNavQl4}, secondLog);
    ASSERT_TRUE(WaitUntil(
        [&] { return ConsoleOutput().find("A switch to another unit waits for the open dialog") != std::string::npos; },
        30s))
        << ConsoleOutput();
    EXPECT_TRUE(popupShown()) << "the popup went with the switch";
    type("kept");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "kept.qlp"); }, 30s))
        << "the name typed behind the switch was not saved\n"
        << ConsoleOutput();
    EXPECT_EQ(second.WaitFor(60s), 0) << ReadText(secondLog);

    // Its unit unplugged under an open "Save Preset As": the popup goes with the unit (it took the
    // keys under the away page, and a name typed there was saved unseen), and does not come back
    // with it.
    Child back({QC_CONSOLE_PROGRAM, "--serial", kNavQl1}, secondLog);
    ASSERT_EQ(back.WaitFor(60s), 0) << ReadText(secondLog);
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL1 interface";
    const size_t takenAgain = keysTaken();
    ASSERT_TRUE(menuItem(3)) << "no save-as popup";
    ASSERT_TRUE(WaitUntil([&] { return keysTaken() > takenAgain; }, 30s)) << ConsoleOutput();
    ASSERT_EQ(qcsim_unplug(kNavQl1), QCSIM_OK);
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("Away page:") != std::string::npos; }, 30s))
        << ConsoleOutput();
    // On the screen, undarkened, before the unit is back: the unit's page seen after it is a
    // frame drawn since, not the last one before the unplug.
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s))
        << "no \"No Device\" panel, or the popup darkens it\n"
        << ConsoleOutput();
    ASSERT_EQ(qcsim_plug(kNavQl1), QCSIM_OK);
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no QL1 interface\n"
                                                                                              << ConsoleOutput();
    // The page is drawn over the away page in more than one frame: one that came back would stay.
    EXPECT_TRUE(WaitUntil([&] { return !popupShown(); }, 20s)) << "the popup stayed open for the unit that left\n"
                                                               << ConsoleOutput();
}

// Whatever is open on a small unit's page when a second start switches to another unit ends
// with that page: the MIX PRESETS menu, the preset list, the settings' unit list, the message
// that a factory preset cannot be deleted and the question before a user's preset is deleted.
// None stays over the next unit, and the question's answer is not taken (the preset stays).
TEST_F(ConsoleNavigationTest, WhatIsOpenOnASmallUnitsPageEndsWithItAtASwitch)
{
    constexpr const char* kOther = "QL1X240007";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"},
                                          {"model": "QL1", "serial": "QL1X240007"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    fs::create_directories(userPresets);
    const fs::path pod = userPresets / "Pod2.qlp";
    std::ofstream(pod) << ReadText((fs::path(QC_PROGRAM_RESOURCE_DIR) / "preset/Factory/Default.qlp").string());
    StartConsole({"--serial", kNavQl1});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const auto popupShown = [&] { return NavIsDarkened(x.PixelAt(window, kNavQuietX, kNavQuietY), kNavPanelColour); };
    const auto listShown = [&] {
        return NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavFirstEntryY), kNavAccentColour) ||
               NavSameColour(x.PixelAt(window, kNavEntryEdgeX, kNavSecondEntryY), kNavAccentColour);
    };
    const auto switchTo = [&](const char* serial) {
        const std::string log = (root / "second.log").string();
        Child second({QC_CONSOLE_PROGRAM, "--serial", serial}, log);
        EXPECT_EQ(second.WaitFor(60s), 0) << ReadText(log);
    };
    // The unit whose page is shown, by the last state read the log has.
    const auto shown = [&] {
        for (uint32_t i = qcsim_log_count(); i-- > 0;)
        {
            qcsim_log_entry e{};
            if (qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK && e.direction == QCSIM_DIR_IN)
                return std::string(e.serial);
        }
        return std::string();
    };
    const auto menuItem = [&](int downs) {
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        EXPECT_NE(x.ClickForMenu(window, kNavPresetMenuX, kNavToolbarY, menus), 0u) << "no preset menu";
        for (int i = 0; i < downs; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        return WaitUntil(popupShown, 10s);
    };
    std::vector<Window> menus;
    const struct
    {
        const char* what;
        std::function<bool()> open; // true once it shows
        std::function<bool()> open_now;
    } kinds[] = {
        {"the MIX PRESETS menu",
         [&] {
             menus = x.OverrideRedirectWindows();
             return x.ClickForMenu(window, kNavPresetMenuX, kNavToolbarY, menus) != 0;
         },
         [&] { return x.NewMenu(menus) != 0; }},
        {"the preset list",
         [&] {
             x.Click(window, kNavPresetNameX, kNavToolbarY);
             return WaitUntil(listShown, 10s);
         },
         listShown},
        {"the settings' unit list",
         [&] {
             x.Key(window, "comma", true);
             if (!WaitUntil([&] { return SettingsShown(window); }, 10s))
                 return false;
             menus = x.OverrideRedirectWindows();
             return x.ClickForMenu(window, kNavDeviceSelectionX, kNavDeviceSelectionY, menus) != 0;
         },
         [&] { return x.NewMenu(menus) != 0; }},
        {"the factory preset's message", [&] { return menuItem(7); }, popupShown},
        {"the question before a delete",
         [&] {
             x.Click(window, kNavPresetNameX, kNavToolbarY);
             if (!WaitUntil(listShown, 10s))
                 return false;
             x.Click(window, kNavPresetNameX, kNavSecondEntryY); // "Pod2"
             return WaitUntil([&] { return !listShown(); }, 10s) && NavDspQuiet() && menuItem(7);
         },
         popupShown},
    };
    const char* serials[] = {kNavQl1, kOther};
    size_t at = 0;
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, kNavStartLimit)) << "no interface";
        ASSERT_TRUE(WaitUntil([&] { return shown() == serials[at]; }, 20s)) << shown();
        ASSERT_TRUE(NavDspQuiet());
        ASSERT_TRUE(kind.open()) << "it does not open";
        at = 1 - at;
        switchTo(serials[at]);
        EXPECT_TRUE(WaitUntil([&] { return shown() == serials[at]; }, 20s)) << "the switch did not follow";
        EXPECT_TRUE(WaitUntil([&] { return !kind.open_now(); }, 20s)) << "it stays over the next unit";
        EXPECT_EQ(consoles.back()->WaitFor(0ms), -1) << "the console ended\n" << ConsoleOutput();
    }
    EXPECT_TRUE(fs::exists(pod)) << "the question's preset was deleted";
}

// The QL4's output meters: columns through the left meters of OUT 1-2 and LOOPBACK, the state
// word of the loopback's source and a raw meter level of about -6 dB.
constexpr int kNavOut12MeterX = 303, kNavLoopbackMeterX = 543, kNavMeterTop = 430, kNavMeterBottom = 634;
constexpr uint32_t kNavLoopbackSourceWord = 90;
constexpr int32_t kNavHalfScaleMeter = 0x40000000;
constexpr long kNavMeterTrackColour = 0x0E1013;

// The LOOPBACK meter shows the source the loopback takes: a USB playback pair, or the main
// mix as OUT 1-2 shows it.
TEST_F(ConsoleNavigationTest, TheLoopbackMeterShowsItsSource)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    for (uint32_t meter = 0; meter < 16; ++meter)
        ASSERT_EQ(qcsim_set_meter(kNavQl4, meter, 0), QCSIM_OK) << qcsim_last_error();
    // Lit pixels of a meter's column.
    const auto lit = [&](int x0) {
        int count = 0;
        for (int y = kNavMeterTop; y <= kNavMeterBottom; ++y)
            count += NavSameColour(x.PixelAt(window, x0, y), kNavMeterTrackColour) ? 0 : 1;
        return count;
    };
    const auto pin = [&](std::initializer_list<uint32_t> meters, int32_t raw) {
        for (const uint32_t meter : meters)
            ASSERT_EQ(qcsim_set_meter(kNavQl4, meter, raw), QCSIM_OK) << qcsim_last_error();
    };

    // USB 1-2 (meters 4 and 5) as the source.
    ASSERT_EQ(qcsim_set_state_word(kNavQl4, kNavLoopbackSourceWord, 0), QCSIM_OK) << qcsim_last_error();
    pin({4, 5}, kNavHalfScaleMeter);
    EXPECT_TRUE(WaitUntil([&] { return lit(kNavLoopbackMeterX) > 20; }, 10s)) << "USB 1-2 plays, the meter is empty";
    pin({4, 5}, 0);
    EXPECT_TRUE(WaitUntil([&] { return lit(kNavLoopbackMeterX) < 3; }, 10s)) << "USB 1-2 is silent, the meter is not";

    // The main mix (meters 10 and 11, which OUT 1-2 shows too) as the source.
    ASSERT_EQ(qcsim_set_state_word(kNavQl4, kNavLoopbackSourceWord, 1), QCSIM_OK) << qcsim_last_error();
    pin({10, 11}, kNavHalfScaleMeter);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const int out = lit(kNavOut12MeterX);
            return out > 20 && std::abs(lit(kNavLoopbackMeterX) - out) <= 2;
        },
        10s))
        << "LOOPBACK " << lit(kNavLoopbackMeterX) << " px, OUT 1-2 " << lit(kNavOut12MeterX) << " px";
}

// OUT 1-2's left meter keeps a line at its peak after the level has gone, then lets it fall.
TEST_F(ConsoleNavigationTest, TheOutputMeterHoldsItsPeak)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    for (uint32_t meter = 0; meter < 16; ++meter)
        ASSERT_EQ(qcsim_set_meter(kNavQl4, meter, 0), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kNavQl4, kNavLoopbackSourceWord, 1), QCSIM_OK) << qcsim_last_error();
    // The lit rows of the meter's column, top to bottom.
    const auto litRows = [&] {
        std::vector<int> rows;
        const std::vector<long> column =
            x.Pixels(window, kNavOut12MeterX, kNavMeterTop, 1, kNavMeterBottom - kNavMeterTop + 1);
        for (size_t i = 0; i < column.size(); ++i)
            if (!NavSameColour(column[i], kNavMeterTrackColour))
                rows.push_back(kNavMeterTop + static_cast<int>(i));
        return rows;
    };
    // Whatever the start showed, peak lines too, gone first.
    ASSERT_TRUE(WaitUntil([&] { return litRows().empty(); }, 10s)) << "the silent meter stays lit";
    // The line holds for 1.5 s only; a machine so loaded that the console paints no frame in
    // that time misses it, so the level is raised and dropped again, three times at most.
    bool held = false;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !held; ++attempt)
    {
        ASSERT_TRUE(WaitUntil([&] { return litRows().empty(); }, 10s)) << "the meter does not go silent";
        ASSERT_EQ(qcsim_set_meter(kNavQl4, 10, kNavHalfScaleMeter), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitUntil([&] { return litRows().size() > 20; }, 10s)) << "the meter shows no level";
        // The bar rises over a few frames: its top is taken once several reads in a row agree.
        int top = litRows().front();
        int sameReads = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<int> rows = litRows();
                const int now = rows.empty() ? top : rows.front();
                sameReads = now == top ? sameReads + 1 : 0;
                top = now;
                return sameReads >= 5;
            },
            10s));

        ASSERT_EQ(qcsim_set_meter(kNavQl4, 10, 0), QCSIM_OK) << qcsim_last_error();
        // A thin line left at the bar's top (or above it, when the bar was still rising as its
        // top was read), with the falling bar or nothing below it after a gap.
        const auto onlyThePeak = [&] {
            const std::vector<int> rows = litRows();
            if (rows.empty() || rows.front() > top + 3)
                return false;
            for (size_t i = 0; i + 1 < rows.size() && i < 4; ++i)
                if (rows[i + 1] - rows[i] > 3)
                    return true;
            return rows.size() <= 4;
        };
        held = WaitUntil(onlyThePeak, 3s);
        seen += " attempt " + std::to_string(attempt + 1) + ": top " + std::to_string(top) + ", then " +
                std::to_string(litRows().size()) + " lit rows;";
    }
    EXPECT_TRUE(held) << "no peak line:" << seen;
    EXPECT_TRUE(WaitUntil([&] { return litRows().empty(); }, 10s)) << "the peak line stays";
}

// OUT 1-2's dB scale, left of its meter: a label per mark from 0 down to -48, each a band of
// text rows apart from the next.
TEST_F(ConsoleNavigationTest, TheOutputMetersHaveADbScale)
{
    constexpr int kScaleLeft = 282, kScaleWidth = 13;
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const auto labels = [&] {
        const int height = kNavMeterBottom - kNavMeterTop + 1;
        const std::vector<long> pixels = x.Pixels(window, kScaleLeft, kNavMeterTop - 4, kScaleWidth, height + 8);
        int bands = 0;
        bool inBand = false;
        for (int r = 0; r < height + 8 && !pixels.empty(); ++r)
        {
            bool ink = false;
            for (int c = 0; c < kScaleWidth; ++c)
                ink = ink || ((pixels[static_cast<size_t>(r * kScaleWidth + c)] >> 8) & 0xFF) > 0x50;
            bands += ink && !inBand ? 1 : 0;
            inBand = ink;
        }
        return bands;
    };
    EXPECT_TRUE(WaitUntil([&] { return labels() == 5; }, 10s)) << labels() << " labels beside OUT 1-2";
}

} // namespace

// The window opens where the user left it, as long as it fits on a screen there; the position
// is kept in a file of its own beside the preferences.
TEST_F(ConsoleNavigationTest, TheWindowOpensWhereItWasLeft)
{
    const std::string displayName = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox.log").string(), displayName, 30s);
    ASSERT_NE(manager, nullptr) << ReadText((root / "openbox.log").string());
    const fs::path placement = root / "config/Tarvel/Quillet Console/window.json";
    const auto origin = [&](Window window) {
        std::pair<int, int> at{-1, -1};
        x.Origin(window, at.first, at.second);
        return at;
    };
    const auto quit = [&] {
        Child& console = *consoles.back();
        kill(console.Pid(), SIGTERM);
        return console.WaitFor(30s) != -1;
    };
    const auto near = [](std::pair<int, int> a, std::pair<int, int> b) {
        return std::abs(a.first - b.first) <= 2 && std::abs(a.second - b.second) <= 2;
    };

    Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const std::pair<int, int> centred = origin(window);
    // A move asked for while the window manager is still taking the new window in is lost
    // (it places the window itself): asked again, as a user drags again.
    bool movedAway = false;
    for (int attempt = 0; attempt < 3 && !movedAway; ++attempt)
    {
        x.Move(window, 120, 90);
        movedAway = WaitUntil([&] { return origin(window) != centred; }, 10s);
    }
    ASSERT_TRUE(movedAway) << "the window did not move";
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::pair<int, int> now = origin(window);
            std::this_thread::sleep_for(200ms);
            return origin(window) == now;
        },
        10s));
    const std::pair<int, int> moved = origin(window);
    ASSERT_TRUE(quit()) << "the console did not end on SIGTERM";
    ASSERT_TRUE(fs::exists(placement)) << "the position was not kept";

    window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput(1);
    EXPECT_TRUE(WaitUntil([&] { return near(origin(window), moved); }, 10s))
        << origin(window).first << "," << origin(window).second << " instead of " << moved.first << "," << moved.second
        << "; kept: " << ReadText(placement.string()) << "\n"
        << ConsoleOutput(0) << "\n--\n"
        << ConsoleOutput(1);
    ASSERT_TRUE(quit());

    // Off every screen (a screen unplugged since), or not understood: centred.
    for (const char* kept : {R"({"x": 5000, "y": 4000})", "not json"})
    {
        SCOPED_TRACE(kept);
        std::ofstream(placement) << kept;
        window = StartOnTheQl4();
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(WaitUntil([&] { return near(origin(window), centred); }, 10s))
            << origin(window).first << "," << origin(window).second << " instead of " << centred.first << ","
            << centred.second;
        ASSERT_TRUE(quit());
        if (kept[0] == '{')
        {
            EXPECT_NE(ConsoleOutput(consoles.size() - 1)
                          .find("The saved window position is off the screens; the window opens centred."),
                      std::string::npos)
                << ConsoleOutput(consoles.size() - 1);
        }
    }
}

namespace
{

bool NavIsCall(const qcsim_log_entry& entry, const char* call, const char* serial)
{
    return std::string(entry.call) == call && std::string(entry.serial) == serial;
}

// The shown QL4 polled for a while after the log's entry mark (its meters, about 25 times a
// second): what a plug or unplug just before leads to has been done.
bool SeenAgain(uint32_t mark)
{
    return WaitUntil(
        [&] {
            return NavRequests(mark, [](const qcsim_log_entry& e) {
                       return std::string(e.serial) == kNavQl4;
                   }).size() >= 100;
        },
        30s);
}

} // namespace

// The shown unit unplugged and plugged again, over and over, with another unit beside: each
// time the panel's list opens and chooses; a Ctrl + "," pressed while the only unit was away
// opens nothing when it comes back.
TEST_F(ConsoleNavigationTest, ThePickerWorksAfterEveryUnplugAndAnAwayShortcutIsForgotten)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s))
            << "no \"No Device\" panel " << std::hex << x.PixelAt(window, kNavMuteX, kNavMuteY) << "\n"
            << ConsoleOutput();
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        ASSERT_NE(x.ClickForMenu(window, kNavNoDeviceSelectionX, kNavNoDeviceSelectionY, menus), 0u)
            << "the panel's list does not open\n"
            << ConsoleOutput();
        x.Key(window, "Down");
        x.Key(window, "Return");
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavStripColour, 20s)) << "the QL1 does not show";
        ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavPanelColour, 20s));
        ASSERT_EQ(qcsim_plug(kNavQl4), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavAccentColour, 20s)) << "no flash";
        // Back to the QL4 through the settings' list, for the next round.
        x.Key(window, "comma", true);
        ASSERT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
        const std::vector<Window> known = x.OverrideRedirectWindows();
        ASSERT_NE(x.ClickForMenu(window, kNavDeviceSelectionX, kNavDeviceSelectionY, known), 0u) << "no unit list";
        x.Key(window, "Down"); // the QL4, first in the list
        x.Key(window, "Return");
        ASSERT_TRUE(WaitUntil([&] { return !SettingsShown(window); }, 20s)) << "the settings stay";
        ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavButtonColour, 20s)) << "the QL4 does not show";
    }

    // The only unit away: Ctrl + "," then, and the unit back.
    ASSERT_EQ(qcsim_unplug(kNavQl1), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(SeenAgain(qcsim_log_count()));
    ASSERT_EQ(qcsim_unplug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavMuteY, kNavBackgroundColour, 20s)) << "no \"No Device\" panel";
    x.Key(window, "comma", true);
    ASSERT_EQ(qcsim_plug(kNavQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavMuteX, kNavSoloY, kNavButtonColour, 20s)) << "the QL4 does not come back";
    EXPECT_FALSE(WaitUntil([&] { return SettingsShown(window); }, 3s)) << "the settings opened by themselves";
}

// A unit plugged in or unplugged leaves the other open units alone: the QL1 beside the shown
// QL4 is neither closed nor opened again, and its DSP mixer is not written.
TEST_F(ConsoleNavigationTest, PluggingOneUnitLeavesTheOthersAlone)
{
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavPanelColour, 20s));
    const uint32_t mark = qcsim_log_count();
    ASSERT_EQ(qcsim_add_device(R"({"model": "QL2", "serial": "QL2X240002"})"), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kNavToolbarQuietX, kNavToolbarQuietY, kNavAccentColour, 20s)) << "no flash";
    ASSERT_TRUE(SeenAgain(mark));
    ASSERT_EQ(qcsim_unplug("QL2X240002"), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(SeenAgain(qcsim_log_count()));
    EXPECT_TRUE(
        NavRequests(mark, [&](const qcsim_log_entry& e) { return NavIsCall(e, "SetDspProperty", kNavQl1); }).empty())
        << "the QL1's mixer was written\n"
        << ConsoleOutput();
    // The handles the console held on the QL1 before are not closed (a look at the units
    // opens and closes handles of its own).
    std::set<uint32_t> held;
    for (uint32_t i = 0; i < mark; ++i)
    {
        qcsim_log_entry e{};
        if (qcsim_log_get(i, &e, nullptr, 0) != QCSIM_OK || std::string(e.serial) != kNavQl1)
            continue;
        if (std::string(e.call) == "OpenDeviceByIndex")
            held.insert(e.handle);
        else if (std::string(e.call) == "CloseDevice")
            held.erase(e.handle);
    }
    ASSERT_FALSE(held.empty());
    for (const qcsim_log_entry& e :
         NavRequests(mark, [&](const qcsim_log_entry& entry) { return NavIsCall(entry, "CloseDevice", kNavQl1); }))
        EXPECT_EQ(held.count(e.handle), 0u) << "the QL1 was closed\n" << ConsoleOutput();
    EXPECT_EQ(ConsoleOutput().find("Reindexing device"), std::string::npos) << ConsoleOutput();
    EXPECT_TRUE(NavSameColour(x.PixelAt(window, kNavMuteX, kNavSoloY), kNavButtonColour)) << "the QL4 gave way";
}

namespace
{

// The voluntary context switches so far of the process's thread of that name (each one time
// the thread went to sleep: their growth over a while counts its wake-ups); -1 when there is
// no such thread.
long NavThreadSwitches(pid_t pid, const std::string& name)
{
    std::error_code ignored;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
    {
        if (ReadText((task.path() / "comm").string()) != name + "\n")
            continue;
        std::istringstream lines(ReadText((task.path() / "status").string()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atol(line.c_str() + line.find(':') + 1);
    }
    return -1;
}

// Asks the window manager to activate the window, as a pager or a task bar does (and
// `xdotool windowactivate`): it is mapped again and raised.
void NavActivate(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

// A console left alone is as quiet after its window was minimised, restored or raised as
// before: the window takes its bounds from the X server again each time, which puts its paint
// timer at the display's rate, and with nothing to paint it must still come back to its resting
// rate. Meters moving, the window minimised (the meters fall silent meanwhile), restored,
// Ctrl+L typed, then raised as a window switcher does: after each, JUCE's timer thread wakes at
// the rate of a console at rest (some 16 times a second), not several hundred times. With
// software painting and with OpenGL.
TEST_F(ConsoleNavigationTest, AfterAMinimiseARestoreAndARaiseTheTimerThreadRests)
{
    ASSERT_NO_FATAL_FAILURE(RunWindowManager());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closer(display, XCloseDisplay);
    // The console names the timers that run when their thread is busy: the line a miss shows.
    std::ofstream(root / "data/Tarvel/Quillet Console/resources/log.conf", std::ios::app) << "timers debug\n";
    const auto viewable = [&](Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    for (const bool software : {true, false})
    {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        consoles.clear();
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kNavTitle).empty(); }, 30s));
        ASSERT_EQ(qcsim_reset(kNavScenario), QCSIM_OK) << qcsim_last_error();
        if (software)
            unsetenv("QC_RENDERER");
        const size_t index = consoles.size();
        const Window window = StartOnTheQl4();
        setenv("QC_RENDERER", "opengl", 1);
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        const pid_t pid = consoles.back()->Pid();
        ASSERT_TRUE(WaitUntil([&] { return NavThreadSwitches(pid, "JUCE Timer") >= 0; }, 30s));

        // Each look counts the thread's wake-ups over a few seconds. A window that was just
        // restored or raised paints at the display's rate for a moment, and then rests; one
        // whose timer stays at the display's rate never gets under the bound (a 100 Hz display:
        // some 300 a second).
        double rate = -1.0;
        const auto rests = [&] {
            return WaitUntil(
                [&] {
                    const long before = NavThreadSwitches(pid, "JUCE Timer");
                    const auto start = std::chrono::steady_clock::now();
                    std::this_thread::sleep_for(4s); // the time the wake-ups are counted over
                    const long after = NavThreadSwitches(pid, "JUCE Timer");
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    rate = before < 0 || after < 0 ? -1.0 : static_cast<double>(after - before) / seconds;
                    return rate >= 0.0 && rate < 100.0;
                },
                40s);
        };

        // The simulator's meters move while the window is minimised, and then fall silent.
        ASSERT_TRUE(WaitUntil(
            [&] {
                XIconifyWindow(display, window, DefaultScreen(display));
                XSync(display, False);
                return WaitUntil([&] { return !viewable(window); }, 5s);
            },
            60s))
            << "not minimised";
        for (uint32_t meter = 0; meter < 16; ++meter)
            ASSERT_EQ(qcsim_set_meter(kNavQl4, meter, 0), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitUntil(
            [&] {
                NavActivate(display, window);
                return WaitUntil([&] { return viewable(window); }, 5s);
            },
            60s))
            << "not restored";
        x.Key(window, "l", true);
        EXPECT_TRUE(rests()) << "after the restore, JUCE's timer thread wakes " << rate << " times a second\n"
                             << ConsoleOutput(index);

        // At rest, a window switcher raises the window: nothing in it changes.
        XRaiseWindow(display, window);
        XSync(display, False);
        EXPECT_TRUE(rests()) << "after a raise, JUCE's timer thread wakes " << rate << " times a second\n"
                             << ConsoleOutput(index);
    }
}

// Escape closes the settings however they were opened and wherever the pointer went in them,
// under a window manager as on a desktop.
TEST_F(ConsoleNavigationTest, EscapeClosesTheSettingsHoweverTheyWereOpened)
{
    ASSERT_NO_FATAL_FAILURE(RunWindowManager());
    const Window window = StartOnTheQl4();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    constexpr int kSampleRateX = 550, kSampleRateY = 248;
    const struct
    {
        const char* label;
        std::function<void()> open;
        std::function<void()> meanwhile;
        int escapes;
    } cases[] = {
        {"by its button", [&] { x.Click(window, kNavSettingsX, kNavTabY); }, [] {}, 1},
        {"by Ctrl+comma while a mute has the keys",
         [&] {
             x.Click(window, kNavMuteX, kNavMuteY);
             x.Click(window, kNavMuteX, kNavMuteY);
             x.Key(window, "comma", true);
         },
         [] {}, 1},
        {"by its button while a mute has the keys",
         [&] {
             x.Click(window, kNavMuteX, kNavMuteY);
             x.Click(window, kNavMuteX, kNavMuteY);
             x.Click(window, kNavSettingsX, kNavTabY);
         },
         [] {}, 1},
        {"by Ctrl+comma, then a click inside", [&] { x.Key(window, "comma", true); },
         [&] { x.Click(window, kNavSettingsInsideX, kNavSettingsInsideY); }, 1},
        {"by its button, then a list opened in it", [&] { x.Click(window, kNavSettingsX, kNavTabY); },
         [&] {
             const std::vector<Window> known = x.OverrideRedirectWindows();
             ASSERT_NE(x.ClickForMenu(window, kSampleRateX, kSampleRateY, known), 0u) << "no list";
             x.Key(window, "Escape");
             ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 10s)) << "the list stays";
         },
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.open();
        ASSERT_TRUE(WaitUntil([&] { return SettingsShown(window); }, 10s)) << "no settings";
        ASSERT_NO_FATAL_FAILURE(c.meanwhile());
        for (int i = 0; i < c.escapes; ++i)
            x.Key(window, "Escape");
        EXPECT_TRUE(WaitUntil([&] { return !SettingsShown(window); }, 10s)) << "the settings stay";
        if (SettingsShown(window))
            x.Click(window, kNavSettingsX, kNavTabY);
    }
}
