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

} // namespace

bool SetFixedWindowSize(WindowId window, int width, int height)
{
    static std::mutex mutex;
    static Display* display = nullptr;
    static bool opened = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
    {
        opened = true;
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr || window == 0 || width <= 0 || height <= 0)
        return false;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;
    long supplied = 0;
    auto* previous = XSetErrorHandler(IgnoreError);
    // Keep what JUCE said about the position.
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XSync(display, False);
    XSetErrorHandler(previous);
    XFree(hints);
    return true;
}

} // namespace Tarvel::Platform
