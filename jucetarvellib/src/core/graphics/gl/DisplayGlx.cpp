// Kept apart from the JUCE sources: GLX's headers bring the system's GL declarations, which
// JUCE's own OpenGL header does not coexist with.
#include "core/graphics/gl/DisplayGlx.h"

#include <GL/glx.h>

namespace Tarvel::JuceTarvelLib
{

std::string WhyNoGlxContext(void* connection, const GlxFrameBufferWish& wish)
{
    auto* display = static_cast<Display*>(connection);
    if (display == nullptr)
        return "no X display";
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return "the X server has no GLX";
    // The attributes JUCE asks for when its multisampled wish is refused.
    const int attributes[] = {GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_RED_SIZE,
                              wish.colourBits,
                              GLX_GREEN_SIZE,
                              wish.colourBits,
                              GLX_BLUE_SIZE,
                              wish.colourBits,
                              GLX_ALPHA_SIZE,
                              wish.alphaBits,
                              GLX_DEPTH_SIZE,
                              wish.depthBits,
                              GLX_STENCIL_SIZE,
                              wish.stencilBits,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count <= 0)
    {
        if (configs != nullptr)
            XFree(configs);
        return "GLX offers no frame-buffer configuration for the window";
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
    XFree(configs);
    if (visual == nullptr)
        return "GLX offers no visual for the window";
    XFree(visual);
    return {};
}

} // namespace Tarvel::JuceTarvelLib
