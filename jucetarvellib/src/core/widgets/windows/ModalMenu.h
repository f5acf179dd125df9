#pragma once

// A popup menu shown modally beside a component, for the widgets and behaviours whose menus
// tests replace with a chosen answer.
//
// Thread: the message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

// The chosen item id, 0 when dismissed (or where modal loops are not permitted). The menu
// hangs from target when given and is at least minimumWidth wide.
int ShowMenuModally(const juce::PopupMenu& menu, juce::Component* target, int minimumWidth = 0);

// The same with options of the caller's. Every menu a press on its target component opens: a
// press on that control closes the menu, so a menu the second press of a double-click on it
// closed is shown again, once (see OpeningPress).
int ShowMenuModally(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

} // namespace Tarvel::JuceTarvelLib
