// Kept apart from the JUCE sources: GLX's headers bring the system's GL declarations, which
// JUCE's own OpenGL header does not coexist with.
#include "core/graphics/gl/BackBufferAge.h"

#include <cstring>

#include <GL/glx.h>

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The display lock that JUCE holds around each of its own X calls, on the render thread as on
// the message thread. A query made without it can take in, while it waits for its reply, the
// error of a request that another thread sent and that thread's lock: that thread, holding
// the lock while it waits for its own reply, then waits for this one and this one for it.
class DisplayLock
{
public:
    explicit DisplayLock(Display* display)
        : m_display(display)
    {
        XLockDisplay(m_display);
    }
    ~DisplayLock() { XUnlockDisplay(m_display); }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    Display* m_display;
};

bool HasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

} // namespace

int QueryBackBufferAge()
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return 0;
    const DisplayLock lock(display);
    // Asked once per display: querying an attribute the server does not know is an X error.
    thread_local Display* checked = nullptr;
    thread_local bool supported = false;
    if (checked != display)
    {
        checked = display;
        supported = HasExtension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_EXT_buffer_age");
    }
    unsigned int age = 0;
    if (supported)
        glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
    if (age != 0)
        return static_cast<int>(age);
    // The renderer is asked once per context.
    thread_local GLXContext rendererChecked = nullptr;
    thread_local bool keptByRasterizer = false;
    if (const GLXContext context = glXGetCurrentContext(); context != rendererChecked)
    {
        rendererChecked = context;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        keptByRasterizer = renderer != nullptr && IsSoftwareRasterizer(renderer);
    }
    return keptByRasterizer ? 1 : 0;
}

bool IsSoftwareRasterizer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.rfind(name, 0) == 0)
            return true;
    return false;
}

bool QueryDrawableSize(int& width, int& height)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return false;
    const DisplayLock lock(display);
    unsigned int w = 0;
    unsigned int h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace Tarvel::JuceTarvelLib
