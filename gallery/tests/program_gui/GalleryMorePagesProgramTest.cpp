// The pages that follow the samples, instruments, modulation and EQ pages, driven as a user
// drives them under Xvfb and openbox, checked on screen and in the traced parameters: the
// multi-column browsers behind their dispatcher over the sample and preset libraries and the
// folder explorer of the newer sample browser; the keyboards drawn from pictures, the pedal
// board and the stackable jacks; the modulation matrix's editors and its manager; the
// dispersion panel and the gate pattern; the pad's path, the play position and the laid-out
// text.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kSamplesMoreRow = 5, kInstrumentsMoreRow = 7, kModulationMoreRow = 8, kEqMoreRow = 6, kSlidersMoreRow = 1;
// The rows' colours (resources/gallery/samples2.xml).
constexpr long kSamplesMoreList = 0x15171A, kSamplesMoreSelected = 0x3FA7D6, kSamplesMorePreSelected = 0xE0A030;
constexpr int kSamplesMoreRowH = 26;

class GalleryMorePagesTest : public GalleryProgramTest
{
};

TEST_F(GalleryMorePagesTest, ColumnsLoadASampleAndAPresetAndTheExplorerOpensAFolder)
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

// The velocity the key's last press wrote (0 before any).
int PressedVelocity(const std::string& output, const std::string& key)
{
    const std::string text = "parameter " + key + " = ";
    size_t at = output.find(text);
    int velocity = 0;
    while (at != std::string::npos && velocity == 0)
    {
        velocity = std::atoi(output.c_str() + at + text.size());
        at = output.find(text, at + 1);
    }
    return velocity;
}

TEST_F(GalleryMorePagesTest, SmallFileListLoadsATone)
{
    Open(kSamplesMoreRow);
    OpenFollowing({"samples2", "samples3"});
    // The tones (26 px rows at 40, 132 of the page): Saw, Sine, Square. A click on Sine loads it.
    const int listX = kPageX + 24 + 16, listY = 64 + 68;
    x.Click(window, listX + 200, listY + 26 + 13);
    EXPECT_TRUE(WaitUntil([&] { return LastTraced("Sample 1 Path").ends_with("/Factory/Tones/Sine.flac"); }, 20s))
        << Output();
    EXPECT_TRUE(Shows(listX + 300, listY + 26 + 13, kSamplesMoreSelected)) << Seen(listX + 300, listY + 26 + 13);
    EXPECT_TRUE(Shows(listX + 300, listY + 13, kSamplesMoreList)) << Seen(listX + 300, listY + 13);
    // The unbound list only shows its pick.
    x.Click(window, listX + 350 + 200, listY + 13);
    EXPECT_TRUE(Shows(listX + 350 + 300, listY + 13, kSamplesMoreSelected)) << Seen(listX + 350 + 300, listY + 13);
    EXPECT_TRUE(LastTraced("Sample 1 Path").ends_with("/Factory/Tones/Sine.flac"));
}

TEST_F(GalleryMorePagesTest, PictureKeyboardsPedalBoardAndStackableJacks)
{
    Open(kInstrumentsMoreRow);
    OpenFollowing({"instruments2"});
    // The keyboards are 252 px wide for their 7 white keys at 36 px. A press low on the third
    // white key (E) of each writes a velocity, the release 0.
    const int keysY = 64 + 40, pictureX = kPageX + 24 + 16, positionsX = kPageX + 24 + 360;
    constexpr long kBlackKey = 0x24272C;
    for (const auto& [keyX, key] : {std::pair{pictureX, "Key 52"}, std::pair{positionsX, "Key 64"}})
    {
        // The first black key's picture lies over the gap of the first two white keys.
        EXPECT_TRUE(Shows(keyX + 36, keysY + 30, kBlackKey)) << key << " " << Seen(keyX + 36, keysY + 30);
        x.Click(window, keyX + 2 * 36 + 18, keysY + 100);
        EXPECT_TRUE(Traces(key, "0")) << key << Output();
        EXPECT_GT(PressedVelocity(Output(), key), 0) << key << Output();
    }

    // The pedal board: the wah in front, a delay in slot 1 and a reverb in slot 2; the delay
    // then asked of slot 2 too leaves slot 1 empty.
    const int buttonsY = 252 + 36 + 13, boardX = kPageX + 24 + 16, boardY = 252 + 72;
    x.Click(window, kPageX + 24 + 16 + 35, buttonsY);
    EXPECT_TRUE(Traces("Pedal Choice", "Wah")) << Output();
    x.Click(window, kPageX + 24 + 260 + 35, buttonsY);
    EXPECT_TRUE(Traces("Pedal Slot 1", "Delay")) << Output();
    x.Click(window, kPageX + 24 + 430 + 35, buttonsY);
    EXPECT_TRUE(Traces("Pedal Slot 2", "Reverb")) << Output();
    constexpr long kWah = 0xB05CC8, kDelay = 0xE0A030, kReverb = 0x40C060;
    EXPECT_TRUE(Shows(boardX + 80, boardY + 80, kWah)) << Seen(boardX + 80, boardY + 80);
    EXPECT_TRUE(Shows(boardX + 170 + 90, boardY + 80, kDelay)) << Seen(boardX + 170 + 90, boardY + 80);
    EXPECT_TRUE(Shows(boardX + 340 + 90, boardY + 80, kReverb)) << Seen(boardX + 340 + 90, boardY + 80);
    x.Click(window, kPageX + 24 + 356 + 35, buttonsY);
    EXPECT_TRUE(Traces("Pedal Slot 2", "Delay")) << Output();
    EXPECT_TRUE(Shows(boardX + 340 + 90, boardY + 80, kDelay)) << Seen(boardX + 340 + 90, boardY + 80);
    EXPECT_TRUE(Shows(boardX + 170 + 90, boardY + 80, 0x15171A)) << Seen(boardX + 170 + 90, boardY + 80);

    // One output takes two cables: LFO 3 dragged to both inputs plugs both.
    const int outX = kPageX + 24 + 16 + 630, outY = 474 + 36 + 38, inX = kPageX + 24 + 16 + 38;
    for (const auto& [inY, input] :
         {std::pair{474 + 36 + 38, "Stack Input 1"}, std::pair{474 + 36 + 114, "Stack Input 2"}})
    {
        x.Drag(window, outX, outY, inX, inY, 16);
        EXPECT_TRUE(Traces(input, "LFO 3")) << input << Output();
    }
}

TEST_F(GalleryMorePagesTest, MatrixSourceDraggedOntoAKnobAndTheManagersFocus)
{
    Open(kModulationMoreRow);
    OpenFollowing({"modulation2"});
    // LFO 4 dragged onto the resonance's knob takes its cell of the matrix.
    const int lfo4X = kPageX + 24 + 172 + 70, sourcesY = 64 + 64;
    const int resonanceX = kPageX + 24 + 172 + 20, knobY = 64 + 140;
    x.Drag(window, lfo4X, sourcesY, resonanceX + 50, knobY + 50, 20);
    EXPECT_TRUE(Traces("Matrix Amount D2 S2", "25.0 %")) << Output();
    EXPECT_EQ(LastTraced("Matrix Amount D2 S1"), "");

    // A click on LFO 4 opens, below it, the destination editor with the one it modulates, its
    // amount's bar filled to 62.5 %.
    x.Click(window, lfo4X, sourcesY);
    const int barY = 64 + 84 + 10 + 20, barX = kPageX + 24 + 172 + 10 + 170;
    EXPECT_TRUE(Shows(barX + 100, barY, kOn)) << Seen(barX + 100, barY);
    EXPECT_TRUE(Shows(barX + 200, barY, kButton)) << Seen(barX + 200, barY);

    // The focus on LFO 4: the resonance's knob shows LFO 4's modulation as its ring.
    x.Click(window, kPageX + 24 + 172 + 70, 64 + 504 + 16);
    EXPECT_TRUE(Traces("Matrix Focus Source", "LFO 4")) << Output();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> knob = x.Pixels(window, resonanceX, knobY, 100, 100);
            return std::count(knob.begin(), knob.end(), kOn) > 20;
        },
        20s))
        << "no ring";
}

TEST_F(GalleryMorePagesTest, DispersionPanelAndGatePattern)
{
    Open(kEqMoreRow);
    OpenFollowing({"eq2", "eq3", "eq4", "eq5", "displays"});
    // The panel (560 x 194 at 40, 104 of the page) lies flat with no amount; the amount's value
    // text dragged up raises its curve about the centre.
    const int panelX = kPageX + 24 + 16, panelY = 64 + 40;
    const std::vector<long> flat = x.Pixels(window, panelX, panelY, 560, 194);
    const int amountX = kPageX + 24 + 592 + 52, amountY = 64 + 40 + 16;
    x.Drag(window, amountX, amountY, amountX, amountY - 60, 12);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Macro 4");
            return !value.empty() && std::strtof(value.c_str(), nullptr) > 10.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, panelX, panelY, 560, 194) != flat; }, 20s))
        << "the dispersion did not follow its amount";
    // The curve's top is at the centre (Macro 5 at 0 %: the left edge), above its right end.
    const auto curveRow = [&](int column) {
        const std::vector<long> pixels = x.Pixels(window, panelX + column, panelY, 1, 194);
        return static_cast<int>(std::find(pixels.begin(), pixels.end(), kOn) - pixels.begin());
    };
    EXPECT_TRUE(WaitUntil([&] { return curveRow(4) < curveRow(550); }, 20s)) << curveRow(4) << " " << curveRow(550);

    // The pattern's sixteen steps (35 px apart at 40, 594): the gates on every fourth step from
    // the first are lit; a click on the second switches it on, one on the first off.
    const int patternX = kPageX + 24 + 16, patternY = 326 + 268 + 28;
    const auto step = [&](int index) { return x.PixelAt(window, patternX + 35 * index + 15, patternY); };
    EXPECT_TRUE(WaitUntil([&] { return step(0) == kOn && step(1) != kOn && step(4) == kOn; }, 20s))
        << step(0) << " " << step(1);
    x.Click(window, patternX + 35 + 15, patternY);
    EXPECT_TRUE(Traces("Step 2 Gate", "On")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return step(1) == kOn; }, 20s));
    x.Click(window, patternX + 15, patternY);
    EXPECT_TRUE(Traces("Step 1 Gate", "Off")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return step(0) != kOn; }, 20s));
}

TEST_F(GalleryMorePagesTest, PadPathPlayPositionAndLaidOutText)
{
    Open(kSlidersMoreRow);
    OpenFollowing({"sliders2"});
    // The pad (120 x 120 at 40, 324) dragged across: its path beside it (at 324, 324) draws the
    // way the point went.
    const int padX = kPageX + 24 + 16, padY = 280 + 44, pathX = kPageX + 24 + 300;
    const std::vector<long> empty = x.Pixels(window, pathX, padY, 120, 120);
    x.Drag(window, padX + 20, padY + 100, padX + 100, padY + 20, 12);
    ASSERT_TRUE(WaitUntil([&] { return !LastTraced("Macro 5").empty() && !LastTraced("Macro 6").empty(); }, 20s))
        << Output();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> path = x.Pixels(window, pathX, padY, 120, 120);
            size_t drawn = 0;
            for (size_t k = 0; k < path.size(); ++k)
                drawn += path[k] != empty[k] ? 1 : 0;
            return drawn > 40;
        },
        20s))
        << "no path";

    // The play position starts at the strip's left edge and moves right as Macro 8 is dragged up.
    const int stripX = kPageX + 24 + 16, stripY = 472 + 44 + 24;
    const auto lineAt = [&] {
        const std::vector<long> row = x.Pixels(window, stripX, stripY, 560, 1);
        return static_cast<int>(std::find(row.begin(), row.end(), kOn) - row.begin());
    };
    EXPECT_TRUE(WaitUntil([&] { return lineAt() == 0; }, 20s)) << lineAt();
    const int valueX = kPageX + 24 + 592 + 52, valueY = 472 + 52 + 16;
    x.Drag(window, valueX, valueY, valueX, valueY - 60, 12);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Macro 8");
            return !value.empty() && std::strtof(value.c_str(), nullptr) > 10.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return lineAt() > 40 && lineAt() < 560; }, 20s)) << lineAt();

    // The notes below break into lines: text on the second line's row as well as the first's.
    const int notesX = kPageX + 24 + 16, notesY = 472 + 108;
    const auto inked = [&](int rowY) {
        const std::vector<long> row = x.Pixels(window, notesX, rowY, 680, 14);
        return std::count_if(row.begin(), row.end(), [](long p) { return p != kPanel; }) > 20;
    };
    EXPECT_TRUE(WaitUntil([&] { return inked(notesY + 2) && inked(notesY + 20); }, 20s));
}

} // namespace
