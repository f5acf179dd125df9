#pragma once

// The debug tools' Shift lock of a component: while it is set, Shift-clicks and Shift-drags
// reach the component's listeners as mouse-down and drag calls only (no click, no signal), so
// that the debug mover's gesture does not act on the widget. Kept among the component's
// properties.
//
// Thread: the message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

void SetShiftLocked(juce::Component& component, bool on);
bool IsShiftLocked(const juce::Component& component);
// Locked and the event holds Shift.
bool IsShiftLockedGesture(const juce::Component& component, const juce::MouseEvent& e);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
