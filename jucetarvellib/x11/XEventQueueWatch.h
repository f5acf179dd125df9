// Delivers X events that JUCE's message loop would otherwise leave waiting.
//
// JUCE reads its X connection when the connection's socket becomes readable. But every call
// that waits for a reply of the X server (the focus, the pointer's position, a sync after a
// paint) reads whatever arrived before the reply into Xlib's own queue, and an event read that
// way leaves the socket empty: no poll sees it, and it waits until the next event arrives. A
// key typed while the pointer is still can then wait for seconds, until the pointer moves.
// The watch hooks Xlib's after-request function: after each request on JUCE's connection it
// looks at Xlib's queue (a field read), and when events wait there it wakes the message loop
// through a descriptor of its own, whose handler hands them to JUCE's handler of the
// connection, as a readable socket would have. Nothing runs while nothing happens: no timer.
#pragma once

#include <memory>

namespace Tarvel
{

class XEventQueueWatch
{
public:
    // Starts watching. Message thread, once JUCE's GUI is initialised; the hook goes on JUCE's
    // connection as soon as JUCE opens it (with its first window; without an X server never).
    // Destroy it before JUCE shuts down.
    XEventQueueWatch();
    ~XEventQueueWatch();
    XEventQueueWatch(const XEventQueueWatch&) = delete;
    XEventQueueWatch& operator=(const XEventQueueWatch&) = delete;

    // One look at the queue, as the watch's wake-up takes it: true when events were waiting and
    // JUCE's handler was called for them.
    static bool DeliverWaitingEvents();

private:
    class Hook;
    std::unique_ptr<Hook> m_hook;
};

} // namespace Tarvel
