// Quillet Console driven as a musician drives it, by real clicks, drags and keys on the
// simulated QL4 (under Xvfb, openbox where a window manager matters): the mixes' faders and
// pans, the input switches, grouped strips and the keyboard, each checked on screen and in
// the simulator's request log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kMixerTitle = "Quillet Console";
constexpr const char* kMixerSerial = "QL4X240117";
constexpr auto kMixerStartLimit = 90s;

// Window pixels at the first size (half the descriptions' sizes), as in the other program
// tests: the first strip's mute and solo, its fader and its pan knob; the tabs.
constexpr int kStripMuteX = 278, kStripMuteY = 314, kStripSoloY = 342;
constexpr int kStripFaderX = 292;
constexpr int kStripKnobX = 306, kStripKnobY = 136;
constexpr int kSideStep = 80; // from IN 1's strip to IN 2's
constexpr int kTabsY = 68, kCueMixTabX = 308;
constexpr long kStripButtonColour = 0x2A2E35;
constexpr long kStripMuteOnColour = 0xE04848;
constexpr long kStripAccentColour = 0x3FA7D6;
constexpr long kAwayPageColour = 0x15171A;

// State words of the QL4: channel n of a mix's left and right sums at + n.
constexpr uint32_t kInstWord = 0;
constexpr uint32_t kPhantomWord = 3;
constexpr uint32_t kMainLeft = 9, kMainRight = 19;
constexpr uint32_t kCue1Left = 29, kCue1Right = 39;
constexpr uint32_t kCue1MuteWord = 77;
constexpr uint16_t kSilent = 0x8000;

bool Near(long a, long b)
{
    return NearColour(a, b);
}

// Red above this: the light pointer of a knob, not its dark disc.
bool Light(long colour)
{
    return colour >= 0 && ((colour >> 16) & 0xFF) > 0x80;
}

uint16_t Word(uint32_t index)
{
    return UnitWord(kMixerSerial, index);
}

// The level in dB that a centred channel's side word stands for (each side 3.01 dB down).
double CentredLevelDb(uint16_t sideWord)
{
    return static_cast<int16_t>(sideWord) / 256.0 + 3.0103;
}

bool IsWrite(const qcsim_log_entry& e)
{
    return e.request == 0x22 && e.direction == QCSIM_DIR_OUT;
}

std::vector<qcsim_log_entry> WritesSince(uint32_t first)
{
    std::vector<qcsim_log_entry> found;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && IsWrite(entry))
            found.push_back(entry);
    }
    return found;
}

// No write for the quiet time, so late writes of a gesture are not taken for the next one's.
bool Quiet(std::chrono::milliseconds quiet = 800ms, std::chrono::milliseconds limit = 20s)
{
    size_t last = WritesSince(0).size();
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const size_t now = WritesSince(0).size();
            if (now != last)
            {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        limit);
}

// A daemon of the suite's own, named by its socket path (the other program suites use the
// default one in theirs), and for each test private folders and a fresh QL4.
class ConsoleMixerTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-mixer-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld("qc-mixer", "LogInRelease 1\nLogOutputColors 0\ninit notice\n",
                          R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
    }

    // Starts the console (under openbox when asked) and waits until the main mix is drawn.
    Window Start(bool underWindowManager = false)
    {
        if (underWindowManager)
            RunWindowManager();
        const Window window = StartConsole(kStripMuteX, kStripMuteY, kStripButtonColour);
        if (window != 0)
            Quiet();
        return window;
    }

    bool WaitForPixel(Window window, int px, int py, long colour, std::chrono::milliseconds limit = 10s)
    {
        return WaitUntil([&] { return Near(x.PixelAt(window, px, py), colour); }, limit);
    }
};

// Where a pan knob's pointer tip is for a turn of 0..1.
std::pair<int, int> PointerTip(int knobX, int knobY, double turn)
{
    const double angle = (turn * 2.0 - 1.0) * 0.85 * 3.14159265358979;
    return {knobX + static_cast<int>(std::lround(7.0 * std::sin(angle))),
            knobY - static_cast<int>(std::lround(7.0 * std::cos(angle)))};
}

} // namespace

// A fresh unit's cue mix is silent: its channels hold no pan, so the knobs show the centre,
// and a channel raised from silence sounds on both sides alike, not in the right ear alone.
TEST_F(ConsoleMixerTest, AChannelRaisedFromSilenceSoundsWhereItsPanShows)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_EQ(Word(kCue1Left), kSilent);
    ASSERT_EQ(Word(kCue1Right), kSilent);
    x.Click(window, kCueMixTabX, kTabsY);
    ASSERT_TRUE(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 1) == QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "no cue mix";
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 0), QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour));

    const auto [upX, upY] = PointerTip(kStripKnobX, kStripKnobY, 0.5);
    const auto [rightX, rightY] = PointerTip(kStripKnobX, kStripKnobY, 1.0);
    EXPECT_TRUE(WaitUntil([&, upX = upX, upY = upY] { return Light(x.PixelAt(window, upX, upY)); }, 5s))
        << "IN 1's pan does not show the centre";
    EXPECT_FALSE(Light(x.PixelAt(window, rightX, rightY))) << "IN 1's pan shows hard right";

    // IN 1 up from the bottom.
    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kStripFaderX, 290, kStripFaderX, 230, 12);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the fader wrote nothing";
    ASSERT_TRUE(Quiet());
    const uint16_t left = Word(kCue1Left);
    const uint16_t right = Word(kCue1Right);
    EXPECT_NE(left, kSilent) << "the left ear stays silent";
    EXPECT_EQ(left, right) << std::hex << left << " " << right;
    EXPECT_GT(CentredLevelDb(left), -50.0);
}

// The mixes hidden at the start, chosen as soon as the window shows (by their tab and by
// Ctrl + Tab), show the unit's own state and send what is changed there.
TEST_F(ConsoleMixerTest, AMixHiddenAtTheStartShowsTheUnitAndWritesAsSoonAsItIsChosen)
{
    constexpr uint32_t kCue2SoloWord = 81, kCue1ShowWord = 83;
    constexpr long kStripSoloOnColour = 0xE8C547;
    // The unit's own state, before the console reads it: in cue 1 IN 1 hidden, so that IN 2
    // takes its place, and IN 2 muted; in cue 2 IN 1 soloed.
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1ShowWord, 2), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 2), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue2SoloWord, 1), QCSIM_OK) << qcsim_last_error();
    // Its main mix drawn, not waiting for the hidden mixes to be built.
    const Window window = OpenConsole();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour, 90s)) << Output();

    const auto switchesOff = [&](int px, int py, uint32_t word, const char* what) {
        SCOPED_TRACE(what);
        const uint32_t mark = qcsim_log_count();
        x.Click(window, px, py);
        EXPECT_TRUE(WaitUntil([&] { return Word(word) == 0; }, 10s)) << "not on the wire: " << Word(word);
        EXPECT_FALSE(WritesSince(mark).empty());
        EXPECT_TRUE(WaitForPixel(window, px, py, kStripButtonColour)) << "the screen does not follow";
    };
    x.Click(window, kCueMixTabX, kTabsY);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "IN 2's mute is not shown";
    switchesOff(kStripMuteX, kStripMuteY, kCue1MuteWord, "cue 1's mute");
    x.Key(window, "Tab", true);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripSoloY, kStripSoloOnColour)) << "cue 2's solo is not shown";
    switchesOff(kStripMuteX, kStripSoloY, kCue2SoloWord, "cue 2's solo");
}

// The unit unplugged as its window first shows, while its hidden mixes may still wait: the
// away page shows, and the unit plugged again gets whole mixes of its own, its cue mix showing
// its state and sending what is changed there.
TEST_F(ConsoleMixerTest, AUnitGoneAsTheWindowShowsComesBackWithWholeMixes)
{
    const Window window = OpenConsole();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_EQ(qcsim_unplug(kMixerSerial), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kAwayPageColour, 30s)) << "no away page\n" << Output();
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 1), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_plug(kMixerSerial), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour, 30s))
        << "the QL4 does not come back\n"
        << Output();
    x.Click(window, kCueMixTabX, kTabsY);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "cue 1's mute is not shown";
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kStripMuteX, kStripMuteY);
    EXPECT_TRUE(WaitUntil([] { return Word(kCue1MuteWord) == 0; }, 10s)) << Word(kCue1MuteWord);
    EXPECT_FALSE(WritesSince(mark).empty());
    EXPECT_EQ(Output().find("Build ui error"), std::string::npos) << Output();
}

// The cap stays under the pointer whatever the window's size: from 0 dB, half its travel down
// is half the range lower; a drag over the whole travel (134 px at 100 %) ends at the bottom.
TEST_F(ConsoleMixerTest, TheFaderCapStaysUnderThePointerAtEveryScale)
{
    const Window window = Start(true);
    ASSERT_NE(window, 0u) << Output();
    struct Scale
    {
        double factor;
        int width;
    };
    for (const Scale scale : {Scale{1.0, 1000}, Scale{1.25, 1250}})
    {
        SCOPED_TRACE(scale.factor);
        if (scale.factor != 1.0)
        {
            x.Key(window, "equal", true);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    int w = 0, h = 0;
                    return x.Size(window, w, h) && w == scale.width;
                },
                10s));
        }
        const auto at = [&](double v) { return static_cast<int>(std::lround(v * scale.factor)); };
        // The strip's fader column, top to bottom of its travel, has stopped changing for a
        // while: the window is laid out and drawn as the console holds the levels.
        const auto column = [&] { return x.Pixels(window, at(kStripFaderX) - 4, at(150.0), 9, at(160.0)); };
        const auto settled = [&] {
            std::vector<long> seen = column();
            auto since = std::chrono::steady_clock::now();
            return WaitUntil(
                [&] {
                    const std::vector<long> now = column();
                    if (now.empty() || now != seen)
                    {
                        seen = now;
                        since = std::chrono::steady_clock::now();
                    }
                    return !seen.empty() && std::chrono::steady_clock::now() - since >= 500ms;
                },
                20s);
        };
        ASSERT_TRUE(settled()) << "the window is not laid out again";
        // IN 1 of the main mix at 0 dB: its cap 98 px (at 100 %) of travel above the bottom.
        ASSERT_EQ(Word(kMainLeft), 0xFCFE);
        const double travel = 98.0;
        const double zeroY = 296.0 - travel * 60.0 / 66.0;
        x.Drag(window, at(kStripFaderX), at(zeroY), at(kStripFaderX), at(zeroY + travel / 2.0), 10);
        ASSERT_TRUE(Quiet());
        // 0 dB sits at 60/66 of the range: half the travel lower is 0.409 of it, -33 dB.
        EXPECT_NEAR(CentredLevelDb(Word(kMainLeft)), -33.0, 2.5) << "the cap does not follow the pointer";

        const uint32_t mark = qcsim_log_count();
        x.Drag(window, at(kStripFaderX), at(zeroY), at(kStripFaderX), at(zeroY + 134.0), 10);
        ASSERT_TRUE(Quiet());
        EXPECT_FALSE(WritesSince(mark).empty());
        EXPECT_LE(CentredLevelDb(Word(kMainLeft)), -59.5) << "a whole-travel drag stops short of the bottom";

        // Back to 0 dB for the next size.
        ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainLeft, 0xFCFE), QCSIM_OK);
        ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainRight, 0xFCFE), QCSIM_OK);
        // Read back by the console (two state reads of the unit since) and drawn.
        const uint32_t reset = qcsim_log_count();
        ASSERT_TRUE(WaitUntil(
            [&] {
                int reads = 0;
                for (uint32_t i = reset, iEnd = qcsim_log_count(); i < iEnd; ++i)
                {
                    qcsim_log_entry entry{};
                    if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && entry.request == 0xB2 &&
                        entry.direction == QCSIM_DIR_IN && std::string(entry.serial) == kMixerSerial)
                        ++reads;
                }
                return reads >= 2;
            },
            20s))
            << "the console does not read the unit";
        ASSERT_TRUE(settled()) << "the fader is not drawn again";
        ASSERT_TRUE(Quiet());
    }
}

// INST on IN 1 and IN 2 writes the INST word once and leaves the 48V word alone.
TEST_F(ConsoleMixerTest, InstWritesItsWordOnce)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    constexpr int kInstX = 86;
    constexpr int kInstY[] = {136, 204};
    for (int input = 0; input < 2; ++input)
    {
        SCOPED_TRACE(input);
        const uint32_t mark = qcsim_log_count();
        x.Click(window, kInstX, kInstY[input]);
        ASSERT_TRUE(WaitUntil([&] { return (Word(kInstWord) >> input & 1) == 1; }, 10s));
        ASSERT_TRUE(Quiet());
        const std::vector<qcsim_log_entry> writes = WritesSince(mark);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].w_value, kInstWord << 8 | static_cast<uint32_t>(input));
        for (const qcsim_log_entry& e : writes)
            EXPECT_NE(e.w_value >> 8, kPhantomWord) << "the unchanged 48V word was written";
    }
}

// IN 1 hard left and IN 2 hard right, both selected: however often the group's faders are
// dragged, each keeps its own pan, whatever the unit reports of the other while the writes go
// out.
TEST_F(ConsoleMixerTest, AGroupedDragKeepsEachChannelsPan)
{
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainLeft, 0), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainRight, kSilent), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainLeft + 1, kSilent), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainRight + 1, 0), QCSIM_OK);
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();

    // IN 1's name, then IN 2's with Ctrl: both show the accent colour.
    constexpr int kNameX = 306, kNameY = 107, kNameEdgeX = 273;
    x.Click(window, kNameX, kNameY);
    ASSERT_TRUE(WaitForPixel(window, kNameEdgeX, kNameY, kStripAccentColour))
        << std::hex << x.PixelAt(window, kNameEdgeX, kNameY);
    x.HoldKey("Control_L", true);
    x.Click(window, kNameX + kSideStep, kNameY);
    x.HoldKey("Control_L", false);
    ASSERT_TRUE(WaitForPixel(window, kNameEdgeX + kSideStep, kNameY, kStripAccentColour));

    // The unit's reads meet a pair half written now and then (about one drag in ten): many
    // drags of many steps.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const int from = round % 2 == 0 ? 210 : 250;
        x.Drag(window, kStripFaderX, from, kStripFaderX, 460 - from, 12);
        ASSERT_TRUE(Quiet(600ms));
        EXPECT_EQ(Word(kMainRight), kSilent) << "IN 1 is no longer hard left";
        EXPECT_EQ(Word(kMainLeft + 1), kSilent) << "IN 2 is no longer hard right";
        EXPECT_NE(Word(kMainLeft), kSilent);
        EXPECT_NE(Word(kMainRight + 1), kSilent);
        if (HasFailure())
            break;
    }
}

// Under a window manager that takes Alt + click, Ctrl + Shift does what Alt does: a solo
// click solos every channel of the main mix, and a trim turned moves the other one.
TEST_F(ConsoleMixerTest, CtrlShiftActsOnEveryStripAndBothTrimsUnderAWindowManager)
{
    constexpr uint32_t kMainSoloWord = 79;
    constexpr uint32_t kTrimWord = 74; // inputs 3 and 4: this word and the next
    const Window window = Start(true);
    ASSERT_NE(window, 0u) << Output();
    ASSERT_EQ(Word(kMainSoloWord), 0);

    x.HoldKey("Control_L", true);
    x.HoldKey("Shift_L", true);
    x.Click(window, kStripMuteX, kStripSoloY);
    x.HoldKey("Shift_L", false);
    x.HoldKey("Control_L", false);
    EXPECT_TRUE(WaitUntil([] { return Word(kMainSoloWord) == 0xFF; }, 10s)) << std::hex << Word(kMainSoloWord);
    ASSERT_TRUE(Quiet());

    constexpr int kTrimX = 140, kTrimY = 280;
    const uint16_t trim = Word(kTrimWord);
    x.HoldKey("Control_L", true);
    x.HoldKey("Shift_L", true);
    x.Drag(window, kTrimX, kTrimY, kTrimX, kTrimY - 40, 10);
    x.HoldKey("Shift_L", false);
    x.HoldKey("Control_L", false);
    ASSERT_TRUE(WaitUntil([&] { return Word(kTrimWord) != trim; }, 10s)) << "the trim wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Word(kTrimWord + 1), Word(kTrimWord));
}

namespace
{

constexpr long kFocusRingColour = 0xFF9F1C;

// Whether the focus ring shows on the column x (or its neighbours) at row y.
bool RingAt(XServer& x, Window window, int column, int row)
{
    for (int dx = -1; dx <= 2; ++dx)
        if (Near(x.PixelAt(window, column + dx, row), kFocusRingColour))
            return true;
    return false;
}

// Presses Tab until the focus ring shows at (column, row); false after presses Tabs.
bool TabTo(XServer& x, Window window, int column, int row, int presses = 80)
{
    for (int i = 0; i < presses; ++i)
    {
        x.Key(window, "Tab");
        if (WaitUntil([&] { return RingAt(x, window, column, row); }, 300ms))
            return true;
    }
    return false;
}

} // namespace

// By keys alone: Tab shows a focus ring and walks the page's controls in the description's
// order, Space presses a button (the CUE MIX tab, IN 2's mute), Page Down lowers the focused
// fader by its mapping's page (USB 1 by 6 dB), Home puts it back to its default.
TEST_F(ConsoleMixerTest, TheKeyboardAloneOpensTheCueMixMutesAndLowersAFader)
{
    constexpr uint32_t kUsb1 = 4; // the cue mix's channel of USB 1
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1Left + kUsb1, 0xFCFE), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1Right + kUsb1, 0xFCFE), QCSIM_OK);
    const Window window = Start(true);
    ASSERT_NE(window, 0u) << Output();

    // The first Tab: the IO tab (its left edge at x = 12), then on to CUE MIX (x = 248).
    x.Key(window, "Tab");
    EXPECT_TRUE(WaitUntil([&] { return RingAt(x, window, 12, 68); }, 5s))
        << "no focus ring on the IO tab: " << std::hex << x.PixelAt(window, 12, 68);
    ASSERT_TRUE(TabTo(x, window, 248, 68, 4)) << "CUE MIX is not the third control";
    uint32_t mark = qcsim_log_count();
    x.Key(window, "space");
    // The cue mix shows: its muted channel 1 tells it from the main mix.
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 1), QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "Space did not open CUE MIX";
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 0), QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour));
    EXPECT_TRUE(WritesSince(mark).empty()) << "a page change wrote to the unit";

    // IN 2's mute (its left edge at x = 354), then Space.
    ASSERT_TRUE(TabTo(x, window, 274 + kSideStep, 324)) << "Tab never reached IN 2's mute";
    mark = qcsim_log_count();
    x.Key(window, "space");
    EXPECT_TRUE(WaitForPixel(window, kStripMuteX + kSideStep, kStripMuteY, kStripMuteOnColour)) << "IN 2 not muted";
    EXPECT_TRUE(WaitUntil([] { return Word(kCue1MuteWord) == 0x2; }, 10s)) << std::hex << Word(kCue1MuteWord);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(WritesSince(mark).size(), 1u);

    // USB 1's fader (two pairs further right; its left edge at x = 600), then Page Down.
    constexpr int kUsbFaderLeft = 268 + 2 * 160 + 12;
    ASSERT_TRUE(TabTo(x, window, kUsbFaderLeft, 250)) << "Tab never reached USB 1's fader";
    mark = qcsim_log_count();
    x.Key(window, "Next");
    ASSERT_TRUE(WaitUntil([&] { return Word(kCue1Left + kUsb1) != 0xFCFE; }, 10s)) << "Page Down wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_NEAR(CentredLevelDb(Word(kCue1Left + kUsb1)), -6.0, 0.05);
    EXPECT_EQ(Word(kCue1Left + kUsb1), Word(kCue1Right + kUsb1)) << "the pan moved";
    for (const qcsim_log_entry& e : WritesSince(mark))
        EXPECT_EQ(static_cast<uint32_t>(e.w_value & 0xFF), kUsb1) << "another channel was written";
    // On screen: the cap is lower, 6/66 of its 98 px travel below the 0 dB mark.
    const int capX = kUsbFaderLeft + 12;
    const int capY = static_cast<int>(std::lround(296.0 - 98.0 * 54.0 / 66.0));
    EXPECT_TRUE(WaitUntil([&] { return Light(x.PixelAt(window, capX, capY)); }, 5s))
        << std::hex << x.PixelAt(window, capX, capY);

    // Home: back to the default, 0 dB.
    x.Key(window, "Home");
    EXPECT_TRUE(WaitUntil([] { return Word(kCue1Left + kUsb1) == 0xFCFE; }, 10s))
        << std::hex << Word(kCue1Left + kUsb1);

    // Shift + Tab goes back: USB 1's pan knob (its left edge at x = 608).
    x.Key(window, "Tab", false, true);
    EXPECT_TRUE(WaitUntil([&] { return RingAt(x, window, kUsbFaderLeft - 12 + 20, 146); }, 5s))
        << "Shift + Tab did not go back to USB 1's pan";
}

// The ring shows once the keyboard moved the focus, and only then: not after SETTINGS is
// clicked and closed with Escape (the focus goes back to it), nor after a click on a trim.
// Drawn around a trim, it leaves the knob's own pixels as they are unfocused: its arc and
// its track.
TEST_F(ConsoleMixerTest, TheFocusRingFollowsTheKeysAndLeavesATrimWhole)
{
    constexpr int kSettingsX = 939;
    constexpr int kTrimLeft = 124, kTrimTop = 256, kTrimSize = 32; // IN 3's trim
    constexpr int kTrimX = kTrimLeft + kTrimSize / 2, kTrimY = kTrimTop + kTrimSize / 2;
    const Window window = Start(true);
    ASSERT_NE(window, 0u) << Output();
    const auto ringPixels = [&](int left, int top, int width, int height) {
        return x.CountPixels(window, left, top, width, height, {kFocusRingColour});
    };
    const auto ringAroundTrim = [&] { return ringPixels(kTrimLeft - 4, kTrimTop - 4, kTrimSize + 8, kTrimSize + 8); };

    x.Click(window, kSettingsX, kTabsY);
    ASSERT_TRUE(WaitForPixel(window, 300, 480, 0x1E2126)) << "no settings";
    x.Key(window, "Escape");
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour)) << "the settings stay";
    EXPECT_FALSE(WaitUntil([&] { return ringPixels(860, 40, 140, 56) > 0; }, 1s)) << "a ring after SETTINGS";

    // Turned by the wheel, so that its arc shows, then clicked.
    const uint16_t trim = Word(74);
    x.Wheel(window, kTrimX, kTrimY, 4);
    ASSERT_TRUE(WaitUntil([&] { return Word(74) != trim; }, 10s)) << "the wheel wrote nothing";
    x.Click(window, kTrimX, kTrimY);
    x.Move(window, 600, 620);
    EXPECT_FALSE(WaitUntil([&] { return ringAroundTrim() > 0; }, 1s)) << "a ring after a click";

    // By keys: to IN 4's trim and back.
    x.Key(window, "Tab");
    x.Key(window, "Tab", false, true);
    ASSERT_TRUE(WaitUntil([&] { return ringAroundTrim() >= 4 * kTrimSize; }, 5s)) << "no ring after Tab";
    std::vector<long> focused;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> before = x.Pixels(window, kTrimLeft, kTrimTop, kTrimSize, kTrimSize);
            std::this_thread::sleep_for(100ms);
            focused = x.Pixels(window, kTrimLeft, kTrimTop, kTrimSize, kTrimSize);
            return !focused.empty() && focused == before;
        },
        10s));
    x.Key(window, "Tab");
    ASSERT_TRUE(WaitUntil([&] { return ringAroundTrim() == 0; }, 5s)) << "the ring stays on IN 3's trim";
    const std::vector<long> unfocused = x.Pixels(window, kTrimLeft, kTrimTop, kTrimSize, kTrimSize);
    ASSERT_EQ(unfocused.size(), focused.size());
    int differing = 0;
    for (size_t i = 0; i < focused.size(); ++i)
        differing += Near(focused[i], unfocused[i]) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "the focused trim lost " << differing << " of its pixels";
}

namespace
{

// Whether some pixel of the rectangle shows the accent colour (the text of a label).
bool AccentIn(XServer& x, Window window, int left, int top, int right, int bottom)
{
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
        {
            const long colour = x.PixelAt(window, px, py);
            if (colour >= 0 && (colour & 0xFF) > 0xB0 && ((colour >> 16) & 0xFF) < 0x70)
                return true;
        }
    return false;
}

} // namespace

// LINK 3-4 links the pair: the trims move together while it is on (and only then), and the
// inputs panel and the pair's strips say that IN 3 and IN 4 are linked.
TEST_F(ConsoleMixerTest, LinkThreeFourMovesBothTrimsAndThePairSaysSo)
{
    constexpr uint32_t kLinkWord = 6;
    constexpr uint32_t kTrimWord = 74; // inputs 3 and 4: this word and the next
    constexpr int kLinkX = 116, kLinkY = 408;
    constexpr int kTrimX = 140, kTrimY = 280;
    const auto ioLabelShown = [&](Window window) { return AccentIn(x, window, 116, 296, 164, 316); };
    const auto stripLabelShown = [&](Window window) { return AccentIn(x, window, 430, 355, 582, 364); };

    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_EQ(Word(kLinkWord), 0);
    EXPECT_FALSE(ioLabelShown(window));
    EXPECT_FALSE(stripLabelShown(window));

    // Unlinked, a trim moves alone.
    uint16_t trim = Word(kTrimWord);
    const uint16_t other = Word(kTrimWord + 1);
    x.Drag(window, kTrimX, kTrimY, kTrimX, kTrimY - 30, 10);
    ASSERT_TRUE(WaitUntil([&] { return Word(kTrimWord) != trim; }, 10s)) << "the trim wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Word(kTrimWord + 1), other);

    x.Click(window, kLinkX, kLinkY);
    ASSERT_TRUE(WaitUntil([] { return Word(kLinkWord) == 1; }, 10s)) << Word(kLinkWord);
    EXPECT_TRUE(WaitUntil([&] { return ioLabelShown(window); }, 10s)) << "the inputs panel does not say linked";
    EXPECT_TRUE(WaitUntil([&] { return stripLabelShown(window); }, 10s)) << "the strips do not say linked";
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Word(kTrimWord + 1), other) << "linking alone moved a trim";

    trim = Word(kTrimWord);
    x.Drag(window, kTrimX, kTrimY, kTrimX, kTrimY + 20, 10);
    ASSERT_TRUE(WaitUntil([&] { return Word(kTrimWord) != trim; }, 10s)) << "the trim wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Word(kTrimWord + 1), Word(kTrimWord)) << "the linked trim did not follow";

    x.Click(window, kLinkX, kLinkY);
    ASSERT_TRUE(WaitUntil([] { return Word(kLinkWord) == 0; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !ioLabelShown(window) && !stripLabelShown(window); }, 10s));
}

// IN 1-2 linked by its ST switch: the stereo strip fills the pair's place, and its mute, solo
// and fader reach both channels on the unit, IN 1 on the left and IN 2 on the right only. ST
// off shows both channels again, at the levels they had before the link.
TEST_F(ConsoleMixerTest, AStereoPairActsOnBothChannelsAndComesBackOnUnlinking)
{
    constexpr uint32_t kMuteWord = 76, kSoloWord = 79, kShowWord = 82, kStereoWord = 85;
    constexpr int kStereoX = 334, kStereoY = 127;
    constexpr int kRightSideX = kStripMuteX + kSideStep;
    // IN 1 at -20 dB and IN 2 at -12 dB, both centred.
    constexpr uint16_t kIn1Side = 0xE8FD, kIn2Side = 0xF0FD;
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainLeft, kIn1Side), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainRight, kIn1Side), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainLeft + 1, kIn2Side), QCSIM_OK);
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainRight + 1, kIn2Side), QCSIM_OK);
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto bits = [](uint32_t word) { return Word(word) & 3u; };

    x.Click(window, kStereoX, kStereoY);
    ASSERT_TRUE(WaitUntil([&] { return (Word(kStereoWord) & 1u) == 1u; }, 10s)) << "ST wrote nothing";
    ASSERT_TRUE(Quiet());
    // The link's reset, as the unit's switch does it: both muted, IN 1 left and IN 2 right.
    EXPECT_EQ(bits(kMuteWord), 3u);
    EXPECT_EQ(Word(kMainRight), kSilent);
    EXPECT_EQ(Word(kMainLeft + 1), kSilent);
    // No hole: the stereo strip's mute spans the place of IN 2's.
    EXPECT_TRUE(WaitForPixel(window, kRightSideX, kStripMuteY, kStripMuteOnColour))
        << std::hex << x.PixelAt(window, kRightSideX, kStripMuteY);

    struct Switch
    {
        const char* name;
        int y;
        uint32_t word;
        uint32_t after;
    };
    for (const Switch& s :
         {Switch{"mute off", kStripMuteY, kMuteWord, 0u}, Switch{"solo on", kStripSoloY, kSoloWord, 3u},
          Switch{"solo off", kStripSoloY, kSoloWord, 0u}})
    {
        SCOPED_TRACE(s.name);
        x.Click(window, kStripMuteX, s.y);
        EXPECT_TRUE(WaitUntil([&] { return bits(s.word) == s.after; }, 10s)) << std::hex << Word(s.word);
        ASSERT_TRUE(Quiet());
        EXPECT_EQ(bits(s.word), s.after);
    }

    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kStripFaderX, 290, kStripFaderX, 250, 12);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the fader wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_NE(Word(kMainLeft), kSilent);
    EXPECT_EQ(Word(kMainLeft), Word(kMainRight + 1)) << "IN 2 does not follow the stereo fader";
    EXPECT_EQ(Word(kMainRight), kSilent) << "IN 1 reaches the right side";
    EXPECT_EQ(Word(kMainLeft + 1), kSilent) << "IN 2 reaches the left side";

    x.Click(window, kStereoX, kStereoY);
    ASSERT_TRUE(WaitUntil([&] { return (Word(kStereoWord) & 1u) == 0u; }, 10s));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(bits(kShowWord), 3u) << "a channel of the pair is hidden";
    EXPECT_EQ(bits(kMuteWord), 3u);
    EXPECT_NEAR(CentredLevelDb(Word(kMainLeft)), -20.0, 0.3);
    EXPECT_NEAR(CentredLevelDb(Word(kMainRight)), -20.0, 0.3);
    EXPECT_NEAR(CentredLevelDb(Word(kMainLeft + 1)), -12.0, 0.3);
    EXPECT_NEAR(CentredLevelDb(Word(kMainRight + 1)), -12.0, 0.3);
    EXPECT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "IN 1 is not on screen";
    EXPECT_TRUE(WaitForPixel(window, kRightSideX, kStripMuteY, kStripMuteOnColour)) << "IN 2 is not on screen";
    // Two mono strips again: IN 2's mute is its own.
    x.Click(window, kRightSideX, kStripMuteY);
    EXPECT_TRUE(WaitUntil([&] { return bits(kMuteWord) == 1u; }, 10s)) << std::hex << Word(kMuteWord);
}

// IN 1 hidden with its L switch: the strips after it close up as for a hidden strip (IN 2's
// mute where IN 1's was, and a click there mutes IN 2 on the unit), and L, now on the strip
// shown, brings IN 1 back.
TEST_F(ConsoleMixerTest, AHiddenSideClosesUpAndItsSwitchStaysAtHand)
{
    constexpr uint32_t kMuteWord = 76, kShowWord = 82;
    constexpr int kShowLX = 334, kShowLY = 144;   // L beside IN 1's pan knob, under ST
    constexpr int kMovedLX = 278, kMovedLY = 123; // L on IN 2's strip, below its name
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto bits = [](uint32_t word) { return Word(word) & 3u; };
    ASSERT_EQ(bits(kShowWord), 3u);

    x.Click(window, kShowLX, kShowLY);
    ASSERT_TRUE(WaitUntil([&] { return bits(kShowWord) == 2u; }, 10s)) << "L wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour))
        << "IN 1's place stays empty: " << std::hex << x.PixelAt(window, kStripMuteX, kStripMuteY);
    const uint16_t mutes = Word(kMuteWord);
    x.Click(window, kStripMuteX, kStripMuteY);
    EXPECT_TRUE(WaitUntil([&] { return Word(kMuteWord) == (mutes ^ 2u); }, 10s))
        << "IN 2 not muted: " << std::hex << Word(kMuteWord);
    ASSERT_TRUE(Quiet());

    x.Click(window, kMovedLX, kMovedLY);
    ASSERT_TRUE(WaitUntil([&] { return bits(kShowWord) == 3u; }, 10s)) << "L is not at hand on IN 2's strip";
    ASSERT_TRUE(Quiet());
    // IN 1 back in its place (muted, as the unit shows a side again), IN 2 beside it.
    EXPECT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour))
        << std::hex << x.PixelAt(window, kStripMuteX, kStripMuteY);
    EXPECT_TRUE(WaitForPixel(window, kStripMuteX + kSideStep, kStripMuteY, kStripMuteOnColour))
        << std::hex << x.PixelAt(window, kStripMuteX + kSideStep, kStripMuteY);
}

// A pan knob's readout left of it: "C" at the centre, the side and the way to it once turned.
TEST_F(ConsoleMixerTest, APanShowsItsValueBesideTheKnob)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    // Columns of the readout (left of the knob, inside the strip) that hold light text.
    const auto inkColumns = [&] {
        const int left = kStripKnobX - 38, top = kStripKnobY - 6, width = 20, height = 12;
        const std::vector<long> pixels = x.Pixels(window, left, top, width, height);
        int columns = 0;
        for (int c = 0; c < width && !pixels.empty(); ++c)
        {
            bool ink = false;
            for (int r = 0; r < height; ++r)
                ink = ink || Light(pixels[static_cast<size_t>(r * width + c)]);
            columns += ink ? 1 : 0;
        }
        return columns;
    };
    ASSERT_TRUE(WaitUntil([&] { return inkColumns() > 0; }, 10s)) << "no pan readout";
    const int centre = inkColumns();

    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kStripKnobX, kStripKnobY, kStripKnobX, kStripKnobY - 80, 16);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the pan wrote nothing";
    ASSERT_TRUE(Quiet());
    // "C" is one letter; a side and a percentage ("R 47") are three or four.
    EXPECT_TRUE(WaitUntil([&] { return inkColumns() >= centre + 4; }, 10s))
        << "the readout did not change: " << centre << " then " << inkColumns() << " columns";
}

// IN 1's clip light: dark red, lit by a full-scale level, still lit once the level has gone
// and out again at a click.
TEST_F(ConsoleMixerTest, AClipLightStaysLitUntilClicked)
{
    constexpr int kClipX = 322, kClipY = 164;
    constexpr long kClipOff = 0x3A1414, kClipOn = 0xE04848;
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitForPixel(window, kClipX, kClipY, kClipOff))
        << "no clip light: " << std::hex << x.PixelAt(window, kClipX, kClipY);

    ASSERT_EQ(qcsim_set_meter(kMixerSerial, 0, 0x7FFFFFFF), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitForPixel(window, kClipX, kClipY, kClipOn)) << "a clip did not light it";
    ASSERT_EQ(qcsim_set_meter(kMixerSerial, 0, 0), QCSIM_OK) << qcsim_last_error();
    EXPECT_FALSE(WaitForPixel(window, kClipX, kClipY, kClipOff, 2s)) << "the light went out by itself";

    const uint32_t mark = qcsim_log_count();
    x.Click(window, kClipX, kClipY);
    EXPECT_TRUE(WaitForPixel(window, kClipX, kClipY, kClipOff)) << "a click left it lit";
    EXPECT_TRUE(WritesSince(mark).empty()) << "the reset wrote to the unit";
}

// A quick tap whose press, release and move off the button reach the window in one instant
// (one flush), under a window manager: each tap on IN 1's M or SOLO turns it over on the unit,
// once.
TEST_F(ConsoleMixerTest, AQuickTapThatLeavesAtOnceCounts)
{
    constexpr uint32_t kMuteWord = 76, kSoloWord = 79;
    constexpr int kOffX = 40, kOffY = 620; // the empty foot of the inputs' panel
    const Window window = Start(true);
    ASSERT_NE(window, 0u) << Output();
    struct Case
    {
        const char* button;
        int y;
        uint32_t word;
    };
    for (const Case c : {Case{"M", kStripMuteY, kMuteWord}, Case{"SOLO", kStripSoloY, kSoloWord}})
    {
        for (const bool on : {true, false, true, false})
        {
            SCOPED_TRACE(std::string(c.button) + (on ? " on" : " off"));
            const uint32_t mark = qcsim_log_count();
            x.TapAndLeave(window, kStripMuteX, c.y, kOffX, kOffY);
            EXPECT_TRUE(WaitUntil([&] { return ((Word(c.word) & 1u) != 0) == on; }, 10s)) << "the tap was lost\n"
                                                                                          << Output();
            ASSERT_TRUE(Quiet());
            EXPECT_EQ(WritesSince(mark).size(), 1u) << "the tap's writes";
        }
    }
}

// The wheel moves faders and knobs, as in every peer mixer: down over IN 1's fader lowers its
// level on the unit and up raises it again; over its pan knob it turns the pan.
TEST_F(ConsoleMixerTest, TheWheelMovesFadersAndKnobs)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto level = [] { return static_cast<int16_t>(Word(kMainLeft)); };
    const int16_t before = level();

    uint32_t mark = qcsim_log_count();
    x.Wheel(window, kStripFaderX, 250, -6);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the wheel wrote nothing";
    ASSERT_TRUE(Quiet());
    const int16_t lowered = level();
    EXPECT_LT(lowered, before) << "the wheel down did not lower IN 1";
    EXPECT_EQ(Word(kMainLeft), Word(kMainRight)) << "a centred channel's sides differ";

    mark = qcsim_log_count();
    x.Wheel(window, kStripFaderX, 250, 3);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the wheel wrote nothing";
    ASSERT_TRUE(Quiet());
    EXPECT_GT(level(), lowered) << "the wheel up did not raise IN 1";

    mark = qcsim_log_count();
    x.Wheel(window, kStripKnobX, kStripKnobY, 4);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the wheel did not turn the pan";
    ASSERT_TRUE(Quiet());
    EXPECT_NE(Word(kMainLeft), Word(kMainRight)) << "the pan stayed centred";
}

namespace
{

struct PairWrite
{
    uint16_t left = 0;
    uint16_t right = 0;
};

// The level pairs written to channel n of the mix whose left words start at leftWord (the
// right ones ten words later), in order: each left word with the right word after it.
std::vector<PairWrite> PairsSince(uint32_t first, uint32_t leftWord, uint32_t channel)
{
    std::vector<PairWrite> pairs;
    bool open = false;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        uint8_t data[2] = {};
        if (qcsim_log_get(i, &entry, data, sizeof data) != QCSIM_OK || !IsWrite(entry) ||
            (entry.w_value & 0xFFu) != channel)
            continue;
        const uint16_t value = static_cast<uint16_t>(data[0] | data[1] << 8);
        if (entry.w_value >> 8 == leftWord)
        {
            pairs.push_back({value, 0});
            open = true;
        }
        else if (entry.w_value >> 8 == leftWord + 10)
        {
            if (!open)
                pairs.push_back({0, 0});
            pairs.back().right = value;
            open = false;
        }
    }
    return pairs;
}

} // namespace

// Every notch counts from the pointer's arrival on: onto IN 1's fader from its mute, three
// notches down each on its own write three levels to the unit, the first among them; three up
// in the same instant as the arrival (one flush) bring the level back where it was, without a
// write of the same left and right sums for each of them.
TEST_F(ConsoleMixerTest, EveryWheelNotchCountsFromThePointersArrival)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto level = [] { return static_cast<int16_t>(Word(kMainLeft)); };
    const int16_t before = level();
    // The levels written to IN 1's left side, each once.
    const auto levelsWritten = [](uint32_t mark) {
        std::vector<uint16_t> levels;
        for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e{};
            uint8_t data[2] = {};
            if (qcsim_log_get(i, &e, data, sizeof data) != QCSIM_OK || !IsWrite(e) || e.w_value != kMainLeft << 8)
                continue;
            const uint16_t value = static_cast<uint16_t>(data[0] | (data[1] << 8));
            if (levels.empty() || levels.back() != value)
                levels.push_back(value);
        }
        return levels;
    };

    uint32_t mark = qcsim_log_count();
    x.WheelOnArrival(window, kStripMuteX, kStripMuteY, kStripFaderX, 250, -3, false);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the wheel wrote nothing";
    ASSERT_TRUE(Quiet());
    const std::vector<uint16_t> down = levelsWritten(mark);
    EXPECT_EQ(down.size(), 3u) << "a notch wrote no level:" << ::testing::PrintToString(down) << " from " << before;
    const int16_t lowered = level();
    ASSERT_LT(lowered, before);

    mark = qcsim_log_count();
    x.WheelOnArrival(window, kStripMuteX, kStripMuteY, kStripFaderX, 250, 3, true);
    ASSERT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "the wheel wrote nothing";
    ASSERT_TRUE(Quiet());
    // Within a fifth of one notch's step: the three notches up undo the three down.
    EXPECT_LE(std::abs(level() - before), (before - lowered) / 15)
        << "notches of one instant were lost: " << before << " -> " << lowered << " -> " << level();
    EXPECT_EQ(Word(kMainLeft), Word(kMainRight)) << "a centred channel's sides differ";
    // The sender may take the first notch's write before the others come, and then write the
    // level they made: two pairs alike at most, never one for each notch.
    const std::vector<PairWrite> pairs = PairsSince(mark, kMainLeft, 0);
    ASSERT_FALSE(pairs.empty());
    size_t repeats = 0;
    for (size_t i = 1; i < pairs.size(); ++i)
        repeats += pairs[i].left == pairs[i - 1].left && pairs[i].right == pairs[i - 1].right ? 1 : 0;
    EXPECT_LT(repeats, 2u) << pairs.size() << " pairs, " << repeats << " of them the same level again";
    EXPECT_EQ(pairs.back().left, Word(kMainLeft));
    EXPECT_EQ(pairs.back().right, Word(kMainRight));
}

// IN 3 dragged while its words change from outside every 0.3 s, one word at a time as the
// unit takes them: the drag writes its own level with the pan IN 3 has (centred throughout),
// never the pan of a read that found one word new and the other old.
TEST_F(ConsoleMixerTest, ADragWhileTheUnitChangesWritesThePairsPan)
{
    constexpr uint32_t kIn3 = 2;
    constexpr int kIn3FaderX = kStripFaderX + 2 * kSideStep;
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    std::atomic<bool> stop{false};
    std::thread outside([&] {
        const uint16_t words[] = {0xE800, 0xF400};
        for (int i = 0; !stop.load(); ++i)
        {
            qcsim_set_state_word(kMixerSerial, kMainLeft + kIn3, words[i % 2]);
            std::this_thread::sleep_for(100ms);
            qcsim_set_state_word(kMixerSerial, kMainRight + kIn3, words[i % 2]);
            std::this_thread::sleep_for(200ms);
        }
    });
    const uint32_t mark = qcsim_log_count();
    for (int round = 0; round < 8; ++round)
    {
        const int from = round % 2 == 0 ? 200 : 270;
        x.Drag(window, kIn3FaderX, from, kIn3FaderX, 470 - from, 20);
    }
    stop.store(true);
    outside.join();
    ASSERT_TRUE(Quiet());
    const std::vector<PairWrite> pairs = PairsSince(mark, kMainLeft, kIn3);
    ASSERT_GE(pairs.size(), 8u) << "the drags wrote too little";
    int skewed = 0;
    for (const PairWrite& pair : pairs)
        skewed += pair.left != pair.right ? 1 : 0;
    EXPECT_EQ(skewed, 0) << "of " << pairs.size() << " pairs";
}

// Cue 1's IN 1 and IN 2 are silent on a fresh unit. ST on writes each channel's pair once, with
// the link's reset; ST off gives back exactly the unit's words (silence, not -63 dB), again
// one pair each, with no passing values before.
TEST_F(ConsoleMixerTest, ASilentPairStaysSilentThroughStereoOnAndOff)
{
    constexpr uint32_t kCue1StereoWord = 86;
    constexpr int kStereoX = 334, kStereoY = 127;
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    for (uint32_t channel : {0u, 1u})
    {
        ASSERT_EQ(Word(kCue1Left + channel), kSilent);
        ASSERT_EQ(Word(kCue1Right + channel), kSilent);
    }
    x.Click(window, kCueMixTabX, kTabsY);
    ASSERT_TRUE(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 1) == QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripMuteOnColour)) << "no cue mix";
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kCue1MuteWord, 0), QCSIM_OK);
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour));
    ASSERT_TRUE(Quiet());

    struct Step
    {
        const char* name;
        uint16_t stereo;
        PairWrite in1, in2;
    };
    for (const Step& step : {Step{"ST on", 1, {0x0000, kSilent}, {kSilent, 0x0000}},
                             Step{"ST off", 0, {kSilent, kSilent}, {kSilent, kSilent}}})
    {
        SCOPED_TRACE(step.name);
        const uint32_t mark = qcsim_log_count();
        x.Click(window, kStereoX, kStereoY);
        ASSERT_TRUE(WaitUntil([&] { return (Word(kCue1StereoWord) & 1u) == step.stereo; }, 10s));
        ASSERT_TRUE(Quiet());
        const PairWrite expected[] = {step.in1, step.in2};
        for (uint32_t channel : {0u, 1u})
        {
            SCOPED_TRACE(channel);
            const std::vector<PairWrite> pairs = PairsSince(mark, kCue1Left, channel);
            ASSERT_EQ(pairs.size(), 1u) << "passing values written";
            EXPECT_EQ(pairs[0].left, expected[channel].left) << std::hex << pairs[0].left;
            EXPECT_EQ(pairs[0].right, expected[channel].right) << std::hex << pairs[0].right;
            EXPECT_EQ(Word(kCue1Left + channel), expected[channel].left);
            EXPECT_EQ(Word(kCue1Right + channel), expected[channel].right);
        }
    }
}

// The stereo strip's note "ST set both sides to 0 dB and muted; ST off brings their levels
// back" shows only while it is true: not on a pair found linked at start, yes once ST links
// it in the console, and no longer after the user has changed the pair.
TEST_F(ConsoleMixerTest, TheStereoNoteShowsOnlyWhileTheLinksResetStands)
{
    constexpr uint32_t kMainStereoWord = 85;
    constexpr int kStereoX = 334, kStereoY = 127;
    ASSERT_EQ(qcsim_set_state_word(kMixerSerial, kMainStereoWord, 1), QCSIM_OK);
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    // The note's lines under "LINKED", beside the stereo fader.
    const auto noteShown = [&] {
        const std::vector<long> pixels = x.Pixels(window, 312, 200, 66, 80);
        return std::any_of(pixels.begin(), pixels.end(), [](long c) { return c >= 0 && ((c >> 16) & 0xFF) > 0x60; });
    };
    ASSERT_TRUE(WaitForPixel(window, kStripMuteX + kSideStep, kStripMuteY, kStripButtonColour) ||
                WaitForPixel(window, kStripMuteX + kSideStep, kStripMuteY, kStripMuteOnColour))
        << "no stereo strip";
    EXPECT_FALSE(noteShown()) << "the note shows on a pair the console did not reset";

    x.Click(window, kStereoX, kStereoY);
    ASSERT_TRUE(WaitUntil([] { return (Word(kMainStereoWord) & 1u) == 0u; }, 10s));
    ASSERT_TRUE(Quiet());
    x.Click(window, kStereoX, kStereoY);
    ASSERT_TRUE(WaitUntil([] { return (Word(kMainStereoWord) & 1u) == 1u; }, 10s));
    ASSERT_TRUE(Quiet());
    EXPECT_TRUE(WaitUntil(noteShown, 5s)) << "no note after the console's link";

    x.Click(window, kStripMuteX, kStripMuteY); // unmuted by the user
    ASSERT_TRUE(WaitUntil([] { return (Word(76) & 3u) == 0u; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !noteShown(); }, 5s)) << "the note stays after the user changed the pair";
}

// The QL1's stereo rows of the software mix show both pans of the pair as the unit holds them:
// the factory mix has USB's left side hard left and its right side hard right, two lines of
// text beside the knob ("L 100" above "R 100"), not the left side's alone.
TEST_F(ConsoleMixerTest, AStereoRowOfTheQl1ShowsBothPans)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})"), QCSIM_OK)
        << qcsim_last_error();
    consoleProcess =
        std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM}, (root / "console.log").string());
    Window window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows(kMixerTitle);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        kMixerStartLimit));
    // The USB row's readouts, right of its knob: rows of light text.
    constexpr int kLeft = 484, kTop = 426, kWidth = 22, kHeight = 24;
    const auto inkRows = [&] {
        const std::vector<long> pixels = x.Pixels(window, kLeft, kTop, kWidth, kHeight);
        std::vector<bool> rows(kHeight, false);
        for (int r = 0; r < kHeight && !pixels.empty(); ++r)
            for (int c = 0; c < kWidth; ++c)
                rows[static_cast<size_t>(r)] =
                    rows[static_cast<size_t>(r)] || Light(pixels[static_cast<size_t>(r * kWidth + c)]);
        return rows;
    };
    // Two lines: ink, a gap, ink again.
    const auto lines = [&] {
        const std::vector<bool> rows = inkRows();
        int count = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            count += rows[r] && (r == 0 || !rows[r - 1]) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] { return lines() == 2; }, 30s)) << lines() << " lines of pan text";
}

namespace
{

constexpr const char* kMixQl2 = "QL2X240002";
constexpr const char* kMixQl2Scenario = R"({"devices": [{"model": "QL2", "serial": "QL2X240002"}]})";
// A gain of the driver's mixer at 0 dB (8.24 fixed point).
constexpr int32_t kMixUnityGain = 1 << 24;
// The driver's mixer as the accepted writes of the request log have set it: crosspoint gains
// by (source kind, index, destination kind, index) and destination gains by (kind, index).
struct DriverMix
{
    std::map<std::tuple<int, int, int, int>, int32_t> crosspoints;
    std::map<std::pair<int, int>, int32_t> destinations;
};

DriverMix DriverMixOf(const char* serial)
{
    DriverMix mix;
    std::vector<uint8_t> data(64);
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry e{};
        if (qcsim_log_get(i, &e, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK ||
            std::string(e.call) != "SetDspProperty" || std::string(e.serial) != serial || e.status != 0)
            continue;
        const auto word = [&](size_t at) {
            return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                        static_cast<uint32_t>(data[at + 2]) << 16 |
                                        static_cast<uint32_t>(data[at + 3]) << 24);
        };
        if (e.request == 200 && e.data_size >= 16)
            mix.crosspoints[{data[8], data[9], data[10], data[11]}] = word(12);
        else if (e.request == 201 && e.data_size >= 14)
            mix.destinations[{data[8], data[9]}] = word(10);
    }
    return mix;
}

} // namespace

// A fresh QL2 on a fresh driver sounds as its screen shows: the default mix sends IN 1 and
// IN 2 centred at 0 dB into every mix, each mix's output at 0 dB, and every MIX OUT meter shows
// signal; so again once the driver has started afresh under the console.
TEST_F(ConsoleMixerTest, AFreshQl2SoundsAsItsMixIsShown)
{
    ASSERT_EQ(qcsim_reset(kMixQl2Scenario), QCSIM_OK) << qcsim_last_error();
    consoleProcess =
        std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM}, (root / "console.log").string());
    const Window window = WaitForTitledWindow(kMixerTitle, kMixerStartLimit);
    ASSERT_NE(window, 0u) << Output();
    // Each mix's two MIX OUT meters (window pixels at the first size), side by side.
    const auto metersShowSignal = [&] {
        for (int mix = 0; mix < 3; ++mix)
            for (int row = 0; row < 2; ++row)
                if (x.CountPixels(window, 430 + 244 * mix, 552 + 10 * row, 70, 8, {0x4CC46B}) < 8)
                    return false;
        return true;
    };
    // Destinations of the three mixes' outputs, left and right.
    const std::pair<int, int> outputs[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}};
    const auto driverHoldsTheMix = [&](std::string& why) {
        const DriverMix mix = DriverMixOf(kMixQl2);
        why.clear();
        for (const auto& out : outputs)
        {
            const auto gain = mix.destinations.find(out);
            if (gain == mix.destinations.end() || gain->second != kMixUnityGain)
                why += " output " + std::to_string(out.first) + "/" + std::to_string(out.second);
            for (int input = 0; input < 2; ++input)
            {
                const auto cross = mix.crosspoints.find({1, input, out.first, out.second});
                if (cross == mix.crosspoints.end() || cross->second <= 0)
                    why += " IN " + std::to_string(input + 1) + " to " + std::to_string(out.first) + "/" +
                           std::to_string(out.second);
            }
        }
        return why.empty();
    };
    for (const char* when : {"at the start", "after the driver started afresh"})
    {
        SCOPED_TRACE(when);
        std::string why;
        EXPECT_TRUE(WaitUntil([&] { return driverHoldsTheMix(why); }, 30s)) << "the driver lacks:" << why << "\n"
                                                                            << Output();
        EXPECT_TRUE(WaitUntil(metersShowSignal, 30s)) << "a MIX OUT meter stays empty";
        // Centred as drawn: the same gain to both sides.
        DriverMix mix = DriverMixOf(kMixQl2);
        for (size_t side = 0; side + 1 < std::size(outputs); side += 2)
            EXPECT_EQ((mix.crosspoints[{1, 0, outputs[side].first, outputs[side].second}]),
                      (mix.crosspoints[{1, 0, outputs[side + 1].first, outputs[side + 1].second}]));
        if (std::string(when) == "at the start")
        {
            ASSERT_TRUE(daemon->Stop(10s)) << "the daemon did not end";
            const std::filesystem::path scenario = root / "scenario.json";
            std::ofstream(scenario) << kMixQl2Scenario;
            const std::string failed = daemon->Restart({"--scenario", scenario.string()});
            ASSERT_TRUE(failed.empty()) << failed;
        }
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// Every small unit plugged sounds, shown or not: a QL1 beside the QL2 shown has the default
// mix in its driver's mixer too. The driver started afresh brings the units back, the QL4
// first: the window waits for the QL2 the user chose, shows it again and writes both small
// units' mixes again.
TEST_F(ConsoleMixerTest, EverySmallUnitSoundsAndTheChosenOneComesBackAfterADriverStart)
{
    constexpr const char* kQl1 = "QL1X240001";
    const std::string scenario = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"}, {"model": "QL2", "serial": "QL2X240002"}]})";
    ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
    consoleProcess = std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM, "--serial", kMixQl2},
                                             (root / "console.log").string());
    const Window window = WaitForTitledWindow(kMixerTitle, kMixerStartLimit);
    ASSERT_NE(window, 0u) << Output();
    // IN 1 centred at 0 dB into the main mix's output, which is at 0 dB: the default mix.
    const auto sounds = [&](const char* serial, std::string& why) {
        const DriverMix mix = DriverMixOf(serial);
        why.clear();
        for (int side = 0; side < 2; ++side)
        {
            const auto output = mix.destinations.find({1, side});
            if (output == mix.destinations.end() || output->second != kMixUnityGain)
                why += " output " + std::to_string(side);
            const auto cross = mix.crosspoints.find({1, 0, 1, side});
            if (cross == mix.crosspoints.end() || cross->second <= 0)
                why += " IN 1 to output " + std::to_string(side);
        }
        return why.empty();
    };
    // The unit's reads in the request log: the unit shown is read all the time, the others
    // only as they come.
    const auto reads = [](const char* serial) {
        size_t count = 0;
        for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry entry{};
            if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.serial) == serial &&
                entry.direction == QCSIM_DIR_IN)
                ++count;
        }
        return count;
    };
    const auto ql2Shown = [&] {
        const size_t ql2 = reads(kMixQl2);
        const size_t ql4 = reads("QL4X240117");
        // Four state reads of the unit shown, and none of the other meanwhile.
        return WaitUntil([&] { return reads(kMixQl2) >= ql2 + 4 || reads("QL4X240117") != ql4; }, 10s) &&
               reads("QL4X240117") == ql4;
    };
    for (const char* when : {"at the start", "after the driver started afresh"})
    {
        SCOPED_TRACE(when);
        for (const char* serial : {kMixQl2, kQl1})
        {
            std::string why;
            EXPECT_TRUE(WaitUntil([&] { return sounds(serial, why); }, 30s))
                << serial << "'s driver lacks:" << why << "\n"
                << Output();
        }
        EXPECT_TRUE(WaitUntil(ql2Shown, 30s))
            << "the QL2 is not shown: " << reads(kMixQl2) << " reads, the QL4's " << reads("QL4X240117") << "\n"
            << Output();
        if (std::string(when) == "at the start")
        {
            ASSERT_TRUE(daemon->Stop(10s)) << "the daemon did not end";
            const std::filesystem::path file = root / "scenario.json";
            std::ofstream(file) << scenario;
            const std::string failed = daemon->Restart({"--scenario", file.string()});
            ASSERT_TRUE(failed.empty()) << failed;
        }
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// Switched between the two small units while the QL1's driver calls are slow, so that a batch
// of its reports (its meters, read from the driver's mixer) is still on its way at each switch:
// the QL2 shown again keeps its own mix in its driver's mixer, every output at 0 dB and both
// inputs sounding, and no report of the QL1 is taken for one of the QL2's parameters.
TEST_F(ConsoleMixerTest, TheSmallUnitsReportsNeverLandOnTheOtherAcrossSwitches)
{
    constexpr const char* kQl1 = "QL1X240001";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"},
        {"model": "QL2", "serial": "QL2X240002"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    consoleProcess = std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM, "--serial", kMixQl2},
                                             (root / "console.log").string());
    ASSERT_NE(WaitForTitledWindow(kMixerTitle, kMixerStartLimit), 0u) << Output();
    // Destinations of the three mixes' outputs, left and right.
    const std::pair<int, int> outputs[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}};
    const auto ql2HoldsItsMix = [&](std::string& why) {
        const DriverMix mix = DriverMixOf(kMixQl2);
        why.clear();
        for (const auto& out : outputs)
        {
            const auto gain = mix.destinations.find(out);
            if (gain == mix.destinations.end() || gain->second != kMixUnityGain)
                why += " output " + std::to_string(out.first) + "/" + std::to_string(out.second) + " at " +
                       (gain == mix.destinations.end() ? std::string("nothing") : std::to_string(gain->second));
            for (int input = 0; input < 2; ++input)
            {
                const auto cross = mix.crosspoints.find({1, input, out.first, out.second});
                if (cross == mix.crosspoints.end() || cross->second <= 0)
                    why += " IN " + std::to_string(input + 1) + " to " + std::to_string(out.first) + "/" +
                           std::to_string(out.second);
            }
        }
        return why.empty();
    };
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return ql2HoldsItsMix(why); }, 30s)) << why << "\n" << Output();
    // The unit's reads in the request log since a mark.
    const auto readsSince = [](const char* serial, uint32_t mark) {
        size_t count = 0;
        for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry entry{};
            if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.serial) == serial &&
                entry.direction == QCSIM_DIR_IN)
                ++count;
        }
        return count;
    };
    ASSERT_EQ(qcsim_inject_latency(kQl1, "", -1, 150, 0), QCSIM_OK) << qcsim_last_error();
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const char* serial : {kQl1, kMixQl2})
        {
            const uint32_t mark = qcsim_log_count();
            const std::string secondLog = (root / "second.log").string();
            Child second({QC_CONSOLE_PROGRAM, "--serial", serial}, secondLog);
            ASSERT_EQ(second.WaitFor(60s), 0) << ReadText(secondLog);
            // Shown: its state and meters are read.
            ASSERT_TRUE(WaitUntil([&] { return readsSince(serial, mark) >= 6; }, 30s)) << serial << " is not read";
        }
    }
    qcsim_clear_faults();
    // The QL2's own mix, read again after the last switch.
    const uint32_t mark = qcsim_log_count();
    ASSERT_TRUE(WaitUntil([&] { return readsSince(kMixQl2, mark) >= 6; }, 30s));
    EXPECT_TRUE(ql2HoldsItsMix(why)) << "the QL2's driver mixer holds values nobody set:" << why;
    EXPECT_EQ(Output().find("no parameter with id"), std::string::npos) << Output();
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// Only the primary button switches a strip's mute: a click of the context-menu or the middle
// button writes nothing (the same rule holds for SOLO, INST and 48V, one kind of button).
TEST_F(ConsoleMixerTest, OnlyThePrimaryButtonSwitchesAMute)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    for (const unsigned int button : {3u, 2u})
    {
        SCOPED_TRACE(button);
        const uint32_t mark = qcsim_log_count();
        x.ClickWith(window, kStripMuteX, kStripMuteY, button);
        ASSERT_TRUE(Quiet());
        EXPECT_TRUE(WritesSince(mark).empty()) << "the button wrote to the unit";
    }
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kStripMuteX, kStripMuteY);
    EXPECT_TRUE(WaitUntil([&] { return !WritesSince(mark).empty(); }, 10s)) << "a left click wrote nothing";
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// The keys the guide names move the small units' faders as they move the QL4's: a click gives
// the fader the focus, Down twice lowers it a step each and Home brings it back, each step on
// the wire. A fader of the unit's loopback mix and one of the driver's software mix.
TEST_F(ConsoleMixerTest, TheKeysMoveTheSmallUnitsFaders)
{
    ASSERT_EQ(qcsim_reset(kMixQl2Scenario), QCSIM_OK) << qcsim_last_error();
    consoleProcess =
        std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM}, (root / "console.log").string());
    const Window window = WaitForTitledWindow(kMixerTitle, kMixerStartLimit);
    ASSERT_NE(window, 0u) << Output();
    // The first mix's MIX OUT meter shows its signal: the QL2's page is drawn.
    ASSERT_TRUE(WaitUntil([&] { return x.CountPixels(window, 430, 552, 70, 8, {0x4CC46B}) >= 8; }, 30s)) << Output();
    // Writes to the QL2: its requests and the driver mixer's records.
    const auto writesSince = [](uint32_t first) {
        size_t writes = 0;
        for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e{};
            if (qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK && std::string(e.serial) == kMixQl2 &&
                (e.direction == QCSIM_DIR_OUT || std::string(e.call) == "SetDspProperty"))
                ++writes;
        }
        return writes;
    };
    const auto quiet = [&] {
        size_t last = writesSince(0);
        auto since = std::chrono::steady_clock::now();
        return WaitUntil(
            [&] {
                if (const size_t now = writesSince(0); now != last)
                {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= 800ms;
            },
            20s);
    };
    struct Fader
    {
        const char* name;
        int x, y; // window pixels at the first size
    };
    for (const Fader& fader : {Fader{"the loopback mix's IN 1", 292, 237}, Fader{"mix 1's IN 1", 356, 414}})
    {
        SCOPED_TRACE(fader.name);
        x.Click(window, fader.x, fader.y);
        ASSERT_TRUE(quiet());
        for (const char* key : {"Down", "Down", "Home"})
        {
            const uint32_t mark = qcsim_log_count();
            x.Key(window, key);
            EXPECT_TRUE(WaitUntil([&] { return writesSince(mark) > 0; }, 10s)) << key << " wrote nothing";
            ASSERT_TRUE(quiet());
        }
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

namespace
{

// The frames the console logged so far ("render" at debug level): OpenGL frames, or software
// paints of the window.
size_t FramesDrawn(const std::string& output)
{
    size_t count = 0;
    for (size_t at = output.find("| Frame "); at != std::string::npos; at = output.find("| Frame ", at + 1))
        ++count;
    return count;
}

} // namespace

// The shown QL4 unplugged while its meters fall to silence (each step of the fall stretched to
// a second, so that it lasts throughout the test): the away page shows and the window goes on
// drawing and answering, its menu opening at a click; the unit plugged again opens, and a
// quit during the next fall ends cleanly. No unplug logs an error.
TEST_F(ConsoleMixerTest, AnUnplugShowsTheAwayPageWhileTheMetersFall)
{
    constexpr int kMenuX = 952, kMenuY = 24; // the title bar's MENU
    std::ofstream(root / "data/Tarvel/Quillet Console/resources/log.conf", std::ios::app) << "render debug\n";
    setenv("QC_METER_FADE_STEP_MS", "1000", 1);
    const Window window = Start();
    unsetenv("QC_METER_FADE_STEP_MS");
    ASSERT_NE(window, 0u) << Output();
    // Meters that read something, so that their fall is drawn.
    for (uint32_t meter = 0; meter < 16; ++meter)
        ASSERT_EQ(qcsim_set_meter(kMixerSerial, meter, 0x20000000), QCSIM_OK) << qcsim_last_error();
    const size_t logged = Output().size();

    for (const bool again : {false, true})
    {
        SCOPED_TRACE(again ? "after a replug" : "first unplug");
        ASSERT_EQ(qcsim_unplug(kMixerSerial), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kAwayPageColour, 30s)) << "no away page";
        const size_t frames = FramesDrawn(Output());
        const std::vector<Window> known = x.OverrideRedirectWindows();
        EXPECT_NE(x.ClickForMenu(window, kMenuX, kMenuY, known), 0u) << "the menu does not open";
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(known) == 0; }, 20s));
        EXPECT_TRUE(WaitUntil([&] { return FramesDrawn(Output()) > frames; }, 20s)) << "nothing drawn meanwhile";
        if (again)
            break;
        ASSERT_EQ(qcsim_plug(kMixerSerial), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour, 30s))
            << "the QL4 does not come back\n"
            << Output();
        ASSERT_TRUE(Quiet());
    }

    ASSERT_EQ(::kill(consoleProcess->Pid(), SIGTERM), 0);
    const int status = consoleProcess->WaitFor(60s);
    ASSERT_NE(status, -1) << "SIGTERM during the fall did not end the console";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Output();
    std::istringstream lines(Output().substr(logged));
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.find("| error "), std::string::npos) << line;
}

// Two units of one model are two units: switched from one to the other by a second start
// (--serial), the arriving unit keeps its own mix on the wire, the command line reads its
// own values, and what the settings write for its names is its own, never the previous
// unit's. A QL4 (its mix in the unit) and a QL2 (its mix in the driver's mixer).
TEST_F(ConsoleMixerTest, ASwitchBetweenTwoUnitsOfOneModelKeepsEachUnitsOwn)
{
    struct Case
    {
        const char* model;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"QL4", "QL4X240117", "QL4X240118"}, {"QL2", "QL2X240002", "QL2X240099"}};
    const fs::path channels = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(root / "system/wireplumber/main.lua.d");
    std::ofstream(root / "system/wireplumber/wireplumber.conf") << "# WirePlumber 0.4.13\n";
    std::ofstream(root / "system/wireplumber/main.lua.d/50-alsa-config.lua") << "alsa_monitor.rules = {}\n";
    const fs::path rules = root / "config/wireplumber/main.lua.d";
    const auto run = [&](const std::vector<std::string>& arguments, std::string& out) {
        const std::string log = (root / "command.log").string();
        fs::remove(log);
        std::vector<std::string> command{QC_CONSOLE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child child(command, log);
        const int code = child.WaitFor(60s);
        out = ReadText(log);
        return code;
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.model);
        consoleProcess.reset();
        fs::remove_all(channels);
        fs::remove_all(rules);
        fs::create_directories(channels);
        std::ofstream(channels / (std::string(entry.first) + ".json")) << R"({"version": 1, "names": {"in2": "Kick"}})";
        const std::string scenario = std::string(R"({"devices": [{"model": ")") + entry.model + R"(", "serial": ")" +
                                     entry.first + R"("}, {"model": ")" + entry.model + R"(", "serial": ")" +
                                     entry.second + R"("}]})";
        ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK) << qcsim_last_error();
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        consoleProcess = std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM, "--serial", entry.first},
                                                 (root / "console.log").string());
        unsetenv("XDG_DATA_DIRS");
        const Window window = WaitForTitledWindow(kMixerTitle, kMixerStartLimit);
        ASSERT_NE(window, 0u) << Output();
        const bool ql4 = std::string(entry.model) == "QL4";
        std::string out;
        if (ql4)
        {
            ASSERT_TRUE(WaitForPixel(window, kStripMuteX, kStripMuteY, kStripButtonColour, 60s)) << Output();
            ASSERT_TRUE(Quiet());
            ASSERT_EQ(run({"--set", "Mixer 1 Channel 0 Level=-10"}, out), 0) << out;
            ASSERT_TRUE(Quiet());
        }
        else
        {
            ASSERT_TRUE(WaitUntil([&] { return x.CountPixels(window, 430, 552, 70, 8, {0x4CC46B}) >= 8; }, 60s))
                << Output();
            ASSERT_TRUE(Quiet());
            x.Click(window, 356, 414); // mix 1's IN 1
            ASSERT_TRUE(Quiet());
            for (int press = 0; press < 4; ++press)
                x.Key(window, "Down");
        }
        // What the first unit's change did to it, and what the second unit holds before it is shown.
        const auto crosspointsOf = [](const char* serial) { return DriverMixOf(serial).crosspoints; };
        ASSERT_TRUE(WaitUntil(
            [&] {
                return ql4 ? UnitWord(entry.first, kMainLeft) != UnitWord(entry.second, kMainLeft)
                           : crosspointsOf(entry.first) != crosspointsOf(entry.second);
            },
            20s))
            << "the first unit's change did not reach it";
        ASSERT_TRUE(Quiet());
        const uint16_t secondWord = UnitWord(entry.second, kMainLeft);
        const auto secondMix = crosspointsOf(entry.second);

        const uint32_t mark = qcsim_log_count();
        const std::string secondLog = (root / "second.log").string();
        Child second({QC_CONSOLE_PROGRAM, "--serial", entry.second}, secondLog);
        ASSERT_EQ(second.WaitFor(60s), 0) << ReadText(secondLog);
        // Shown: its state is read.
        ASSERT_TRUE(WaitUntil(
            [&] {
                size_t reads = 0;
                for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
                {
                    qcsim_log_entry e{};
                    if (qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK && std::string(e.serial) == entry.second &&
                        e.direction == QCSIM_DIR_IN)
                        ++reads;
                }
                return reads >= 6;
            },
            30s))
            << "the second unit is not read\n"
            << Output();
        ASSERT_TRUE(Quiet(1500ms));
        if (ql4)
        {
            EXPECT_EQ(UnitWord(entry.second, kMainLeft), secondWord) << "the second unit got the first one's mix";
            ASSERT_EQ(run({"--get", "Mixer 1 Channel 0 Level"}, out), 0) << out;
            EXPECT_EQ(out.find("=-10"), std::string::npos) << "the console answers the first unit's value: " << out;
        }
        else
        {
            EXPECT_EQ(crosspointsOf(entry.second), secondMix)
                << "the second unit's driver mixer got the first one's mix";
        }

        EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
        if (!ql4)
            continue;
        // The names written for the audio server are the unit's own.
        x.Click(window, 939, 68); // SETTINGS
        const fs::path secondRule = rules / (std::string("51-quillet-console-") + entry.second + ".lua");
        ASSERT_TRUE(WaitUntil(
            [&] {
                x.Click(window, 651, 478); // NAMES TO AUDIO SERVER
                return WaitUntil([&] { return fs::exists(secondRule) || fs::exists(rules); }, 2s);
            },
            20s))
            << Output();
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(secondRule); }, 5s))
            << "no rule for the unit shown; written: "
            << (fs::exists(rules) ? fs::directory_iterator(rules)->path().string() : std::string());
        EXPECT_FALSE(fs::exists(rules / (std::string("51-quillet-console-") + entry.first + ".lua")));
        EXPECT_EQ(ReadText(secondRule.string()).find("Kick"), std::string::npos) << ReadText(secondRule.string());
        EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
    }
}
