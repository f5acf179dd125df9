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
    // Makes the name the only pick of the first store filter listing it (the store view's page
    // reset first); nothing without a store view. The store builds it.
    virtual void SelectFilterItem(const std::string& name) { (void)name; }
    // The store view selects and shows its result row of that name; nothing when none matches.
    virtual void SelectStoreResultByName(const std::string& name) { (void)name; }

    juce::Component* storeView = nullptr;
    bool storeOpen = false;
};

} // namespace Tarvel::JuceTarvelLib
