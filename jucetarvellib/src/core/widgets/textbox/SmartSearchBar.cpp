/*
 * Turns committed text changes and Return presses into delayed announcements, using two one-shot
 * timers. Each change restarts the search timer; when it fires, the hook runs first, then the
 * signal without text, then the one that carries it. Return arms a second, slightly longer timer
 * before the base class commits the text. Whether the text is empty is signalled at once, without
 * waiting.
 */
#include "core/widgets/textbox/SmartSearchBar.h"

#include <climits>

#include <boost/signals2/signal.hpp>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

struct SmartSearchBar::SearchSignals
{
    boost::signals2::signal<void()> searchChanged;
    boost::signals2::signal<void(const std::string&)> searchChangedString;
    boost::signals2::signal<void(int)> isEmpty;
};

SmartSearchBar::SmartSearchBar(const std::string& name, const TextBoxAttribute& settings)
    : TextBox(name, settings)
    , m_searchSignals(std::make_unique<SearchSignals>())
{
    RegisterSignal("SearchChanged", &m_searchSignals->searchChanged);
    RegisterSignal("SearchChangedString", &m_searchSignals->searchChangedString);
    RegisterSignal("IsEmpty", &m_searchSignals->isEmpty);
    RegisterSlot<void()>("ClearSearchBar", [this] { ClearSearchBar(); });
    GetEditor().addKeyListener(this);
    SetInputRestrictions(kMaximumLength, kAllowedCharacters);
    // Return announces a search; it never clicks the box.
    SetClickOnReturnKey(false);
}

SmartSearchBar::~SmartSearchBar()
{
    // The editor belongs to the TextBox base and outlives this destructor body, so it must drop
    // its pointer to the bar here.
    GetEditor().removeKeyListener(this);
    StopTimerId(kSearchTimer);
    SetTimerClock(nullptr);
}

std::unique_ptr<SmartSearchBar> SmartSearchBar::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    TextBoxAttribute settings = GetTextBoxAttribute(node, context);
    // A search bar is typed in whatever the element says.
    settings.editable = true;
    auto bar = std::make_unique<SmartSearchBar>(title, settings);
    bar->SetSearchDelay(
        GetIntAttribute("refresh-delay", &node, nullptr, kDefaultSearchDelayMs, context.doubleConstants, INT_MAX));
    return bar;
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key)
{
    return SmartComponent::keyPressed(key);
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return SmartComponent::keyPressed(key);
}

void SmartSearchBar::NotifyTextChanged()
{
    OnTextCommitted();
}

void SmartSearchBar::OnTextCommitted()
{
    // Restarting puts the search off until typing pauses: with a delay of 400 ms, changes at 0,
    // 200 and 350 ms give one search at 750 ms.
    StopTimerId(kSearchTimer);
    StartTimerMs(kSearchTimer, m_searchDelay);
    m_searchSignals->isEmpty(GetText().empty() ? 1 : 0);
}

void SmartSearchBar::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Armed before the base call, whose callbacks may delete the bar. If Return commits a changed
    // text, the search is due at 400 ms and this timer at 405 ms by default.
    StartTimerMs(kReturnTimer, m_searchDelay + kReturnExtraDelayMs);
    TextBox::textEditorReturnKeyPressed(editor);
}

void SmartSearchBar::timerCallback(int timerId)
{
    if (timerId == kSearchTimer)
    {
        // Stopping first makes the timer fire once per arming; a handler below that changes the
        // text can then arm it anew.
        StopTimerId(kSearchTimer);
        juce::Component::SafePointer<SmartSearchBar> self(this);
        OnSearchDelayElapsed();
        if (self == nullptr)
            return;
        m_searchSignals->searchChanged();
        if (self == nullptr)
            return;
        m_searchSignals->searchChangedString(GetText());
        return;
    }
    if (timerId == kReturnTimer)
    {
        StopTimerId(kReturnTimer);
        OnReturnDelayElapsed();
    }
}

void SmartSearchBar::ClearSearchBar()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SetText({});
    // An already empty box raises no text change from SetText, so the signal and the timer are
    // driven from here too.
    m_searchSignals->isEmpty(1);
    StopTimerId(kSearchTimer);
    StartTimerMs(kSearchTimer, m_searchDelay);
}

void SmartSearchBar::UpdateChildrenLayout()
{
    TextBox::UpdateChildrenLayout();
    Editor& editor = GetEditor();
    editor.setBounds(GetTextDrawable().GetBounds().toNearestInt());
    if (!editor.isMultiLine())
    {
        editor.setBorder(juce::BorderSize<int>(0));
        const int fontHeight = static_cast<int>(GetTextDrawable().GetFont().getHeight());
        const int top = (editor.getHeight() - fontHeight) / 2;
        // With a height of 30 and a font height of 16 the top indent is 7; unchanged indents skip
        // the relayout and repaint.
        if (editor.getLeftIndent() != 4 || editor.getTopIndent() != top)
        {
            editor.setIndents(4, top);
            editor.resized();
            editor.repaint();
        }
    }
    editor.applyFontToAllText(GetTextDrawable().GetFont());
}

} // namespace Tarvel::JuceTarvelLib
