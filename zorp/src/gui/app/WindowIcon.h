#pragma once

// The console window's icon (_NET_WM_ICON) at the sizes task switchers and title bars draw,
// each drawn from the desktop's icon file at its own size: one image scaled down comes out
// blurred.
//
// Thread: message thread (JUCE's graphics).

#include <vector>

#include "platform/WindowSizeHints.h"

namespace Tarvel::Baltaro
{

// 16, 32, 48, 64 and 128 pixels square; empty where the icon does not draw.
std::vector<Platform::WindowIconImage> WindowIconImages();

} // namespace Tarvel::Baltaro
