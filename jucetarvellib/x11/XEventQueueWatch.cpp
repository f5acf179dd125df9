#include "XEventQueueWatch.h"

// The X window system's singleton and JUCE's Xlib entry points are JUCE's own (it loads Xlib
// at run time), declared in its module header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// The run loop's internal calls, which need the module header first.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <cstdint>

namespace Tarvel
{

namespace
{

::Display* JuceDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

// Shared with Xlib's after-request function, which any thread using the connection may run.
std::atomic<bool> g_wakePending{false};
std::atomic<::Display*> g_hooked{nullptr};
int (*g_previousAfter)(::Display*) = nullptr;

int AfterRequest(::Display* display)
{
    // XQLength reads the queue's length without a lock or a request; a stale read is caught by
    // the next request, and the handler looks again under the lock.
    // The loop is woken through JUCE's own message queue rather than a descriptor of ours: a
    // third descriptor ready beside the display's and the queue's, while a callback runs a modal
    // loop, leaves JUCE 7.0.5's dispatch walking callbacks its nested dispatch has cleared.
    if (XQLength(display) > 0 && !g_wakePending.exchange(true))
    {
        const bool posted = juce::MessageManager::callAsync([] {
            g_wakePending = false;
            if (g_hooked.load() != nullptr)
                XEventQueueWatch::DeliverWaitingEvents();
        });
        if (!posted)
            g_wakePending = false;
    }
    return g_previousAfter != nullptr ? g_previousAfter(display) : 0;
}

} // namespace

class XEventQueueWatch::Hook : public juce::LinuxEventLoopInternal::Listener
{
public:
    Hook()
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        TryHook();
    }

    ~Hook() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        m_alive->store(false);
        if (::Display* display = g_hooked.exchange(nullptr); display != nullptr && display == JuceDisplay())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSetAfterFunction(display, g_previousAfter);
        }
        g_previousAfter = nullptr;
    }

    // JUCE registers its connection's descriptor while it opens the display, before its
    // singleton is set (and unregisters it while it closes the display): the hook follows once
    // that call has returned.
    void fdCallbacksChanged() override
    {
        juce::MessageManager::callAsync([alive = m_alive] {
            if (alive->load())
                TryHook();
        });
    }

private:
    static void TryHook()
    {
        ::Display* display = JuceDisplay();
        if (display == nullptr)
            g_hooked = nullptr;
        if (display == nullptr || g_hooked.load() == display)
            return;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            g_previousAfter = XSetAfterFunction(display, &AfterRequest);
        }
        g_hooked = display;
        // Whatever a reply left there before the hook went on.
        DeliverWaitingEvents();
    }

    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

XEventQueueWatch::XEventQueueWatch()
    : m_hook(std::make_unique<Hook>()){JUCE_ASSERT_MESSAGE_THREAD}

    XEventQueueWatch::~XEventQueueWatch() = default;

bool XEventQueueWatch::DeliverWaitingEvents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // JUCE opens its connection with the first window; until then there is nothing to watch.
    ::Display* display = JuceDisplay();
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
