// The window's one rule of size, scale, place and hints, over the screens users bring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/app/WindowFit.h"

namespace
{

namespace Fit = Tarvel::Baltaro::WindowFit;

// The console's five sizes, 100% to 200%.
const std::vector<Fit::Size> kFitSizes = {{1000, 648}, {1250, 810}, {1500, 972}, {1750, 1134}, {2000, 1296}};
// openbox's frame: a 1-pixel border and a 22-pixel title bar (with its border).
constexpr Fit::Frame kFitOpenbox{1, 23, 1, 1};
// sway draws its frame outside XWayland's windows, which have none.
constexpr Fit::Frame kFitNoFrame{0, 0, 0, 0};

struct FitCase
{
    const char* name;
    Fit::Box monitor, workArea;
    Fit::Frame frame;
    size_t size;
    double scale;
    int x, y; // the window's corner, unless centred
    bool centred;
    // What the rule gives.
    size_t givesSize;
    double givesScale;
    Fit::Box window;
    int maxWidth, maxHeight; // the hints' largest size (the smallest is the smallest size's)
    Fit::Outcome outcome;
};

TEST(WindowFit, SizeScalePlaceAndHintsFollowTheMonitorTheWindowIsOn)
{
    using O = Fit::Outcome;
    const FitCase cases[] = {
        // A full HD screen, before the frame is known: the size asked, in the middle.
        {"full HD start",
         {0, 0, 1920, 1080},
         {},
         Fit::kFrameAllowance,
         0,
         1.0,
         0,
         0,
         true,
         0,
         1.0,
         {460, 236, 1000, 648},
         1500,
         972,
         O::Asked},
        // A float on sway's 2x output of two, which X sees at 960 x 540 right of the 1x one,
        // where sway first put it half over the top edge (sway's frame is not X's: room is
        // kept for one): 0.75x, inside the output.
        {"2x output of two",
         {1920, 0, 960, 540},
         {},
         Fit::kFrameAllowance,
         0,
         1.0,
         1900,
         -54,
         false,
         0,
         0.75,
         {1925, 40, 750, 486},
         750,
         486,
         O::LowerScale},
        // A 1x window moved onto it at 125%: the same.
        {"moved onto the 2x output",
         {1920, 0, 960, 540},
         {},
         Fit::kFrameAllowance,
         1,
         1.0,
         1900,
         -42,
         false,
         0,
         0.75,
         {1925, 40, 750, 486},
         750,
         486,
         O::LowerScale},
        // A monitor of 1024 x 600 beside a full HD one (`xrandr --setmonitor`), the window moved
        // 71 pixels past its right edge.
        {"moved onto a smaller monitor",
         {1920, 0, 1024, 600},
         {},
         kFitOpenbox,
         0,
         1.0,
         2015,
         30,
         false,
         0,
         0.85,
         {2015, 30, 850, 551},
         850,
         551,
         O::LowerScale},
        // A laptop undocked to 1024 x 600 under openbox.
        {"undocked",
         {0, 0, 1024, 600},
         {},
         kFitOpenbox,
         0,
         1.0,
         12,
         100,
         false,
         0,
         0.85,
         {12, 48, 850, 551},
         850,
         551,
         O::LowerScale},
        // Docked again: the scale stays, and the hints reach the largest size that fits again
        // (1700 x 1102 does not).
        {"docked again",
         {0, 0, 1920, 1080},
         {},
         kFitOpenbox,
         0,
         0.85,
         12,
         24,
         false,
         0,
         0.85,
         {12, 24, 850, 551},
         1488,
         964,
         O::Asked},
        // 150% asked on a 1600 x 900 laptop with a 32-pixel panel at the top: 125%.
        {"panel over a laptop",
         {0, 0, 1600, 900},
         {0, 32, 1600, 868},
         kFitOpenbox,
         2,
         1.0,
         50,
         10,
         false,
         1,
         1.0,
         {50, 55, 1250, 810},
         1250,
         810,
         O::Smaller},
        // 2x on 1600 x 1200: 1.5x.
        {"2x on 1600 x 1200",
         {0, 0, 1600, 1200},
         {},
         Fit::kFrameAllowance,
         0,
         2.0,
         0,
         0,
         true,
         0,
         1.5,
         {50, 134, 1500, 972},
         1500,
         972,
         O::LowerScale},
        // 800 x 480: even 0.75x is too high; its top left corner shows.
        {"800 x 480",
         {0, 0, 800, 480},
         {},
         kFitOpenbox,
         0,
         1.0,
         300,
         200,
         false,
         0,
         0.75,
         {49, 23, 750, 486},
         750,
         486,
         O::TooLarge},
        // Below 0.75x already: the scale is not raised, the corner kept.
        {"below the floor already",
         {0, 0, 640, 400},
         {},
         kFitNoFrame,
         0,
         0.75,
         40,
         40,
         false,
         0,
         0.75,
         {0, 0, 750, 486},
         750,
         486,
         O::TooLarge},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fit::Ask ask;
        ask.monitor = c.monitor;
        ask.workArea = c.workArea;
        ask.frame = c.frame;
        ask.sizes = kFitSizes;
        ask.size = c.size;
        ask.scale = c.scale;
        ask.x = c.x;
        ask.y = c.y;
        ask.centred = c.centred;
        const Fit::Result result = Fit::Fit(ask);
        EXPECT_EQ(result.size, c.givesSize);
        EXPECT_DOUBLE_EQ(result.scale, c.givesScale);
        EXPECT_EQ(result.window, c.window)
            << result.window.x << "," << result.window.y << " " << result.window.width << " x " << result.window.height;
        EXPECT_EQ(result.outcome, c.outcome);
        const Fit::Size smallest = Fit::Pixels(kFitSizes.front(), c.givesScale);
        EXPECT_EQ(result.hints.minWidth, smallest.width);
        EXPECT_EQ(result.hints.minHeight, smallest.height);
        EXPECT_EQ(result.hints.maxWidth, c.maxWidth);
        EXPECT_EQ(result.hints.maxHeight, c.maxHeight);
        // The aspects reach from the narrowest size in pixels to the widest (however its half
        // pixels are rounded), so that none of the window's sizes is changed by them (a current
        // size by hints written for a new one); where every size has the one asked's aspect
        // (1x), that one alone.
        const auto aspect = [](const Fit::Size& s) { return static_cast<double>(s.width) / s.height; };
        const Fit::Size narrowest{result.hints.aspectWidth, result.hints.aspectHeight};
        const Fit::Size widest{result.hints.maxAspectWidth, result.hints.maxAspectHeight};
        bool narrowestIsOne = false, widestIsOne = false;
        for (const Fit::Size& units : kFitSizes)
            for (const Fit::Size& size : {Fit::Pixels(units, c.givesScale), Fit::ToolkitPixels(units, c.givesScale)})
            {
                EXPECT_GE(static_cast<long>(size.width) * narrowest.height,
                          static_cast<long>(narrowest.width) * size.height)
                    << size.width << " x " << size.height;
                EXPECT_LE(static_cast<long>(size.width) * widest.height, static_cast<long>(widest.width) * size.height)
                    << size.width << " x " << size.height;
                narrowestIsOne = narrowestIsOne || size == narrowest;
                widestIsOne = widestIsOne || size == widest;
            }
        EXPECT_TRUE(narrowestIsOne && widestIsOne);
        if (aspect(narrowest) == aspect(widest))
        {
            EXPECT_EQ(narrowest, (Fit::Size{c.window.width, c.window.height}));
            EXPECT_EQ(widest, narrowest);
        }
        // The keys' rule is the same: a size that fits is one the rule keeps.
        ask.scale = result.scale;
        for (size_t i = 0; i < kFitSizes.size(); ++i)
        {
            ask.size = i;
            EXPECT_EQ(Fit::SizeFits(ask, i), Fit::Fit(ask).outcome == O::Asked && Fit::Fit(ask).size == i) << i;
        }
    }
}

// A size chosen while maximised ends the hints, a pixel to spare below where it is the smallest.
TEST(WindowFit, ASizeKeptWhileMaximisedEndsTheHints)
{
    Fit::Ask ask;
    ask.monitor = {0, 0, 1920, 1080};
    ask.frame = kFitOpenbox;
    ask.sizes = kFitSizes;
    ask.keepWhileMaximised = true;
    for (const size_t size : {size_t{0}, size_t{1}})
    {
        ask.size = size;
        const Fit::Result result = Fit::Fit(ask);
        EXPECT_EQ(result.hints.maxWidth, kFitSizes[size].width);
        EXPECT_EQ(result.hints.maxHeight, kFitSizes[size].height);
        EXPECT_EQ(result.hints.minWidth, size == 0 ? 999 : 1000);
        EXPECT_EQ(result.hints.minHeight, size == 0 ? 647 : 648);
    }
}

// A size that came back from the window manager is the one asked in the units it was asked in:
// 1250 units at 0.85x are 1062.5 pixels, which come back as 1249 units.
TEST(WindowFit, ASizeAskedIsKnownAgainAfterTheRoundTrip)
{
    const struct
    {
        int units, asked;
        double scale;
        bool same;
    } cases[] = {
        {1249, 1250, 0.85, true},  {1250, 1250, 1.0, true},   {1416, 1417, 0.75, true},  {1001, 1000, 2.0, true},
        {1248, 1250, 0.85, false}, {1100, 1250, 0.85, false}, {1003, 1000, 0.75, false}, {1000, 1002, 2.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fit::SameSize(c.units, c.asked, c.scale), c.same) << c.units << " " << c.asked << " " << c.scale;
}

// A place in pixels back in units stays inside its range, the way it did not move too: at 1.25x
// the pixel after the left edge (0.8 units) is 1 unit, not 0 (the edge's pixel less one).
TEST(WindowFit, APlaceInUnitsStaysInsideItsRange)
{
    const struct
    {
        int pixel, lowest, highest, physicalOrigin, origin;
        double scale;
        int units;
    } cases[] = {
        {1, 0, 350, 0, 0, 1.25, 1},                 // against the left edge, which 0 units would cross
        {72, 72, 91, 0, 0, 1.25, 58},               // 57 units are 71 pixels: the nearest inside is 72.5
        {350, 0, 350, 0, 0, 1.25, 280},             // against the right edge, exactly
        {349, 0, 349, 0, 0, 1.25, 279},             // 279.2 units: 348.75 pixels
        {1921, 1920, 2270, 1920, 1536, 1.25, 1537}, // on a second monitor, from its own corner
        {10, 0, 300, 0, 0, 0.75, 13},               // below 1x, a unit is less than a pixel
        {300, 0, 300, 0, 0, 1.0, 300},
        {5, 10, 20, 0, 0, 1.0, 10}, // a place outside the range comes inside it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fit::UnitFor(c.pixel, c.lowest, c.highest, c.physicalOrigin, c.origin, c.scale), c.units)
            << c.pixel << " in " << c.lowest << " to " << c.highest << " at " << c.scale;
}

} // namespace
