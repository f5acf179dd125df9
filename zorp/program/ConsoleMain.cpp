// Quillet Console's entry: the per-user instance lock, then JUCE's application runner.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "Controller/CommandLine/UnitCommandClient.h"
#include "Controller/Quillet/UnitCommandLine.h"
#include "JuceApplicationRun.h"

#include "gui/app/BaltaroApplication.h"
#include "gui/app/CommandLine.h"
#include "core/graphics/TFont.h"
#include "platform/DesktopWindows.h"
#include "ToolkitAtoms.h"
#include "WindowStates.h"
#include "platform/FontFaces.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessSearch.h"
#include "platform/ProgramOptions.h"
#include "platform/RasterizerThreads.h"

namespace
{

juce::JUCEApplicationBase* CreateConsoleApplication()
{
    Tarvel::Baltaro::BaltaroApplication::EndStartFileWork();
    return new Tarvel::Baltaro::BaltaroApplication();
}

// "--screenshot FILE" (for use without a display); the rest of the command line is the
// application's.
std::string ScreenshotArgument(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--screenshot") == 0)
            return argv[i + 1];
    }
    return std::string();
}

constexpr const char* kConsoleUsage =
    "usage: quillet-console [--serial SERIAL] [--settings] [--screenshot FILE] [--disable-auto-update]\n"
    "       quillet-console --help | --version\n"
    "  --serial SERIAL        shows the unit with that serial\n"
    "  --settings             opens the settings once the window shows\n"
    "  --screenshot FILE      writes a picture of the window once it shows the unit, then ends\n"
    "  --disable-auto-update  accepted: the updater adds it when it starts the console again\n"
    "A second start brings the running console's window to the front, with the unit named.\n";

// The words the window takes: options, and the values of those that have one. Anything else
// is a typing error that would otherwise open the window as if nothing had been asked.
bool ConsoleArgumentsKnown(const std::vector<std::string>& arguments, std::string& unknown)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (word == "--settings" || word == "--disable-auto-update")
            continue;
        if (word == "--serial" || word == "--screenshot")
        {
            if (i + 1 < arguments.size() && !arguments[i + 1].empty())
            {
                ++i;
                continue;
            }
            unknown = word + (word == "--serial" ? " needs a serial" : " needs a file");
            return false;
        }
        unknown = "unknown option: " + word;
        return false;
    }
    return true;
}

// A start at the instant of the one that holds the lock finds its message server not yet
// listening (or the agent's, which has no window): it asks again for this long.
constexpr auto kHandOverWait = std::chrono::seconds(60);
// The console's server starts before its window shows: one that still does not answer once its
// window is there serves nobody (a runtime folder it refused), and the window is activated.
constexpr auto kHandOverWindowGrace = std::chrono::seconds(3);
constexpr auto kHandOverRetry = std::chrono::milliseconds(100);

// A second start: the running console comes to the front, with the unit asked for, as a
// desktop's single-instance programs do. The request goes over the message server; where the
// agent holds that (or nobody answers), the window is found by its title and activated.
int HandOverToRunningConsole(const std::vector<std::string>& arguments)
{
    using namespace Tarvel::Baltaro;
    UnitCommand show;
    show.action = UnitAction::Show;
    // Read as the window reads its own command line.
    std::string text;
    for (const std::string& word : arguments)
        text += (text.empty() ? "" : " ") + word;
    const LaunchOptions asked = ParseCommandLine(text);
    show.serial = asked.serial;
    if (asked.openSettings)
        show.value = "settings";
    if (const char* display = std::getenv("DISPLAY"))
        show.display = display;
    const auto desktop = Tarvel::Platform::CreateX11DesktopWindows();
    auto deadline = std::chrono::steady_clock::now() + kHandOverWait;
    bool windowSeen = false;
    for (bool asking = true; asking;)
    {
        UnitCommandResult result;
        // A console still building its window answers once it shows: the server's own bound.
        switch (SendUnitCommand(show, UnitCommandClientLimit, result))
        {
        case UnitCommandDelivery::Answered:
            if (result.code == UnitCommandCode::Success)
                return 0;
            std::cerr << "quillet-console: " << result.error << "\n";
            return result.code;
        case UnitCommandDelivery::NoServer:
        case UnitCommandDelivery::NotServed:
            break;
        case UnitCommandDelivery::Failed:
            asking = false;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!windowSeen && desktop->FindTopLevelWindow("Quillet Console") != 0)
        {
            windowSeen = true;
            deadline = std::min(deadline, now + kHandOverWindowGrace);
        }
        // A holder that ended meanwhile (it failed to start) leaves nothing to wait for.
        asking = now < deadline && Tarvel::Platform::InstanceLock::IsHeldElsewhere("quillet-console");
        if (asking)
            std::this_thread::sleep_for(kHandOverRetry);
    }
    const Tarvel::Platform::WindowId window = desktop->FindTopLevelWindow("Quillet Console");
    if (window == 0 || !desktop->RestoreAndActivate(window))
    {
        std::cerr << "quillet-console: a console of this user runs already, but its window was not found\n";
        return 1;
    }
    if (!show.serial.empty())
        std::cerr << "quillet-console: the running console's window is shown; it did not answer, so the unit "
                  << show.serial << " is not chosen\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_NUMERIC, "C");
    // A unit's threads end with it and the next unit's start: each new thread would get an
    // allocator arena of its own while the last ones still end, and every arena keeps what was
    // freed in it. Two arenas serve a dozen threads that mostly wait; run after run of switches
    // no longer leaves memory behind.
    ::mallopt(M_ARENA_MAX, 2);
    Tarvel::Platform::KeepSoftwareRasterizerOnRenderThread();
    // A command for scripts and shortcuts needs no display and no window: it goes to the
    // running console or agent, or this process opens the unit by itself.
    // "--serial=X" as GNU tools take it: the rest of the program sees "--serial" "X".
    const std::vector<std::string> arguments = Tarvel::Platform::SplitJoinedValues(
        std::vector<std::string>(argv + 1, argv + argc),
        {"--serial", "--screenshot", "--get", "--set", "--toggle", "--preset-load", "--preset-save"});
    std::vector<std::string> programWords{argv[0]};
    programWords.insert(programWords.end(), arguments.begin(), arguments.end());
    std::vector<char*> programArgv;
    for (std::string& word : programWords)
        programArgv.push_back(word.data());
    programArgv.push_back(nullptr);
    argc = static_cast<int>(programWords.size());
    argv = programArgv.data();
    switch (Tarvel::Platform::FindProgramOption(arguments))
    {
    case Tarvel::Platform::ProgramOption::Help:
        std::cout << kConsoleUsage << "\n" << Tarvel::Baltaro::UnitCommandUsage() << std::flush;
        return 0;
    case Tarvel::Platform::ProgramOption::Version:
        Tarvel::Platform::WriteProgramVersion(std::cout, "quillet-console");
        return 0;
    case Tarvel::Platform::ProgramOption::None:
        break;
    }
    if (Tarvel::Baltaro::IsUnitCommandLine(arguments))
        return Tarvel::Baltaro::RunUnitCommandLine(arguments, std::cout, std::cerr);
    if (std::string unknown; !ConsoleArgumentsKnown(arguments, unknown))
    {
        std::cerr << "quillet-console: " << unknown << "\n" << kConsoleUsage << std::flush;
        return 2;
    }
    // fontconfig loads its configuration and the toolkit reads the font files it names while the
    // display is looked for (its connection takes milliseconds) and the toolkit opens it. A start
    // that ends before the window waits for the read's end: the process's exit would take down
    // what the read still uses.
    Tarvel::JuceTarvelLib::TFont::ReadInstalledFacesAhead();
    const auto endedBeforeTheWindow = [](int status) {
        Tarvel::JuceTarvelLib::TFont::EndReadAhead();
        return status;
    };
    // The console is an X11 program (under Wayland through XWayland); without a server to
    // talk to, the toolkit would fail on its first window.
    std::string display;
    if (!Tarvel::Platform::IsDisplayReachable(std::string(), &display,
                                              &Tarvel::Baltaro::BaltaroApplication::displayProbe))
    {
        if (display.empty())
            std::fprintf(stderr, "quillet-console: no X display is reachable: DISPLAY is not set\n");
        else
            std::fprintf(stderr, "quillet-console: no X display is reachable at DISPLAY=%s\n", display.c_str());
        return endedBeforeTheWindow(1);
    }
    std::unique_ptr<Tarvel::Platform::InstanceLock> lock;
    std::string error;
    const Tarvel::Platform::InstanceLock::Result locked =
        Tarvel::Platform::InstanceLock::TryAcquire("quillet-console", lock, &error);
    bool anotherRuns = locked == Tarvel::Platform::InstanceLock::Result::HeldElsewhere;
    if (locked == Tarvel::Platform::InstanceLock::Result::Failed)
    {
        // Without the lock a running console is looked for among the user's processes: a
        // second one would hold the same unit. Only when there is none does this one start.
        // A console of this session: one with the same runtime folder (the lock's).
        const char* ownRuntime = std::getenv("XDG_RUNTIME_DIR");
        pid_t running = 0;
        for (const pid_t pid : Tarvel::Platform::FindProcessIds("quillet-console"))
            if (pid != ::getpid() && Tarvel::Platform::ProcessEnvironmentValue(pid, "XDG_RUNTIME_DIR") ==
                                         (ownRuntime != nullptr ? ownRuntime : ""))
                running = pid;
        if (running != 0)
        {
            std::fprintf(stderr,
                         "quillet-console: no instance lock (%s), and a console of this user runs already "
                         "(process %d)\n",
                         error.c_str(), static_cast<int>(running));
            anotherRuns = true;
        }
        else
        {
            std::fprintf(stderr, "quillet-console: no instance lock: %s; no other console of this user runs\n",
                         error.c_str());
        }
    }
    if (anotherRuns)
    {
        // A picture is taken by a console of its own, at the interface's own size: beside a
        // running console there is none to take it.
        if (!ScreenshotArgument(argc, argv).empty())
        {
            std::fprintf(stderr, "quillet-console: no picture written: a console of this user runs already; quit it "
                                 "to take one with --screenshot\n");
            return endedBeforeTheWindow(1);
        }
        // No second window: the first one comes forward.
        return endedBeforeTheWindow(HandOverToRunningConsole(arguments));
    }
    Tarvel::Baltaro::BaltaroApplication::screenshotPath = ScreenshotArgument(argc, argv);
    // The log's file is opened while the toolkit opens the display.
    Tarvel::Baltaro::BaltaroApplication::StartLogSetUp();
    // The atoms JUCE asks as it opens its display, asked together.
    Tarvel::JuceTarvelLib::AskToolkitAtomsTogether();
    // Each component shown, hidden, moved or sized on the shown window asks whether the window is
    // minimised: one round trip to the server between two events, not one each.
    Tarvel::JuceTarvelLib::KeepWindowStatesBetweenEvents();
    juce::JUCEApplicationBase::createInstance = &CreateConsoleApplication;
    return Tarvel::RunJuceApplication(argc, argv);
}
