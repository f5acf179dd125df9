#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AgentResources.h"
#include "CLog.h"
#include "ProgramFileWatch.h"
#include "platform/QuitSignals.h"
#include "Controller/App/LaunchOptions.h"
#include "Resources.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "platform/LostDisplay.h"
#include "platform/ProcessLauncher.h"

namespace Tarvel
{

// The agent's application: no window, one controller, running until the system asks it to
// quit. Message thread throughout.
template <typename Controller>
class VindleAgent : public juce::JUCEApplication
{
public:
    // The pause before any device work; tests shorten it.
    static inline std::chrono::milliseconds startDelay{3000};
    // Run first thing in initialise, on the message thread (the program's signal set-up).
    static inline void (*beforeInitialise)() = nullptr;

    const juce::String getApplicationName() override { return "Quillet Console Agent"; }
    const juce::String getApplicationVersion() override { return "1.3.1.1122"; }
    // One agent per user is enforced by the per-user lock taken before the application is
    // made; JUCE's own check is machine-wide.
    bool moreThanOneInstanceAllowed() override { return true; }

    // The command line has no effect.
    void initialise(const juce::String&) override
    {
        const auto entered = std::chrono::steady_clock::now();
        if (beforeInitialise != nullptr)
            beforeInitialise();
        std::this_thread::sleep_until(entered + startDelay);
        juce::Desktop::getInstance();
        // JUCE's desktop asks gsettings for the theme, and gives up on its answer without ending
        // it: one that never answers (its settings a FIFO) would run on after the agent.
        const int toolkitLeft = Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram});
        // The display is open by now, with the toolkit's handler, which this replaces.
        Platform::EndOnLostDisplay("quillet-console-agent", nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel(JuceTarvelLib::TLookAndFeel::GetInstance());
        try
        {
            Resources* resources = Resources::GetInstance();
            resources->EnsureInitialised();
            StartAgentLog(*resources);
            if (toolkitLeft > 0)
                TLOG("init", CLog::Warning,
                     "Ended " << toolkitLeft << " child process(es) the toolkit left at its start");
            UseAgentResourcesFolder(*resources);
            controller.Init(Baltaro::LaunchOptions{}, true, false);
            // Removed with its package, the agent ends.
            programFile = std::make_unique<ProgramFileWatch>(
                [this] {
                    TLOG("init", CLog::Notice,
                         "The agent's program " << programFile->Path() << " was removed; the agent ends");
                    systemRequestedQuit();
                },
                [this] {
                    TLOG("init", CLog::Notice,
                         "The agent's program " << programFile->Path()
                                                << " was replaced; the agent runs on until the session ends");
                });
        }
        catch (const std::exception&)
        {
            systemRequestedQuit();
        }
    }

    void shutdown() override
    {
        // The quit has begun: a later signal posts nothing into a message manager going away.
        Platform::StopQuitSignals();
        // A display change asks gsettings again, the same way.
        Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram});
        programFile.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        JuceTarvelLib::TLookAndFeel::DestroyInstance();
        JuceTarvelLib::TarvelImageManager::DestroyInstance();
    }

    void anotherInstanceStarted(const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    Controller& GetController() { return controller; }

private:
    Controller controller;
    std::unique_ptr<ProgramFileWatch> programFile;
};

} // namespace Tarvel
