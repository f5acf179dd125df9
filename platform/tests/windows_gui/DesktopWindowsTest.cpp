// The X11 window layer against a real X server (the test runs under Xvfb), bare and under
// an EWMH window manager (openbox).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/DesktopWindows.h"
#include "platform/WindowSizeHints.h"

extern char** environ;

namespace
{
using namespace std::chrono_literals;
using Tarvel::Platform::CreateX11DesktopWindows;
using Tarvel::Platform::WindowId;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The test's own connection, standing for other programs' windows.
class Screen
{
public:
    Screen()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // A top-level window; the title goes in WM_NAME, or only in _NET_WM_NAME.
    Window Create(const std::string& title, bool netName = false, bool map = true)
    {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 100, 50, 0, 0, 0);
        if (netName)
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                            XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        else
            XStoreName(display, window, title.c_str());
        if (map)
            XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    int MapState(Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state;
    }

    Window Focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    Window RootWindowProperty(const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window out = 0;
        if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            if (count == 1)
                out = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return out;
    }

    // A 32-bit property of the window (a desktop number, a cardinal); -1 when it has none.
    long Cardinal(Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long out = -1;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            if (count == 1)
                out = static_cast<long>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul); // Xlib widens
            XFree(data);
        }
        return out;
    }

    // A request to the window manager, as a pager sends it.
    void Ask(Window window, const char* message, long first, long second = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, message, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display, False);
    }

    Display* display;
};

// Openbox on the test's display until the test ends.
struct Openbox
{
    pid_t pid = -1;
    bool Start(Screen& screen)
    {
        char program[] = "openbox";
        char* argv[] = {program, nullptr};
        if (posix_spawnp(&pid, "openbox", nullptr, nullptr, argv, environ) != 0)
            return false;
        return WaitUntil([&] { return screen.RootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0; });
    }
    ~Openbox()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// xfwm4 preventing focus stealing (Xfce's setting, read over the session's bus) on the test's
// display until the test ends; its own process id is kept to end it, after which its bus ends.
struct Xfwm4
{
    pid_t session = -1;
    std::string pidFile;
    bool Start(Screen& screen)
    {
        char folder[] = "/tmp/qc-xfwm4-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        home = folder;
        pidFile = home + "/xfwm4.pid";
        // Its settings and its bus's programs in a home of the test's own; no accessibility bus.
        const std::string script = "xfconf-query -c xfwm4 -p /general/prevent_focus_stealing -n -t bool -s true && "
                                   "echo $$ > " +
                                   pidFile + " && exec xfwm4 --compositor=off --sm-client-disable";
        std::vector<std::string> words{"env",
                                       "HOME=" + home,
                                       "XDG_CONFIG_HOME=" + home + "/.config",
                                       "NO_AT_BRIDGE=1",
                                       "dbus-run-session",
                                       "/bin/sh",
                                       "-c",
                                       script};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&session, "env", nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        return WaitUntil([&] { return screen.RootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0 && ManagerPid() > 0; },
                         30s);
    }
    pid_t ManagerPid() const
    {
        std::FILE* file = std::fopen(pidFile.c_str(), "r");
        long pid = -1;
        if (file != nullptr)
        {
            if (std::fscanf(file, "%ld", &pid) != 1)
                pid = -1;
            std::fclose(file);
        }
        return static_cast<pid_t>(pid);
    }
    // Ends xfwm4: true when it (and so its session) exited cleanly.
    bool Stop()
    {
        if (session <= 0)
            return false;
        if (const pid_t manager = ManagerPid(); manager > 0)
            kill(manager, SIGTERM);
        else
            kill(session, SIGTERM);
        int status = 0;
        const bool ended = waitpid(session, &status, 0) == session;
        session = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~Xfwm4()
    {
        Stop();
        if (home.empty())
            return;
        // The bus's services outlive the session: xfconfd writes its settings into the home
        // as it ends, which a removal meanwhile would meet.
        WaitUntil([&] { return !ProcessOfHomeRuns(); }, 30s);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

private:
    // Whether a process still runs with the home of this xfwm4 (its environment says so).
    bool ProcessOfHomeRuns() const
    {
        const std::string wanted = "HOME=" + home;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
        {
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            for (std::string variable; std::getline(environment, variable, '\0');)
                if (variable == wanted)
                    return true;
        }
        return false;
    }

    std::string home;
};

// Holds one connection for the whole run: an X server resets when its last client leaves,
// and a test connecting during that reset would find no display.
class KeepServer : public ::testing::Environment
{
public:
    void SetUp() override { display = XOpenDisplay(nullptr); }
    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

private:
    Display* display = nullptr;
};
const ::testing::Environment* const g_keepServer = ::testing::AddGlobalTestEnvironment(new KeepServer);

TEST(DesktopWindows, FindsTheExactTitleOnly)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr) << "needs an X display";
    for (const char* other : {"Quillet Console Agent", "quillet console", "Quillet Console ", "Quillet"})
        screen.Create(other);
    auto windows = CreateX11DesktopWindows();
    EXPECT_EQ(windows->FindTopLevelWindow("Quillet Console"), 0u);

    const Window console = screen.Create("Quillet Console", true);
    EXPECT_EQ(windows->FindTopLevelWindow("Quillet Console"), console);
    XDestroyWindow(screen.display, console);
    XSync(screen.display, False);
    EXPECT_EQ(windows->FindTopLevelWindow("Quillet Console"), 0u);
}

TEST(DesktopWindows, RestoresAndFocusesOnABareServer)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr);
    const Window console = screen.Create("Quillet Console", false, false); // withdrawn
    const Window other = screen.Create("Other");
    XSetInputFocus(screen.display, other, RevertToParent, CurrentTime);
    XSync(screen.display, False);
    auto windows = CreateX11DesktopWindows();
    ASSERT_EQ(windows->FindTopLevelWindow("Quillet Console"), console);
    EXPECT_TRUE(windows->RestoreAndActivate(console));
    EXPECT_TRUE(WaitUntil([&] { return screen.MapState(console) == IsViewable && screen.Focus() == console; }));

    // A window that has gone, and no display at all: answers, no exit.
    XDestroyWindow(screen.display, console);
    XSync(screen.display, False);
    EXPECT_FALSE(windows->RestoreAndActivate(console));
    auto nowhere = CreateX11DesktopWindows(":9999");
    EXPECT_EQ(nowhere->FindTopLevelWindow("Quillet Console"), 0u);
    EXPECT_FALSE(nowhere->RestoreAndActivate(other));
}

TEST(DesktopWindows, ActivatesAnIconifiedWindowUnderAWindowManager)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr);
    Openbox manager;
    ASSERT_TRUE(manager.Start(screen)) << "openbox did not start";

    const Window console = screen.Create("Quillet Console", true);
    // A manager still starting up may drop a map request: ask again until it is handled.
    ASSERT_TRUE(WaitUntil([&] {
        XMapWindow(screen.display, console);
        XSync(screen.display, False);
        return screen.MapState(console) == IsViewable;
    }));
    XIconifyWindow(screen.display, console, DefaultScreen(screen.display));
    XSync(screen.display, False);
    ASSERT_TRUE(WaitUntil([&] { return screen.MapState(console) != IsViewable; }));
    // Another window takes the focus meanwhile.
    const Window other = screen.Create("Other");
    ASSERT_TRUE(WaitUntil([&] { return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == other; }));

    auto windows = CreateX11DesktopWindows();
    ASSERT_TRUE(WaitUntil([&] { return windows->FindTopLevelWindow("Quillet Console") == console; }));
    EXPECT_TRUE(windows->RestoreAndActivate(console));
    EXPECT_TRUE(WaitUntil([&] {
        return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == console && screen.MapState(console) == IsViewable;
    }));
}

// Under xfwm4 preventing focus stealing, the window is activated however late the user last
// typed into another program's window (its _NET_WM_USER_TIME, as GTK stamps it with each key,
// or later still, from a clock of its own), and whether the window was minimised or only
// covered.
TEST(DesktopWindows, UnderXfwm4PreventingFocusStealingTheWindowIsActivatedAfterTypingElsewhere)
{
    for (const char* program : {"/usr/bin/xfwm4", "/usr/bin/dbus-run-session", "/usr/bin/xfconf-query"})
        if (access(program, X_OK) != 0)
            GTEST_SKIP() << "needs xfwm4, dbus and xfconf (scripts/setup installs them)";
    Screen screen;
    ASSERT_NE(screen.display, nullptr);
    Xfwm4 manager;
    ASSERT_TRUE(manager.Start(screen)) << "xfwm4 did not start";
    const Window console = screen.Create("Quillet Console", true);
    ASSERT_TRUE(WaitUntil([&] {
        XMapWindow(screen.display, console);
        XSync(screen.display, False);
        return screen.MapState(console) == IsViewable;
    }));
    auto windows = CreateX11DesktopWindows();
    const Atom userTime = XInternAtom(screen.display, "_NET_WM_USER_TIME", False);
    for (const bool minimised : {true, false})
        for (const long later : {0L, 600000L})
        {
            SCOPED_TRACE(std::string(minimised ? "minimised" : "covered") + ", user time later by " +
                         std::to_string(later));
            // A manager still taking the window in may drop the request: asked again until done.
            if (minimised)
            {
                ASSERT_TRUE(WaitUntil(
                    [&] {
                        XIconifyWindow(screen.display, console, DefaultScreen(screen.display));
                        XSync(screen.display, False);
                        return WaitUntil([&] { return screen.MapState(console) != IsViewable; }, 1s);
                    },
                    30s));
            }
            // Another program's window, made active as a click makes it, and typed into.
            const Window other = screen.Create("Other");
            XSelectInput(screen.display, other, KeyPressMask);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    screen.Ask(other, "_NET_ACTIVE_WINDOW", 2);
                    return WaitUntil(
                        [&] {
                            return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == other && screen.Focus() == other;
                        },
                        1s);
                },
                30s));
            const KeyCode key = XKeysymToKeycode(screen.display, XK_a);
            XTestFakeKeyEvent(screen.display, key, True, CurrentTime);
            XTestFakeKeyEvent(screen.display, key, False, CurrentTime);
            XSync(screen.display, False);
            XEvent typed{};
            ASSERT_TRUE(WaitUntil([&] { return XCheckTypedWindowEvent(screen.display, other, KeyPress, &typed); }));
            const long stamp = static_cast<long>(typed.xkey.time) + later;
            XChangeProperty(screen.display, other, userTime, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            XSync(screen.display, False);

            EXPECT_TRUE(windows->RestoreAndActivate(console));
            EXPECT_TRUE(WaitUntil([&] {
                return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == console &&
                       screen.MapState(console) == IsViewable && screen.Focus() == console;
            })) << "active "
                << screen.RootWindowProperty("_NET_ACTIVE_WINDOW") << ", focus " << screen.Focus() << ", console "
                << console << ", other " << other;
            XDestroyWindow(screen.display, other);
            XSync(screen.display, False);
        }
    EXPECT_TRUE(manager.Stop()) << "xfwm4 did not end cleanly";
}

// The user is on another virtual desktop than the window: the window comes to the user's
// desktop and is activated there, and the user stays where they are. A window shown on every
// desktop is activated where it is.
TEST(DesktopWindows, BringsAWindowOnAnotherDesktopToTheUsersDesktop)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr);
    Openbox manager;
    ASSERT_TRUE(manager.Start(screen)) << "openbox did not start";
    const Window root = DefaultRootWindow(screen.display);
    ASSERT_TRUE(WaitUntil([&] {
        screen.Ask(root, "_NET_NUMBER_OF_DESKTOPS", 2);
        return screen.Cardinal(root, "_NET_NUMBER_OF_DESKTOPS") == 2;
    }));
    const Window console = screen.Create("Quillet Console", true);
    ASSERT_TRUE(WaitUntil([&] {
        XMapWindow(screen.display, console);
        XSync(screen.display, False);
        return screen.MapState(console) == IsViewable && screen.Cardinal(console, "_NET_WM_DESKTOP") == 0;
    }));
    screen.Ask(root, "_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(WaitUntil(
        [&] { return screen.Cardinal(root, "_NET_CURRENT_DESKTOP") == 1 && screen.MapState(console) != IsViewable; }));
    const Window other = screen.Create("Other");
    ASSERT_TRUE(WaitUntil([&] { return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == other; }));

    auto windows = CreateX11DesktopWindows();
    EXPECT_TRUE(windows->RestoreAndActivate(console));
    EXPECT_TRUE(WaitUntil([&] {
        return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == console && screen.MapState(console) == IsViewable;
    })) << "desktop "
        << screen.Cardinal(console, "_NET_WM_DESKTOP") << ", active "
        << screen.RootWindowProperty("_NET_ACTIVE_WINDOW");
    EXPECT_EQ(screen.Cardinal(console, "_NET_WM_DESKTOP"), 1);
    EXPECT_EQ(screen.Cardinal(root, "_NET_CURRENT_DESKTOP"), 1);

    // On every desktop: activated, and it stays on every desktop.
    screen.Ask(console, "_NET_WM_DESKTOP", 0xFFFFFFFFl);
    screen.Ask(other, "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(WaitUntil([&] {
        return screen.Cardinal(console, "_NET_WM_DESKTOP") == 0xFFFFFFFFl &&
               screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == other;
    })) << "desktop "
        << screen.Cardinal(console, "_NET_WM_DESKTOP") << ", active " << screen.RootWindowProperty("_NET_ACTIVE_WINDOW")
        << " other " << other << " console " << console;
    EXPECT_TRUE(windows->RestoreAndActivate(console));
    EXPECT_TRUE(WaitUntil([&] { return screen.RootWindowProperty("_NET_ACTIVE_WINDOW") == console; }));
    EXPECT_EQ(screen.Cardinal(console, "_NET_WM_DESKTOP"), 0xFFFFFFFFl);
}

} // namespace

namespace
{

TEST(DesktopWindows, DisplayNamesOfOneServerAreTheSame)
{
    const struct
    {
        const char *first, *second;
        bool same;
    } names[] = {
        {":0", ":0", true},           {":0", ":0.0", true},         {"unix:0", ":0.1", true},
        {":0", ":1", false},          {":1", ":10", false},         {"localhost:10.0", ":10", false},
        {"host:2", "host:2.0", true}, {"host:2", "other:2", false}, {"odd", "odd", true},
        {"odd", ":0", false},         {":x", ":0", false},
    };
    for (const auto& name : names)
        EXPECT_EQ(Tarvel::Platform::IsSameDisplay(name.first, name.second), name.same)
            << name.first << " and " << name.second;
}

// Our own windows tell the window manager their UTF-8 name, which JUCE leaves out.
TEST(WindowName, NamesOurWindowForDesktopTools)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr) << "needs an X display";
    const Window window = XCreateSimpleWindow(screen.display, DefaultRootWindow(screen.display), 0, 0, 80, 40, 0, 0, 0);
    XSync(screen.display, False);
    ASSERT_TRUE(Tarvel::Platform::SetWindowName(window, "Quillet Console"));
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    {
        ASSERT_EQ(XGetWindowProperty(screen.display, window, XInternAtom(screen.display, property, False), 0, 64, False,
                                     XInternAtom(screen.display, "UTF8_STRING", False), &type, &format, &count, &after,
                                     &data),
                  Success);
        ASSERT_NE(data, nullptr) << property;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "Quillet Console") << property;
        XFree(data);
        data = nullptr;
    }
    // With the machine it runs on.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_NE(XGetWMClientMachine(screen.display, window, &machine), 0) << "no WM_CLIENT_MACHINE";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
    // Found by title like any other program's window.
    XMapWindow(screen.display, window);
    XSync(screen.display, False);
    EXPECT_TRUE(WaitUntil([&] { return CreateX11DesktopWindows()->FindTopLevelWindow("Quillet Console") == window; }));
    XDestroyWindow(screen.display, window);
    XSync(screen.display, False);
    EXPECT_FALSE(Tarvel::Platform::SetWindowName(window, "Quillet Console"));
}

// Given the toolkit's connection, the name and the icon go out on it, in order with what it
// wrote before: no connection of their own is opened (none could be here, without $DISPLAY).
TEST(WindowName, NameAndIconGoOutOnTheConnectionGiven)
{
    Screen screen;
    ASSERT_NE(screen.display, nullptr) << "needs an X display";
    const Window window = XCreateSimpleWindow(screen.display, DefaultRootWindow(screen.display), 0, 0, 80, 40, 0, 0, 0);
    const std::string named = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    const bool nameSent = Tarvel::Platform::SetWindowName(window, "Quillet Console", screen.display);
    const bool iconSent =
        Tarvel::Platform::SetWindowIcon(window, {{1, {0x7F102030u}}, {2, {1u, 2u, 3u, 4u}}}, screen.display);
    ::setenv("DISPLAY", named.c_str(), 1);
    EXPECT_TRUE(nameSent);
    EXPECT_TRUE(iconSent);
    const auto read = [&](const char* property, Atom type, int format) {
        Atom actual = None;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(screen.display, window, XInternAtom(screen.display, property, False), 0, 64, False, type,
                               &actual, &actualFormat, &count, &after, &data) == Success &&
            data != nullptr && actualFormat == format)
            for (unsigned long i = 0; i < count; ++i)
                items.push_back(format == 8 ? reinterpret_cast<unsigned char*>(data)[i]
                                            : reinterpret_cast<unsigned long*>(data)[i]);
        if (data != nullptr)
            XFree(data);
        return items;
    };
    const std::string title = "Quillet Console";
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        EXPECT_EQ(read(property, XInternAtom(screen.display, "UTF8_STRING", False), 8),
                  std::vector<unsigned long>(title.begin(), title.end()))
            << property;
    EXPECT_EQ(read("_NET_WM_ICON", XA_CARDINAL, 32), (std::vector<unsigned long>{1, 1, 0x7F102030u, 2, 2, 1, 2, 3, 4}));
    XDestroyWindow(screen.display, window);
}

} // namespace
