/*
 * Sends both requests over the display connection of JUCE's windows, through the Xlib functions
 * JUCE has loaded. Each request takes the display lock in a scope of its own, so another thread
 * can get in between the two.
 */
#include "JuceDisplayRequests.h"

// JUCE's X window system and its Xlib entry points: JUCE loads Xlib at run time.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>

namespace ViewGL
{

void FailingRequestThenReply(uint64_t window)
{
    // Without a JUCE window system or an open display nothing is sent and the caller gets no sign
    // of it.
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    const auto id = static_cast<::Window>(window);
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Xlib reads format 32 data as an array of long, hence the type.
        long value = 0;
        x->xChangeProperty(display, id, None, XA_CARDINAL, 32, PropModeReplace,
                           reinterpret_cast<unsigned char*>(&value), 1);
    }
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Waiting for this reply also takes in the error of the request before it.
    x->xGetWindowProperty(display, id, XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr)
        x->xFree(data);
}

} // namespace ViewGL
