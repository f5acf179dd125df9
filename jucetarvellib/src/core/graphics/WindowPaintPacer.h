#pragma once

// A JUCE window on X11 paints the areas it has gathered on a timer that runs at its display's
// refresh rate for as long as the window exists: a window where nothing changes still wakes two
// threads 60 times a second, and one whose meters change 25 times a second is woken 60 times.
// Pacing slows that timer to a resting rate once the window has gone a while without repaints
// closer together than the display's frames. A repaint asked a frame or more after the one
// before (an area the X server exposes among them) is painted from the message loop at once,
// with no timer; repaints closer together (a drag, an animation) put the timer back at the
// display's rate, which paints them a frame at a time, as it would without pacing.
//
// The pacing sits on the window's top-level component and sees every repaint that goes up to
// it; OpenGL contexts inside the window draw on their own thread and need no window timer.
//
// Known limit: JUCE 7.0.5's timer thread takes the time it slept before a timer was started off
// that timer's first period (its countdown starts at the period and loses the whole wait the
// thread wakes from). A window at the display's rate wakes that thread every frame, so a timer
// starts at most a frame short; while the window rests the thread sleeps up to 100 ms, and a
// short delay started then (a 50 ms hover or hide delay) may fire at once. A delay that must
// hold checks the time that really passed: core/graphics/SteadyTimers.h.
//
// Thread: message thread.
#include <functional>

namespace juce
{
class Component;
class ComponentPeer;
} // namespace juce

namespace Tarvel::JuceTarvelLib
{

// The window's paint timer, in frames per second, while the window rests.
inline constexpr int kRestingPaintRateHz = 2;
// Timer ticks without repaints a frame apart after which the window rests.
inline constexpr int kQuietTicksBeforeRest = 30;

// Paces the paint timer of the window, a top-level component, for as long as it lives. Answers
// false where the windows are not X11 ones (the timer is then left as it is). The window must
// not use a cached image of its own (setBufferedToImage).
bool PaceWindowPaints(juce::Component& window, int restingRateHz = kRestingPaintRateHz);

// True while the paced window's timer runs at the resting rate.
bool WindowPaintsRest(juce::Component& window);

// Paints what the window (a top-level component) has gathered from the message loop, after what
// is queued there now, instead of at its paint timer's next tick (up to a frame later): for a
// change the user waits to see. A frame the X server has not taken yet still holds it back, as
// it holds the timer's.
void PaintWindowSoon(juce::Component& window);

// Whether the X server shows the peer's window (mapped, and its parents too), so that what is
// painted into it is seen. True where the windows are not X11 ones.
bool WindowIsViewable(juce::ComponentPeer& peer);

// One round trip to the X server of JUCE's windows, if there is one. A connection found lost
// on the way goes through Xlib's handler of a lost connection (which ends the program),
// rather than reaching a driver that reads the server's answers without Xlib (Mesa's GLX
// crashes on a server that went away).
void SyncWithTheDisplay();

// Runs use with JUCE's own connection to the X server of its windows (an Xlib Display*), locked
// as JUCE locks it: what use writes there reaches the server in order with what JUCE has
// written before. use must not wait for a reply on it (the events read meanwhile would wait in
// a queue JUCE does not watch). False, without running use, where there is no such connection.
bool WithTheDisplay(const std::function<void(void* display)>& use);

// Restarts the paint timer of a window's peer at the given rate, the display's own when the
// rate is 0. Answers false where that cannot be done (no X11 display, a peer of another kind).
bool RestartWindowPaintTimer(juce::ComponentPeer& peer, int rateHz);

} // namespace Tarvel::JuceTarvelLib
