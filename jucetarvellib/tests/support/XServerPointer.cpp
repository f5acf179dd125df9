/*
 * Drives the X server over a display connection of its own, separate from the one the tested
 * windows use. Input is faked through XTest, windows are moved, resized or exposed through Xlib
 * requests, and pixels and size hints are read back. Without a connection the actions do nothing
 * and the queries return a fallback. The actions end with XFlush, which sends the requests but
 * does not wait for them, so a test that depends on their effect calls Sync before it looks.
 */
#include "XServerPointer.h"

#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace TestSupport
{

namespace
{
Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}
} // namespace

// A null name makes Xlib take the display from the DISPLAY environment variable. Failure leaves a
// null handle rather than throwing, which IsOpen reports.
XServerPointer::XServerPointer()
    : m_display(XOpenDisplay(nullptr))
{
}

// Only button 1 is let go here; a test that holds another button or a key has to release it
// itself.
XServerPointer::~XServerPointer()
{
    if (m_display == nullptr)
        return;
    // A test that failed half-way must not leave the button held for the next one.
    XTestFakeButtonEvent(AsDisplay(m_display), 1, False, CurrentTime);
    XFlush(AsDisplay(m_display));
    XCloseDisplay(AsDisplay(m_display));
}

void XServerPointer::Move(juce::Point<int> screen)
{
    if (m_display == nullptr)
        return;
    // Screen -1 means the screen the pointer is on, and the coordinates are absolute there. The
    // last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so there is
    // none.
    XTestFakeMotionEvent(AsDisplay(m_display), -1, screen.x, screen.y, CurrentTime);
    XFlush(AsDisplay(m_display));
}

void XServerPointer::Button(unsigned int button, bool down)
{
    if (m_display == nullptr)
        return;
    XTestFakeButtonEvent(AsDisplay(m_display), button, down ? True : False, CurrentTime);
    XFlush(AsDisplay(m_display));
}

void XServerPointer::ExposeArea(uint64_t window, juce::Rectangle<int> area)
{
    if (m_display == nullptr)
        return;
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = static_cast<Window>(window);
    event.xexpose.x = area.getX();
    event.xexpose.y = area.getY();
    event.xexpose.width = area.getWidth();
    event.xexpose.height = area.getHeight();
    // Zero says that no further Expose event follows, so a window that collects areas until the
    // last one repaints now.
    event.xexpose.count = 0;
    // Goes to the clients that selected Expose events on this window, and is not passed on to its
    // ancestors.
    XSendEvent(AsDisplay(m_display), static_cast<Window>(window), False, ExposureMask, &event);
    XFlush(AsDisplay(m_display));
}

void XServerPointer::MoveWindow(uint64_t window, juce::Point<int> screen)
{
    if (m_display == nullptr)
        return;
    // This is a request: a window manager that intercepts such requests may place the window
    // elsewhere.
    XMoveWindow(AsDisplay(m_display), static_cast<Window>(window), screen.x, screen.y);
    XFlush(AsDisplay(m_display));
}

void XServerPointer::ResizeWindow(uint64_t window, int width, int height)
{
    if (m_display == nullptr)
        return;
    // Width and height must be positive: X rejects a zero size, and a negative one would turn into
    // a huge unsigned number.
    XResizeWindow(AsDisplay(m_display), static_cast<Window>(window), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(AsDisplay(m_display));
}

namespace
{

// Returns 0 both without a connection and for a window without the size hints property, so the two
// queries below then answer false.
long HintFlags(void* display, uint64_t window)
{
    if (display == nullptr)
        return 0;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(AsDisplay(display), static_cast<Window>(window), &hints, &supplied) == 0)
        return 0;
    return hints.flags;
}

} // namespace

bool XServerPointer::HintsGivePosition(uint64_t window) const
{
    // Either flag is enough: USPosition marks a position the user chose, PPosition one the program
    // chose.
    return (HintFlags(m_display, window) & (USPosition | PPosition)) != 0;
}

bool XServerPointer::HintsGiveMinimumSize(uint64_t window) const
{
    return (HintFlags(m_display, window) & PMinSize) != 0;
}

void XServerPointer::TypeKey(const char* keysymName)
{
    if (m_display == nullptr)
        return;
    Display* display = AsDisplay(m_display);
    // The name is turned into a symbol and then into a physical key. An unknown name, or a symbol
    // on no key of the current layout, gives 0 and nothing is sent. No modifier is added, so "A"
    // presses the same key as "a".
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    if (code == 0)
        return;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void XServerPointer::TypeKeyWith(const char* modifierKeysymName, const char* keysymName)
{
    if (m_display == nullptr)
        return;
    Display* display = AsDisplay(m_display);
    const KeyCode modifier = XKeysymToKeycode(display, XStringToKeysym(modifierKeysymName));
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    // Both keys are looked up before either is pressed, so a bad name cannot leave the modifier
    // held down.
    if (modifier == 0 || code == 0)
        return;
    XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    XFlush(display);
}

void XServerPointer::Key(const char* keysymName, bool down)
{
    if (m_display == nullptr)
        return;
    Display* display = AsDisplay(m_display);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    if (code == 0)
        return;
    // A key pressed here stays down across later calls until this is called again with down false.
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XFlush(display);
}

void XServerPointer::Sync()
{
    // Makes a round trip to the server. False keeps the events already queued on this connection
    // instead of discarding them.
    if (m_display != nullptr)
        XSync(AsDisplay(m_display), False);
}

uint32_t XServerPointer::PixelAt(juce::Point<int> screen) const
{
    // Cannot be mistaken for a colour that was read, since the mask below clears the top byte:
    // white comes back as 0x00FFFFFF.
    if (m_display == nullptr)
        return 0xFFFFFFFFu;
    Display* display = AsDisplay(m_display);
    // Reads from the root window, so the result is what the screen shows at that point, including
    // whatever window lies on top there.
    XImage* image = XGetImage(display, DefaultRootWindow(display), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xFFFFFFFFu;
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

bool XServerPointer::Near(uint32_t rgb, uint32_t expected, int tolerance)
{
    // Compares one channel at a time: 0x204060 against 0x244060 differs by 4 in red, which passes
    // with tolerance 4 and fails with 3. The channels become signed first, as an unsigned
    // difference would wrap around. The top byte is ignored.
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

} // namespace TestSupport
