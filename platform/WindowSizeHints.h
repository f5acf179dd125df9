#pragma once

#include <string>

#include "platform/DesktopWindows.h"

// The window manager's size hints of one of our own top-level windows. JUCE sets the fixed
// size of a window that may not be resized, then overwrites the hints with position and size
// alone whenever the window moves or changes size, so a program re-applies them afterwards.
namespace Tarvel::Platform
{

// Tells the window manager that the window keeps exactly this size (minimum = maximum).
// False when there is no display or the window is gone. Message thread of the caller's
// toolkit; opens a connection of its own on first use.
bool SetFixedWindowSize(WindowId window, int width, int height);

} // namespace Tarvel::Platform
