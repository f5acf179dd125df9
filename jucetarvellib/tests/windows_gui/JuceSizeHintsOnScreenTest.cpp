// JUCE takes a window's size from the server, whose answer can already hold a resize from
// outside while the configure event of that resize still waits in Xlib's queue. The window
// then compares the event's serial with its own last request to tell a new size from an old
// one: a waiting event has to count, or the resize is taken for one made before the window's
// own and undone.
#include <gtest/gtest.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <chrono>
#include <memory>

#include "JuceSizeHints.h"
#include "OnScreenSupport.h"
#include "XServerPointer.h"
#include "core/graphics/WindowPaintPacer.h"

// After JUCE's headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>

namespace
{

using namespace Tarvel;

// JUCE's connection read and its events handled until the condition holds, its message loop
// left alone: no timer runs, so the window paints only when the test has it paint.
bool ReadJuceEventsUntil(const std::function<bool()>& condition)
{
    int descriptor = -1;
    JuceTarvelLib::WithTheDisplay(
        [&](void* display) { descriptor = ConnectionNumber(static_cast<Display*>(display)); });
    if (descriptor < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd ready{descriptor, POLLIN, 0};
        poll(&ready, 1, 50);
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(descriptor);
    }
    return true;
}

// The window on the desktop at 100, 100 in 300 x 200, its size hints kept at that size in JUCE's
// writes: its X window, or 0 when JUCE made it no peer or the hints could not be kept.
Window ShowAtAFixedSize(juce::Component& window)
{
    window.setBounds(100, 100, 300, 200);
    window.addToDesktop(0);
    window.setVisible(true);
    if (window.getPeer() == nullptr)
        return 0;
    const auto id = reinterpret_cast<Platform::WindowId>(window.getPeer()->getNativeHandle());
    return JuceTarvelLib::KeepSizeHintsInJuceWrites(id, {300, 200, 300, 200, 0, 0}) ? static_cast<Window>(id) : 0;
}

// The test's own connection in the part of a window manager that frames a window: the frame
// takes the window's requests to move or resize it (they come to the test, not carried out),
// and its moves reach the window as a manager's do, in a configure event sent to it.
class Framer
{
public:
    Framer()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Framer()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Framer(const Framer&) = delete;
    Framer& operator=(const Framer&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // The window put into a frame whose corner is `border` above and left of it.
    void Frame(Window window, int x, int y, int width, int height, int border)
    {
        m_frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x - border, y - border,
                                      static_cast<unsigned>(width + 2 * border),
                                      static_cast<unsigned>(height + 2 * border), 0, 0, 0);
        XSelectInput(m_display, m_frame, SubstructureRedirectMask);
        XReparentWindow(m_display, window, m_frame, border, border);
        XMapWindow(m_display, m_frame);
        XSync(m_display, False);
    }

    // The frame moved (the window's corner then at x, y): told to the window at once, or kept
    // from it (a manager that has yet to send it, or whose notice JUCE has yet to read).
    void Move(Window window, int x, int y, int width, int height, int border, bool told)
    {
        XMoveWindow(m_display, m_frame, x - border, y - border);
        if (told)
        {
            XEvent event{};
            event.xconfigure.type = ConfigureNotify;
            event.xconfigure.event = window;
            event.xconfigure.window = window;
            event.xconfigure.x = x;
            event.xconfigure.y = y;
            event.xconfigure.width = width;
            event.xconfigure.height = height;
            XSendEvent(m_display, window, False, StructureNotifyMask, &event);
        }
        XSync(m_display, False);
    }

    // Whether the window asked for a move or a resize since the last call (the frame's
    // requests read after a round trip of JUCE's connection, which sends what JUCE wrote).
    bool Asked()
    {
        juce::Desktop::getMousePosition();
        XSync(m_display, False);
        bool asked = false;
        XEvent event{};
        while (XCheckTypedWindowEvent(m_display, m_frame, ConfigureRequest, &event))
            asked = true;
        return asked;
    }

private:
    Display* m_display = nullptr;
    Window m_frame = 0;
};

TEST(JuceSizeHints, AConfigureEventWaitingInTheQueueCountsAsRead)
{
    TestSupport::XServerPointer server;
    ASSERT_TRUE(server.IsOpen()) << "no X server (run under xvfb-run)";
    juce::Component window;
    window.setBounds(100, 100, 300, 200);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    const auto id = reinterpret_cast<Platform::WindowId>(window.getPeer()->getNativeHandle());
    ASSERT_TRUE(JuceTarvelLib::KeepSizeHintsInJuceWrites(id, {200, 100, 800, 600, 0, 0}));

    // A request of JUCE's connection that the server carries out (a round trip), then a resize
    // from another client: its configure event is made after that request. Another round trip
    // reads it into Xlib's queue, as JUCE's read of the window's size does.
    const unsigned long own = JuceTarvelLib::NextRequestSerial();
    juce::Desktop::getMousePosition();
    server.ResizeWindow(reinterpret_cast<uint64_t>(id), 420, 260);
    server.Sync();
    juce::Desktop::getMousePosition();

    // Without running the loop: nothing takes the event off the queue.
    EXPECT_GE(JuceTarvelLib::LastConfigureSerial(id), own) << "the waiting event was not seen";
    EXPECT_EQ(window.getWidth(), 300) << "the loop ran";

    // Once read, the same.
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return window.getWidth() == 420 && window.getHeight() == 260; }));
    EXPECT_GE(JuceTarvelLib::LastConfigureSerial(id), own);
    JuceTarvelLib::ForgetSizeHints(id);
}

// A window manager reads a new window's hints when it takes the window in, and places it by
// its own rule when they do not say where it was placed. JUCE maps the window first and says
// where it goes in the hints of its next move; the sizes written afterwards, and JUCE's own
// writes of the window's limits, keep that place.
TEST(JuceSizeHints, TheSizesWrittenKeepThePlaceJuceGaveTheWindow)
{
    TestSupport::XServerPointer server;
    ASSERT_TRUE(server.IsOpen()) << "no X server (run under xvfb-run)";
    juce::ResizableWindow window("hints", false);
    window.setBounds(100, 100, 300, 200);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    window.setVisible(true);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    const auto id = reinterpret_cast<Platform::WindowId>(window.getPeer()->getNativeHandle());
    // Watched from before JUCE says where the window goes, as a console window is.
    JuceTarvelLib::OnWindowStateChange(id, [] {});
    window.setTopLeftPosition(140, 120);
    ASSERT_TRUE(JuceTarvelLib::KeepSizeHintsInJuceWrites(id, {200, 100, 800, 600, 0, 0}));
    juce::Desktop::getMousePosition(); // a round trip: JUCE's writes are carried out
    EXPECT_TRUE(server.HintsGiveMinimumSize(id)) << "the sizes were not written";
    EXPECT_TRUE(server.HintsGivePosition(id)) << "the sizes' write dropped the place";

    // A change of the window's limits alone, which JUCE writes without a place.
    window.setResizeLimits(250, 150, 900, 700);
    juce::Desktop::getMousePosition();
    EXPECT_TRUE(server.HintsGiveMinimumSize(id));
    EXPECT_TRUE(server.HintsGivePosition(id)) << "JUCE's write of the limits dropped the place";
    JuceTarvelLib::ForgetSizeHints(id);
}

// Framed and placed, the window makes its first paint after the window manager moved it (the
// user's drag) and before JUCE has read that: JUCE asks again for the bounds it holds as it
// makes the window's image, which carried out would put the window back. That request is not
// sent; a move the program asks for afterwards is.
TEST(JuceSizeHints, TheFirstPaintAfterAMoveFromOutsideAsksForNoPlace)
{
    Framer manager;
    ASSERT_TRUE(manager.IsOpen()) << "no X server (run under xvfb-run)";
    juce::Component window;
    const Window xWindow = ShowAtAFixedSize(window);
    ASSERT_NE(xWindow, 0u);
    const Platform::WindowId id = xWindow;
    manager.Frame(xWindow, 100, 100, 300, 200, 4);
    ASSERT_TRUE(ReadJuceEventsUntil([&] { return JuceTarvelLib::BeingFramed(id); })) << "the reparent was not read";
    manager.Move(xWindow, 100, 100, 300, 200, 4, true);
    ASSERT_TRUE(ReadJuceEventsUntil([&] { return !JuceTarvelLib::BeingFramed(id); })) << "the frame was not placed";
    EXPECT_FALSE(manager.Asked()) << "asked for a place before the paint";

    manager.Move(xWindow, 400, 300, 300, 200, 4, false);
    window.repaint();
    window.getPeer()->performAnyPendingRepaintsNow();
    EXPECT_FALSE(manager.Asked()) << "the paint asked for the place JUCE held";

    window.setTopLeftPosition(150, 130);
    EXPECT_TRUE(manager.Asked()) << "the program's move was not asked for";
    JuceTarvelLib::ForgetSizeHints(id);
}

// The window has the keyboard focus and the user clicks another program's window: until JUCE
// reads the FocusOut, the server says the window is not focused while the events JUCE read say
// it is. A grab of the focus JUCE makes meanwhile (as it handles a FocusIn, or as a component
// takes the keyboard) would take the user's next keys back into the window: it is not sent.
// Once the FocusOut is read, a click into the window takes the focus.
TEST(JuceSizeHints, TheFocusAnotherWindowTookIsNotGrabbedBack)
{
    TestSupport::XServerPointer pointer;
    ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    Display* user = connection.get();
    const Window other = XCreateSimpleWindow(user, DefaultRootWindow(user), 600, 100, 200, 200, 0, 0, 0);
    XMapWindow(user, other);
    juce::Component window, field;
    window.setWantsKeyboardFocus(true);
    field.setWantsKeyboardFocus(true);
    window.addAndMakeVisible(field);
    field.setBounds(0, 0, 100, 40);
    const Window xWindow = ShowAtAFixedSize(window);
    ASSERT_NE(xWindow, 0u);
    const Platform::WindowId id = xWindow;
    const auto viewable = [&](Window each) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(user, each, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return viewable(xWindow) && viewable(other); }));
    const auto focused = [&] {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(user, &focus, &revertTo);
        return focus;
    };

    XSetInputFocus(user, xWindow, RevertToParent, CurrentTime);
    XSync(user, False);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return window.hasKeyboardFocus(true); })) << "the focus was not read";
    XSetInputFocus(user, other, RevertToParent, CurrentTime);
    XSync(user, False);
    field.grabKeyboardFocus();
    juce::Desktop::getMousePosition(); // a round trip: JUCE's requests are carried out
    ASSERT_EQ(focused(), other) << "the grab took the focus back";

    ASSERT_TRUE(OnScreen::PumpUntil([&] { return !window.hasKeyboardFocus(true); })) << "the loss was not read";
    pointer.Move(window.getScreenBounds().getCentre());
    pointer.Press(true);
    pointer.Press(false);
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return focused() == xWindow; })) << "a click did not take the focus";
    JuceTarvelLib::ForgetSizeHints(id);
}

} // namespace
