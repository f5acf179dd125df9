// Kept apart from the JUCE sources: GLX's headers bring the system's GL declarations, which
// JUCE's own OpenGL header does not coexist with.
#include <GL/glx.h>

#include <X11/Xlib.h>

namespace ViewGL
{

// Resizes the window of the current GLX drawable on the X server at once, from the thread whose
// context is current, as a window manager or the window's own request may resize it between
// the driver's look at the drawable and the frame's.
void ResizeCurrentDrawable(int width, int height)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return;
    XLockDisplay(display);
    XResizeWindow(display, static_cast<Window>(drawable), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    XUnlockDisplay(display);
}

} // namespace ViewGL
