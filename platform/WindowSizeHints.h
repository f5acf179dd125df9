#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DesktopWindows.h"

// What the window manager is told about one of our own top-level windows: its size hints
// (WM_NORMAL_HINTS), its Motif hints and its name. JUCE writes the hints with position and size
// alone whenever it sets a window's bounds (jucetarvellib/x11/JuceSizeHints puts the sizes into
// those writes). JUCE names a window with WM_NAME only, while desktop tools look windows up by
// their UTF-8 _NET_WM_NAME.
namespace Tarvel::Platform
{

// The sizes a window takes, in the screen's pixels: from min to max, at an aspect ratio from
// aspectWidth : aspectHeight to maxAspectWidth : maxAspectHeight where one is given (> 0; the
// one ratio alone without a max). min = max for a window of one size.
// False when there is no display or the window is gone. Message thread of the caller's
// toolkit; opens a connection of its own on first use.
//
// Given display (an Xlib Display*), the hints go out on that connection instead: the one the
// window's toolkit writes its own hints on, so that the server takes them in the order they
// were made (hints written on a second connection can overtake what the toolkit still holds
// in its output buffer, and be overwritten by it). Nothing is read on it, since a reply would
// take the toolkit's events into a queue it does not watch: the hints are written whole
// (sizes and aspect only) and flushed, and the result says only whether they were sent. The
// caller holds the toolkit's lock of that display where it has one.
struct WindowSizeRange
{
    int minWidth = 0, minHeight = 0;
    int maxWidth = 0, maxHeight = 0;
    int aspectWidth = 0, aspectHeight = 0;
    int maxAspectWidth = 0, maxAspectHeight = 0;
};
bool SetWindowSizeRange(WindowId window, const WindowSizeRange& range, void* display = nullptr);

// Tells the window manager (_MOTIF_WM_HINTS) that the window may be moved, resized, maximised,
// minimised and closed, with a frame to drag, a title bar and its menu and buttons: the sizes
// it takes are still those of its size hints. A toolkit's window that may not be resized says
// otherwise, and a window manager then refuses a maximise. Same rules as SetWindowSizeRange.
bool AllowResizeAndMaximise(WindowId window, void* display = nullptr);

// Whether the window manager has the window maximised (_NET_WM_STATE), as the server has it
// now: one round trip on the connection of these calls. False without a display.
bool IsWindowMaximised(WindowId window);

// Sets the window's _NET_WM_NAME and _NET_WM_ICON_NAME (UTF-8) to title. False when there is
// no display or the window is gone. Same thread rules as SetWindowSizeRange; given display, the
// name goes out on it as AllowResizeAndMaximise's hints do, and true says only that it was sent
// (an atom the connection does not hold yet, on a server that never had it, is asked).
bool SetWindowName(WindowId window, const std::string& title, void* display = nullptr);

// One image of a window's icon: its side in pixels and its pixels, row by row, each 0xAARRGGBB.
struct WindowIconImage
{
    int size = 0;
    std::vector<uint32_t> pixels;
};
// Sets the window's _NET_WM_ICON to these images, each at its size (task switchers and title
// bars take the one nearest the size they draw, rather than scaling one down). False when
// there is no display, no image or the window is gone. Same rules as SetWindowName.
bool SetWindowIcon(WindowId window, const std::vector<WindowIconImage>& images, void* display = nullptr);

} // namespace Tarvel::Platform
