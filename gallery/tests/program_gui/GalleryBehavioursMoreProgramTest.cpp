// The pages that follow the behaviours and preset families, driven as a user drives them under
// Xvfb and openbox: blocks of parameters edited, swapped and copied, the A/B comparison, values
// linked and grouped, signals dispatched and converted, placement, sweeps and animations, and
// the preset views; checked on screen and in the traced parameter changes.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kFollowBehavioursRow = 4, kFollowPresetsRow = 9;
// The colours of the follow pages' descriptions (resources/gallery/behaviours2.xml ...).
constexpr long kCopyColour = 0xE0A030, kRed = 0xD05050;

class GalleryBehavioursMoreTest : public GalleryProgramTest
{
protected:
    // The window x of a point at x in a panel (the panels sit at x 24 of the page).
    static int PanelX(int x) { return kPageX + 24 + x; }
};

TEST_F(GalleryBehavioursMoreTest, BlocksPageEditsSwapsCopiesAndComparesBlocks)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2"});
    // The block panel (at 64): the edit buttons, the level fader the block selector moves, the
    // four oscillators' level bars (all at 0 dB, nearly full) and the modifier's buttons.
    const int editY = 64 + 60, faderX = PanelX(36), faderTop = 64 + 88;
    const int bar1X = PanelX(148), bar2X = PanelX(184), barY = 64 + 136;
    ASSERT_TRUE(Shows(bar2X, barY, kLevel)) << Seen(bar2X, barY);
    x.Click(window, PanelX(146), editY);
    ASSERT_TRUE(Traces("Block Edit", "Osc 2")) << Output();
    // The fader now edits the second oscillator: dragged down, only that one's level falls.
    x.Drag(window, faderX, faderTop + 8, faderX, faderTop + 108, 12);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Osc 2 Level");
            return !value.empty() && std::strtof(value.c_str(), nullptr) < -20.0f;
        },
        20s))
        << Output();
    EXPECT_EQ(LastTraced("Osc 1 Level"), "");
    EXPECT_TRUE(Shows(bar2X, barY, kTrack)) << Seen(bar2X, barY);
    const std::string lowered = LastTraced("Osc 2 Level");

    // Swapped, the first oscillator takes the lowered level and the second the first's; the bars
    // follow.
    x.Click(window, PanelX(360), 64 + 116);
    EXPECT_TRUE(Traces("Osc 1 Level", lowered)) << Output();
    EXPECT_TRUE(Traces("Osc 2 Level", "0.00 dB")) << Output();
    EXPECT_TRUE(Shows(bar1X, barY, kTrack)) << Seen(bar1X, barY);
    EXPECT_TRUE(Shows(bar2X, barY, kLevel)) << Seen(bar2X, barY);

    // The copy icons (at 296): envelope 1's attack raised, its icon copies it, the others turn
    // to paste, and envelope 3's icon pastes it there; then the icons are idle again.
    const int iconY = 296 + 60, attack1X = PanelX(66), attack3X = PanelX(286), attackTop = 296 + 88;
    x.Drag(window, attack1X, attackTop + 90, attack1X, attackTop + 30, 10);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Env 1 Attack").empty(); }, 20s)) << Output();
    const std::string attack = LastTraced("Env 1 Attack");
    x.Click(window, PanelX(66), iconY);
    EXPECT_TRUE(Shows(PanelX(136), iconY - 12, kCopyColour)) << Seen(PanelX(136), iconY - 12);
    x.Click(window, PanelX(286), iconY);
    EXPECT_TRUE(Traces("Env 3 Attack", attack)) << Output();
    EXPECT_EQ(LastTraced("Env 2 Attack"), "");
    EXPECT_TRUE(Shows(attack3X, attackTop + 70, kLevel)) << Seen(attack3X, attackTop + 70);
    EXPECT_TRUE(Shows(PanelX(136), iconY - 12, kButton)) << Seen(PanelX(136), iconY - 12);

    // A/B (at 528): the other state is the instrument as it started; a second switch brings
    // the edits back.
    const int abX = PanelX(76), abY = 528 + 62;
    x.Click(window, abX, abY);
    EXPECT_TRUE(Traces("ABView", "B")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Level", "0.00 dB")) << Output();
    EXPECT_TRUE(Traces("Env 3 Attack", "0.05 s")) << Output();
    EXPECT_TRUE(Shows(bar1X, barY, kLevel)) << Seen(bar1X, barY);
    x.Click(window, abX, abY);
    EXPECT_TRUE(Traces("ABView", "A")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Level", lowered)) << Output();
    EXPECT_TRUE(Traces("Env 3 Attack", attack)) << Output();
    EXPECT_TRUE(Shows(bar1X, barY, kTrack)) << Seen(bar1X, barY);
}

TEST_F(GalleryBehavioursMoreTest, LinksPageKeepsValuesInStepAndCapsTheVoices)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3"});
    // Linked views (at 64): B follows A; D follows C until the link switch is off.
    const int faderTop = 64 + 44;
    x.Drag(window, PanelX(36), faderTop + 70, PanelX(36), faderTop + 20, 10);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Link A").empty(); }, 20s)) << Output();
    EXPECT_TRUE(Traces("Link B", LastTraced("Link A"))) << Output();
    x.Click(window, PanelX(296), faderTop + 16);
    EXPECT_TRUE(Traces("Link On", "Off")) << Output();
    x.Drag(window, PanelX(176), faderTop + 70, PanelX(176), faderTop + 30, 10);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Link C").empty(); }, 20s)) << Output();
    EXPECT_EQ(LastTraced("Link D"), "");

    // The master gain: gain 1 made master and gain 2 linked, a raise of gain 1 raises gain 2
    // by as much; gain 3 stays.
    x.Click(window, PanelX(454), faderTop + 16);
    x.Click(window, PanelX(564), faderTop + 16);
    x.Drag(window, PanelX(400), faderTop + 105, PanelX(400), faderTop + 77, 8);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Linked Gain 1").empty(); }, 20s)) << Output();
    const float raised = std::strtof(LastTraced("Linked Gain 1").c_str(), nullptr) - 25.0f;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Linked Gain 2");
            return !value.empty() && std::abs(std::strtof(value.c_str(), nullptr) - (50.0f + raised)) < 1.5f;
        },
        20s))
        << raised << Output();
    EXPECT_EQ(LastTraced("Linked Gain 3"), "");

    // Link groups (at 276): in edit mode, group 1 takes the first two values' tags; out of
    // edit mode, the first value moves the second with it and leaves the third.
    x.Click(window, PanelX(56), 276 + 60);
    x.Click(window, PanelX(56), 276 + 100);
    x.Click(window, PanelX(136), 276 + 176);
    x.Click(window, PanelX(206), 276 + 176);
    EXPECT_TRUE(Traces("Grouped 2 Group", "1")) << Output();
    x.Click(window, PanelX(56), 276 + 60);
    x.Drag(window, PanelX(136), 276 + 130, PanelX(136), 276 + 70, 10);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Grouped 1").empty(); }, 20s)) << Output();
    EXPECT_TRUE(Traces("Grouped 2", LastTraced("Grouped 1"))) << Output();
    EXPECT_EQ(LastTraced("Grouped 3"), "");

    // Unison (at 488): with 16 poly voices chosen, eight unison voices cap them at four while
    // unison is on; off, the 16 come back.
    const int unisonY = 488 + 62;
    x.Click(window, PanelX(570), 488 + 110);
    EXPECT_TRUE(Traces("Voices", "16")) << Output();
    x.Click(window, PanelX(530), unisonY);
    EXPECT_TRUE(Traces("Unison Voices", "8")) << Output();
    x.Click(window, PanelX(300), unisonY);
    EXPECT_TRUE(Traces("Unison On", "On")) << Output();
    EXPECT_TRUE(Traces("Voices", "4")) << Output();
    x.Click(window, PanelX(300), unisonY);
    EXPECT_TRUE(Traces("Voices", "16")) << Output();
}

// A double-click on a box: its second press would close the popup the first opened, which is
// opened again, and a choice in it is taken.
TEST_F(GalleryBehavioursMoreTest, ADoubleClickedBoxKeepsItsPopupForAChoice)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3"});
    const std::vector<Window> known = x.OverrideRedirectWindows();
    x.DoubleClick(window, PanelX(16 + 80), 488 + 44 + 18);
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (!LastTraced("Route 1").empty())
                return true;
            if (const Window menu = x.NewMenu(known); menu != 0)
                x.Click(menu, 40, 34);
            return false;
        },
        20s))
        << Output();
}

TEST_F(GalleryBehavioursMoreTest, DispatchPageConvertsPlacesAndSweeps)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3", "behaviours4"});
    // The next filter type: the second filter follows the first, and the swatch takes the
    // type's colour.
    const int swatchX = PanelX(256), swatchY = 64 + 88;
    const int followerX = PanelX(136), followerY = 64 + 112;
    ASSERT_TRUE(Shows(swatchX, swatchY, kOn)) << Seen(swatchX, swatchY);
    const std::vector<long> lowPass = x.Pixels(window, followerX, followerY, 140, 24);
    x.Click(window, PanelX(206), 64 + 88);
    EXPECT_TRUE(Traces("Filter 1 Type", "High-pass")) << Output();
    EXPECT_TRUE(Traces("Filter 2 Type", "High-pass")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, followerX, followerY, 140, 24) != lowPass; }, 20s));
    EXPECT_TRUE(Shows(swatchX, swatchY, kPageB)) << Seen(swatchX, swatchY);

    // The second lamp's switch lights it and the text names it; "ALL" lights the others too.
    const int lampY = 64 + 134, firstX = PanelX(300), firstY = 64 + 152;
    const std::vector<long> noneLit = x.Pixels(window, firstX, firstY, 200, 24);
    EXPECT_TRUE(Shows(PanelX(386), lampY, kPanel)) << Seen(PanelX(386), lampY);
    x.Click(window, PanelX(386), 64 + 100);
    EXPECT_TRUE(Shows(PanelX(386), lampY, kLit)) << Seen(PanelX(386), lampY);
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, firstX, firstY, 200, 24) != noneLit; }, 20s));
    EXPECT_TRUE(Shows(PanelX(326), lampY, kPanel)) << Seen(PanelX(326), lampY);
    x.Click(window, PanelX(350), 64 + 60);
    EXPECT_TRUE(Shows(PanelX(326), lampY, kLit)) << Seen(PanelX(326), lampY);
    EXPECT_TRUE(Shows(PanelX(446), lampY, kLit)) << Seen(PanelX(446), lampY);

    // A click on the mask reaches the switch under it.
    x.Click(window, PanelX(615), 64 + 96);
    EXPECT_TRUE(Traces("Delay On", "On")) << Output();

    // The right layout moves the puck to the stage's right, its shadow below it; the large tab
    // grows its frame.
    const int stageX = PanelX(16), stageY = 276 + 84;
    EXPECT_TRUE(Shows(stageX + 260, stageY + 50, kTrack)) << Seen(stageX + 260, stageY + 50);
    x.Click(window, PanelX(146), 276 + 60);
    EXPECT_TRUE(Shows(stageX + 260, stageY + 50, kOn)) << Seen(stageX + 260, stageY + 50);
    EXPECT_TRUE(Shows(stageX + 260, stageY + 75, kFooter)) << Seen(stageX + 260, stageY + 75);
    EXPECT_TRUE(Shows(PanelX(540), 276 + 144, kPanel)) << Seen(PanelX(540), 276 + 144);
    EXPECT_TRUE(Shows(PanelX(344), 276 + 180, kPanel)) << Seen(PanelX(344), 276 + 180);
    x.Click(window, PanelX(470), 276 + 60);
    EXPECT_TRUE(Shows(PanelX(540), 276 + 144, kPageB)) << Seen(PanelX(540), 276 + 144);
    EXPECT_TRUE(Shows(PanelX(344), 276 + 180, kFooter)) << Seen(PanelX(344), 276 + 180);

    // A press on the second step gate swept over the third and fourth sets all three.
    const auto gateX = [](int step) { return PanelX(16 + (step - 1) * 43 + 19); };
    x.Drag(window, gateX(2), 488 + 90, gateX(4), 488 + 90, 12);
    EXPECT_TRUE(Traces("Step 2 Gate", "On")) << Output();
    EXPECT_TRUE(Traces("Step 3 Gate", "On")) << Output();
    EXPECT_TRUE(Traces("Step 4 Gate", "On")) << Output();
    EXPECT_TRUE(Shows(gateX(3) + 12, 488 + 70, kLit)) << Seen(gateX(3) + 12, 488 + 70);
    EXPECT_EQ(LastTraced("Step 6 Gate"), "");
}

TEST_F(GalleryBehavioursMoreTest, AnimationsPageMovesThingsAndLoadsSmallPresets)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3", "behaviours4", "behaviours5"});
    // The generated sweep runs from the start: its value keeps changing.
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Generated Sweep").empty(); }, 20s)) << Output();
    const std::string swept = LastTraced("Generated Sweep");
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Generated Sweep") != swept; }, 20s)) << Output();

    // Chip 2 hidden, chip 3 glides into its place; the drawer slides right; the box fades in;
    // the knobs turn in and the panel stays.
    const int animY = 64;
    EXPECT_TRUE(Shows(PanelX(136), animY + 64, kPageB)) << Seen(PanelX(136), animY + 64);
    x.Click(window, PanelX(381), animY + 64);
    EXPECT_TRUE(Shows(PanelX(136), animY + 64, kLit)) << Seen(PanelX(136), animY + 64);
    EXPECT_TRUE(Shows(PanelX(300), animY + 116, kTrack)) << Seen(PanelX(300), animY + 116);
    x.Click(window, PanelX(381), animY + 116);
    EXPECT_TRUE(Shows(PanelX(300), animY + 116, kOn)) << Seen(PanelX(300), animY + 116);
    EXPECT_TRUE(Shows(PanelX(100), animY + 232, kPanel)) << Seen(PanelX(100), animY + 232);
    x.Click(window, PanelX(381), animY + 232);
    EXPECT_TRUE(Shows(PanelX(100), animY + 232, kLit)) << Seen(PanelX(100), animY + 232);
    x.Click(window, PanelX(519), animY + 60);
    EXPECT_TRUE(Shows(PanelX(470), animY + 230, kButton)) << Seen(PanelX(470), animY + 230);

    // The envelope section (at 346): the edited envelope's type chooses the panel.
    const int envY = 346, panelX = PanelX(100);
    EXPECT_TRUE(Shows(panelX, envY + 96, kOn)) << Seen(panelX, envY + 96);
    x.Click(window, PanelX(213), envY + 52);
    EXPECT_TRUE(Traces("Env 1 Panel Type", "Steps")) << Output();
    EXPECT_TRUE(Shows(panelX, envY + 96, kPageB)) << Seen(panelX, envY + 96);
    x.Click(window, PanelX(127), envY + 52);
    EXPECT_TRUE(Shows(panelX, envY + 96, kOn)) << Seen(panelX, envY + 96);
    // Envelope 2's MSEG switch: its "on" panel, and its presets hidden.
    EXPECT_TRUE(Shows(PanelX(289), envY + 140, kPageB)) << Seen(PanelX(289), envY + 140);
    x.Click(window, PanelX(127), envY + 140);
    EXPECT_TRUE(Shows(PanelX(213), envY + 140, kLit)) << Seen(PanelX(213), envY + 140);
    EXPECT_TRUE(Shows(PanelX(289), envY + 140, kPanel)) << Seen(PanelX(289), envY + 140);
    // The third tab, free and then synced.
    x.Click(window, PanelX(213), envY + 184);
    EXPECT_TRUE(Shows(panelX, envY + 228, kLit)) << Seen(panelX, envY + 228);
    x.Click(window, PanelX(289), envY + 184);
    EXPECT_TRUE(Shows(panelX, envY + 228, kRed)) << Seen(panelX, envY + 228);

    // The next small preset sets the fourth envelope; the mini preset sets the first LFO.
    x.Click(window, PanelX(127), envY + 308);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("Env 4 Attack").empty(); }, 20s)) << Output();
    x.Click(window, PanelX(251), envY + 308);
    EXPECT_TRUE(Traces("LFO 1 Shape", "Triangle")) << Output();
}

TEST_F(GalleryBehavioursMoreTest, PresetViewsPageFiltersAndEchoesThePicks)
{
    Open(kFollowPresetsRow);
    OpenFollowing({"presets2"});
    // The types panel's first type (at 330, 28 of the browser panel at 112) and the banks
    // panel's second bank: each pick shows in the panel that echoes it, and the result list
    // narrows to the picks.
    const int pickedY = 420 + 28;
    const std::vector<long> typesBefore = x.Pixels(window, PanelX(366), pickedY, 330, 28);
    const std::vector<long> banksBefore = x.Pixels(window, PanelX(16), pickedY + 40, 330, 28);
    const std::vector<long> listBefore = x.Pixels(window, PanelX(16), 112 + 36, 300, 256);
    x.Click(window, PanelX(354), 112 + 40);
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, PanelX(366), pickedY, 330, 28) != typesBefore; }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, PanelX(16), 112 + 36, 300, 256) != listBefore; }, 20s));
    x.Click(window, PanelX(463), 112 + 158);
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, PanelX(16), pickedY + 40, 330, 28) != banksBefore; }, 20s));
}

TEST_F(GalleryBehavioursMoreTest, PlaylistsPageBuilds)
{
    Open(kFollowPresetsRow);
    OpenFollowing({"presets2", "presets3"});
}

} // namespace
