#pragma once

// The press that opened a menu, to tell afterwards whether the menu was closed by the second
// press of a double-click on its control: a press on the control that opened a menu closes it,
// and a user who double-clicks a menu's control would see it flash and go.
//
// Thread: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class OpeningPress
{
public:
    // Taken just before the menu shows: the last press is the one that opens it.
    OpeningPress();

    // Whether a later press, the second of a double-click, on opener closed the menu. A menu
    // closed otherwise (Escape, a click elsewhere, no new press at all) was not.
    bool ClosedByADoubleClickOn(juce::Component& opener) const;

private:
    juce::Time m_press;
};

} // namespace Tarvel::JuceTarvelLib
