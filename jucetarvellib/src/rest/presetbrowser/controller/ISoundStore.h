#pragma once

// What the browser's parts ask of the sound store, when the browser's controller is the
// store's: whether the store's page is what the browser shows, and the store filters the search
// adds (a store bank, a store preset). Message thread.

#include <string>

namespace Tarvel::JuceTarvelLib
{

class ISoundStore
{
public:
    virtual ~ISoundStore() = default;

    // The store's page is attached and open: the browser's results are the store's.
    virtual bool IsStoreShown() const = 0;
    // Opens the store bank of that name.
    virtual void SelectFilterItem(const std::string& name) = 0;
    // Opens the store bank that holds the store preset of that name, and selects the preset.
    virtual void SelectStorePreset(const std::string& name) = 0;
};

} // namespace Tarvel::JuceTarvelLib
