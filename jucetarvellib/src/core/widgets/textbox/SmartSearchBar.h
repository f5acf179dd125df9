#pragma once

// A text box for typing a search: once typing has paused for the search delay it announces the
// text through signals and a hook; Return announces itself a little later through a second hook,
// so that a pending search runs first. The text is limited to 32 characters of the name
// characters, its one line sits in the vertical middle, and keys typed in it go through the
// component's shortcut and listener handling first.
//
// Thread: the message thread only (its timers are message-thread timers).

#include <memory>
#include <string>

#include "core/widgets/ManualTimerClock.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

class SmartSearchBar : public TextBox, public ClockedMultiTimer, public juce::KeyListener
{
public:
    enum TimerId : int
    {
        kSearchTimer = 0,
        kReturnTimer = 1,
    };
    static constexpr int kDefaultSearchDelayMs = 400;
    // Return's hook comes this much after a search armed by the Return itself.
    static constexpr int kReturnExtraDelayMs = 5;
    static constexpr int kMaximumLength = 32;
    static constexpr const char* kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    SmartSearchBar(const std::string& name, const TextBoxAttribute& settings);
    ~SmartSearchBar() override;

    // The creator of "smartsearchbar". Errors are Tarvel::CException.
    static std::unique_ptr<SmartSearchBar> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originator) override;
    using juce::Component::keyStateChanged;
    bool keyStateChanged(bool, juce::Component*) override { return false; }
    void UpdateChildrenLayout() override;
    void NotifyTextChanged() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void timerCallback(int timerId) override;

    // The text box's commit hook: arms the search and tells whether the text is empty.
    virtual void OnTextCommitted();
    virtual void OnSearchDelayElapsed() {}
    virtual void OnReturnDelayElapsed() {}

    void ClearSearchBar();
    void SetSearchDelay(int ms) { m_searchDelay = ms; }
    int GetSearchDelay() const { return m_searchDelay; }

private:
    struct SearchSignals;
    int m_searchDelay = kDefaultSearchDelayMs;
    std::unique_ptr<SearchSignals> m_searchSignals;
};

} // namespace Tarvel::JuceTarvelLib
