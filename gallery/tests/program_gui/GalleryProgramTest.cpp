// The gallery driven as a newcomer drives it, under Xvfb and openbox: each family's page opened
// from the start page by a real click, its main gesture made with the real pointer and keys,
// and checked on screen and in the parameter changes the program traces.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"
#include "MallocChecks.h"
#include "ProgramStartSweep.h"
#include "ProgramXProxy.h"

namespace
{

using namespace GalleryProgram;

// A word that is not UTF-8 (a file name a desktop passes) reaches the gallery checked: it opens,
// and ends on SIGTERM, with nothing written past a block under glibc's heap checks.
TEST_F(GalleryProgramTest, AnArgumentThatIsNotUtf8IsTakenChecked)
{
    gallery.reset();
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
    const MallocChecks checks;
    // JUCE counts "\xe0\xc2" as the string's end, then copies every byte: long enough to pass the
    // slack of the block.
    ASSERT_NO_FATAL_FAILURE(StartGallery({"--trace-parameters", "\xe0\xc2" + std::string(48, 'A') + "\xff\xfe"}));
    gallery->Signal(SIGTERM);
    EXPECT_EQ(gallery->ExitCode(60s), 0) << Output();
}

// The gallery logs into a file of its own name, in its own folder: not into the console's.
TEST_F(GalleryProgramTest, ItsLogIsItsOwn)
{
    const fs::path folder = root / "state/Tarvel/Tarvel Gallery";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder / "tarvel-gallery_0.log"); }, 20s)) << Output();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        EXPECT_EQ(entry.path().filename().string().rfind("quillet-console", 0), std::string::npos) << entry.path();
}

// On a screen smaller than its window (800 x 480, under openbox), the gallery's window fits
// the screen, below the title bar openbox gives it: the title bar is there to take, and the
// pages, scaled down as a whole, are all on the screen.
TEST_F(GalleryProgramTest, OnASmallScreenTheWindowFitsTheScreenWithItsTitleBarOnIt)
{
    gallery.reset();
    const std::string serverLog = (root / "xvfb-small.log").string();
    Child server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x480x24", "-nolisten", "tcp"}, serverLog);
    ASSERT_TRUE(server.Started());
    std::string number;
    ASSERT_TRUE(WaitUntil([&] { return !(number = DisplayNumberInLog(ReadText(serverLog))).empty(); }, 20s))
        << ReadText(serverLog);
    const std::string name = ":" + number;
    // Openbox, the test's connection and the gallery find the small screen in $DISPLAY.
    const char* was = std::getenv("DISPLAY");
    const std::string previous = was != nullptr ? was : "";
    setenv("DISPLAY", name.c_str(), 1);
    const std::unique_ptr<Child> smallManager = StartWindowManager((root / "openbox-small.log").string(), name, 30s);
    XServer small;
    Child shown({QC_GALLERY_PROGRAM, "--trace-parameters"}, (root / "small.log").string());
    setenv("DISPLAY", previous.c_str(), 1);
    ASSERT_NE(smallManager, nullptr) << "no window manager on " << name;
    ASSERT_TRUE(small.Open());
    Window shownWindow = 0;
    int left = 0, top = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = small.FindWindows(kGalleryTitle);
            shownWindow = found.empty() ? 0 : found.front();
            return shownWindow != 0 && small.PixelAt(shownWindow, 500, 350) >= 0 &&
                   small.Origin(shownWindow, left, top);
        },
        90s))
        << ReadText((root / "small.log").string());
    EXPECT_GE(left, 0) << left << ", " << top;
    EXPECT_GT(top, 0) << "the title bar is above the screen: " << left << ", " << top;
    // The whole window is on the screen, its pages scaled down as a whole to fit: the families'
    // column is painted down its left side.
    int width = 0, height = 0;
    ASSERT_TRUE(small.Size(shownWindow, width, height));
    EXPECT_LE(left + width, 800) << "the window reaches past the screen's right edge: " << width << " x " << height;
    EXPECT_LE(top + height, 480) << "the window reaches past the screen's bottom: " << width << " x " << height;
    EXPECT_TRUE(WaitUntil([&] { return small.PixelAt(shownWindow, 2, height * 600 / 700) == kSide; }, 20s))
        << small.PixelAt(shownWindow, 2, height * 600 / 700);
    // Its first family's button, where the scale puts it, opens the family's page.
    small.Click(shownWindow, width * 120 / 1000, height * (64 + 22) / 700);
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadText((root / "small.log").string()).find("page controls opened") != std::string::npos; }, 20s))
        << ReadText((root / "small.log").string());
    shown.Signal(SIGTERM);
    EXPECT_EQ(shown.ExitCode(60s), 0) << ReadText((root / "small.log").string());
}

// In a process of its own (a suite the build lists): run in the page tests' process, a loaded
// parallel run left a later page's stream tracer still after it (why is not known yet).
class GalleryLostDisplayTest : public GalleryProgramTest
{
};

// The display lost as the gallery starts, while its window is being made after its start page
// was built, ends it with a line saying why and status 1.
TEST_F(GalleryLostDisplayTest, ADisplayLostAsTheWindowIsMadeEndsTheGalleryCleanly)
{
    gallery.reset();
    XProxy proxy;
    ASSERT_TRUE(proxy.Open());
    proxy.HoldAtNextShownWindow();
    std::vector<std::string> variables{"DISPLAY=" + proxy.Name()};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("DISPLAY=", 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    const std::string output = (root / "lost.log").string();
    Child lost(
        {QC_GALLERY_PROGRAM},
        Child::Options{.output = output, .errors = std::string(), .truncate = true, .environment = environment.data()});
    ASSERT_TRUE(lost.Started());
    // The gallery waits on the server inside the making of its window.
    ASSERT_TRUE(WaitUntil([&] { return proxy.Holding(); }, 60s)) << lost.Report() << ReadText(output);
    proxy.Cut();
    EXPECT_EQ(lost.ExitCode(60s), 1) << ReadText(output);
    EXPECT_NE(ReadText(output).find("tarvel-gallery: the connection to the X display was lost; ending"),
              std::string::npos)
        << ReadText(output);
}

// Every file of the user's folders the gallery opens for reading as it starts (its own and
// those the libraries read: fontconfig's, Mesa's, GTK's settings, X resources), as strace sees
// it, made a FIFO without a writer, a link to /dev/zero and an unreadable file, one at a time:
// each start shows the window or ends with a line saying why (a start held in a library's read
// ends at the quit signal's deadline, saying what it still waited for), and SIGTERM ends it
// cleanly. A suite of its own, beside the page tests.
class GalleryStartSweepTest : public GalleryProgramTest
{
};

TEST_F(GalleryStartSweepTest, EachFileItReadsAtStartMadeSpecialLeavesAStartThatEnds)
{
    gallery.reset();
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
    const fs::path trace = root / "start.trace";
    {
        Child traced(TracedCommand({QC_GALLERY_PROGRAM}, trace.string()), (root / "traced.log").string());
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kGalleryTitle);
                return !found.empty() && x.PixelAt(found.front(), 4, 600) == kSide;
            },
            90s))
            << ReadText((root / "traced.log").string());
        ASSERT_EQ(::kill(TracedProgram(trace.string()), SIGTERM), 0);
        ASSERT_NE(traced.WaitFor(60s), -1) << "the traced gallery did not end";
    }
    const std::vector<std::string> reads = TracedReads(trace.string(), root);
    ASSERT_FALSE(reads.empty()) << ReadText(trace.string());
    size_t run = 0;
    for (const std::string& path : reads)
        for (const Special kind : kSpecials)
        {
            SCOPED_TRACE(path + " " + SpecialName(kind));
            // The next start finds its own window, not the last one's on its way out.
            ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(kGalleryTitle).empty(); }, 20s));
            const SpecialFile special(path, kind, root / "kept-file");
            ASSERT_TRUE(special.made);
            const std::string output = (root / ("sweep" + std::to_string(run++) + ".log")).string();
            Child swept(SweepCommand({QC_GALLERY_PROGRAM}, kind), output);
            JudgeSweptStart(
                swept, path, ProductFile(path, root), [&] { return !x.FindWindows(kGalleryTitle).empty(); },
                [&] { return ReadText(output); }, "tarvel-gallery: ", 360s);
        }
}

// --help prints the usage and ends with 0 at once, a display there or not: no window opens.
TEST(GalleryProgramHelp, TheUsageNeedsNoWindow)
{
    const fs::path output = fs::path(::testing::TempDir()) / "gallery-help.txt";
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    for (const bool display : {true, false})
    {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        std::vector<char*> environment;
        for (std::string& variable : variables)
            if (display || variable.rfind("DISPLAY=", 0) != 0)
                environment.push_back(variable.data());
        environment.push_back(nullptr);
        for (const char* option : {"--help", "-h"})
        {
            Child gallery({QC_GALLERY_PROGRAM, option}, Child::Options{.output = output.string(),
                                                                       .errors = output.string() + ".err",
                                                                       .truncate = true,
                                                                       .environment = environment.data()});
            ASSERT_TRUE(gallery.Started());
            EXPECT_EQ(gallery.ExitCode(60s), 0) << ReadText(output.string() + ".err");
            EXPECT_EQ(ReadText(output.string()).rfind("usage: tarvel-gallery", 0), 0u) << ReadText(output.string());
        }
    }
}

TEST_F(GalleryProgramTest, ControlsPageButtonsSwitchTheirOscillatorsAndAPanelOpens)
{
    Open(0);
    // The first oscillator starts on, the second off; a click switches each.
    const int osc1X = kPageX + 24 + 16 + 20, osc2X = kPageX + 24 + 186 + 20, buttonY = 64 + 44 + 8;
    ASSERT_TRUE(Shows(osc1X, buttonY, kOn)) << Seen(osc1X, buttonY);
    ASSERT_TRUE(Shows(osc2X, buttonY, kButton)) << Seen(osc2X, buttonY);
    // The page's first click was lost once on a loaded machine (cause not found): it is made
    // again when neither the screen nor the trace shows it after a while. A click that was
    // only late ends with the button back on, which fails below.
    x.Click(window, osc1X, buttonY);
    if (!WaitUntil([&] { return !LastTraced("Osc 1 On").empty() || x.PixelAt(window, osc1X, buttonY) != kOn; }, 15s))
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
    // A second double-click would remove the note again: this one is waited for, long enough
    // for a machine that is busy with other work.
    EXPECT_TRUE(WaitUntil([&] { return !LastTraced("Roll Data").empty(); }, 60s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, cellX - 4, cellY - 4, 8, 8) != cellShown; }, 60s)) << Output();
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
