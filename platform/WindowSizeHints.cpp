#include "WindowSizeHints.h"

#include <mutex>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Tarvel::Platform
{

namespace
{

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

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
    if (!opened)
    {
        opened = true;
        display = XOpenDisplay(nullptr);
    }
    return display;
}

} // namespace

bool SetWindowName(WindowId window, const std::string& title)
{
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0)
        return false;
    auto* previous = XSetErrorHandler(IgnoreError);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* text = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(display, window, XInternAtom(display, property, False), utf8, 8, PropModeReplace, text, length);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return exists;
}

bool SetFixedWindowSize(WindowId window, int width, int height)
{
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0 || width <= 0 || height <= 0)
        return false;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;
    long supplied = 0;
    auto* previous = XSetErrorHandler(IgnoreError);
    // Keep what JUCE said about the position.
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags &= ~(PAspect | PResizeInc | PBaseSize);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XSync(display, False);
    XSetErrorHandler(previous);
    XFree(hints);
    return true;
}

bool SetWindowSizeRange(WindowId window, const WindowSizeRange& range)
{
    std::lock_guard<std::mutex> lock(ConnectionMutex());
    Display* display = Connection();
    if (display == nullptr || window == 0 || range.minWidth <= 0 || range.minHeight <= 0 ||
        range.maxWidth < range.minWidth || range.maxHeight < range.minHeight)
        return false;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;
    long supplied = 0;
    auto* previous = XSetErrorHandler(IgnoreError);
    // Keep what JUCE said about the position.
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags &= ~(PAspect | PResizeInc | PBaseSize);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = range.minWidth;
    hints->min_height = range.minHeight;
    hints->max_width = range.maxWidth;
    hints->max_height = range.maxHeight;
    if (range.aspectWidth > 0 && range.aspectHeight > 0)
    {
        hints->flags |= PAspect;
        hints->min_aspect.x = hints->max_aspect.x = range.aspectWidth;
        hints->min_aspect.y = hints->max_aspect.y = range.aspectHeight;
    }
    XSetWMNormalHints(display, window, hints);
    XSync(display, False);
    XSetErrorHandler(previous);
    XFree(hints);
    return true;
}

} // namespace Tarvel::Platform
