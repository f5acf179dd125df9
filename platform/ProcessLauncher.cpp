#include "ProcessLauncher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Tarvel::Platform
{

namespace
{

bool Spawn(const std::string& path, const std::vector<std::string>& arguments, pid_t& child, std::string* error)
{
    if (path.empty() || path.front() != '/')
    {
        if (error != nullptr)
            *error = "not an absolute path: " + path;
        return false;
    }
    std::vector<std::string> copies = arguments;
    if (copies.empty())
        copies.push_back(path);
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int result = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0)
    {
        if (error != nullptr)
            *error = std::strerror(result);
        return false;
    }
    return true;
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The detached children not reaped yet (0: a free slot). Read and cleared by the SIGCHLD handler,
// so lock-free; only these ids are ever waited for there, never "any child", so the exit status of
// a child waited for elsewhere (RunProcessAndWait, a dialog's own child) is never taken from it.
constexpr size_t kDetachedSlots = 64;
static_assert(std::atomic<pid_t>::is_always_lock_free);
std::atomic<pid_t> g_detached[kDetachedSlots];
struct sigaction g_previousChildAction = {}; // written once, before our handler is in place

void ReapEndedDetached() noexcept
{
    const int saved = errno;
    for (std::atomic<pid_t>& slot : g_detached)
    {
        pid_t child = slot.load();
        if (child <= 0)
            continue;
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno == ECHILD))
            slot.compare_exchange_strong(child, 0);
    }
    errno = saved;
}

void OnChildSignal(int signal, siginfo_t* info, void* context)
{
    ReapEndedDetached();
    // A handler that was there before keeps getting its signals.
    if ((g_previousChildAction.sa_flags & SA_SIGINFO) != 0)
        g_previousChildAction.sa_sigaction(signal, info, context);
    else if (g_previousChildAction.sa_handler != SIG_DFL && g_previousChildAction.sa_handler != SIG_IGN)
        g_previousChildAction.sa_handler(signal);
}

enum class DetachedReaping
{
    ByThread, // the handler could not be set: a thread waits for each child
    OnSignal,
    BySystem, // SIGCHLD ignored: the system leaves no zombie
};

// A detached child is reaped when its SIGCHLD comes rather than by a thread that waits for it for
// as long as it runs.
DetachedReaping ReapDetachedOnSignal()
{
    static std::once_flag once;
    static DetachedReaping reaping = DetachedReaping::ByThread;
    std::call_once(once, [] {
        struct sigaction current = {};
        ::sigaction(SIGCHLD, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)
        {
            reaping = DetachedReaping::BySystem;
            return;
        }
        g_previousChildAction = current;
        struct sigaction action = {};
        action.sa_sigaction = OnChildSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART | (current.sa_flags & SA_NOCLDSTOP);
        if (::sigaction(SIGCHLD, &action, nullptr) == 0)
            reaping = DetachedReaping::OnSignal;
    });
    return reaping;
}

bool TrackDetached(pid_t child)
{
    for (std::atomic<pid_t>& slot : g_detached)
    {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, child))
            return true;
    }
    return false;
}

} // namespace

bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments, int& exitCode,
                       std::string* error)
{
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    exitCode = WaitFor(child);
    return true;
}

bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout, int& exitCode, bool& timedOut, std::string* error)
{
    timedOut = false;
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    while (true)
    {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (done < 0 && errno != EINTR)
        {
            exitCode = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    // Only our own child, which has not been reaped yet, so its id cannot have been reused.
    ::kill(child, SIGKILL);
    WaitFor(child);
    timedOut = true;
    exitCode = -1;
    return true;
}

bool StartDetachedProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* error)
{
    const DetachedReaping reaping = ReapDetachedOnSignal();
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    if (reaping == DetachedReaping::BySystem)
        return true;
    if (reaping == DetachedReaping::OnSignal && TrackDetached(child))
    {
        // It may have ended before it was in the table, its signal already handled.
        ReapEndedDetached();
        return true;
    }
    // Every slot taken (or our handler could not be set): the child is still reaped, by a thread.
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

bool ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* error)
{
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    ::_exit(0);
}

namespace
{

// The processes whose parent is this one, by the parent field of each /proc entry's stat.
std::vector<pid_t> ChildrenOfThisProcess()
{
    std::vector<pid_t> children;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return children;
    while (const dirent* entry = ::readdir(proc))
    {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 1));
        std::string state;
        long parent = 0;
        if (fields >> state >> parent && parent == self)
            children.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return children;
}

} // namespace

int EndChildrenLeftBehind(const std::vector<std::string>& programs)
{
    const auto image = [](const std::string& path) {
        std::error_code error;
        const std::filesystem::path found = std::filesystem::canonical(path, error);
        return error ? std::string() : found.string();
    };
    const std::string own = image("/proc/self/exe");
    std::vector<std::string> named;
    for (const std::string& program : programs)
        if (std::string found = image(program); !found.empty())
            named.push_back(std::move(found));
    int ended = 0;
    for (const pid_t child : ChildrenOfThisProcess())
    {
        const std::string runs = image("/proc/" + std::to_string(child) + "/exe");
        if (runs.empty() || (runs != own && std::find(named.begin(), named.end(), runs) == named.end()))
            continue;
        if (::kill(child, SIGKILL) != 0)
            continue;
        ++ended;
        // A killed child ends at once; a SIGCHLD handler of this process may reap it first.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < giveUp)
        {
            const pid_t done = ::waitpid(child, nullptr, WNOHANG);
            if (done == child || (done < 0 && errno != EINTR))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return ended;
}

} // namespace Tarvel::Platform
