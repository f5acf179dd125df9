/*
 * Keeps the lock as one JUCE property that exists only while a component is locked, so the test
 * asks whether it is present and does not look at its value.
 */
#include "core/component/ShiftLock.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
const juce::Identifier kShiftLock("debug-shift-lock");
}

void SetShiftLocked(juce::Component& component, bool on)
{
    if (on)
        component.getProperties().set(kShiftLock, true);
    else
        component.getProperties().remove(kShiftLock);
}

bool IsShiftLocked(const juce::Component& component)
{
    return component.getProperties().contains(kShiftLock);
}

bool IsShiftLockedGesture(const juce::Component& component, const juce::MouseEvent& e)
{
    return e.mods.isShiftDown() && IsShiftLocked(component);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
