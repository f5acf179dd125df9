/*
 * Runs the tests through the shared test main, giving it a callback that destroys the
 * look-and-feel, font and image singletons.
 */
#include "../JuceTestMain.h"
#include "graphics/TFont.h"
#include "graphics/TLookAndFeel.h"
#include "graphics/TarvelImageManager.h"

int main(int argc, char** argv)
{
    return JuceTestMain::Run(argc, argv, [] {
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
