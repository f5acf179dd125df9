// The pages that follow the controls, sliders and meters, driven as a user drives them under
// Xvfb and openbox: their buttons with the lamps that follow them, the confirmation popup, the
// choice panel, the reorderable slots, the image knobs and pad, and the image meter with its
// clip light; checked on screen and in the traced parameters.
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kControlsRow = 0, kSlidersRow = 1, kMetersRow = 2;
// The page's background under the darkening of an open popup.
constexpr long kDarkened = 0x0A0B0D, kAmber = 0xE0A030;

class GalleryControlsMoreTest : public GalleryProgramTest
{
protected:
    // Clicks the menu's item until the menu goes: a menu takes no click in its first moments.
    bool ChooseFromMenu(Window menu, int itemX, int itemY)
    {
        const auto open = [&] {
            for (const Window shown : x.OverrideRedirectWindows())
                if (shown == menu)
                    return true;
            return false;
        };
        return WaitUntil(
            [&] {
                if (!open())
                    return true;
                x.Click(menu, itemX, itemY);
                return false;
            },
            20s);
    }
    // Every page of the family opened without a build error.
    void ExpectBuilt()
    {
        EXPECT_EQ(Output().find("failed after"), std::string::npos) << Output();
        EXPECT_EQ(Output().find("Gallery build failed"), std::string::npos) << Output();
    }
};

TEST_F(GalleryControlsMoreTest, ButtonsLightTheirLampsAndTheReverbAsksFirst)
{
    Open(kControlsRow);
    OpenFollowing({"controls2"});
    ExpectBuilt();
    // The effects panel (24, 64): the buttons at y 44..84, the lamps' middles at y 105.
    const int lampY = 64 + 105;
    const struct
    {
        int buttonX, lampX;
        const char* parameter;
    } cases[] = {{16, 91, "Chorus On"}, {196, 271, "Delay On"}};
    for (const auto& [buttonX, lampX, parameter] : cases)
    {
        EXPECT_TRUE(Shows(kPageX + 24 + lampX, lampY, kButton)) << parameter << Seen(kPageX + 24 + lampX, lampY);
        x.Click(window, kPageX + 24 + buttonX + 75, 64 + 64);
        EXPECT_TRUE(Traces(parameter, "On")) << Output();
        EXPECT_TRUE(Shows(kPageX + 24 + lampX, lampY, kLit)) << parameter << Seen(kPageX + 24 + lampX, lampY);
    }

    // The reverb's button asks in the message popup, centred on the page, which darkens the rest
    // (seen in the gap between the first two panels); Cancel leaves the reverb off, Ok switches it.
    const int reverbX = kPageX + 24 + 376 + 75, reverbLampX = kPageX + 24 + 451;
    const int okX = kPageX + 180 + 70, cancelX = kPageX + 180 + 190, answerY = 250 + 165;
    const int gapX = kPageX + 380, gapY = 200;
    EXPECT_TRUE(Shows(gapX, gapY, kBackground)) << Seen(gapX, gapY);
    x.Click(window, reverbX, 64 + 64);
    EXPECT_TRUE(Shows(gapX, gapY, kDarkened)) << Seen(gapX, gapY) << Output();
    x.Click(window, cancelX, answerY);
    EXPECT_TRUE(Shows(gapX, gapY, kBackground)) << Seen(gapX, gapY);
    EXPECT_EQ(LastTraced("Reverb On"), "");
    x.Click(window, reverbX, 64 + 64);
    x.Click(window, okX, answerY);
    EXPECT_TRUE(Traces("Reverb On", "On")) << Output();
    EXPECT_TRUE(Shows(reverbLampX, lampY, kLit)) << Seen(reverbLampX, lampY);

    // The stepping button moves the play mode on at each click.
    x.Click(window, kPageX + 24 + 16 + 75, 206 + 64);
    EXPECT_TRUE(Traces("Play Mode", "Mono")) << Output();
    x.Click(window, kPageX + 24 + 16 + 75, 206 + 64);
    EXPECT_TRUE(Traces("Play Mode", "Legato")) << Output();
}

TEST_F(GalleryControlsMoreTest, ChoicePanelSetsTheFilterTypeAndSlotsReorder)
{
    Open(kControlsRow);
    OpenFollowing({"controls2"});
    // The choice list opens its panel of buttons (464, 548 on the page); the third sets a band-pass.
    const int panelX = kPageX + 464, panelY = 548;
    x.Click(window, kPageX + 40 + 100, 588 + 16);
    EXPECT_TRUE(Shows(panelX + 4, panelY + 4, kButton)) << Seen(panelX + 4, panelY + 4) << Output();
    x.Click(window, panelX + 8 + 58, panelY + 48 + 16);
    EXPECT_TRUE(Traces("Filter 2 Type", "Band-pass")) << Output();

    OpenFollowing({"controls3", "controls4"});
    ExpectBuilt();
    // Slot A dragged over slot C: the order becomes B, C, A, and its value text follows.
    const int rackX = kPageX + 24 + 426, rackY = 64 + 36 + 30;
    const int orderX = kPageX + 24 + 546, orderY = 64 + 106;
    const std::vector<long> orderShown = x.Pixels(window, orderX, orderY, 150, 28);
    x.Drag(window, rackX + 45, rackY, rackX + 225, rackY, 20);
    EXPECT_TRUE(Traces("Slot Order", "BCA")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, orderX, orderY, 150, 28) != orderShown; }, 20s));
    EXPECT_TRUE(Shows(rackX + 225, rackY, kOn)) << Seen(rackX + 225, rackY);
}

TEST_F(GalleryControlsMoreTest, PanelsOpenAndCloseGroupsLightAndTheMissingSampleIsListed)
{
    Open(kControlsRow);
    OpenFollowing({"controls2", "controls3"});
    ExpectBuilt();
    // The pointer group (16, 36 in its panel at 24, 322) lights its lamp while the pointer is
    // over it (left there on its button by a click) and puts it out when the pointer leaves.
    const int groupX = kPageX + 24 + 16, groupY = 322 + 36, lampX = groupX + 75, lampY = groupY + 96;
    EXPECT_TRUE(Shows(lampX, lampY, kButton)) << Seen(lampX, lampY);
    x.Click(window, groupX + 75, groupY + 56);
    EXPECT_TRUE(Shows(lampX, lampY, kLit)) << Seen(lampX, lampY);
    x.Click(window, groupX + 75, groupY - 20);
    EXPECT_TRUE(Shows(lampX, lampY, kButton)) << Seen(lampX, lampY);

    // The about panel darkens the page (seen in the gap under the first panel) and a click
    // beside it closes it.
    const int gapX = kPageX + 380, gapY = 154;
    EXPECT_TRUE(Shows(gapX, gapY, kBackground)) << Seen(gapX, gapY);
    x.Click(window, kPageX + 24 + 16 + 52, 64 + 54);
    EXPECT_TRUE(Shows(gapX, gapY, kDarkened)) << Seen(gapX, gapY) << Output();
    x.Click(window, gapX, gapY);
    EXPECT_TRUE(Shows(gapX, gapY, kBackground)) << Seen(gapX, gapY);

    // The question opens in a window of its own, which its Cancel closes.
    x.Click(window, kPageX + 24 + 472 + 52, 64 + 54);
    Window question = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows("Gallery question");
            question = found.empty() ? 0 : found.front();
            return question != 0;
        },
        20s))
        << Output();
    x.Key(question, "Escape");
    EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("Gallery question").empty(); }, 20s));

    // The resizer button bound to its parameter keeps the taller view in it, and gives it back.
    // The view is 40 px taller while it is on, and its content follows: the button moves down.
    const int tallerX = kPageX + 24 + 566 + 65, tallerY = 504 + 54;
    x.Click(window, tallerX, tallerY);
    EXPECT_TRUE(Traces("Large View", "On")) << Output();
    x.Click(window, tallerX, tallerY * 740 / 700);
    EXPECT_TRUE(Traces("Large View", "Off")) << Output();

    // A path where no sample is, typed into the second sample slot (the box writes each key), is
    // listed by the missing-samples popup, which darkens the page beside it; its Ok closes it.
    OpenFollowing({"controls4"});
    ExpectBuilt();
    const int boxX = kPageX + 24 + 416 + 140, boxY = 276 + 64 + 16;
    const int besideX = kPageX + 680, besideY = 270;
    EXPECT_TRUE(Shows(besideX, besideY, kBackground)) << Seen(besideX, besideY);
    x.Click(window, boxX, boxY);
    x.Key(window, "a", true);
    x.Key(window, "slash");
    EXPECT_TRUE(Traces("Sample 2 Path", "/")) << Output();
    EXPECT_TRUE(Shows(besideX, besideY, kDarkened)) << Seen(besideX, besideY) << Output();
    // The popup fits its one row (100 px) between its top and bottom parts, centred: Ok at y 425.
    x.Click(window, kPageX + 380, 425);
    EXPECT_TRUE(Shows(besideX, besideY, kBackground)) << Seen(besideX, besideY);
}

TEST_F(GalleryControlsMoreTest, TipsMenuSwitchesTheTipsOnAndTheirLampFollows)
{
    Open(kControlsRow);
    OpenFollowing({"controls2", "controls3"});
    // "Show Tips", the menu's first item, switches the tips on; the menu writes without telling
    // the views, which hear of it as the host echoes the change: the tips' lamp lights.
    const int lampX = kPageX + 24 + 157, lampY = 504 + 47;
    EXPECT_TRUE(Shows(lampX, lampY, kButton)) << Seen(lampX, lampY);
    const Window menu = x.ClickForMenu(window, kPageX + 24 + 16 + 60, 504 + 54, x.OverrideRedirectWindows());
    ASSERT_NE(menu, 0u) << Output();
    // Under the menu's section header.
    ASSERT_TRUE(ChooseFromMenu(menu, 40, 34));
    EXPECT_TRUE(Traces("Tips On", "On")) << Output();
    EXPECT_TRUE(Shows(lampX, lampY, kAmber)) << Seen(lampX, lampY);
}

// A double-click on the tips menu's button leaves its menu open, as one click does: the second
// press, which a press on the button closing its menu took for a close, does not close it.
// "Show Tips" is then chosen from it, clicked until chosen: a click the menu takes for the end
// of the press that opened it chooses nothing. No menu, no choice.
TEST_F(GalleryControlsMoreTest, ADoubleClickedMenuStaysOpenForAChoice)
{
    Open(kControlsRow);
    OpenFollowing({"controls2", "controls3"});
    const std::vector<Window> known = x.OverrideRedirectWindows();
    x.DoubleClick(window, kPageX + 24 + 16 + 60, 504 + 54);
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (LastTraced("Tips On") == "On")
                return true;
            if (const Window menu = x.NewMenu(known); menu != 0)
                x.Click(menu, 40, 34);
            return false;
        },
        20s))
        << Output();
}

TEST_F(GalleryControlsMoreTest, ScaleCornerShrinksThePageToItsSmallerResolution)
{
    Open(kControlsRow);
    OpenFollowing({"controls2", "controls3"});
    // The corner handle (bottom right of the page) dragged up and left: on release the page
    // takes its 75 % resolution (570 x 525), so the tips panel's bottom right leaves the spot.
    const int spotX = kPageX + 700, spotY = 650;
    EXPECT_TRUE(Shows(spotX, spotY, kPanel)) << Seen(spotX, spotY);
    x.Drag(window, kPageX + 748, 688, kPageX + 600, 560, 20);
    EXPECT_TRUE(Shows(spotX, spotY, kBackground)) << Seen(spotX, spotY) << Output();
}

TEST_F(GalleryControlsMoreTest, ImageKnobsAndPadFollowTheirParameters)
{
    Open(kSlidersRow);
    OpenFollowing({"sliders2"});
    ExpectBuilt();
    // The pad (16, 44 in its panel at 24, 280): a press at its top right sets both macros high.
    const int padX = kPageX + 24 + 16, padY = 280 + 44;
    x.Drag(window, padX + 60, padY + 60, padX + 110, padY + 10, 10);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("Macro 5").empty() && !LastTraced("Macro 6").empty(); }, 20s))
        << Output();
    // The dial's ring lights further round as the knob is dragged up.
    const int knobX = kPageX + 24 + 40, knobY = 64 + 56;
    const std::vector<long> before = x.Pixels(window, knobX, knobY, 56, 56);
    x.Drag(window, knobX + 28, knobY + 28, knobX + 28, knobY - 40, 10);
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Osc 2 Coarse") != ""; }, 20s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, knobX, knobY, 56, 56) != before; }, 20s));
    EXPECT_EQ(LastTraced("Osc 2 Fine"), "");
}

TEST_F(GalleryControlsMoreTest, ImageMeterAndClipLightFollowTheLevel)
{
    Open(kMetersRow);
    OpenFollowing({"meters2"});
    ExpectBuilt();
    // The fader (136, 64 in the panel at 24, 64) dragged to its top clips the level.
    const int faderX = kPageX + 24 + 136 + 12, faderTop = 64 + 64;
    const int meterX = kPageX + 24 + 176 + 16, clipX = meterX, clipY = 64 + 40 + 8;
    EXPECT_TRUE(Shows(meterX, faderTop + 10, kTrack)) << Seen(meterX, faderTop + 10);
    x.Drag(window, faderX, faderTop + 270, faderX, faderTop - 30, 10);
    EXPECT_TRUE(Traces("Macro 7", "100 %")) << Output();
    EXPECT_TRUE(Shows(meterX, faderTop + 10, 0xE04040)) << Seen(meterX, faderTop + 10);
    EXPECT_TRUE(Shows(clipX, clipY, 0xE04040)) << Seen(clipX, clipY);
    // Down again, the light holds until it is clicked.
    x.Drag(window, faderX, faderTop + 2, faderX, faderTop + 200, 10);
    EXPECT_TRUE(Shows(meterX, faderTop + 10, kTrack)) << Seen(meterX, faderTop + 10);
    EXPECT_TRUE(Shows(clipX, clipY, 0xE04040)) << Seen(clipX, clipY);
    x.Click(window, clipX, clipY);
    EXPECT_TRUE(Shows(clipX, clipY, 0x401418)) << Seen(clipX, clipY);
}

} // namespace
