#pragma once

// The sizes of a WindowSizeRange as Xlib size hints, for code that writes a window's hints
// itself on its toolkit's connection (jucetarvellib/x11/JuceSizeHints merges them into JUCE's
// writes). Xlib's header comes with it: include it only where Xlib is used already.
#include <X11/Xutil.h>

#include "platform/WindowSizeHints.h"

namespace Tarvel::Platform
{

// Min and max sizes, and the aspect ratio where the range gives one; the other flags the
// hints carry (position, size) stay as they are, and increments and base size go.
void FillSizeHints(XSizeHints& hints, const WindowSizeRange& range);

} // namespace Tarvel::Platform
