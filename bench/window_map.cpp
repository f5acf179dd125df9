// The window's map: from the exec of the real console program (on a virtual QL4, over a
// simulator daemon of its own) to the X server's MapNotify of its top-level window, with an
// XSETTINGS manager running as desktops run one (xsettingsd naming a theme, unless a manager
// owns the display's settings already). Fifteen starts; the median is reported against the peer
// named by QC_BENCH_MAP_PEER (a command line; by default the alsa-scarlett-gui the bench build makes
// from ../shared/peers in its demo mode, else one on PATH),
// started in turn with the console, goal: at most 0.25 of its time at rest, 0.3 from a 1-minute
// load of 2. Without the peer, the floor is
// xmessage's map (a bare Xlib window: what starting any program that maps one costs here), with
// no goal. QC_BENCH_CONSOLE_PROGRAM names another build of the console to start instead. Without a
// display or a program to start it reports nothing; it never fails.
#include "ProgramSupport.h"
#include "ProgramBenchSession.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kScenario = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})";
constexpr int kStarts = 15;

std::string OnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return std::string();
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

pid_t Start(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

void End(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// From the exec to the first map of a top-level window, in ms; 0 when none mapped within 30 s.
double TimeToMap(Display* display, const std::vector<std::string>& command)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto started = Clock::now();
    const pid_t pid = Start(command);
    if (pid <= 0)
        return 0.0;
    double ms = 0.0;
    const int fd = ConnectionNumber(display);
    while (ms == 0.0 && Clock::now() - started < std::chrono::seconds(30))
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && event.xmap.event == root)
            {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
        }
        if (ms != 0.0)
            break;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval wait{0, 100000};
        ::select(fd + 1, &read, nullptr, nullptr, &wait);
    }
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    End(pid);
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_WindowMap(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        state.SkipWithError("no X server (run under xvfb-run)");
        return;
    }
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-window-map", kScenario, why))
    {
        state.SkipWithError(why.c_str());
        XCloseDisplay(display);
        return;
    }
    // A settings manager as desktops run one, with a theme: JUCE then asks no gsettings for it.
    pid_t settings = -1;
    const Atom selection =
        XInternAtom(display, ("_XSETTINGS_S" + std::to_string(DefaultScreen(display))).c_str(), False);
    std::string manager = "the display's";
    if (XGetSelectionOwner(display, selection) == None)
    {
        const std::string xsettingsd = OnPath("xsettingsd");
        if (!xsettingsd.empty())
        {
            const fs::path config = session.root / "xsettingsd.conf";
            std::ofstream(config) << "Net/ThemeName \"Adwaita\"\nXft/DPI 98304\n";
            settings = Start({xsettingsd, "-c", config.string()});
            for (int i = 0; i < 300 && XGetSelectionOwner(display, selection) == None; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            manager = "xsettingsd";
        }
        if (XGetSelectionOwner(display, selection) == None)
            manager = "none";
    }
    const char* peerNamed = std::getenv("QC_BENCH_MAP_PEER");
    std::vector<std::string> peer = Words(peerNamed != nullptr ? peerNamed : "alsa-scarlett-gui");
#ifdef QC_BENCH_PEER_PROGRAM
    // The peer built beside the benchmarks, in its demo mode on a four-input interface's state.
    if (peerNamed == nullptr)
        peer = {QC_BENCH_PEER_PROGRAM, std::string(QC_BENCH_PEER_DEMO_DIR) + "/Scarlett Gen 4 4i4.state"};
#endif
    const bool peerFound = !peer.empty() && !(peer[0] = OnPath(peer[0])).empty();
    std::vector<std::string> floor{OnPath("xmessage"), "-center", "Quillet"};
    const std::vector<std::string>& other = peerFound ? peer : floor;
    const bool otherFound = !other[0].empty();

    // Another build of the program (an earlier one, to compare) may be named.
    const char* named = std::getenv("QC_BENCH_CONSOLE_PROGRAM");
    const std::string program = named != nullptr && *named != '\0' ? named : QC_CONSOLE_PROGRAM;
    std::vector<double> console, beside;
    for (auto _ : state)
    {
        // One start of each first, not counted: the files they read are then in the cache.
        TimeToMap(display, {program});
        if (otherFound)
            TimeToMap(display, other);
        for (int i = 0; i < kStarts; ++i)
        {
            console.push_back(TimeToMap(display, {program}));
            if (otherFound)
                beside.push_back(TimeToMap(display, other));
        }
    }
    End(settings);
    XCloseDisplay(display);
    if (std::count(console.begin(), console.end(), 0.0) > 0)
    {
        std::printf("window map: the console's window did not map in every start\n");
        return;
    }
    const double ours = Median(console);
    state.counters["console_ms"] = ours;
    std::printf("window map, exec to MapNotify, median of %d starts (settings manager: %s): console %.1f ms\n", kStarts,
                manager.c_str(), ours);
    if (!otherFound || std::count(beside.begin(), beside.end(), 0.0) > 0)
    {
        std::printf("window map: neither the peer nor xmessage mapped a window here\n");
        return;
    }
    const double theirs = Median(beside);
    if (peerFound)
    {
        // The goal follows the machine's 1-minute load as the starts ended: at most 0.25 at rest,
        // 0.3 from a load of 2.
        double load = 0.0;
        if (::getloadavg(&load, 1) != 1)
            load = 0.0;
        std::printf("ratio window map console / peer (%s): %.2f (goal: at most %s, 1-minute load %.1f)\n",
                    peer[0].c_str(), ours / theirs, load < 2.0 ? "0.25 at rest" : "0.3 at a load of 2 or more", load);
    }
    else
        std::printf("window map: the peer (QC_BENCH_MAP_PEER, alsa-scarlett-gui) is not installed; "
                    "xmessage maps in %.1f ms\nratio window map console / xmessage: %.2f\n",
                    theirs, ours / theirs);
}

} // namespace

BENCHMARK(BM_WindowMap)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
