// The gallery driven as a newcomer drives it, under Xvfb and openbox: each family's page opened
// from the start page by a real click, its main gesture made with the real pointer and keys,
// and checked on screen and in the parameter changes the program traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ConsoleProgramSupport.h"

namespace
{

namespace fs = std::filesystem;
using namespace ConsoleProgram;

constexpr const char* kGalleryTitle = "Tarvel Gallery";
// The colours of the descriptions (resources/gallery/).
constexpr long kSide = 0x1E2126, kBackground = 0x15171A, kPanel = 0x1E2126, kButton = 0x2A2E35, kOn = 0x3FA7D6,
               kTrack = 0x0B0C0E, kLevel = 0x3FA7D6, kLit = 0x40C060, kPageA = 0x3FA7D6, kPageB = 0xE0A030,
               kPageC = 0x40C060, kFooter = 0x8A9099;
// The page area starts right of the families' column.
constexpr int kPageX = 240;

class GalleryProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
        std::string pattern = (fs::temp_directory_path() / "qc-gallery-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* folder : {"data", "config", "state"})
            fs::create_directories(root / folder);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        ASSERT_NE(manager, nullptr);
        gallery = std::make_unique<Child>(std::vector<std::string>{QC_GALLERY_PROGRAM, "--trace-parameters"},
                                          (root / "gallery.log").string());
        ASSERT_TRUE(gallery->Started());
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kGalleryTitle);
                window = found.empty() ? 0 : found.front();
                // The families' column is painted.
                return window != 0 && x.PixelAt(window, 4, 600) == kSide;
            },
            60s))
            << Output();
    }

    void TearDown() override
    {
        gallery.reset();
        // The next test finds its own window, not this one's on its way out.
        EXPECT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // One window manager for the suite: one stopping while the next test's window opens could
    // leave that window unframed.
    static void SetUpTestSuite()
    {
        const fs::path log = fs::temp_directory_path() / ("qc-gallery-openbox-" + std::to_string(getpid()) + ".log");
        manager = new Child({"/usr/bin/openbox"}, log.string());
        ASSERT_TRUE(WaitUntil([] { return WindowManagerRuns(); }, 30s)) << "no window manager";
    }
    static void TearDownTestSuite()
    {
        delete manager;
        manager = nullptr;
    }

    std::string Output() const { return ReadText((root / "gallery.log").string()); }

    // Whether the pixel of the window shows the colour within the bound.
    bool Shows(int px, int py, long colour, std::chrono::milliseconds limit = 20s)
    {
        return WaitUntil([&] { return x.PixelAt(window, px, py) == colour; }, limit);
    }
    std::string Seen(int px, int py) { return "pixel " + std::to_string(x.PixelAt(window, px, py)); }

    // Clicks the start page's button of the family and waits for its page: the page's first
    // panel (at 24, 64 of the page) covers the welcome text's background.
    void Open(int row)
    {
        ASSERT_TRUE(Shows(kPageX + 30, 80, kBackground)) << Seen(kPageX + 30, 80);
        x.Click(window, 120, 64 + 44 * row + 18);
        ASSERT_TRUE(Shows(kPageX + 30, 80, kPanel)) << Seen(kPageX + 30, 80) << Output();
    }

    // The value text of the parameter's last traced change; empty before any.
    std::string LastTraced(const std::string& name)
    {
        const std::string text = Output();
        const std::string key = "parameter " + name + " = ";
        const size_t at = text.rfind(key);
        if (at == std::string::npos)
            return {};
        const size_t end = text.find('\n', at);
        return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }
    bool Traces(const std::string& name, const std::string& value)
    {
        return WaitUntil([&] { return LastTraced(name) == value; }, 20s);
    }

    XServer x;
    fs::path root;
    static Child* manager;
    std::unique_ptr<Child> gallery;
    Window window = 0;
};

Child* GalleryProgramTest::manager = nullptr;

TEST_F(GalleryProgramTest, ControlsPageButtonsSwitchTheirOscillatorsAndAPanelOpens)
{
    Open(0);
    // The first oscillator starts on, the second off; a click switches each.
    const int osc1X = kPageX + 24 + 16 + 20, osc2X = kPageX + 24 + 186 + 20, buttonY = 64 + 44 + 8;
    ASSERT_TRUE(Shows(osc1X, buttonY, kOn)) << Seen(osc1X, buttonY);
    ASSERT_TRUE(Shows(osc2X, buttonY, kButton)) << Seen(osc2X, buttonY);
    x.Click(window, osc1X, buttonY);
    EXPECT_TRUE(Traces("Osc 1 On", "Off")) << Output();
    EXPECT_TRUE(Shows(osc1X, buttonY, kButton)) << Seen(osc1X, buttonY);
    x.Click(window, osc2X, buttonY);
    EXPECT_TRUE(Traces("Osc 2 On", "On")) << Output();
    EXPECT_TRUE(Shows(osc2X, buttonY, kOn)) << Seen(osc2X, buttonY);

    // The info panel opens above the darkened page, and its button closes it (the panel is
    // centred on the page: 500 x 240 at 130, 230).
    const int infoX = kPageX + 130 + 20, infoY = 230 + 20, groundX = kPageX + 700, groundY = 650;
    ASSERT_TRUE(Shows(groundX, groundY, kBackground)) << Seen(groundX, groundY);
    x.Click(window, kPageX + 24 + 100, 508 + 20);
    ASSERT_TRUE(Shows(infoX, infoY, kPanel)) << Seen(infoX, infoY);
    EXPECT_NE(x.PixelAt(window, groundX, groundY), kBackground); // darkened
    x.Click(window, kPageX + 130 + 250, 230 + 200);
    EXPECT_TRUE(Shows(groundX, groundY, kBackground)) << Seen(groundX, groundY);
}

TEST_F(GalleryProgramTest, SlidersPageFaderDragLowersTheChannelLevel)
{
    Open(1);
    // Channel 1's level starts at 0 dB, near the top of its 200 px bar (from y 108 to 308).
    const int faderX = kPageX + 24 + 16 + 20, middle = 64 + 44 + 100;
    ASSERT_TRUE(Shows(faderX, middle, kLevel)) << Seen(faderX, middle);
    x.Drag(window, faderX, 64 + 44 + 30, faderX, 64 + 44 + 170, 14);
    EXPECT_TRUE(Shows(faderX, middle, kTrack)) << Seen(faderX, middle);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Channel 1 Level");
            return !value.empty() && std::strtof(value.c_str(), nullptr) < -20.0f;
        },
        20s))
        << Output();
    // The other channels keep theirs.
    EXPECT_EQ(LastTraced("Channel 2 Level"), "");
    EXPECT_EQ(x.PixelAt(window, faderX + 86, middle), kLevel);

    // The cutoff's value text takes a typed value: a double-click opens its editor.
    const int cutoffX = kPageX + 24 + 16 + 70, cutoffY = 440 + 44 + 16;
    const std::vector<long> shown = x.Pixels(window, cutoffX - 70, cutoffY - 16, 140, 32);
    x.DoubleClick(window, cutoffX, cutoffY);
    ASSERT_TRUE(WaitUntil([&] { return x.Pixels(window, cutoffX - 70, cutoffY - 16, 140, 32) != shown; }, 20s))
        << "no editor";
    for (const char* key : {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "5", "0", "0", "Return"})
        x.Key(window, key);
    EXPECT_TRUE(Traces("Filter 1 Cutoff", "500 Hz")) << Output();
}

TEST_F(GalleryProgramTest, MetersPageFollowsTheGeneratedSignal)
{
    Open(2);
    // The left output meter (280 px high, from y 108) rises and falls with the signal: its lit
    // height changes while nobody touches anything.
    const int meterX = kPageX + 24 + 16 + 16, top = 64 + 44;
    auto litHeight = [&] {
        const std::vector<long> column = x.Pixels(window, meterX, top, 1, 280);
        int lit = 0;
        for (const long pixel : column)
            lit += pixel == kLit ? 1 : 0;
        return lit;
    };
    int first = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = litHeight();
            return first > 0;
        },
        20s));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(litHeight() - first) > 40; }, 20s)) << first;
    // Levels are the engine's: they are never traced as a user's change.
    EXPECT_EQ(LastTraced("Output Left"), "");
}

TEST_F(GalleryProgramTest, CurvesPageEnvelopePointAndRollNote)
{
    Open(3);
    // The first envelope's sustain point (decay 0.6 s, sustain 70 %) dragged down lowers the
    // sustain, and its value text shows it.
    const int pointX = kPageX + 24 + 16 + 95, pointY = 64 + 40 + 61;
    const int valueX = kPageX + 24 + 500, valueY = 64 + 120;
    const std::vector<long> sustainShown = x.Pixels(window, valueX, valueY, 196, 28);
    x.Drag(window, pointX, pointY, pointX, pointY + 60, 12);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string value = LastTraced("Env 1 Sustain");
            return !value.empty() && std::strtof(value.c_str(), nullptr) < 60.0f;
        },
        20s))
        << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, valueX, valueY, 196, 28) != sustainShown; }, 20s));

    // A double-click on the roll's grid adds a note there, which goes into the roll's block.
    const int cellX = kPageX + 24 + 16 + 100, cellY = 330 + 60 + 95;
    const std::vector<long> cellShown = x.Pixels(window, cellX - 4, cellY - 4, 8, 8);
    x.DoubleClick(window, cellX, cellY);
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("Roll Data").empty(); }, 20s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, cellX - 4, cellY - 4, 8, 8) != cellShown; }, 20s));
}

TEST_F(GalleryProgramTest, BehavioursPageTabsSwitchPagesAndTheLayoutFollows)
{
    Open(4);
    // The column of pages (from 280, 160) and its footer, which the layout keeps right below
    // the page shown: page A is 60 px high, B 120, C 30.
    const int columnX = kPageX + 24 + 16 + 100, top = 64 + 96;
    const int tabY = 64 + 44 + 18;
    auto tabX = [](int tab) { return kPageX + 24 + 16 + 130 * tab + 60; };
    EXPECT_TRUE(Shows(columnX, top + 30, kPageA)) << Seen(columnX, top + 30);
    EXPECT_TRUE(Shows(columnX, top + 70, kFooter)) << Seen(columnX, top + 70);
    x.Click(window, tabX(1), tabY);
    EXPECT_TRUE(Shows(columnX, top + 100, kPageB)) << Seen(columnX, top + 100);
    EXPECT_TRUE(Shows(columnX, top + 130, kFooter)) << Seen(columnX, top + 130);
    x.Click(window, tabX(2), tabY);
    EXPECT_TRUE(Shows(columnX, top + 15, kPageC)) << Seen(columnX, top + 15);
    EXPECT_TRUE(Shows(columnX, top + 40, kFooter)) << Seen(columnX, top + 40);

    // The play mode's buttons set the parameter, and the sliding group brings its page in.
    const int modeY = 380 + 44 + 18, slideX = kPageX + 24 + 16 + 190, slideY = 380 + 96 + 40;
    EXPECT_TRUE(Shows(slideX, slideY, kPageA)) << Seen(slideX, slideY);
    x.Click(window, tabX(1), modeY);
    EXPECT_TRUE(Traces("Play Mode", "Mono")) << Output();
    EXPECT_TRUE(Shows(slideX, slideY, kPageB)) << Seen(slideX, slideY);
    x.Click(window, tabX(2), modeY);
    EXPECT_TRUE(Traces("Play Mode", "Legato")) << Output();
    EXPECT_TRUE(Shows(slideX, slideY, kPageC)) << Seen(slideX, slideY);
}

} // namespace
