// What the console costs while the user does not touch it: the real program on a simulated QL4
// under Xvfb (Mesa's llvmpipe), its meters moving, then silent, then with no unit open, then on a
// QL4 the kernel's audio driver holds (as a desktop's unit is until the user takes it). For each,
// the CPU time over a while (30 s; QC_BENCH_SECONDS changes it) as a share of one core (by the
// scheduler's run time of its threads, to the nanosecond; clock ticks are printed beside), its
// wake-ups per second (the context switches of all its threads), its thread count and each thread's
// wake-ups and CPU share, with the log as users have it (no line per frame); for the held unit also
// the driver calls a second, counted in the simulator's log. Beside them, the device traffic alone:
// the driver calls the console makes on a silent QL4, at its periods, which is the least the silent
// console can cost on this driver, and a thread that only wakes every 10 ms, what a wake-up itself
// costs on the machine; and the gallery idle on its still start page. Goals: at most 0.010 of a core
// with the meters moving, 0.003 silent and 1.5 times the polls alone, 0.001 and 50 wake-ups/s with
// no unit, 50 wake-ups/s with the held unit and at most 1.5 times the CPU of no unit, both in the
// same pass (the scheduler's own run time, to the nanosecond, not clock ticks); at most 100
// wake-ups/s for the gallery; at most 10 threads with a unit; at most 16 threads with none, also
// when the process may use 2 cores or all of them (up to 15). Needs a display: without one the
// program runs itself again under xvfb-run. Also prints each start's time to the end of the
// program's initialisation; QC_BENCH_CONSOLE_PROGRAM names another build of the program to measure.
// Beside the moving meters, the peer a Linux user would pick instead (alsa-scarlett-gui in its
// demo mode, built by the bench build), measured the same way, for information.
// The start itself: seven starts on the QL4, each from the exec to the moment the window shows the
// unit's state (the first frame the log shows after its "Unit state shown."); goal: a median of at
// most 60 ms.
// All of it runs three times over (QC_BENCH_PASSES changes the count), each pass after the one
// before, and the table at the end gives every row's figure in each pass with the 1-minute load at
// that pass's start, its median, its bound, the least margin of its passes to the bound (0 sits on
// it) and whether every pass met it, and the change of its median against the table the run
// before left (in the file QC_BENCH_REST_COST_TABLE names, by default console_rest_cost.table
// beside this program; each run replaces it). Above the table, each median in the line the
// benchmark table of scripts/bench reads.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "UnderXvfb.h"
#include "qcsim_control.h"
#include "tusbaudio_sim.h"
#ifdef QC_GALLERY_PROGRAM
#include "ProgramXServer.h" // Xlib's macros last
#endif

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSerial = "QL4X240117";

// The measurements that could not be made: each is said in its own words, none prints a
// figure, and the bench's verdict fails.
int g_notMeasured = 0;

void NotMeasured(const std::string& what, const std::string& why)
{
    std::printf("%s: not measured: %s\n", what.c_str(), why.c_str());
    ++g_notMeasured;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(100ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// utime + stime of /proc/.../stat, in clock ticks.
long Ticks(const fs::path& stat)
{
    const std::string text = ReadText(stat);
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
        {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// The context switches of one thread so far, voluntary and not: each is one time it went to
// sleep or was put off the core.
long SwitchesOf(const fs::path& task)
{
    long total = 0;
    std::istringstream lines(ReadText(task / "status"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

// The time a thread has run so far, in ns (the scheduler's own count, finer than the clock
// ticks of its stat file, of which a thread at rest takes few); 0 where the kernel keeps none.
long long RunNanoseconds(const fs::path& task)
{
    return std::atoll(ReadText(task / "schedstat").c_str());
}

struct ThreadCounters
{
    std::string name;
    long long runNs = 0;
    long switches = 0;
};

// Run time and context switches of each thread, by id, with its name.
std::map<std::string, ThreadCounters> ThreadTicks(pid_t pid)
{
    std::map<std::string, ThreadCounters> threads;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
    {
        std::string name = ReadText(task.path() / "comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        threads[task.path().filename()] = {name, RunNanoseconds(task.path()), SwitchesOf(task.path())};
    }
    return threads;
}

// Context switches of every thread, voluntary and not: each is one time a thread went to sleep
// or was put off the core, so their sum over a while counts the process's wake-ups.
long ContextSwitches(pid_t pid)
{
    long total = 0;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored))
        total += SwitchesOf(task.path());
    return total;
}

struct Result
{
    bool measured = false;
    double coreShare = 0.0;
    double wakeUpsPerSecond = 0.0;
    // The scheduler's run time of the threads there at both readings, as a share of a core.
    double runShare = 0.0;
    size_t threads = 0;
};

// The log the console writes: its start's end always; each frame only where the frames are
// timed (a line per frame costs the program a few per cent of its CPU at rest).
void WriteLogConfig(const fs::path& root, bool frames)
{
    std::ofstream(root / "data/Tarvel/Quillet Console/resources/log.conf")
        << "LogInRelease 1\nLogOutputColors 0\ninit notice\n"
        << (frames ? "gui notice\nrender debug\n" : "");
}

// Puts the simulator in the scenario, its QL4's meters at zero when silent; false (said) when
// the simulator refuses it.
bool SetScenario(const char* what, const std::string& scenario, bool silent)
{
    if (qcsim_reset(scenario.c_str()) != QCSIM_OK)
    {
        std::printf("%s: the simulator refused the scenario: %s\n", what, qcsim_last_error());
        return false;
    }
    if (silent)
        for (uint32_t meter = 0; meter < 16; ++meter)
            qcsim_set_meter(kSerial, meter, 0);
    return true;
}

// A process's CPU time (clock ticks) and context switches so far.
struct Counters
{
    long ticks = 0;
    long switches = 0;
    bool read = false; // the process was there to be read
};

Counters CountersOf(pid_t pid)
{
    // Still running: an ended child (not reaped here, Stop does it) has nothing to measure.
    siginfo_t ended{};
    if (pid <= 0 || ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid == pid)
        return {};
    return {Ticks("/proc/" + std::to_string(pid) + "/stat"), ContextSwitches(pid), true};
}

// The share of a core and the wake-ups a second between two readings seconds apart.
std::pair<double, double> UsageBetween(const Counters& before, const Counters& after, int seconds)
{
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {static_cast<double>(after.ticks - before.ticks) / hz / seconds,
            static_cast<double>(after.switches - before.switches) / seconds};
}

// The sequence number of the simulator's newest request so far (0 before any): the driver
// calls made between two readings are their difference.
uint64_t NewestRequest()
{
    const uint32_t count = qcsim_log_count();
    qcsim_log_entry entry{};
    return count > 0 && qcsim_log_get(count - 1, &entry, nullptr, 0) == QCSIM_OK ? entry.sequence : 0;
}

// Measures a process that has settled over the seconds and prints its figures and busiest
// threads; not measured (said) when it ended before the second reading. driverCalls, when
// given, takes the simulator's requests a second meanwhile.
Result MeasureRunning(const char* what, pid_t pid, int seconds, double* driverCalls = nullptr)
{
    Result result;
    const uint64_t requestsBefore = NewestRequest();
    const Counters before = CountersOf(pid);
    const auto threadsBefore = ThreadTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Counters after = CountersOf(pid);
    const auto threadsAfter = ThreadTicks(pid);
    const uint64_t requestsAfter = NewestRequest();
    if (!before.read || !after.read)
    {
        NotMeasured(what, "it ended before it was measured");
        return result;
    }

    result.measured = true;
    double tickShare = 0.0;
    std::tie(tickShare, result.wakeUpsPerSecond) = UsageBetween(before, after, seconds);
    result.threads = threadsAfter.size();
    std::printf("%s: %.4f of a core by clock ticks, %.0f wake-ups/s, %zu threads\n", what, tickShare,
                result.wakeUpsPerSecond, result.threads);
    if (driverCalls != nullptr)
        *driverCalls = static_cast<double>(requestsAfter - requestsBefore) / seconds;
    // Every thread that woke or took CPU time, the most wake-ups first, each with its share of
    // a core and its wake-ups a second: where a change of the figures above comes from.
    std::multimap<std::pair<long, long long>, std::string, std::greater<>> busiest;
    long long runNs = 0;
    for (const auto& [id, thread] : threadsAfter)
    {
        const auto earlier = threadsBefore.find(id);
        const bool known = earlier != threadsBefore.end();
        runNs += thread.runNs - (known ? earlier->second.runNs : 0);
        busiest.emplace(std::make_pair(thread.switches - (known ? earlier->second.switches : 0),
                                       thread.runNs - (known ? earlier->second.runNs : 0)),
                        thread.name);
    }
    result.runShare = static_cast<double>(runNs) / 1.0e9 / seconds;
    std::printf("%s: %.5f of a core by the scheduler's run time\n", what, result.runShare);
    // A clock tick is 10 ms: over 10 s one tick is 0.001 of a core, the size of the smallest
    // bounds. The rows take the scheduler's run time, to the nanosecond, where it was read.
    result.coreShare = result.runShare > 0.0 ? result.runShare : tickShare;
    int shown = 0;
    for (const auto& [counts, name] : busiest)
    {
        if (shown++ == 16 || (counts.first == 0 && counts.second == 0))
            break;
        std::printf("    %-20s %.4f of a core, %.1f wake-ups/s\n", name.c_str(),
                    static_cast<double>(counts.second) / 1.0e9 / seconds, static_cast<double>(counts.first) / seconds);
    }
    return result;
}

Result Measure(const char* what, const std::string& scenario, bool silent, const fs::path& root, int seconds,
               double* driverCalls = nullptr)
{
    // Measured as users run it, without the frame log.
    WriteLogConfig(root, false);
    if (!SetScenario(what, scenario, silent))
        return {};
    std::string name = what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '-';
    const fs::path log = root / ("console-" + name + ".log");
    // Another build of the program (an earlier one, to compare its start) may be named.
    const char* program = std::getenv("QC_BENCH_CONSOLE_PROGRAM");
    const auto started = std::chrono::steady_clock::now();
    const pid_t console = Spawn({program != nullptr ? program : QC_CONSOLE_PROGRAM}, log);
    if (console < 0)
    {
        NotMeasured(what, "the console could not be started");
        return {};
    }
    // Start-up, the first build of the interface and its first frames.
    bool initialised = false;
    while (!(initialised = ReadText(log).find("App Initialise done") != std::string::npos) &&
           std::chrono::steady_clock::now() - started < 90s)
        std::this_thread::sleep_for(20ms);
    if (initialised)
        std::printf("%s: start to \"App Initialise done\": %.2f s\n", what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::this_thread::sleep_for(8s);
    const Result result = MeasureRunning(what, console, seconds, driverCalls);
    Stop(console);
    return result;
}

// The gallery as its program tests and benches start it, idle on its start page, which shows
// nothing that moves; not measured (said) without an X server or the gallery, or when its page
// never paints.
Result MeasureGallery(const fs::path& root, int seconds)
{
    const char* what = "gallery, still start page";
#ifdef QC_GALLERY_PROGRAM
    ProgramSupport::XServer x;
    if (!x.Open())
    {
        NotMeasured(what, "no X server");
        return {};
    }
    const pid_t gallery = Spawn({QC_GALLERY_PROGRAM}, (root / "gallery.log").string());
    if (gallery < 0)
    {
        NotMeasured(what, "the gallery could not be started");
        return {};
    }
    // The families' column painted: the start page shows.
    constexpr long kGallerySide = 0x1E2126;
    const bool painted = ProgramSupport::WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows("Tarvel Gallery");
            return !found.empty() && x.PixelAt(found.front(), 4, 600) == kGallerySide;
        },
        90s);
    if (!painted)
    {
        Stop(gallery);
        NotMeasured(what, "its start page never painted");
        return {};
    }
    std::this_thread::sleep_for(8s); // past the first paints and the sample library's first write
    const Result result = MeasureRunning(what, gallery, seconds);
    Stop(gallery);
    return result;
#else
    (void)root;
    (void)seconds;
    NotMeasured(what, "this build has no gallery");
    return {};
#endif
}

// The peer a Linux user would pick instead, in its demo mode with its meters moving, measured as
// the console is: past its start, over the same time. Empty (said) where the bench build has no
// peer or it does not run here.
std::optional<Result> MeasurePeer(const fs::path& root, int seconds)
{
    const char* what = "the peer (alsa-scarlett-gui, demo mode), meters moving";
#ifdef QC_BENCH_PEER_PROGRAM
    // Its simulated level meters move only when asked to (the patch the bench build applies).
    ::setenv("PEER_SIM_MOVING", "1", 1);
    const pid_t peer = Spawn({QC_BENCH_PEER_PROGRAM, std::string(QC_BENCH_PEER_DEMO_DIR) + "/Scarlett Gen 4 4i4.state"},
                             (root / "peer.log").string());
    ::unsetenv("PEER_SIM_MOVING");
    if (peer < 0)
    {
        std::printf("%s: not measured: it could not be started\n", what);
        return std::nullopt;
    }
    std::this_thread::sleep_for(8s); // past its start, as the console
    const Result result = MeasureRunning(what, peer, seconds);
    Stop(peer);
    if (!result.measured)
        return std::nullopt;
    return result;
#else
    (void)root;
    (void)seconds;
    std::printf("%s: not measured: this bench build has no peer (scripts/bench builds it)\n", what);
    return std::nullopt;
#endif
}

// From the exec to the unit's state on screen, in ms, for each of the starts (0: it never showed).
std::vector<double> StartsToState(const std::string& scenario, const fs::path& root, int starts)
{
    std::vector<double> times;
    WriteLogConfig(root, true);
    const char* program = std::getenv("QC_BENCH_CONSOLE_PROGRAM");
    for (int i = 0; i < starts; ++i)
    {
        if (qcsim_reset(scenario.c_str()) != QCSIM_OK)
            break;
        const fs::path log = root / ("console-start-" + std::to_string(i) + ".log");
        const auto started = std::chrono::steady_clock::now();
        const pid_t console = Spawn({program != nullptr ? program : QC_CONSOLE_PROGRAM}, log);
        double shown = 0.0;
        while (std::chrono::steady_clock::now() - started < 30s)
        {
            // The state is on screen with the first frame drawn after the view took it.
            const std::string text = ReadText(log);
            const size_t known = text.find("Unit state shown.");
            const size_t frame = known == std::string::npos ? known : text.find("| Frame ", known);
            if (frame != std::string::npos && text.find('\n', frame) != std::string::npos)
            {
                shown = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                break;
            }
            std::this_thread::sleep_for(2ms);
        }
        Stop(console);
        times.push_back(shown);
    }
    return times;
}

// The least the console's device traffic needs on this driver: the driver calls it makes on a
// QL4 at rest, at the same periods, on two threads as it makes them, each sleeping until its
// next call is due. One thread reads the state every 250 ms, the meters every 40 ms, the
// sample rate and the ASIO buffer size every 50 ms and the device's properties (whether it is
// the current ASIO device) every second; the other reads the device's notifications every
// 50 ms, and the sample rate and the ASIO record (both of its watched values in one read)
// every 400 ms. Runs until it is stopped.
[[noreturn]] void PollsAlone()
{
    TUsbAudioHandle handle = 0;
    while (TUSBAUDIO_EnumerateDevices() != TSTATUS_SUCCESS || TUSBAUDIO_GetDeviceCount() == 0 ||
           TUSBAUDIO_OpenDeviceByIndex(0, &handle) != TSTATUS_SUCCESS)
        std::this_thread::sleep_for(50ms);
    struct Task
    {
        std::chrono::milliseconds period;
        std::function<void()> call;
    };
    const auto run = [](std::vector<Task> tasks) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::chrono::steady_clock::time_point> due(tasks.size(), start);
        for (;;)
        {
            const size_t next = static_cast<size_t>(std::min_element(due.begin(), due.end()) - due.begin());
            std::this_thread::sleep_until(due[next]);
            tasks[next].call();
            due[next] += tasks[next].period;
        }
    };
    const auto block = [handle](uint8_t request, uint32_t length) {
        uint8_t data[256] = {};
        uint32_t transferred = 0;
        TUSBAUDIO_AudioControlRequestGet(handle, 0, request, 0, 0, data, length, &transferred, 1000);
    };
    const auto rate = [handle] {
        TUsbAudioClockSource clock{};
        TUSBAUDIO_GetCurrentClockSource(handle, &clock);
    };
    const auto asio = [] {
        TUsbAudioAsioInstanceInfo info{};
        TUSBAUDIO_GetASIOInstanceInfo(0, &info);
    };
    std::thread watch(run, std::vector<Task>{{50ms,
                                              [handle] {
                                                  uint32_t kind = 0, count = 0;
                                                  uint8_t buffer[64] = {};
                                                  TUSBAUDIO_ReadDeviceNotification(handle, &kind, buffer, sizeof buffer,
                                                                                   &count);
                                              }},
                                             {400ms, rate},
                                             {400ms, asio}});
    const auto properties = [handle] {
        TUsbAudioDeviceProperties record{};
        TUSBAUDIO_GetDeviceProperties(handle, &record);
    };
    run({{250ms, [&] { block(0xB2, 2 * 95); }},
         {40ms, [&] { block(0xC2, 4 * 16); }},
         {50ms, rate},
         {50ms, asio},
         {1000ms, properties}});
    std::_Exit(0);
}

// What a wake-up costs on this machine: one thread that sleeps 10 ms at a time and does
// nothing else. On a virtual machine a timer's wake-up and a wake-up of another process are
// exits to the host, so each costs many times what it does on a desktop; this is the scale
// against which the figures above stand. Runs until it is stopped.
[[noreturn]] void WakeUpsAlone()
{
    auto due = std::chrono::steady_clock::now();
    for (;;)
    {
        due += 10ms;
        std::this_thread::sleep_until(due);
    }
}

// The CPU share and wake-ups of a helper mode of this program, started as its own process;
// none (said so) when it could not be started or ended before it was measured.
std::optional<std::pair<double, double>> MeasureHelper(const char* what, const char* mode, const fs::path& root,
                                                       const char* self, int seconds)
{
    std::error_code failed;
    const fs::path program = fs::read_symlink(self, failed);
    const pid_t helper =
        failed ? -1 : Spawn({program.string(), mode}, (root / (std::string(mode + 2) + ".log")).string());
    if (helper < 0)
    {
        NotMeasured(what, "its process could not be started");
        return std::nullopt;
    }
    std::this_thread::sleep_for(2s);
    const Counters before = CountersOf(helper);
    const auto threadsBefore = ThreadTicks(helper);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Counters after = CountersOf(helper);
    const auto threadsAfter = ThreadTicks(helper);
    Stop(helper);
    if (!before.read || !after.read)
    {
        NotMeasured(what, "its process ended before it was measured");
        return std::nullopt;
    }
    // As the console is measured: by the scheduler's run time where it was read.
    long long runNs = 0;
    for (const auto& [id, thread] : threadsAfter)
    {
        const auto earlier = threadsBefore.find(id);
        runNs += thread.runNs - (earlier != threadsBefore.end() ? earlier->second.runNs : 0);
    }
    auto usage = UsageBetween(before, after, seconds);
    if (runNs > 0)
        usage.first = static_cast<double>(runNs) / 1.0e9 / seconds;
    return usage;
}

// The CPU share of the device traffic alone, as the console makes it with the meters silent;
// none when it was not measured.
std::optional<double> MeasurePollsAlone(const std::string& scenario, const fs::path& root, const char* self,
                                        int seconds)
{
    const char* what = "the device polls alone";
    if (!SetScenario(what, scenario, true))
    {
        ++g_notMeasured;
        return std::nullopt;
    }
    const auto usage = MeasureHelper(what, "--polls-alone", root, self, seconds);
    if (!usage)
        return std::nullopt;
    std::printf("the device polls alone (the same driver calls at the same periods): %.4f of a core, %.0f wake-ups/s\n",
                usage->first, usage->second);
    return usage->first;
}

// The 1-minute load average now, and the three of them as /proc/loadavg gives them.
double LoadNow()
{
    return std::atof(ReadText("/proc/loadavg").c_str());
}

std::string LoadAverages()
{
    std::istringstream fields(ReadText("/proc/loadavg"));
    std::string one, five, fifteen;
    fields >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The rows of the table: each a figure of every pass, most with the bound it is held to.
enum RowId : size_t
{
    kMovingRow,
    kPeerRow,
    kMovingPeerRow,
    kSilentRow,
    kSilentPollsRow,
    kNoUnitRow,
    kNoUnitWakeUpsRow,
    kHeldWakeUpsRow,
    kHeldNoUnitRow,
    kGalleryRow,
    kThreadsMovingRow,
    kThreadsSilentRow,
    kThreadsTwoCoresRow,
    kThreadsAllCoresRow,
    kStartRow,
    kRowCount
};

struct RowSpec
{
    std::string what;
    const char* unit; // as the figure is printed: " of a core", "/s", " ms" or none
    int decimals;
    double bound;       // at most; 0 for a row given for information
    bool ratio = false; // printed as "ratio what: figure"
};

// A figure as a row prints it.
std::string Figure(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A bound as the goals state it: 0.010, 1.5, 50.
std::string BoundText(double bound)
{
    return Figure(bound, bound < 1.0 ? 3 : (bound < 10.0 ? 1 : 0));
}

// The figures of one pass, by row; a row the pass could not measure has none.
using PassFigures = std::vector<std::optional<double>>;

// One pass of every measurement; its figures go to the table, each printed as it is made.
PassFigures RunPass(const fs::path& root, int seconds)
{
    PassFigures figures(kRowCount);
    const std::string ql4 = std::string(R"({"devices": [{"model": "QL4", "serial": ")") + kSerial + "\"}]}";
    std::vector<double> starts = StartsToState(ql4, root, 7);
    std::printf("QL4, exec to the unit's state shown:");
    for (const double ms : starts)
        std::printf(" %.0f", ms);
    std::printf(" ms\n");
    const Result moving = Measure("QL4, meters moving", ql4, false, root, seconds);
    const std::optional<Result> peerMoving = MeasurePeer(root, seconds);
    const Result silent = Measure("QL4, meters silent", ql4, true, root, seconds);
    const Result none = Measure("no unit", R"({"devices": []})", false, root, seconds);
    // Until the user takes it, a desktop's unit is the kernel's audio driver's, and every
    // request to it is refused: the console asks only who holds it, now and then.
    double heldCalls = 0.0;
    const Result held = Measure("QL4 held by the kernel's audio driver",
                                std::string(R"({"devices": [{"model": "QL4", "serial": ")") + kSerial +
                                    R"(", "kernel_driver": true}]})",
                                false, root, seconds, &heldCalls);
    const Result gallery = MeasureGallery(root, seconds);
    const std::optional<double> pollsAlone = MeasurePollsAlone(ql4, root, "/proc/self/exe", seconds);
    // As long as the others, and read as they are.
    if (const auto idle =
            MeasureHelper("a thread that only wakes every 10 ms", "--wake-ups-alone", root, "/proc/self/exe", seconds))
        std::printf("a thread that only wakes every 10 ms: %.4f of a core, %.0f wake-ups/s, %.0f us a wake-up\n",
                    idle->first, idle->second, idle->second > 0.0 ? idle->first / idle->second * 1.0e6 : 0.0);
    // The threads must not follow the cores the process may use: those of its affinity (as
    // taskset sets it), not the machine's, which hardware_concurrency counts.
    cpu_set_t all;
    CPU_ZERO(&all);
    ::sched_getaffinity(0, sizeof all, &all);
    const int cores = std::min(15, CPU_COUNT(&all));
    for (const int allowed : {2, cores})
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < allowed; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &set);
                ++taken;
            }
        ::sched_setaffinity(0, sizeof set, &set); // the console inherits it
        const std::string what = "no unit, " + std::to_string(allowed) + " cores";
        const Result rest = Measure(what.c_str(), R"({"devices": []})", false, root, 3);
        ::sched_setaffinity(0, sizeof all, &all);
        if (rest.measured && rest.threads > 0)
            figures[allowed == 2 ? kThreadsTwoCoresRow : kThreadsAllCoresRow] = static_cast<double>(rest.threads);
    }

    // A figure only for a measurement made: a row without its figure does not meet its goal.
    if (moving.measured)
    {
        figures[kMovingRow] = moving.coreShare;
        figures[kThreadsMovingRow] = static_cast<double>(moving.threads);
        if (peerMoving && peerMoving->coreShare > 0.0)
        {
            figures[kPeerRow] = peerMoving->coreShare;
            figures[kMovingPeerRow] = moving.coreShare / peerMoving->coreShare;
        }
    }
    if (silent.measured)
    {
        figures[kSilentRow] = silent.coreShare;
        figures[kThreadsSilentRow] = static_cast<double>(silent.threads);
        if (pollsAlone && *pollsAlone > 0.0)
        {
            std::printf("console CPU with meters silent, above the device polls alone: %.4f of a core\n",
                        silent.coreShare - *pollsAlone);
            figures[kSilentPollsRow] = silent.coreShare / *pollsAlone;
        }
    }
    if (none.measured)
    {
        figures[kNoUnitRow] = none.coreShare;
        figures[kNoUnitWakeUpsRow] = none.wakeUpsPerSecond;
    }
    if (held.measured)
    {
        figures[kHeldWakeUpsRow] = held.wakeUpsPerSecond;
        std::printf("console CPU with a kernel-held unit: %.4f of a core, %.1f driver calls/s\n", held.coreShare,
                    heldCalls);
    }
    // Both in this pass and by the scheduler's run time: clock ticks (10 ms each) cannot tell
    // 0.0007 of a core from 0.0010 over 30 s.
    if (held.measured && none.measured && none.runShare > 0.0)
    {
        std::printf("console CPU by the scheduler's run time: kernel-held unit %.5f, no unit %.5f of a core\n",
                    held.runShare, none.runShare);
        figures[kHeldNoUnitRow] = held.runShare / none.runShare;
    }
    if (gallery.measured)
        figures[kGalleryRow] = gallery.wakeUpsPerSecond;
    if (!starts.empty() && std::find(starts.begin(), starts.end(), 0.0) == starts.end())
    {
        std::sort(starts.begin(), starts.end());
        figures[kStartRow] = starts[starts.size() / 2];
    }
    else
        std::printf("console start: the unit's state did not show in every start\n");
    return figures;
}

// The table a run leaves for the next one to compare with: a line a row, its median after a
// tab. QC_BENCH_REST_COST_TABLE names it; by default it is beside this program, in the build.
fs::path TableFile()
{
    if (const char* named = std::getenv("QC_BENCH_REST_COST_TABLE"); named != nullptr && *named != '\0')
        return named;
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return (failed ? fs::current_path() : self.parent_path()) / "console_rest_cost.table";
}

// The medians of the table before, by row, and the line that says when it was made.
std::pair<std::map<std::string, double>, std::string> ReadPreviousTable(const fs::path& file)
{
    std::map<std::string, double> medians;
    std::string made;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("# ", 0) == 0)
        {
            made = line.substr(2);
            continue;
        }
        const size_t tab = line.rfind('\t');
        if (tab != std::string::npos)
            medians[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
    }
    return {medians, made};
}

std::string NowUtc()
{
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

// The median of the figures there are.
std::optional<double> Median(const std::vector<std::optional<double>>& figures)
{
    std::vector<double> values;
    for (const auto& figure : figures)
        if (figure)
            values.push_back(*figure);
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// The change of a median against the table before, in per cent.
std::string ChangeAgainst(double now, const std::map<std::string, double>& before, const RowSpec& row)
{
    const auto old = before.find(row.what);
    if (old == before.end())
        return "new";
    if (old->second == 0.0)
        return now == 0.0 ? "same" : "from 0";
    const double percent = (now - old->second) / old->second * 100.0;
    char text[96];
    if (std::abs(percent) < 0.5)
        std::snprintf(text, sizeof text, "same (%s)", Figure(old->second, row.decimals).c_str());
    else
        std::snprintf(text, sizeof text, "%+.0f %% (from %s)", percent, Figure(old->second, row.decimals).c_str());
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--polls-alone") == 0)
        PollsAlone();
    if (argc > 1 && std::strcmp(argv[1], "--wake-ups-alone") == 0)
        WakeUpsAlone();
    RunUnderXvfbWithoutDisplay(argc, argv);
    const char* secondsText = std::getenv("QC_BENCH_SECONDS");
    const int seconds = secondsText != nullptr && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 30;
    const char* passesText = std::getenv("QC_BENCH_PASSES");
    const int passes = passesText != nullptr && std::atoi(passesText) > 0 ? std::atoi(passesText) : 3;

    std::string pattern = (fs::temp_directory_path() / "qc-rest-cost-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::printf("no temporary folder\n");
        return 0;
    }
    const fs::path root = pattern;
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path resources = root / "data/Tarvel/Quillet Console/resources";
    fs::create_directories(resources);
    for (const char* folder : {QC_PROGRAM_RESOURCE_DIR, QC_RESOURCE_DIR})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const fs::path link = resources / entry.path().filename();
            if (entry.path().filename() != "log.conf" && !fs::exists(link))
                fs::create_symlink(entry.path(), link);
        }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("QC_SIM_DAEMON", "1", 1);
    ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);

    const pid_t daemon = Spawn({QC_QCSIM, "daemon"}, (root / "daemon.log").string());
    for (int i = 0; i < 100 && !fs::exists(runtime / "Tarvel/qcsim"); ++i)
        std::this_thread::sleep_for(100ms);

    cpu_set_t all;
    CPU_ZERO(&all);
    ::sched_getaffinity(0, sizeof all, &all);
    const int cores = std::min(15, CPU_COUNT(&all));
    const std::vector<RowSpec> rows = {
        {"console CPU with meters moving", " of a core", 4, 0.010},
        {"the peer's CPU with its meters moving", " of a core", 4, 0.0},
        {"console CPU with meters moving / the peer with its meters moving", "", 3, 0.0, true},
        {"console CPU with meters silent", " of a core", 4, 0.003},
        {"console CPU with meters silent / the device polls alone", "", 2, 1.5, true},
        {"console CPU with no unit", " of a core", 4, 0.001},
        {"console wake-ups with no unit", "/s", 0, 50.0},
        {"console wake-ups with a kernel-held unit", "/s", 0, 50.0},
        {"console CPU with a kernel-held unit / with no unit, in one pass", "", 2, 1.5, true},
        {"gallery wake-ups idle on its still start page", "/s", 0, 100.0},
        {"console threads with a unit (QL4, meters moving)", "", 0, 10.0},
        {"console threads with a unit (QL4, meters silent)", "", 0, 10.0},
        {"console threads at rest on 2 cores", "", 0, 16.0},
        {"console threads at rest on " + std::to_string(cores) + " cores", "", 0, 16.0},
        {"console start, exec to the unit's state shown, median of 7 starts", " ms", 0, 60.0},
    };

    // Every pass measures everything, so that each goal has three figures taken at the loads
    // of three moments rather than three back to back.
    std::vector<PassFigures> figures;
    std::vector<double> loads;
    const std::string runStart = NowUtc();
    for (int pass = 1; pass <= passes; ++pass)
    {
        loads.push_back(LoadNow());
        std::printf("pass %d of %d, load average (1, 5, 15 min) at its start: %s\n", pass, passes,
                    LoadAverages().c_str());
        std::fflush(stdout);
        figures.push_back(RunPass(root, seconds));
    }
    Stop(daemon);
    std::error_code ignored;
    fs::remove_all(root, ignored);

    // The medians, each as the line the benchmark table reads.
    std::vector<std::optional<double>> medians(kRowCount);
    for (size_t r = 0; r < kRowCount; ++r)
    {
        std::vector<std::optional<double>> ofRow;
        for (const PassFigures& pass : figures)
            ofRow.push_back(pass[r]);
        medians[r] = Median(ofRow);
        if (!medians[r])
            continue;
        const RowSpec& row = rows[r];
        const std::string median = Figure(*medians[r], row.decimals) + row.unit;
        if (row.bound <= 0.0)
            std::printf("%s%s: %s (for information)\n", row.ratio ? "ratio " : "", row.what.c_str(), median.c_str());
        else
            std::printf("%s%s: %s (goal: at most %s)\n", row.ratio ? "ratio " : "", row.what.c_str(), median.c_str(),
                        BoundText(row.bound).c_str());
    }

    // The table: each row's figure in every pass with the load at that pass's start, its
    // median, its bound, the least margin of its passes to the bound (the bound less the
    // worst pass: 0 sits on it, below 0 misses it), whether every pass met it, and its change
    // against the table of the run before.
    const fs::path tableFile = TableFile();
    const auto [before, beforeMade] = ReadPreviousTable(tableFile);
    std::printf("\nconsole rest cost, %d passes of %d s from %s on %d cores; the table before: %s\n", passes, seconds,
                runStart.c_str(), cores, beforeMade.empty() ? "none" : beforeMade.c_str());
    std::printf("| What | ");
    for (size_t p = 0; p < loads.size(); ++p)
        std::printf("Pass %zu (load %.2f) | ", p + 1, loads[p]);
    std::printf("Median | Bound | Least margin | Met | Against the table before |\n|---|");
    for (size_t p = 0; p < loads.size(); ++p)
        std::printf("---|");
    std::printf("---|---|---|---|---|\n");
    std::ofstream table(tableFile);
    table << "# " << runStart << ", " << passes << " passes, loads";
    for (const double load : loads)
        table << ' ' << Figure(load, 2);
    table << '\n';
    int met = 0, bounded = 0;
    for (size_t r = 0; r < kRowCount; ++r)
    {
        const RowSpec& row = rows[r];
        std::printf("| %s | ", row.what.c_str());
        int passesMet = 0;
        std::optional<double> worst;
        for (const PassFigures& pass : figures)
        {
            if (!pass[r])
            {
                std::printf("not measured | ");
                continue;
            }
            std::printf("%s | ", Figure(*pass[r], row.decimals).c_str());
            if (*pass[r] <= row.bound)
                ++passesMet;
            worst = worst ? std::max(*worst, *pass[r]) : *pass[r];
        }
        const std::string median = medians[r] ? Figure(*medians[r], row.decimals) + row.unit : "not measured";
        std::string bound = "(for information)", margin, verdict;
        if (row.bound > 0.0)
        {
            ++bounded;
            bound = "at most " + BoundText(row.bound);
            const bool allMet = passesMet == static_cast<int>(figures.size());
            met += allMet ? 1 : 0;
            verdict =
                (allMet ? "met, " : "missed, ") + std::to_string(passesMet) + " of " + std::to_string(figures.size());
            if (worst)
            {
                // A margin that rounds to nothing sits on the bound, met or not.
                const double least = row.bound - *worst;
                const bool onBound = std::abs(least) < 0.5 * std::pow(10.0, -row.decimals);
                char text[96];
                std::snprintf(text, sizeof text, "%s (%+.0f %% of the bound)%s", Figure(least, row.decimals).c_str(),
                              least / row.bound * 100.0, onBound ? ", on the bound" : "");
                margin = text;
            }
        }
        const std::string change = medians[r] ? ChangeAgainst(*medians[r], before, row) : "";
        std::printf("%s | %s | %s | %s | %s |\n", median.c_str(), bound.c_str(), margin.c_str(), verdict.c_str(),
                    change.c_str());
        if (medians[r])
            table << row.what << '\t' << Figure(*medians[r], row.decimals + 2) << '\n';
    }
    std::printf("%d of %d bounded rows met in every pass; load average at the end: %s; this table is kept in %s\n", met,
                bounded, LoadAverages().c_str(), tableFile.c_str());
    if (g_notMeasured > 0)
    {
        std::printf("console rest cost: failed: %d measurements were not made\n", g_notMeasured);
        return 1;
    }
    return 0;
}
