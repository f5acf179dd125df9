#pragma once

#include <string>

namespace Tarvel::JuceTarvelLib
{

// How many frames old the content of the current GLX drawable's back buffer is: 1 when it
// holds the frame shown last, 2 the one before, and so on; 0 when its content is undefined or
// the system cannot tell (no GLX_EXT_buffer_age). Mesa's software rasterizers copy the back
// buffer to the window on a swap and keep it without reporting its age: there it is 1. Call
// it on the thread whose OpenGL context is current, before drawing the frame.
int QueryBackBufferAge();
// The current GLX drawable's size in pixels; false without one.
bool QueryDrawableSize(int& width, int& height);
// Mesa's renderers that draw with the processor (GL_RENDERER text).
bool IsSoftwareRasterizer(const std::string& renderer);

} // namespace Tarvel::JuceTarvelLib
