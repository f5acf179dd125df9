#include "gui/app/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::Baltaro::WindowFit
{

namespace
{

Box AreaOf(const Ask& ask)
{
    return ask.workArea.width > 0 && ask.workArea.height > 0 ? ask.workArea : ask.monitor;
}

int RoomWidth(const Ask& ask)
{
    return AreaOf(ask).width - ask.frame.left - ask.frame.right;
}

int RoomHeight(const Ask& ask)
{
    return AreaOf(ask).height - ask.frame.top - ask.frame.bottom;
}

bool FitsAt(const Ask& ask, size_t i, double scale)
{
    const Size pixels = Pixels(ask.sizes[i], scale);
    return pixels.width <= RoomWidth(ask) && pixels.height <= RoomHeight(ask);
}

} // namespace

Size Pixels(Size units, double scale)
{
    return {static_cast<int>(std::lround(units.width * scale)), static_cast<int>(std::lround(units.height * scale))};
}

Size ToolkitPixels(Size units, double scale)
{
    return {static_cast<int>(std::nearbyint(units.width * scale)),
            static_cast<int>(std::nearbyint(units.height * scale))};
}

double FittingScale(Size units, double width, double height, double from)
{
    const auto fits = [&](double scale) {
        const Size pixels = Pixels(units, scale);
        return pixels.width <= width && pixels.height <= height;
    };
    double scale = from;
    while (scale > 1.0 && !fits(scale))
        scale -= 0.25;
    const double highest = std::min(from, 1.0);
    scale = std::max(scale, highest);
    // A netbook's 1024 x 600 screen, or panels that leave less: below 1x in twentieths, down
    // to the scale at which the interface's smallest text stays readable.
    if (!fits(scale) && units.width > 0 && units.height > 0)
    {
        const double fitting = std::min(width / units.width, height / units.height);
        scale = std::clamp(std::floor(fitting * 20.0 + 1e-9) / 20.0, std::min(kSmallestScale, highest), highest);
    }
    return scale;
}

bool SizeFits(const Ask& ask, size_t i)
{
    return i < ask.sizes.size() && FitsAt(ask, i, ask.scale);
}

Result Fit(const Ask& ask)
{
    Result result;
    result.scale = ask.scale;
    const Box area = AreaOf(ask);
    result.roomWidth = area.width;
    result.roomHeight = area.height;
    if (ask.sizes.empty())
        return result;
    result.size = std::min(ask.size, ask.sizes.size() - 1);
    // The size asked where it fits, else the largest smaller one that does, else the smallest
    // at the largest lower scale that fits.
    if (!FitsAt(ask, result.size, ask.scale))
    {
        size_t i = result.size;
        while (i > 0 && !FitsAt(ask, i, ask.scale))
            --i;
        result.size = i;
        result.outcome = Outcome::Smaller;
        if (!FitsAt(ask, 0, ask.scale))
        {
            result.scale = FittingScale(ask.sizes.front(), RoomWidth(ask), RoomHeight(ask), ask.scale);
            result.outcome = FitsAt(ask, 0, result.scale)
                                 ? (result.scale < ask.scale ? Outcome::LowerScale : Outcome::Asked)
                                 : Outcome::TooLarge;
        }
    }
    const Size pixels = Pixels(ask.sizes[result.size], result.scale);
    result.window.width = pixels.width;
    result.window.height = pixels.height;

    // In the middle of the area, or where it is; then the frame is brought inside the area, the
    // top left corner winning where the window is larger than it (the title bar and the
    // toolbar stay reachable).
    const int frameWidth = pixels.width + ask.frame.left + ask.frame.right;
    const int frameHeight = pixels.height + ask.frame.top + ask.frame.bottom;
    int left = ask.centred ? area.x + (area.width - frameWidth) / 2 : ask.x - ask.frame.left;
    int top = ask.centred ? area.y + (area.height - frameHeight) / 2 : ask.y - ask.frame.top;
    left = std::max(area.x, std::min(left, area.x + area.width - frameWidth));
    top = std::max(area.y, std::min(top, area.y + area.height - frameHeight));
    result.window.x = left + ask.frame.left;
    result.window.y = top + ask.frame.top;
    result.leftmost = area.x + ask.frame.left;
    result.rightmost = std::max(result.leftmost, area.x + area.width - frameWidth + ask.frame.left);
    result.topmost = area.y + ask.frame.top;
    result.bottommost = std::max(result.topmost, area.y + area.height - frameHeight + ask.frame.top);

    Ask taken = ask;
    taken.size = result.size;
    taken.scale = result.scale;
    result.hints = Hints(taken);
    return result;
}

Platform::WindowSizeRange Hints(const Ask& ask)
{
    Platform::WindowSizeRange hints;
    if (ask.sizes.empty())
        return hints;
    const Size pixels = Pixels(ask.sizes[std::min(ask.size, ask.sizes.size() - 1)], ask.scale);
    // A size kept while maximised ends them, with a pixel to spare below, since a window manager
    // ends the maximise of a window of one size alone (openbox does).
    const Size smallest = Pixels(ask.sizes.front(), ask.scale);
    hints.minWidth = std::min(smallest.width, pixels.width);
    hints.minHeight = std::min(smallest.height, pixels.height);
    hints.maxWidth = pixels.width;
    hints.maxHeight = pixels.height;
    if (!ask.keepWhileMaximised)
    {
        for (size_t i = 0; i < ask.sizes.size(); ++i)
            if (FitsAt(ask, i, ask.scale))
            {
                const Size fitting = Pixels(ask.sizes[i], ask.scale);
                hints.maxWidth = std::max(hints.maxWidth, fitting.width);
                hints.maxHeight = std::max(hints.maxHeight, fitting.height);
            }
    }
    else if (hints.minWidth == hints.maxWidth && hints.minHeight == hints.maxHeight)
    {
        --hints.minWidth;
        --hints.minHeight;
    }
    // Rounded to pixels, the sizes' aspects differ a little at a fractional scale (at 0.85x
    // 850 x 551 is narrower than 1062 x 688). Hints written as a new size is asked for reach
    // the window manager before the request does, and one that makes the window's current
    // size fit the new size's aspect alone resizes it (openbox gives 850 x 550), an answer
    // that crosses the request. Every size's aspect is in the range, so none is changed.
    Size narrowest = pixels, widest = pixels;
    const auto span = [&](const Size& size) {
        if (static_cast<long>(size.width) * narrowest.height < static_cast<long>(narrowest.width) * size.height)
            narrowest = size;
        if (static_cast<long>(size.width) * widest.height > static_cast<long>(widest.width) * size.height)
            widest = size;
    };
    for (const Size& units : ask.sizes)
    {
        span(Pixels(units, ask.scale));
        span(ToolkitPixels(units, ask.scale));
    }
    hints.aspectWidth = narrowest.width;
    hints.aspectHeight = narrowest.height;
    hints.maxAspectWidth = widest.width;
    hints.maxAspectHeight = widest.height;
    return hints;
}

int UnitFor(int pixel, int lowest, int highest, int physicalOrigin, int origin, double scale)
{
    if (scale <= 0.0)
        return origin + pixel - physicalOrigin;
    highest = std::max(lowest, highest);
    pixel = std::clamp(pixel, lowest, highest);
    const auto first = static_cast<int>(std::floor((pixel - physicalOrigin) / scale)) - 1;
    int best = first;
    double bestOutside = 0.0;
    double bestApart = 0.0;
    for (int units = first; units <= first + 3; ++units)
    {
        const double at = physicalOrigin + units * scale;
        constexpr double kSlack = 1e-6;
        const double outside = std::max({0.0, lowest - 0.5 + kSlack - at, at - (highest + 0.5 - kSlack)});
        const double apart = std::abs(at - pixel);
        if (units == first || outside < bestOutside || (outside == bestOutside && apart < bestApart))
        {
            best = units;
            bestOutside = outside;
            bestApart = apart;
        }
    }
    return origin + best;
}

bool SameSize(int units, int asked, double scale)
{
    const int apart = std::abs(units - asked);
    return apart <= 1 || apart * scale <= 1.0 + 1e-9;
}

} // namespace Tarvel::Baltaro::WindowFit
