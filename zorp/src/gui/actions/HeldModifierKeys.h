#pragma once

// The modifier keys held, as a click or a key sees them: the keys of the last event the window
// took (each pointer and key event carries them). juce::ModifierKeys::getCurrentModifiersRealtime
// gives the same keys, read from the same place; it only asks the X server for the mouse
// buttons first, a round trip that sat between a click and its write to the unit.
//
// Thread: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::Baltaro
{

inline juce::ModifierKeys HeldModifierKeys()
{
    return juce::ModifierKeys::currentModifiers;
}

} // namespace Tarvel::Baltaro
