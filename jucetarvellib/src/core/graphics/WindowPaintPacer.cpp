// JUCE's X11 window system first, with its X headers: nothing of ours may bring in JUCE
// before it, or the window system's declarations stay out.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "core/graphics/WindowPaintPacer.h"

#include "MessageThreadTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace juce
{
// JUCE's X11 peer calls these listeners' handleCommandMessage (0) on every expose, before it
// asks for the exposed area's repaint. Its OpenGL contexts use them to redraw.
void juce_LinuxAddRepaintListener(ComponentPeer*, Component* dummy);
void juce_LinuxRemoveRepaintListener(ComponentPeer*, Component* dummy);
} // namespace juce

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Xlib reads every event that arrives while it waits for a reply into a queue of its own (or
// leaves it in the queue of the connection library beneath it), and JUCE reads events only when
// the X connection has bytes for it. An event read during a round trip made outside JUCE's event
// handler (a timer's, ours) therefore waits for the next bytes the server sends, which a still
// window does not get: a click would stay unhandled. JUCE's own handler of the connection is
// run here as if the connection had bytes; with nothing queued it returns at once.
void HandleQueuedEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
        juce::X11Symbols::getInstance()->xConnectionNumber(display));
}

// The handling runs from the message loop itself, after what runs now: an event it hands on
// (a click on a close button, one that opens a menu) must not run inside a window's tick.
void PostQueuedEventsHandling()
{
    static bool posted = false; // message thread only
    if (posted)
        return;
    posted = true;
    juce::MessageManager::callAsync([] {
        posted = false;
        HandleQueuedEvents();
    });
}

// A frame's areas are put to the window one shared-memory image request each, and JUCE asks
// the server for a notice of each request's end, which it waits for before it paints the next
// frame into the same memory. The server handles a client's requests in order, so the end of a
// frame's last request is the end of all of them: while the paced window puts a frame, each
// request but the last asks for no notice and counts as ended at once, and the last one is sent
// when the frame is whole, asking for the notice JUCE waits for. A small area (a meter's bar
// end, a light) goes with its pixels in the request itself instead: they are copied out as the
// request is written, so the memory is free again at once and no notice is asked for. A frame
// of meters then wakes the message thread for no event of the server at all; large areas still
// go through the shared memory, with one notice a frame.
class FramePuts
{
public:
    // Runs put (JUCE's paint of the window's areas) with the frame's requests held back.
    static void Put(const std::function<void()>& put)
    {
        FramePuts& puts = Instance();
        auto* x = juce::X11Symbols::getInstance();
        if (x->xShmPutImage != &HeldBack)
        {
            puts.m_send = x->xShmPutImage;
            x->xShmPutImage = &HeldBack;
        }
        puts.m_framing = true;
        struct End
        {
            FramePuts& puts;
            ~End() { puts.EndFrame(); }
        } end{puts};
        put();
    }

private:
    using Send = juce::X11Symbols::XShmPutImage;

    // The largest area whose pixels go in the request (64 KiB at 32 bits a pixel): a frame of
    // such areas costs a copy of a few kilobytes against a wake-up for the server's notice.
    static constexpr uint64_t kCopiedPixels = 16384;

    struct Request
    {
        ::Display* display;
        ::Drawable drawable;
        GC gc;
        XImage* image;
        int sx, sy, dx, dy;
        unsigned int width, height;
    };

    static FramePuts& Instance()
    {
        static FramePuts puts;
        return puts;
    }

    // In JUCE's place, under its lock of the display, for every window's requests.
    static Bool HeldBack(::Display* display, ::Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                         unsigned int width, unsigned int height, bool notify)
    {
        FramePuts& puts = Instance();
        if (!puts.m_framing || !notify)
            return puts.m_send(display, drawable, gc, image, sx, sy, dx, dy, width, height, notify);
        if (static_cast<uint64_t>(width) * height <= kCopiedPixels)
        {
            juce::X11Symbols::getInstance()->xPutImage(display, drawable, gc, image, sx, sy, dx, dy, width, height);
            juce::XWindowSystem::getInstance()->removePendingPaintForWindow(static_cast<::Window>(drawable));
            return True;
        }
        if (puts.m_held)
            puts.SendHeld(false);
        puts.m_held = Request{display, drawable, gc, image, sx, sy, dx, dy, width, height};
        return True;
    }

    // The held request goes out; one sent without a notice has ended for JUCE's count.
    void SendHeld(bool notify)
    {
        const Request r = *m_held;
        m_held.reset();
        m_send(r.display, r.drawable, r.gc, r.image, r.sx, r.sy, r.dx, r.dy, r.width, r.height, notify);
        if (!notify)
            juce::XWindowSystem::getInstance()->removePendingPaintForWindow(static_cast<::Window>(r.drawable));
    }

    void EndFrame()
    {
        m_framing = false;
        if (!m_held)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        SendHeld(true);
    }

    Send m_send = nullptr;
    bool m_framing = false;
    std::optional<Request> m_held;
};

class ExposeListener final : public juce::Component
{
public:
    std::function<void()> onExpose;

private:
    void handleCommandMessage(int) override
    {
        if (onExpose)
            onExpose();
    }
};

// The window's cached image in name only: it paints the window as the window would paint
// itself, and hears every repaint asked of the window on the way.
class PacedImage final : public juce::CachedComponentImage, private juce::ComponentListener
{
public:
    PacedImage(juce::Component& window, int restingRateHz)
        : m_window(window)
        , m_restingRateHz(restingRateHz)
    {
        m_expose.onExpose = [this] { RequestPaint(); };
        m_window.addComponentListener(this);
        m_tick = std::make_unique<juce::VBlankAttachment>(&m_window, [this] { OnTick(); });
        FollowPeer();
    }

    ~PacedImage() override
    {
        *m_alive = false;
        Detach();
    }

    // A window given a new peer since the last tick is not resting on it.
    bool IsResting() const
    {
        const juce::ComponentPeer* peer = m_window.getPeer();
        return m_resting && peer == m_peer && peer != nullptr && peer->getNativeHandle() == m_peerWindow;
    }

    void paint(juce::Graphics& g) override { m_window.paintEntireComponent(g, false); }

    bool invalidateAll() override
    {
        RequestPaint();
        return true;
    }

    bool invalidate(const juce::Rectangle<int>&) override
    {
        RequestPaint();
        return true;
    }

    void releaseResources() override {}

private:
    // The window's members go after its listeners: the attachment and the expose listener let
    // go of the window while it is still whole.
    void componentBeingDeleted(juce::Component&) override { Detach(); }

    void Detach()
    {
        if (!m_tick)
            return;
        m_tick.reset();
        ListenTo(nullptr);
        m_window.removeComponentListener(this);
    }

    // A window given a new peer (a new title bar, added to the desktop again) starts with the
    // display's rate.
    // A peer made where the last one was is told apart by its window.
    juce::ComponentPeer* FollowPeer()
    {
        juce::ComponentPeer* peer = m_window.getPeer();
        void* handle = peer != nullptr ? peer->getNativeHandle() : nullptr;
        if (peer != m_peer || handle != m_peerWindow)
        {
            ListenTo(peer);
            m_peerWindow = handle;
            m_resting = false;
            m_quietTicks = 0;
        }
        return peer;
    }

    void ListenTo(juce::ComponentPeer* peer)
    {
        if (m_peer != nullptr && juce::ComponentPeer::isValidPeer(m_peer))
            juce::juce_LinuxRemoveRepaintListener(m_peer, &m_expose);
        m_peer = peer;
        if (m_peer != nullptr)
            juce::juce_LinuxAddRepaintListener(m_peer, &m_expose);
    }

    void OnTick()
    {
        // JUCE paints what was asked right after its listeners hear the tick.
        m_changePending = false;
        const double now = juce::Time::getMillisecondCounterHiRes();
        const double sinceLastTick = now - m_lastTickMs;
        m_lastTickMs = now;
        juce::ComponentPeer* peer = FollowPeer();
        if (peer == nullptr)
            return;
        PostQueuedEventsHandling();
        // The window puts its timer back at the display's rate whenever it takes its bounds
        // from the X server (a configure notice: a restore, a move, a restack), unasked: ticks
        // that come faster than the resting rate say so, and the window rests again once it
        // has been quiet as long as after any wake. Otherwise a window with nothing to paint
        // would tick at the display's rate for good.
        if (m_resting && sinceLastTick < 500.0 / m_restingRateHz)
        {
            m_resting = false;
            m_quietTicks = 0;
        }
        if (m_resting || m_unpaced)
            return;
        if (++m_quietTicks < kQuietTicksBeforeRest)
            return;
        m_resting = true;
        m_restarting = true;
        const bool restarted = RestartWindowPaintTimer(*peer, m_restingRateHz);
        m_restarting = false;
        if (!restarted)
        {
            m_resting = false;
            m_unpaced = true; // a peer that cannot be paced keeps JUCE's timer as it is
            return;
        }
        if (m_wakeWanted)
            Wake();
    }

    // The repaints asked between two paints make one change. A change that comes a frame or
    // more after the one before is painted from the message loop at once, and the timer may
    // rest: a window that changes a few times a second (meters, a clock) paints each change with
    // no timer at all. Changes closer together than the display's frames (a drag) wake the
    // timer, which paints them a frame at a time.
    void RequestPaint()
    {
        FollowPeer();
        if (m_changePending)
            return;
        m_changePending = true;
        const double now = juce::Time::getMillisecondCounterHiRes();
        const double sinceLastChange = now - m_lastChangeMs;
        m_lastChangeMs = now;
        if (sinceLastChange < FramePeriodMs())
        {
            Wake();
            return;
        }
        if (!m_resting)
            return; // the running timer paints it at its next tick
        // In the message of the change's own call when that was asked the same way (a meter
        // step): one message for the step and its frame.
        CallInOneMessage([this, alive = m_alive] {
            if (*alive)
                PaintNow();
        });
    }

public:
    void PaintNow()
    {
        m_changePending = false;
        juce::ComponentPeer* peer = FollowPeer();
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
            return;
        // As the window's timer does: a frame the server has not taken yet holds the next one
        // back (the timer paints it once the server has).
        const auto handle = reinterpret_cast<::Window>(peer->getNativeHandle());
        system->processPendingPaintsForWindow(handle);
        if (system->getNumPaintsPendingForWindow(handle) > 0)
        {
            Wake();
            return;
        }
        FramePuts::Put([peer] { peer->performAnyPendingRepaintsNow(); });
        int waiting = 0;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            auto* x = juce::X11Symbols::getInstance();
            // The frame goes to the server now: JUCE leaves its image request in Xlib's buffer
            // for whatever reads or writes the connection next, which at rest may be a while.
            x->xFlush(system->getDisplay());
            // Looking for the server's notice of the last frame read the connection.
            waiting = x->xEventsQueued(system->getDisplay(), QueuedAlready);
        }
        if (waiting > 0)
            PostQueuedEventsHandling();
    }

private:
    // The display's frame period, as the window's timer takes it.
    double FramePeriodMs() const
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(m_window.getScreenBounds());
        const int rate = display != nullptr ? juce::roundToInt(display->verticalFrequencyHz.value_or(0.0)) : 0;
        return 1000.0 / (rate > 0 ? rate : 100);
    }

    void Wake()
    {
        m_quietTicks = 0;
        if (m_restarting)
        {
            // Asked while the timer is being restarted (the window took its bounds again).
            m_wakeWanted = true;
            return;
        }
        juce::ComponentPeer* peer = FollowPeer();
        if (!m_resting || peer == nullptr)
            return;
        m_resting = false;
        m_wakeWanted = false;
        // The timer is restarted from the message loop, after what runs now: the restart takes
        // the window's bounds from the X server (round trips), and the repaint that wakes it may
        // come from a click whose write to the unit is queued only once its handler has told
        // the views.
        if (std::exchange(m_restartPosted, true))
            return;
        juce::MessageManager::callAsync([this, alive = m_alive] {
            if (*alive)
                RestartAtTheDisplaysRate();
        });
    }

    void RestartAtTheDisplaysRate()
    {
        m_restartPosted = false;
        juce::ComponentPeer* peer = FollowPeer();
        // A window that rested again meanwhile keeps its resting timer.
        if (m_resting || peer == nullptr)
            return;
        m_restarting = true;
        RestartWindowPaintTimer(*peer, 0);
        m_restarting = false;
        m_wakeWanted = false; // asked during the restart: the timer is awake now
    }

    juce::Component& m_window;
    const int m_restingRateHz;
    ExposeListener m_expose;
    std::unique_ptr<juce::VBlankAttachment> m_tick;
    juce::ComponentPeer* m_peer = nullptr;
    void* m_peerWindow = nullptr;
    int m_quietTicks = 0;
    bool m_resting = false;
    bool m_restarting = false;
    bool m_wakeWanted = false;
    bool m_restartPosted = false;
    bool m_unpaced = false;
    bool m_changePending = false;
    double m_lastChangeMs = -1.0e9;
    double m_lastTickMs = -1.0e9;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

bool RestartWindowPaintTimer(juce::ComponentPeer& peer, int rateHz)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || !juce::ComponentPeer::isValidPeer(&peer))
        return false;
    // On X11 every peer is JUCE's window class, whose first base is ComponentPeer; a peer at
    // another address within its object is of some other kind.
    if (dynamic_cast<void*>(&peer) != static_cast<void*>(&peer))
        return false;

    // The window reads the rate of its display when it takes its bounds from the X server,
    // which it does on a gravity notice; that display holds the asked rate for as long as the
    // window handles the notice, and every other window reads the display's own.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    const auto* found = displays.getDisplayForRect(peer.getBounds());
    if (found == nullptr)
        return false;
    // The display is one of the desktop's list; the desktop may make that list again.
    auto* display = const_cast<juce::Displays::Display*>(found);
    const juce::Displays::Display* list = displays.displays.begin();
    const std::optional<double> own = display->verticalFrequencyHz;
    if (rateHz > 0)
        display->verticalFrequencyHz = static_cast<double>(rateHz);

    XEvent event{};
    event.xgravity.type = GravityNotify;
    event.xgravity.send_event = True;
    event.xgravity.display = system->getDisplay();
    event.xgravity.event = event.xgravity.window = reinterpret_cast<::Window>(peer.getNativeHandle());
    system->handleWindowMessage(reinterpret_cast<juce::LinuxComponentPeer*>(&peer), event);

    // A display list the desktop made again meanwhile holds the displays' own rates already.
    if (displays.displays.begin() == list)
        display->verticalFrequencyHz = own;
    // Taking the bounds asked the X server, from wherever this was called.
    PostQueuedEventsHandling();
    return true;
}

bool WindowIsViewable(juce::ComponentPeer& peer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || !juce::ComponentPeer::isValidPeer(&peer))
        return true;
    XWindowAttributes attributes{};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes(
            system->getDisplay(), reinterpret_cast<::Window>(peer.getNativeHandle()), &attributes) == 0)
        return true;
    return attributes.map_state == IsViewable;
}

void SyncWithTheDisplay()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSync(system->getDisplay(), False);
}

bool WithTheDisplay(const std::function<void(void* display)>& use)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    use(system->getDisplay());
    return true;
}

bool PaceWindowPaints(juce::Component& window, int restingRateHz)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return false;
    if (dynamic_cast<PacedImage*>(window.getCachedComponentImage()) != nullptr)
        return true;
    jassert(window.getCachedComponentImage() == nullptr);
    window.setCachedComponentImage(new PacedImage(window, restingRateHz));
    return true;
}

void PaintWindowSoon(juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MessageManager::callAsync([window = juce::Component::SafePointer<juce::Component>(&window)] {
        if (window == nullptr)
            return;
        if (auto* paced = dynamic_cast<PacedImage*>(window->getCachedComponentImage()))
            paced->PaintNow();
        else if (juce::ComponentPeer* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
    });
}

bool WindowPaintsRest(juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* image = dynamic_cast<PacedImage*>(window.getCachedComponentImage());
    return image != nullptr && image->IsResting();
}

} // namespace Tarvel::JuceTarvelLib
