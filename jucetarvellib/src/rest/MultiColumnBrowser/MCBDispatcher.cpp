/*
 * Groups several browsers so that one is active at a time and outside code can talk to that one
 * alone. After loading, the child browsers are collected, the default one is activated by name and
 * the dispatcher becomes the listener of each. Signals from the active browser are passed on under
 * the same name, and those from others are dropped. In the other direction, keys and most slots go
 * to whichever browser is active at the moment of the call. m_activeIndex counts only when
 * m_hasActiveBrowser is set and the index lies within m_browsers.
 */
#include "rest/MultiColumnBrowser/MCBDispatcher.h"

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

struct MCBDispatcher::OwnSignals
{
    using Text = boost::signals2::signal<void(const std::string&)>;
    std::unique_ptr<Text> itemNameChanged;
    std::unique_ptr<Text> parentItemNameChanged;
    std::unique_ptr<Text> itemPathChanged;
    std::unique_ptr<boost::signals2::signal<void(int)>> activeBrowserChanged;
};

// The default name is only stored here; it can be resolved once the children are loaded.
MCBDispatcher::MCBDispatcher(const std::string& name, const std::string& defaultBrowser)
    : SmartComponent(name)
    , m_signals(std::make_unique<OwnSignals>())
    , m_defaultBrowser(defaultBrowser)
{
}

MCBDispatcher::~MCBDispatcher()
{
    // A browser that has since been given another listener keeps it.
    for (IMCBBrowser* browser : m_browsers)
        if (browser != nullptr && browser->GetListener() == this)
            browser->SetListener(nullptr);
    m_signals.reset();
}

MCBDispatcher* MCBDispatcher::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyleOrThrow(node);
    const auto* attribute = GetAttribute("default-browser", &node, style);
    // A missing attribute gives an empty name, which means that no browser is activated on
    // loading.
    const std::string defaultBrowser =
        attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
    return new MCBDispatcher(name, defaultBrowser);
}

void MCBDispatcher::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    m_browsers.clear();
    // Children of other types are skipped, so an index counts browsers only: for a label, A and B,
    // A is 0 and B is 1.
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
        if (auto* browser = dynamic_cast<IMCBBrowser*>(GetSmartChild(static_cast<int>(i))))
            m_browsers.push_back(browser);
    // On the first load this happens before the listener is set, so calls the browsers make to
    // their listener while being shown do not arrive here.
    if (!m_defaultBrowser.empty())
        ChangeActiveBrowserString(m_defaultBrowser);
    for (IMCBBrowser* browser : m_browsers)
        browser->SetListener(this);
}

// Returns null when nothing is active or the index is out of range. That is logged as an error
// only if there are browsers to choose from.
IMCBBrowser* MCBDispatcher::GetActiveBrowser()
{
    if (m_hasActiveBrowser && m_activeIndex < m_browsers.size())
        return m_browsers[m_activeIndex];
    if (!m_browsers.empty())
        TLOG("gui", CLog::Error, getName() << " has no active browser.");
    return nullptr;
}

void MCBDispatcher::ChangeActiveBrowserIndex(int index)
{
    // An index of -1 becomes a huge unsigned value that matches no browser, so all are made
    // invisible and GetActiveBrowser returns null. The signal still carries -1.
    m_activeIndex = static_cast<uint64_t>(static_cast<int64_t>(index));
    m_hasActiveBrowser = true;
    for (size_t j = 0; j < m_browsers.size(); ++j)
    {
        if (j == m_activeIndex)
            m_browsers[j]->Show();
        else
            m_browsers[j]->setVisible(false);
    }
    if (m_signals->activeBrowserChanged != nullptr)
        (*m_signals->activeBrowserChanged)(index);
}

// An unknown name changes nothing. If several browsers share the name, each is activated in turn
// and the last one stays active.
void MCBDispatcher::ChangeActiveBrowserString(const std::string& name)
{
    for (size_t i = 0; i < m_browsers.size(); ++i)
        if (m_browsers[i]->getName().toStdString() == name)
            ChangeActiveBrowserIndex(static_cast<int>(i));
}

void MCBDispatcher::OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& value)
{
    // The null test comes first, so that a null browser does not trigger the log entry in
    // GetActiveBrowser.
    if (browser == nullptr || browser != GetActiveBrowser())
        return;
    OwnSignals::Text* target = nullptr;
    if (signal == "ItemNameChanged")
        target = m_signals->itemNameChanged.get();
    else if (signal == "ItemPathChanged")
        target = m_signals->itemPathChanged.get();
    else if (signal == "ParentItemNameChanged")
        target = m_signals->parentItemNameChanged.get();
    else
    {
        TLOG("gui", CLog::Error, "Signal not found for browser " << getName() << " : " << signal);
        return;
    }
    // A known signal that nobody has registered is dropped without a log entry.
    if (target != nullptr)
        (*target)(value);
}

void MCBDispatcher::OnBrowserClicked(IMCBBrowser* browser)
{
    if (browser == nullptr)
        return;
    // Clicking the browser that is already active does nothing, which avoids another Show and
    // another ActiveBrowserChanged.
    if (!m_hasActiveBrowser || m_activeIndex >= m_browsers.size() || m_browsers[m_activeIndex] != browser)
        ChangeActiveBrowserString(browser->getName().toStdString());
}

// Hides the whole dispatcher, but only at the request of the active browser while it is visible.
// The index is tested directly, so having no active browser logs no error here.
void MCBDispatcher::OnBrowserHideRequested(IMCBBrowser* browser)
{
    if (browser != nullptr && m_hasActiveBrowser && m_activeIndex < m_browsers.size() &&
        m_browsers[m_activeIndex] == browser && browser->isVisible())
        Hide();
}

void MCBDispatcher::Show()
{
    setVisible(true);
    for (size_t j = 0; j < m_browsers.size(); ++j)
    {
        // Without an active browser all of them are hidden. Inactive ones get Hide here, whereas a
        // change of the active index only makes them invisible.
        if (m_hasActiveBrowser && j == m_activeIndex)
            m_browsers[j]->Show();
        else
            m_browsers[j]->Hide();
    }
}

bool MCBDispatcher::keyPressed(const juce::KeyPress& key)
{
    IMCBBrowser* browser = GetActiveBrowser();
    return browser != nullptr && browser->keyPressed(key);
}

void MCBDispatcher::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // A layout pass that runs while the dispatcher is on screen ends by hiding it.
    if (isShowing())
        Hide();
}

bool MCBDispatcher::RegisterSignalImpl(const std::string& name)
{
    using Text = OwnSignals::Text;
    // Points at the member to fill, so the three text signals share one block that creates and
    // registers them.
    std::unique_ptr<Text>* text = nullptr;
    if (name == "ItemNameChanged")
        text = &m_signals->itemNameChanged;
    else if (name == "ParentItemNameChanged")
        text = &m_signals->parentItemNameChanged;
    else if (name == "ItemPathChanged")
        text = &m_signals->itemPathChanged;
    if (text != nullptr)
    {
        *text = std::make_unique<Text>();
        RegisterSignal(name, text->get());
        return true;
    }
    if (name == "ActiveBrowserChanged")
    {
        m_signals->activeBrowserChanged = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal(name, m_signals->activeBrowserChanged.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool MCBDispatcher::RegisterSlotImpl(const std::string& name)
{
    // The slot looks up the active browser each time it is called, so it follows later changes.
    // The action is captured by value because the slot outlives this call.
    const auto forward = [this, &name](std::function<void(IMCBBrowser&)> action) {
        RegisterSlot<void()>(name, [this, action] {
            if (IMCBBrowser* browser = GetActiveBrowser())
                action(*browser);
        });
        return true;
    };
    if (name == "CloseBrowser")
        return forward([](IMCBBrowser& b) { b.Hide(); });
    if (name == "OpenBrowser")
        return forward([](IMCBBrowser& b) { b.Show(); });
    for (const char* forwarded :
         {"Previous", "Next", "Validate", "Back", "ToggleVisibleBrowser", "SelectRandom", "RefreshData"})
        if (name == forwarded)
            return forward([n = name](IMCBBrowser& b) { b.CallSlot(n); });
    if (name == "ChangeActiveBrowserIndex")
    {
        RegisterSlot<void(int)>(name, [this](int index) { ChangeActiveBrowserIndex(index); });
        return true;
    }
    if (name == "ChangeActiveBrowserString")
    {
        RegisterSlot<void(const std::string&)>(name,
                                               [this](const std::string& text) { ChangeActiveBrowserString(text); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
