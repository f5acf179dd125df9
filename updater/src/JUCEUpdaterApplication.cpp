#include "JUCEUpdaterApplication.h"

#include "UpdaterLookAndFeel.h"
#include "UpdaterRunFolder.h"
#include "UpdaterWindow.h"
#include "DesktopScaleFollower.h"
#include "ToolkitAtoms.h"
#include "XEventQueueWatch.h"

#include "CLog.h"
#include "HttpHeaders.h"
#include "JuceApplicationRun.h"
#include "Installer.h"
#include "UpdateSettings.h"
#include "platform/DesktopWindows.h"
#include "platform/LostDisplay.h"
#include "platform/PlatformFolders.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramOptions.h"

#include <filesystem>
#include <iostream>

namespace Tarvel::Updater
{

UpdaterProcess& GetUpdaterProcess()
{
    static UpdaterProcess process;
    return process;
}

namespace
{

void RemoveRunFolder()
{
    std::filesystem::path& folder = GetUpdaterProcess().runFolder;
    if (folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

// A lost display ends the process at once, without the window's own end: what the download
// left and the private copy go here.
void RemoveWhatTheRunLeft()
{
    UpdaterProcess& process = GetUpdaterProcess();
    std::error_code ignored;
    if (!process.download.empty())
    {
        std::filesystem::remove(process.download, ignored);
        std::filesystem::remove(Tarvel::UpdateManager::ConfirmPath(process.download), ignored);
    }
    RemoveRunFolder();
}

// The service the update would ask: --server, else "server" of the user's update settings.
// Empty: none is set, and the user is told where to set one.
std::string UpdaterServiceAddress(const UpdaterCommandLine& commandLine)
{
    if (!commandLine.server.empty())
        return commandLine.server;
    const std::string folder = Tarvel::UpdateManager::UpdateSettingsFolder();
    const Tarvel::UpdateManager::UpdateSettings settings = Tarvel::UpdateManager::LoadUpdateSettings(folder);
    const std::string server = settings.server;
    if (server.empty())
        for (const std::string& note : settings.notes)
            std::cout << note << '\n' << std::flush;
    if (server.empty())
        std::cerr << "Error: no update service is set: give --server URL or set \"server\" in "
                  << (folder.empty() ? std::string(Tarvel::UpdateManager::kUpdateSettingsFileName)
                                     : folder + "/" + Tarvel::UpdateManager::kUpdateSettingsFileName)
                  << ". Nothing is updated.\n"
                  << std::flush;
    return server;
}

} // namespace

JUCEUpdaterApplication::JUCEUpdaterApplication() = default;

JUCEUpdaterApplication::~JUCEUpdaterApplication()
{
    lookAndFeel.reset();
    window.reset();
}

const juce::String JUCEUpdaterApplication::getApplicationName()
{
    return "Updater";
}

const juce::String JUCEUpdaterApplication::getApplicationVersion()
{
    return "1.3.1.1122";
}

bool JUCEUpdaterApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void JUCEUpdaterApplication::initialise(const juce::String&)
{
    // The toolkit's desktop asks gsettings for the theme and the scale as it is made, and gives
    // up on a slow answer without ending the child: one held before it reached gsettings would
    // keep this program's descriptors after it ended. Off the window's way: the look-up reads
    // every process's entry.
    juce::Desktop::getInstance();
    // Made, the desktop has opened the toolkit's display and set the toolkit's handler of a
    // lost connection, whose end by exit() would run the static destructors under the download
    // and leave its part in Downloads: ours replaces it before anything else starts.
    Platform::EndOnLostDisplay("quillet-updater", &RemoveWhatTheRunLeft);
    childrenSweep = std::thread([] { Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram}); });
    const UpdaterCommandLine& commandLine = GetUpdaterProcess().commandLine;
    xEvents = std::make_unique<XEventQueueWatch>();
    lookAndFeel = std::make_unique<UpdaterLookAndFeel>();
    lookAndFeel->setColour(juce::ProgressBar::foregroundColourId, juce::Colour(UpdaterLookAndFeel::kProgressColour));
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    JuceTarvelLib::FollowDesktopScale(); // a 2x desktop shows the window at its size
    window = std::make_unique<UpdaterWindow>(commandLine.sku, commandLine.server, commandLine.affinity);
    window->StartUpdate();
    GetUpdaterProcess().displayProbe.reset(); // the toolkit's connection is open
}

void JUCEUpdaterApplication::shutdown()
{
    if (childrenSweep.joinable())
        childrenSweep.join();
    if (window)
        GetUpdaterProcess().installComplete = window->installComplete;
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    window.reset();
    xEvents.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

juce::JUCEApplicationBase* CreateUpdaterApplication()
{
    return new JUCEUpdaterApplication();
}

int RunUpdaterProgram(int argc, char* argv[])
{
    UpdaterProcess& process = GetUpdaterProcess();
    // The private copy the console started is not needed once this run ends, whatever the
    // outcome. Removed at the end, not at once: the services that find their folders from the
    // program's own path read it while it runs.
    std::string executable;
    if (Platform::GetExecutablePath(executable))
        process.runFolder = PrivateRunFolder(executable);

    process.commandLine = ParseUpdaterCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (process.commandLine.version)
    {
        Platform::WriteProgramVersion(std::cout, "quillet-updater");
        RemoveRunFolder();
        return 0;
    }
    if (process.commandLine.help || !process.commandLine.valid)
    {
        WriteUsage(std::cout);
        RemoveRunFolder();
        return process.commandLine.help ? 0 : 1;
    }
    process.relaunchArguments = process.commandLine.relaunchArguments;
    // A relaunch program that could never be started is refused before anything is fetched
    // or installed: the user would be left with an update and no product running.
    if (!process.relaunchArguments.empty() && !std::filesystem::path(process.relaunchArguments.front()).is_absolute())
    {
        std::cerr << "Error: the program to start again, \""
                  << UpdateManager::NameForMessage(process.relaunchArguments.front())
                  << "\", is not an absolute path. Nothing is updated.\n"
                  << std::flush;
        RemoveRunFolder();
        return 1;
    }

    // The updater is an X11 program: without a display (a session over SSH, a service's
    // timer) the toolkit would fail at its first window, once the download had begun. It says
    // so and asks nothing of the service; the product starts again as after any update that
    // could not start.
    std::string display;
    const bool displayReachable = Platform::IsDisplayReachable(std::string(), &display, &process.displayProbe);
    if (!displayReachable)
        std::cerr << "Error: no X display is reachable"
                  << (display.empty() ? std::string(": DISPLAY is not set") : " at DISPLAY=" + display)
                  << (process.relaunchArguments.empty() ? ". Nothing is updated.\n"
                                                        : ": the product starts again without updating.\n")
                  << std::flush;
    // Without a service there is nothing to ask: no window, and the product starts again as
    // after any update that could not start.
    if (displayReachable && !UpdaterServiceAddress(process.commandLine).empty())
    {
        juce::JUCEApplicationBase::createInstance = &CreateUpdaterApplication;
        JuceTarvelLib::AskToolkitAtomsTogether(); // the atoms of the display's opening, together
        RunJuceApplication(argc, argv);
    }

    RemoveRunFolder();
    // However the run ended (the update failed or was never started, the user quit, the
    // install completed): the user is not left without the product.
    AddRelaunchFlag(process.relaunchArguments, process.installComplete);
    if (ShouldRelaunch(process.relaunchArguments))
    {
        // Ends this process when the product starts; one that cannot be started is said.
        std::string error;
        if (!Platform::ReplaceProcess(process.relaunchArguments.front(), process.relaunchArguments, &error))
            std::cerr << "Error: the product could not be started again: \""
                      << UpdateManager::NameForMessage(process.relaunchArguments.front()) << "\": " << error << "\n"
                      << std::flush;
        return 1;
    }
    CLog::DestroyInstance();
    return displayReachable ? 0 : 1;
}

} // namespace Tarvel::Updater
