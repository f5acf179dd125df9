// The agent's entry: the per-user instance lock, then JUCE's application runner.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "QuilletAgentController.h"
#include "JuceApplicationRun.h"
#include "VindleAgent.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramOptions.h"
#include "platform/QuitSignals.h"

namespace
{
using Agent = Tarvel::VindleAgent<Tarvel::QuilletAgentController>;

// A session's end, a stop or Ctrl+C becomes the system's request to quit.
void AgentMainInstallQuitSignals()
{
    Tarvel::Platform::SetLateQuitLog("quillet-console-agent", nullptr);
    Tarvel::Platform::InstallQuitSignals([] {
        juce::MessageManager::callAsync([] {
            // The message thread took the quit: it has the quit's time to end.
            Tarvel::Platform::StartQuitDeadline(Tarvel::Platform::kQuitLimit);
            Tarvel::Platform::QuitWaitsFor("the quit's steps");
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
    return Tarvel::RunJuceApplication(argc, argv);
}

constexpr const char* kAgentUsage = "usage: quillet-console-agent [--help | --version]\n"
                                    "Watches the connected units and brings Quillet Console to the front when a\n"
                                    "unit's button asks for it. One runs per user; the console starts it.\n";

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    switch (Tarvel::Platform::FindProgramOption(arguments))
    {
    case Tarvel::Platform::ProgramOption::Help:
        std::cout << kAgentUsage << std::flush;
        return 0;
    case Tarvel::Platform::ProgramOption::Version:
        Tarvel::Platform::WriteProgramVersion(std::cout, "quillet-console-agent");
        return 0;
    case Tarvel::Platform::ProgramOption::None:
        break;
    }
    // The agent takes no arguments: a word given is a mistake, not something to ignore.
    if (!arguments.empty())
    {
        std::cerr << "quillet-console-agent: unknown option: " << arguments.front() << "\n"
                  << kAgentUsage << std::flush;
        return 2;
    }
    if (const char* delay = std::getenv("QC_AGENT_START_DELAY_MS"))
        Agent::startDelay = std::chrono::milliseconds(std::atoi(delay));
    return RunAgentProgram(argc, argv);
}
