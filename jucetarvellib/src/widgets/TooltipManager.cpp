/*
 * Maps each watched component to its data; the deletion callback drops the entry and m_current, so
 * that no pointer to a dead component stays behind.
 */
#include "widgets/TooltipManager.h"

#include "DeclarativeUI/Binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

template <class Data>
TooltipManager<Data>::TooltipManager(juce::Component* display)
    : DeclarativeUI::ISmartComponentListener("Tooltip_Listener"),
      m_display(display)
{
}

template <class Data>
TooltipManager<Data>::~TooltipManager()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
}

template <class Data>
void TooltipManager<Data>::AddComponent(SmartComponent* component, Data* data)
{
    // A second call for the same component keeps the first data and adds no second listener.
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr || m_registered.count(component) != 0)
        return;
    m_registered.emplace(component, data);
    DeclarativeUI::AddListener(component, this);
}

template <class Data>
void TooltipManager<Data>::onSmartComponentDeleted(SmartComponent* component)
{
    if (m_current == component)
        m_current = nullptr;
    m_registered.erase(component);
}

// The template bodies are visible only here, so another Data type needs its own instantiation
// line.
template class TooltipManager<SmartComponent>;
template class TooltipManager<DeclarativeUI::IViewControlled>;

} // namespace Tarvel::JuceTarvelLib
