/*
 * Describes a top-level window to the window manager through X11 properties, and reads its
 * maximised state back. Each writer has two paths: given the toolkit's display, it queues the
 * property there, flushes and answers true without learning whether the window exists; otherwise
 * it uses one connection shared by these calls. That second path holds ConnectionMutex throughout,
 * installs IgnoreError, writes, asks for the window's attributes to learn whether it exists,
 * syncs, and only then restores the handler. The order matters because X errors arrive later than
 * the requests that cause them.
 */
#include "WindowSizeHints.h"
#include "WindowSizeHintsX11.h"

#include <cstring>
#include <mutex>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Tarvel::Platform
{

void FillSizeHints(XSizeHints& hints, const WindowSizeRange& range)
{
    // Cleared first because hints may hold what was read from the window: an aspect ratio set
    // earlier would otherwise outlive a range that gives none.
    hints.flags &= ~(PAspect | PResizeInc | PBaseSize);
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = range.minWidth;
    hints.min_height = range.minHeight;
    hints.max_width = range.maxWidth;
    hints.max_height = range.maxHeight;
    if (range.aspectWidth > 0 && range.aspectHeight > 0)
    {
        hints.flags |= PAspect;
        // A max ratio counts only with both parts above 0. 4:3 without one puts 4:3 at both ends,
        // which fixes the shape; 4:3 with a max of 16:9 allows the shapes between.
        const bool ranged = range.maxAspectWidth > 0 && range.maxAspectHeight > 0;
        hints.min_aspect.x = range.aspectWidth;
        hints.min_aspect.y = range.aspectHeight;
        hints.max_aspect.x = ranged ? range.maxAspectWidth : range.aspectWidth;
        hints.max_aspect.y = ranged ? range.maxAspectHeight : range.aspectHeight;
    }
}

namespace
{

// Xlib's default handler ends the process on a protocol error such as BadWindow. With this one in
// place, a window destroyed meanwhile only makes the call answer false.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Guards the handler swap as well as the connection. Xlib has one error handler for the whole
// process, so two interleaved swaps could save IgnoreError as the previous handler and leave it
// installed.
std::mutex& ConnectionMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The connection of these calls, opened on first use; the caller holds ConnectionMutex.
Display* Connection()
{
    static Display* display = nullptr;
    static bool opened = false;
    // Kept apart from display so that a failed open is remembered too: later calls get nullptr at
    // once instead of trying the server again.
    if (!opened)
    {
        opened = true;
        display = XOpenDisplay(nullptr);
    }
    return display;
}

} // namespace

namespace
{

// Only queues the requests; the caller flushes or syncs. The length is in bytes, not characters,
// as format 8 requires: a title of one "é" in UTF-8 has length 2.
void WriteName(Display* display, WindowId window, const std::string& title)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* text = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(display, window, XInternAtom(display, property, False), utf8, 8, PropModeReplace, text, length);
    // The machine the window's program runs on, which tells desktop tools (and the window
    // manager, with JUCE's _NET_WM_PID) whose process the window is.
    char host[256] = {};
    // The last byte is held back, so the zeroed buffer stays terminated for strlen even when a
    // long name is cut.
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != 0)
        XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), static_cast<int>(strlen(host)));
}

} // namespace

bool SetWindowName(WindowId window, const std::string& title, void* toolkitDisplay)
{
    if (toolkitDisplay != nullptr)
    {
        if (window == 0)
            return false;
        WriteName(static_cast<Display*>(toolkitDisplay), window, title);
        XFlush(static_cast<Display*>(toolkitDisplay));
        return true;
    }
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0)
        return false;
    auto* previous = XSetErrorHandler(IgnoreError);
    WriteName(display, window, title);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    // Brings in the errors of the requests above while IgnoreError still stands; restored earlier,
    // the previous handler could get them.
    XSync(display, False);
    XSetErrorHandler(previous);
    return exists;
}

// Lays the images end to end as width, height, then pixels, so a 16 pixel image takes 2 + 256 =
// 258 entries. Images that fail the check are skipped; when none is left, nothing is written and
// the answer is false.
bool SetWindowIcon(WindowId window, const std::vector<WindowIconImage>& images, void* toolkitDisplay)
{
    // The property's CARDINALs are longs to Xlib, whatever their 32 bits on the wire.
    std::vector<unsigned long> data;
    for (const WindowIconImage& image : images)
    {
        // The sign is tested before the casts, since a negative size would become a huge size_t.
        // Multiplying as size_t keeps a large side from overflowing int.
        if (image.size <= 0 || image.pixels.size() != static_cast<size_t>(image.size) * static_cast<size_t>(image.size))
            continue;
        data.push_back(static_cast<unsigned long>(image.size));
        data.push_back(static_cast<unsigned long>(image.size));
        data.insert(data.end(), image.pixels.begin(), image.pixels.end());
    }
    const auto write = [&](Display* display) {
        // For format 32 the count is in elements, not bytes, and Xlib reads each element as a
        // long.
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    };
    if (toolkitDisplay != nullptr)
    {
        if (window == 0 || data.empty())
            return false;
        write(static_cast<Display*>(toolkitDisplay));
        XFlush(static_cast<Display*>(toolkitDisplay));
        return true;
    }
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0 || data.empty())
        return false;
    auto* previous = XSetErrorHandler(IgnoreError);
    write(display);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return exists;
}

namespace
{

// Refuses a minimum below 1 or a maximum below its minimum before anything is sent; equal ones
// pass, which is how a window of one size is asked for.
bool WriteSizes(WindowId window, const WindowSizeRange& range, void* toolkitDisplay)
{
    if (window == 0 || range.minWidth <= 0 || range.minHeight <= 0 || range.maxWidth < range.minWidth ||
        range.maxHeight < range.minHeight)
        return false;
    if (toolkitDisplay != nullptr)
    {
        auto* display = static_cast<Display*>(toolkitDisplay);
        // Starts from zero, so the property written here carries no position: it replaces whatever
        // hints the window had.
        XSizeHints hints{};
        FillSizeHints(hints, range);
        XSetWMNormalHints(display, window, &hints);
        XFlush(display);
        return true;
    }
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr)
        return false;
    // Xlib returns the structure zeroed, so a window without hints yet starts with no flags set.
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;
    long supplied = 0;
    auto* previous = XSetErrorHandler(IgnoreError);
    // Keep what the toolkit said about the position.
    XGetWMNormalHints(display, window, hints, &supplied);
    FillSizeHints(*hints, range);
    XSetWMNormalHints(display, window, hints);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    XFree(hints);
    return exists;
}

} // namespace

bool SetWindowSizeRange(WindowId window, const WindowSizeRange& range, void* display)
{
    return WriteSizes(window, range, display);
}

bool AllowResizeAndMaximise(WindowId window, void* toolkitDisplay)
{
    if (window == 0)
        return false;
    // flags, functions, decorations, input mode, status (the Motif window manager's layout).
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kResize = 2, kMove = 4, kMinimise = 8, kMaximise = 16, kClose = 32;
    constexpr long kBorder = 2, kResizeHandles = 4, kTitle = 8, kMenu = 16, kMinimiseButton = 32, kMaximiseButton = 64;
    // The flags add up to 3, marking functions (62) and decorations (126) as given; the last two
    // fields stay unmarked. Bit 1 is left clear in both masks, because in Motif it means "all" and
    // turns the other bits into exceptions.
    const long hints[5] = {kFunctions | kDecorations, kResize | kMove | kMinimise | kMaximise | kClose,
                           kBorder | kResizeHandles | kTitle | kMenu | kMinimiseButton | kMaximiseButton, 0, 0};
    const auto write = [&](Display* display) {
        const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    };
    if (toolkitDisplay != nullptr)
    {
        // XInternAtom of an atom the toolkit has already made is answered from Xlib's cache.
        write(static_cast<Display*>(toolkitDisplay));
        XFlush(static_cast<Display*>(toolkitDisplay));
        return true;
    }
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr)
        return false;
    auto* previous = XSetErrorHandler(IgnoreError);
    write(display);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return exists;
}

// Maximised in one direction alone counts as well. No display, window 0, a failed read and a
// missing property all answer false.
bool IsWindowMaximised(WindowId window)
{
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    auto* previous = XSetErrorHandler(IgnoreError);
    // Reads at most 64 atoms; states past those would not be seen.
    const bool read = XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                                         &data) == Success;
    XSync(display, False);
    XSetErrorHandler(previous);
    bool maximised = false;
    // The type and format must match before the bytes are taken as atoms: format 32 data comes
    // back from Xlib as an array of longs, the size of Atom.
    if (read && data != nullptr && type == XA_ATOM && format == 32)
    {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            maximised = maximised || atoms[i] == vertical || atoms[i] == horizontal;
    }
    // Outside the check above, since Xlib can hand back a buffer that holds no usable atoms.
    if (data != nullptr)
        XFree(data);
    return maximised;
}

} // namespace Tarvel::Platform
