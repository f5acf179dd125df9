// What a run of unit switches costs the console in memory and threads: the real program on a
// simulated QL4 and QL1 under Xvfb, pinned with three busy loops to the same two cores, switched
// from one unit to the other by the message server's switch (as the agent asks it, each switch
// waiting for its answer) 1,000 times (QC_BENCH_SWITCHES changes it). Its resident set every
// 100 switches; its threads every 100 ms from the exec through its start, the switches and,
// first, starts on one and on three units. Goals: the resident set grows by at most 20 MiB over
// the switches and by at most 4 MiB after the first 100 (flat); at most 10 threads at every
// sample. QC_BENCH_CONSOLE_PROGRAM names another build of the program to measure (an earlier
// commit's, to compare). Needs a display: without one the program runs itself again under
// xvfb-run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramBenchSession.h"
#include "ProgramChild.h"
#include "UnderXvfb.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProgramSupport::Child;

constexpr const char* kTwoUnits = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
constexpr const char* kThreeUnits = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"},
    {"model": "QL2", "serial": "QL2X240002"}]})";
constexpr const char* kUnits[2] = {
    R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })",
    R"({ vid: 0x1d5a, pid: 0xaf70, uid: USB\\VID_1D5A&PID_AF70\\QL4X240117, locationId:  })"};
// Where the QL4's first strip has its solo button, which the QL1's strip lacks.
constexpr int kSoloX = 278, kSoloY = 342;
constexpr long kButtonColour = 0x2A2E35;
constexpr size_t kThreadGoal = 10;

const char* ConsoleProgram()
{
    const char* other = std::getenv("QC_BENCH_CONSOLE_PROGRAM");
    return other != nullptr ? other : QC_CONSOLE_PROGRAM;
}

size_t ThreadsOf(pid_t pid)
{
    size_t count = 0;
    std::error_code ignored;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored);
         !ignored && it != fs::directory_iterator(); it.increment(ignored))
        ++count;
    return count;
}

// The resident set in KiB; 0 when it cannot be read.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double LoadAverage()
{
    double load = 0.0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Asks the console's message server, as the agent does, to switch to a unit; whether it says
// the switch succeeded.
bool AskToSwitch(const fs::path& socketPath, const std::string& device)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        std::string escaped;
        for (const char c : device)
        {
            if (c == '"')
                escaped += '\\';
            escaped += c;
        }
        const std::string frame = "source:ZorpAgentClient\nreply:1\nmessage:"
                                  R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" +
                                  escaped + R"("}})";
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
        {
            pollfd wait{fd, POLLIN, 0};
            char buffer[4096];
            if (::poll(&wait, 1, 60000) == 1)
            {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    reply.assign(buffer, static_cast<size_t>(got));
            }
        }
    }
    ::close(fd);
    return reply.find(R"("status": "success")") != std::string::npos;
}

// The most threads seen at one sample, every 100 ms while it runs.
class ThreadSampler
{
public:
    explicit ThreadSampler(pid_t pid)
        : m_thread([this, pid] {
            while (!m_stop)
            {
                m_most = std::max(m_most.load(), ThreadsOf(pid));
                std::this_thread::sleep_for(100ms);
            }
        })
    {
    }
    ~ThreadSampler()
    {
        m_stop = true;
        m_thread.join();
    }
    // The most since the last call.
    size_t TakeMost() { return m_most.exchange(0); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_most{0};
    std::thread m_thread;
};

// Processes that only spin, on the cores this process may use, until they are ended.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

// Pins this process (and what it starts from now on) to the last two cores it may use; their
// list.
std::string PinToTwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    if (cores.size() > 2)
        cores.erase(cores.begin(), cores.end() - 2);
    cpu_set_t set;
    CPU_ZERO(&set);
    std::string list;
    for (const int cpu : cores)
    {
        CPU_SET(cpu, &set);
        list += (list.empty() ? "" : ",") + std::to_string(cpu);
    }
    ::sched_setaffinity(0, sizeof set, &set);
    return list;
}

// A start on the scenario's units: the most threads at a sample from the exec to 10 s after
// the QL4 shows; 0 (said) when it did not show.
size_t ThreadsThroughAStart(ProgramSupport::XServer& x, const char* scenario, const char* what)
{
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-unit-switches", scenario, why))
    {
        std::printf("%s: not measured: %s\n", what, why.c_str());
        return 0;
    }
    Child console({ConsoleProgram()}, (session.root / "console.log").string());
    ThreadSampler sampler(console.Pid());
    if (BenchProgram::ConsoleShowing(x, kSoloX, kSoloY, kButtonColour) == 0)
    {
        std::printf("%s: not measured: the console did not show the QL4\n", what);
        return 0;
    }
    std::this_thread::sleep_for(10s);
    const size_t most = sampler.TakeMost();
    std::printf("%s: at most %zu threads at a sample\n", what, most);
    return most;
}

} // namespace

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    ProgramSupport::XServer x;
    if (!x.Open())
    {
        std::printf("unit switches: not measured: no X server\n");
        return 0;
    }
    const char* countText = std::getenv("QC_BENCH_SWITCHES");
    const int switches = countText != nullptr && std::atoi(countText) > 0 ? std::atoi(countText) : 1000;
    std::printf("program: %s; load %.1f\n", ConsoleProgram(), LoadAverage());

    const size_t oneUnit =
        ThreadsThroughAStart(x, R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})", "start on one unit");
    const size_t threeUnits = ThreadsThroughAStart(x, kThreeUnits, "start on three units");

    const std::string cores = PinToTwoCores();
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-unit-switches", kTwoUnits, why))
    {
        std::printf("unit switches: not measured: %s\n", why.c_str());
        return 0;
    }
    Child console({ConsoleProgram()}, (session.root / "console.log").string());
    ThreadSampler sampler(console.Pid());
    if (BenchProgram::ConsoleShowing(x, kSoloX, kSoloY, kButtonColour) == 0)
    {
        std::printf("unit switches: not measured: the console did not show the QL4\n");
        return 0;
    }
    // Past the first reads, paints and the pages' first builds: what the switches add is measured.
    std::this_thread::sleep_for(8s);
    const size_t throughStart = sampler.TakeMost();
    const fs::path socket = session.daemon->Runtime() / "Tarvel/Tarvel.ZorpServer";
    std::vector<long> resident;
    int failed = 0;
    const auto began = std::chrono::steady_clock::now();
    {
        const BusyLoops loops(3);
        std::printf("unit switches: console and three busy loops on cores %s; load %.1f\n", cores.c_str(),
                    LoadAverage());
        resident.push_back(ResidentKiB(console.Pid()));
        for (int i = 1; i <= switches; ++i)
        {
            failed += AskToSwitch(socket, kUnits[i % 2]) ? 0 : 1;
            if (i % 100 == 0 || i == switches)
            {
                resident.push_back(ResidentKiB(console.Pid()));
                std::printf("  after %d switches: %.1f MiB resident, load %.1f\n", i, resident.back() / 1024.0,
                            LoadAverage());
                std::fflush(stdout);
            }
        }
    }
    const size_t throughSwitches = sampler.TakeMost();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("unit switches: %d switches in %.0f s, %d not answered with success\n", switches, seconds, failed);
    if (resident.size() >= 2 && resident.front() > 0)
    {
        std::printf("console resident set growth over %d switches, three busy loops on its cores: %.1f MiB (goal: at "
                    "most 20 MiB)\n",
                    switches, (resident.back() - resident.front()) / 1024.0);
        if (resident.size() >= 3)
            std::printf("console resident set growth after the first 100 switches: %.1f MiB (goal: at most 4 MiB)\n",
                        (resident.back() - resident[1]) / 1024.0);
    }
    if (oneUnit > 0)
        std::printf("console threads at every sample through a start on one unit: %zu (goal: at most %zu)\n", oneUnit,
                    kThreadGoal);
    if (threeUnits > 0)
        std::printf("console threads at every sample through a start on three units: %zu (goal: at most %zu)\n",
                    threeUnits, kThreadGoal);
    std::printf("console threads at every sample through its start and the switches: %zu (goal: at most %zu)\n",
                std::max(throughStart, throughSwitches), kThreadGoal);
    return 0;
}
