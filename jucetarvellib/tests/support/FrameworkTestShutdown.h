// The framework's process-wide services, destroyed at the end of a test program as the
// programs destroy them, while JUCE is still up.
#pragma once

#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"

namespace FrameworkTestShutdown
{

// The programs' order: no default look-and-feel, then the look-and-feel (which takes the named
// colours and the fonts with it), then the images. A service never made is left alone.
inline void DestroyServices()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
    Tarvel::JuceTarvelLib::TColour::DestroyInstance();
    Tarvel::JuceTarvelLib::TFont::DestroyInstance();
    Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
}

} // namespace FrameworkTestShutdown
