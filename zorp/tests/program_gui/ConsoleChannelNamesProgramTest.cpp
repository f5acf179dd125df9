// The user's channel names, hidden strips and the QL4's pair switches, driven by real clicks
// and keys on the simulated QL4 under Xvfb: a name typed in place shows on its strip and
// beside its input meter and comes back after a restart; a hidden pair leaves the mixer,
// which closes up, without a word to the unit; the pair switches reach the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kNamesSerial = "QL4X240117";

// Window pixels at the first size (half the description's): IN 1's mute, IN 1's name on the
// main mix strip and beside its input meter; a point of the main bus strip's background and
// the place it takes when USB 3-4 leave; the names of USB 3 and IN 1.
constexpr int kNamesMuteX = 278, kNamesMuteY = 314;
constexpr int kNamesStripNameX = 270, kNamesStripNameY = 101, kNamesStripNameW = 72, kNamesStripNameH = 14;
constexpr int kNamesInputNameX = 8, kNamesInputNameY = 126, kNamesInputNameW = 48, kNamesInputNameH = 20;
constexpr int kNamesBusX = 913, kNamesBusY = 246, kNamesBusMovedX = 753;
constexpr int kNamesUsb3NameX = 786, kNamesNameY = 108, kNamesIn1NameX = 306;
// SETTINGS and, in the settings window, NAMES TO AUDIO SERVER and CHANNELS.
constexpr int kNamesSettingsX = 939, kNamesSettingsY = 68;
constexpr int kNamesAudioServerX = 651, kNamesAudioServerY = 478;
constexpr int kNamesChannelsX = 510, kNamesChannelsY = 478;
// The first pair's switches: stereo, and its right side shown.
constexpr int kNamesStereoX = 334, kNamesStereoY = 127, kNamesShowRightX = 414, kNamesShowRightY = 144;
constexpr long kNamesButtonColour = 0x2A2E35;
constexpr long kNamesStripColour = 0x23272D;
constexpr long kNamesPanelColour = 0x1E2126;
constexpr long kNamesEditorColour = 0x0E1013;

// State words of the QL4: one bit a channel or pair.
constexpr uint32_t kNamesMainShowWord = 82;
constexpr uint32_t kNamesMainStereoWord = 85;

uint16_t NamesWord(uint32_t index)
{
    return UnitWord(kNamesSerial, index);
}

class ConsoleChannelNamesTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-names-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld("qc-names", "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui notice\n",
                          R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
    }

    std::string NamesFile() const
    {
        return ReadText((root / "config/Tarvel/Quillet Console/channels/QL4X240117.json").string());
    }

    // Starts the console and waits until the main mix is drawn and the unit is quiet.
    Window Start()
    {
        const Window started = StartConsole(kNamesMuteX, kNamesMuteY, kNamesButtonColour);
        if (started != 0)
            Settled();
        return started;
    }

    // No write to the unit for a while.
    bool Settled()
    {
        size_t last = UnitWritesSince(0);
        auto since = std::chrono::steady_clock::now();
        return WaitUntil(
            [&] {
                const size_t now = UnitWritesSince(0);
                if (now != last)
                {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= 800ms;
            },
            20s);
    }

    void Type(Window window, const std::string& text)
    {
        for (const char c : text)
        {
            const std::string keysym = c == ' ' ? "space" : std::string(1, c);
            x.Key(window, keysym.c_str());
        }
    }

    // Opens the context menu of a name and chooses the item so many steps down.
    bool ChooseFromMenu(Window window, int px, int py, int steps)
    {
        const std::vector<Window> before = x.OverrideRedirectWindows();
        x.RightClick(window, px, py);
        if (!WaitUntil([&] { return x.NewMenu(before) != 0; }, 10s))
            return false;
        for (int i = 0; i < steps; ++i)
            x.Key(window, "Down");
        x.Key(window, "Return");
        return WaitUntil([&] { return x.NewMenu(before) == 0; }, 10s);
    }
};

} // namespace

// IN 1 renamed by a double-click on its strip's name and typing: the strip and the label
// beside its input meter show the new name, the unit's file keeps it, and after a restart
// both show it again.
TEST_F(ConsoleChannelNamesTest, ARenamedInputShowsOnItsStripAndMeterAndAfterARestart)
{
    Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto strip = [&] {
        return x.Pixels(window, kNamesStripNameX, kNamesStripNameY, kNamesStripNameW, kNamesStripNameH);
    };
    const auto input = [&] {
        return x.Pixels(window, kNamesInputNameX, kNamesInputNameY, kNamesInputNameW, kNamesInputNameH);
    };
    const std::vector<long> stripBefore = strip();
    const std::vector<long> inputBefore = input();
    ASSERT_FALSE(stripBefore.empty());

    x.DoubleClick(window, kNamesIn1NameX, kNamesNameY);
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour); }, 10s))
        << "no editor on the name\n"
        << Output();
    // The unit's name is selected: typing replaces it.
    Type(window, "vox mic");
    x.Key(window, "Return");
    ASSERT_TRUE(WaitUntil([&] { return NamesFile().find("\"in1\": \"vox mic\"") != std::string::npos; }, 10s))
        << NamesFile() << Output();
    ASSERT_TRUE(
        WaitUntil([&] { return !SamePicture(strip(), stripBefore) && !SamePicture(input(), inputBefore); }, 10s))
        << "the new name is not shown";
    ASSERT_FALSE(NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour))
        << "the editor stays";
    // Settled pictures of both, once they stop changing.
    std::vector<long> stripAfter;
    std::vector<long> inputAfter;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> s = strip();
            const std::vector<long> i = input();
            const bool same = s == stripAfter && i == inputAfter;
            stripAfter = s;
            inputAfter = i;
            return same;
        },
        10s));

    window = Start();
    ASSERT_NE(window, 0u) << Output();
    EXPECT_TRUE(WaitUntil([&] { return SamePicture(strip(), stripAfter) && SamePicture(input(), inputAfter); }, 20s))
        << "the name is not kept";
    EXPECT_FALSE(SamePicture(strip(), stripBefore));
}

// Accents typed as their users type them: a dead key on a Spanish keyboard ("´" then "o") and
// a Compose sequence (Compose, "'", "e"), through Xlib's own input method. The names file keeps
// the characters meant, not the signs.
TEST_F(ConsoleChannelNamesTest, DeadKeysAndComposeTypeTheCharactersMeant)
{
    struct Layout
    {
        static bool Set(const std::vector<std::string>& arguments)
        {
            std::vector<std::string> command{"/usr/bin/setxkbmap"};
            command.insert(command.end(), arguments.begin(), arguments.end());
            Child setxkbmap(command, "/dev/null");
            return setxkbmap.WaitFor(20s) == 0;
        }
        ~Layout() { Set({"-layout", "us", "-option", ""}); }
    } layout;
    ASSERT_TRUE(Layout::Set({"-layout", "es", "-option", "compose:ralt"})) << "setxkbmap es failed";
    // No input method server: Xlib's dead keys and Compose, as on a desktop without IBus.
    setenv("XMODIFIERS", "@im=none", 1);
    const Window window = Start();
    unsetenv("XMODIFIERS");
    ASSERT_NE(window, 0u) << Output();

    x.DoubleClick(window, kNamesIn1NameX, kNamesNameY);
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour); }, 10s))
        << "no editor on the name\n"
        << Output();
    // Keys on a connection opened after the change of layout, whose keyboard map is Spanish.
    XServer spanish;
    ASSERT_TRUE(spanish.Open());
    for (const char* key : {"m", "i", "c", "r", "dead_acute", "o", "f", "o", "n", "o", "space", "c", "a", "f",
                            "Multi_key", "apostrophe", "e"})
        spanish.Key(window, key);
    spanish.Key(window, "Return");
    ASSERT_TRUE(
        WaitUntil([&] { return NamesFile().find("\"in1\": \"micr\u00f3fono caf\u00e9\"") != std::string::npos; }, 10s))
        << NamesFile() << Output();
}

// Japanese typed with fcitx5's anthy through XIM, under a window manager, on a desktop at 2x
// (GDK_SCALE; the window opens at 1.5x, as large as the screen has room for): the input
// method's window (the text being composed, then its candidates) opens just under the rename
// editor's caret, not at a corner of the console's window, there again after the window has
// moved, and each word committed lands in the name once.
TEST_F(ConsoleChannelNamesTest, AnInputMethodsCandidatesOpenUnderTheCaret)
{
    if (!fs::exists("/usr/bin/fcitx5") || !fs::exists("/usr/share/fcitx5/addon/anthy.conf"))
        GTEST_SKIP() << "needs fcitx5 and fcitx5-anthy (scripts/setup installs them)";
    const fs::path fcitx = root / "config/fcitx5";
    fs::create_directories(fcitx);
    // Anthy, on from the start, beside the US keyboard.
    std::ofstream(fcitx / "profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n"
                                        "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                        "[Groups/0/Items/1]\nName=anthy\nLayout=\n\n[GroupOrder]\n0=Default\n";
    std::ofstream(fcitx / "config") << "[Behavior]\nActiveByDefault=True\n";
    ASSERT_NO_FATAL_FAILURE(RunWindowManager());
    const std::string methodLog = (root / "fcitx5.log").string();
    setenv("XMODIFIERS", "@im=fcitx", 1);
    Child method({"/usr/bin/fcitx5", "--disable=all", "--enable=xcb,xim,keyboard,anthy,classicui"}, methodLog);
    const bool methodRuns = WaitUntil([&] { return x.InputMethodServerRuns("fcitx"); }, 30s);
    const auto at = [](int value) { return value * 3 / 2; };
    setenv("GDK_SCALE", "2", 1);
    const Window window = methodRuns ? StartConsole(at(kNamesMuteX), at(kNamesMuteY), kNamesButtonColour) : Window{0};
    unsetenv("GDK_SCALE");
    unsetenv("XMODIFIERS");
    ASSERT_TRUE(methodRuns) << ReadText(methodLog);
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(Settled());

    x.DoubleClick(window, at(kNamesIn1NameX), at(kNamesNameY));
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, at(kNamesStripNameX + 2), at(kNamesNameY)), kNamesEditorColour); },
        10s))
        << "no editor on the name\n"
        << Output();
    // The right end of what the editor shows (its text, the caret after it) and the editor's
    // foot, in the window's pixels, from its picture.
    const int areaX = at(kNamesStripNameX) - 8, areaY = at(kNamesStripNameY) - 8;
    const int areaW = at(kNamesStripNameW) + 16, areaH = at(kNamesStripNameH) + 16;
    const auto textEnd = [&](int& right, int& top, int& bottom) {
        const std::vector<long> picture = x.Pixels(window, areaX, areaY, areaW, areaH);
        if (picture.size() != static_cast<size_t>(areaW * areaH))
            return false;
        const auto editor = [&](int column, int row) {
            return NearColour(picture[static_cast<size_t>(row * areaW + column)], kNamesEditorColour);
        };
        // The editor's rows are mostly of its colour (the round buttons below have it inside).
        int left = areaW, edge = -1;
        top = areaH;
        bottom = -1;
        for (int row = 0; row < areaH; ++row)
        {
            int count = 0;
            for (int column = 0; column < areaW; ++column)
                count += editor(column, row) ? 1 : 0;
            if (count < areaW / 2)
                continue;
            top = std::min(top, row);
            bottom = row;
            for (int column = 0; column < areaW; ++column)
                if (editor(column, row))
                {
                    left = std::min(left, column);
                    edge = std::max(edge, column);
                }
        }
        right = -1;
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= edge; ++column)
                if (!editor(column, row))
                    right = std::max(right, column);
        right += areaX;
        top += areaY;
        bottom += areaY;
        return right >= areaX;
    };
    // The name is selected as the editor opens; End takes the selection away. The words are
    // typed once it has: End is the window's first key, which the input method, just woken,
    // can give back after keys typed since, and Xlib then lets the next of them pass by the
    // method into the name. The selection's colour is the one the editor holds most after its
    // own while the name is selected.
    const auto editorColours = [&] {
        std::map<long, int> counts;
        const std::vector<long> picture = x.Pixels(window, areaX, areaY, areaW, areaH);
        for (int row = 0; picture.size() == static_cast<size_t>(areaW * areaH) && row < areaH; ++row)
        {
            int inside = 0;
            for (int column = 0; column < areaW; ++column)
                inside += NearColour(picture[static_cast<size_t>(row * areaW + column)], kNamesEditorColour) ? 1 : 0;
            if (inside < areaW / 2)
                continue;
            for (int column = 0; column < areaW; ++column)
                if (const long pixel = picture[static_cast<size_t>(row * areaW + column)];
                    !NearColour(pixel, kNamesEditorColour))
                    ++counts[pixel];
        }
        return counts;
    };
    const std::map<long, int> selected = editorColours();
    const auto selection = std::max_element(selected.begin(), selected.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_NE(selection, selected.end()) << "the editor shows nothing";
    // The caret after the name's text, where the words go.
    x.Key(window, "End");
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::map<long, int> now = editorColours();
            const auto left = now.find(selection->first);
            return left == now.end() || left->second * 10 < selection->second;
        },
        20s))
        << "End leaves the name selected";
    const auto candidates = [&] {
        const std::vector<Window> found = x.FindWindows("Fcitx5 Input Window");
        return found.empty() ? Window{0} : found.front();
    };
    int shownTo = -1;
    for (const bool moved : {false, true})
    {
        SCOPED_TRACE(moved ? "after the window moved" : "at the start");
        // After the word before, once it shows.
        int caretX = 0, top = 0, bottom = 0;
        ASSERT_TRUE(WaitUntil([&] { return textEnd(caretX, top, bottom) && caretX > shownTo; }, 10s))
            << "the editor shows no more than before";
        shownTo = caretX + 2;
        ASSERT_TRUE(x.TypeText("nihao")); // にはお, in kana as it is typed
        Window popup = 0;
        ASSERT_TRUE(WaitUntil([&] { return (popup = candidates()) != 0; }, 20s)) << ReadText(methodLog);
        // Where the candidates show, against the window.
        int windowX = 0, windowY = 0, popupX = 0, popupY = 0;
        const auto placed = [&] {
            return x.Origin(window, windowX, windowY) && x.Origin(popup, popupX, popupY) &&
                   std::abs(popupX - windowX - caretX) <= 6 && popupY - windowY >= top &&
                   popupY - windowY <= bottom + 16;
        };
        EXPECT_TRUE(WaitUntil(placed, 10s))
            << "candidates at " << popupX - windowX << ", " << popupY - windowY << " of the window; the caret at "
            << caretX << ", the editor from " << top << " to " << bottom;
        // Committed as typed.
        x.Key(window, "Return");
        ASSERT_TRUE(WaitUntil([&] { return candidates() == 0; }, 20s)) << "the input method's window stays";
        if (!moved)
        {
            x.Move(window, windowX + 120, windowY + 80);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    int nowX = 0, nowY = 0;
                    return x.Origin(window, nowX, nowY) && nowX != windowX && nowY != windowY;
                },
                10s))
                << "the window did not move";
        }
    }
    x.Key(window, "Return");
    EXPECT_TRUE(WaitUntil(
        [&] { return NamesFile().find("\"in1\": \"IN 1\u306b\u306f\u304a\u306b\u306f\u304a\"") != std::string::npos; },
        10s))
        << NamesFile() << Output();
}

// USB 3-4 hidden from its name's menu: the pair leaves the main mix and the bus strip moves
// up into its place; nothing is written to the unit; it stays hidden after a restart, and
// the menu of another name brings it back.
TEST_F(ConsoleChannelNamesTest, AHiddenPairLeavesTheMixerWhichClosesUp)
{
    Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(NearColour(x.PixelAt(window, kNamesBusX, kNamesBusY), kNamesStripColour))
        << std::hex << x.PixelAt(window, kNamesBusX, kNamesBusY);
    const uint32_t mark = qcsim_log_count();

    // Rename, Reset name (not offered: the unit's own name), Hide USB 3-4.
    ASSERT_TRUE(ChooseFromMenu(window, kNamesUsb3NameX, kNamesNameY, 2)) << "no menu";
    EXPECT_TRUE(
        WaitUntil([&] { return NearColour(x.PixelAt(window, kNamesBusX, kNamesBusY), kNamesPanelColour); }, 10s))
        << "the bus strip did not move";
    EXPECT_TRUE(NearColour(x.PixelAt(window, kNamesBusMovedX, kNamesBusY), kNamesStripColour));
    EXPECT_TRUE(WaitUntil([&] { return NamesFile().find("\"usb3\"") != std::string::npos; }, 10s)) << NamesFile();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(UnitWritesSince(mark), 0u) << "a hide reached the unit";

    window = Start();
    ASSERT_NE(window, 0u) << Output();
    EXPECT_TRUE(
        WaitUntil([&] { return NearColour(x.PixelAt(window, kNamesBusX, kNamesBusY), kNamesPanelColour); }, 20s))
        << "USB 3-4 is back after a restart";

    // IN 1's menu: Rename, Reset name (not offered), Hide IN 1-2, Show USB 3-4.
    ASSERT_TRUE(ChooseFromMenu(window, kNamesIn1NameX, kNamesNameY, 3)) << "no menu";
    EXPECT_TRUE(
        WaitUntil([&] { return NearColour(x.PixelAt(window, kNamesBusX, kNamesBusY), kNamesStripColour); }, 10s))
        << "USB 3-4 did not come back";
}

// The first pair's switches write the unit's own pair state: stereo on and off, and a mono
// side hidden and shown again (its switch then on the side still shown), each seen in the
// unit's state words.
TEST_F(ConsoleChannelNamesTest, ThePairSwitchesReachTheUnit)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    ASSERT_EQ(NamesWord(kNamesMainStereoWord) & 1u, 0u);
    ASSERT_EQ(NamesWord(kNamesMainShowWord) & 2u, 2u);

    x.Click(window, kNamesShowRightX, kNamesShowRightY);
    EXPECT_TRUE(WaitUntil([&] { return (NamesWord(kNamesMainShowWord) & 2u) == 0; }, 10s)) << "IN 2 still shown";
    // The pair closed up to IN 1 alone, R went onto IN 1's strip, below its name.
    ASSERT_TRUE(Settled());
    x.Click(window, kNamesShowRightX - 136, kNamesShowRightY - 21);
    EXPECT_TRUE(WaitUntil([&] { return (NamesWord(kNamesMainShowWord) & 2u) == 2u; }, 10s)) << "IN 2 not shown again";
    ASSERT_TRUE(Settled());

    x.Click(window, kNamesStereoX, kNamesStereoY);
    EXPECT_TRUE(WaitUntil([&] { return (NamesWord(kNamesMainStereoWord) & 1u) == 1u; }, 10s))
        << "no stereo on the unit";
    // The pair is one strip: IN 2's mute has gone.
    EXPECT_TRUE(WaitUntil(
        [&] { return !NearColour(x.PixelAt(window, kNamesMuteX + 80, kNamesMuteY), kNamesButtonColour); }, 10s));
    ASSERT_TRUE(Settled());
    x.Click(window, kNamesStereoX, kNamesStereoY);
    EXPECT_TRUE(WaitUntil([&] { return (NamesWord(kNamesMainStereoWord) & 1u) == 0; }, 10s)) << "still stereo";
}

// SETTINGS → NAMES TO AUDIO SERVER writes the unit's rule, with the user's names, into the
// user's WirePlumber folder, in the Lua form of Debian 12's WirePlumber 0.4.13 (which ships
// a wireplumber.conf beside its main.lua.d fragments), and says so.
TEST_F(ConsoleChannelNamesTest, TheSettingsWriteTheNamesForTheAudioServer)
{
    const fs::path folder = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(folder);
    std::ofstream(folder / "QL4X240117.json") << R"({"version": 1, "names": {"in2": "Kick \"In\""}})";
    fs::create_directories(root / "system/wireplumber/main.lua.d");
    std::ofstream(root / "system/wireplumber/wireplumber.conf") << "# WirePlumber 0.4.13\n";
    std::ofstream(root / "system/wireplumber/main.lua.d/50-alsa-config.lua") << "alsa_monitor.rules = {}\n";
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    const Window window = Start();
    unsetenv("XDG_DATA_DIRS");
    ASSERT_NE(window, 0u) << Output();
    x.Click(window, kNamesSettingsX, kNamesSettingsY);
    const fs::path rule = root / "config/wireplumber/main.lua.d/51-quillet-console-QL4X240117.lua";
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Click(window, kNamesAudioServerX, kNamesAudioServerY);
            return WaitUntil([&] { return fs::exists(rule); }, 2s);
        },
        20s))
        << Output();
    EXPECT_NE(ReadText(rule.string()).find(R"("[ \"IN 1\", \"Kick \\\"In\\\"\", \"IN 3\", \"IN 4\" ]")"),
              std::string::npos)
        << ReadText(rule.string());
    EXPECT_FALSE(fs::exists(root / "config/wireplumber/wireplumber.conf.d"));
    EXPECT_TRUE(WaitUntil([&] { return Output().find("written: " + rule.string()) != std::string::npos; }, 10s))
        << Output();
}

// SETTINGS → CHANNELS → Rename → IN 1: the settings window makes way for an editor on IN 1's
// name beside its meter, and what is typed there becomes IN 1's name.
TEST_F(ConsoleChannelNamesTest, TheSettingsRenameAChannelWhereItsNameShows)
{
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    x.Click(window, kNamesSettingsX, kNamesSettingsY);
    const std::vector<Window> before = x.OverrideRedirectWindows();
    // A click before the panel is up is lost and made again; but a click made while a loaded
    // console is still opening the menu closes it, so the menu has a good while to come.
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Click(window, kNamesChannelsX, kNamesChannelsY);
            return WaitUntil([&] { return x.NewMenu(before) != 0; }, 5s);
        },
        40s))
        << "no channels menu";
    const std::vector<Window> withMenu = x.OverrideRedirectWindows();
    x.Key(window, "Down");
    x.Key(window, "Right");
    // The list opens on its first channel, IN 1.
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(withMenu) != 0; }, 10s)) << "no list of channels";
    x.Key(window, "Return");
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kNamesInputNameX + 4, kNamesInputNameY + 10), kNamesEditorColour); },
        10s))
        << "no editor beside IN 1's meter";
    Type(window, "bass");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitUntil([&] { return NamesFile().find("\"in1\": \"bass\"") != std::string::npos; }, 10s))
        << NamesFile();
}

// IN 1's name: right-click, "Rename" chosen with the pointer (the menu takes the X focus as it
// is clicked), under a window manager: the keys typed next go into the editor without a click
// on it, and Return keeps the name on the strip and in the unit's file.
TEST_F(ConsoleChannelNamesTest, RenameChosenWithThePointerTakesTheTypedKeys)
{
    const std::string displayName = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox.log").string(), displayName, 30s);
    ASSERT_NE(manager, nullptr) << ReadText((root / "openbox.log").string());
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    const auto strip = [&] {
        return x.Pixels(window, kNamesStripNameX, kNamesStripNameY, kNamesStripNameW, kNamesStripNameH);
    };
    const std::vector<long> stripBefore = strip();
    ASSERT_FALSE(stripBefore.empty());

    const std::vector<Window> before = x.OverrideRedirectWindows();
    Window menu = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.RightClick(window, kNamesIn1NameX, kNamesNameY);
            return WaitUntil([&] { return (menu = x.NewMenu(before)) != 0; }, 5s);
        },
        30s))
        << "no menu";
    int menuWidth = 0;
    int menuHeight = 0;
    ASSERT_TRUE(x.Size(menu, menuWidth, menuHeight));
    // "Rename" is the first of its five items and a separator, scaled as the window is; the
    // pointer moves a little while the button is down, as a hand does.
    x.Drag(menu, menuWidth / 2, menuHeight / 11, menuWidth / 2 + 6, menuHeight / 11, 3);
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(before) == 0; }, 10s)) << "the menu stays";
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour); }, 10s))
        << "no editor on the name\n"
        << Output();
    Type(window, "kick");
    x.Key(window, "Return");
    EXPECT_TRUE(WaitUntil([&] { return NamesFile().find("\"in1\": \"kick\"") != std::string::npos; }, 10s))
        << "the typed keys did not reach the editor: " << NamesFile();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour) &&
                   !SamePicture(strip(), stripBefore);
        },
        10s))
        << "the new name is not shown";
}

// "Reset all names" from a name's menu asks first: Cancel keeps every name, Reset brings back
// the unit's.
TEST_F(ConsoleChannelNamesTest, ResetAllNamesAsksFirst)
{
    const fs::path folder = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(folder);
    std::ofstream(folder / "QL4X240117.json")
        << R"({"version": 1, "names": {"in1": "Vox", "in2": "Gtr", "usb1": "DAW", "main": "Monitors"}})";
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    // The dialog's two buttons at the bottom right of its 640 x 200 content: Reset, Cancel.
    const auto answer = [&](bool reset) {
        Window question = 0;
        // Rename, Reset name, Hide IN 1-2, Reset all names.
        if (!ChooseFromMenu(window, kNamesIn1NameX, kNamesNameY, 4) ||
            !WaitUntil(
                [&] {
                    const auto found = x.FindWindows("Reset all names");
                    question = found.empty() ? 0 : found.front();
                    return question != 0;
                },
                10s))
            return false;
        int width = 0;
        int height = 0;
        if (!x.Size(question, width, height))
            return false;
        const int border = std::max(0, (width - 640) / 2);
        return WaitUntil(
            [&] {
                x.Click(question, border + (reset ? 480 : 580), height - border - 16);
                return WaitUntil([&] { return x.FindWindows("Reset all names").empty(); }, 2s);
            },
            10s);
    };
    ASSERT_TRUE(answer(false)) << "no question\n" << Output();
    EXPECT_NE(NamesFile().find("\"in1\": \"Vox\""), std::string::npos) << "Cancel reset the names: " << NamesFile();
    EXPECT_NE(NamesFile().find("\"main\": \"Monitors\""), std::string::npos) << NamesFile();

    ASSERT_TRUE(answer(true)) << "no question\n" << Output();
    EXPECT_TRUE(WaitUntil([&] { return NamesFile().find("Vox") == std::string::npos; }, 10s)) << NamesFile();
    EXPECT_EQ(NamesFile().find("Monitors"), std::string::npos) << NamesFile();
}

// Names in Hebrew and Chinese, as the names file keeps them, show in glyphs on their strips
// and beside their input meters, not as the boxes the interface font has for characters it
// lacks: each differs from a name of as many characters that no font has, drawn alike.
TEST_F(ConsoleChannelNamesTest, NamesInAnyScriptShowInGlyphs)
{
    const fs::path folder = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(folder);
    // IN 1 and IN 2 in Hebrew and Chinese; IN 3 and IN 4 in as many unassigned characters.
    std::ofstream(folder / "QL4X240117.json") << "{\"version\": 1, \"names\": {\"in1\": \"\u05e9\u05dc\u05d5\u05dd\", "
                                                 "\"in2\": \"\u4f60\u597d\", \"in3\": \"\u0378\u0379\u0380\u0381\", "
                                                 "\"in4\": \"\u0378\u0379\"}}";
    const Window window = Start();
    ASSERT_NE(window, 0u) << Output();
    // The strips stand 80 pixels apart, the input labels 68.
    const auto stripName = [&](int input) {
        return x.Pixels(window, kNamesStripNameX + 80 * input, kNamesStripNameY, kNamesStripNameW, kNamesStripNameH);
    };
    const auto inputName = [&](int input) {
        return x.Pixels(window, kNamesInputNameX, kNamesInputNameY + 68 * input, kNamesInputNameW, kNamesInputNameH);
    };
    // Text pixels: well off the strip's and the panel's backgrounds.
    const auto ink = [](const std::vector<long>& picture) {
        return std::count_if(picture.begin(), picture.end(), [](long pixel) {
            return !NearColour(pixel, kNamesStripColour, 24) && !NearColour(pixel, kNamesPanelColour, 24);
        });
    };
    const auto apart = [&](const std::vector<long>& name, const std::vector<long>& boxes) {
        return ink(name) > 10 && ink(boxes) > 10 && !SamePicture(name, boxes);
    };
    for (const int input : {0, 1})
    {
        SCOPED_TRACE(input == 0 ? "Hebrew" : "Chinese");
        EXPECT_TRUE(WaitUntil([&] { return apart(stripName(input), stripName(input + 2)); }, 10s)) << "on the strip";
        EXPECT_TRUE(WaitUntil([&] { return apart(inputName(input), inputName(input + 2)); }, 10s))
            << "beside the meter";
    }
}

// What is open on a unit's page when a second start switches to another unit of the same
// model ends with that page: a name being typed is kept for the unit it was typed for (never
// lost, never the other unit's), and a name's menu closes rather than stay over the next unit.
TEST_F(ConsoleChannelNamesTest, WhatIsOpenOnAPageEndsWithItsUnitAtASwitch)
{
    constexpr const char* kOther = "QL4X240118";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL4", "serial": "QL4X240118"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    const Window window = StartConsole(kNamesMuteX, kNamesMuteY, kNamesButtonColour, {"--serial", kNamesSerial});
    ASSERT_NE(window, 0u) << Output();
    ASSERT_TRUE(Settled());
    const auto switchTo = [&](const char* serial) {
        const std::string log = (root / "second.log").string();
        Child second({QC_CONSOLE_PROGRAM, "--serial", serial}, log);
        return second.WaitFor(60s) == 0;
    };
    const fs::path otherFile = root / "config/Tarvel/Quillet Console/channels" / (std::string(kOther) + ".json");

    // A name being typed.
    x.DoubleClick(window, kNamesIn1NameX, kNamesNameY);
    ASSERT_TRUE(WaitUntil(
        [&] { return NearColour(x.PixelAt(window, kNamesStripNameX + 2, kNamesNameY), kNamesEditorColour); }, 10s))
        << "no editor on the name\n"
        << Output();
    Type(window, "vox");
    ASSERT_TRUE(switchTo(kOther));
    EXPECT_TRUE(WaitUntil([&] { return NamesFile().find("\"in1\": \"vox\"") != std::string::npos; }, 20s))
        << "the typed name is lost: " << NamesFile() << Output();
    EXPECT_EQ(ReadText(otherFile.string()).find("vox"), std::string::npos) << ReadText(otherFile.string());

    // A name's menu.
    ASSERT_TRUE(
        WaitUntil([&] { return NearColour(x.PixelAt(window, kNamesMuteX, kNamesMuteY), kNamesButtonColour); }, 30s));
    ASSERT_TRUE(Settled());
    const std::vector<Window> before = x.OverrideRedirectWindows();
    x.RightClick(window, kNamesIn1NameX, kNamesNameY);
    ASSERT_TRUE(WaitUntil([&] { return x.NewMenu(before) != 0; }, 10s)) << "no menu";
    ASSERT_TRUE(switchTo(kNamesSerial));
    EXPECT_TRUE(WaitUntil([&] { return x.NewMenu(before) == 0; }, 20s)) << "the menu stays over the next unit";
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}
