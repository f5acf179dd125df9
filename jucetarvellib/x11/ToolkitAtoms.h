#pragma once

// JUCE asks the X server for every atom it uses by name, one request and one wait for its answer
// at a time: some twenty round trips as it makes, shows and places a window (its hints, the
// window manager's actions and states, the frame's extents), each a wait on the server (tens of
// microseconds on an idle local server, more on a busy desktop's). Xlib keeps every atom it was
// told of in a table of the connection and answers a name it holds from there. Asked together
// (a request a name, one wait for all the answers) once JUCE has opened its display, those atoms
// are then answered from that table. They are asked only if they exist, as JUCE asks them: the
// names the server does not have are asked again by JUCE, as before, and nothing is created
// that JUCE would not create.
//
// Thread: message thread, once JUCE's desktop is made and before its first window is.
namespace Tarvel::JuceTarvelLib
{

// The atoms of a window's making, asked together on JUCE's display (nothing without one).
void AskWindowAtomsTogether();

// The same for the thirty-odd atoms JUCE asks as it opens its display, which it does as its
// desktop is made, right after it bound its table of Xlib calls: from now on, the display JUCE
// opens has them asked together as it opens. JUCE looks its Xlib calls up with dlsym, which a
// program that asks this links wrapped (-Wl,--wrap=dlsym: qc_wrap_toolkit_lookups), so that its
// XOpenDisplay comes here first; every other look-up is dlsym's own. Before JUCE's desktop.
void AskToolkitAtomsTogether();

// What the wrapped dlsym of such a program gives for a name it found (`found`): the asking
// opener in place of XOpenDisplay once AskToolkitAtomsTogether was called, else `found`.
void* ToolkitLookup(const char* name, void* found);

} // namespace Tarvel::JuceTarvelLib
