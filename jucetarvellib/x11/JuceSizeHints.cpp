#include "JuceSizeHints.h"

// JUCE loads Xlib at run time and calls it through a table of its own, declared in its module
// header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// Xlib's own queue, to look through the events it holds without reading the socket.
#include <X11/Xlibint.h>

#include "platform/WindowSizeHintsX11.h"

#include <map>
#include <memory>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{

using SetHints = void (*)(::Display*, ::Window, XSizeHints*);
using NextEvent = int (*)(::Display*, XEvent*);
using MoveResize = void (*)(::Display*, ::Window, int, int, unsigned int, unsigned int);
using SetFocus = void (*)(::Display*, ::Window, int, ::Time);
SetHints g_juceSetHints = nullptr;
NextEvent g_juceNextEvent = nullptr;
MoveResize g_juceMoveResize = nullptr;
SetFocus g_juceSetFocus = nullptr;
Atom g_windowState = None;
Atom g_protocols = None;
Atom g_takeFocus = None;
// The last event JUCE read is a window manager's WM_TAKE_FOCUS for a kept window: the focus JUCE
// gives the window as it handles it is the manager's.
bool g_takingFocus = false;

// The bounds JUCE holds for a window as it last told its component of them (in the peer's
// units): a request for those same bounds asks for nothing new.
class HeldBounds final : private juce::ComponentListener
{
public:
    explicit HeldBounds(juce::ComponentPeer& peer)
        : m_component(&peer.getComponent())
        , m_bounds(peer.getBounds())
    {
        m_component->addComponentListener(this);
    }
    ~HeldBounds() override
    {
        if (m_component != nullptr)
            m_component->removeComponentListener(this);
    }
    HeldBounds(const HeldBounds&) = delete;
    HeldBounds& operator=(const HeldBounds&) = delete;

    // Whether the peer asks for the bounds it held at its component's last notice.
    bool Asked() const
    {
        const juce::ComponentPeer* peer = m_component != nullptr ? m_component->getPeer() : nullptr;
        return peer != nullptr && peer->getBounds() == m_bounds;
    }

private:
    void componentMovedOrResized(juce::Component& component, bool, bool) override
    {
        if (const juce::ComponentPeer* peer = component.getPeer())
            m_bounds = peer->getBounds();
    }

    juce::Component::SafePointer<juce::Component> m_component;
    juce::Rectangle<int> m_bounds;
};

// Message thread, as JUCE reads its events there.
struct KeptWindow
{
    Platform::WindowSizeRange range;
    unsigned long configureSerial = 0;
    std::function<void()> stateChanged;
    // The place and size JUCE last asked for.
    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    // The size the window itself last asked for, and that request's serial (0: none yet).
    unsigned int askedWidth = 0, askedHeight = 0;
    unsigned long askSerial = 0;
    // Where JUCE last said the window is to be placed (its hints' position and size flags, 0
    // before it said so).
    long placedFlags = 0;
    int placedX = 0, placedY = 0, placedWidth = 0, placedHeight = 0;
    // Put into the window manager's frame (a reparent event read) and not yet placed there (no
    // configure event read since).
    bool framing = false;
    std::function<void()> placed;
    // The window manager has placed the frame (a configure event read after a reparent).
    bool framePlaced = false;
    std::unique_ptr<HeldBounds> held;
    // By the focus events JUCE has read, the window has the keyboard focus.
    bool focused = false;
};
std::map<::Window, KeptWindow> g_kept;
int g_ownRequests = 0; // OwnBoundsRequests alive

// A focus event of the window: whether the window has the focus after it. The pointer's details
// are of keys that go where the pointer is (no window has the focus), and a keyboard grab's
// events leave the focus where it was, as does a move of the focus into the window's own child.
void FocusChanged(KeptWindow& known, const XFocusChangeEvent& focus)
{
    if (focus.detail == NotifyPointer || focus.detail == NotifyPointerRoot || focus.detail == NotifyDetailNone)
        return;
    if (focus.type == FocusIn)
        known.focused = true;
    else if (focus.mode != NotifyGrab && focus.detail != NotifyInferior)
        known.focused = false;
}

int NextEventSeen(::Display* display, XEvent* event)
{
    const int result = g_juceNextEvent(display, event);
    g_takingFocus = false;
    if (event == nullptr)
        return result;
    const auto kept = g_kept.find(event->xany.window);
    if (kept == g_kept.end())
        return result;
    if (event->type == FocusIn || event->type == FocusOut)
        FocusChanged(kept->second, event->xfocus);
    else if (event->type == ClientMessage)
        g_takingFocus = event->xclient.message_type == g_protocols && event->xclient.format == 32 &&
                        static_cast<Atom>(event->xclient.data.l[0]) == g_takeFocus;
    else if (event->type == ConfigureNotify)
    {
        kept->second.configureSerial = event->xany.serial;
        const bool framed = std::exchange(kept->second.framing, false);
        kept->second.framePlaced = kept->second.framePlaced || framed;
        if (framed && kept->second.placed)
        {
            // After JUCE has handled the event (which moves the window only where its place
            // changed), outside its lock of the display.
            const ::Window window = event->xany.window;
            juce::MessageManager::callAsync([window] {
                const auto found = g_kept.find(window);
                if (found != g_kept.end() && found->second.placed)
                    found->second.placed();
            });
        }
    }
    else if (event->type == ReparentNotify)
        kept->second.framing = true;
    else if (event->type == PropertyNotify && kept->second.stateChanged && event->xproperty.atom == g_windowState)
    {
        // After JUCE has handled the event, outside its lock of the display.
        const ::Window window = event->xany.window;
        juce::MessageManager::callAsync([window] {
            const auto found = g_kept.find(window);
            if (found != g_kept.end() && found->second.stateChanged)
                found->second.stateChanged();
        });
    }
    return result;
}

// A window manager places a new window where its hints say it was placed by the program or the
// user (USPosition, PPosition) and by its own rule otherwise, reading the hints when it takes
// the window in. JUCE maps the window before it writes a position, and writes hints without
// one whenever it only changes the window's limits: a window manager that takes the window in
// just after such a write puts it elsewhere, and JUCE's move has been carried out already. So
// once JUCE has said where the window goes, every write keeps it.
void SetHintsKeepingSizes(::Display* display, ::Window window, XSizeHints* hints)
{
    const auto kept = g_kept.find(window);
    if (kept == g_kept.end() || hints == nullptr)
    {
        g_juceSetHints(display, window, hints);
        return;
    }
    KeptWindow& known = kept->second;
    XSizeHints merged = *hints;
    constexpr long kPlaced = USPosition | USSize | PPosition | PSize;
    if ((hints->flags & (USPosition | PPosition)) != 0)
    {
        known.placedFlags = hints->flags & kPlaced;
        known.placedX = hints->x;
        known.placedY = hints->y;
        known.placedWidth = hints->width;
        known.placedHeight = hints->height;
    }
    else if (known.placedFlags != 0)
    {
        merged.flags |= known.placedFlags;
        merged.x = known.placedX;
        merged.y = known.placedY;
        merged.width = known.placedWidth;
        merged.height = known.placedHeight;
    }
    if (known.range.minWidth > 0)
        Platform::FillSizeHints(merged, known.range);
    g_juceSetHints(display, window, &merged);
}

Bool IsConfigureOf(::Display*, XEvent* event, XPointer window)
{
    if (event->type == ConfigureNotify && event->xconfigure.window == *reinterpret_cast<::Window*>(window))
        *reinterpret_cast<::Window*>(window) = None;
    return False; // nothing is taken off the queue
}

// Whether a configure event of the window waits in JUCE's queue (read from the server first,
// without waiting).
bool ConfigureWaits(::Display* display, ::Window window)
{
    XEvent event;
    ::Window seen = window;
    XCheckIfEvent(display, &event, IsConfigureOf, reinterpret_cast<XPointer>(&seen));
    return seen == None;
}

// The serial of the latest configure event of the window, read or waiting in Xlib's queue.
// Only what Xlib holds already (under the display's lock): reading the socket here would leave
// what it read where JUCE's loop does not look.
unsigned long LatestConfigure(::Display* display, ::Window window, const KeptWindow& known)
{
    unsigned long serial = known.configureSerial;
    for (const _XQEvent* queued = display->head; queued != nullptr; queued = queued->next)
        if (queued->event.type == ConfigureNotify && queued->event.xconfigure.window == window &&
            queued->event.xany.serial > serial)
            serial = queued->event.xany.serial;
    return serial;
}

// JUCE asks again for the bounds it holds at the first frame after it let go of its back
// buffer. When the window manager has resized the window meanwhile and its configure event is
// still to be read, that request would undo the resize: JUCE reads the event next and takes
// the window's size from it. Once the window has asked for a size of its own, such a request
// of JUCE's is not sent at all where it asks for what was asked already (it brings nothing,
// and carried out after a resize from outside it undoes it), nor for another size while JUCE
// has yet to read the answer to that ask (the size JUCE holds was read before the answer).
void MoveResizeUnlessStale(::Display* display, ::Window window, int x, int y, unsigned int width, unsigned int height)
{
    const auto kept = g_kept.find(window);
    if (kept == g_kept.end())
    {
        g_juceMoveResize(display, window, x, y, width, height);
        return;
    }
    KeptWindow& known = kept->second;
    // Framed and not yet placed, the window is where the frame was made (the screen's corner, say)
    // and JUCE has read that place, which it asks for again at its first frame: carried out after
    // the window manager has placed the frame, that request would move the window there.
    if (known.framing && g_ownRequests == 0 && width == known.width && height == known.height)
        return;
    // Once the frame is placed, JUCE asks for the bounds it holds only as it makes a new image of
    // the window (at its first paint, and at the first after it let go of its back buffer); any
    // other request of its carries bounds its component has not been told of yet. Such a request
    // brings nothing, and carried out after a move from outside that JUCE has yet to read (the
    // user's drag) it would put the window back.
    if (known.framePlaced && g_ownRequests == 0 && known.held != nullptr && known.held->Asked())
        return;
    const bool repeated = known.x == x && known.y == y && known.width == width && known.height == height;
    if (repeated && ConfigureWaits(display, window))
        return;
    if (g_ownRequests > 0)
    {
        known.askedWidth = width;
        known.askedHeight = height;
        known.askSerial = NextRequest(display);
    }
    else if (known.askSerial != 0 && (repeated || ((width != known.askedWidth || height != known.askedHeight) &&
                                                   known.configureSerial < known.askSerial)))
        return;
    known.x = x;
    known.y = y;
    known.width = width;
    known.height = height;
    g_juceMoveResize(display, window, x, y, width, height);
}

// JUCE takes the focus for a window (with no time: at once, whatever came before) when the window
// is not focused as it asks the server, after it was: as it handles the window's FocusIn, or as
// its component takes the keyboard. Where, by the focus events JUCE has read, the window has the
// focus, another window took it since and the event that says so is still to be read: the user
// clicked or typed elsewhere, and taking the focus back would send the user's next keys into
// this window. Such a grab is not sent. One after a FocusOut read (a click into the window), and
// the focus a window manager gives through WM_TAKE_FOCUS, are.
void SetFocusUnlessTaken(::Display* display, ::Window window, int revertTo, ::Time time)
{
    const auto kept = g_kept.find(window);
    if (time == CurrentTime && !g_takingFocus && kept != g_kept.end() && kept->second.focused)
        return;
    g_juceSetFocus(display, window, revertTo, time);
}

void Hook()
{
    auto* symbols = juce::X11Symbols::getInstance();
    if (g_juceSetHints == nullptr)
    {
        g_juceSetHints = symbols->xSetWMNormalHints;
        symbols->xSetWMNormalHints = SetHintsKeepingSizes;
    }
    if (g_juceNextEvent == nullptr)
    {
        if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system->getDisplay() != nullptr)
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            g_windowState = XInternAtom(system->getDisplay(), "_NET_WM_STATE", False);
            g_protocols = XInternAtom(system->getDisplay(), "WM_PROTOCOLS", False);
            g_takeFocus = XInternAtom(system->getDisplay(), "WM_TAKE_FOCUS", False);
        }
        g_juceNextEvent = symbols->xNextEvent;
        symbols->xNextEvent = NextEventSeen;
    }
    if (g_juceMoveResize == nullptr)
    {
        g_juceMoveResize = symbols->xMoveResizeWindow;
        symbols->xMoveResizeWindow = MoveResizeUnlessStale;
    }
    if (g_juceSetFocus == nullptr)
    {
        g_juceSetFocus = symbols->xSetInputFocus;
        symbols->xSetInputFocus = SetFocusUnlessTaken;
    }
}

// What is kept of window, JUCE's calls hooked first; none without JUCE's window system or a
// window.
KeptWindow* Keep(Platform::WindowId window)
{
    if (juce::XWindowSystem::getInstanceWithoutCreating() == nullptr || window == 0)
        return nullptr;
    Hook();
    KeptWindow& kept = g_kept[static_cast<::Window>(window)];
    if (kept.held == nullptr)
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i);
                peer->getNativeHandle() == reinterpret_cast<void*>(window))
                kept.held = std::make_unique<HeldBounds>(*peer);
    return &kept;
}

} // namespace

bool KeepSizeHintsInJuceWrites(Platform::WindowId window, const Platform::WindowSizeRange& range)
{
    JUCE_ASSERT_MESSAGE_THREAD
    KeptWindow* kept = Keep(window);
    if (kept == nullptr)
        return false;
    kept->range = range;
    // Written now as well, through the same entry point: with the place JUCE gave the window.
    ::Display* display = juce::XWindowSystem::getInstanceWithoutCreating()->getDisplay();
    if (display != nullptr && range.minWidth > 0 && range.minHeight > 0)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSizeHints hints{};
        SetHintsKeepingSizes(display, static_cast<::Window>(window), &hints);
        XFlush(display);
    }
    return true;
}

void ForgetSizeHints(Platform::WindowId window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    g_kept.erase(static_cast<::Window>(window));
}

unsigned long NextRequestSerial()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return NextRequest(system->getDisplay());
}

unsigned long LastConfigureSerial(Platform::WindowId window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto kept = g_kept.find(static_cast<::Window>(window));
    if (kept == g_kept.end())
        return 0;
    unsigned long serial = kept->second.configureSerial;
    // JUCE can have the window's new size from a reply of the server while the event that
    // tells of it still waits in the queue: that event counts as read.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (::Display* display = system != nullptr ? system->getDisplay() : nullptr; display != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        serial = LatestConfigure(display, static_cast<::Window>(window), kept->second);
    }
    return serial;
}

bool WindowSizeOnTheServer(Platform::WindowId window, int& width, int& height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || window == 0)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(display, static_cast<::Window>(window), &root, &x, &y, &w, &h, &border, &depth) == 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool FrameOnTheServer(Platform::WindowId window, int& left, int& top, int& right, int& bottom)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr || window == 0)
        return false;
    const auto frame = system->getBorderSize(static_cast<::Window>(window));
    if (!frame)
        return false;
    left = frame->getLeft();
    top = frame->getTop();
    right = frame->getRight();
    bottom = frame->getBottom();
    return true;
}

bool BeingFramed(Platform::WindowId window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto kept = g_kept.find(static_cast<::Window>(window));
    return kept != g_kept.end() && kept->second.framing;
}

void OnFramePlaced(Platform::WindowId window, std::function<void()> placed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (KeptWindow* kept = Keep(window))
        kept->placed = std::move(placed);
}

void ReadWindowBoundsAgain(Platform::WindowId window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // JUCE reads the window's geometry from the server at each configure event; the event's
    // own fields are not looked at.
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = static_cast<::Window>(window);
    event.xconfigure.window = static_cast<::Window>(window);
    XSendEvent(display, static_cast<::Window>(window), False, StructureNotifyMask, &event);
    XFlush(display);
}

OwnBoundsRequests::OwnBoundsRequests()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++g_ownRequests;
}

OwnBoundsRequests::~OwnBoundsRequests()
{
    --g_ownRequests;
}

void OnWindowStateChange(Platform::WindowId window, std::function<void()> changed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (KeptWindow* kept = Keep(window))
        kept->stateChanged = std::move(changed);
}

} // namespace Tarvel::JuceTarvelLib
