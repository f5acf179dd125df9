// The last pages of the sliders and curves families, driven as a user drives them under Xvfb
// and openbox: the knobs' glow rings and the envelope blocks that copy onto each other (with
// the copy's undo); the step roll and the breakpoint function kept in a data parameter;
// checked on screen and in the traced parameters.
#include <string>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kSynthSlidersRow = 1, kSynthCurvesRow = 3;
// The colours of resources/gallery/sliders3.xml and curves6.xml.
constexpr long kSynthGlow = 0x3FD6A0, kSynthSource = 0xE0A030, kSynthLine = 0x3FA7D6, kSynthTrack = 0x0B0C0E,
               kSynthPoint = 0xE0A030;

class GallerySynthPagesTest : public GalleryProgramTest
{
};

TEST_F(GallerySynthPagesTest, GlowRingFollowsItsKnobAndAnEnvelopeBlockCopiesOntoAnother)
{
    Open(kSynthSlidersRow);
    OpenFollowing({"sliders2", "sliders3"});
    // Env 1's attack knob (56 px at 56, 140 of the page): its ring (radius 24) starts at 7:30
    // and ends at the value, short of 12 o'clock at the attack's 0.05 s. A drag up of 160 px
    // takes the value past the middle and the ring past 12 o'clock; the plain knob over the same
    // parameter draws no ring.
    const int knobX = kPageX + 84, knobY = 168, plainX = kPageX + 84, plainY = 324;
    EXPECT_TRUE(Shows(knobX - 17, knobY + 17, kSynthGlow)) << Seen(knobX - 17, knobY + 17) << Output();
    EXPECT_NE(x.PixelAt(window, knobX, knobY - 24), kSynthGlow);
    x.Drag(window, knobX, knobY, knobX, knobY - 160, 16);
    EXPECT_TRUE(
        WaitUntil([&] { return LastTraced("Env 1 Attack") != "" && LastTraced("Env 1 Attack") != "0.05 s"; }, 20s))
        << Output();
    EXPECT_TRUE(Shows(knobX, knobY - 24, kSynthGlow)) << Seen(knobX, knobY - 24);
    EXPECT_NE(x.PixelAt(window, knobX + 24, knobY), kSynthGlow) << "the ring goes no further than the value";
    EXPECT_NE(x.PixelAt(window, plainX, plainY - 24), kSynthGlow);
    EXPECT_NE(x.PixelAt(window, plainX - 17, plainY + 17), kSynthGlow);
    const std::string attack = LastTraced("Env 1 Attack");

    // The blocks (164 px wide, 8 apart, at 40, 424 of the page). ENV 2 picked, then let go by
    // Escape: nothing is copied.
    const auto block = [](int index) { return kPageX + 40 + 172 * index; };
    const int blockY = 452;
    x.Click(window, block(1) + 82, blockY);
    EXPECT_TRUE(Shows(block(1) + 10, blockY, kSynthSource)) << Seen(block(1) + 10, blockY);
    x.Key(window, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, block(1) + 10, blockY) != kSynthSource; }, 20s));
    // ENV 1, then ENV 3: Env 3 takes Env 1's attack, decay, sustain and release.
    x.Click(window, block(0) + 82, blockY);
    EXPECT_TRUE(Shows(block(0) + 10, blockY, kSynthSource)) << Seen(block(0) + 10, blockY);
    x.Click(window, block(2) + 82, blockY);
    EXPECT_TRUE(Traces("Env 3 Attack", attack)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, block(0) + 10, blockY) != kSynthSource; }, 20s));
    EXPECT_EQ(LastTraced("Env 2 Attack"), "");
    // Env 3's knob shows the copied value: its ring passes 12 o'clock too.
    EXPECT_TRUE(Shows(knobX + 2 * 172, knobY - 24, kSynthGlow)) << Seen(knobX + 2 * 172, knobY - 24);
    // UNDO (at 560, 500 of the page) takes the copy back.
    x.Click(window, kPageX + 598, 516);
    EXPECT_TRUE(Traces("Env 3 Attack", "0.05 s")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, knobX + 2 * 172, knobY - 24) != kSynthGlow; }, 20s));
}

TEST_F(GallerySynthPagesTest, StepRollDrawsNotesAndTheFunctionEditorMovesAddsAndRemovesPoints)
{
    Open(kSynthCurvesRow);
    OpenFollowing({"curves2", "curves3", "curves4", "curves5", "curves6"});
    // The roll (640 x 216 at 40, 104 of the page): 16 steps of 40 px, 12 rows of 18 px, C at
    // the bottom. Step 1 starts on C.
    const auto cellX = [](int step) { return kPageX + 40 + 40 * step + 20; };
    const auto cellY = [](int row) { return 104 + (11 - row) * 18 + 9; };
    EXPECT_TRUE(Shows(cellX(0), cellY(0), kSynthLine)) << Seen(cellX(0), cellY(0)) << Output();
    // A click on E moves step 1's note there; a second click rests the step.
    x.Click(window, cellX(0), cellY(4));
    EXPECT_TRUE(Traces("Step 1 Note", "E")) << Output();
    EXPECT_TRUE(Shows(cellX(0), cellY(4), kSynthLine)) << Seen(cellX(0), cellY(4));
    EXPECT_TRUE(Shows(cellX(0), cellY(0), kSynthTrack)) << Seen(cellX(0), cellY(0));
    x.Click(window, cellX(0), cellY(4));
    EXPECT_TRUE(Traces("Step 1 Note", "Rest")) << Output();
    EXPECT_TRUE(Shows(cellX(0), cellY(4), kSynthTrack)) << Seen(cellX(0), cellY(4));
    // A drag along G from step 2 to step 4 draws a run of three Gs (step 3 was E).
    x.Drag(window, cellX(1), cellY(7), cellX(3), cellY(7), 12);
    for (const char* step : {"Step 2 Note", "Step 3 Note", "Step 4 Note"})
        EXPECT_TRUE(Traces(step, "G")) << step << Output();
    EXPECT_TRUE(Shows(cellX(2), cellY(7), kSynthLine)) << Seen(cellX(2), cellY(7));
    EXPECT_TRUE(Shows(cellX(2), cellY(4), kSynthTrack)) << Seen(cellX(2), cellY(4));
    EXPECT_EQ(LastTraced("Step 5 Note"), "");

    // The function editor (680 x 244 at 40, 426 of the page) spans its area inside 4 px: its
    // second point, (0.25, 0.9), is dragged down to 0.5.
    const int editorX = kPageX + 40 + 4, editorY = 426 + 4;
    const auto screenX = [&](float fx) { return editorX + static_cast<int>(fx * 671.0f + 0.5f); };
    const auto screenY = [&](float fy) { return editorY + static_cast<int>((1.0f - fy) * 235.0f + 0.5f); };
    EXPECT_TRUE(Shows(screenX(0.25f), screenY(0.9f), kSynthPoint)) << Seen(screenX(0.25f), screenY(0.9f));
    x.Drag(window, screenX(0.25f), screenY(0.9f), screenX(0.25f), screenY(0.5f), 10);
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Function Data") != ""; }, 20s)) << Output();
    EXPECT_TRUE(Shows(screenX(0.25f), screenY(0.5f), kSynthPoint)) << Seen(screenX(0.25f), screenY(0.5f));
    EXPECT_NE(x.PixelAt(window, screenX(0.25f), screenY(0.9f)), kSynthPoint);
    // A double-click above the line adds a point there; one on the point moved before removes
    // it (far enough away to be a double-click of its own).
    std::string data = LastTraced("Function Data");
    x.DoubleClick(window, screenX(0.8f), screenY(0.7f));
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Function Data") != data; }, 20s)) << Output();
    EXPECT_TRUE(Shows(screenX(0.8f), screenY(0.7f), kSynthPoint)) << Seen(screenX(0.8f), screenY(0.7f));
    data = LastTraced("Function Data");
    x.DoubleClick(window, screenX(0.25f), screenY(0.5f));
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Function Data") != data; }, 20s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, screenX(0.25f), screenY(0.5f)) != kSynthPoint; }, 20s));
    EXPECT_EQ(x.PixelAt(window, screenX(0.8f), screenY(0.7f)), kSynthPoint);
}

} // namespace
