#include "QuitSignals.h"

#include <cerrno>
#include <mutex>
#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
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

} // namespace

void InstallQuitSignals(std::function<void()> onQuit)
{
    if (g_quitSignalPipe[0] >= 0 || ::pipe2(g_quitSignalPipe, O_CLOEXEC) != 0)
        return;
    std::thread([onQuit = std::move(onQuit)] {
        char byte = 0;
        for (;;)
        {
            const ssize_t got = ::read(g_quitSignalPipe[0], &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                return;
            const std::lock_guard<std::mutex> lock(QuitSignalsMutex());
            if (!g_quitSignalsStopped)
                onQuit();
        }
    }).detach();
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
