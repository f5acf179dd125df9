#pragma once

// JUCE paints the repaints a window has gathered on a timer that runs at the refresh rate of
// the window's display, all the time, even when nothing changes. A display that reports no rate
// (Xvfb, VNC and other remote desktops, some virtual machines) gets JUCE's fallback of 100 Hz:
// 100 wake-ups a second of two threads in a console that sits still. Such displays are given
// the common 60 Hz instead, which is also the most a window is then repainted per second.
//
// Thread: message thread. Call it before the program's windows are created: a window reads its
// display's rate when it is created and when it moves or changes size.
namespace Tarvel::JuceTarvelLib
{

inline constexpr double kStandardRefreshRateHz = 60.0;

// Gives every display without a refresh rate kStandardRefreshRateHz; answers how many it changed.
int GiveDisplaysWithoutRateTheStandardRate();

} // namespace Tarvel::JuceTarvelLib
