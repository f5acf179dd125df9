#pragma once

#include <string>

namespace Tarvel::JuceTarvelLib
{

// The frame-buffer wishes a context is made with: JUCE's own first choice adds multisampling to
// them and falls back to them alone.
struct GlxFrameBufferWish
{
    int colourBits = 8;
    int alphaBits = 8;
    int depthBits = 16;
    int stencilBits = 1;
};

// Why the X server of this connection (an Xlib Display*) cannot take an OpenGL context with such
// a frame buffer: no GLX extension (VNC and remote-desktop servers may offer none), or no
// double-buffered RGBA frame-buffer configuration with a visual. Empty when it can. JUCE makes its
// context without asking and crashes on its render thread where there is none. Call it with the
// connection locked, as JUCE locks it.
std::string WhyNoGlxContext(void* display, const GlxFrameBufferWish& wish);

} // namespace Tarvel::JuceTarvelLib
