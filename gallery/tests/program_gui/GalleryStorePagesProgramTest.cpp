// The gallery's sound store and sound-design pages driven as a newcomer drives them, under Xvfb
// and openbox: the local catalogue's packs searched for, a pack's page opened, packs installed
// from its page and from a tile, their files in the library's folder, and their presets loaded
// from the store and found in the library's own browser; a bank of the library validated in
// the sound-design window, a finding fixed (its file renamed) and one the code cannot repair
// left as it was.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kStoreTestSlidersRow = 1, kStoreTestMetersRow = 2, kStoreTestPresetsRow = 9, kStoreTestRow = 12,
              kStoreTestSoundDesignRow = 13;
constexpr long kStoreField = 0x2A2E35, kStoreGo = 0x40C060, kStoreFixButton = 0x47464D, kStorePan = 0xE0A030;

class GalleryStorePagesTest : public GalleryProgramTest
{
protected:
    // The store page (resources/gallery/store.xml): the search bar; three tiles a row from
    // (280, 120), 64 high; the pack page from (280, 196) with the viewer's install button and
    // the pack's preset list of 22 pixel rows from (610, 236), 338 wide.
    static constexpr int kBarX = kPageX + 24 + 16 + 150, kBarY = 64 + 12 + 15;
    static constexpr int kTilesX = kPageX + 24 + 16, kTilesY = 64 + 56, kTileW = 680 / 3;
    static constexpr int kPackPageX = kPageX + 24 + 16 + 4, kPackPageY = 64 + 132 + 460;
    static constexpr int kInstallX = kPageX + 24 + 16 + 12 + 70, kInstallY = 64 + 132 + 12 + 170 + 17;
    static constexpr int kListX = kPageX + 24 + 16 + 330, kListY = 64 + 132 + 40, kRowH = 22, kListW = 338;
    // The library's folder, where installed packs go.
    fs::path Library() const { return root / "data" / "Tarvel" / "Gallery" / "Presets"; }

    // Whether the tile shows: its top right corner is a tile's ground, not the panel's.
    bool TileShown(int tile)
    {
        return x.PixelAt(window, kTilesX + kTileW * tile + kTileW - 30, kTilesY + 6) == kStoreField;
    }
    bool TilesShown(int count)
    {
        return WaitUntil(
            [&] {
                for (int tile = 0; tile < 3; ++tile)
                    if (TileShown(tile) != (tile < count))
                        return false;
                return true;
            },
            20s);
    }
    // The left end of the tile's install button (cloned from the list's template), clear of its
    // text.
    int TileButtonX(int tile) const { return kTilesX + kTileW * tile + 8 + 6; }
    static constexpr int kTileButtonY = kTilesY + 42 + 10;
    bool RowShown(int row)
    {
        for (const long pixel : x.Pixels(window, kListX + 10, kListY + row * kRowH + kRowH / 2, kListW - 20, 1))
            if (pixel != kStoreField)
                return true;
        return false;
    }
    bool ListShows(int count)
    {
        return WaitUntil([&] { return (count == 0 || RowShown(count - 1)) && !RowShown(count); }, 20s);
    }
    std::vector<long> InstallButton() { return x.Pixels(window, kInstallX - 60, kInstallY - 10, 120, 20); }
    static bool Near(long pixel, long colour, int tolerance = 12)
    {
        for (const int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((pixel >> shift) & 255) - static_cast<int>((colour >> shift) & 255)) >
                tolerance)
                return false;
        return true;
    }
    static bool Greenish(long pixel)
    {
        return ((pixel >> 8) & 255) > 40 && ((pixel >> 16) & 255) < 30 && (pixel & 255) < 30;
    }
    static bool Reddish(long pixel)
    {
        return ((pixel >> 16) & 255) > 40 && ((pixel >> 8) & 255) < 30 && (pixel & 255) < 30;
    }
    std::string SeenIn(Window other, int px, int py) { return "pixel " + std::to_string(x.PixelAt(other, px, py)); }
    // Opens the sound-design window from the page's button; 0 when it does not come.
    Window OpenDesigner()
    {
        x.Click(window, kPageX + 24 + 16 + 140, 64 + 148 + 20);
        Window designer = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows("Sound Design Manager");
                designer = found.empty() ? 0 : found.front();
                return designer != 0;
            },
            20s);
        return designer;
    }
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
    void Type(const std::string& text)
    {
        for (const char c : text)
            x.Key(window, std::string(1, c).c_str());
    }
};

TEST_F(GalleryStorePagesTest, StoreSearchesOpensAPackAndInstallsItsPresetsIntoTheLibrary)
{
    Open(kStoreTestRow);
    // The catalogue's three packs, newest first: Cosmic Keys, Dusty Drums, Velvet Textures.
    ASSERT_TRUE(TilesShown(3)) << Output();
    // Each tile's Install button leaves its pack's name, in the middle of the tile, uncovered.
    for (int tile = 0; tile < 3; ++tile)
    {
        const std::vector<long> name = x.Pixels(window, kTilesX + kTileW * tile, kTilesY + 24, kTileW, 17);
        EXPECT_EQ(std::count(name.begin(), name.end(), kStoreGo), 0) << "tile " << tile << ": the name is covered";
    }
    x.Click(window, kBarX, kBarY);
    Type("drum");
    EXPECT_TRUE(TilesShown(1)) << Output();
    for (int i = 0; i < 4; ++i)
        x.Key(window, "BackSpace");
    ASSERT_TRUE(TilesShown(3)) << Output();

    // A tile opens its pack's page: the viewer with its install button, no presets yet.
    ASSERT_TRUE(Shows(kPackPageX, kPackPageY, kPanel)) << Seen(kPackPageX, kPackPageY);
    x.Click(window, kTilesX + kTileW - 40, kTilesY + 14);
    ASSERT_TRUE(Shows(kPackPageX, kPackPageY, kStoreField)) << Seen(kPackPageX, kPackPageY) << Output();
    ASSERT_TRUE(Shows(kInstallX, kInstallY - 12, kStoreGo)) << Seen(kInstallX, kInstallY - 12);
    EXPECT_TRUE(ListShows(0));
    const std::vector<long> installShown = InstallButton();
    EXPECT_FALSE(fs::exists(Library() / "Cosmic Keys.json"));

    // Install: the pack's files land in the library and its three presets fill the list.
    x.Click(window, kInstallX, kInstallY);
    ASSERT_TRUE(ListShows(3)) << Output();
    EXPECT_TRUE(fs::exists(Library() / "Cosmic Keys.json"));
    for (const char* preset : {"Velvet Rhodes", "Night Organ", "Bright Clav"})
        EXPECT_TRUE(fs::is_regular_file(Library() / "Gallery" / "Factory" / "Cosmic Keys" / preset)) << preset;
    EXPECT_TRUE(WaitUntil([&] { return InstallButton() != installShown; }, 20s)) << "it reads Installed";
    // A row loads its preset (by name: Bright Clav, Night Organ, Velvet Rhodes).
    x.Click(window, kListX + 60, kListY + 2 * kRowH + kRowH / 2);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "2600 Hz")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Wave", "Triangle"));

    // A tile's own button installs its pack too.
    ASSERT_TRUE(Shows(TileButtonX(1), kTileButtonY, kStoreGo)) << Seen(TileButtonX(1), kTileButtonY);
    x.Click(window, TileButtonX(1), kTileButtonY);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(Library() / "Dusty Drums.json"); }, 20s)) << Output();
    EXPECT_TRUE(fs::is_regular_file(Library() / "Gallery" / "Factory" / "Dusty Drums" / "Tape Snare"));
    EXPECT_FALSE(fs::exists(Library() / "Velvet Textures.json"));

    // The library's browser has the installed presets: a search finds one, Return loads it.
    x.Click(window, 120, 64 + 44 * kStoreTestPresetsRow + 18);
    ASSERT_TRUE(Shows(kPackPageX, kPackPageY, kPanel)) << Seen(kPackPageX, kPackPageY);
    const int browserBarX = kPageX + 24 + 16 + 150, browserBarY = 64 + 12 + 15;
    const int browserListX = kPageX + 24 + 16, browserListY = 64 + 84;
    const auto browserRowShown = [&](int row) {
        for (const long pixel : x.Pixels(window, browserListX + 10, browserListY + row * 22 + 11, 360, 1))
            if (pixel != kPanel)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return browserRowShown(11); }, 20s)) << Output();
    x.Click(window, browserBarX, browserBarY);
    Type("clav");
    ASSERT_TRUE(WaitUntil([&] { return browserRowShown(0) && !browserRowShown(1); }, 20s)) << Output();
    x.Key(window, "Return");
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "6400 Hz")) << Output();
    EXPECT_TRUE(Traces("Osc 1 Wave", "Saw"));
}

TEST_F(GalleryStorePagesTest, SoundDesignValidatesABankAndFixesAFinding)
{
    Open(kStoreTestSoundDesignRow);
    const Window designer = OpenDesigner();
    ASSERT_NE(designer, 0u);
    int w = 0, h = 0;
    ASSERT_TRUE(x.Size(designer, w, h));
    // The toolbar: the bank box on the left half; its menu lists the banks by name.
    const Window menu = x.ClickForMenu(designer, w / 4, 12, x.OverrideRedirectWindows());
    ASSERT_NE(menu, 0u);
    x.Move(menu, 60, 18);
    ASSERT_TRUE(ChooseFromMenu(menu, 60, 18)) << "Gallery Extras";

    // The bank's findings by code, the name with an underscore first, its row's Fix at the
    // row's right end (the other codes of the bank are the instrument's taxonomy's).
    const int fixX = w - 32, fixY = 81, fixEdgeX = w - 44, fixEdgeY = 74;
    ASSERT_TRUE(WaitUntil([&] { return Near(x.PixelAt(designer, fixEdgeX, fixEdgeY), kStoreFixButton); }, 20s))
        << SeenIn(designer, fixEdgeX, fixEdgeY);
    const fs::path bank = Library() / "Factory" / "Gallery Extras";
    ASSERT_TRUE(fs::exists(bank / "Night_Bells"));
    const std::vector<long> findings = x.Pixels(designer, 70, 560, 400, 60);
    x.Click(designer, fixX, fixY);
    // The fix renames the preset's file, its finding goes (the groups below move up) and the
    // information bar turns green.
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(bank / "Night Bells") && !fs::exists(bank / "Night_Bells"); }, 20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return Greenish(x.PixelAt(designer, 5, h - 40)); }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(designer, 70, 560, 400, 60) != findings; }, 20s));

    // The subtypes come first now; Choir Pad's "Warm" is no subtype of any type: its Fix says so
    // in red and leaves the preset as it was.
    const std::string choir = ReadText((bank / "Choir Pad").string());
    ASSERT_TRUE(WaitUntil([&] { return Near(x.PixelAt(designer, fixEdgeX, fixEdgeY), kStoreFixButton); }, 20s))
        << SeenIn(designer, fixEdgeX, fixEdgeY);
    ASSERT_TRUE(WaitUntil([&] { return !Greenish(x.PixelAt(designer, 5, h - 40)); }, 20s));
    x.Click(designer, fixX, fixY);
    EXPECT_TRUE(WaitUntil([&] { return Reddish(x.PixelAt(designer, 5, h - 40)); }, 20s));
    EXPECT_EQ(ReadText((bank / "Choir Pad").string()), choir);
}

// The sliders page's fader over two parameters: a drag tunes the oscillator in semitones, a
// Shift-drag in cents, each leaving the other parameter as it was.
TEST_F(GalleryStorePagesTest, SlidersPageDoubleFaderDrivesBothParameters)
{
    Open(kStoreTestSlidersRow);
    const int left = kPageX + 24 + 16, middle = left + 150, y = 576 + 52 + 8;
    ASSERT_TRUE(Shows(middle + 60, y, kTrack)) << SeenIn(window, middle + 60, y);
    x.Drag(window, middle, y, middle + 100, y, 12);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Osc 1 Coarse");
            return !value.empty() && std::strtof(value.c_str(), nullptr) > 0.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(Shows(middle + 60, y, kStorePan)) << SeenIn(window, middle + 60, y);
    EXPECT_EQ(LastTraced("Osc 1 Fine"), "");
    const std::string coarse = LastTraced("Osc 1 Coarse");

    x.HoldKey("Shift_L", true);
    x.Drag(window, middle, y, middle - 100, y, 12);
    x.HoldKey("Shift_L", false);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Osc 1 Fine");
            return !value.empty() && std::strtof(value.c_str(), nullptr) < 0.0f;
        },
        20s))
        << Output();
    EXPECT_EQ(LastTraced("Osc 1 Coarse"), coarse);
}

// The meters page's soft meter follows the generated signal as the plain meters do: its lit
// height (in its bands' colours) changes while nobody touches anything; the peak text reads the
// level on a double-click.
TEST_F(GalleryStorePagesTest, MetersPageSoftMeterAndPeakFollowTheSignal)
{
    Open(kStoreTestMetersRow);
    const int meterX = kPageX + 24 + 136 + 16, top = 64 + 44;
    const auto lit = [&] {
        int height = 0;
        for (const long pixel : x.Pixels(window, meterX, top, 1, 280))
            height += pixel == kLit || pixel == kStorePan ? 1 : 0;
        return height;
    };
    int first = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = lit();
            return first > 0;
        },
        20s));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(lit() - first) > 40; }, 20s)) << first;

    // The peak text reads "-inf" until a double-click reads the outputs' level, and again at
    // the next double-click.
    const int peakX = kPageX + 24 + 192 + 4, peakY = 64 + 72;
    const auto peak = [&] { return x.Pixels(window, peakX, peakY, 130, 32); };
    const std::vector<long> silent = peak();
    std::vector<long> read;
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.DoubleClick(window, peakX + 20, peakY + 16);
            read = peak();
            return read != silent;
        },
        20s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            x.DoubleClick(window, peakX + 20, peakY + 16);
            return peak() != read && peak() != silent;
        },
        20s));
}

} // namespace
