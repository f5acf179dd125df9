#pragma once

#include <string>

#include "platform/DesktopWindows.h"

// What the window manager is told about one of our own top-level windows: its size hints
// (WM_NORMAL_HINTS) and its name. JUCE sets the fixed size of a window that may not be resized,
// then overwrites the hints with position and size alone whenever the window moves or changes
// size, so a program re-applies them afterwards. JUCE names a window with WM_NAME only, while desktop tools look
// windows up by their UTF-8 _NET_WM_NAME.
namespace Tarvel::Platform
{

// Tells the window manager that the window keeps exactly this size (minimum = maximum).
// False when there is no display or the window is gone. Message thread of the caller's
// toolkit; opens a connection of its own on first use.
bool SetFixedWindowSize(WindowId window, int width, int height);

// The sizes a window takes, in the screen's pixels: from min to max, at the aspect ratio
// aspectWidth : aspectHeight where one is given (> 0). Same rules as SetFixedWindowSize.
struct WindowSizeRange
{
    int minWidth = 0, minHeight = 0;
    int maxWidth = 0, maxHeight = 0;
    int aspectWidth = 0, aspectHeight = 0;
};
bool SetWindowSizeRange(WindowId window, const WindowSizeRange& range);

// Sets the window's _NET_WM_NAME and _NET_WM_ICON_NAME (UTF-8) to title. False when there is
// no display or the window is gone. Same thread rules as SetFixedWindowSize.
bool SetWindowName(WindowId window, const std::string& title);

} // namespace Tarvel::Platform
