// The gallery's entry: JUCE's application runner over the gallery application.
#include <clocale>
#include <cstdio>

#include "app/GalleryApplication.h"
#include "JuceApplicationRun.h"
#include "platform/DesktopWindows.h"
#include "platform/RasterizerThreads.h"

namespace
{

juce::JUCEApplicationBase* CreateGalleryApplication()
{
    return new Tarvel::Gallery::GalleryApplication();
}

} // namespace

int main(int argc, char* argv[])
{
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
    return Tarvel::RunJuceApplication(argc, argv);
}
