// scripts/run as a user starts it on a desktop (Xvfb with openbox): the console starts the
// agent from the programs' folder, which reads the device maps found there, and a press on
// the unit brings the iconified console back to the front.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <X11/Xatom.h>

#include "platform/ProcessLauncher.h"
#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kAgentRunSerial = "QL4X240117";
// A pixel of the unit's first mute button at the window's first size, and its colour.
constexpr int kAgentRunMuteX = 278, kAgentRunMuteY = 314;
constexpr long kAgentRunButtonColour = 0x2A2E35;

// The process holding an flock on the file (from /proc/locks); 0 when none does.
pid_t AgentRunLockHolder(const fs::path& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line))
    {
        if (line.find("FLOCK") == std::string::npos || line.find(inode) == std::string::npos)
            continue;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
        std::istringstream words(line);
        std::string word;
        for (int i = 0; i < 5 && (words >> word); ++i)
        {
        }
        return static_cast<pid_t>(std::atol(word.c_str()));
    }
    return 0;
}

// The children of a process (from /proc/<pid>/task/<pid>/children).
std::vector<pid_t> AgentRunChildren(pid_t parent)
{
    std::ifstream file("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    long pid = 0;
    while (file >> pid)
        children.push_back(static_cast<pid_t>(pid));
    return children;
}

// An X connection of the test's own, for the window manager's side of things.
struct AgentRunScreen
{
    AgentRunScreen()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~AgentRunScreen()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    int MapState(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) ? attributes.map_state : IsUnmapped;
    }
    // A 32-bit property (a desktop's number); -1 when the window has none.
    long Cardinal(Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long out = -1;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            if (count == 1)
                out = static_cast<long>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul);
            XFree(data);
        }
        return out;
    }
    // A request to the window manager, as a pager sends it.
    void Ask(Window window, const char* message, long value)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, message, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = value;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display, False);
    }
    Display* display;
};

// A user's desktop session (openbox) in the test's folder, with a runtime folder of its own
// there: the console comes from scripts/run, not from the fixture, and meets the simulator
// daemon that scripts/run starts at that folder's default place.
class AgentRunProgramTest : public ConsoleProgramFixture
{
protected:
    void SetUp() override
    {
        // A user's session: nothing copied into the data folder, the programs' own resources.
        ASSERT_NO_FATAL_FAILURE(SetUpUserWorld("qc-agent-run"));
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("QC_RUN_NO_BUILD", "1", 1);
        setenv("QC_RUN_BUILD_DIR", BinaryDir().c_str(), 1);
        unsetenv("QC_SIM_DAEMON");
        unsetenv("QC_SIM_SCENARIO");
        unsetenv("QC_TUSBAUDIO_LIBRARY");
        unsetenv("QC_AGENT_START_DELAY_MS");
        ASSERT_NO_FATAL_FAILURE(RunWindowManager());
    }
};

TEST_F(AgentRunProgramTest, APressOnTheUnitRaisesTheConsoleThatScriptsRunStarted)
{
    AgentRunScreen screen;
    ASSERT_NE(screen.display, nullptr) << "no X server (run under xvfb-run)";
    const std::string runLog = (root / "run.log").string();
    auto run = std::make_unique<Child>(
        std::vector<std::string>{(fs::path(std::getenv("QC_SOURCE_DIR")) / "scripts/run").string()}, runLog);
    ASSERT_TRUE(run->Started());
    const Window window = WaitForTitledWindow(kConsoleTitle, 90s);
    ASSERT_NE(window, 0u) << ReadText(runLog);
    const std::string meet = "run: the console and the simulator daemon meet at ";
    const std::string text = ReadText(runLog);
    ASSERT_NE(text.find(meet), std::string::npos) << text;
    const std::string socket =
        text.substr(text.find(meet) + meet.size(), text.find('\n', text.find(meet)) - text.find(meet) - meet.size());

    // The console starts the agent of this session. (An agent of this user elsewhere on the
    // machine, as a parallel test's, keeps it from doing so: then the same program is started
    // here as the console would have.)
    const fs::path lock = root / "run/Tarvel/quillet-console-agent.lock";
    const fs::path agentProgram = BinaryDir() / "bin/quillet-console-agent";
    std::unique_ptr<Child> ownAgent;
    if (!WaitUntil([&] { return AgentRunLockHolder(lock) != 0; }, 20s))
    {
        setenv("QC_SIM_DAEMON", socket.c_str(), 1);
        ownAgent =
            std::make_unique<Child>(std::vector<std::string>{agentProgram.string()}, (root / "agent.log").string());
        ASSERT_TRUE(WaitUntil([&] { return AgentRunLockHolder(lock) != 0; }, 20s)) << "no agent runs";
    }
    const pid_t agent = AgentRunLockHolder(lock);

    // The console shows the unit: its start, which brings its own window to the front, is
    // over, and cannot undo the iconifying below (nor raise the window in the press's place).
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kAgentRunMuteX, kAgentRunMuteY), kAgentRunButtonColour); }, 90s))
        << "the console does not show the unit\n"
        << ReadText(runLog);

    // The console out of sight, another window active. A busy window manager takes its time;
    // the request is repeated meanwhile.
    ASSERT_TRUE(WaitUntil(
        [&] {
            XIconifyWindow(screen.display, window, DefaultScreen(screen.display));
            XSync(screen.display, False);
            return WaitUntil([&] { return screen.MapState(window) != IsViewable; }, 5s);
        },
        60s))
        << "not iconified";

    // The agent waits a while before it watches, and its first read only records the word:
    // press until the console is back.
    setenv("QC_SIM_DAEMON", socket.c_str(), 1);
    const std::string qcsim = (BinaryDir() / "bin/qcsim").string();
    const bool raised = WaitUntil(
        [&] {
            int exitCode = -1;
            EXPECT_TRUE(Tarvel::Platform::RunProcessAndWait(qcsim, {qcsim, "press", kAgentRunSerial}, exitCode));
            return WaitUntil([&] { return screen.MapState(window) == IsViewable; }, 1s);
        },
        60s);
    // What each side did, for a miss: the agent's log says whether it watched the unit, saw
    // the presses and asked for the window; the window manager's whether it was asked.
    EXPECT_TRUE(raised) << "the press did not raise the console\n"
                        << ReadText(runLog) << "---- the agent's log\n"
                        << ReadText((root / "state/Tarvel/Quillet Console/quillet-console-agent.log").string())
                        << ReadText((root / "agent.log").string()) << "---- openbox\n"
                        << ReadText((root / "openbox.log").string());

    // The user on another virtual desktop than the console's window: a press on the unit, and
    // a second start, bring the window to the user's desktop (a window manager activates no
    // window on a desktop not shown), and the user stays where they are.
    const Window rootWindow = DefaultRootWindow(screen.display);
    ASSERT_TRUE(WaitUntil(
        [&] {
            screen.Ask(rootWindow, "_NET_NUMBER_OF_DESKTOPS", 2);
            return screen.Cardinal(rootWindow, "_NET_NUMBER_OF_DESKTOPS") == 2;
        },
        20s));
    const std::string console = (BinaryDir() / "bin/quillet-console").string();
    const struct
    {
        const char* what;
        std::function<bool()> ask;
    } ways[] = {
        {"a press on the unit",
         [&] {
             int exitCode = -1;
             return Tarvel::Platform::RunProcessAndWait(qcsim, {qcsim, "press", kAgentRunSerial}, exitCode);
         }},
        {"a second start",
         [&] {
             int exitCode = -1;
             return Tarvel::Platform::RunProcessAndWait(console, {console, "--settings"}, exitCode) && exitCode == 0;
         }},
    };
    long userDesktop = 0;
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.what);
        const long windowDesktop = screen.Cardinal(window, "_NET_WM_DESKTOP");
        ASSERT_GE(windowDesktop, 0);
        userDesktop = 1 - windowDesktop;
        screen.Ask(rootWindow, "_NET_CURRENT_DESKTOP", userDesktop);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return screen.Cardinal(rootWindow, "_NET_CURRENT_DESKTOP") == userDesktop &&
                       screen.MapState(window) != IsViewable;
            },
            20s))
            << "the desktop was not switched";
        const bool came = WaitUntil(
            [&] {
                EXPECT_TRUE(way.ask());
                return WaitUntil([&] { return screen.MapState(window) == IsViewable; }, 2s);
            },
            60s);
        EXPECT_TRUE(came) << "the window stayed on desktop " << screen.Cardinal(window, "_NET_WM_DESKTOP") << "\n"
                          << ReadText(runLog) << "---- openbox\n"
                          << ReadText((root / "openbox.log").string());
        EXPECT_EQ(screen.Cardinal(window, "_NET_WM_DESKTOP"), userDesktop);
        EXPECT_EQ(screen.Cardinal(rootWindow, "_NET_CURRENT_DESKTOP"), userDesktop);
    }

    // The agent goes, then the console, and scripts/run stops its daemon.
    if (agent > 0)
        kill(agent, SIGTERM);
    ownAgent.reset();
    for (const pid_t child : AgentRunChildren(run->Pid()))
        kill(child, SIGTERM);
    EXPECT_NE(run->WaitFor(30s), -1) << "scripts/run did not end";
}

} // namespace
