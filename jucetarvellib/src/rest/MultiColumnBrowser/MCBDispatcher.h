#pragma once

// A container of several multi-column browsers (tag "MCBDispatcher") that shows one of them,
// the active browser, and re-exports the browser signals and slots under its own name, so an
// interface connects once and always talks to the active browser. A clicked browser becomes
// the active one.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class MCBDispatcher : public DeclarativeUI::SmartComponent, public IMCBBrowser::Listener
{
public:
    MCBDispatcher(const std::string& name, const std::string& defaultBrowser);
    ~MCBDispatcher() override;

    // The creator of "MCBDispatcher". Errors are Tarvel::CException.
    static MCBDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                 DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void Show() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& value) override;
    void OnBrowserClicked(IMCBBrowser* browser) override;
    void OnBrowserHideRequested(IMCBBrowser* browser) override;

    IMCBBrowser* GetActiveBrowser();
    void ChangeActiveBrowserIndex(int index);
    void ChangeActiveBrowserString(const std::string& name);
    const std::vector<IMCBBrowser*>& GetBrowsers() const { return m_browsers; }

private:
    struct OwnSignals;

    std::unique_ptr<OwnSignals> m_signals;
    std::vector<IMCBBrowser*> m_browsers;
    std::string m_defaultBrowser;
    uint64_t m_activeIndex = 0;
    bool m_hasActiveBrowser = false;
};

} // namespace Tarvel::JuceTarvelLib
