#pragma once

// The one rule for the console window's size, scale, place and size hints, whatever asks for
// them: the start, a scale change, a work area or screen that changes, a size key, the window
// manager's configure (a move onto another monitor). A function of the monitor the window is
// on (its work area, in the screen's pixels), the window manager's frame, the window's sizes,
// the size asked and the scale the window is at; everything in the screen's pixels but the
// sizes, which are in the interface's units (its pixels at 1x).
//
// Thread: any; no state.

#include <cstddef>
#include <vector>

#include "platform/WindowSizeHints.h"

namespace Tarvel::Baltaro::WindowFit
{

struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box&) const = default;
};

struct Frame
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Kept free for a frame that is not known yet (before the window shows): a title bar's
// height, and the borders' width.
constexpr Frame kFrameAllowance{5, 40, 5, 0};
// The lowest scale the rule gives: the interface's 16-unit text is 12 pixels high there.
constexpr double kSmallestScale = 0.75;

struct Ask
{
    Box monitor;  // the monitor the window is on
    Box workArea; // its part that the panels leave free; empty: the whole monitor
    Frame frame = kFrameAllowance;
    std::vector<Size> sizes; // the window's sizes, smallest first, in units
    size_t size = 0;         // the one asked for
    double scale = 1.0;      // the window's scale now: the rule lowers it, never raises it
    // Where the window's content is now (its top left corner); centred: in the middle of the
    // work area instead.
    int x = 0;
    int y = 0;
    bool centred = false;
    // A size the user chose while the window manager has the window maximised: the hints end
    // at it, so that the window keeps it.
    bool keepWhileMaximised = false;
};

enum class Outcome
{
    Asked,      // the size asked fits at the scale it is at
    Smaller,    // a smaller one of the sizes fits at that scale
    LowerScale, // only the smallest fits, at a lower scale
    TooLarge,   // even the smallest at the lowest scale does not: its top left corner shows
};

struct Result
{
    size_t size = 0;
    double scale = 1.0;
    Box window; // the content, in the screen's pixels
    Platform::WindowSizeRange hints;
    Outcome outcome = Outcome::Asked;
    int roomWidth = 0; // the area's pixels (the work area, else the monitor)
    int roomHeight = 0;
    // The places of the content's top left corner that keep the window, frame included, inside
    // the area: from these left and top ones to these right and bottom ones (the same where
    // the window is as large as the area or larger).
    int leftmost = 0;
    int rightmost = 0;
    int topmost = 0;
    int bottommost = 0;
};

// The size in pixels of a size in units at a scale.
Size Pixels(Size units, double scale);
// The same as the toolkit rounds it, a half pixel to even (1062.5 to 1062): the window's size
// in pixels.
Size ToolkitPixels(Size units, double scale);

// The largest scale, from `from` down, at which a window of these units fits so many pixels:
// in quarter steps down to 1x, then the largest twentieth, down to kSmallestScale (or `from`,
// where that is lower).
double FittingScale(Size units, double width, double height, double from);

// Whether size i of the ask fits its area, frame included, at the ask's scale.
bool SizeFits(const Ask& ask, size_t i);

// The size hints of the size asked at the ask's scale: from the smallest size to the largest
// that fits (the one asked at least), at the aspects from the narrowest of the sizes in pixels
// to the widest (each the one asked's where it is as narrow or as wide).
Platform::WindowSizeRange Hints(const Ask& ask);

// The rule.
Result Fit(const Ask& ask);

// The place in the window's units, along one of the screen's axes, of a place wanted in pixels
// that must lie from `lowest` to `highest` (pixels too): the display starts at `physicalOrigin`
// pixels, which are `origin` units, and has `scale` pixels a unit. Above 1x a unit is more than
// a pixel, so that no unit may give the pixel wanted: the unit whose pixel is nearest to it
// among those inside the range (a pixel's half either way rounds either way, so is not); where
// none is, the one nearest to the range.
int UnitFor(int pixel, int lowest, int highest, int physicalOrigin, int origin, double scale);

// Whether a window size in units that came back from the window manager is the one the window
// asked for, in the units it asked in: each way of the trip rounds (1062.5 pixels of a
// 1250-unit width at 0.85x come back as 1249 units), so a unit or a pixel either way is the
// same size.
bool SameSize(int units, int asked, double scale);

} // namespace Tarvel::Baltaro::WindowFit
