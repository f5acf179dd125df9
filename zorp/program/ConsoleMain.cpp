// Quillet Console's entry: the per-user instance lock, then JUCE's application runner.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Controller/CommandLine/UnitCommandLine.h"

#include "gui/app/BaltaroApplication.h"
#include "platform/DesktopWindows.h"
#include "platform/InstanceLock.h"

namespace
{

juce::JUCEApplicationBase* CreateConsoleApplication()
{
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

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_NUMERIC, "C");
    // A command for scripts and shortcuts needs no display and no window: it goes to the
    // running console or agent, or this process opens the unit by itself.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (Tarvel::Baltaro::IsUnitCommandLine(arguments))
        return Tarvel::Baltaro::RunUnitCommandLine(arguments, std::cout, std::cerr);
    // The console is an X11 program (under Wayland through XWayland); without a server to
    // talk to, the toolkit would fail on its first window.
    std::string display;
    if (!Tarvel::Platform::IsDisplayReachable(std::string(), &display))
    {
        if (display.empty())
            std::fprintf(stderr, "quillet-console: no X display is reachable: DISPLAY is not set\n");
        else
            std::fprintf(stderr, "quillet-console: no X display is reachable at DISPLAY=%s\n", display.c_str());
        return 1;
    }
    std::unique_ptr<Tarvel::Platform::InstanceLock> lock;
    std::string error;
    switch (Tarvel::Platform::InstanceLock::TryAcquire("quillet-console", lock, &error))
    {
    case Tarvel::Platform::InstanceLock::Result::Acquired:
        break;
    case Tarvel::Platform::InstanceLock::Result::HeldElsewhere:
        return 0; // the console of this user runs already: no second window
    case Tarvel::Platform::InstanceLock::Result::Failed:
        // Without the lock the console still runs: two windows are better than none.
        std::fprintf(stderr, "quillet-console: no instance lock: %s\n", error.c_str());
        break;
    }
    Tarvel::Baltaro::BaltaroApplication::screenshotPath = ScreenshotArgument(argc, argv);
    juce::JUCEApplicationBase::createInstance = &CreateConsoleApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
