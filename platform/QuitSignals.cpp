#include "QuitSignals.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "SharedWait.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tarvel::Platform
{
namespace
{

int g_quitSignalPipe[2] = {-1, -1};
// Held while onQuit runs; set under it once the program no longer takes the quit.
std::mutex& QuitSignalsMutex()
{
    static std::mutex mutex;
    return mutex;
}
bool g_quitSignalsStopped = false;

void QuitSignalsOnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitSignalPipe[1], &byte, 1);
    errno = saved;
}

// The deadline's watch: one thread, from the first deadline on.
struct Deadline
{
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool watching = false;
    std::chrono::steady_clock::time_point at;
    std::chrono::milliseconds limit{0};
    const char* waitingFor = "the quit's first steps";
    std::string program = "program";
    std::function<void(const std::string&)> log;
};

Deadline& TheDeadline()
{
    static Deadline* deadline = new Deadline; // outlives every thread, static destruction too
    return *deadline;
}

[[noreturn]] void EndLate(const std::string& line)
{
    Deadline& deadline = TheDeadline();
    std::function<void(const std::string&)> log;
    {
        const std::lock_guard<std::mutex> lock(deadline.mutex);
        log = deadline.log;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (log)
    {
        // The log may be held by the very wait that is late: it has a moment, no more.
        struct Written
        {
            std::mutex mutex;
            std::condition_variable done;
            bool written = false;
        };
        auto written = std::make_shared<Written>();
        std::thread([written, log, line] {
            log(line);
            const std::lock_guard<std::mutex> lock(written->mutex);
            written->written = true;
            written->done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(written->mutex);
        written->done.wait_for(lock, std::chrono::milliseconds(500), [&] { return written->written; });
    }
    // The process's end now, as _exit's: by the system call itself, so that no sanitizer's
    // check of threads still running (which a late quit has by its nature) comes first and
    // turns the end into an abort.
    ::syscall(SYS_exit_group, 0);
    ::_exit(0);
}

void WatchDeadline()
{
    Deadline& deadline = TheDeadline();
    std::unique_lock<std::mutex> lock(deadline.mutex);
    for (;;)
    {
        if (!deadline.armed)
        {
            deadline.changed.wait(lock);
            continue;
        }
        if (deadline.changed.wait_until(lock, deadline.at) == std::cv_status::timeout && deadline.armed &&
            std::chrono::steady_clock::now() >= deadline.at)
        {
            const std::string line = deadline.program + ": the quit did not end within " +
                                     std::to_string(deadline.limit.count()) + " ms; it still waited for " +
                                     deadline.waitingFor;
            lock.unlock();
            EndLate(line);
        }
    }
}

} // namespace

void StartQuitDeadline(std::chrono::milliseconds limit, bool replace)
{
    Deadline& deadline = TheDeadline();
    {
        const std::lock_guard<std::mutex> lock(deadline.mutex);
        if (deadline.armed && !replace)
            return;
        deadline.armed = true;
        deadline.limit = limit;
        deadline.at = std::chrono::steady_clock::now() + limit;
        if (!deadline.watching)
        {
            deadline.watching = true;
            std::thread(&WatchDeadline).detach();
        }
    }
    deadline.changed.notify_all();
}

void HoldQuitDeadline()
{
    Deadline& deadline = TheDeadline();
    {
        const std::lock_guard<std::mutex> lock(deadline.mutex);
        deadline.armed = false;
    }
    deadline.changed.notify_all();
}

void QuitWaitsFor(const char* what)
{
    Deadline& deadline = TheDeadline();
    const std::lock_guard<std::mutex> lock(deadline.mutex);
    deadline.waitingFor = what;
}

void EndQuitNow(const char* stillWaitingFor)
{
    std::string program;
    {
        Deadline& deadline = TheDeadline();
        const std::lock_guard<std::mutex> lock(deadline.mutex);
        program = deadline.program;
    }
    EndLate(program + ": the quit ends without waiting longer for " + stillWaitingFor);
}

void SetLateQuitLog(std::string program, std::function<void(const std::string& line)> log)
{
    Deadline& deadline = TheDeadline();
    const std::lock_guard<std::mutex> lock(deadline.mutex);
    deadline.program = std::move(program);
    deadline.log = std::move(log);
}

void InstallQuitSignals(std::function<void()> onQuit)
{
    if (g_quitSignalPipe[0] >= 0 || ::pipe2(g_quitSignalPipe, O_CLOEXEC) != 0)
        return;
    // Read on the process's shared wait: no thread of its own sleeps on the pipe.
    SharedWait::Instance().Watch(g_quitSignalPipe[0], [onQuit = std::move(onQuit)](short) {
        char byte = 0;
        ssize_t got = -1;
        while ((got = ::read(g_quitSignalPipe[0], &byte, 1)) < 0 && errno == EINTR)
        {
        }
        if (got != 1)
            return false;
        // A message thread that never takes the quit (held in a start's wait) ends too.
        QuitWaitsFor("the message thread to take the quit");
        StartQuitDeadline(kSignalQuitLimit, false);
        const std::lock_guard<std::mutex> lock(QuitSignalsMutex());
        if (!g_quitSignalsStopped)
            onQuit();
        return true;
    });
    struct sigaction action = {};
    action.sa_handler = QuitSignalsOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void StopQuitSignals()
{
    const std::lock_guard<std::mutex> lock(QuitSignalsMutex());
    g_quitSignalsStopped = true;
}

} // namespace Tarvel::Platform
