// The agent's entry: the per-user instance lock, then JUCE's application runner.
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include "QuilletAgentController.h"
#include "VindleAgent.h"
#include "platform/InstanceLock.h"

namespace
{
using Agent = Tarvel::VindleAgent<Tarvel::QuilletAgentController>;

// SIGTERM and SIGINT become the system's request to quit: the handler only writes to a
// pipe; a thread reads it and posts the request to the message thread.
int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

void AgentMainInstallQuitSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) == 1 || errno == EINTR)
        {
            juce::MessageManager::callAsync([] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
    }).detach();
    struct sigaction action
    {
    };
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace

juce::JUCEApplicationBase* CreateAgentApplication()
{
    return new Agent();
}

int RunAgentProgram(int argc, char* argv[])
{
    std::setlocale(LC_NUMERIC, "C");
    std::unique_ptr<Tarvel::Platform::InstanceLock> lock;
    std::string error;
    switch (Tarvel::Platform::InstanceLock::TryAcquire("quillet-console-agent", lock, &error))
    {
    case Tarvel::Platform::InstanceLock::Result::Acquired:
        break;
    case Tarvel::Platform::InstanceLock::Result::HeldElsewhere:
        return 0; // an agent of this user runs already
    case Tarvel::Platform::InstanceLock::Result::Failed:
        // Without a lock the agent still runs: a second one only watches twice.
        std::fprintf(stderr, "quillet-console-agent: no instance lock: %s\n", error.c_str());
        break;
    }
    // After JUCE's own start-up, which sets a keyboard-break handler of its own.
    Agent::beforeInitialise = &AgentMainInstallQuitSignals;
    juce::JUCEApplicationBase::createInstance = &CreateAgentApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

int main(int argc, char* argv[])
{
    if (const char* delay = std::getenv("QC_AGENT_START_DELAY_MS"))
        Agent::startDelay = std::chrono::milliseconds(std::atoi(delay));
    return RunAgentProgram(argc, argv);
}
