// Whether the X server says a JUCE window is viewable (mapped, with every ancestor mapped), asked
// of JUCE's own connection: false while it has no peer, no display or the server gives no answer.
// Include after GoogleTest, with JUCE_GUI_BASICS_INCLUDE_XHEADERS set, before Xlib's own headers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace TestSupport
{

inline bool ViewableOnTheServer(juce::Component& window)
{
    juce::ComponentPeer* peer = window.getPeer();
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, reinterpret_cast<::Window>(peer->getNativeHandle()), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

} // namespace TestSupport
