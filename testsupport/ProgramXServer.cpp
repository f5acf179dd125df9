/*
 * Finds a program's windows on the display, reads their pixels and properties, and plays mouse and
 * keyboard input to them through the XTest extension; it also starts a window manager and tells
 * when it is ready. Points are given relative to a window, and the input methods add the window's
 * current place on the root before they move the pointer. The faked events enter at the server as
 * a real device's would, so they reach whatever lies under the pointer or has the keyboard focus,
 * not a window named in a request. XSync makes the server process what was sent, and the short
 * sleeps after it give the program time to react. The window manager's checks open connections of
 * their own by display name and need no XServer object.
 */
#include "ProgramXServer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ProgramSupport
{

namespace
{

// Any property type is accepted, so STRING and UTF8_STRING both come back as their raw bytes. At
// most 1024 units of 4 bytes are read, which cuts a longer text at 4096 bytes. A missing property,
// an empty one and a window that is gone all give an empty string.
std::string TextProperty(Display* display, Window window, const char* name)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType,
                           &actualType, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        // The count is in items of the given format, so it is a number of bytes only for format 8.
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

// Xlib's default handler prints the error and ends the process. With this one a request on a
// window that has just been destroyed comes back as a failed call, a zero status or a null image,
// which the methods below test for.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

// Keeps trying to connect to $DISPLAY for up to 20 seconds; if that fails, display stays null, and
// the other methods need it set.
XServer::XServer()
{
    // The server may still be releasing the windows of a program ended a moment ago.
    WaitUntil([&] { return (display = XOpenDisplay(nullptr)) != nullptr; }, 20s);
    // The handler belongs to the process, not to the connection: it also covers the connections
    // opened further down by name.
    if (display != nullptr)
        XSetErrorHandler(IgnoreErrors); // windows of the program come and go under our feet
}

XServer::~XServer()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

namespace
{

// XQueryTree lists children from the bottom of the stack to the top, and callers inherit that
// order. A window that is gone or has no children gives an empty list.
std::vector<Window> Children(Display* display, Window window)
{
    std::vector<Window> list;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        list.assign(children, children + count);
    if (children != nullptr)
        XFree(children);
    return list;
}

// IsViewable means that the window and all its ancestors are mapped, so an inner window of an
// unmapped frame does not count. The attributes are copied to out only when the answer is true.
bool Viewable(Display* display, Window window, XWindowAttributes* out = nullptr)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    if (out != nullptr)
        *out = attributes;
    return true;
}

} // namespace

// Looks at two levels, the root's children and their children, because a window manager that
// frames a window makes it a child of the frame. More than one window may match; none gives an
// empty list.
std::vector<Window> XServer::FindWindows(const std::string& title)
{
    std::vector<Window> found;
    // _NET_WM_NAME is the UTF-8 title and is preferred; WM_NAME serves windows that set only the
    // older property.
    const auto titleOf = [&](Window window) {
        std::string name = TextProperty(display, window, "_NET_WM_NAME");
        return name.empty() ? TextProperty(display, window, "WM_NAME") : name;
    };
    for (const Window top : Children(display, DefaultRootWindow(display)))
    {
        if (!Viewable(display, top))
            continue;
        if (titleOf(top) == title)
        {
            // A match at the top ends the search of that branch, so an inner window with the same
            // title is not listed as a second one.
            found.push_back(top);
            continue;
        }
        // A window manager's frame holds the client window.
        for (const Window inner : Children(display, top))
            if (Viewable(display, inner) && titleOf(inner) == title)
                found.push_back(inner);
    }
    return found;
}

// Text for a failure message: what FindWindows sees now, with the pixel at a point relative to
// each window. A window that goes away between the calls is still listed, with zeros for what
// could not be read and PixelAt's -1, which in hexadecimal prints as a row of f digits.
std::string XServer::Describe(const std::string& title, int x, int y)
{
    std::ostringstream text;
    const std::vector<Window> found = FindWindows(title);
    text << found.size() << " window(s) titled \"" << title << "\"\n";
    for (const Window window : found)
    {
        int width = 0, height = 0, left = 0, top = 0;
        Size(window, width, height);
        Origin(window, left, top);
        text << "  window " << window << " at " << left << ", " << top << ", " << width << " x " << height
             << ", pixel (" << x << ", " << y << ") " << std::hex << PixelAt(window, x, y) << std::dec << "\n";
    }
    return text.str();
}

// An X input method server announces itself by adding the atom "@server=NAME" to the XIM_SERVERS
// list on the root window. The name is interned even if no one has used it yet; the fresh atom
// then simply is not in the list.
bool XServer::InputMethodServerRuns(const std::string& name)
{
    const Atom server = XInternAtom(display, ("@server=" + name).c_str(), False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "XIM_SERVERS", False), 0, 1024,
                           False, XA_ATOM, &actualType, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands over items of format 32 as C longs, 8 bytes each on a 64-bit system, which is
        // what Atom is. Reading them as 32-bit integers would split each atom in two.
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        found = format == 32 && std::find(atoms, atoms + count, server) != atoms + count;
        XFree(data);
    }
    return found;
}

// Gives this one property without the fallback to WM_NAME that FindWindows has, so an empty result
// can also mean that only the older title is set.
std::string XServer::NetWmName(Window window)
{
    return TextProperty(display, window, "_NET_WM_NAME");
}

// The size without the border. On failure width and height keep the caller's values, which is why
// callers here set them to 0 first.
bool XServer::Size(Window window, int& width, int& height)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

int XServer::CountOverrideRedirectWindows()
{
    return static_cast<int>(OverrideRedirectWindows().size());
}

// Window managers leave override-redirect windows unframed, so they are found directly among the
// root's children, and no deeper look is needed.
std::vector<Window> XServer::OverrideRedirectWindows()
{
    std::vector<Window> found;
    for (const Window top : Children(display, DefaultRootWindow(display)))
    {
        XWindowAttributes attributes{};
        if (Viewable(display, top, &attributes) && attributes.override_redirect)
            found.push_back(top);
    }
    return found;
}

// Returns the first window that is not in known, takes button presses and has been painted, or 0
// if there is none yet; ClickForMenu calls it again and again until it finds one.
Window XServer::NewMenu(const std::vector<Window>& known)
{
    // Tooltips are override-redirect windows too, but take no mouse clicks; a list of one
    // item is not much higher than they are.
    for (const Window window : OverrideRedirectWindows())
    {
        if (std::find(known.begin(), known.end(), window) != known.end())
            continue;
        XWindowAttributes attributes{};
        // all_event_masks joins what every client has selected on the window, so it shows the
        // program's interest in clicks although this connection selected nothing.
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            (attributes.all_event_masks & ButtonPressMask) == 0)
            continue;
        int width = 0;
        int height = 0;
        if (!Size(window, width, height) || width <= 0 || height <= 0)
            continue;
        // A window just mapped may still be one flat colour. Two neighbouring pixels that differ
        // show that its content has been drawn; an image that could not be read is an empty list,
        // has no such pair, and leaves the window for the next look.
        const std::vector<long> pixels = Pixels(window, 0, 0, width, height);
        if (std::adjacent_find(pixels.begin(), pixels.end(), std::not_equal_to<>()) != pixels.end())
            return window;
    }
    return 0;
}

// The key goes to the window that has the keyboard focus; the window argument only decides where
// the pointer is put, in the middle and 4 pixels above the bottom edge. For a window of 800 x 600
// at (100, 50) that is (500, 646). The modifiers are pressed before the key and released after it,
// since a modifier left down in the server would change all later input.
void XServer::Key(Window window, const char* keysym, bool ctrl, bool shift)
{
    int originX = 0;
    int originY = 0;
    int width = 0;
    int height = 0;
    Origin(window, originX, originY);
    Size(window, width, height);
    const KeyCode control = XKeysymToKeycode(display, XStringToKeysym("Control_L"));
    const KeyCode shiftKey = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keysym));
    // One event per step: the server has processed it when XSync returns, and the pause lets the
    // program handle it before the next.
    const auto send = [&](auto&& event) {
        event();
        XSync(display, False);
        std::this_thread::sleep_for(30ms);
    };
    send([&] { XTestFakeMotionEvent(display, -1, originX + width / 2, originY + height - 4, CurrentTime); });
    if (ctrl)
        send([&] { XTestFakeKeyEvent(display, control, True, CurrentTime); });
    if (shift)
        send([&] { XTestFakeKeyEvent(display, shiftKey, True, CurrentTime); });
    // One press: a loaded machine may hold the test between the press and the release past the
    // server's repeat delay, and the server would add presses of its own.
    XKeyboardControl once{};
    // KBKey limits the change to this key; without it the mode would be set for the whole
    // keyboard. The setting lives in the server and is not put back here, so the key stays without
    // repeat after the call.
    once.key = key;
    once.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &once);
    send([&] { XTestFakeKeyEvent(display, key, True, CurrentTime); });
    send([&] { XTestFakeKeyEvent(display, key, False, CurrentTime); });
    if (shift)
        send([&] { XTestFakeKeyEvent(display, shiftKey, False, CurrentTime); });
    if (ctrl)
        send([&] { XTestFakeKeyEvent(display, control, False, CurrentTime); });
}

// Row by row, so the pixel at (column, row) is at index row * width + column. The mask keeps the
// 24 colour bits and drops the alpha byte of a 32-bit window. The rectangle must lie inside the
// window and on the screen, or the server refuses the image and the list is empty.
std::vector<long> XServer::Pixels(Window window, int x, int y, int width, int height)
{
    std::vector<long> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<long>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

// Empty unless the window sets both a minimum and a maximum size. A window with both and a fixed
// ratio gives, for example, "min 400x300 max 800x600 aspect 4:3"; a range of ratios adds " to "
// and the upper one. The ratios are compared number by number, so 4:3 and 8:6 print as a range.
std::string XServer::SizeHints(Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PMinSize) ||
        !(hints.flags & PMaxSize))
        return {};
    std::ostringstream text;
    text << "min " << hints.min_width << "x" << hints.min_height << " max " << hints.max_width << "x"
         << hints.max_height;
    if (hints.flags & PAspect)
    {
        text << " aspect " << hints.min_aspect.x << ":" << hints.min_aspect.y;
        if (hints.max_aspect.x != hints.min_aspect.x || hints.max_aspect.y != hints.min_aspect.y)
            text << " to " << hints.max_aspect.x << ":" << hints.max_aspect.y;
    }
    return text.str();
}

// When this returns the server has taken the request, but a window manager may handle it later or
// grant another size; a caller that needs the new size has to wait for it with Size.
void XServer::Resize(Window window, int width, int height)
{
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

// Asks the window manager, as a task bar would, by a _NET_WM_STATE message: 1 adds the states, 0
// removes them. Both directions travel in one message, so they change together. Without a window
// manager nothing happens, and the result has to be awaited with Maximised.
void XServer::Maximise(Window window, bool on)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 2; // a pager's request
    // The message names the window but is sent to the root with these masks, because the window
    // manager is the client that selects them there.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// True when both the vertical and the horizontal state are set; a window maximised in one
// direction counts 1 and gives false, as does a window without the property.
bool XServer::Maximised(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr)
        return false;
    const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    int found = 0;
    // A property of another format is not read at all: the loop ends before its first round, and
    // the data is still freed below.
    for (unsigned long i = 0; format == 32 && i < count; ++i)
        found +=
            reinterpret_cast<const Atom*>(data)[i] == vertical || reinterpret_cast<const Atom*>(data)[i] == horizontal;
    XFree(data);
    return found == 2;
}

// The masked pixel lies between 0 and 0xFFFFFF, so -1 for an image that could not be read cannot
// be mistaken for a colour.
long XServer::PixelAt(Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// The top left corner of the window's own content, inside any frame, in root coordinates. The
// input methods ask for it anew on each call, because the window may have moved since the last
// one.
bool XServer::Origin(Window window, int& x, int& y)
{
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

// Moves the pointer without a button, and waits longer than a click's steps do, so that the
// program can show its hover state before the caller looks.
void XServer::Hover(Window window, int x, int y)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(80ms);
}

// Colours must match exactly in their 24 bits, so blended pixels at the edge of a smoothed shape
// are not counted. 0 means that none matched, -1 that the image could not be read.
int XServer::CountPixels(Window window, int x, int y, int width, int height, std::initializer_list<long> colours)
{
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const long pixel = static_cast<long>(XGetPixel(image, column, row) & 0xFFFFFF);
            count += std::find(colours.begin(), colours.end(), pixel) != colours.end() ? 1 : 0;
        }
    XDestroyImage(image);
    return count;
}

void XServer::Move(Window window, int x, int y)
{
    XMoveWindow(display, window, x, y);
    XSync(display, False);
}

// A key pressed with down true stays down in the server until it is released with down false, and
// meanwhile affects all other input; calls must come in pairs.
void XServer::HoldKey(const char* keysym, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(keysym)), down ? True : False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
}

// May also be None (0) or PointerRoot, neither of which is a real window; HasFocus stops at both.
Window XServer::FocusedWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// Climbs from the focused window to the root, because a toolkit may give the focus to a child of
// its main window. With the focus on a child of the window asked about, the first round compares
// the child, the second its parent, and that one matches.
bool XServer::HasFocus(Window window)
{
    const Window root = DefaultRootWindow(display);
    for (Window at = FocusedWindow(); at != 0 && at != PointerRoot && at != root;)
    {
        if (at == window)
            return true;
        Window parent = 0;
        Window top = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, at, &top, &parent, &children, &count))
            return false;
        // Only the parent is of use here, but XQueryTree also allocates the list of children,
        // which must be freed in each round.
        if (children != nullptr)
            XFree(children);
        at = parent;
    }
    return false;
}

// The known windows must be listed before the call, or a popup already open could be taken for the
// new menu. Each click is followed by a wait of up to 10 seconds, so a menu that opens on the
// press is given up after about 30 seconds and any other after one click. Returns 0 if no menu
// came.
Window XServer::ClickForMenu(Window window, int x, int y, const std::vector<Window>& known, MenuOpensOn opensOn)
{
    Window menu = 0;
    const int attempts = opensOn == MenuOpensOn::Press ? 3 : 1;
    for (int attempt = 0; attempt < attempts && menu == 0; ++attempt)
    {
        Click(window, x, y);
        WaitUntil([&] { return (menu = NewMenu(known)) != 0; }, 10s);
    }
    return menu;
}

// A drag of no steps: the pointer moves to the point, and the button goes down and up there with
// Drag's pauses in between.
void XServer::Click(Window window, int x, int y)
{
    Drag(window, x, y, x, y, 0);
}

// Sends the window manager the request a task bar sends, so the program is asked to close and can
// still answer, for instance with a question about unsaved work. It needs a running window manager
// and does not wait for the window to go.
void XServer::AskToClose(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or a task bar
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// The button is X's number: 1 left, 2 middle, 3 right. The pause before the press lets the program
// notice the pointer, the one after it lets it see the button held.
void XServer::ClickWith(Window window, int x, int y, unsigned int button)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

// The two clicks follow each other after about 20 ms, well within the usual double-click time;
// with the 50 ms pauses of a single click a loaded machine would come closer to that limit.
void XServer::DoubleClick(Window window, int x, int y)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(20ms);
    }
}

void XServer::RightClick(Window window, int x, int y)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    const auto send = [&](auto&& event) {
        event();
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
    };
    send([&] { XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime); });
    send([&] { XTestFakeButtonEvent(display, 3, True, CurrentTime); });
    send([&] { XTestFakeButtonEvent(display, 3, False, CurrentTime); });
}

// Positive notches turn the wheel up, negative ones down; -3 sends three clicks of button 5. With
// 0 the pointer still moves to the point, but nothing is turned.
void XServer::Wheel(Window window, int x, int y, int notches)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    const auto send = [&](auto&& event) {
        event();
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
    };
    send([&] { XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime); });
    // X reports a notch of the wheel as a click of button 4 (up) or 5 (down).
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i)
    {
        send([&] { XTestFakeButtonEvent(display, button, True, CurrentTime); });
        send([&] { XTestFakeButtonEvent(display, button, False, CurrentTime); });
    }
}

// Plays a wheel that turns at the moment the pointer arrives. The pointer first rests at the from
// point, so that the program has seen it there, then goes to (x, y) with the first notch right
// behind it. With oneFlush all notches leave together with that motion; otherwise each notch is
// synced on its own and followed by a pause.
void XServer::WheelOnArrival(Window window, int fromX, int fromY, int x, int y, int notches, bool oneFlush)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    XTestFakeMotionEvent(display, -1, originX + fromX, originY + fromY, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(100ms);
    // No XSync after this motion: waiting here would let the program handle the arrival before the
    // wheel, which is the case Wheel covers.
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        if (!oneFlush)
        {
            XSync(display, False);
            std::this_thread::sleep_for(50ms);
        }
    }
    XSync(display, False);
}

// Press, release and the motion away go out together after the pointer has settled, so the program
// may handle the click when the pointer is already at the off point. A pause between them would
// turn this into an ordinary click.
void XServer::TapAndLeave(Window window, int x, int y, int offX, int offY)
{
    Hover(window, x, y);
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XTestFakeMotionEvent(display, -1, originX + offX, originY + offY, CurrentTime);
    XSync(display, False);
}

// Moves with button 1 held, in equal steps, then calls whileHeld, if there is one, at the end of
// the way, and releases the button after it returns. With steps 0 the pointer stays at the from
// point and the to point is not used.
void XServer::Drag(Window window, int fromX, int fromY, int toX, int toY, int steps,
                   const std::function<void()>& whileHeld)
{
    int originX = 0;
    int originY = 0;
    Origin(window, originX, originY);
    const auto send = [&](auto&& event) {
        event();
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
    };
    send([&] { XTestFakeMotionEvent(display, -1, originX + fromX, originY + fromY, CurrentTime); });
    send([&] { XTestFakeButtonEvent(display, 1, True, CurrentTime); });
    for (int i = 1; i <= steps; ++i)
        send([&] {
            // Multiplying before dividing rounds each point once and makes the last one exact.
            // From 10 to 25 in 4 steps x takes the values 13, 17, 21 and 25.
            XTestFakeMotionEvent(display, -1, originX + fromX + (toX - fromX) * i / steps,
                                 originY + fromY + (toY - fromY) * i / steps, CurrentTime);
        });
    if (whileHeld)
        whileHeld();
    send([&] { XTestFakeButtonEvent(display, 1, False, CurrentTime); });
}

// Whether a window manager runs on the display: _NET_SUPPORTING_WM_CHECK of the root names a
// window that exists.
bool WindowManagerRuns(const std::string& displayName)
{
    // An empty name means $DISPLAY. A display that cannot be opened yet counts as one without a
    // manager, so the caller can simply ask again.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool runs =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1;
    // Xlib can hand back memory even for a property without items, so it is freed whatever the
    // test above said.
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return runs;
}

// Returns the first line made of digits alone: "starting\n12\n" gives "12". A last line without
// its newline is passed over, because its writer may not be done: "12" could still become "120".
// Empty if there is no such line yet.
std::string DisplayNumberInLog(const std::string& log)
{
    size_t begin = 0;
    while (begin < log.size())
    {
        const size_t end = log.find('\n', begin);
        if (end == std::string::npos)
            break;
        const std::string line = log.substr(begin, end - begin);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return line;
        begin = end + 1;
    }
    return std::string();
}

namespace
{

// Whether the window manager takes in a window mapped now: a probe of the test's own is framed
// (its parent is no longer the root). Openbox names its check window early in its start, before
// its loop runs, and what it reads of its connection meanwhile (a window's map and configure
// requests) waits in a queue of its own that its loop does not look at: it handles them only
// once another event comes, which on a test's quiet display may be never. Each look here that
// finds the probe unframed asks to move it, an event that wakes the manager; once the probe is
// framed that queue has been read through, and a window mapped after it is taken in at once.
bool ManagerTakesWindows(const std::string& displayName, std::chrono::milliseconds limit)
{
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    // The value mask is 0, so the attributes are not read and the probe is an ordinary window, not
    // an override-redirect one, which a manager would leave unframed.
    const Window probe =
        XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &attributes);
    XMapWindow(display, probe);
    XSync(display, False);
    const bool framed = WaitUntil(
        [&] {
            Window top = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const bool known = XQueryTree(display, probe, &top, &parent, &children, &count) != 0;
            if (children != nullptr)
                XFree(children);
            // Until the manager frames it, the probe's parent is the root. A failed query proves
            // nothing and leads to another move and another look.
            if (known && parent != root)
                return true;
            XMoveWindow(display, probe, 0, 0);
            XSync(display, False);
            return false;
        },
        limit);
    // The sync makes sure the probe is destroyed in the server before this returns, so that it is
    // not among the windows a test looks up next.
    XDestroyWindow(display, probe);
    XSync(display, False);
    XCloseDisplay(display);
    return framed;
}

} // namespace

// Returns the running openbox once it frames new windows, or null if it did not get that far. The
// limit holds for each of the two waits, so the call can take about twice as long. displayName
// tells the checks where to look and is not passed on: the command consists of the program and the
// arguments alone.
std::unique_ptr<Child> StartWindowManager(const std::string& log, const std::string& displayName,
                                          std::chrono::milliseconds limit, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"/usr/bin/openbox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::unique_ptr<Child> manager;
    const bool runs = WaitUntil(
        [&] {
            // WaitFor gives -1 while the child runs. One that has ended before a manager was seen,
            // for instance because the display was not ready, is replaced by a new start on the
            // next look.
            if (manager == nullptr || manager->WaitFor(std::chrono::milliseconds(0)) != -1)
                manager = std::make_unique<Child>(command, log);
            return WindowManagerRuns(displayName);
        },
        limit);
    // The check window alone is not enough, since it appears before the manager handles windows;
    // the probe is tried only once that first sign is there.
    if (!runs || !ManagerTakesWindows(displayName, limit))
        manager.reset();
    return manager;
}

// Types into whatever has the focus. It stops with false at the first character no key gives, such
// as a line feed, and what came before has then already been typed.
bool XServer::TypeText(const std::string& text)
{
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char c : text)
    {
        // For Latin-1 characters the keysym equals the character code. Going through unsigned char
        // keeps a code above 127 as it is, 0xE9 for example, where a signed char would become a
        // huge number.
        const auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode key = XKeysymToKeycode(display, symbol);
        if (key == 0)
            return false;
        // Compares with what the key gives without modifiers: "A" sits on the key that gives "a",
        // so it needs Shift, while "a" itself does not.
        const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
        // The typing pace: a key every 15 ms, as a fast typist; not a wait for a result.
        std::this_thread::sleep_for(15ms);
    }
    return true;
}

} // namespace ProgramSupport
