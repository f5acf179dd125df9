// Delivers X events that JUCE's message loop would otherwise leave waiting.
//
// JUCE reads its X connection when the connection's socket becomes readable. But every call
// that waits for a reply of the X server (the focus, the pointer's position, a sync after a
// paint) reads whatever arrived before the reply into Xlib's own queue, and an event read that
// way leaves the socket empty: no poll sees it, and it waits until the next event arrives. A
// key typed while the pointer is still can then wait for seconds, until the pointer moves.
// The watch looks at Xlib's queue a hundred times a second and hands what it finds to JUCE's
// handler of the connection, as a readable socket would have.
#pragma once

#include <memory>

namespace Tarvel
{

class XEventQueueWatch
{
public:
    // Starts watching. Message thread, once JUCE's GUI is initialised; until JUCE has opened
    // its X connection (or without an X server) each look finds nothing. Destroy it before
    // JUCE shuts down.
    XEventQueueWatch();
    ~XEventQueueWatch();
    XEventQueueWatch(const XEventQueueWatch&) = delete;
    XEventQueueWatch& operator=(const XEventQueueWatch&) = delete;

    // One look at the queue, as the watch takes every 10 ms: true when events were waiting and
    // JUCE's handler was called for them.
    static bool DeliverWaitingEvents();

private:
    class Timer;
    std::unique_ptr<Timer> m_timer;
};

} // namespace Tarvel
