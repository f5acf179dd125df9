#include "XEventQueueWatch.h"

// The X window system's singleton and JUCE's Xlib entry points are JUCE's own (it loads Xlib
// at run time), declared in its module header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// The run loop's internal calls, which need the module header first.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace Tarvel
{

class XEventQueueWatch::Timer : public juce::Timer
{
public:
    Timer() { startTimer(10); }
    ~Timer() override { stopTimer(); }
    void timerCallback() override { DeliverWaitingEvents(); }
};

XEventQueueWatch::XEventQueueWatch()
    : m_timer(std::make_unique<Timer>()){JUCE_ASSERT_MESSAGE_THREAD}

    XEventQueueWatch::~XEventQueueWatch() = default;

bool XEventQueueWatch::DeliverWaitingEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // JUCE opens its connection with the first window; until then there is nothing to watch.
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what Xlib holds already: no request, no read of the socket.
        waiting = x->xEventsQueued(display, QueuedAlready);
    }
    if (waiting <= 0)
        return false;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
    return true;
}

} // namespace Tarvel
