/*
 * Turns tick indices into bar, beat and subdivision labels, and decides which of these levels a
 * ruler has room for. The formatters split a tick by the ticks per bar and then per beat, adding 1
 * to each part. The level choice works from coarse to fine and stops at the first level that is
 * too dense.
 */
#include "rest/widgets/axes/TickLabels.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Floor division and the remainder with the sign of the tick, as the labels count them.
int FloorDiv(int t, int d)
{
    // C++ division truncates towards zero, so inexact quotients of opposite signs are lowered by
    // one: tick -1 with d = 8 gives -1, which is labelled bar 0.
    const int q = t / d;
    return (t % d != 0 && (t < 0) != (d < 0)) ? q - 1 : q;
}
} // namespace

std::string FormatTickLabelEighths(int tick, bool triplet)
{
    const int d = triplet ? 6 : 8;
    const std::string bar = std::to_string(FloorDiv(tick, d) + 1);
    const int r = tick % d;
    if (r == 0)
        return bar;
    if (r % 2 != 0 || triplet)
        return {};
    return bar + "." + std::to_string(r / 2 + 1);
}

std::string FormatTickLabelSixteenths(int tick, bool triplet)
{
    const int d = triplet ? 12 : 16;
    const int q = triplet ? 3 : 4;
    std::string label = std::to_string(FloorDiv(tick, d) + 1);
    const int r = tick % d;
    if (r != 0)
    {
        // Straight tick 22 leaves r = 6 in bar 2, then s = 2 in beat 2: "2.2.3".
        label += "." + std::to_string(FloorDiv(r, q) + 1);
        const int s = r % q;
        if (s != 0)
            label += "." + std::to_string(s + 1);
    }
    return label;
}

std::string FormatTickLabelThirtySeconds(int tick, bool triplet)
{
    const int d = triplet ? 24 : 32;
    const int q = triplet ? 6 : 8;
    std::string label = std::to_string(FloorDiv(tick, d) + 1);
    const int r = tick % d;
    if (r != 0)
        label += "." + std::to_string(FloorDiv(r, q) + 1);
    // d / 4 equals q, so s is the position within the beat. Straight tick 44 gives r = 12, s = 4
    // and "2.2.3".
    const int s = r % (d / 4);
    if (s % 2 != 0)
        return {};
    if (s != 0)
        label += "." + std::to_string(s / 2 + 1);
    return label;
}

void ChooseLabelLevels(LabelLevels& levels, int division, int ticks, int width)
{
    constexpr double labelWidth = 30.0;
    const double usable = 0.7 * width;
    levels = {};
    levels[LabelBars] = true;
    if (division <= 0)
        return;
    const int bars = ticks / division;
    const int rest = ticks % division;
    // Counts the whole beats in the incomplete last bar: 40 ticks at 16 per bar are 2 bars and 2
    // beats, so 10 labels or 300 pixels.
    const double beats = std::floor(4.0 / division * rest);
    if ((beats + 4.0 * bars) * labelWidth > usable)
        return;
    levels[LabelBeats] = true;
    if ((division == 6 || division == 8) && ticks * labelWidth <= usable)
    {
        levels[LabelEighths] = true;
        return;
    }
    int m = 0;
    if (division == 12 || division == 16)
        m = ticks;
    else if (division == 24 || division == 32)
        m = ticks / 2;
    if (m * labelWidth > usable)
        return;
    levels[LabelSixteenths] = true;
    if ((division == 24 || division == 32) && ticks * labelWidth <= usable)
        levels[LabelThirtySeconds] = true;
}

} // namespace Tarvel::JuceTarvelLib
