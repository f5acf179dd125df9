#pragma once

#include <thread>
#include "UpdaterCommandLine.h"
#include "platform/DesktopWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel
{
class XEventQueueWatch;
}

namespace Tarvel::Updater
{

class UpdaterLookAndFeel;
class UpdaterWindow;

// The updater program's JUCE application: its window does the update; at shutdown it keeps
// whether the install completed for the program's end, which outlives this object.
// Message (main) thread only.
class JUCEUpdaterApplication : public juce::JUCEApplication
{
public:
    JUCEUpdaterApplication();
    ~JUCEUpdaterApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    // Ignores JUCE's command-line text: the program's argument vector was read before JUCE
    // started (UpdaterProcess::commandLine).
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

private:
    std::unique_ptr<UpdaterWindow> window;
    std::unique_ptr<UpdaterLookAndFeel> lookAndFeel;
    std::unique_ptr<XEventQueueWatch> xEvents;
    // Ends the children the toolkit left at the start; joined at the quit.
    std::thread childrenSweep;
};

// What the program keeps outside the application object, since it is used once that is gone.
// Written and read on the main thread only.
struct UpdaterProcess
{
    UpdaterCommandLine commandLine;
    // The product starts again however the run ends; only after a completed install is it
    // let to update itself.
    bool installComplete = false;
    std::vector<std::string> relaunchArguments; // element 0 names the program to start
    // The private folder the console started this copy from (empty: none); removed before
    // the program relaunches or exits, whichever way.
    std::filesystem::path runFolder;
    // The installer this run downloads into (empty: no download started). Whatever the run
    // ends with, it is removed with its confirmation: a partial file in Downloads would be
    // taken for the installer.
    std::filesystem::path download;
    // The display's connection from the start's check, held until the toolkit has its own (a
    // bare X server resets itself when its last client leaves).
    std::unique_ptr<Platform::HeldDisplayConnection> displayProbe;
};
UpdaterProcess& GetUpdaterProcess();

// JUCE's application factory.
juce::JUCEApplicationBase* CreateUpdaterApplication();

// The program: reads the argument vector (usage on standard output and exit code 1 when it is
// invalid, 0 when "--help" asked for it, before any display is needed), says so and shows no
// window when no update service is set, otherwise runs the application, then starts the product again
// in this process's place, whichever way the run ended ("--disable-auto-update" added unless
// the install completed). Returns 0 when nothing was to be started, 1 when the product could
// not be started or no display was reachable; a started product ends this process with 0.
int RunUpdaterProgram(int argc, char* argv[]);

} // namespace Tarvel::Updater
