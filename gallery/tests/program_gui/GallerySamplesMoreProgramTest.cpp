// The page that follows the samples page, driven as a user drives it under Xvfb and openbox:
// the multi-column browsers behind their dispatcher over the sample and preset libraries, and
// the folder explorer of the newer sample browser; checked on screen and in the traced
// parameters.
#include <string>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kSamplesMoreRow = 5;
// The rows' colours (resources/gallery/samples2.xml).
constexpr long kSamplesMoreList = 0x15171A, kSamplesMoreSelected = 0x3FA7D6, kSamplesMorePreSelected = 0xE0A030;
constexpr int kSamplesMoreRowH = 26;

class GallerySamplesMoreTest : public GalleryProgramTest
{
};

TEST_F(GallerySamplesMoreTest, ColumnsLoadASampleAndAPresetAndTheExplorerOpensAFolder)
{
    Open(kSamplesMoreRow);
    OpenFollowing({"samples2"});
    // The columns (226 wide, rows 26 high) start at 40, 136 of the page.
    const int column1 = kPageX + 40 + 120, column2 = kPageX + 40 + 227 + 200;
    const auto row = [](int index) { return 136 + kSamplesMoreRowH * index + 13; };
    // The dispatcher shows the browser a button chooses.
    x.Click(window, kPageX + 24 + 16 + 80, 64 + 36 + 14);
    // The sample columns open on the first slot's sample: Drums, then Kick among Hat, Kick,
    // the folder Layers and Snare.
    EXPECT_TRUE(Shows(column1, row(0), kSamplesMoreSelected)) << Seen(column1, row(0)) << Output();
    EXPECT_TRUE(Shows(column2, row(1), kSamplesMoreSelected)) << Seen(column2, row(1));
    // A click on the folder Tones opens it beside, and one on Sine loads it into the slot.
    x.Click(window, column1, row(3));
    EXPECT_TRUE(Shows(column1, row(3), kSamplesMorePreSelected)) << Seen(column1, row(3));
    x.Click(window, column2, row(1));
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Sample 1 Path").ends_with("/Factory/Tones/Sine.flac"); }, 20s))
        << Output();
    EXPECT_TRUE(Shows(column2, row(1), kSamplesMoreSelected)) << Seen(column2, row(1));

    // The preset columns: all types, then every preset by name; Deep Sub Bass is the third.
    x.Click(window, kPageX + 24 + 186 + 80, 64 + 36 + 14);
    x.Click(window, column2, row(2));
    EXPECT_TRUE(Traces("Osc 1 Wave", "Sine")) << Output();
    EXPECT_TRUE(Shows(column2, row(2), kSamplesMoreSelected)) << Seen(column2, row(2));

    // The explorer, over the second slot: the bank Drums lists its folder first; a click opens
    // it in place, and a double-click on its sample loads that.
    const int explorerX = kPageX + 40 + 190 + 200, explorerY = 406 + 66 + 13;
    x.Click(window, kPageX + 40 + 90, 406 + 66 + 13 + kSamplesMoreRowH);
    x.Click(window, kPageX + 40 + 90, 406 + 66 + 13);
    x.Click(window, explorerX, explorerY);
    x.DoubleClick(window, explorerX, explorerY + kSamplesMoreRowH);
    EXPECT_TRUE(
        WaitUntil([&] { return LastTraced("Sample 2 Path").ends_with("/Factory/Drums/Layers/Pulse.wav"); }, 20s))
        << Output();
    // Its row is selected, one step in from the folder's.
    EXPECT_TRUE(Shows(explorerX, explorerY + kSamplesMoreRowH, kSamplesMoreSelected))
        << Seen(explorerX, explorerY + kSamplesMoreRowH);
    EXPECT_EQ(x.PixelAt(window, kPageX + 40 + 190 + 4, explorerY + kSamplesMoreRowH), kSamplesMoreList);
}

} // namespace
