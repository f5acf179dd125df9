#pragma once

#include <functional>

#include "platform/WindowSizeHints.h"

// JUCE writes a window's size hints (WM_NORMAL_HINTS) with its position and size alone whenever
// it sets the window's bounds: as the window shows, at its first frame, and again at the first
// frame after each time it let go of its back buffer (after three seconds without a repaint).
// Between that write and the next of ours the window manager is told the window takes any size,
// and it sizes a maximised window to the whole work area. The sizes kept here for a window go
// into every hints JUCE writes for it, through JUCE's own entry point for that write, and so
// does the place JUCE last gave the window (a window manager that reads hints without one places
// the window by its own rule). JUCE's
// request for the bounds it already asked for is not sent while a configure event of the
// window waits to be read: that event may be a resize from outside, which it would undo. Nor
// is, once the window has asked for a size (OwnBoundsRequests), a request of JUCE's own for
// what was asked already, or for another size before JUCE has read the answer to that ask. Nor,
// once the window manager has placed the frame, JUCE's request for the bounds it holds (it asks
// for them again as it makes a new image of the window): carried out after a move from outside
// that JUCE has yet to read (the user's drag), it would put the window back.
//
// JUCE's grab of the keyboard focus for a kept window, which takes the focus at once, is not sent
// while the focus events JUCE has read say the window has the focus (the server saying otherwise
// means another window took it since, the user's click or keys elsewhere, and the grab would take
// them back into this window).
//
// Thread: message thread, where JUCE writes the hints.
namespace Tarvel::JuceTarvelLib
{

// The sizes the window takes (in the screen's pixels) in each hints JUCE writes for it from now
// on, and written now, on JUCE's connection after what JUCE wrote there. False where JUCE has no
// X11 window system (its entry point is then left alone, and nothing is written).
bool KeepSizeHintsInJuceWrites(Platform::WindowId window, const Platform::WindowSizeRange& range);

// JUCE's writes for the window are left as they are again, and its events no longer looked at.
void ForgetSizeHints(Platform::WindowId window);

// The events JUCE reads for a window that keeps its sizes here. A window manager answers a size
// asked for with a configure event, but one it sent before it had the request can still arrive
// after it, with the size before: the serial of an event says which requests the server had
// carried out when it made the event.
//
// The serial of the next request on JUCE's connection (0 without one): events of a later
// serial were made after it.
unsigned long NextRequestSerial();
// The serial of the last configure event of the window JUCE read or that waits in Xlib's
// queue (a reply read it there); 0 before the first.
unsigned long LastConfigureSerial(Platform::WindowId window);
// The window's size on the server now (a round trip on JUCE's connection), which JUCE takes
// for the size it asked for until the window manager answers; false where it cannot be read.
bool WindowSizeOnTheServer(Platform::WindowId window, int& width, int& height);
// The window manager's frame of the window on the server now (_NET_FRAME_EXTENTS), in the
// screen's pixels: JUCE gives it in its units, each side truncated (at 1.25x a 1-pixel border is
// 0.8 units, so none); false where the window has none.
bool FrameOnTheServer(Platform::WindowId window, int& left, int& top, int& right, int& bottom);
// Whether the window manager has put the window into its frame (JUCE read the reparent) and not
// yet placed the frame (no configure event read since): the place JUCE holds then is where the
// frame was made, no place the window was given. JUCE's requests for the window's size it holds
// are not sent meanwhile (it asks again for the place it read at its first frame).
bool BeingFramed(Platform::WindowId window);
// Runs placed from the message loop after JUCE read the configure event that placed the frame
// (the first after a reparent), whether or not the window's place changed with it.
void OnFramePlaced(Platform::WindowId window, std::function<void()> placed);
// Has JUCE read the window's bounds from the server again (a configure event sent to the
// window itself), without asking the window manager for any.
void ReadWindowBoundsAgain(Platform::WindowId window);
// While one lives, the bounds JUCE asks for a window are the window's own choice (the size it
// takes); JUCE's other requests ask again for bounds it read from the server.
class OwnBoundsRequests
{
public:
    OwnBoundsRequests();
    ~OwnBoundsRequests();
    OwnBoundsRequests(const OwnBoundsRequests&) = delete;
    OwnBoundsRequests& operator=(const OwnBoundsRequests&) = delete;
};
// Runs changed from the message loop after JUCE read a change of the window's _NET_WM_STATE
// (a maximise or its end, which the window manager writes after it has sized the window).
void OnWindowStateChange(Platform::WindowId window, std::function<void()> changed);

} // namespace Tarvel::JuceTarvelLib
