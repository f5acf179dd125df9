// What a run of unit switches costs the console in memory and threads: the real program on a
// simulated QL4 and QL1 under Xvfb, pinned with three busy loops to the same two cores, switched
// from one unit to the other by the message server's switch (as the agent asks it, each switch
// waiting for its answer) 1,000 times (QC_BENCH_SWITCHES changes it). Its resident set every
// 100 switches; its threads every 100 ms from the exec through its start, the switches and,
// first, starts on one and on three units, each without the agent and with the agent's program
// running beside it (started first, so the console claims the socket from it; the row says
// whether it ran to the end and held a connection to the units' daemon), and a tenth of the
// switches with the agent. Each row names the threads of its busiest sample and those that
// started and ended within it. Goals: the resident set grows by at most 20 MiB over the switches
// and by at most 4 MiB after the first 100 (flat); at most 10 threads at every sample.
// QC_BENCH_CONSOLE_PROGRAM names another build of the program to measure (an earlier commit's,
// to compare), QC_BENCH_AGENT_PROGRAM another agent. Needs a display: without one the program
// runs itself again under xvfb-run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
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

const char* AgentProgram()
{
    const char* other = std::getenv("QC_BENCH_AGENT_PROGRAM");
    return other != nullptr ? other : QC_AGENT_PROGRAM;
}

// The process's threads now: each one's id and name.
std::map<long, std::string> ThreadsOf(pid_t pid)
{
    std::map<long, std::string> threads;
    std::error_code ignored;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored);
         !ignored && it != fs::directory_iterator(); it.increment(ignored))
    {
        std::string name;
        // A thread that ended meanwhile has no name to read: not counted.
        if (std::ifstream comm(it->path() / "comm"); std::getline(comm, name) && !name.empty())
            threads[std::atol(it->path().filename().c_str())] = name;
    }
    return threads;
}

std::string NamesOf(const std::map<long, std::string>& threads)
{
    std::map<std::string, int> counted;
    for (const auto& [id, name] : threads)
        ++counted[name];
    std::string names;
    for (const auto& [name, count] : counted)
        names += (names.empty() ? "" : ", ") + name + (count > 1 ? " x" + std::to_string(count) : "");
    return names.empty() ? "none" : names;
}

// Whether the process runs (and is no zombie).
bool Runs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// Whether the process holds a connection to the socket at that path: one of its descriptors is
// the peer of a connection the socket's listener accepted (as `ss` lists them).
bool ConnectedTo(pid_t pid, const fs::path& socket)
{
    std::set<std::string> own;
    std::error_code ignored;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored);
         !ignored && it != fs::directory_iterator(); it.increment(ignored))
    {
        const std::string target = fs::read_symlink(it->path(), ignored).string();
        if (target.rfind("socket:[", 0) == 0)
            own.insert(target.substr(8, target.size() - 9));
    }
    FILE* listing = ::popen("ss -xn 2>/dev/null", "r");
    if (listing == nullptr)
        return false;
    bool connected = false;
    char line[4096];
    const std::string path = socket.string();
    while (std::fgets(line, sizeof line, listing) != nullptr)
    {
        // Netid State Recv-Q Send-Q Local-path Local-inode Peer Peer-inode
        std::vector<std::string> fields;
        for (char* field = std::strtok(line, " \t\n"); field != nullptr; field = std::strtok(nullptr, " \t\n"))
            fields.emplace_back(field);
        if (fields.size() >= 8 && fields[4] == path && own.count(fields[7]) > 0)
            connected = true;
    }
    ::pclose(listing);
    return connected;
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

// The threads at a sample every 100 ms while it runs: the most at one sample, with their names,
// and those seen that were not there at the phase's first sample.
class ThreadSampler
{
public:
    struct Phase
    {
        size_t most = 0;
        std::string busiest; // the names at the sample with the most
        std::string started; // the names of the threads that started and ended within the phase
        std::string stayed;  // those that started within it and still ran at its last sample
    };

    explicit ThreadSampler(pid_t pid)
        : m_thread([this, pid] {
            while (!m_stop)
            {
                const auto threads = ThreadsOf(pid);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_first.empty())
                        m_first = threads;
                    if (threads.size() > m_phase.most)
                    {
                        m_phase.most = threads.size();
                        m_phase.busiest = NamesOf(threads);
                    }
                    for (const auto& thread : threads)
                        if (m_first.count(thread.first) == 0)
                            m_started.insert(thread);
                    m_last = threads;
                }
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
    // The phase since the last call; the next one begins.
    Phase Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Phase phase = std::exchange(m_phase, {});
        std::map<long, std::string> went, stayed;
        for (const auto& thread : m_started)
            (m_last.count(thread.first) > 0 ? stayed : went).insert(thread);
        phase.started = NamesOf(went);
        phase.stayed = NamesOf(stayed);
        m_started.clear();
        m_first.clear();
        return phase;
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    Phase m_phase;
    std::map<long, std::string> m_first, m_last;
    std::set<std::pair<const long, std::string>> m_started;
    std::thread m_thread;
};

void SayThreads(const char* what, const ThreadSampler::Phase& phase)
{
    std::printf("%s, threads at the busiest sample: %zu (goal: at most %zu)\n", what, phase.most, kThreadGoal);
    std::printf("  busiest sample: %s\n  came and went: %s\n", phase.busiest.c_str(), phase.started.c_str());
}

// The agent's program beside the console, started before it in the same session.
class Agent
{
public:
    Agent(bool wanted, const BenchProgram::Session& session)
    {
        if (wanted)
            m_child = std::make_unique<Child>(std::vector<std::string>{AgentProgram()},
                                              (session.root / "agent.log").string());
        m_socket = session.daemon->Socket();
    }
    bool Wanted() const { return m_child != nullptr; }
    // Waits until it holds a connection to the units' daemon; whether it does.
    bool WaitConnected()
    {
        if (!m_child)
            return false;
        for (int i = 0; i < 100 && !ConnectedTo(m_child->Pid(), m_socket); ++i)
            std::this_thread::sleep_for(100ms);
        return ConnectedTo(m_child->Pid(), m_socket);
    }
    // What the row says of it: empty without the agent.
    std::string Said()
    {
        if (!m_child)
            return " (without the agent)";
        const bool runs = Runs(m_child->Pid());
        const bool connected = runs && ConnectedTo(m_child->Pid(), m_socket);
        return std::string(" (with the agent: ") + (runs ? "running" : "NOT running") + ", " +
               (connected ? "connected to the units' daemon" : "NOT connected") + ")";
    }

private:
    std::unique_ptr<Child> m_child;
    fs::path m_socket;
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

// A start on the scenario's units: the threads at each sample from the exec to 10 s after the
// QL4 shows; a most of 0 (said) when it did not show.
ThreadSampler::Phase ThreadsThroughAStart(ProgramSupport::XServer& x, const char* scenario, const std::string& what,
                                          bool withAgent)
{
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-unit-switches", scenario, why))
    {
        std::printf("%s: not measured: %s\n", what.c_str(), why.c_str());
        return {};
    }
    Agent agent(withAgent, session);
    if (agent.Wanted() && !agent.WaitConnected())
        std::printf("%s: the agent did not connect to the units' daemon\n", what.c_str());
    Child console({ConsoleProgram()}, (session.root / "console.log").string());
    ThreadSampler sampler(console.Pid());
    if (BenchProgram::ConsoleShowing(x, kSoloX, kSoloY, kButtonColour) == 0)
    {
        std::printf("%s: not measured: the console did not show the QL4\n", what.c_str());
        return {};
    }
    std::this_thread::sleep_for(10s);
    const ThreadSampler::Phase phase = sampler.Take();
    SayThreads((what + agent.Said()).c_str(), phase);
    return phase;
}

struct SwitchRun
{
    size_t threadsThroughStart = 0;
    size_t threadsThroughSwitches = 0;
    std::vector<long> resident; // KiB, before the switches and every 100
};

// Switches between the QL4 and the QL1, with busy loops beside on the two cores when asked.
SwitchRun RunSwitches(ProgramSupport::XServer& x, int switches, bool withAgent, int loops, const std::string& cores)
{
    SwitchRun run;
    const std::string what = std::to_string(switches) + " switches" + (loops > 0 ? ", busy loops on the cores" : "");
    BenchProgram::Session session;
    std::string why;
    if (!session.Start("qc-unit-switches", kTwoUnits, why))
    {
        std::printf("%s: not measured: %s\n", what.c_str(), why.c_str());
        return run;
    }
    Agent agent(withAgent, session);
    if (agent.Wanted() && !agent.WaitConnected())
        std::printf("%s: the agent did not connect to the units' daemon\n", what.c_str());
    Child console({ConsoleProgram()}, (session.root / "console.log").string());
    ThreadSampler sampler(console.Pid());
    if (BenchProgram::ConsoleShowing(x, kSoloX, kSoloY, kButtonColour) == 0)
    {
        std::printf("%s: not measured: the console did not show the QL4\n", what.c_str());
        return run;
    }
    // Past the first reads, paints and the pages' first builds: what the switches add is measured.
    std::this_thread::sleep_for(8s);
    const ThreadSampler::Phase start = sampler.Take();
    run.threadsThroughStart = start.most;
    SayThreads(("start on two units before the switches" + agent.Said()).c_str(), start);
    const fs::path socket = session.daemon->Runtime() / "Tarvel/Tarvel.ZorpServer";
    int failed = 0;
    const auto began = std::chrono::steady_clock::now();
    {
        const BusyLoops busy(loops);
        std::printf("%s: console%s on cores %s; load %.1f\n", what.c_str(), loops > 0 ? " and three busy loops" : "",
                    cores.c_str(), LoadAverage());
        run.resident.push_back(ResidentKiB(console.Pid()));
        for (int i = 1; i <= switches; ++i)
        {
            failed += AskToSwitch(socket, kUnits[i % 2]) ? 0 : 1;
            if (i % 100 == 0 || i == switches)
            {
                run.resident.push_back(ResidentKiB(console.Pid()));
                std::printf("  after %d switches: %.1f MiB resident, load %.1f\n", i, run.resident.back() / 1024.0,
                            LoadAverage());
                std::fflush(stdout);
            }
        }
    }
    const ThreadSampler::Phase through = sampler.Take();
    run.threadsThroughSwitches = through.most;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%s: in %.0f s, %d not answered with success\n", what.c_str(), seconds, failed);
    SayThreads(("through the switches" + agent.Said()).c_str(), through);
    std::printf("  threads new at the end of the switches: %s\n", through.stayed.c_str());
    return run;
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
    std::printf("program: %s; agent: %s; load %.1f\n", ConsoleProgram(), AgentProgram(), LoadAverage());

    std::vector<std::pair<std::string, size_t>> most;
    for (const bool withAgent : {false, true})
    {
        const std::string beside = withAgent ? ", with the agent" : ", without the agent";
        most.emplace_back("a start on one unit" + beside,
                          ThreadsThroughAStart(x, R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})",
                                               "start on one unit", withAgent)
                              .most);
        most.emplace_back("a start on three units" + beside,
                          ThreadsThroughAStart(x, kThreeUnits, "start on three units", withAgent).most);
    }

    const std::string cores = PinToTwoCores();
    const SwitchRun withAgent = RunSwitches(x, std::max(10, switches / 10), true, 0, cores);
    most.emplace_back("its start and the switches, with the agent",
                      std::max(withAgent.threadsThroughStart, withAgent.threadsThroughSwitches));
    const SwitchRun busy = RunSwitches(x, switches, false, 3, cores);
    most.emplace_back("its start and the switches, without the agent, busy loops beside",
                      std::max(busy.threadsThroughStart, busy.threadsThroughSwitches));

    const std::vector<long>& resident = busy.resident;
    if (resident.size() >= 2 && resident.front() > 0)
    {
        const auto growthAt = [&](size_t hundreds) {
            return (resident[std::min(hundreds, resident.size() - 1)] - resident.front()) / 1024.0;
        };
        std::printf("console resident set growth over %d switches, three busy loops on its cores: %.1f MiB (goal: at "
                    "most 20 MiB); at 100: %.1f, at 500: %.1f\n",
                    switches, growthAt(resident.size() - 1), growthAt(1), growthAt(5));
        if (resident.size() >= 3)
            std::printf("console resident set growth after the first 100 switches: %.1f MiB (goal: at most 4 MiB)\n",
                        (resident.back() - resident[1]) / 1024.0);
    }
    for (const auto& [what, count] : most)
        if (count > 0)
            std::printf("console threads at every sample through %s: %zu (goal: at most %zu)\n", what.c_str(), count,
                        kThreadGoal);
    return 0;
}
