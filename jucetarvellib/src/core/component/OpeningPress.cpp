#include "core/component/OpeningPress.h"

namespace Tarvel::JuceTarvelLib
{

OpeningPress::OpeningPress()
    : m_press(juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime())
{
}

bool OpeningPress::ClosedByADoubleClickOn(juce::Component& opener) const
{
    // Presses are told apart by their own times, as the events stamp them, never against the
    // clock: an event's time and the clock's may differ by more than a press takes.
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    if (source.getNumberOfMultipleClicks() < 2 || source.getLastMouseDownTime() == m_press || !opener.isShowing())
        return false;
    return opener.reallyContains(opener.getLocalPoint(nullptr, source.getLastMouseDownPosition()).roundToInt(), true);
}

} // namespace Tarvel::JuceTarvelLib
