/*
 * Turns the mouse events of registered components into hints on a display, refreshed by a timer.
 * The event handlers set m_current, through ShowNow or the overridable hooks; a timer tick looks
 * up that component's data in m_registered and passes it to ShowTooltip, which a subclass defines.
 * Hide ends the cycle by stopping the timer, telling the display to hide and clearing m_current.
 */
#include "core/widgets/TooltipManager.h"

#include "CLog.h"
#include "core/binding/IViewControlled.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/Tooltip.h"
#include "core/widgets/OpensMenuOnClick.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

template <class Data>
TooltipManager<Data>::TooltipManager(juce::Component* display)
    : DeclarativeUI::ISmartComponentListener("Tooltip_Listener")
    , m_display(display)
{
}

template <class Data>
TooltipManager<Data>::~TooltipManager()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Hide();
    stopTimer();
}

template <class Data>
void TooltipManager<Data>::AddComponent(SmartComponent* component, Data* data)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr || m_registered.count(component) != 0)
        return;
    m_registered.emplace(component, data);
    DeclarativeUI::AddListener(component, this);
}

template <class Data>
void TooltipManager<Data>::Hide()
{
    if (isTimerRunning())
        stopTimer();
    // With nothing current the display is left alone, so a hint that did not come from this
    // manager is not hidden.
    if (m_current == nullptr)
        return;
    // The display is told apart by its type. A message manager hides its popup, while a bubble
    // gets a 50 ms deadline and fades by its own timer.
    if (auto* manager = dynamic_cast<MessageManager*>(m_display))
        manager->HidePopup();
    else if (auto* bubble = dynamic_cast<Tooltip*>(m_display))
        bubble->HideAfter(kRefreshMs);
    m_current = nullptr;
}

template <class Data>
void TooltipManager<Data>::ShowNow(SmartComponent* component)
{
    m_current = component;
    // Running the tick directly shows the hint without a first wait of 50 ms, and its last line
    // starts the timer.
    timerCallback();
}

template <class Data>
void TooltipManager<Data>::timerCallback()
{
    if (m_current != nullptr)
    {
        const auto found = m_registered.find(m_current);
        if (found != m_registered.end())
            ShowTooltip(found->second);
        else
            CLog::LogError("gui", "Tooltip:187 [timerCallback] Component " + m_current->getName().toStdString() +
                                      " not found in map, should never happen");
    }
    startTimer(kRefreshMs);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A combo box opens its menu on the click: the hint would sit over the menu.
    if (dynamic_cast<OpensMenuOnClick*>(component) != nullptr)
    {
        // Hide lets a bubble linger until its deadline, so the display is also made invisible at
        // once.
        Hide();
        if (m_display != nullptr)
        {
            m_display->setVisible(false);
            m_display->repaint();
        }
        m_current = nullptr;
        return;
    }
    ShowNow(component);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    ShowNow(component);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    OnMouseEnter(component);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    OnMouseExit(component);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    OnMouseDrag(component);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent&)
{
    OnMouseMove(component);
}

template <class Data>
void TooltipManager<Data>::OnMouseDrag(SmartComponent* component)
{
    // A running timer already refreshes the current hint. If it is stopped, the dragged component
    // becomes current and its hint follows at the first tick, 50 ms later.
    if (isTimerRunning())
        return;
    m_current = component;
    startTimer(kRefreshMs);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentDeleted(SmartComponent* component)
{
    // Hide works on the current component, so deleting a different one also ends the shown hint.
    // Erasing the entry afterwards keeps the timer from finding a dead pointer.
    Hide();
    if (m_current == component)
        m_current = nullptr;
    m_registered.erase(component);
}

// The member definitions are in this source file, so the data types in use are instantiated here;
// a further type needs its own line or it will not link.
template class TooltipManager<SmartComponent>;
template class TooltipManager<DeclarativeUI::IViewControlled>;

} // namespace Tarvel::JuceTarvelLib
