#include "../JuceTestMain.h"
#include "graphics/TColour.h"
#include "graphics/TFont.h"
#include "graphics/TLookAndFeel.h"
#include "graphics/TarvelImageManager.h"

int main(int argc, char** argv)
{
    // Shutdown order of the programs: no default look-and-feel, then the look-and-feel (which
    // takes the named colours and the fonts with it), then the images.
    return JuceTestMain::Run(argc, argv, [] {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TColour::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
