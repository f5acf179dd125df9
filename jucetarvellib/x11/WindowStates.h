#pragma once

// Whether a window is minimised is, to JUCE, a round trip to the X server: it reads the window's
// WM_STATE property each time juce::Component::isShowing reaches the window, and a component on
// a shown window asks it as it is moved or resized, shown or hidden. A page that makes ten
// thousand rows or chips asks it tens of thousands of times in a row, each a wait on the server:
// seconds on an idle local server, many more on a busy or a distant one.
//
// Once KeepWindowStatesBetweenEvents was called, the WM_STATE that JUCE reads is asked of the
// server once and kept until JUCE takes its next event from its connection: the window manager
// changes that property, and its change comes to the window as an event (PropertyNotify), so
// between two events JUCE takes the answer cannot have changed for it. Every other property is
// asked as before.
//
// A program that asks for this is linked with its look-ups wrapped (-Wl,--wrap=dlsym:
// qc_wrap_toolkit_lookups); ToolkitLookup (ToolkitAtoms.h) hands JUCE the calls below.
namespace Tarvel::JuceTarvelLib
{

// From now on, JUCE's Xlib calls looked up keep the windows' states between events. Before
// JUCE's desktop is made.
void KeepWindowStatesBetweenEvents();

// What the wrapped dlsym gives for a name it found (`found`): once KeepWindowStatesBetweenEvents
// was called, a keeping XGetWindowProperty and event readers that forget what was kept; else
// `found`.
void* WindowStatesLookup(const char* name, void* found);

} // namespace Tarvel::JuceTarvelLib
