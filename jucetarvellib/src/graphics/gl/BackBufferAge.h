#pragma once

namespace Tarvel::JuceTarvelLib
{

// How many frames old the content of the current GLX drawable's back buffer is: 1 when it
// holds the frame shown last, 2 the one before, and so on; 0 when its content is undefined or
// the system cannot tell (no GLX_EXT_buffer_age). Call it on the thread whose OpenGL context
// is current, before drawing the frame.
int QueryBackBufferAge();
// The current GLX drawable's size in pixels; false without one.
bool QueryDrawableSize(int& width, int& height);

} // namespace Tarvel::JuceTarvelLib
