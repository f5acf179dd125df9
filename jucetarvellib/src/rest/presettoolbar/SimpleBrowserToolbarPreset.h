#pragma once

// The preset toolbar whose preset-name button opens a bank and type filter menu in place of
// the preset menu: "ALL", then "Banks" and "Types" sub-menus, each pick filtering the browser.
//
// Thread: message thread only.

#include "rest/presettoolbar/BrowserToolbarPreset.h"

namespace Tarvel::JuceTarvelLib
{

class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    // The filter the menu last applied.
    enum FilterMode
    {
        NoFilter = 0,
        BankFilter = 1,
        TypeFilter = 2
    };

    using BrowserToolbarPreset::BrowserToolbarPreset;

    void ShowPresetMenu() override;
    // The menu as ShowPresetMenu shows it; banks and types come back in the order of its ids
    // (banks from 2, then the types).
    juce::PopupMenu BuildFilterMenu(std::vector<std::string>& banks, std::vector<std::string>& types);
    // Applies a result of the menu.
    void ApplyFilterChoice(int result, const std::vector<std::string>& banks, const std::vector<std::string>& types);
    int GetFilterMode() const { return m_filterMode; }

private:
    int m_filterMode = NoFilter;
};

} // namespace Tarvel::JuceTarvelLib
