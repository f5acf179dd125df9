/*
 * Takes a signal out of signal context in two hops: a byte through a pipe to a detached thread,
 * then an asynchronous call onto the message thread, where JUCE may be used.
 */
#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

namespace Tarvel::Baltaro
{
namespace
{

// The handler only writes to a pipe (async-signal-safe); a thread reads it and posts the
// request to the message thread.
int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    // write() can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void InstallQuitSignals()
{
    // A second call finds the read end already open and returns, so one pipe and one reader thread
    // exist.
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char byte = 0;
        for (;;)
        {
            const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                return;
            juce::MessageManager::callAsync([] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
    }).detach();
    // Installed last, so that a signal finds the pipe open.
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace Tarvel::Baltaro
