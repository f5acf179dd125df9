// The pages that follow the curves page and the EQ page, driven as a user drives them under Xvfb
// and openbox: the multi-segment envelopes, the curve editors, the pads, bars and sequencers,
// the rulers, keyboards and patterns; the synth screens, the live stream displays and the
// filter screens; checked on screen and in the traced parameters.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

// The curve pages' colours (resources/gallery/curves2.xml ...).
constexpr long kCurveLine = 0x3FA7D6;
constexpr int kCurvesFamilyRow = 3, kEqFamilyRow = 6;

class GalleryCurvesMoreTest : public GalleryProgramTest
{
};

TEST_F(GalleryCurvesMoreTest, MultiSegmentPointFollowsItsDragAndTheLoopSwitchesOff)
{
    Open(kCurvesFamilyRow);
    OpenFollowing({"curves2"});
    // MSEG 1's second point (at a fifth of the width, level 0.9) is dragged down to 0.45: the
    // point goes with the pointer and its level parameter follows.
    const int pointX = kPageX + 24 + 16 + 66, fromY = 150, toY = 216;
    EXPECT_TRUE(Shows(pointX, fromY, kCurveLine)) << Seen(pointX, fromY) << Output();
    x.Drag(window, pointX, fromY, pointX, toY, 10);
    EXPECT_TRUE(Traces("MSEG 1 Point 2 Y", "0.45")) << Output();
    EXPECT_TRUE(Shows(pointX, toY, kCurveLine)) << Seen(pointX, toY);
    EXPECT_TRUE(Shows(pointX, fromY, kPanel)) << Seen(pointX, fromY);
    // MSEG 2 shows its loop as a band over the panel above its curve; LOOP switches the loop
    // mode off and the band goes.
    const int bandX = kPageX + 24 + 366 + 130, bandY = 64 + 40 + 40;
    EXPECT_FALSE(x.PixelAt(window, bandX, bandY) == kPanel) << Seen(bandX, bandY);
    x.Click(window, kPageX + 24 + 366 + 50, 64 + 260 + 14);
    EXPECT_TRUE(Traces("MSEG 2 Display Sust Point", "Off")) << Output();
    EXPECT_TRUE(Shows(bandX, bandY, kPanel)) << Seen(bandX, bandY);
    // The other editors keep their own blocks.
    EXPECT_EQ(LastTraced("MSEG 3 Point 2 Y"), "");
    // The shape strip's RAMP loads that factory shape into the envelope chosen, MSEG 1: its
    // points rise in a line, and MSEG 1 redraws there.
    const std::vector<long> editorBefore = x.Pixels(window, kPageX + 24 + 16, 64 + 40, 330, 210);
    x.Click(window, kPageX + 24 + 146 + 95, 64 + 260 + 14);
    EXPECT_TRUE(Traces("MSEG 1 Point 2 Y", "0.20")) << Output();
    EXPECT_TRUE(Traces("MSEG 1 Point 6 Y", "1.00")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, kPageX + 24 + 16, 64 + 40, 330, 210) != editorBefore; }, 20s));
    EXPECT_EQ(LastTraced("MSEG 2 Point 2 Y"), "");
}

TEST_F(GalleryCurvesMoreTest, DrawnShapeReachesItsSmallViewAndCellsAndStepsFollowClicks)
{
    Open(kCurvesFamilyRow);
    OpenFollowing({"curves2", "curves3"});
    // A stroke across the top of the LFO shape's editor rewrites the shape, which its small
    // view beside it draws.
    const int viewX = kPageX + 24 + 366, viewY = 488 + 40;
    const std::vector<long> viewBefore = x.Pixels(window, viewX, viewY, 160, 136);
    x.Drag(window, kPageX + 24 + 16 + 20, viewY + 17, kPageX + 24 + 16 + 300, viewY + 17, 20);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("LFO Shape Data").empty(); }, 20s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, viewX, viewY, 160, 136) != viewBefore; }, 20s));

    OpenFollowing({"curves4"});
    // The pattern matrix's fourth row starts empty: a click on its first cell sets bit 0.
    const int cellX = kPageX + 24 + 376 + 15, cellY = 488 + 40 + 102 + 15;
    EXPECT_FALSE(x.PixelAt(window, cellX, cellY) == kCurveLine) << Seen(cellX, cellY);
    x.Click(window, cellX, cellY);
    EXPECT_TRUE(Traces("Pattern Row 4", "1")) << Output();
    EXPECT_TRUE(Shows(cellX, cellY, kCurveLine)) << Seen(cellX, cellY);
    x.Click(window, cellX, cellY);
    EXPECT_TRUE(Traces("Pattern Row 4", "0")) << Output();
    // A click high on the sequencer's fifth step raises that step's velocity, and its bar.
    const int stepX = kPageX + 24 + 16 + 4 * 25 + 11, stepY = 276 + 40 + 19;
    EXPECT_FALSE(x.PixelAt(window, stepX, stepY) == kCurveLine) << Seen(stepX, stepY);
    x.Click(window, stepX, stepY);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string velocity = LastTraced("Step 5 Velocity");
            return !velocity.empty() && std::stoi(velocity) > 100;
        },
        20s))
        << Output();
    EXPECT_TRUE(Shows(stepX, stepY + 4, kCurveLine)) << Seen(stepX, stepY + 4);
    EXPECT_EQ(LastTraced("Step 4 Velocity"), "");
}

TEST_F(GalleryCurvesMoreTest, ScaleGateVelocitiesAndPartialFollowClicksAndDrags)
{
    Open(kCurvesFamilyRow);
    OpenFollowing({"curves2", "curves3", "curves4", "curves5"});
    // The scale picker's D: a click takes it out of the user scale (all twelve notes at
    // first) and changes its button; a second click brings it back.
    const int noteX = kPageX + 24 + 16 + 2 * 36 + 16, noteY = 276 + 180 + 18;
    const std::vector<long> noteBefore = x.Pixels(window, noteX - 12, noteY - 12, 24, 24);
    x.Click(window, noteX, noteY);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("User Scale").empty(); }, 20s)) << Output();
    const std::string without = LastTraced("User Scale");
    EXPECT_NE(without, "4095");
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, noteX - 12, noteY - 12, 24, 24) != noteBefore; }, 20s));
    x.Click(window, noteX, noteY);
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("User Scale") != without; }, 20s)) << Output();
    // A click on the gate's fifth step (of sixteen, just past three o'clock) switches it off:
    // the steps' block changes and so does the ring there.
    const int stepX = kPageX + 24 + 16 + 109, stepY = 518 + 36 + 70;
    const std::vector<long> ringBefore = x.Pixels(window, stepX - 8, stepY - 8, 16, 16);
    x.Click(window, stepX, stepY);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("Gate Steps").empty(); }, 20s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, stepX - 8, stepY - 8, 16, 16) != ringBefore; }, 20s));
    // A drag low across the first four velocity stems sets them all near the bottom; a click
    // on the partial picker's fifth cell chooses partial 5.
    const int rollX = kPageX + 24 + 456, rollY = 518 + 36;
    x.Drag(window, rollX + 3, rollY + 70, rollX + 56, rollY + 70, 10);
    for (const char* step : {"Step 1 Velocity", "Step 4 Velocity"})
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string velocity = LastTraced(step);
                return !velocity.empty() && std::stoi(velocity) < 30;
            },
            20s))
            << step << Output();
    EXPECT_EQ(LastTraced("Step 6 Velocity"), "");
    x.Click(window, kPageX + 24 + 456 + 4 * 30 + 15, 518 + 124 + 14);
    EXPECT_TRUE(Traces("Selected Partial", "5")) << Output();
}

TEST_F(GalleryCurvesMoreTest, SynthScreensFollowTheirParametersAndTheVoicesLight)
{
    Open(kEqFamilyRow);
    OpenFollowing({"eq2"});
    // The first bell's pin (at the response's 0 dB line) dragged up raises its gain and selects
    // the band; the response bulges where it was flat.
    const int pinX = 698, pinY = 212, bulgeY = 180;
    const long flat = x.PixelAt(window, pinX, bulgeY);
    x.Drag(window, pinX, pinY, pinX, pinY - 62, 10);
    EXPECT_TRUE(Traces("PEQ Selected Band", "Mid 1")) << Output();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string gain = LastTraced("PEQ Mid 1 Gain");
            return !gain.empty() && std::stof(gain) > 0.75f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, pinX, bulgeY) != flat; }, 20s)) << Seen(pinX, bulgeY);
    EXPECT_EQ(LastTraced("PEQ Mid 2 Gain"), "");
    // The drive fader steepens the distortion's transfer curve.
    const int curveX = kPageX + 24 + 196, curveY = 376 + 40;
    const std::vector<long> curveBefore = x.Pixels(window, curveX, curveY, 160, 160);
    x.Drag(window, curveX + 2, 376 + 224, curveX + 140, 376 + 224, 10);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string drive = LastTraced("Filter 1 Drive");
            return !drive.empty() && std::stof(drive) > 12.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, curveX, curveY, 160, 160) != curveBefore; }, 20s));
    // The engine starts a voice every 400 ms: the lamps change without a gesture.
    const int lampsX = kPageX + 24 + 556, lampsY = 376 + 244;
    std::vector<long> lamps = x.Pixels(window, lampsX, lampsY, 140, 18);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> next = x.Pixels(window, lampsX, lampsY, 140, 18);
            const bool changed = next != lamps;
            lamps = next;
            return changed;
        },
        20s));

    // The first band's fader (38 % at first), raised, pushes the band view's blob out on its
    // side.
    const int bandsX = kPageX + 24 + 16, bandsY = 376 + 40;
    const std::vector<long> bandsBefore = x.Pixels(window, bandsX, bandsY, 160, 160);
    x.Drag(window, bandsX + 8, 376 + 216 + 40, bandsX + 8, 376 + 216 + 2, 10);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string level = LastTraced("Band 1 Level");
            return !level.empty() && std::stof(level) > 45.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, bandsX, bandsY, 160, 160) != bandsBefore; }, 20s));

    OpenFollowing({"eq3"});
    // The stream tracer binds to its streams as its page opens: the plucks scroll across it,
    // and go on scrolling once the oscilloscope's stream, which no page shown reads, has filled
    // its ring (1.4 s of samples, here twice that).
    const int tracerX = kPageX + 24 + 16, tracerY = 64 + 40;
    std::vector<long> tracer = x.Pixels(window, tracerX, tracerY, 680, 144);
    const auto movesAfter = [&](std::chrono::milliseconds after) {
        const auto from = std::chrono::steady_clock::now();
        return WaitUntil(
            [&] {
                const std::vector<long> next = x.Pixels(window, tracerX, tracerY, 680, 144);
                const bool moved = next != tracer;
                tracer = next;
                return moved && std::chrono::steady_clock::now() - from > after;
            },
            20s + after);
    };
    EXPECT_TRUE(movesAfter(0ms)) << Output();
    EXPECT_TRUE(movesAfter(2800ms)) << "the tracer stopped\n" << Output();
    // The follower's threshold fader, from -12 dB up to near 0 dB.
    x.Drag(window, kPageX + 24 + 616, 276 + 40 + 40, kPageX + 24 + 616, 276 + 40 + 2, 10);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string threshold = LastTraced("Follower Threshold");
            return !threshold.empty() && std::stof(threshold) > -3.0f;
        },
        20s))
        << Output();

    OpenFollowing({"eq4"});
    // The cutoff fader, dragged up from 2 kHz, moves the corner of every filter screen: the
    // multimode's and the lo-fi's (first and last of the grid) both change.
    const int firstX = kPageX + 24 + 16, firstY = 64 + 44 + 22, lastX = kPageX + 24 + 16 + 2 * 228,
              lastY = 64 + 384 + 22;
    const std::vector<long> firstBefore = x.Pixels(window, firstX, firstY, 216, 130);
    const std::vector<long> lastBefore = x.Pixels(window, lastX, lastY, 216, 130);
    x.Drag(window, firstX + 100, 64 + 594, firstX + 180, 64 + 594, 10);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string cutoff = LastTraced("Filter 1 Cutoff");
            return !cutoff.empty() && std::stof(cutoff) > 8000.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, firstX, firstY, 216, 130) != firstBefore; }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, lastX, lastY, 216, 130) != lastBefore; }, 20s));
}

TEST_F(GalleryCurvesMoreTest, SourceScreensShowTheLiveScopeAndFollowTheirFaders)
{
    Open(kEqFamilyRow);
    OpenFollowing({"eq2", "eq3", "eq4", "eq5"});
    // The scope draws the live stream: its picture changes without a gesture.
    const int scopeX = kPageX + 24 + 16, scopeY = 64 + 40;
    std::vector<long> scope = x.Pixels(window, scopeX, scopeY, 680, 194);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> next = x.Pixels(window, scopeX, scopeY, 680, 194);
            const bool moved = next != scope && std::count(next.begin(), next.end(), kCurveLine) > 0;
            scope = next;
            return moved;
        },
        20s))
        << Output();
    // The LFO's depth fader, dragged down, flattens its wave; the grain's size fader, dragged
    // down, narrows its window.
    const int shapesY = 326 + 40;
    const struct
    {
        int screenX;
        int faderY;
        const char* parameter;
    } faders[] = {{kPageX + 24 + 16, 326 + 328, "LFO 1 Depth"}, {kPageX + 24 + 366, 326 + 284, "Grain Size"}};
    for (const auto& [screenX, faderY, parameter] : faders)
    {
        const std::vector<long> before = x.Pixels(window, screenX, shapesY, 330, 200);
        x.Drag(window, screenX + 160, faderY, screenX + 40, faderY, 10);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string value = LastTraced(parameter);
                return !value.empty() && std::stof(value) < 30.0f;
            },
            20s))
            << parameter << Output();
        EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, screenX, shapesY, 330, 200) != before; }, 20s))
            << parameter;
    }
}

} // namespace
