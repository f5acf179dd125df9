#pragma once

// A broken connection to the X server (a logout, a restarted XWayland, an Xvfb that ended)
// ends the program at once and cleanly. Xlib's own handler calls exit(), which runs the exit
// handlers and static destructors while the program's threads still use what they destroy.
namespace Tarvel::Platform
{

// Sets the process's Xlib I/O error handler. On a lost connection it writes
// "<program>: the connection to the X display was lost; ending" to stderr, calls keep (which
// writes what the program must not lose; it may be null) on the thread that met the loss,
// and ends the process with status 1 without exit handlers. Call as soon as the toolkit has
// opened its display, since the toolkit sets a handler of its own then (JUCE's desktop opens it
// as it is made: juce::Desktop::getInstance(), and sets it nowhere else).
void EndOnLostDisplay(const char* program, void (*keep)());

} // namespace Tarvel::Platform
