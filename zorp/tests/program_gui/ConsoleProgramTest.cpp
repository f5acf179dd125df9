// Quillet Console as a user starts it: the real program over the simulator daemon (one QL4
// and one QL1), with temporary XDG folders, watched and driven through the X server.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <poll.h>
#include <set>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ConsoleProgramFixture.h"
#include "ProgramStartSweep.h"

#include <X11/extensions/Xdamage.h>

namespace
{

using namespace ProgramSupport;

// The pixels (0xRRGGBBAA) of a PNG file; empty when it cannot be read.
std::vector<uint32_t> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

// Asks the console's message server, as the agent does, to switch to a unit; the reply.
std::string AskToSwitch(const std::string& socketPath, const std::string& device)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        std::string device_json;
        for (const char c : device)
        {
            if (c == '"')
                device_json += '\\';
            device_json += c;
        }
        const std::string frame = "source:ZorpAgentClient\nreply:1\nmessage:"
                                  R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" +
                                  device_json + R"("}})";
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
        {
            pollfd wait{fd, POLLIN, 0};
            char buffer[4096];
            if (::poll(&wait, 1, 30000) == 1)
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
namespace fs = std::filesystem;

constexpr const char* kTitle = "Quillet Console";
constexpr const char* kScenario = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
// Start-up includes the first build of the interface; a loaded CI machine is slow.
constexpr auto kStartLimit = 90s;

// Where the QL4 interface puts things, in window pixels at the first size (half the size
// the descriptions give): the main mix's first strip, 4 pixels inside its mute and solo
// buttons and the middle of its fader.
constexpr int kMuteX = 278;
constexpr int kMuteY = 314;
constexpr int kSoloY = 342;
constexpr int kFaderX = 292;
constexpr long kButtonColour = 0x2A2E35;
constexpr long kMuteOnColour = 0xE04848;
constexpr long kStripColour = 0x23272D;      // where the QL1's strip has no solo button
constexpr long kBackgroundColour = 0x15171A; // the "No Device" panel
constexpr uint32_t kMainMixMuteWord = 76;    // bit n: main mix channel n muted
constexpr uint32_t kCueMixMuteWord = 77;     // bit n: cue mix channel n muted
constexpr long kPanelColour = 0x1E2126;
constexpr long kAccentColour = 0x3FA7D6; // a tab that is on
constexpr long kTextColour = 0xE6E8EB;
// The toolbar's MENU button, the tabs and SETTINGS of the QL4 (window pixels at the first size).
constexpr int kMenuX = 952, kMenuY = 24;
// MENU is a button: its menu opens on the click's release.
constexpr auto kMenuOpensOnRelease = XServer::MenuOpensOn::Release;
constexpr int kTabY = 68, kIoTabX = 62, kMainTabX = 180, kCueTabX = 308, kSettingsX = 939;
// The IO page's LED label and list.
constexpr int kLedLabelX = 276, kLedLabelY = 128, kLedListX = 498, kLedListY = 140;
// The IO page's DIRECT USB 1-2 switch.
constexpr int kDirectUsbX = 334, kDirectUsbY = 220;
// Beside the tabs' names, where an active tab shows its colour.
constexpr int kTabEdgeY = 56, kIoTabEdgeX = 20, kMainTabEdgeX = 128;
// Inside the left panel, low down: plain panel colour, darkened while a panel is open over it.
constexpr int kQuietX = 40, kQuietY = 620;
// Inside the settings panel (centred in the unit's area) where it holds nothing, and its
// sample-rate list.
constexpr int kSettingsInsideX = 300, kSettingsInsideY = 480;
constexpr int kSampleRateX = 550, kSampleRateY = 248;
constexpr int kSettingsCloseX = 692, kSettingsCloseY = 210;
// The settings window's notice of what the console cannot keep, below the unit's settings.
constexpr int kFolderNoticeX = 266, kFolderNoticeY = 458, kFolderNoticeWidth = 186, kFolderNoticeHeight = 48;
// Inside the about panel (centred in the window) where it holds nothing.
constexpr int kAboutInsideX = 320, kAboutInsideY = 240;
constexpr int kAboutCloseX = 500, kAboutCloseY = 390;
// Inside the shortcuts panel (centred in the unit's area) where it holds nothing, and its CLOSE.
constexpr int kShortcutsInsideX = 310, kShortcutsInsideY = 218;
constexpr int kShortcutsCloseX = 642, kShortcutsCloseY = 538;

bool SameColour(long a, long b)
{
    return NearColour(a, b);
}

// One simulator daemon for the suite (this process's driver library stays connected to it);
// each test has its own folders and a fresh scenario.
class ConsoleProgramTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemonAsDefault("qc-console-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    // The build's resource folder as the console's ProgramData copy (the product's folder, the
    // one the agent reads too), with a logging configuration that writes the start-up lines
    // to standard output.
    void SetUp() override { SetUpConsoleWorld("qc-console", kLogConfiguration, kScenario); }

    void TearDown() override
    {
        consoles.clear();
        ConsoleProgramFixture::TearDown();
    }

    static constexpr const char* kLogConfiguration =
        "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui info\ngui_event info\nexit info\n";

    Child& StartConsole(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), QC_CONSOLE_PROGRAM);
        const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
        consoles.push_back(std::make_unique<Child>(arguments, output));
        return *consoles.back();
    }

    std::string ConsoleOutput(size_t index = 0) const
    {
        return ReadText((root / ("console" + std::to_string(index) + ".log")).string());
    }

    // Whether a name popup's field takes the keys: the console says so once its window has the
    // focus back from the menu that opened the popup (typed before, on a slow machine, the
    // keys reach the view).
    bool FieldTakesKeys()
    {
        return WaitUntil([&] { return ConsoleOutput().find(" takes the keys") != std::string::npos; }, 30s);
    }

    // What a failed menu click leaves to go on: who has the keyboard, the MENU button's pixel,
    // the popup windows and the console's own lines.
    std::string NoMenu(Window window)
    {
        std::ostringstream text;
        text << "no menu; window " << window << ", focus " << x.FocusedWindow() << ", MENU pixel " << std::hex
             << x.PixelAt(window, kMenuX, kMenuY) << std::dec << ", " << x.OverrideRedirectWindows().size()
             << " popup windows\n"
             << ConsoleOutput();
        return text.str();
    }

    Window WaitForWindow()
    {
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kStartLimit);
        return window;
    }

    // The interface is on screen once this pixel shows its colour.
    bool WaitForColour(Window window, int x0, int y0, long colour, std::chrono::milliseconds limit)
    {
        return WaitUntil([&] { return SameColour(x.PixelAt(window, x0, y0), colour); }, limit);
    }

    std::vector<std::unique_ptr<Child>> consoles;
};

using RequestMatch = std::function<bool(const qcsim_log_entry&)>;

// Calls found with the index and entry of each request of the log from entry first on that
// matches.
void ForEachRequest(uint32_t first, const RequestMatch& match,
                    const std::function<void(uint32_t, const qcsim_log_entry&)>& found)
{
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = first; i < count; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && match(entry))
            found(i, entry);
    }
}

// Requests of the log from entry first on that match.
std::vector<qcsim_log_entry> Requests(uint32_t first, const RequestMatch& match)
{
    std::vector<qcsim_log_entry> found;
    ForEachRequest(first, match, [&](uint32_t, const qcsim_log_entry& entry) { found.push_back(entry); });
    return found;
}

// Indices of the log entries from first on that match.
std::vector<uint32_t> RequestIndices(uint32_t first, const RequestMatch& match)
{
    std::vector<uint32_t> found;
    ForEachRequest(first, match, [&](uint32_t index, const qcsim_log_entry&) { found.push_back(index); });
    return found;
}

bool IsFieldWrite(const qcsim_log_entry& entry)
{
    return entry.request == 0x22 && entry.direction == QCSIM_DIR_OUT;
}

// Waits until no request that matches has come for the quiet time, so late writes of an
// earlier gesture cannot be taken for those of the next one on a busy machine.
bool WaitForQuiet(const std::function<bool(const qcsim_log_entry&)>& match, std::chrono::milliseconds quiet = 600ms,
                  std::chrono::milliseconds limit = 15s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    size_t seen = Requests(0, match).size();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(50ms);
        const size_t now = Requests(0, match).size();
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

bool IsDarkened(long colour, long original)
{
    return colour >= 0 && !SameColour(colour, original) && (colour & 0xFF) < (original & 0xFF);
}

// The horizontal contrast of an area: the sum of the differences between neighbouring pixels'
// green levels, which a blurred text lowers.
long Contrast(const std::vector<long>& pixels, int width)
{
    long sum = 0;
    for (size_t i = 1; i < pixels.size(); ++i)
        if (i % static_cast<size_t>(width) != 0)
            sum += std::abs(((pixels[i] >> 8) & 0xFF) - ((pixels[i - 1] >> 8) & 0xFF));
    return sum;
}

TEST_F(ConsoleProgramTest, WindowShowsOnceAndASecondStartLeaves)
{
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // Once shown, its size hints say which sizes it takes: from 1000 x 648 up, at that aspect.
    EXPECT_TRUE(WaitUntil([&] { return x.SizeHints(window).find(" aspect 1000:648") != std::string::npos; }, 10s))
        << x.SizeHints(window);
    EXPECT_EQ(x.SizeHints(window).rfind("min 1000x648 ", 0), 0u) << x.SizeHints(window);
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    const std::string output = ConsoleOutput();
    EXPECT_LT(output.find("ZORP Window Initialization."), output.find("App Initialise done."));

    // A second start of the same user ends at once, without a window, and leaves the first be.
    Child& second = StartConsole({"--settings"});
    const int status = second.WaitFor(30s);
    ASSERT_NE(status, -1) << "the second console keeps running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the first console ended";

    // A picture asked for beside it: none can be taken, which the start says, and fails.
    const fs::path picture = root / "beside.png";
    const size_t pictureIndex = consoles.size();
    Child& snapshot = StartConsole({"--screenshot", picture.string()});
    const int snapshotStatus = snapshot.WaitFor(30s);
    ASSERT_NE(snapshotStatus, -1) << "the start with --screenshot keeps running";
    EXPECT_TRUE(WIFEXITED(snapshotStatus) && WEXITSTATUS(snapshotStatus) == 1) << snapshotStatus;
    EXPECT_NE(ConsoleOutput(pictureIndex).find("no picture written: a console of this user runs already"),
              std::string::npos)
        << ConsoleOutput(pictureIndex);
    EXPECT_FALSE(fs::exists(picture));

    // A start on another X server of the user cannot show the window there: it says where the
    // console runs and fails, and opens no window on either display.
    const std::string serverLog = (root / "xvfb-other.log").string();
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, serverLog);
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
        << ReadText(serverLog);
    const std::string here = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    const size_t index = consoles.size();
    Child& elsewhere = StartConsole();
    setenv("DISPLAY", here.c_str(), 1);
    const int otherStatus = elsewhere.WaitFor(30s);
    ASSERT_NE(otherStatus, -1) << "the start on another display keeps running";
    EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 1) << otherStatus;
    EXPECT_NE(ConsoleOutput(index).find("already runs on display " + here + ", not on :" + number), std::string::npos)
        << ConsoleOutput(index);
    EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the first console ended";
}

// Where the instance lock cannot be made (the runtime folder's Tarvel/ is a link, or another
// user's), a second start finds the running console among the user's processes and opens no
// second window on the same unit.
TEST_F(ConsoleProgramTest, WithoutTheInstanceLockASecondStartOpensNoSecondWindow)
{
    const fs::path run = root / "run-linked";
    fs::create_directories(root / "elsewhere");
    fs::create_directories(run);
    for (const fs::path& folder : {run, root / "elsewhere"})
        fs::permissions(folder, fs::perms::owner_all);
    fs::create_directory_symlink(root / "elsewhere", run / "Tarvel");
    const std::string previous = std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    Child* second = window != 0 ? &StartConsole() : nullptr;
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const int status = second->WaitFor(30s);
    ASSERT_NE(status, -1) << "a second console runs beside the first\n" << ConsoleOutput(1);
    EXPECT_NE(ConsoleOutput(1).find("a console of this user runs already"), std::string::npos) << ConsoleOutput(1);
    EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the first console ended";
}

// The agent started first holds the message socket; each console that starts takes it, so a
// second start with --serial switches the unit on screen and --settings opens the panel, for
// the first console and for one started after it (the agent has held the socket between).
TEST_F(ConsoleProgramTest, ASecondStartReachesEachConsoleAfterTheAgentHeldTheSocket)
{
    const fs::path socket = daemon->Runtime() / "Tarvel/Tarvel.ZorpServer";
    const auto served = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return connected;
    };
    ASSERT_FALSE(served()) << "a program of an earlier test serves " << socket;
    Child agent({(BinaryDir() / "bin/quillet-console-agent").string()}, (root / "agent.log").string());
    ASSERT_TRUE(agent.Started());
    ASSERT_TRUE(WaitUntil(served, 30s)) << "the agent does not serve " << socket << "\n"
                                        << ReadText((root / "agent.log").string());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "the first console" : "a console started after the first ended");
        const size_t index = consoles.size();
        Child& console = StartConsole({"--serial", "QL4X240117"});
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kButtonColour, kStartLimit)) << "no QL4 interface\n"
                                                                                       << ConsoleOutput(index);
        // The console has its socket once it shows the unit; a second start asks it, for the
        // other unit with its settings open (which the switch to its interface keeps open).
        Child& second = StartConsole({"--serial", "QL1X240001", "--settings"});
        const int status = second.WaitFor(30s);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ConsoleOutput(index + 1).find("did not answer"), std::string::npos) << ConsoleOutput(index + 1);
        EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 20s))
            << "--serial with --settings opened no settings";
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the settings stay";
        EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, 20s)) << "the second start switched nothing";

        Child& third = StartConsole({"--settings"});
        const int settingsStatus = third.WaitFor(30s);
        ASSERT_TRUE(settingsStatus != -1 && WIFEXITED(settingsStatus) && WEXITSTATUS(settingsStatus) == 0)
            << settingsStatus << "\n"
            << ConsoleOutput(index + 2);
        EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 20s))
            << "--settings opened nothing";

        // The console ends; the agent takes the socket again.
        kill(console.Pid(), SIGTERM);
        const int ended = console.WaitFor(30s);
        ASSERT_TRUE(ended != -1 && WIFEXITED(ended)) << ended;
        EXPECT_TRUE(WaitUntil(served, 20s)) << "the agent did not take the socket again\n"
                                            << ReadText((root / "agent.log").string());
        EXPECT_EQ(agent.WaitFor(0ms), -1) << "the agent ended";
    }
    kill(agent.Pid(), SIGTERM);
    const int agentEnded = agent.WaitFor(30s);
    EXPECT_TRUE(agentEnded != -1 && WIFEXITED(agentEnded) && WEXITSTATUS(agentEnded) == 0) << agentEnded;
}

// Three starts at the same instant (a double click on a launcher, the desktop's Settings
// action during a start) leave one window, and the two that lost the race to it hand their
// requests over once it serves the socket: with nobody serving it meanwhile, and with the agent
// holding it until the console takes it.
TEST_F(ConsoleProgramTest, ThreeStartsAtOnceCarryOutEveryRequest)
{
    const fs::path socket = daemon->Runtime() / "Tarvel/Tarvel.ZorpServer";
    const auto served = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return connected;
    };
    std::unique_ptr<Child> agent;
    const struct
    {
        const char* what;
        bool agentFirst;
        std::vector<std::string> second, third;
    } rounds[] = {
        {"nobody serves the socket", false, {"--serial", "QL1X240001"}, {"--serial", "QL1X240001"}},
        {"the agent holds the socket", true, {"--settings"}, {"--settings"}},
    };
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.what);
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();
        if (round.agentFirst)
        {
            agent =
                std::make_unique<Child>(std::vector<std::string>{(BinaryDir() / "bin/quillet-console-agent").string()},
                                        (root / "agent.log").string());
            ASSERT_TRUE(WaitUntil(served, 30s)) << ReadText((root / "agent.log").string());
        }
        // The preferences of a round before name no unit: each round opens on the QL4.
        fs::remove(root / "config/Tarvel/Quillet Console/tmp/bt.pref.xml");
        const size_t first = consoles.size();
        StartConsole();
        StartConsole(round.second);
        StartConsole(round.third);
        // Two end, each having handed its request over; one runs on with the window.
        std::vector<size_t> ended;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (size_t i = first; i < first + 3; ++i)
                    if (std::find(ended.begin(), ended.end(), i) == ended.end())
                    {
                        const int status = consoles[i]->WaitFor(0ms);
                        if (status != -1)
                        {
                            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                                                       << ConsoleOutput(i);
                            EXPECT_EQ(ConsoleOutput(i).find("did not answer"), std::string::npos) << ConsoleOutput(i);
                            ended.push_back(i);
                        }
                    }
                return ended.size() == 2;
            },
            60s))
            << "the starts that lost do not end";
        size_t running = first;
        while (std::find(ended.begin(), ended.end(), running) != ended.end())
            ++running;
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(running);
        EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
        if (!round.agentFirst)
        {
            EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit))
                << "the QL1 asked for is not shown\n"
                << ConsoleOutput(running);
        }
        else
        {
            EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 20s))
                << "the settings asked for are not open\n"
                << ConsoleOutput(running);
        }
        kill(consoles[running]->Pid(), SIGTERM);
        const int status = consoles[running]->WaitFor(30s);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_NE(agent, nullptr);
    kill(agent->Pid(), SIGTERM);
    const int agentEnded = agent->WaitFor(30s);
    EXPECT_TRUE(agentEnded != -1 && WIFEXITED(agentEnded) && WEXITSTATUS(agentEnded) == 0) << agentEnded;
}

TEST_F(ConsoleProgramTest, WindowShowsWhenTheControllerCannotStart)
{
    // An unreadable base parameter map makes the controller's initialisation throw.
    const fs::path map = root / "data/Tarvel/Quillet Console/resources/param_base.xml";
    fs::remove(map);
    std::ofstream(map) << "<rootnode><internal>";
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    ASSERT_NE(WaitForWindow(), 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("Controller initialisation failed"), std::string::npos) << ConsoleOutput();
}

TEST_F(ConsoleProgramTest, ScreenshotIsAPictureOfTheInterface)
{
    const std::string picture = (root / "console.png").string();
    Child& console = StartConsole({"--screenshot", picture});
    const int status = console.WaitFor(kStartLimit);
    ASSERT_NE(status, -1) << "no screenshot in time\n" << ConsoleOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ConsoleOutput();
    const std::vector<uint32_t> pixels = ReadPng(picture);
    ASSERT_FALSE(pixels.empty()) << "not a PNG";
    EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 10u) << "blank";

    // A unit asked for that is not there gives no picture of another one.
    const std::string none = (root / "none.png").string();
    Child& refused = StartConsole({"--serial", "NOPE", "--screenshot", none});
    const int refusedStatus = refused.WaitFor(kStartLimit);
    ASSERT_NE(refusedStatus, -1) << ConsoleOutput(1);
    EXPECT_TRUE(WIFEXITED(refusedStatus) && WEXITSTATUS(refusedStatus) == 3) << ConsoleOutput(1);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_NE(ConsoleOutput(1).find("no screenshot: no unit NOPE is connected"), std::string::npos) << ConsoleOutput(1);
}

TEST_F(ConsoleProgramTest, UnitAndScreenFollowEachOther)
{
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // A mute set on the unit shows within the poll and a repaint, and is not written back.
    uint32_t mark = qcsim_log_count();
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 20s));
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(Requests(mark, IsFieldWrite).empty()) << "a change of the unit was written back";

    // A click turns it off with exactly one write, to that field.
    mark = qcsim_log_count();
    x.Click(window, kMuteX + 28, kMuteY);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s));
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s));
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite));
    const std::vector<qcsim_log_entry> writes = Requests(mark, IsFieldWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].w_value & 0xFF, 0) << "sub-index of channel 1";
    EXPECT_STREQ(writes[0].serial, "QL4X240117");
    uint16_t word = 0xFFFF;
    ASSERT_EQ(qcsim_get_state_word("QL4X240117", kMainMixMuteWord, &word), QCSIM_OK);
    EXPECT_EQ(word & 1, 0);

    // Dragging the fader writes the channel's level words.
    mark = qcsim_log_count();
    x.Drag(window, kFaderX, 250, kFaderX, 190);
    EXPECT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s)) << "the fader wrote nothing";
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the console ended";
}

// A unit whose state reads fail while the console starts: its panels show the state as not
// known, nothing is written to it, and once a read succeeds the screen shows what the unit
// holds, which is what it held before. A click after that is written once.
TEST_F(ConsoleProgramTest, AUnitWhoseFirstReadsFailIsNotOverwritten)
{
    constexpr const char* kSerial = "QL4X240117";
    constexpr uint32_t kQl4Words = 95;
    ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    const auto words = [&] {
        std::vector<uint16_t> out(kQl4Words, 0);
        for (uint32_t i = 0; i < kQl4Words; ++i)
            EXPECT_EQ(qcsim_get_state_word(kSerial, i, &out[i]), QCSIM_OK);
        return out;
    };
    const std::vector<uint16_t> before = words();
    const qcsim_fault fault{kSerial, "AudioControlRequestGet", 0xB2, 0xEE000001u, -1, 0, 0};
    ASSERT_EQ(qcsim_add_fault(&fault), QCSIM_OK) << qcsim_last_error();
    const uint32_t mark = qcsim_log_count();

    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    const auto failedReads = [&] {
        return Requests(mark,
                        [&](const qcsim_log_entry& e) {
                            return e.request == 0xB2 && e.status != 0 && std::string(e.serial) == kSerial;
                        })
            .size();
    };
    ASSERT_TRUE(WaitUntil([&] { return failedReads() >= 8; }, kStartLimit)) << ConsoleOutput();
    // The panels of the unit's state are dimmed.
    EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, kStartLimit))
        << "the state is not shown as not known: " << std::hex << x.PixelAt(window, kQuietX, kQuietY);

    qcsim_clear_faults();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 30s))
        << "the unit's mute is not shown: " << std::hex << x.PixelAt(window, kMuteX, kMuteY);
    EXPECT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the panels stay dimmed";
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite));
    EXPECT_EQ(Requests(mark, IsFieldWrite).size(), 0u) << "written to the unit though nobody changed anything";
    EXPECT_EQ(words(), before) << "the unit's state changed";

    const uint32_t clicked = qcsim_log_count();
    x.Click(window, kMuteX + 28, kMuteY);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s));
    ASSERT_TRUE(WaitUntil([&] { return !Requests(clicked, IsFieldWrite).empty(); }, 5s));
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite));
    EXPECT_EQ(Requests(clicked, IsFieldWrite).size(), 1u);
    uint16_t mutes = 0xFFFF;
    ASSERT_EQ(qcsim_get_state_word(kSerial, kMainMixMuteWord, &mutes), QCSIM_OK);
    EXPECT_EQ(mutes, 0);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the console ended";
}

TEST_F(ConsoleProgramTest, SwitchFromTheAgentAndUnplug)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kButtonColour, kStartLimit)) << "no QL4 interface";

    // The answer comes once the QL1's interface is built.
    const std::string reply =
        AskToSwitch((daemon->Runtime() / "Tarvel/Tarvel.ZorpServer").string(),
                    R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })");
    EXPECT_NE(reply.find(R"("status": "success")"), std::string::npos) << reply;
    // The QL1's strips have no solo button.
    EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, 20s)) << "no QL1 interface";
    const uint32_t mark = qcsim_log_count();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !Requests(mark, [](const qcsim_log_entry& e) {
                        return std::string(e.serial) == "QL1X240001" && e.direction == QCSIM_DIR_IN;
                    }).empty();
        },
        5s))
        << "the QL1 is not polled";

    // Unplugged, the unit's interface gives way to the "No Device" panel.
    ASSERT_EQ(qcsim_unplug("QL1X240001"), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kBackgroundColour, 20s));
}

// Rounds of forty switches at once, each round to the other unit: every switch hears its
// outcome, and the window shows each round's unit, so it repaints while the flood goes on.
TEST_F(ConsoleProgramTest, AFloodOfSwitchesIsAnsweredAndTheWindowRepaints)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kButtonColour, kStartLimit)) << "no QL4 interface";
    const std::string socket = (daemon->Runtime() / "Tarvel/Tarvel.ZorpServer").string();
    const std::string units[2] = {
        R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })",
        R"({ vid: 0x1d5a, pid: 0xaf70, uid: USB\\VID_1D5A&PID_AF70\\QL4X240117, locationId:  })"};
    const long strips[2] = {kStripColour, kButtonColour};
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<std::string> replies(40);
        std::vector<std::thread> asking;
        for (std::string& reply : replies)
            asking.emplace_back([&] { reply = AskToSwitch(socket, units[round % 2]); });
        for (std::thread& thread : asking)
            thread.join();
        for (const std::string& reply : replies)
            EXPECT_NE(reply.find(R"("status": "success")"), std::string::npos) << reply;
        EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, strips[round % 2], 5s)) << "the window shows another unit\n"
                                                                                  << ConsoleOutput();
    }
}

// A session's end or a service manager ends the console with SIGTERM or SIGHUP: it quits as
// from its window, so the next start opens the unit used last and the socket is gone.
TEST_F(ConsoleProgramTest, TermAndHangUpSignalsQuitAndKeepTheLastUnit)
{
    const fs::path socket = daemon->Runtime() / "Tarvel/Tarvel.ZorpServer";
    for (const int signal : {SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(signal);
        Child& console = StartConsole();
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(consoles.size() - 1);
        // The first start opens the QL4; after it the QL1 chosen below is the last unit.
        const long strip = signal == SIGTERM ? kButtonColour : kStripColour;
        ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, strip, kStartLimit)) << "not the last unit";
        if (signal == SIGTERM)
        {
            AskToSwitch(socket.string(),
                        R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })");
            ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, 20s)) << "no QL1 interface";
        }
        ASSERT_TRUE(fs::exists(socket));
        ASSERT_EQ(::kill(console.Pid(), signal), 0);
        const int status = console.WaitFor(30s);
        ASSERT_NE(status, -1) << "the signal did not end the console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                                   << ConsoleOutput(consoles.size() - 1);
        EXPECT_FALSE(fs::exists(socket)) << "the message server's socket was left";
        EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(kTitle).empty(); }, 10s));
    }
}

// With the shipped logging settings a start on a working unit, up to its quit, writes no error
// into the log file, and what the documents say is logged is there: the scale taken, the
// renderer and the driver library chosen.
TEST_F(ConsoleProgramTest, AHealthyStartLogsNoError)
{
    const fs::path resources = root / "data/Tarvel/Quillet Console/resources";
    fs::remove(resources / "log.conf");
    fs::copy_file(fs::path(QC_SOURCE_RESOURCE_DIR) / "log.conf", resources / "log.conf");
    const auto readLog = [&] {
        std::string text;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "state/Tarvel/Quillet Console", ignored))
            if (entry.path().filename().string().rfind("quillet-console", 0) == 0)
                text += ReadText(entry.path().string());
        return text;
    };
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    // The renderer is chosen after the first frame.
    EXPECT_TRUE(WaitUntil([&] { return readLog().find("Renderer: ") != std::string::npos; }, 20s)) << readLog();
    ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
    const int status = console.WaitFor(30s);
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string log = readLog();
    EXPECT_NE(log.find("Window scale "), std::string::npos) << log;
    EXPECT_NE(log.find("Driver library " QC_TUSBAUDIO_SIM), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        for (const char* level : {"| error ", "| except ", "| assert "})
            EXPECT_EQ(line.find(level), std::string::npos) << line;
        EXPECT_EQ(line.find("has not been created"), std::string::npos) << line;
    }
}

// The id of the process's thread of that name (its comm); 0 when it has none.
pid_t ThreadNamed(pid_t pid, const std::string& name)
{
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        std::string comm = ReadText((task.path() / "comm").string());
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm == name)
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    return 0;
}

// A quit while the OpenGL driver is still being loaded (a slow disk: the load paused 3 s)
// waits for the load before it tears the window, the display and the libraries down, and
// the console ends cleanly.
TEST_F(ConsoleProgramTest, AQuitWhileTheOpenGLDriverLoadsWaitsForTheLoad)
{
    const auto readLog = [&] { return ConsoleOutput(); };
    setenv("QC_GL_PRELOAD_PAUSE_MS", "3000", 1);
    Child& console = StartConsole();
    unsetenv("QC_GL_PRELOAD_PAUSE_MS");
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // The load begins after the first frame shown (and the agent's start), and the renderer is
    // chosen once it ended.
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return ThreadNamed(console.Pid(), "GL driver load") != 0; }, kStartLimit, 1ms))
        << "no driver load\n"
        << readLog();
    ASSERT_EQ(readLog().find("Renderer: "), std::string::npos) << "the load was not paused\n" << readLog();
    ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
    const int status = console.WaitFor(30s);
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << readLog();
    const std::string log = readLog();
    const size_t called = log.find("Shutdown called");
    const size_t waited = log.find("The quit waited for the OpenGL driver's load");
    ASSERT_NE(called, std::string::npos) << log;
    EXPECT_NE(waited, std::string::npos) << "the quit went on while the driver loaded\n" << log;
}

// A quit under a party that stalls ends within the quit's deadline, saying what it no longer
// waits for: the OpenGL driver reading a FIFO (~/.drirc, which it never finishes), the
// simulator daemon stopped (SIGSTOP) under the units' threads. Each ends with status 0.
TEST_F(ConsoleProgramTest, AQuitUnderAStalledPartyEndsSayingWhatItStillWaitedFor)
{
    struct Case
    {
        const char* what;
        bool drirc; // else the daemon stops
        const char* line;
    };
    const Case cases[] = {
        {"the driver reads a FIFO", true, "the quit ends without waiting longer for the OpenGL driver's load"},
        {"the daemon stopped", false, "the quit did not end within 10000 ms; it still waited for"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path drirc = root / ".drirc";
        std::error_code gone;
        fs::remove(drirc, gone);
        if (c.drirc)
        {
            ASSERT_EQ(::mkfifo(drirc.c_str(), 0600), 0);
        }
        Child& console = StartConsole();
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(i);
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput(i);
        if (c.drirc)
        {
            // The driver's load begins after the first frame and the agent's start.
            ASSERT_TRUE(WaitUntil([&] { return ThreadNamed(console.Pid(), "GL driver load") != 0; }, kStartLimit, 1ms))
                << "no driver load\n"
                << ConsoleOutput(i);
        }
        else
        {
            ASSERT_EQ(::kill(daemon->Pid(), SIGSTOP), 0);
        }
        ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
        const int status = console.WaitFor(60s);
        if (!c.drirc)
            ::kill(daemon->Pid(), SIGCONT);
        ASSERT_NE(status, -1) << "SIGTERM did not end the console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput(i);
        EXPECT_NE(ConsoleOutput(i).find(c.line), std::string::npos) << ConsoleOutput(i);
        fs::remove(drirc, gone);
    }
}

// An update module that cannot be loaded beside the console (cut at 4, 64 or 512 KiB, a FIFO,
// one whose entry point throws what is no std::exception) is said in the log, and the console
// works and quits cleanly; one rewritten in place once loaded changes nothing in the console.
TEST_F(ConsoleProgramTest, AModuleThatCannotBeLoadedLeavesAWorkingConsole)
{
    // On the programs' file system (a hard link), in the tests' part of the build folder, which
    // the check of a second configure leaves out of what it compares.
    fs::create_directories(BinaryDir() / "Testing");
    const fs::path program = MakePrivateFolder((BinaryDir() / "Testing/qc-module").c_str());
    ASSERT_FALSE(program.empty());
    fs::create_hard_link(QC_CONSOLE_PROGRAM, program / "quillet-console");
    const fs::path module = program / "quillet-update.so";
    const fs::path settings = root / "config/Tarvel/Quillet Console";
    fs::create_directories(settings);
    std::ofstream(settings / "update.json") << R"({"server": "https://127.0.0.1:9"})";
    std::ofstream(root / "data/Tarvel/Quillet Console/resources/log.conf") << kLogConfiguration << "update info\n";
    std::ifstream whole(fs::path(QC_CONSOLE_PROGRAM).parent_path() / "quillet-update.so", std::ios::binary);
    const std::string built((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(built.size(), 1024u * 1024u);
    struct Case
    {
        std::string what;
        std::function<void()> make;
        const char* why; // in the log; null: loaded, then rewritten
    };
    std::vector<Case> cases;
    for (size_t kib : {4, 64, 512})
        cases.push_back({"cut at " + std::to_string(kib) + " KiB",
                         [&, kib] { std::ofstream(module, std::ios::binary) << built.substr(0, kib * 1024); },
                         "it is cut short"});
    cases.push_back({"a FIFO", [&] { ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0); }, "it is not a regular file"});
    cases.push_back({"throws", [&] { fs::copy_file(QC_TEST_UPDATE_MODULE_THROWS, module); },
                     "its entry point threw something that is no std::exception"});
    cases.push_back({"rewritten", [&] { std::ofstream(module, std::ios::binary) << built; }, nullptr});
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::error_code gone;
        fs::remove(module, gone);
        c.make();
        const std::string output = (root / ("module" + std::to_string(i) + ".log")).string();
        Child console({(program / "quillet-console").string()}, output);
        const auto log = [&] { return ReadText(output); };
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << log();
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << log();
        // Loaded, the module asks the service, which is not there.
        const std::string failed = c.why != nullptr ? "Software update check failed: The update module " +
                                                          module.string() + " cannot be loaded: "
                                                    : "Error connecting to https://127.0.0.1:9/api/resources/soft";
        ASSERT_TRUE(WaitUntil([&] { return log().find(failed) != std::string::npos; }, 60s)) << log();
        if (c.why != nullptr)
        {
            EXPECT_NE(log().find(c.why), std::string::npos) << log();
        }
        else
        {
            // The file is cut and written over under the console; the firmware check runs the
            // module's code again (every 20 s).
            const auto asked = [&] {
                const std::string text = log();
                size_t count = 0;
                for (size_t at = text.find("firmware/QL4/latest: Connection refused"); at != std::string::npos;
                     at = text.find("firmware/QL4/latest: Connection refused", at + 1))
                    ++count;
                return count;
            };
            const size_t before = asked();
            std::ofstream(module, std::ios::binary | std::ios::trunc) << std::string(built.size() / 2, '\xCC');
            EXPECT_TRUE(WaitUntil([&] { return asked() > before; }, 90s)) << log();
        }
        // The console still answers: a click on the first mute turns it on.
        x.Click(window, kMuteX, kMuteY);
        EXPECT_TRUE(WaitUntil([&] { return !NearColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour); }, 20s))
            << log();
        x.Click(window, kMuteX, kMuteY);
        ASSERT_EQ(::kill(console.Pid(), SIGTERM), 0);
        const int status = console.WaitFor(60s);
        ASSERT_NE(status, -1) << "SIGTERM did not end the console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
        if (c.why == nullptr)
        {
            EXPECT_EQ(log().find("cannot be loaded"), std::string::npos) << log();
        }
    }
    fs::remove_all(program);
}

// JUCE asks gsettings for the theme and the scale as its desktop is made (and the scale again
// where the display's scale changes), and closes each child's pipe twice, the second time after
// the number is free: a file another thread of the console opened meanwhile under that number
// (a font file being read, the log) would be closed under it. As strace sees the console from
// its start to its quit: no thread but the one that ran the child opens or closes a file number
// from that pipe's making to its second close.
TEST_F(ConsoleProgramTest, NoThreadOpensOrClosesAFileWhileTheToolkitsChildPipeIsOpen)
{
    if (!fs::exists("/usr/bin/gsettings"))
        GTEST_SKIP() << "JUCE runs no child without gsettings";
    const fs::path trace = root / "files.trace";
    {
        Child traced({"/usr/bin/strace", "-f", "-qq", "-e",
                      "trace=openat,open,close,fcntl,pipe,pipe2,socket,dup,dup2,dup3,eventfd2,epoll_create1,"
                      "memfd_create,clone,clone3,execve",
                      "-o", trace.string(), QC_CONSOLE_PROGRAM},
                     (root / "traced.log").string());
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ReadText((root / "traced.log").string());
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit));
        ASSERT_EQ(::kill(TracedProgram(trace.string()), SIGTERM), 0);
        ASSERT_NE(traced.WaitFor(60s), -1) << "the traced console did not end";
    }
    std::istringstream lines(ReadText(trace.string()));
    const long main = TracedProgram(trace.string());
    ASSERT_GT(main, 0);
    std::set<long> threads{main};
    // A thread's clone that strace saw begin but not yet end, by the thread that called it.
    std::set<long> cloning;
    // The pipe JUCE made for a child, by its read end, and the closes of that number it makes:
    // two once it read the child's answer (fdopen's fcntl), else one.
    int childPipe = -1;
    int closes = 0;
    int closesDue = 1;
    std::string opened; // the line of its making
    // JUCE's pipe() (glibc's pipe2 without flags), fdopen's look at the read end, a close.
    const std::regex madePipe(R"(^(?:pipe2\(|<\.\.\. pipe2 resumed>)\[(\d+), \d+\], 0\))");
    const std::regex readFrom(R"(^fcntl\((\d+), F_GETFL)");
    const std::regex closed(R"(^close\((\d+))");
    bool childSeen = false;
    std::vector<std::string> meanwhile;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        long pid = 0;
        std::string call;
        if (!(words >> pid) || !std::getline(words >> std::ws, call))
            continue;
        // A thread of the console, not a child (whose clone has no CLONE_THREAD).
        const bool cloneBegins = call.rfind("clone", 0) == 0 && call.find("CLONE_THREAD") != std::string::npos;
        const bool cloneEnds = call.rfind("<... clone", 0) == 0 && cloning.count(pid) != 0;
        if (threads.count(pid) != 0 && (cloneBegins || cloneEnds))
        {
            const size_t equals = call.rfind(") = ");
            if (call.find("<unfinished ...>") != std::string::npos)
                cloning.insert(pid);
            else if (equals != std::string::npos)
            {
                cloning.erase(pid);
                threads.insert(std::atol(call.c_str() + equals + 4));
            }
        }
        if (pid != main && threads.count(pid) == 0)
        {
            if (call.rfind("execve(\"/usr/bin/gsettings\"", 0) == 0)
                childSeen = true;
            continue;
        }
        if (pid == main)
        {
            std::smatch found;
            if (std::regex_search(call, found, madePipe))
            {
                childPipe = std::stoi(found[1]);
                opened = line;
                closes = 0;
                closesDue = 1;
                continue;
            }
            if (childPipe >= 0 && std::regex_search(call, found, readFrom) && std::stoi(found[1]) == childPipe)
                closesDue = 2;
            if (childPipe >= 0 && std::regex_search(call, found, closed) && std::stoi(found[1]) == childPipe &&
                ++closes == closesDue)
                childPipe = -1;
            continue;
        }
        // A signal delivered to the thread ("--- SIGCHLD ...") or its exit ("+++") is no call.
        const bool notACall = call.rfind("--- ", 0) == 0 || call.rfind("+++ ", 0) == 0;
        if (childPipe >= 0 && !notACall && call.rfind("clone", 0) != 0 && call.rfind("execve", 0) != 0)
            meanwhile.push_back(line + " (after " + opened + ")");
    }
    EXPECT_TRUE(childSeen) << "JUCE ran no gsettings: nothing was tested\n" << ReadText(trace.string());
    EXPECT_TRUE(meanwhile.empty()) << meanwhile.size() << " call(s) of other threads while a child's pipe was open, "
                                   << "the first: " << (meanwhile.empty() ? std::string() : meanwhile.front());
}

// Every file of the user's folders the console opens for reading as it starts (its own and
// those the libraries read: fontconfig's, Mesa's, GTK's settings, X resources; the shipped
// resources left out), as strace sees it, made a FIFO without a writer, a link to /dev/zero
// and an unreadable file, one at a time: SIGTERM ends each start cleanly, and each shows the
// window or ends with a line saying why (a start held in a library's read ends at the quit
// signal's deadline, 3 s, saying what it still waited for).
// A suite of its own, beside the others.
class ConsoleStartSweepTest : public ConsoleProgramTest
{
};

TEST_F(ConsoleStartSweepTest, EachFileItReadsAtStartMadeSpecialLeavesAStartThatEnds)
{
    const fs::path trace = root / "start.trace";
    {
        Child traced(TracedCommand({QC_CONSOLE_PROGRAM}, trace.string()), (root / "traced.log").string());
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ReadText((root / "traced.log").string());
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit));
        // strace ends once the console has.
        ASSERT_EQ(::kill(TracedProgram(trace.string()), SIGTERM), 0);
        ASSERT_NE(traced.WaitFor(60s), -1) << "the traced console did not end";
    }
    const std::vector<std::string> reads =
        TracedReads(trace.string(), root, {root / "data/Tarvel/Quillet Console/resources"});
    ASSERT_FALSE(reads.empty()) << ReadText(trace.string());
    size_t run = 0;
    for (const std::string& path : reads)
        for (const Special kind : kSpecials)
        {
            SCOPED_TRACE(path + " " + SpecialName(kind));
            // The next start finds its own window, not the last one's on its way out.
            ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kTitle).empty(); }, 20s));
            const SpecialFile special(path, kind, root / "kept-file");
            ASSERT_TRUE(special.made);
            const std::string output = (root / ("sweep" + std::to_string(run++) + ".log")).string();
            Child console(SweepCommand({QC_CONSOLE_PROGRAM}, kind), output);
            JudgeSweptStart(
                console, path, ProductFile(path, root), [&] { return !x.FindWindows(kTitle).empty(); },
                [&] { return ReadText(output); }, "quillet-console: ", 4 * kStartLimit);
        }
}

// The simulator daemon restarts under a running console: the console opens the unit again,
// as after a replug, and shows its changes as before.
TEST_F(ConsoleProgramTest, AfterTheDaemonRestartsChangesShowAgain)
{
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    ASSERT_TRUE(daemon->Stop(10s)) << "the daemon did not end";
    const fs::path scenario = root / "scenario.json";
    std::ofstream(scenario) << kScenario;
    const std::string why = daemon->Restart({"--scenario", scenario.string()});
    ASSERT_TRUE(why.empty()) << why;

    // Polled again: the new daemon hears from the console.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !Requests(0, [](const qcsim_log_entry& e) {
                        return std::string(e.serial) == "QL4X240117" && e.direction == QCSIM_DIR_IN;
                    }).empty();
        },
        20s))
        << "the QL4 is not polled after the restart\n"
        << ConsoleOutput();
    // Its interface built again, the unit's changes show again (how soon is bench/ql4_latency's
    // measure; a time limit here fails on a loaded machine).
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 20s));
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 20s)) << "the change does not show";
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the console ended";
}

// The toolbar's MENU opens the settings menu; its "About" item opens the about panel.
TEST_F(ConsoleProgramTest, MenuOpensAndItsItemsAct)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    const std::vector<Window> before = x.OverrideRedirectWindows();
    // MENU again once the console has ended the last menu's run, which its window leaves a
    // moment before: a click meanwhile goes to the ending run (on a slow machine, none opens).
    const auto openMenu = [&] {
        const auto count = [](const std::string& log, const std::string& line) {
            size_t n = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
                ++n;
            return n;
        };
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string log = ConsoleOutput();
                return count(log, "Settings menu opens") == count(log, "Settings menu closed");
            },
            30s))
            << ConsoleOutput();
        return x.ClickForMenu(window, kMenuX, kMenuY, before, kMenuOpensOnRelease);
    };
    const Window menu = openMenu();
    ASSERT_NE(menu, 0u) << NoMenu(window);
    // MENU is the window's last button: its menu, wider than the button, ends inside the window.
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    int menuX = 0, menuY = 0, menuWidth = 0, menuHeight = 0;
    ASSERT_TRUE(x.Origin(window, windowX, windowY) && x.Size(window, windowWidth, windowHeight));
    ASSERT_TRUE(x.Origin(menu, menuX, menuY) && x.Size(menu, menuWidth, menuHeight));
    EXPECT_LE(menuX + menuWidth, windowX + windowWidth) << "the menu runs past the window's right edge";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(before) == 0; }, 10s)) << "the menu stays";

    // Resize Window, Manual, Shortcuts, About.
    ASSERT_NE(openMenu(), 0u) << NoMenu(window);
    for (int i = 0; i < 4; ++i)
        x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitForColour(window, kAboutInsideX, kAboutInsideY, kPanelColour, 10s)) << "no about panel";
    EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s));
    x.Key(window, "Escape");
    EXPECT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the about panel stays";

    // "Shortcuts" opens the unit's shortcuts panel; its CLOSE closes it, as the about panel's.
    ASSERT_NE(openMenu(), 0u) << NoMenu(window);
    for (int i = 0; i < 3; ++i)
        x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitForColour(window, kShortcutsInsideX, kShortcutsInsideY, kPanelColour, 10s)) << "no shortcuts";
    EXPECT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s));
    x.Click(window, kShortcutsCloseX, kShortcutsCloseY);
    EXPECT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the shortcuts panel stays";

    ASSERT_NE(openMenu(), 0u) << NoMenu(window);
    for (int i = 0; i < 4; ++i)
        x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitForColour(window, kAboutInsideX, kAboutInsideY, kPanelColour, 10s)) << "no about panel";
    x.Click(window, kAboutCloseX, kAboutCloseY);
    EXPECT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the about panel stays";
}

// The display's keyboard layout, as `setxkbmap LAYOUT` sets it, until the US layout comes back
// at the end of the scope. Keys are typed on a connection opened after the change, whose
// keyboard map is the new layout's.
class ConsoleKeyboardLayout
{
public:
    explicit ConsoleKeyboardLayout(const char* layout) { ok = Set(layout); }
    ~ConsoleKeyboardLayout() { Set("us"); }
    ConsoleKeyboardLayout(const ConsoleKeyboardLayout&) = delete;
    ConsoleKeyboardLayout& operator=(const ConsoleKeyboardLayout&) = delete;
    bool ok = false;

private:
    static bool Set(const char* layout)
    {
        Child setxkbmap({"/usr/bin/setxkbmap", layout}, "/dev/null");
        return setxkbmap.WaitFor(20s) == 0;
    }
};

// SETTINGS, its shortcut and "--settings" open the settings panel, where a sample rate chosen
// in the list reaches the unit.
TEST_F(ConsoleProgramTest, SettingsOpenAndASampleRateReachesTheUnit)
{
    StartConsole({"--settings"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, kStartLimit))
        << "--settings opened nothing\n"
        << ConsoleOutput();
    EXPECT_TRUE(IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour));
    x.Click(window, kSettingsCloseX, kSettingsCloseY);
    ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "the settings panel stays";

    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s))
        << "Ctrl + , opened nothing";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s));
    {
        // A Cyrillic layout types no ",": Ctrl + the key in its place ("б") opens them too.
        const ConsoleKeyboardLayout russian("ru");
        ASSERT_TRUE(russian.ok) << "setxkbmap ru failed";
        XServer cyrillic;
        ASSERT_TRUE(cyrillic.Open());
        cyrillic.Key(window, "Cyrillic_be", true);
        ASSERT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s))
            << "Ctrl + , opened nothing on a Cyrillic keyboard";
        cyrillic.Key(window, "Escape");
        ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s));
    }

    x.Click(window, kSettingsX, kTabY);
    ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, 10s))
        << "SETTINGS opened nothing";
    ASSERT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s));

    // The list of rates: the first one, 44100, is not the unit's rate at start.
    const uint32_t mark = qcsim_log_count();
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kSampleRateX, kSampleRateY, menus), 0u) << "no list of rates";
    x.Key(window, "Down");
    x.Key(window, "Return");
    const auto rateWrites = [&] {
        return Requests(mark, [](const qcsim_log_entry& e) {
            return std::string(e.call) == "SetSampleRate" && std::string(e.serial) == "QL4X240117";
        });
    };
    ASSERT_TRUE(WaitUntil([&] { return !rateWrites().empty(); }, 10s)) << "no sample rate reached the unit";
    EXPECT_EQ(rateWrites().back().length, 44100u);
}

// A home the user cannot write (a read-only mount, or folders without the write right) keeps
// nothing of the console's: each folder it cannot use is said once, on stderr and in the
// settings window, and the console works on its unit as ever.
TEST_F(ConsoleProgramTest, AReadOnlyHomeIsSaidOnceAndTheConsoleWorks)
{
    const fs::path home = root / "home";
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".local/state");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    // Root writes through any mode: its home is made read-only by a mount of the console's own.
    std::vector<std::string> wrapper;
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
    {
        Child probe({"/usr/bin/unshare", "--mount", "--propagation", "private", "true"}, (root / "probe.log").string());
        if (probe.ExitCode(20s) != 0)
            GTEST_SKIP() << "no mount namespace for a read-only home: " << ReadText((root / "probe.log").string());
        wrapper = {"/usr/bin/unshare",
                   "--mount",
                   "--propagation",
                   "private",
                   "/bin/sh",
                   "-c",
                   "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                   home.string()};
    }
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const std::vector<fs::path> folders = {home, home / ".config", home / ".local", home / ".local/state"};
    struct Writable
    {
        std::vector<fs::path> folders;
        ~Writable()
        {
            for (const fs::path& folder : folders)
                fs::permissions(folder, fs::perms::owner_all);
        }
    } restore{asRoot ? std::vector<fs::path>{} : folders};
    for (const fs::path& folder : restore.folders)
        fs::permissions(folder, readOnly);

    std::vector<std::string> arguments = wrapper;
    arguments.push_back(QC_CONSOLE_PROGRAM);
    const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
    consoles.push_back(std::make_unique<Child>(arguments, output));
    Child& console = *consoles.back();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ReadText(output);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ReadText(output);
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string preferences = "quillet-console: the preferences and the window's place are not kept: " +
                                    (home / ".config/Tarvel/Quillet Console").string() + " cannot be written (";
    const std::string log =
        "quillet-console: the log is not kept: " + (home / ".local/state/Tarvel/Quillet Console").string() +
        " cannot be written (";
    EXPECT_EQ(count(ReadText(output), preferences), 1u) << ReadText(output);
    EXPECT_EQ(count(ReadText(output), log), 1u) << ReadText(output);

    // In the settings window, in the notice's colour, below the unit's settings.
    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s))
        << "Ctrl + , opened nothing";
    const auto noticeShown = [&] {
        const std::vector<long> pixels =
            x.Pixels(window, kFolderNoticeX, kFolderNoticeY, kFolderNoticeWidth, kFolderNoticeHeight);
        return std::count_if(pixels.begin(), pixels.end(), [](long pixel) {
                   return pixel >= 0 && ((pixel >> 16) & 0xFF) > 0xA0 && ((pixel >> 8) & 0xFF) < 0x70;
               }) > 50;
    };
    EXPECT_TRUE(WaitUntil(noticeShown, 10s)) << "no notice in the settings window";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s));

    // The unit answers as ever: a click of the first strip's mute reaches it.
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kMuteX + 28, kMuteY);
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 10s)) << "the mute reached nothing";

    kill(console.Pid(), SIGTERM);
    const int status = console.WaitFor(30s);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadText(output);
    // Said once: not again as the console ends and finds it cannot keep its place.
    EXPECT_EQ(count(ReadText(output), preferences), 1u) << ReadText(output);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << " was written into the read-only home";
}

// The lists open as their panels write: the first item at the top, with no empty band over
// it, in the panel's letters (those of the label beside the list, or the box's own): the IO
// page's LED list, the settings' SAMPLE RATE and DEVICE lists, and the unit list of the page
// shown while the unit is away.
TEST_F(ConsoleProgramTest, TheListsOpenInThePanelsLetters)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // Rows of an area that hold text: far from the background of its top-left pixel.
    const auto inkRows = [&](Window w, int left, int top, int width, int height) {
        std::vector<int> rows;
        const std::vector<long> pixels = x.Pixels(w, left, top, width, height);
        if (pixels.empty())
            return rows;
        const long back = pixels.front();
        for (int r = 0; r < height; ++r)
        {
            bool ink = false;
            for (int c = 0; c < width && !ink; ++c)
            {
                const long p = pixels[static_cast<size_t>(r * width + c)];
                ink = std::abs(((p >> 8) & 0xFF) - ((back >> 8) & 0xFF)) > 0x50;
            }
            if (ink)
                rows.push_back(r);
        }
        return rows;
    };
    // The first line of text: its first row and its height.
    const auto firstLine = [](const std::vector<int>& rows) {
        if (rows.empty())
            return std::pair{-1, 0};
        size_t end = 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        return std::pair{rows.front(), rows[end - 1] - rows.front() + 1};
    };

    struct List
    {
        const char* name;
        std::function<void()> show;             // brings the list on screen
        int letterX, letterY, letterW, letterH; // the letters it is to match
        int x, y;                               // where a click opens it
    };
    const List lists[] = {
        {"LED",
         [&] {
             x.Click(window, kIoTabX, kTabY);
             ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kPanelColour, 10s)) << "no IO page";
         },
         kLedLabelX, kLedLabelY, 40, 24, kLedListX, kLedListY},
        {"SAMPLE RATE",
         [&] {
             x.Click(window, kSettingsX, kTabY);
             ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, 10s)) << "no settings";
         },
         266, 236, 60, 24, kSampleRateX, kSampleRateY},
        {"DEVICE", [] {}, 266, 424, 60, 24, kSampleRateX, 436},
        {"the away page's units",
         [&] {
             x.Key(window, "Escape");
             ASSERT_EQ(qcsim_unplug("QL4X240117"), QCSIM_OK) << qcsim_last_error();
             ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kBackgroundColour, 20s)) << "no away page";
             ASSERT_TRUE(WaitForColour(window, 412, 380, kButtonColour, 20s)) << "no unit list";
         },
         412, 380, 176, 20, 500, 390},
    };
    for (const List& list : lists)
    {
        SCOPED_TRACE(list.name);
        ASSERT_NO_FATAL_FAILURE(list.show());
        std::pair<int, int> letters{-1, 0};
        WaitUntil(
            [&] {
                letters = firstLine(inkRows(window, list.letterX, list.letterY, list.letterW, list.letterH));
                return letters.second > 4;
            },
            10s);
        const int lettersHeight = letters.second;
        ASSERT_GT(lettersHeight, 4) << "no letters to match";

        const std::vector<Window> menus = x.OverrideRedirectWindows();
        const Window menu = x.ClickForMenu(window, list.x, list.y, menus);
        ASSERT_NE(menu, 0u) << "the list does not open";
        int width = 0, height = 0;
        ASSERT_TRUE(x.Size(menu, width, height));
        // The first item's text, left in the item, clear of the tick column on the right; a
        // loaded machine may map the menu before it paints it.
        std::pair<int, int> item{-1, 0};
        WaitUntil(
            [&] {
                item = firstLine(inkRows(menu, 4, 0, std::min(width / 2, 60), height));
                return item.second > 4;
            },
            10s);
        const auto [itemTop, itemHeight] = item;
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) == 0; }, 10s)) << "the list stays";
        EXPECT_GE(itemTop, 0) << "an empty list";
        EXPECT_LE(itemTop, lettersHeight) << "a band of " << itemTop << " px over the first item";
        EXPECT_LE(std::abs(itemHeight - lettersHeight), 2)
            << "items " << itemHeight << " px high, the panel's letters " << lettersHeight << " px";
    }
}

// The tabs and Ctrl + 1 to 3 show the IO settings, the main mix and the cue mix in turn.
TEST_F(ConsoleProgramTest, TabsShowTheirPages)
{
    // A muted cue channel tells the cue mix from the main mix.
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kCueMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    // The main mix shows first, with its tab on. (That the cue mix's mute, once read, is not the
    // main mix's is seen below, after the cue page has shown it.)
    EXPECT_TRUE(WaitForColour(window, kMainTabEdgeX, kTabEdgeY, kAccentColour, 10s));
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s));

    const auto showsIo = [&] { return WaitForColour(window, kMuteX, kMuteY, kPanelColour, 10s); };
    const auto showsMain = [&] { return WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s); };
    const auto showsCue = [&] { return WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s); };

    x.Click(window, kIoTabX, kTabY);
    EXPECT_TRUE(showsIo()) << "IO";
    // The IO page's switches reach the unit.
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kDirectUsbX, kDirectUsbY);
    EXPECT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s)) << "DIRECT USB 1-2 wrote nothing";
    EXPECT_TRUE(WaitForColour(window, kIoTabEdgeX, kTabEdgeY, kAccentColour, 10s));
    EXPECT_TRUE(SameColour(x.PixelAt(window, kMainTabEdgeX, kTabEdgeY), kButtonColour));
    x.Click(window, kCueTabX, kTabY);
    EXPECT_TRUE(showsCue()) << "CUE MIX";
    x.Click(window, kMainTabX, kTabY);
    EXPECT_TRUE(showsMain()) << "MAIN MIX";

    x.Key(window, "3", true);
    EXPECT_TRUE(showsCue()) << "Ctrl + 3";
    x.Key(window, "1", true);
    EXPECT_TRUE(showsIo()) << "Ctrl + 1";
    x.Key(window, "2", true);
    EXPECT_TRUE(showsMain()) << "Ctrl + 2";

    // On a French AZERTY keyboard the digits are the shifted level of the keys that type "&",
    // "é", "\"": Ctrl + those keys switch the tabs, with Shift too.
    const ConsoleKeyboardLayout french("fr");
    ASSERT_TRUE(french.ok) << "setxkbmap fr failed";
    XServer azerty;
    ASSERT_TRUE(azerty.Open());
    azerty.Key(window, "quotedbl", true);
    EXPECT_TRUE(showsCue()) << "Ctrl + 3 on AZERTY";
    azerty.Key(window, "ampersand", true, true);
    EXPECT_TRUE(showsIo()) << "Ctrl + Shift + 1 on AZERTY";
    azerty.Key(window, "eacute", true);
    EXPECT_TRUE(showsMain()) << "Ctrl + 2 on AZERTY";

    // On layouts of other scripts the keys in the places of a US keyboard's "1" to "3" switch
    // them, whatever they type: the script's digits or letters (a key that types a shortcut's
    // own character, Thai's "-" in the place of "3", is that shortcut, as in GTK).
    const struct
    {
        const char* layout;
        const char *one, *two, *three; // what the keys type
    } scripts[] = {
        {"ir", "Farsi_1", "Farsi_2", "Farsi_3"},
        {"ara(digits)", "Arabic_1", "Arabic_2", "Arabic_3"},
    };
    for (const auto& script : scripts)
    {
        const ConsoleKeyboardLayout layout(script.layout);
        ASSERT_TRUE(layout.ok) << "setxkbmap " << script.layout << " failed";
        XServer keyboard;
        ASSERT_TRUE(keyboard.Open());
        keyboard.Key(window, script.three, true);
        EXPECT_TRUE(showsCue()) << "Ctrl + 3 on " << script.layout;
        keyboard.Key(window, script.one, true);
        EXPECT_TRUE(showsIo()) << "Ctrl + 1 on " << script.layout;
        keyboard.Key(window, script.two, true);
        EXPECT_TRUE(showsMain()) << "Ctrl + 2 on " << script.layout;
    }
}

// One thread of a child process, stopped while the object lives (the others run on); Why() is
// empty once it is stopped.
class StoppedThread
{
public:
    explicit StoppedThread(pid_t thread)
        : tid(thread)
    {
        if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
        {
            why = std::string("PTRACE_SEIZE: ") + std::strerror(errno);
            return;
        }
        seized = true;
        int status = 0;
        if (::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
            why = std::string("PTRACE_INTERRUPT: ") + std::strerror(errno);
        else if (::waitpid(tid, &status, __WALL) != tid || !WIFSTOPPED(status))
            why = "the thread did not stop";
    }
    ~StoppedThread()
    {
        if (seized)
            ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    }
    StoppedThread(const StoppedThread&) = delete;
    StoppedThread& operator=(const StoppedThread&) = delete;
    const std::string& Why() const { return why; }

private:
    pid_t tid;
    bool seized = false;
    std::string why;
};

// The window's first painting comes in software; OpenGL takes over after it, in a window of
// its own over the console's. Until OpenGL has drawn a frame the window keeps its software
// picture: the first frame the render thread shows (the thread is held right after it, before
// a second) is that picture, never the black of a buffer nothing was drawn in. The first frame
// here is one that cannot draw the interface (its wait for the message thread gives up, as it
// does after 200 ms on a loaded machine), which JUCE shows all the same.
TEST_F(ConsoleProgramTest, KeepsItsSoftwarePictureUntilOpenGLDraws)
{
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closer(display, XCloseDisplay);
    int damageEvent = 0;
    int damageError = 0;
    ASSERT_TRUE(XDamageQueryExtension(display, &damageEvent, &damageError));

    // OpenGL's window, watched for drawing from its start: its first drawing is the first swap.
    Window glWindow = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            Window rootWindow = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, window, &rootWindow, &parent, &children, &count) && count > 0)
                glWindow = children[0];
            if (children != nullptr)
                XFree(children);
            return glWindow != 0;
        },
        kStartLimit, 1ms))
        << "no OpenGL window\n"
        << ConsoleOutput();
    // The server reports the window's whole area as the watch starts: that is no drawing.
    const Damage damage = XDamageCreate(display, glWindow, XDamageReportRawRectangles);
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
    // What shows before OpenGL draws: the last software frame.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(x.Size(window, width, height));
    const std::vector<long> software = x.Pixels(window, 0, 0, width, height);
    ASSERT_TRUE(SameColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour))
        << "OpenGL drew before it was watched: " << std::hex << x.PixelAt(window, kMuteX, kMuteY);

    bool drawn = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            while (!drawn && XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                drawn = event.type == damageEvent + XDamageNotify;
            }
            return drawn;
        },
        30s, 1ms))
        << "OpenGL never drew\n"
        << ConsoleOutput();
    {
        const pid_t renderThread = ThreadNamed(console.Pid(), "OpenGL Renderer");
        ASSERT_NE(renderThread, 0) << "no render thread";
        const StoppedThread held(renderThread);
        ASSERT_EQ(held.Why(), "");
        EXPECT_TRUE(SameColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour))
            << "mute " << std::hex << x.PixelAt(window, kMuteX, kMuteY);
        EXPECT_TRUE(SamePicture(x.Pixels(window, 0, 0, width, height), software))
            << "the first OpenGL frame is not the software picture";
    }
    XDamageDestroy(display, damage);
    // OpenGL goes on and draws the page.
    EXPECT_TRUE(WaitForColour(window, kMainTabEdgeX, kTabEdgeY, kAccentColour, 10s));
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s));
}

// The check thread, whose first step loads the update module, starts once the OpenGL driver's
// load after the first frame has ended, never beside it: the start is a thread lighter at its
// busiest. The load is paused (a slow disk), so that it is seen under way.
TEST_F(ConsoleProgramTest, TheUpdateCheckStartsOnceTheOpenGLDriverHasLoaded)
{
    setenv("QC_GL_PRELOAD_PAUSE_MS", "1500", 1);
    Child& console = StartConsole();
    unsetenv("QC_GL_PRELOAD_PAUSE_MS");
    const pid_t pid = console.Pid();
    ASSERT_TRUE(WaitUntil([&] { return ThreadNamed(pid, "GL driver load") != 0; }, kStartLimit, 1ms))
        << "no driver load\n"
        << ConsoleOutput();
    EXPECT_EQ(ThreadNamed(pid, "Update check"), 0) << "the check thread runs beside the driver's load";
    ASSERT_TRUE(WaitUntil([&] { return ThreadNamed(pid, "Update check") != 0; }, kStartLimit, 1ms))
        << "no check thread after the driver's load\n"
        << ConsoleOutput();
    EXPECT_EQ(ThreadNamed(pid, "GL driver load"), 0) << "the check thread came before the driver's load ended";
}

// The OpenGL driver's load after the first frame waits for the thread that ends the toolkit's
// children and starts the agent (slow on a busy machine): the two are not threads beside each
// other.
TEST_F(ConsoleProgramTest, TheOpenGLDriverLoadsOnceTheAgentsStartHasEnded)
{
    setenv("QC_AGENT_START_PAUSE_MS", "4000", 1);
    Child& console = StartConsole();
    unsetenv("QC_AGENT_START_PAUSE_MS");
    const pid_t pid = console.Pid();
    ASSERT_TRUE(WaitUntil([&] { return ThreadNamed(pid, "Agent start") != 0; }, kStartLimit, 1ms)) << "no agent start\n"
                                                                                                   << ConsoleOutput();
    // The first frame is on the screen while the agent's start still runs.
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    // The driver's thread looked for first: one that comes after the agent's start has ended is
    // not beside it.
    bool beside = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const bool loading = ThreadNamed(pid, "GL driver load") != 0;
            const bool starting = ThreadNamed(pid, "Agent start") != 0;
            beside = beside || (loading && starting);
            return !starting;
        },
        kStartLimit, 1ms));
    EXPECT_FALSE(beside) << "the driver loaded beside the agent's start";
    EXPECT_TRUE(WaitUntil([&] { return ConsoleOutput().find("Renderer: ") != std::string::npos; }, kStartLimit))
        << "no driver load after the agent's start\n"
        << ConsoleOutput();
}

// The thread that ends the toolkit's children and starts the agent comes once the window shows
// its first frame: beside the window's making it would take a core from it on a busy machine.
// Its pause keeps it in sight once it is there.
TEST_F(ConsoleProgramTest, TheAgentsStartComesAfterTheFirstFrame)
{
    setenv("QC_AGENT_START_PAUSE_MS", "4000", 1);
    Child& console = StartConsole();
    unsetenv("QC_AGENT_START_PAUSE_MS");
    const pid_t pid = console.Pid();
    bool beforeFrame = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The thread looked for first: one seen before the frame was there before it.
            const bool starting = ThreadNamed(pid, "Agent start") != 0;
            const std::vector<Window> found = x.FindWindows(kTitle);
            const bool shown = !found.empty() && SameColour(x.PixelAt(found.front(), kMuteX, kMuteY), kButtonColour);
            beforeFrame = beforeFrame || (starting && !shown);
            return shown;
        },
        kStartLimit, 1ms))
        << ConsoleOutput();
    EXPECT_FALSE(beforeFrame) << "the agent's start ran before the window's first frame";
    EXPECT_TRUE(WaitUntil([&] { return ThreadNamed(pid, "Agent start") != 0; }, kStartLimit, 1ms))
        << "no agent start after the first frame\n"
        << ConsoleOutput();
}

// Desktop tools, the agent among them, find the window by its UTF-8 name.
TEST_F(ConsoleProgramTest, WindowIsNamedForDesktopTools)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    EXPECT_EQ(x.NetWmName(window), kTitle);
}

// The window shows the interface as sharp as a picture of it: its text is not drawn at a
// smaller scale and stretched.
TEST_F(ConsoleProgramTest, TextIsAsSharpAsInAPicture)
{
    const std::string picture = (root / "console.png").string();
    Child& shot = StartConsole({"--screenshot", picture});
    ASSERT_NE(shot.WaitFor(kStartLimit), -1) << ConsoleOutput();
    const std::vector<uint32_t> png = ReadPng(picture);
    ASSERT_EQ(png.size(), 1000u * 648u);

    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput(1);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput(1);
    // Drawn by OpenGL from then on (the first frames are JUCE's software painting).
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput(1).find("Found OpenGl version") != std::string::npos; }, 20s));
    std::this_thread::sleep_for(1s);
    // The toolbar's title, which never changes.
    constexpr int left = 8, top = 4, width = 320, height = 40;
    std::vector<long> drawn;
    for (int row = top; row < top + height; ++row)
        for (int column = left; column < left + width; ++column)
        {
            const uint32_t rgba = png[static_cast<size_t>(row) * 1000 + static_cast<size_t>(column)];
            // PNG_FORMAT_RGBA: red in the lowest byte.
            drawn.push_back(static_cast<long>(((rgba & 0xFF) << 16) | (rgba & 0xFF00) | ((rgba >> 16) & 0xFF)));
        }
    const long pictureContrast = Contrast(drawn, width);
    ASSERT_GT(pictureContrast, 0);
    const long windowContrast = Contrast(x.Pixels(window, left, top, width, height), width);
    EXPECT_GE(windowContrast * 10, pictureContrast * 8) << windowContrast << " against " << pictureContrast;
}

// Units of other makes alone: the console opens none of them and says what it waits for.
TEST_F(ConsoleProgramTest, OnlyUnitsOfOtherMakes)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "BT2", "serial": "BT2X000001"}]})"), QCSIM_OK)
        << qcsim_last_error();
    StartConsole({"--serial", "BT2X000001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // The message, centred in the unit's area.
    const auto lettersShown = [&] {
        int letters = 0;
        for (const long pixel : x.Pixels(window, 250, 318, 500, 60))
            letters += SameColour(pixel, kTextColour) ? 1 : 0;
        return letters > 20;
    };
    EXPECT_TRUE(WaitUntil(lettersShown, kStartLimit)) << "no message\n" << ConsoleOutput();
    EXPECT_TRUE(WaitUntil(
        [&] { return ConsoleOutput().find("serial BT2X000001 is connected: --serial ignored") != std::string::npos; },
        10s))
        << ConsoleOutput();
}

// A serial of a unit the console does not open is logged and the usual choice applies.
TEST_F(ConsoleProgramTest, SerialOfAnotherMakeIsIgnoredAndSaidSo)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "BT2", "serial": "BT2X000001"},
                                          {"model": "QL4", "serial": "QL4X240117"}]})"),
              QCSIM_OK);
    StartConsole({"--serial", "BT2X000001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << "no QL4\n" << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("serial BT2X000001 is connected: --serial ignored"), std::string::npos)
        << ConsoleOutput();
}

// Under a window manager the window follows Ctrl + "=" and Ctrl + "-" both ways, every time.
TEST_F(ConsoleProgramTest, WindowSizeFollowsTheKeysUnderAWindowManager)
{
    Child manager({"/usr/bin/openbox"}, (root / "openbox.log").string());
    ASSERT_TRUE(manager.Started());
    ASSERT_TRUE(WaitUntil([] { return WindowManagerRuns(); }, 30s)) << "no window manager";
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    const auto hasSize = [&](int width, int height) {
        return WaitUntil(
            [&] {
                int w = 0;
                int h = 0;
                return x.Size(window, w, h) && w == width && h == height;
            },
            10s);
    };
    ASSERT_TRUE(hasSize(1000, 648));
    for (int round = 0; round < 2; ++round)
    {
        x.Key(window, "equal", true);
        EXPECT_TRUE(hasSize(1250, 810)) << "round " << round;
        // The interface fills the larger window.
        EXPECT_TRUE(WaitForColour(window, 1240, 760, kPanelColour, 10s)) << "round " << round;
        x.Key(window, "minus", true);
        EXPECT_TRUE(hasSize(1000, 648)) << "round " << round;
        EXPECT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "round " << round;
    }
}

// The little-endian 16-bit words of a request's data.
std::vector<int16_t> Words(uint32_t index)
{
    qcsim_log_entry entry{};
    uint8_t data[64] = {};
    std::vector<int16_t> words;
    if (qcsim_log_get(index, &entry, data, sizeof data) != QCSIM_OK)
        return words;
    for (uint32_t i = 0; i + 1 < std::min<uint32_t>(entry.data_size, sizeof data); i += 2)
        words.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
    return words;
}

// Red above this: the light text colour of the knob's pointer, not its dark disc.
bool IsLight(long colour)
{
    return colour >= 0 && ((colour >> 16) & 0xFF) > 0x80;
}

constexpr long kTrackColour = 0x0E1013;
constexpr uint32_t kMainMixBusLevelWord = 69; // dB x 256

// A fader dragged up from the bottom writes only levels between where it started and where
// the pointer is: never the 0 dB words first.
TEST_F(ConsoleProgramTest, AFaderDragWritesOnlyTheLevelsItPasses)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // IN 1 of the main mix to the bottom (the drag goes on past the fader's end).
    constexpr int kFaderBottomY = 296;
    x.Drag(window, kFaderX, 240, kFaderX, 640, 20);
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite)) << "the fader kept writing";

    // Then 10 pixels up.
    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kFaderX, kFaderBottomY, kFaderX, kFaderBottomY - 10, 10);
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s)) << "the fader wrote nothing";
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite));
    const std::vector<uint32_t> writes = RequestIndices(mark, IsFieldWrite);
    ASSERT_FALSE(writes.empty());
    const std::vector<int16_t> last = Words(writes.back());
    ASSERT_FALSE(last.empty());
    for (const uint32_t index : writes)
    {
        const std::vector<int16_t> words = Words(index);

        ASSERT_EQ(words.size(), last.size());
        for (size_t i = 0; i < words.size(); ++i)
        {
            EXPECT_NE(static_cast<uint16_t>(words[i]), 0xFCFE) << "a 0 dB word at request " << index;
            // Half a dB of leeway for the pointer's last pixel.
            EXPECT_LE(words[i], last[i] + 128) << "request " << index << " is louder than where the drag ended";
        }
    }
}

// A drag is one gesture: the MAIN fader held still at the end of a drag while the unit's own
// level changes stays under the hand, and its release writes the level where the drag ended,
// which the unit then holds.
TEST_F(ConsoleProgramTest, AFaderHeldInADragIsWrittenWhereItEndsWhateverTheUnitSaid)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    constexpr const char* kSerial = "QL4X240117";
    constexpr int kBusX = 921;
    const uint16_t before = UnitWord(kSerial, kMainMixBusLevelWord);
    uint16_t dragged = before;
    uint16_t outside = before;
    uint32_t released = 0;
    x.Drag(window, kBusX, 250, kBusX, 220, 10, [&] {
        ASSERT_TRUE(WaitUntil([&] { return UnitWord(kSerial, kMainMixBusLevelWord) != before; }, 10s))
            << "the drag wrote nothing";
        ASSERT_TRUE(WaitForQuiet(IsFieldWrite)) << "the fader kept writing";
        dragged = UnitWord(kSerial, kMainMixBusLevelWord);
        // Ten dB below, from the unit's side; the mute beside it says when the console has read
        // the unit since.
        outside = static_cast<uint16_t>(static_cast<int16_t>(dragged) - 10 * 256);
        ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixBusLevelWord, outside), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 20s));
        released = qcsim_log_count();
    });
    ASSERT_NE(dragged, outside);
    EXPECT_TRUE(WaitUntil([&] { return UnitWord(kSerial, kMainMixBusLevelWord) == dragged; }, 10s))
        << std::hex << "the unit holds " << UnitWord(kSerial, kMainMixBusLevelWord) << ", the drag ended at "
        << dragged;
    ASSERT_TRUE(WaitForQuiet(IsFieldWrite));
    EXPECT_EQ(Requests(released, IsFieldWrite).size(), 1u) << "the release is one write";
    EXPECT_EQ(UnitWord(kSerial, kMainMixBusLevelWord), dragged);
}

// Values written are drawn: the main bus fader fills up to the unit's level, and a pan knob
// points where it is turned.
TEST_F(ConsoleProgramTest, FadersAndKnobsDrawTheirValues)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // The MAIN fader, near the bottom of its bar and beside its cap.
    constexpr int kBusX = 921;
    constexpr int kBusLowY = 300; // above the cap when the level is at the bottom
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixBusLevelWord, 0), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kBusX, kBusLowY, kAccentColour, 10s))
        << std::hex << x.PixelAt(window, kBusX, kBusLowY);
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixBusLevelWord, 0xC400), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kBusX, kBusLowY, kTrackColour, 10s))
        << std::hex << x.PixelAt(window, kBusX, kBusLowY);

    // IN 1's pan knob, centred: its pointer is up. Turned right, it points down to the right.
    constexpr int kKnobX = 306;
    constexpr int kKnobY = 136;
    const auto pointerAt = [&](double turn) {
        const double angle = (turn * 2.0 - 1.0) * 0.85 * 3.14159265358979;
        return std::pair<int, int>(kKnobX + static_cast<int>(std::lround(7.0 * std::sin(angle))),
                                   kKnobY - static_cast<int>(std::lround(7.0 * std::cos(angle))));
    };
    const auto [upX, upY] = pointerAt(0.5);
    const auto [rightX, rightY] = pointerAt(1.0);
    EXPECT_TRUE(WaitUntil([&, upX = upX, upY = upY] { return IsLight(x.PixelAt(window, upX, upY)); }, 5s))
        << std::hex << x.PixelAt(window, upX, upY);
    EXPECT_FALSE(IsLight(x.PixelAt(window, rightX, rightY)));
    x.Drag(window, kKnobX, kKnobY, kKnobX, kKnobY - 300, 20);
    EXPECT_TRUE(
        WaitUntil([&, rightX = rightX, rightY = rightY] { return IsLight(x.PixelAt(window, rightX, rightY)); }, 5s))
        << std::hex << x.PixelAt(window, rightX, rightY);
    EXPECT_FALSE(IsLight(x.PixelAt(window, upX, upY)));
}

// A software-mixer knob step sends each DSP property block once: the USB pair's left pan
// rewrites its own source, not again and again the right source's unchanged gains.
TEST_F(ConsoleProgramTest, ASoftwareMixerKnobDragSendsEachBlockOnce)
{
    StartConsole({"--serial", "QL1X240001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";
    const auto isDspWrite = [](const qcsim_log_entry& e) {
        return std::string(e.call) == "SetDspProperty" && e.request == 200;
    };
    // The mixer's set-up blocks are all sent before the drag.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(WaitForQuiet(isDspWrite));

    // MIX 1, the USB pair's pan: ten steps of two pixels up.
    constexpr int kPanX = 472;
    constexpr int kPanY = 438;
    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kPanX, kPanY, kPanX, kPanY - 20, 10);
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, isDspWrite).empty(); }, 5s)) << "the knob sent nothing";
    ASSERT_TRUE(WaitForQuiet(isDspWrite));
    std::map<std::vector<uint8_t>, int> blocks;
    for (const uint32_t index : RequestIndices(mark, isDspWrite))
    {
        qcsim_log_entry entry{};
        std::vector<uint8_t> data(64);
        ASSERT_EQ(qcsim_log_get(index, &entry, data.data(), static_cast<uint32_t>(data.size())), QCSIM_OK);
        data.resize(std::min<size_t>(entry.data_size, data.size()));
        ++blocks[data];
    }
    EXPECT_GT(blocks.size(), 2u) << "the drag changed too little to tell";
    for (const auto& [block, times] : blocks)
    {
        std::string hex;
        for (const uint8_t byte : block)
        {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        EXPECT_EQ(times, 1) << hex << " sent " << times << " times";
    }
}

constexpr uint32_t kMainMixSoloWord = 79; // bit n: main mix channel n soloed

// The known windows and the menu now open, for waiting on its submenu.
std::vector<Window> WithMenu(XServer& x, std::vector<Window> known)
{
    known.push_back(x.NewMenu(known));
    return known;
}

// Chooses a file in JUCE's own file dialog: the name typed into its file name box (just above
// its buttons), then Return.
bool ChooseInFileDialog(XServer& x, const std::string& title, const std::string& name)
{
    Window dialog = 0;
    if (!WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(title);
                dialog = found.empty() ? 0 : found.front();
                return dialog != 0;
            },
            10s))
        return false;
    int width = 0;
    int height = 0;
    std::this_thread::sleep_for(500ms);
    x.Size(dialog, width, height);
    x.Click(dialog, width / 2, height - 64);
    // Whatever the box proposes goes.
    x.Key(dialog, "a", true);
    for (const char c : name)
    {
        const std::string keysym = c == '.'   ? "period"
                                   : c == '/' ? "slash"
                                   : c == '-' ? "minus"
                                   : c == '_' ? "underscore"
                                              : std::string(1, c);
        x.Key(dialog, keysym.c_str(), false, std::isupper(static_cast<unsigned char>(c)) != 0 || c == '_');
    }
    // A path in the box: the first Return goes to its folder, the second takes the file.
    if (name.find('/') != std::string::npos)
        x.Key(dialog, "Return");
    x.Key(dialog, "Return");
    return WaitUntil([&] { return x.FindWindows(title).empty(); }, 10s);
}

// With the unit's device presets switched on, the settings menu's Preset → Export writes the
// unit's settings to a file and Preset → Import puts back, on the unit, what changed since.
TEST_F(ConsoleProgramTest, PresetExportThenImportRestoresTheUnit)
{
    const fs::path config = root / "config/Tarvel/Quillet Console";
    fs::create_directories(config);
    std::ofstream(config / "enable_presets.conf") << "1\n";
    fs::create_directories(root / "Documents");
    constexpr const char* kSerial = "QL4X240117";

    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    const uint32_t words[] = {kMainMixMuteWord, kMainMixSoloWord, kMainMixBusLevelWord};
    std::map<uint32_t, uint16_t> atExport;
    for (const uint32_t word : words)
        ASSERT_EQ(qcsim_get_state_word(kSerial, word, &atExport[word]), QCSIM_OK);

    // Resize Window, Preset → Export.
    const std::vector<Window> before = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kMenuX, kMenuY, before, kMenuOpensOnRelease), 0u) << NoMenu(window);
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Right");
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(WithMenu(x, before)) != 0; }, 10s)) << "no Preset menu";
    x.Key(window, "Return");
    ASSERT_TRUE(ChooseInFileDialog(x, "Export preset to file", "mix.ql4p")) << "no file dialog";
    const fs::path file = root / "Documents/mix.ql4p";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); }, 10s)) << ConsoleOutput();
    EXPECT_NE(ReadText(file.string()).find("MainMixChanMute_0\n0\n"), std::string::npos) << ReadText(file.string());

    // The unit changes: a mute, a solo and the main level; the screen follows.
    ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixSoloWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kSerial, kMainMixBusLevelWord, static_cast<uint16_t>(-30 * 256)), QCSIM_OK);
    // The preset jobs run in turn: the import's starts once the export's has ended, so the
    // import is asked for at once.
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s));

    const uint32_t mark = qcsim_log_count();
    ASSERT_NE(x.ClickForMenu(window, kMenuX, kMenuY, before, kMenuOpensOnRelease), 0u) << NoMenu(window);
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Right");
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(WithMenu(x, before)) != 0; }, 10s)) << "no Preset menu";
    x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(ChooseInFileDialog(x, "Import preset from file", "mix.ql4p")) << "no file dialog";

    const auto restored = [&] {
        for (const uint32_t word : words)
        {
            uint16_t now = 0;
            if (qcsim_get_state_word(kSerial, word, &now) != QCSIM_OK || now != atExport[word])
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitUntil(restored, 15s)) << ConsoleOutput();
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s)) << "the screen keeps the mute";
    std::set<uint32_t> written;
    for (const qcsim_log_entry& entry : Requests(mark, IsFieldWrite))
        if (std::string(entry.serial) == kSerial)
            written.insert(entry.w_value >> 8);
    for (const uint32_t word : words)
        EXPECT_TRUE(written.count(word)) << "no write put back word " << word;
}

// Escape answers the mix preset toolbar's questions as Cancel does: "Delete Preset" asked
// for the user's preset "Live" goes, and the preset stays.
TEST_F(ConsoleProgramTest, EscapeCancelsDeletingAMixPreset)
{
    constexpr int kPresetMenuX = 544, kToolbarY = 68;
    constexpr int kInputsPanelX = 40, kInputsPanelY = 620;
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    StartConsole({"--serial", "QL1X240001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";
    const auto popupShown = [&] { return IsDarkened(x.PixelAt(window, kInputsPanelX, kInputsPanelY), kPanelColour); };
    // The preset menu's item so many steps down: New, Save, Save As, Import, Export, Rename,
    // Delete.
    const auto choose = [&](int steps) {
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        if (x.ClickForMenu(window, kPresetMenuX, kToolbarY, menus) == 0)
            return false;
        for (int i = 0; i < steps; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        return true;
    };

    ASSERT_TRUE(choose(3)) << "no preset menu";
    ASSERT_TRUE(WaitUntil(popupShown, 10s)) << "no save-as popup";
    ASSERT_TRUE(FieldTakesKeys()) << ConsoleOutput();
    x.Key(window, "L", false, true);
    for (const char* key : {"i", "v", "e", "Return"})
        x.Key(window, key);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "Live.qlp"); }, 30s)) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s));

    ASSERT_TRUE(choose(7)) << "no preset menu";
    ASSERT_TRUE(WaitUntil(popupShown, 10s)) << "no question";
    x.Key(window, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s)) << "Escape left the question open";
    EXPECT_TRUE(fs::exists(userPresets / "Live.qlp")) << "Escape deleted the preset";
}

// On the QL1 a whole-unit preset holds the mix: loaded, the mix preset takes its name, and
// MIX PRESETS → Save keeps the mix under that name; a change of the mix marks the unit preset
// unsaved (" *").
TEST_F(ConsoleProgramTest, AUnitPresetsMixIsSavedUnderItsNameAndItsChangesMarkIt)
{
    constexpr int kPresetMenuX = 544, kToolbarY = 68, kLoadUnitX = 404, kSaveUnitX = 463;
    constexpr int kUnitNameLeft = 282, kUnitNameRight = 368, kUnitNameX = 325;
    constexpr int kMix1InLevelY = 414, kMix1InLevelX = 376;
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";
    fs::create_directories(root / "Documents");
    const fs::path unitPreset = root / "Documents/gig.ql1p";

    StartConsole({"--serial", "QL1X240001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";
    const auto unitNameInk = [&] {
        int ink = 0;
        for (const long c : x.Pixels(window, kUnitNameLeft, kToolbarY - 8, kUnitNameRight - kUnitNameLeft, 16))
            ink += ((c >> 8) & 0xFF) > 0x58 ? 1 : 0;
        return ink;
    };

    // LOAD UNIT or SAVE UNIT opens an entry over the unit preset's name, which opens the file
    // dialog.
    const auto openDialog = [&](int buttonX, const char* title) {
        x.Click(window, buttonX, kToolbarY);
        return WaitUntil(
            [&] {
                x.Click(window, kUnitNameX, kToolbarY);
                return WaitUntil([&] { return !x.FindWindows(title).empty(); }, 2s);
            },
            20s);
    };
    ASSERT_TRUE(openDialog(kSaveUnitX, "Save a whole-unit preset")) << "no file dialog\n" << ConsoleOutput();
    ASSERT_TRUE(ChooseInFileDialog(x, "Save a whole-unit preset", unitPreset.string())) << "the dialog stays";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(unitPreset); }, 10s)) << ConsoleOutput();
    ASSERT_TRUE(openDialog(kLoadUnitX, "Load a whole-unit preset")) << "no file dialog\n" << ConsoleOutput();
    ASSERT_TRUE(ChooseInFileDialog(x, "Load a whole-unit preset", unitPreset.string())) << "the dialog stays";
    // Loaded and shown as saved: its name's ink settles.
    int saved = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int now = unitNameInk();
            const bool settled = now > 0 && now == saved;
            saved = now;
            std::this_thread::sleep_for(200ms);
            return settled;
        },
        20s))
        << ConsoleOutput();

    // MIX PRESETS → Save: the mix is kept under the unit preset's name.
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kPresetMenuX, kToolbarY, menus), 0u) << "no preset menu";
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "gig.qlp"); }, 10s))
        << "Save kept no mix preset gig.qlp\n"
        << ConsoleOutput();

    // A change of the mix: the unit preset is no longer as saved.
    x.Drag(window, kMix1InLevelX, kMix1InLevelY, kMix1InLevelX - 20, kMix1InLevelY, 10);
    EXPECT_TRUE(WaitUntil([&] { return unitNameInk() > saved; }, 10s)) << "the unit preset shows no unsaved mark";
}

// A QL1 mix preset exported from MIX PRESETS under a name typed without ".qlp" gets the
// extension, and Import opens where the export went: the bare name typed there finds it.
TEST_F(ConsoleProgramTest, AMixPresetExportedWithoutItsExtensionImportsFromWhereItWent)
{
    constexpr int kPresetMenuX = 544, kToolbarY = 68;
    const fs::path exports = root / "exports";
    fs::create_directories(exports);
    fs::create_directories(root / "Documents");
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";

    StartConsole({"--serial", "QL1X240001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";
    // The preset menu's item so many steps down: New, Save, Save As, Import, Export.
    const auto choose = [&](int steps) {
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        if (x.ClickForMenu(window, kPresetMenuX, kToolbarY, menus) == 0)
            return false;
        for (int i = 0; i < steps; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        return true;
    };

    ASSERT_TRUE(choose(5)) << "no preset menu";
    ASSERT_TRUE(ChooseInFileDialog(x, "Export preset to file", (exports / "podcast-export").string()))
        << "no file dialog";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(exports / "podcast-export.qlp"); }, 10s))
        << "not written as podcast-export.qlp\n"
        << ConsoleOutput();
    EXPECT_FALSE(fs::exists(exports / "podcast-export"));

    ASSERT_TRUE(choose(4)) << "no preset menu";
    ASSERT_TRUE(ChooseInFileDialog(x, "Import preset from file", "podcast-export.qlp")) << "no file dialog";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "podcast-export.qlp"); }, 10s))
        << "the import did not open where the export went\n"
        << ConsoleOutput();
}

// The frames the console logged so far ("render" lines at debug level): OpenGL frames, or
// software paints of the window.
size_t FrameLines(const std::string& output)
{
    size_t count = 0;
    for (size_t at = output.find("| Frame "); at != std::string::npos; at = output.find("| Frame ", at + 1))
        ++count;
    return count;
}

namespace
{

constexpr const char* kQl4Serial = "QL4X240117";
constexpr uint32_t kMainMixStereoWord = 85; // bit k: main mix pair k is one stereo channel
// The first channel's level words of the main mix's left and right sums: channel n at + n.
constexpr uint32_t kMainMixLeftLevelWord = 9;
constexpr uint32_t kMainMixRightLevelWord = 19;
constexpr uint32_t kTrimWord = 74; // inputs 3 and 4: this word and the next
constexpr uint32_t kCueMixSoloWord = 80;

uint16_t StateWord(uint32_t word)
{
    uint16_t value = 0;
    qcsim_get_state_word(kQl4Serial, word, &value);
    return value;
}

// The unit has heard nothing new for a while.
bool WireQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    const auto fieldWrites = [] { return Requests(0, IsFieldWrite).size(); };
    size_t last = fieldWrites();
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const size_t now = fieldWrites();
            if (now != last)
            {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        limit);
}

} // namespace

// The main mix in pairs: a stereo word from the unit turns a pair's two faders into one; a
// click on one pair's name and a Ctrl-click on another's select both, and a drag of the first
// fader moves both pairs' levels by the same amount.
TEST_F(ConsoleProgramTest, SelectedPairStripsMoveTogether)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // IN 2's fader, beside IN 1's: the second side of the first pair.
    constexpr int kSideOneFaderX = kFaderX + 80;
    constexpr int kFaderMiddleY = 240;
    ASSERT_FALSE(SameColour(x.PixelAt(window, kSideOneFaderX, kFaderMiddleY), kPanelColour));

    // IN 1-2 and USB 1-2 become stereo pairs: their strips reset them (muted, levels back to
    // 0 dB) and show one fader each, the stereo strip filling the pair's place.
    ASSERT_EQ(qcsim_set_state_word(kQl4Serial, kMainMixStereoWord, 0x5), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kSideOneFaderX, kFaderMiddleY, kStripColour, 10s))
        << std::hex << x.PixelAt(window, kSideOneFaderX, kFaderMiddleY);
    EXPECT_FALSE(SameColour(x.PixelAt(window, kFaderX, kFaderMiddleY), kPanelColour)) << "no fader left";
    ASSERT_TRUE(WaitUntil([] { return (StateWord(kMainMixMuteWord) & 0x33) == 0x33; }, 10s))
        << std::hex << StateWord(kMainMixMuteWord);
    ASSERT_TRUE(WireQuiet(1500ms, 20s));

    // The pairs' names: IN 1-2, then USB 1-2 (two pairs further right) with Ctrl. A selected
    // name shows the accent colour.
    constexpr int kNameY = 107;
    constexpr int kNameX = 306;
    constexpr int kNameEdgeX = 273;
    constexpr int kPairStep = 160;
    x.Click(window, kNameX, kNameY);
    ASSERT_TRUE(WaitForColour(window, kNameEdgeX, kNameY, kAccentColour, 10s))
        << std::hex << x.PixelAt(window, kNameEdgeX, kNameY);
    x.HoldKey("Control_L", true);
    x.Click(window, kNameX + 2 * kPairStep, kNameY);
    x.HoldKey("Control_L", false);
    ASSERT_TRUE(WaitForColour(window, kNameEdgeX + 2 * kPairStep, kNameY, kAccentColour, 10s));
    EXPECT_TRUE(SameColour(x.PixelAt(window, kNameEdgeX, kNameY), kAccentColour)) << "Ctrl kept the first";

    const uint16_t before = StateWord(kMainMixLeftLevelWord);
    ASSERT_EQ(before, StateWord(kMainMixLeftLevelWord + 4));
    x.Drag(window, kFaderX, kFaderMiddleY, kFaderX, kFaderMiddleY + 30, 10);
    ASSERT_TRUE(WaitUntil([&] { return StateWord(kMainMixLeftLevelWord) != before; }, 10s))
        << "the fader wrote nothing";
    ASSERT_TRUE(WireQuiet(1500ms, 20s));
    EXPECT_EQ(StateWord(kMainMixLeftLevelWord), StateWord(kMainMixLeftLevelWord + 4));
    EXPECT_EQ(StateWord(kMainMixRightLevelWord), StateWord(kMainMixRightLevelWord + 4));
    // The pairs in between are not selected and stay where they were.
    EXPECT_EQ(StateWord(kMainMixLeftLevelWord + 2), 0xFCFE);
}

// Alt held: a solo click solos every channel of the main mix, and a trim moves the other one.
TEST_F(ConsoleProgramTest, AltActsOnEveryStripAndBothTrims)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    ASSERT_EQ(StateWord(kMainMixSoloWord), 0);

    x.HoldKey("Alt_L", true);
    x.Click(window, kMuteX, kSoloY);
    x.HoldKey("Alt_L", false);
    EXPECT_TRUE(WaitUntil([] { return StateWord(kMainMixSoloWord) == 0xFF; }, 10s))
        << std::hex << StateWord(kMainMixSoloWord);
    EXPECT_EQ(StateWord(kCueMixSoloWord), 0) << "the cue mix's solos stay";
    ASSERT_TRUE(WireQuiet(1000ms, 20s));

    // Input 3's trim knob turned with Alt held: input 4's follows.
    constexpr int kTrimX = 140;
    constexpr int kTrimY = 280;
    const uint16_t trim = StateWord(kTrimWord);
    x.HoldKey("Alt_L", true);
    x.Drag(window, kTrimX, kTrimY, kTrimX, kTrimY - 40, 10);
    x.HoldKey("Alt_L", false);
    ASSERT_TRUE(WaitUntil([&] { return StateWord(kTrimWord) != trim; }, 10s)) << "the trim wrote nothing";
    ASSERT_TRUE(WireQuiet(1000ms, 20s));
    EXPECT_EQ(StateWord(kTrimWord + 1), StateWord(kTrimWord));
}

// The software mixer's presets on the QL1: a fader moved, saved as "Live" from the preset menu,
// moved again (the name shows the unsaved mark), then "Live" picked from the list: the driver's
// mixer gains go back to what they were when it was saved.
TEST_F(ConsoleProgramTest, ASoftwareMixerPresetSavedChangedAndLoadedHoldsOnTheWire)
{
    constexpr const char* kSerial = "QL1X240001";
    constexpr int kPresetMenuX = 544, kToolbarY = 68;
    constexpr int kPresetNameX = 736, kPresetNameLeft = 632, kPresetNameRight = 840;
    // The list: factory "Default", then "Live"; "Discard" of the load question.
    constexpr int kSecondEntryY = 120, kEntryEdgeX = 640;
    constexpr int kDiscardX = 500, kDiscardY = 382;
    constexpr int kInputsPanelX = 40, kInputsPanelY = 620;
    constexpr int kMix1InLevelY = 414, kMix1InLevelX = 376; // MIX 1, IN 1's level at 0 dB
    const fs::path userPresets = root / "data/Tarvel/Quillet Console/preset/User";

    StartConsole({"--serial", kSerial});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";

    // The driver's mixer: the last gain written to each crosspoint (by its four record bytes).
    const auto isCrosspointWrite = [](const qcsim_log_entry& e) {
        return std::string(e.call) == "SetDspProperty" && e.request == 200 && std::string(e.serial) == kSerial;
    };
    const auto crosspoints = [&] {
        std::map<uint32_t, uint32_t> gains;
        for (const uint32_t index : RequestIndices(0, isCrosspointWrite))
        {
            qcsim_log_entry entry{};
            uint8_t data[16] = {};
            if (qcsim_log_get(index, &entry, data, sizeof data) != QCSIM_OK || entry.data_size < 16)
                continue;
            uint32_t key = 0;
            uint32_t gain = 0;
            std::memcpy(&key, data + 8, 4);
            std::memcpy(&gain, data + 12, 4);
            gains[key] = gain;
        }
        return gains;
    };
    // Quiet: no crosspoint written for a second.
    const auto waitQuiet = [&] {
        size_t seen = RequestIndices(0, isCrosspointWrite).size();
        for (int second = 0; second < 20; ++second)
        {
            std::this_thread::sleep_for(1s);
            const size_t now = RequestIndices(0, isCrosspointWrite).size();
            if (now == seen)
                return true;
            seen = now;
        }
        return false;
    };
    // Light pixels of the preset name: the unsaved mark adds some.
    const auto nameInk = [&] {
        int ink = 0;
        for (const long c : x.Pixels(window, kPresetNameLeft, kToolbarY - 8, kPresetNameRight - kPresetNameLeft, 16))
            ink += ((c >> 8) & 0xFF) > 0x58 ? 1 : 0;
        return ink;
    };
    const auto popupShown = [&] { return IsDarkened(x.PixelAt(window, kInputsPanelX, kInputsPanelY), kPanelColour); };
    ASSERT_TRUE(WaitUntil([&] { return nameInk() > 0; }, 20s)) << "no preset name";

    // A first move of the fader, then preset menu → "Save Preset As...", "Live", Return.
    x.Drag(window, kMix1InLevelX, kMix1InLevelY, kMix1InLevelX - 20, kMix1InLevelY, 10);
    ASSERT_TRUE(WaitUntil([&] { return !crosspoints().empty(); }, 10s)) << "the drag reached no mixer";
    ASSERT_TRUE(waitQuiet()) << "the mixer keeps being written";
    const std::map<uint32_t, uint32_t> saved = crosspoints();
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kPresetMenuX, kToolbarY, menus), 0u) << "no preset menu";
    for (int i = 0; i < 3; ++i)
        x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitUntil(popupShown, 10s)) << "no save-as popup";
    ASSERT_TRUE(FieldTakesKeys()) << ConsoleOutput();
    x.Key(window, "L", false, true);
    for (const char* key : {"i", "v", "e", "Return"})
        x.Key(window, key);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(userPresets / "Live.qlp"); }, 30s)) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return !popupShown(); }, 10s)) << "the popup stays";
    std::this_thread::sleep_for(500ms);
    const int savedInk = nameInk();

    // A second move: the mixer changes, the name shows the unsaved mark.
    x.Drag(window, kMix1InLevelX - 20, kMix1InLevelY, kMix1InLevelX - 50, kMix1InLevelY, 10);
    ASSERT_TRUE(WaitUntil([&] { return crosspoints() != saved; }, 10s)) << "the drag changed nothing";
    EXPECT_TRUE(WaitUntil([&] { return nameInk() > savedInk + 3; }, 10s)) << "no unsaved mark";
    ASSERT_TRUE(waitQuiet());

    // "Live" from the list, its changes discarded: the mixer is as it was saved.
    x.Click(window, kPresetNameX, kToolbarY);
    // The list is open once the current preset's entry shows ticked.
    ASSERT_TRUE(WaitForColour(window, kEntryEdgeX, kSecondEntryY, kAccentColour, 10s)) << "no preset list";
    x.Click(window, kPresetNameX, kSecondEntryY);
    ASSERT_TRUE(WaitUntil(popupShown, 10s)) << "no load question";
    x.Click(window, kDiscardX, kDiscardY);
    // The crosspoints moved before the save take their saved gains again (a preset file keeps
    // seven significant digits: a gain may differ in its last bits). The load may write others
    // for the first time, at the gains their parameters always had.
    const auto asSaved = [&] {
        const std::map<uint32_t, uint32_t> now = crosspoints();
        for (const auto& [key, gain] : saved)
        {
            const auto found = now.find(key);
            if (found == now.end() || std::abs(static_cast<int64_t>(found->second) - static_cast<int64_t>(gain)) > 64)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitUntil(asSaved, 15s)) << ConsoleOutput();
    EXPECT_TRUE(WaitUntil([&] { return nameInk() == savedInk; }, 10s)) << "the unsaved mark stays";
}

// A console at rest draws nothing: with its unit's meters silent it renders no frame for 2 s,
// and a change on the unit brings a frame that shows it. Both with OpenGL and painted in
// software, as on a machine whose OpenGL is the processor's (Xvfb's llvmpipe, unless the
// environment keeps OpenGL on).
TEST_F(ConsoleProgramTest, AConsoleAtRestDrawsOnlyWhatChanges)
{
    for (const bool software : {false, true})
    {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        const size_t index = consoles.size();
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();
        for (uint32_t meter = 0; meter < 16; ++meter)
            ASSERT_EQ(qcsim_set_meter("QL4X240117", meter, 0), QCSIM_OK) << qcsim_last_error();
        std::ofstream(root / "data/Tarvel/Quillet Console/resources/log.conf", std::ios::app) << "render debug\n";
        const std::string renderer = software ? "Renderer: software (OpenGL" : "Renderer: OpenGL";
        if (software)
            unsetenv("QC_RENDERER");
        else
            setenv("QC_RENDERER", "opengl", 1);
        StartConsole();
        setenv("QC_RENDERER", "opengl", 1);
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput(index);
        ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput(index).find(renderer) != std::string::npos; }, 30s))
            << ConsoleOutput(index);

        // Start-up settles, then 2 s without a frame.
        bool quiet = false;
        WaitUntil(
            [&] {
                const size_t before = FrameLines(ConsoleOutput(index));
                std::this_thread::sleep_for(2s);
                quiet = FrameLines(ConsoleOutput(index)) == before;
                return quiet;
            },
            60s);
        ASSERT_TRUE(quiet) << "the console keeps drawing at rest";
        EXPECT_GT(FrameLines(ConsoleOutput(index)), 0u) << "no frame is logged";

        // The unit mutes a channel: a frame follows within the poll and shows it.
        const size_t before = FrameLines(ConsoleOutput(index));
        ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
        EXPECT_TRUE(WaitUntil([&] { return FrameLines(ConsoleOutput(index)) > before; }, 10s));
        EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s))
            << std::hex << x.PixelAt(window, kMuteX, kMuteY);
        consoles.clear();
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kTitle).empty(); }, 30s));
    }
}

// Every strip's meter shows its level with OpenGL and painted in software alike: IN 1's meter
// in the main mix lights from its foot up to about the level the unit reports, and goes dark
// again when the level falls.
TEST_F(ConsoleProgramTest, AStripMeterShowsItsLevelUnderBothRenderers)
{
    // IN 1's meter in the main mix: a column through its bar, from its top to its foot, on the
    // strip's colour.
    constexpr int kMeterX = 322, kMeterTop = 170, kMeterBottom = 297;
    for (const bool software : {false, true})
    {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        const size_t index = consoles.size();
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();
        for (uint32_t meter = 0; meter < 16; ++meter)
            ASSERT_EQ(qcsim_set_meter("QL4X240117", meter, 0), QCSIM_OK) << qcsim_last_error();
        if (software)
            unsetenv("QC_RENDERER");
        StartConsole();
        setenv("QC_RENDERER", "opengl", 1);
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << ConsoleOutput(index);
        ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput(index);
        const std::string renderer = software ? "Renderer: software (OpenGL" : "Renderer: OpenGL";
        ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput(index).find(renderer) != std::string::npos; }, 30s))
            << ConsoleOutput(index);

        // The lit rows of the column, counted from the foot up to the first dark one.
        const auto litRows = [&] {
            const std::vector<long> column = x.Pixels(window, kMeterX, kMeterTop, 1, kMeterBottom - kMeterTop + 1);
            int rows = 0;
            for (auto pixel = column.rbegin(); pixel != column.rend() && !SameColour(*pixel, kStripColour); ++pixel)
                ++rows;
            return rows;
        };
        EXPECT_TRUE(WaitUntil([&] { return litRows() == 0; }, 10s)) << litRows() << " rows lit at silence";

        // About -6 dB: well up the bar, not to its top.
        ASSERT_EQ(qcsim_set_meter("QL4X240117", 0, 0x40000000), QCSIM_OK) << qcsim_last_error();
        constexpr int kRows = kMeterBottom - kMeterTop + 1;
        EXPECT_TRUE(WaitUntil([&] { return litRows() > kRows / 3 && litRows() < kRows; }, 10s))
            << litRows() << " of " << kRows << " rows lit at -6 dB";

        ASSERT_EQ(qcsim_set_meter("QL4X240117", 0, 0), QCSIM_OK) << qcsim_last_error();
        EXPECT_TRUE(WaitUntil([&] { return litRows() == 0; }, 10s)) << litRows() << " rows lit after the level fell";
        consoles.clear();
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kTitle).empty(); }, 30s));
    }
}

} // namespace

namespace
{

// The settings window's unit list (window pixels at the first size) and the first QL1 pixel
// that differs from the QL4 interface.
constexpr int kDeviceSelectionX = 550, kDeviceSelectionY = 436;
constexpr const char* kQl1Serial = "QL1X240001";
// Cue 2's level words of channel 0 (left and right sums), mute and solo words.
constexpr uint32_t kCue2LeftLevelWord = 49;
constexpr uint32_t kCue2RightLevelWord = 59;
constexpr uint32_t kCue2SoloWord = 81;
constexpr long kSoloOnColour = 0xE8C547;

// The unit's own requests (state and meter reads, writes); the driver's calls that are not
// the unit's, such as its ASIO settings, do not count.
bool IsRequestTo(const qcsim_log_entry& e, const char* serial)
{
    return std::string(e.serial) == serial && std::string(e.call).rfind("AudioControlRequest", 0) == 0;
}

std::vector<qcsim_log_entry> RequestsTo(uint32_t mark, const char* serial)
{
    return Requests(mark, [serial](const qcsim_log_entry& e) { return IsRequestTo(e, serial); });
}

} // namespace

// "--settings" opens the settings window once the unit's interface shows; Escape closes it.
// Its unit list switches to the QL1: the QL1's interface shows, and the QL1 is polled while
// the QL4 is no longer.
TEST_F(ConsoleProgramTest, TheSettingsWindowsUnitListSwitchesUnits)
{
    Child& console = StartConsole({"--settings"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, kStartLimit))
        << "--settings opened nothing\n"
        << ConsoleOutput();
    const std::string output = ConsoleOutput();
    EXPECT_NE(output.find("App Initialise done."), std::string::npos) << output;
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitForColour(window, kQuietX, kQuietY, kPanelColour, 10s)) << "Escape left the settings open";

    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, 10s));
    ASSERT_TRUE(WaitUntil([&] { return IsDarkened(x.PixelAt(window, kQuietX, kQuietY), kPanelColour); }, 10s));
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kDeviceSelectionX, kDeviceSelectionY, menus), 0u) << "no unit list";
    // The units in the order they were found: the QL4, then the QL1.
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, 20s))
        << "the QL1's interface does not show; console status " << console.WaitFor(0ms) << "\n"
        << ConsoleOutput();

    // Once the switch has settled, only the QL1 hears from the console.
    ASSERT_TRUE(WaitForQuiet([](const qcsim_log_entry& e) { return IsRequestTo(e, kQl4Serial); }, 1000ms, 20s));
    const uint32_t mark = qcsim_log_count();
    EXPECT_TRUE(WaitUntil([&] { return RequestsTo(mark, kQl1Serial).size() >= 4; }, 10s)) << "the QL1 is not polled";
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(RequestsTo(mark, kQl4Serial).empty()) << "the QL4 is still polled";
}

// A unit list left open while a unit goes and comes back is opened again with the units as they
// are: its old items no longer stand for the units (a choice in them would open another unit than
// the one chosen), and the user who opened it still has a list to choose from.
TEST_F(ConsoleProgramTest, AnOpenUnitListOpensAgainWithTheUnitsAsTheyChange)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [
        {"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"},
        {"model": "QL2", "serial": "QL2X240001"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    StartConsole({"--serial", kQl4Serial});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    x.Key(window, "comma", true);
    ASSERT_TRUE(WaitForColour(window, kSettingsInsideX, kSettingsInsideY, kPanelColour, 10s));
    const std::vector<Window> menus = x.OverrideRedirectWindows();
    Window list = x.ClickForMenu(window, kDeviceSelectionX, kDeviceSelectionY, menus);
    ASSERT_NE(list, 0u) << "no unit list";
    const auto height = [&](Window menu) {
        int width = 0, tall = 0;
        return x.Size(menu, width, tall) ? tall : 0;
    };
    // The list of the units left, then of the three again: a new list each time, shorter, then
    // as tall as the first.
    const int three = height(list);
    Window shorter = 0;
    ASSERT_EQ(qcsim_unplug(kQl1Serial), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitUntil(
        [&] {
            shorter = x.NewMenu(menus);
            return shorter != 0 && shorter != list && height(shorter) > 0 && height(shorter) < three;
        },
        10s))
        << "no list of the units left after an unplug";
    ASSERT_EQ(qcsim_plug(kQl1Serial), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitUntil(
        [&] {
            list = x.NewMenu(menus);
            return list != 0 && list != shorter && height(list) == three;
        },
        10s))
        << "no list of the three units after a plug";
    // It is a list to choose from: Escape closes it, and the settings stay.
    x.Key(window, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(menus) == 0; }, 10s)) << "the list stays open after Escape";
    EXPECT_TRUE(SameColour(x.PixelAt(window, kSettingsInsideX, kSettingsInsideY), kPanelColour))
        << "the settings went with the list";

    // A quit that comes while the list opens again for the units' change ends the console.
    list = x.ClickForMenu(window, kDeviceSelectionX, kDeviceSelectionY, menus);
    ASSERT_NE(list, 0u) << "no unit list";
    ASSERT_EQ(qcsim_unplug(kQl1Serial), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(::kill(consoles.back()->Pid(), SIGTERM), 0);
    const int status = consoles.back()->WaitFor(30s);
    ASSERT_NE(status, -1) << "SIGTERM behind the open list did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ConsoleOutput();
}

// Ctrl + Tab steps from the main mix to cue 1 and cue 2; a drag of cue 2's first fader writes
// cue 2's level words of that channel.
TEST_F(ConsoleProgramTest, CtrlTabShowsCue2WhoseFaderWritesItsLevels)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    // A muted cue 1 channel and a soloed cue 2 channel tell the three mixes apart.
    ASSERT_EQ(qcsim_set_state_word(kQl4Serial, kCueMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kQl4Serial, kCue2SoloWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WireQuiet(1000ms, 20s));
    EXPECT_TRUE(SameColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour)) << "the main mix shows first";

    x.Key(window, "Tab", true);
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s)) << "Ctrl + Tab: no cue 1";
    x.Key(window, "Tab", true);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kSoloOnColour, 10s))
        << "Ctrl + Tab twice: no cue 2 " << std::hex << x.PixelAt(window, kMuteX, kSoloY);
    EXPECT_TRUE(SameColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour));

    // Cue 2's first fader, a little left of the main mix's: its strips are narrower.
    constexpr int kCue2FaderX = 286;
    const uint16_t left = StateWord(kCue2LeftLevelWord);
    const uint16_t right = StateWord(kCue2RightLevelWord);
    const uint16_t mainLeft = StateWord(kMainMixLeftLevelWord);
    x.Drag(window, kCue2FaderX, 280, kCue2FaderX, 220, 10);
    // The pan decides which of the two sums the level reaches; at least one moves.
    ASSERT_TRUE(WaitUntil(
        [&] { return StateWord(kCue2LeftLevelWord) != left || StateWord(kCue2RightLevelWord) != right; }, 10s))
        << "the fader wrote nothing";
    ASSERT_TRUE(WireQuiet(1000ms, 20s));
    EXPECT_EQ(StateWord(kMainMixLeftLevelWord), mainLeft) << "the main mix moved";

    // A third Ctrl + Tab is back on the main mix.
    x.Key(window, "Tab", true);
    EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, kButtonColour, 10s));
    EXPECT_TRUE(SameColour(x.PixelAt(window, kMuteX, kMuteY), kButtonColour));
}

namespace
{

// The toolbar where neither its title nor its description is drawn, and the flash colour of
// the base description's flasher.
constexpr int kToolbarQuietX = 318, kToolbarQuietY = 6;
constexpr long kFlashColour = 0x3FA7D6;

// Writes the pixels (0xRRGGBB, row by row) as a binary PPM picture.
bool WritePpm(const fs::path& path, const std::vector<long>& pixels, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (const long pixel : pixels)
    {
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF), static_cast<char>((pixel >> 8) & 0xFF),
                             static_cast<char>(pixel & 0xFF)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

} // namespace

// A second unit plugged in makes the toolbar flash: it leaves its colour for the flash colour
// and comes back within 1.5 s. The window's picture at the flash is kept beside the build.
TEST_F(ConsoleProgramTest, PluggingAUnitFlashesTheToolbar)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
                                          {"model": "QL1", "serial": "QL1X240001", "plugged": false}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();
    // The start-up's own flash is over.
    ASSERT_TRUE(WaitForColour(window, kToolbarQuietX, kToolbarQuietY, kPanelColour, 20s))
        << std::hex << x.PixelAt(window, kToolbarQuietX, kToolbarQuietY);
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(window, width, height));

    ASSERT_EQ(qcsim_plug("QL1X240001"), QCSIM_OK) << qcsim_last_error();
    std::vector<long> picture;
    ASSERT_TRUE(WaitUntil(
        [&] {
            picture = x.Pixels(window, 0, 0, width, height);
            const size_t at = static_cast<size_t>(kToolbarQuietY) * static_cast<size_t>(width) + kToolbarQuietX;
            return picture.size() > at && !SameColour(picture[at], kPanelColour);
        },
        30s))
        << "the toolbar never flashed";
    const long flashed = picture[static_cast<size_t>(kToolbarQuietY) * static_cast<size_t>(width) + kToolbarQuietX];
    const char* binary = std::getenv("QC_BINARY_DIR");
    // Kept beside the run's test logs, which a second configure of the tree does not count as its own.
    const fs::path saved = binary != nullptr ? fs::path(binary) / "Testing" / "console-toolbar-flash.ppm"
                                             : root / "console-toolbar-flash.ppm";
    std::error_code ignored;
    fs::create_directories(saved.parent_path(), ignored);
    EXPECT_TRUE(WritePpm(saved, picture, width, height)) << saved;
    EXPECT_TRUE(SameColour(flashed, kFlashColour)) << std::hex << flashed << " in " << saved;

    ASSERT_TRUE(WaitForColour(window, kToolbarQuietX, kToolbarQuietY, kPanelColour, 10s)) << "the flash never ended";
}

// A program that crashes fails the test that started it, whether it crashes while the test
// runs or when the test ends it; an error status or the test's own quit signal does not.
TEST(ProgramChildTest, AChildThatCrashesFailsTheTest)
{
    const fs::path log = fs::temp_directory_path() / ("qc-child-" + std::to_string(getpid()) + ".log");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"kill -SEGV $$", true},
        {"kill -ABRT $$", true},
        {"exit 1", false},
        {"trap 'kill -BUS $$' TERM; echo ready; while :; do sleep 0.05; done", true}, // at quit
        {"echo ready; exec sleep 60", false},                                         // ended by the quit
    };
    for (const auto& [script, crashes] : cases)
    {
        SCOPED_TRACE(script);
        const auto run = [&, script = script] {
            Child child({"/bin/sh", "-c", script}, log.string());
            ASSERT_TRUE(child.Started());
            if (script.find("ready") != std::string::npos)
                ASSERT_TRUE(WaitUntil([&] { return ReadText(log.string()).find("ready") != std::string::npos; }, 20s));
            else
                EXPECT_NE(child.WaitFor(20s), -1);
        };
        if (crashes)
            EXPECT_NONFATAL_FAILURE(run(), "ended by signal");
        else
            run();
        std::filesystem::remove(log);
    }
}
