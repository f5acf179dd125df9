#pragma once

// The console window's icon (_NET_WM_ICON) at the sizes task switchers and title bars draw,
// each drawn from the desktop's icon file at its own size: one image scaled down comes out
// blurred.
//
// Threads: any; the images are drawn offscreen, in software, from shapes alone: the icon has no
// text, whose typefaces would come from JUCE's list of faces, made on the thread that asks first.

#include <vector>

#include "platform/WindowSizeHints.h"

namespace Tarvel::Baltaro
{

// 16, 32, 48, 64 and 128 pixels square; empty where the icon does not draw. The images drawn
// ahead are taken when there are: the first call after MakeWindowIconImagesAhead waits for them.
std::vector<Platform::WindowIconImage> WindowIconImages();

// Starts drawing the images on a thread of its own, so that the window's start goes on
// meanwhile; without a thread, WindowIconImages draws them itself.
void MakeWindowIconImagesAhead();
// Waits for the end of a drawing started ahead that was not taken: JUCE's shutdown deletes
// what it draws with. The program's quit calls it.
void EndWindowIconImagesAhead();

} // namespace Tarvel::Baltaro
