// The agent's entry: the per-user instance lock, then JUCE's application runner.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <juce_events/juce_events.h>

#include "QuilletAgentController.h"
#include "VindleAgent.h"
#include "platform/InstanceLock.h"
#include "platform/QuitSignals.h"

namespace
{
using Agent = Tarvel::VindleAgent<Tarvel::QuilletAgentController>;

// A session's end, a stop or Ctrl+C becomes the system's request to quit.
void AgentMainInstallQuitSignals()
{
    Tarvel::Platform::InstallQuitSignals([] {
        juce::MessageManager::callAsync([] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    });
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
