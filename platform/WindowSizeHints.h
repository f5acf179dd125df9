#pragma once

#include <string>

#include "platform/DesktopWindows.h"

// What the window manager is told about one of our own top-level windows: its size hints and
// its name. JUCE sets the fixed size of a window that may not be resized, then overwrites the
// hints with position and size alone whenever the window moves or changes size, so a program
// re-applies them afterwards. JUCE names a window with WM_NAME only, while desktop tools look
// windows up by their UTF-8 _NET_WM_NAME.
namespace Tarvel::Platform
{

// Tells the window manager that the window keeps exactly this size (minimum = maximum).
// False when there is no display or the window is gone. Message thread of the caller's
// toolkit; opens a connection of its own on first use.
bool SetFixedWindowSize(WindowId window, int width, int height);

// Sets the window's _NET_WM_NAME and _NET_WM_ICON_NAME (UTF-8) to title. False when there is
// no display or the window is gone. Same thread rules as SetFixedWindowSize.
bool SetWindowName(WindowId window, const std::string& title);

} // namespace Tarvel::Platform
