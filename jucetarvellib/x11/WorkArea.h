// The part of each screen that windows may use: the desktop's work area.
//
// JUCE 7 takes a whole monitor as its usable area on X11 (each display's userArea is its
// totalArea), so a window sized and centred by it lies partly under a desktop panel. The window
// manager says where the panels leave room in the root window's _NET_WORKAREA, one rectangle per
// virtual desktop: the watch reads the one of the desktop shown, gives each of JUCE's displays
// its part of it as userArea, and follows the property's changes (a panel added, moved or
// resized, another desktop shown) on a connection of its own, read on the process's shared wait (Platform::SharedWait), which
// hands each change to the message thread. On the same connection it follows RandR: a screen
// whose mode or monitors change while the program runs (a laptop undocked, a monitor unplugged)
// has JUCE find its displays anew, which JUCE 7 does only at scale changes; and a screen that
// JUCE takes for one display while RandR names several monitors gets a display per monitor.
//
// Thread: message thread, once JUCE's GUI is initialised; `changed` runs there too.
#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class WorkAreaWatch
{
public:
    // Reads the work area and applies it now; then calls `changed` after each change it
    // applies (of the work area, the screen's size or its monitors). Without an X display or a window manager that sets the property, the displays
    // stay as JUCE found them.
    explicit WorkAreaWatch(std::function<void()> changed = {});
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

    // Applies the work area read last to JUCE's displays again: JUCE finds its displays anew,
    // each userArea the whole screen again, whenever the global scale factor or the desktop's
    // scale changes. True when a display's userArea changed.
    bool Apply();

    // The display's usable area in screen pixels, without the rounding of JUCE's units: the
    // work area's part of it (the whole screen without one). Empty without a display.
    juce::Rectangle<int> Pixels(const juce::Displays::Display& display) const;

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace Tarvel::JuceTarvelLib
