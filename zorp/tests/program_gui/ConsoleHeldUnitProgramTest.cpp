// Quillet Console beside the kernel's audio driver, used by clicks and keys: a unit the
// kernel's driver holds (simulator "kernel_driver"), taken with the banner's button and given
// back; what the page takes and shows then, checked on screen and in the simulator's request
// log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;

constexpr const char* kHeldQl4 = "QL4X240117";
constexpr auto kHeldStartLimit = 90s;

// Window pixels at the first size: the main mix's first strip's mute, its fader's cap at 0 dB
// and the level's readout; SETTINGS, and inside the settings panel where it holds nothing; the
// settings' unit list.
constexpr int kHeldMuteX = 278, kHeldMuteY = 314;
constexpr int kHeldFaderX = 292, kHeldFaderY = 196;
constexpr int kHeldReadoutX = 276, kHeldReadoutY = 160, kHeldReadoutWidth = 34, kHeldReadoutHeight = 12;
constexpr int kHeldQuietX = 40, kHeldQuietY = 620;
constexpr int kHeldSettingsX = 939, kHeldTabY = 68;
constexpr int kHeldSettingsInsideX = 300, kHeldSettingsInsideY = 480;
constexpr int kHeldDeviceSelectionX = 550, kHeldDeviceSelectionY = 436;
constexpr long kHeldButtonColour = 0x2A2E35;
constexpr long kHeldBannerButtonColour = 0x1B1B20;
constexpr long kHeldBannerColour = 0x2F3643;
constexpr long kHeldToolbarColour = 0x1E2126; // also the settings panel's
constexpr long kHeldAwayColour = 0x15171A;    // the "No Device" panel
// OUT 1-2's two meters, which the held page shows before the first take too (window pixels
// at the first size: the pair, and a column through the left one); the unit's main mix
// meters they show, and a raw level of about -6 dB.
constexpr int kHeldOut12X = 294, kHeldOut12Y = 428, kHeldOut12Width = 40, kHeldOut12Height = 208;
constexpr int kHeldOut12LeftX = 303;
constexpr uint32_t kHeldMainMixMeters[] = {10, 11};
constexpr int32_t kHeldHalfScaleMeter = 0x40000000;
constexpr long kHeldMeterTrackColour = 0x0E1013;
// The state word of the main mix's mutes, IN 1's at bit 0.
constexpr uint32_t kHeldMainMuteWord = 76;
// What the driver answers a class request while another holds the unit.
constexpr uint32_t kHeldRefusedStatus = 0xEE000007u;

std::vector<qcsim_log_entry> HeldRequests(uint32_t first, const std::function<bool(const qcsim_log_entry&)>& match)
{
    std::vector<qcsim_log_entry> found;
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = first; i < count; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && match(entry))
            found.push_back(entry);
    }
    return found;
}

// The state writes (class OUT requests 0x22) to the unit from entry first on.
std::vector<qcsim_log_entry> HeldWrites(uint32_t first, const char* serial)
{
    return HeldRequests(first, [serial](const qcsim_log_entry& e) {
        return e.direction == QCSIM_DIR_OUT && e.request == 0x22 && std::string(e.serial) == serial;
    });
}

// No state write to the unit for the quiet time.
bool HeldWritesQuiet(const char* serial, std::chrono::milliseconds quiet = 1000ms)
{
    size_t last = HeldWrites(0, serial).size();
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const size_t now = HeldWrites(0, serial).size();
            if (now != last)
            {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        20s);
}

class ConsoleHeldUnitTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-console-held-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld("qc-console-held",
                          "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui info\nusb info\nparam info\n",
                          R"({"devices": [{"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})");
        qcsim_clear_faults();
    }

    void TearDown() override
    {
        qcsim_clear_faults();
        ConsoleProgramFixture::TearDown();
    }

    long MutePixel() { return x.PixelAt(window, kHeldMuteX, kHeldMuteY); }
    bool HoldButtonShown()
    {
        int width = 0, height = 0;
        return x.Size(window, width, height) &&
               NearColour(x.PixelAt(window, width - kHoldButtonFromRight, kHoldButtonY), kHeldBannerButtonColour, 6) &&
               NearColour(x.PixelAt(window, width - kHoldBannerGapFromRight, kHoldButtonY), kHeldBannerColour, 6);
    }
    void ClickHoldButton()
    {
        int width = 0, height = 0;
        ASSERT_TRUE(x.Size(window, width, height));
        x.Click(window, width - kHoldButtonFromRight, kHoldButtonY);
        x.Hover(window, width - kHoldButtonFromRight, height - 20); // the button looked at is not a hovered one
    }
    // Darker in every channel than the mute's own colour: the dimmed page, its mute not lit.
    static bool HeldDimmed(long colour)
    {
        if (colour < 0)
            return false;
        for (int shift : {0, 8, 16})
            if (((colour >> shift) & 0xFF) + 8 > ((kHeldButtonColour >> shift) & 0xFF))
                return false;
        return true;
    }
    bool MuteOnTheUnit() { return (UnitWord(kHeldQl4, kHeldMainMuteWord) & 1u) != 0; }
    bool SettingsShown()
    {
        return NearColour(x.PixelAt(window, kHeldSettingsInsideX, kHeldSettingsInsideY), kHeldToolbarColour);
    }
    // Who holds the unit, as the console asks the driver: its entries from `first` on.
    static std::vector<qcsim_log_entry> HoldChecks(uint32_t first)
    {
        return HeldRequests(first, [](const qcsim_log_entry& e) {
            return std::string(e.call) == "GetUnitHold" && std::string(e.serial) == kHeldQl4;
        });
    }
    // The log's entries of the unit between its hold checks `from` and `to` (counted from
    // `first` on), once the console has made them.
    static std::vector<qcsim_log_entry> BetweenHoldChecks(uint32_t first, size_t from, size_t to)
    {
        std::vector<qcsim_log_entry> checks;
        if (!WaitUntil(
                [&] {
                    checks = HoldChecks(first);
                    return checks.size() > to;
                },
                60s))
        {
            ADD_FAILURE() << "the console made " << checks.size() << " hold checks";
            return {};
        }
        std::vector<qcsim_log_entry> found;
        for (const qcsim_log_entry& entry :
             HeldRequests(first, [](const qcsim_log_entry& e) { return std::string(e.serial) == kHeldQl4; }))
            if (entry.sequence > checks[from].sequence && entry.sequence < checks[to].sequence)
                found.push_back(entry);
        return found;
    }
    static std::string CallsText(const std::vector<qcsim_log_entry>& entries)
    {
        std::string text;
        for (const qcsim_log_entry& e : entries)
            text +=
                std::string(e.call) + " " + std::to_string(e.request) + " status " + std::to_string(e.status) + "\n";
        return text;
    }

    Window window = 0;
};

} // namespace

// Taken, the page takes clicks; a write the driver refuses does not stay on screen, the mute
// shows the unit's value again. Given back, the page is the held page once more: dimmed as
// before the first take, and a click there sends nothing.
TEST_F(ConsoleHeldUnitTest, AfterAGiveBackThePageIsHeldAndARefusedWriteNeverStays)
{
    window = OpenConsole({"--serial", kHeldQl4});
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, kHeldStartLimit)) << "no Take control\n" << Output();
    // The held page before the first take: dimmed.
    ASSERT_TRUE(WaitUntil([&] { return HeldDimmed(MutePixel()); }, 20s)) << std::hex << MutePixel();

    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldButtonColour); }, 30s))
        << "the page taken is not live\n"
        << Output();
    ASSERT_FALSE(MuteOnTheUnit());

    // The driver refuses the unit's state writes and reads now, as when another takes it: a
    // click or a drag goes back to what the unit holds, with no read to tell it.
    for (const int32_t request : {0x22, 0xB2})
        ASSERT_EQ(qcsim_inject_failure(kHeldQl4, nullptr, request, kHeldRefusedStatus, 0), QCSIM_OK)
            << qcsim_last_error();
    struct Gesture
    {
        const char* what;
        int fromX, fromY, toX, toY;
        int probeX, probeY, probeWidth, probeHeight; // what shows the value
    };
    // IN 1's mute clicked; its fader's cap (at 0 dB) dragged down, its readout above.
    for (const Gesture gesture :
         {Gesture{"mute", kHeldMuteX, kHeldMuteY, kHeldMuteX, kHeldMuteY, kHeldMuteX - 2, kHeldMuteY - 2, 4, 4},
          Gesture{"fader", kHeldFaderX, kHeldFaderY, kHeldFaderX, kHeldFaderY + 60, kHeldReadoutX, kHeldReadoutY,
                  kHeldReadoutWidth, kHeldReadoutHeight}})
    {
        SCOPED_TRACE(gesture.what);
        const auto probes = [&] {
            return x.Pixels(window, gesture.probeX, gesture.probeY, gesture.probeWidth, gesture.probeHeight);
        };
        // Compared with the pointer away, so that no hover colours them.
        x.Hover(window, kHeldQuietX, kHeldQuietY);
        const std::vector<long> before = probes();
        const uint32_t mark = qcsim_log_count();
        if (gesture.fromY == gesture.toY)
            x.Click(window, gesture.fromX, gesture.fromY);
        else
            x.Drag(window, gesture.fromX, gesture.fromY, gesture.toX, gesture.toY);
        x.Hover(window, kHeldQuietX, kHeldQuietY);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<qcsim_log_entry> writes = HeldWrites(mark, kHeldQl4);
                return !writes.empty() && writes.back().status == kHeldRefusedStatus;
            },
            20s))
            << "the gesture wrote nothing";
        ASSERT_TRUE(HeldWritesQuiet(kHeldQl4));
        EXPECT_TRUE(WaitUntil([&] { return SamePicture(probes(), before); }, 20s))
            << "the refused change stays on screen";
    }
    EXPECT_FALSE(MuteOnTheUnit());
    qcsim_clear_faults();

    // Given back: the held page, whose click writes nothing.
    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown() && HeldDimmed(MutePixel()); }, 30s))
        << "the page given back is not the held page: " << std::hex << MutePixel() << "\n"
        << Output();
    ASSERT_TRUE(HeldWritesQuiet(kHeldQl4));
    const uint32_t mark = qcsim_log_count();
    x.Click(window, kHeldMuteX, kHeldMuteY);
    ASSERT_TRUE(HeldWritesQuiet(kHeldQl4));
    EXPECT_TRUE(HeldWrites(mark, kHeldQl4).empty()) << "the held page took a click";
    EXPECT_TRUE(HeldDimmed(MutePixel())) << "the held page shows a change: " << std::hex << MutePixel();
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// The banner lies beside the toolbar's MENU, not over the unit's page: SETTINGS opens the
// settings while the unit is held and while it is taken, at the window's first size. An unplug
// takes the banner with the unit: the away page has none; plugged again, it is back.
TEST_F(ConsoleHeldUnitTest, TheBannerLeavesThePageWithinReachAndGoesWithTheUnit)
{
    window = OpenConsole({"--serial", kHeldQl4});
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, kHeldStartLimit)) << "no Take control\n" << Output();
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(window, width, height));
    ASSERT_EQ(width, 1000);
    for (const char* state : {"held", "taken"})
    {
        SCOPED_TRACE(state);
        if (std::string(state) == "taken")
        {
            ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
            ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldButtonColour); }, 30s)) << "not taken\n"
                                                                                                    << Output();
            ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, 20s)) << "no Give audio back";
        }
        ASSERT_FALSE(SettingsShown());
        x.Click(window, kHeldSettingsX, kHeldTabY);
        EXPECT_TRUE(WaitUntil([&] { return SettingsShown(); }, 20s)) << "SETTINGS cannot be reached";
        x.Key(window, "Escape");
        ASSERT_TRUE(WaitUntil([&] { return !SettingsShown(); }, 20s));
    }

    ASSERT_EQ(qcsim_unplug(kHeldQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldAwayColour); }, 30s)) << "no away page";
    EXPECT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, width - kHoldButtonFromRight, kHoldButtonY), kHeldToolbarColour); },
        20s))
        << "the banner stays over the away page: " << std::hex
        << x.PixelAt(window, width - kHoldButtonFromRight, kHoldButtonY);
    ASSERT_EQ(qcsim_plug(kHeldQl4), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitUntil([&] { return HoldButtonShown() && HeldDimmed(MutePixel()); }, 60s))
        << "the unit plugged again is not the held page\n"
        << Output();
}

// A held unit chosen after another of its model shows none of the other's values behind the
// dim: the first unit's IN 1 is muted, the held one's is not.
TEST_F(ConsoleHeldUnitTest, AHeldUnitChosenAfterAnotherShowsNoneOfItsValues)
{
    constexpr const char* kFreeQl4 = "QL4X240100"; // first in the settings' list, by serial
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240100", "state": {"76": 1}},
                                          {"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    window = OpenConsole({"--serial", kFreeQl4});
    ASSERT_NE(window, 0u) << Output();
    constexpr long kMuteOnColour = 0xE04848;
    ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kMuteOnColour); }, kHeldStartLimit))
        << "the first unit's IN 1 is not shown muted\n"
        << Output();

    x.Click(window, kHeldSettingsX, kHeldTabY);
    ASSERT_TRUE(WaitUntil([&] { return SettingsShown(); }, 20s)) << "no settings";
    const std::vector<Window> known = x.OverrideRedirectWindows();
    ASSERT_NE(x.ClickForMenu(window, kHeldDeviceSelectionX, kHeldDeviceSelectionY, known), 0u) << "no unit list";
    // The first key lights the unit shown, the second the held one, after it by serial.
    x.Key(window, "Down");
    x.Key(window, "Down");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, 60s)) << "the held unit is not shown\n" << Output();
    if (SettingsShown())
        x.Key(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return !SettingsShown(); }, 20s)) << "the settings stay open";
    x.Hover(window, kHeldQuietX, kHeldQuietY);
    EXPECT_TRUE(WaitUntil([&] { return HeldDimmed(MutePixel()); }, 20s))
        << "the held page shows the first unit's mute: " << std::hex << MutePixel();
}

// Held by the kernel's driver, the unit is asked only who holds it (and its rate, which the
// driver answers without it): nothing refused between the console's own hold checks. Taken,
// it is read again; given back, it rests again.
TEST_F(ConsoleHeldUnitTest, AHeldUnitIsAskedOnlyWhatTheDriverAnswersWithoutIt)
{
    window = OpenConsole({"--serial", kHeldQl4});
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, kHeldStartLimit)) << "no Take control\n" << Output();
    const auto expectResting = [&](const char* when) {
        SCOPED_TRACE(when);
        // From the second check on, once whatever the page's change started has ended: beside
        // each check at most one read of the rate, and nothing else, all of it answered.
        constexpr size_t kFrom = 1, kTo = 3;
        const std::vector<qcsim_log_entry> between = BetweenHoldChecks(qcsim_log_count(), kFrom, kTo);
        EXPECT_TRUE(std::all_of(between.begin(), between.end(), [](const qcsim_log_entry& e) {
            const std::string call = e.call;
            return e.status == 0 && (call == "GetUnitHold" || call == "GetCurrentClockSource");
        })) << CallsText(between);
        EXPECT_LE(between.size(), 2 * (kTo - kFrom)) << CallsText(between);
    };
    expectResting("held");

    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldButtonColour); }, 30s)) << "not taken\n"
                                                                                            << Output();
    // Polled again: the meters are read, and answered.
    const uint32_t taken = qcsim_log_count();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return HeldRequests(taken, [](const qcsim_log_entry& e) {
                       return std::string(e.serial) == kHeldQl4 && e.request == 0xC2 && e.status == 0;
                   }).size() >= 3;
        },
        30s))
        << "the unit taken is not polled";

    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown() && HeldDimmed(MutePixel()); }, 30s)) << Output();
    expectResting("given back");
}

// The first QL4 shown under a window manager, a look at a unit the kernel's audio driver holds
// (chosen in the settings' unit list: left untaken, taken and given back, or left while a slow take is under
// way) and back: LOAD's FROM FILE... and SAVE's TO FILE... open their choosers at a click.
TEST_F(ConsoleHeldUnitTest, TheFileChoosersOpenAfterALookAtAHeldUnit)
{
    constexpr const char* kFreeQl4 = "QL4X240100";
    constexpr int kToolbarY = 68, kLoadX = 769, kSaveX = 847, kEntryX = 616;
    constexpr int kSettingsInsideX = 300, kSettingsInsideY = 480, kUnitListX = 550, kUnitListY = 436;
    constexpr long kSettingsPanelColour = 0x1E2126;
    constexpr uint32_t kSlowTakeMs = 4000;
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240100"},
        {"model": "QL4", "serial": "QL4X240117", "kernel_driver": true}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    // Under a window manager, as a desktop has it.
    ASSERT_NO_FATAL_FAILURE(RunWindowManager());
    window = OpenConsole({"--serial", kFreeQl4});
    ASSERT_NE(window, 0u) << Output();
    const auto freeShown = [&] { return NearColour(MutePixel(), kHeldButtonColour) && !HoldButtonShown(); };
    ASSERT_TRUE(WaitUntil(freeShown, kHeldStartLimit)) << "no QL4\n" << Output();

    // The settings' unit list, its units in the order they were found: the free QL4 first.
    const auto showUnit = [&](int place) {
        x.Key(window, "comma", true);
        ASSERT_TRUE(WaitUntil(
            [&] { return NearColour(x.PixelAt(window, kSettingsInsideX, kSettingsInsideY), kSettingsPanelColour); },
            20s))
            << "no settings " << std::hex << x.PixelAt(window, kSettingsInsideX, kSettingsInsideY);
        const std::vector<Window> menus = x.OverrideRedirectWindows();
        ASSERT_NE(x.ClickForMenu(window, kUnitListX, kUnitListY, menus), 0u) << "no unit list";
        for (int i = 0; i <= place; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(menus) == 0; }, 10s));
        x.Key(window, "Escape");
    };
    // LOAD or SAVE opens the entry over the preset's name; the entry's click opens the chooser.
    // The bound within which a chooser asked for must have appeared.
    constexpr std::chrono::seconds kChooserLimit{20};
    const auto chooserOpens = [&](int buttonX, const char* title) {
        x.Click(window, buttonX, kToolbarY);
        x.Click(window, kEntryX, kToolbarY);
        const Window chooser = WaitForTitledWindow(title, kChooserLimit);
        if (chooser == 0)
            return false;
        x.Key(chooser, "Escape");
        return WaitUntil([&] { return x.FindWindows(title).empty(); }, 20s);
    };
    const auto choosersOpen = [&] {
        EXPECT_TRUE(chooserOpens(kLoadX, "Load a whole-unit preset")) << "LOAD opened nothing\n" << Output();
        EXPECT_TRUE(chooserOpens(kSaveX, "Save a whole-unit preset")) << "SAVE opened nothing\n" << Output();
    };
    choosersOpen();

    enum class Look
    {
        Untaken,
        TakenAndGivenBack,
        LeftDuringATake
    };
    for (const Look look : {Look::Untaken, Look::TakenAndGivenBack, Look::LeftDuringATake, Look::Untaken})
    {
        SCOPED_TRACE(static_cast<int>(look));
        ASSERT_NO_FATAL_FAILURE(showUnit(1));
        ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, 30s)) << "the held unit does not show\n" << Output();
        if (look == Look::TakenAndGivenBack)
        {
            ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
            ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldButtonColour); }, 30s)) << "not taken";
            ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
            ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown() && HeldDimmed(MutePixel()); }, 30s))
                << "not given back";
        }
        else if (look == Look::LeftDuringATake)
        {
            ASSERT_EQ(qcsim_inject_latency(kHeldQl4, "TakeControl", -1, kSlowTakeMs, 1), QCSIM_OK)
                << qcsim_last_error();
            const uint32_t mark = qcsim_log_count();
            ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
            ASSERT_TRUE(WaitUntil([&] { return !HoldButtonShown(); }, 20s)) << "the take did not start";
            ASSERT_TRUE(
                HeldRequests(mark, [](const qcsim_log_entry& e) { return std::string(e.call) == "TakeControl"; })
                    .empty())
                << "the take ended before the switch";
        }
        ASSERT_NO_FATAL_FAILURE(showUnit(0));
        ASSERT_TRUE(WaitUntil(freeShown, 30s)) << "the first QL4 does not show again\n" << Output();
        choosersOpen();
    }
    // The held unit leaves while the first is shown: the shown unit's presets stay its own.
    const uint32_t beforeUnplug = qcsim_log_count();
    ASSERT_EQ(qcsim_unplug(kHeldQl4), QCSIM_OK) << qcsim_last_error();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !HeldRequests(beforeUnplug, [](const qcsim_log_entry& e) {
                        return std::string(e.call) == "CloseDevice" && std::string(e.serial) == kHeldQl4;
                    }).empty();
        },
        30s))
        << "the console did not let go of the unit that left: "
        << CallsText(HeldRequests(beforeUnplug, [](const qcsim_log_entry&) { return true; }));
    ASSERT_TRUE(freeShown());
    choosersOpen();
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// Taken, OUT 1-2's meters show the unit's signal; given back, they fall to silence: the held
// page shows nothing of the take's readings, as before the first take.
TEST_F(ConsoleHeldUnitTest, AfterAGiveBackTheMetersFallToSilence)
{
    for (const uint32_t meter : kHeldMainMixMeters)
        ASSERT_EQ(qcsim_set_meter(kHeldQl4, meter, kHeldHalfScaleMeter), QCSIM_OK) << qcsim_last_error();
    window = OpenConsole({"--serial", kHeldQl4});
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown(); }, kHeldStartLimit)) << "no Take control\n" << Output();
    ASSERT_TRUE(WaitUntil([&] { return HeldDimmed(MutePixel()); }, 20s)) << std::hex << MutePixel();
    x.Hover(window, kHeldQuietX, kHeldQuietY);
    const auto meters = [&] { return x.Pixels(window, kHeldOut12X, kHeldOut12Y, kHeldOut12Width, kHeldOut12Height); };
    const auto leftColumn = [&] { return x.Pixels(window, kHeldOut12LeftX, kHeldOut12Y, 1, kHeldOut12Height); };
    // The held page before the first take: silent meters, their tracks of one colour behind the
    // dim, as the page given back must show them.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> column = leftColumn();
            return !column.empty() && std::all_of(column.begin(), column.end(),
                                                  [&](long colour) { return NearColour(colour, column.front()); });
        },
        20s))
        << "the held page's meters are not empty";
    const std::vector<long> silent = meters();

    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return NearColour(MutePixel(), kHeldButtonColour); }, 30s)) << "not taken\n"
                                                                                            << Output();
    // Lit rows of the left meter's column on the page taken.
    const auto litRows = [&] {
        int lit = 0;
        for (const long colour : leftColumn())
            lit += NearColour(colour, kHeldMeterTrackColour, 6) ? 0 : 1;
        return lit;
    };
    ASSERT_TRUE(WaitUntil([&] { return litRows() > 20; }, 30s)) << "the unit taken shows no signal: " << litRows();

    ASSERT_NO_FATAL_FAILURE(ClickHoldButton());
    ASSERT_TRUE(WaitUntil([&] { return HoldButtonShown() && HeldDimmed(MutePixel()); }, 30s)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return SamePicture(meters(), silent); }, 20s))
        << "the meters given back keep the take's reading";
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}
