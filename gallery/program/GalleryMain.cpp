// The gallery's entry: JUCE's application runner over the gallery application.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GalleryApplication.h"
#include "JuceApplicationRun.h"
#include "platform/DesktopWindows.h"
#include "platform/ProgramOptions.h"
#include "platform/RasterizerThreads.h"
#include "ToolkitAtoms.h"
#include "WindowStates.h"

namespace
{

juce::JUCEApplicationBase* CreateGalleryApplication()
{
    return new Tarvel::Gallery::GalleryApplication();
}

constexpr const char* kGalleryUsage = "usage: tarvel-gallery [--help] [--trace-parameters]\n"
                                      "Shows each widget family of the framework on a page of its own.\n"
                                      "  --trace-parameters  prints each change of the instrument's parameters\n";

} // namespace

int main(int argc, char* argv[])
{
    // Asked for, the usage is printed and nothing else happens: no display, no window.
    if (Tarvel::Platform::FindProgramOption(std::vector<std::string>(argv + 1, argv + argc)) ==
        Tarvel::Platform::ProgramOption::Help)
    {
        std::fputs(kGalleryUsage, stdout);
        return 0;
    }
    std::setlocale(LC_NUMERIC, "C");
    Tarvel::Platform::KeepSoftwareRasterizerOnRenderThread();
    std::string display;
    if (!Tarvel::Platform::IsDisplayReachable(std::string(), &display))
    {
        std::fprintf(stderr, "tarvel-gallery: no X display is reachable%s%s\n",
                     display.empty() ? ": DISPLAY is not set" : " at DISPLAY=", display.c_str());
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &CreateGalleryApplication;
    Tarvel::JuceTarvelLib::AskToolkitAtomsTogether();       // the atoms of the display's opening, together
    Tarvel::JuceTarvelLib::KeepWindowStatesBetweenEvents(); // a page of many rows waits on no server
    return Tarvel::RunJuceApplication(argc, argv);
}
