#pragma once

// The browser controller of the sound store, as the preset browser sees it: while the store's
// view is attached and the store is open, the browser's refresh lists presets as the store does
// (no view mode, no favourites first, no featured order). The store itself is built elsewhere.

#include "PresetBrowserController.h"

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

class SoundStoreController : public PresetBrowserController
{
public:
    juce::Component* storeView = nullptr;
    bool storeOpen = false;
};

} // namespace Tarvel::JuceTarvelLib
