/*
 * Publishes four panel signals by name and fires them in a fixed order when the side panels are to
 * close.
 */
#include "presetbrowser/view/PresetBrowser.h"

#include <boost/signals2/signal.hpp>

namespace Tarvel::JuceTarvelLib
{

struct PresetBrowser::BrowserSignals
{
    boost::signals2::signal<void(int)> showHideBanksPanel;
    boost::signals2::signal<void(int)> showHideSearchAndFiltersPanel;
    boost::signals2::signal<void()> closeFilterPanels;
    boost::signals2::signal<void(int)> showHideResultButton;
};

PresetBrowser::PresetBrowser()
    : m_browserSignals(std::make_unique<BrowserSignals>())
{
    // RegisterSignal is handed the addresses of the struct's members, so the struct is allocated
    // before this point.
    RegisterSignal("ShowHideBanksPanel", &m_browserSignals->showHideBanksPanel);
    RegisterSignal("ShowHideSearchAndFiltersPanel", &m_browserSignals->showHideSearchAndFiltersPanel);
    RegisterSignal("CloseFilterPanels", &m_browserSignals->closeFilterPanels);
    RegisterSignal("ShowHideResultButton", &m_browserSignals->showHideResultButton);
}

// Defaulted here, where BrowserSignals is a complete type, because the unique_ptr must be able to
// delete it.
PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::CloseSidePanels()
{
    // Each signal runs its connected slots to the end before the next line fires.
    m_browserSignals->showHideBanksPanel(0);
    m_browserSignals->showHideSearchAndFiltersPanel(1);
    m_browserSignals->closeFilterPanels();
    m_browserSignals->showHideResultButton(0);
}

} // namespace Tarvel::JuceTarvelLib
