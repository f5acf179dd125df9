/*
 * Raises the "gui" log category to notices, then hands the run to the shared JUCE test runner
 * along with a callback that destroys the look-and-feel, font and image singletons.
 */
#include "../JuceTestMain.h"
#include "graphics/TFont.h"
#include "graphics/TLookAndFeel.h"
#include "graphics/TarvelImageManager.h"

#include "CLog.h"

int main(int argc, char** argv)
{
    // The menus' notices are read by the tests.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Notice);
    return JuceTestMain::Run(argc, argv, [] {
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
