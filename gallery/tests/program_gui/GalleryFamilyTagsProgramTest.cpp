// The widgets and actions the family pages show besides their main ones, driven as a user drives
// them under Xvfb and openbox: the curves page's pad over two macros, and the behaviours page's
// converter of the voices, the expression over them and its flasher; checked on screen and in
// the traced parameters.
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

// The curves page's grid and line colours (resources/gallery/curves.xml).
constexpr long kGrid = 0x2E333B, kLine = 0x3FA7D6;
constexpr int kCurvesRow = 3, kBehavioursRow = 4;

class GalleryFamilyTagsTest : public GalleryProgramTest
{
};

TEST_F(GalleryFamilyTagsTest, CurvesPagePadSetsBothMacrosAndItsPinFollows)
{
    Open(kCurvesRow);
    // The pad (112 x 48, its pin 12 x 12) beside the envelope; both macros start at 0 %, which
    // puts the pin in the bottom left corner.
    const int padX = kPageX + 24 + 584, padY = 64 + 192;
    EXPECT_TRUE(Shows(padX + 6, padY + 42, kLine)) << Seen(padX + 6, padY + 42) << Output();
    EXPECT_TRUE(Shows(padX + 81, padY + 33, kGrid)) << Seen(padX + 81, padY + 33);

    // A press jumps the pin under the pointer: a quarter of the way from the right, a quarter
    // from the bottom (the pin's half at each edge is out of the range).
    x.Click(window, padX + 81, padY + 33);
    EXPECT_TRUE(Traces("Macro 2", "75.0 %")) << Output();
    EXPECT_TRUE(Traces("Macro 3", "25.0 %")) << Output();
    EXPECT_TRUE(Shows(padX + 81, padY + 33, kLine)) << Seen(padX + 81, padY + 33);

    // Dragged up and left, both values follow, and the pin leaves its old place.
    x.Drag(window, padX + 81, padY + 33, padX + 31, padY + 15, 10);
    EXPECT_TRUE(Traces("Macro 2", "25.0 %")) << Output();
    EXPECT_TRUE(Traces("Macro 3", "75.0 %")) << Output();
    EXPECT_TRUE(Shows(padX + 31, padY + 15, kLine)) << Seen(padX + 31, padY + 15);
    EXPECT_TRUE(Shows(padX + 81, padY + 33, kGrid)) << Seen(padX + 81, padY + 33);
    // The envelope beside it is left alone.
    EXPECT_EQ(LastTraced("Env 1 Sustain"), "");
}

TEST_F(GalleryFamilyTagsTest, BehavioursPageVoicesConverterLampAndFlasher)
{
    Open(kBehavioursRow);
    const int rowY = 596 + 44 + 18;
    // Each button sets the voices through the converter's slot of its index ("1", "2", "4",
    // "8", "16", "32"); the value text shows the change, and the expression lights the lamp
    // from 16 voices up.
    const int valueX = kPageX + 24 + 290, lampX = kPageX + 24 + 428, lampY = 596 + 24;
    const std::vector<long> valueShown = x.Pixels(window, valueX, 596 + 44, 106, 36);
    EXPECT_TRUE(Shows(lampX, lampY, kPanel)) << Seen(lampX, lampY);
    // The first differs from the default (8 voices) and the last comes back to it, so each
    // click is seen as a change.
    const struct
    {
        int buttonX;
        const char* voices;
        long lamp;
    } cases[] = {{196, "32", kPageC}, {16, "2", kPanel}, {106, "8", kPanel}};
    for (const auto& [buttonX, voices, lamp] : cases)
    {
        x.Click(window, kPageX + 24 + buttonX + 40, rowY);
        EXPECT_TRUE(Traces("Voices", voices)) << buttonX << Output();
        EXPECT_TRUE(Shows(lampX, lampY, lamp)) << voices << " " << Seen(lampX, lampY);
        if (buttonX == 196)
        {
            EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, valueX, 596 + 44, 106, 36) != valueShown; }, 20s));
        }
    }

    // The flash button lights the strip in the flash colour, which it holds for four seconds
    // and then fades back to the strip's own.
    const int stripX = kPageX + 24 + 552 + 72;
    EXPECT_TRUE(Shows(stripX, rowY, kButton)) << Seen(stripX, rowY);
    x.Click(window, kPageX + 24 + 420 + 60, rowY);
    EXPECT_TRUE(Shows(stripX, rowY, kPageC)) << Seen(stripX, rowY) << Output();
    EXPECT_TRUE(Shows(stripX, rowY, kButton)) << Seen(stripX, rowY);
}

} // namespace
