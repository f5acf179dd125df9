#pragma once

// JUCE asks the X server for every atom it uses by name, one request and one wait for its answer
// at a time: some forty round trips as it opens its display (its atoms table, the settings
// manager's selection) and makes, shows and places a window (its hints, the window manager's
// actions and states, the frame's extents), each a wait on the server (tens of microseconds on
// an idle local server, more on a busy desktop's). Xlib keeps every atom it was told of in a
// table of the connection and answers a name it holds from there. Asked together (a request a
// name, one wait for all the answers) as JUCE's display opens, those atoms are then answered from
// that table. The names JUCE always creates as it opens its display are created; the others are
// asked only if they exist, as JUCE asks them: those the server does not have are asked again by
// JUCE, as before, and nothing is created that JUCE would not create but the name of a frame's
// extents, which JUCE would ask again at each change of a window's properties where no window
// manager made it.
//
// JUCE opens its display as its desktop is made, right after it bound its table of Xlib calls
// with dlsym. A program that asks for this is linked with its look-ups wrapped
// (-Wl,--wrap=dlsym: qc_wrap_toolkit_lookups), so that JUCE's XOpenDisplay is one that asks the
// atoms as it opens; every other look-up is dlsym's own.
namespace Tarvel::JuceTarvelLib
{

// From now on, the display JUCE opens has the atoms of its opening and of a window's making
// asked together as it opens. Before JUCE's desktop is made.
void AskToolkitAtomsTogether();

// Opens JUCE's display (its X window system) ahead of its desktop, which opens it otherwise:
// on the message thread, once JUCE's message manager is there.
void OpenToolkitDisplay();

// What the wrapped dlsym of such a program gives for a name it found (`found`): the asking
// opener in place of XOpenDisplay once AskToolkitAtomsTogether was called, the calls that keep
// the windows' states once KeepWindowStatesBetweenEvents was (WindowStates.h), else `found`.
void* ToolkitLookup(const char* name, void* found);

} // namespace Tarvel::JuceTarvelLib
