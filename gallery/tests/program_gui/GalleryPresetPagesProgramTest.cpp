// The gallery's preset, MIDI-learn and tutorial pages driven as a newcomer drives them, under
// Xvfb and openbox: presets searched for, filtered and loaded from the generated library, their
// settings on screen and in the traced parameter changes, and the loads undone and redone.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

// The rows of the start page's families.
constexpr int kPresetsRow = 9, kMidiRow = 10, kTutorialRow = 11;

class GalleryPresetPagesTest : public GalleryProgramTest
{
protected:
    // The preset page (resources/gallery/presets.xml): the result list's rows of 22 pixels
    // from (280, 148), 380 wide; the search bar; the cutoff's value text and bar; the undo
    // buttons and the history's rows.
    static constexpr int kListX = kPageX + 24 + 16, kListY = 64 + 84, kRowH = 22, kListW = 380;
    static constexpr int kBarX = kPageX + 24 + 16 + 150, kBarY = 64 + 12 + 15;
    static constexpr int kCutoffX = kPageX + 24 + 136, kCutoffY = 492 + 36;
    static constexpr int kCutoffBarX = kPageX + 24 + 290 + 12, kCutoffBarY = 492 + 40, kCutoffBarH = 120;
    static constexpr int kUndoX = kPageX + 24 + 340 + 38, kRedoX = kUndoX + 84, kUndoY = 492 + 36 + 16;
    static constexpr int kHistoryX = kPageX + 24 + 520 + 6, kHistoryY = 492 + 36;
    static constexpr int kToolbarNameX = kPageX + 24 + 8 + 50, kToolbarY = 444 + 20;
    static constexpr int kToolbarPreviousX = kPageX + 24 + 316 + 20, kToolbarNextX = kPageX + 24 + 364 + 20;

    // Whether a list's row shows something: some pixel across its middle is not the ground
    // (the preset list's by default).
    bool RowShown(int row, int top = kListY, int height = kRowH)
    {
        const std::vector<long> line = x.Pixels(window, kListX + 10, top + row * height + height / 2, kListW - 20, 1);
        for (const long pixel : line)
            if (pixel != kPanel)
                return true;
        return false;
    }
    // Waits until exactly the first count rows show presets.
    bool ListShows(int count)
    {
        return WaitUntil([&] { return (count == 0 || RowShown(count - 1)) && !RowShown(count); }, 20s);
    }
    // The lit height of the cutoff's bar.
    int CutoffLit()
    {
        int lit = 0;
        for (const long pixel : x.Pixels(window, kCutoffBarX, kCutoffBarY, 1, kCutoffBarH))
            lit += pixel == kLevel ? 1 : 0;
        return lit;
    }
    std::vector<long> CutoffText() { return x.Pixels(window, kCutoffX, kCutoffY, 140, 24); }
    // Whether the history's row is the current step (drawn in the accent colour).
    bool HistoryAt(int row) { return Shows(kHistoryX, kHistoryY + row * kRowH + kRowH / 2, kOn); }
};

TEST_F(GalleryPresetPagesTest, PresetsPageSearchLoadsAPresetAndUndoBringsItBack)
{
    Open(kPresetsRow);
    // The generated library fills the list (24 presets: more rows than it shows).
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));
    ASSERT_TRUE(HistoryAt(0));
    const int litBefore = CutoffLit();
    const std::vector<long> cutoffShown = CutoffText();

    // Typing a name leaves its preset alone in the list; Return loads it.
    x.Click(window, kBarX, kBarY);
    for (const char* key : {"g", "l", "a", "s", "s"})
        x.Key(window, key);
    ASSERT_TRUE(ListShows(1)) << Output();
    x.Key(window, "Return");
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "8000 Hz")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Wave", "Sine"));
    EXPECT_TRUE(Traces("Master Volume", "-8.00 dB"));
    EXPECT_TRUE(WaitUntil([&] { return CutoffText() != cutoffShown; }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return CutoffLit() > litBefore + 10; }, 20s)) << litBefore;
    EXPECT_TRUE(HistoryAt(1));

    // Undo brings the settings back, on screen too; redo loads the preset's again.
    x.Click(window, kUndoX, kUndoY);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "2000 Hz")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Wave", "Saw"));
    EXPECT_TRUE(Traces("Master Volume", "0.00 dB"));
    EXPECT_TRUE(WaitUntil([&] { return CutoffText() == cutoffShown; }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return CutoffLit() == litBefore; }, 20s));
    EXPECT_TRUE(HistoryAt(0));
    x.Click(window, kRedoX, kUndoY);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "8000 Hz")) << Output();
    EXPECT_TRUE(HistoryAt(1));
}

TEST_F(GalleryPresetPagesTest, PresetsPageFilterPanelsNarrowTheListAndTheToolbarSteps)
{
    Open(kPresetsRow);
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));
    // The types panel's "Pad" (its fifth item) leaves the five pads, in name order: Choir Pad,
    // Evolving Pad, Frozen Pad, My Pad, Warm Pad. Its chip joins the active filters.
    const int padX = kPageX + 24 + 430 + 4 * 49 + 24, padY = 64 + 76 + 12;
    const int chipX = kPageX + 24 + 330 + 20, chipY = 64 + 12 + 15;
    const std::vector<long> stripShown = x.Pixels(window, chipX - 16, chipY - 10, 100, 20);
    x.Click(window, padX, padY);
    ASSERT_TRUE(ListShows(5)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, chipX - 16, chipY - 10, 100, 20) != stripShown; }, 20s));
    // A click on a row loads it; the toolbar shows its name and steps to the next result.
    const std::vector<long> nameShown = x.Pixels(window, kToolbarNameX, kToolbarY - 10, 200, 20);
    x.Click(window, kListX + 60, kListY + kRowH / 2);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "1800 Hz")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, kToolbarNameX, kToolbarY - 10, 200, 20) != nameShown; }, 20s));
    const std::vector<long> firstName = x.Pixels(window, kToolbarNameX, kToolbarY - 10, 200, 20);
    x.Click(window, kToolbarNextX, kToolbarY);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "2500 Hz")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, kToolbarNameX, kToolbarY - 10, 200, 20) != firstName; }, 20s));
    x.Click(window, kToolbarPreviousX, kToolbarY);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "1800 Hz")) << Output();
    // Before the first result there is nothing: the preset stays.
    x.Click(window, kToolbarPreviousX, kToolbarY);
    x.Click(window, kToolbarNextX, kToolbarY);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "2500 Hz")) << Output();
    // The chip's click takes the filter off: the whole library again.
    x.Click(window, chipX, chipY);
    EXPECT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s)) << Output();
}

TEST_F(GalleryPresetPagesTest, MidiPageLearnsAControllerFromAKeyWhichThenMovesIt)
{
    Open(kMidiRow);
    // The learn button, Macro 1's value text (its left edge clear of the digits) and the
    // keyboard's first key, C3: note 48.
    const int learnX = kPageX + 24 + 86, learnY = 64 + 12 + 18;
    const int valueX = kPageX + 24 + 4, valueEdgeX = valueX + 3, valueY = 64 + 190 + 11;
    const int keyX = kPageX + 24 + 16 + 20, keyY = 64 + 222 + 80;
    // The overlay: blue-violet on a control not bound yet, red on a bound one.
    const auto overlay = [&](bool bound) {
        return WaitUntil(
            [&] {
                const long pixel = x.PixelAt(window, valueEdgeX, valueY);
                const long red = (pixel >> 16) & 0xFF, blue = pixel & 0xFF;
                return pixel != kPanel && (bound ? red > blue + 0x20 : blue > red + 0x20);
            },
            20s);
    };
    ASSERT_TRUE(Shows(valueEdgeX, valueY, kPanel));
    x.Click(window, learnX, learnY);
    EXPECT_TRUE(overlay(false)) << Seen(valueEdgeX, valueY);

    // A click picks the target without changing it; the key's controller binds it.
    x.Click(window, valueX + 32, valueY);
    x.Click(window, keyX, keyY);
    EXPECT_TRUE(overlay(true)) << Seen(valueEdgeX, valueY);
    EXPECT_TRUE(WaitUntil([&] { return RowShown(0, 404 + 80, 26); }, 20s));
    EXPECT_EQ(LastTraced("Macro 1"), "");

    // Out of learn mode the key moves the bound parameter.
    x.Click(window, learnX, learnY);
    EXPECT_TRUE(Shows(valueEdgeX, valueY, kPanel)) << Seen(valueEdgeX, valueY);
    x.Click(window, keyX, keyY);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Macro 1");
            return !value.empty() && std::strtof(value.c_str(), nullptr) > 10.0f;
        },
        20s))
        << Output();
    EXPECT_EQ(LastTraced("Macro 2"), "");
}

TEST_F(GalleryPresetPagesTest, TutorialPageStepsThroughTheTourOfTheGallery)
{
    Open(kTutorialRow);
    // The map's tiles of the families, of a page and of Macro 1 (in the button colour), the
    // tutorial's panel (hidden until a tour runs) with its Prev, Next and Close buttons, and a
    // point of the page's ground outside everything.
    const int tileY = 64 + 44 + 150, familiesX = kPageX + 24 + 16 + 80, pageTileX = kPageX + 24 + 192 + 150,
              controlX = kPageX + 24 + 508 + 20;
    const int panelX = kPageX + 380 + 8, panelY = 380 + 100, buttonsY = 380 + 248 + 18;
    const int prevX = kPageX + 380 + 16 + 110, nextX = kPageX + 380 + 16 + 200, closeX = kPageX + 380 + 16 + 287;
    const int groundX = kPageX + 500, groundY = 30;
    const auto lit = [&](int px) { return Shows(px, tileY, kButton); };
    const auto darkened = [&](int px) {
        return WaitUntil([&] { return x.PixelAt(window, px, tileY) != kButton; }, 20s);
    };
    ASSERT_TRUE(Shows(panelX, panelY, kBackground)) << Seen(panelX, panelY);

    // The list's entry starts the tour: the panel shows, the page darkens around the map.
    x.Click(window, kPageX + 24 + 60, 431);
    ASSERT_TRUE(Shows(panelX, panelY, kPanel)) << Seen(panelX, panelY);
    EXPECT_TRUE(WaitUntil([&] { return x.PixelAt(window, groundX, groundY) != kBackground; }, 20s));
    EXPECT_TRUE(lit(familiesX));

    // Next lights the families alone, then the page alone; the fourth step sets Macro 1.
    x.Click(window, nextX, buttonsY);
    EXPECT_TRUE(lit(familiesX)) << Seen(familiesX, tileY);
    EXPECT_TRUE(darkened(pageTileX)) << Seen(pageTileX, tileY);
    x.Click(window, nextX, buttonsY);
    EXPECT_TRUE(lit(pageTileX)) << Seen(pageTileX, tileY);
    EXPECT_TRUE(darkened(familiesX)) << Seen(familiesX, tileY);
    EXPECT_EQ(LastTraced("Macro 1"), "");
    x.Click(window, nextX, buttonsY);
    EXPECT_TRUE(Traces("Macro 1", "50.0 %")) << Output();
    EXPECT_TRUE(lit(controlX)) << Seen(controlX, tileY);
    EXPECT_TRUE(darkened(pageTileX)) << Seen(pageTileX, tileY);
    // Prev goes back a step; Close ends the tour and the overlay with it.
    x.Click(window, prevX, buttonsY);
    EXPECT_TRUE(lit(pageTileX)) << Seen(pageTileX, tileY);
    x.Click(window, closeX, buttonsY);
    EXPECT_TRUE(Shows(panelX, panelY, kBackground)) << Seen(panelX, panelY);
    EXPECT_TRUE(Shows(groundX, groundY, kBackground)) << Seen(groundX, groundY);
    EXPECT_TRUE(lit(familiesX));
    EXPECT_TRUE(lit(pageTileX));
}

// The library has more presets than the list's height shows: the wheel brings up the last
// ones, and a row of those loads its preset.
TEST_F(GalleryPresetPagesTest, PresetsPageListScrollsToItsLastRows)
{
    Open(kPresetsRow);
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));
    const auto rows = [&] { return x.Pixels(window, kListX, kListY, kListW - 20, 12 * kRowH); };
    const std::vector<long> firstRows = rows();
    x.Wheel(window, kListX + 60, kListY + 100, -30);
    ASSERT_TRUE(WaitUntil([&] { return rows() != firstRows; }, 10s)) << "the wheel shows no other rows";
    // Once the wheel has stopped moving it, the lowest row shown is Warm Pad, the last of the
    // names.
    std::vector<long> shown = rows();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> now = rows();
            const bool still = now == shown;
            shown = now;
            return still;
        },
        10s));
    int last = 11;
    while (last > 0 && !RowShown(last))
        --last;
    x.Click(window, kListX + 60, kListY + last * kRowH + kRowH / 2);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "1200 Hz")) << "row " << last << "\n" << Output();
}

TEST_F(GalleryPresetPagesTest, PresetsPageTagListsItsPresets)
{
    Open(kPresetsRow);
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));
    // The library comes with Glass Bells, Harp Pluck and Warm Pad tagged Red, the list's first
    // tag: its click lists them alone, and a row of them loads.
    x.Click(window, kPageX + 24 + 430 + 130, 64 + 268 + 11);
    ASSERT_TRUE(ListShows(3)) << Output();
    x.Click(window, kListX + 60, kListY + kRowH + kRowH / 2);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "3500 Hz")) << Output();
}

// A library of 40 banks: the BANKS panel keeps to its room, under the DESIGNERS and TAGS
// headings and chips, which stay clear, and the wheel scrolls the banks it holds.
TEST_F(GalleryPresetPagesTest, PresetsPageFilterPanelsKeepToTheirRoomWithFortyBanks)
{
    Open(kPresetsRow);
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));
    // The banks are copies of a preset of the library, each named for its bank; the library
    // is scanned again from its files on the next start.
    gallery.reset();
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
    const fs::path library = root / "data/Tarvel/Gallery/Presets";
    const std::string preset = ReadText((library / "Factory/Gallery Extras/Riser").string());
    const std::string known = "5 Riser 14 Gallery Extras";
    const size_t at = preset.find(known);
    ASSERT_NE(at, std::string::npos) << "no preset to copy";
    for (int bank = 1; bank <= 40; ++bank)
    {
        const std::string number = (bank < 10 ? "0" : "") + std::to_string(bank);
        const std::string bankName = "Bank " + number, name = "Tone " + number;
        fs::create_directories(library / "Factory" / bankName);
        std::string copy = preset;
        copy.replace(at, known.size(),
                     std::to_string(name.size()) + " " + name + " " + std::to_string(bankName.size()) + " " + bankName);
        std::ofstream(library / "Factory" / bankName / name) << copy;
    }
    for (const char* file : {"presets.db", "presets.db-shm", "presets.db-wal"})
        fs::remove(library / file);
    ASSERT_NO_FATAL_FAILURE(StartGallery({}));
    Open(kPresetsRow);
    ASSERT_TRUE(WaitUntil([&] { return RowShown(11); }, 20s));

    // The panels' left edge, the BANKS room and the headings' and chips' rows below it.
    constexpr int kPanelsX = kPageX + 24 + 430, kPanelsW = 266;
    constexpr int kBanksY = 64 + 158, kBanksH = 28;
    const auto chips = [&](int y, int h) { return x.CountPixels(window, kPanelsX, y, kPanelsW, h, {kButton}); };
    ASSERT_TRUE(WaitUntil([&] { return chips(kBanksY, kBanksH) > 100; }, 20s)) << "no banks";
    struct Band
    {
        const char* name;
        int y, h;
    };
    for (const Band& band : {Band{"DESIGNERS heading", 64 + 192, 18}, Band{"TAGS heading", 64 + 248, 18},
                             Band{"below the designers' chips", 64 + 240, 8}})
    {
        SCOPED_TRACE(band.name);
        EXPECT_EQ(chips(band.y, band.h), 0) << "the banks reach over it";
    }

    const std::vector<long> firstBanks = x.Pixels(window, kPanelsX, kBanksY, kPanelsW, kBanksH);
    x.Wheel(window, kPanelsX + 40, kBanksY + kBanksH / 2, -3);
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, kPanelsX, kBanksY, kPanelsW, kBanksH) != firstBanks; }, 10s))
        << "the wheel shows no other banks";
    EXPECT_EQ(chips(64 + 192, 18), 0) << "the banks scrolled over the DESIGNERS heading";
}

} // namespace
