// A whole-unit preset saved and loaded from the window as a user does it: SAVE, the entry
// that asks for the file, the path typed into the file chooser; the unit changed; LOAD, the
// same way; and the simulated QL4's state record back as it was saved.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "ConsoleProgramFixture.h"

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kDevicePresetSerial = "QL4X240117";
constexpr uint32_t kDevicePresetStateWords = 95;
constexpr uint32_t kDevicePresetLinkWord = 6;

// Window pixels at the first size: the first strip's mute; the preset's name (where its
// entries open), LOAD and SAVE.
constexpr int kDevicePresetMuteX = 278, kDevicePresetMuteY = 314;
constexpr int kDevicePresetEntryX = 616, kDevicePresetLoadX = 769, kDevicePresetSaveX = 847, kDevicePresetRowY = 68;
constexpr long kDevicePresetButtonColour = 0x2A2E35;
constexpr long kDevicePresetMuteOnColour = 0xE04848;

// A zenity of the test's own, with this shell script's body, first on PATH while it lives.
class FakeZenity
{
public:
    FakeZenity(const fs::path& root, const std::string& body)
        : m_path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")
    {
        const fs::path bin = root / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "zenity") << "#!/bin/sh\n" << body;
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    ~FakeZenity() { setenv("PATH", m_path.c_str(), 1); }
    FakeZenity(const FakeZenity&) = delete;
    FakeZenity& operator=(const FakeZenity&) = delete;

private:
    std::string m_path;
};

class ConsoleDevicePresetTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-unitpreset-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld("qc-unitpreset", "LogInRelease 1\nLogOutputColors 0\ninit notice\npreset info\n",
                          R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})");
    }

    Window Start() { return StartConsole(kDevicePresetMuteX, kDevicePresetMuteY, kDevicePresetButtonColour); }

    Window window = 0;

    // LOAD or SAVE, then its entry once the drop-down covers the name.
    void ClickEntryOf(int buttonX)
    {
        const long under = x.PixelAt(window, kDevicePresetEntryX, kDevicePresetRowY);
        x.Click(window, buttonX, kDevicePresetRowY);
        ASSERT_TRUE(WaitUntil([&] { return x.PixelAt(window, kDevicePresetEntryX, kDevicePresetRowY) != under; }, 10s))
            << "no drop-down";
        x.Click(window, kDevicePresetEntryX, kDevicePresetRowY);
    }

    // LOAD or SAVE, and its entry: the file chooser of that title, once it shows.
    void OpenChooser(int buttonX, const char* chooserTitle, Window& chooser)
    {
        ASSERT_NO_FATAL_FAILURE(ClickEntryOf(buttonX));
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(chooserTitle);
                chooser = found.empty() ? 0 : found.front();
                return chooser != 0;
            },
            20s))
            << "no file chooser\n"
            << Output();
        // The keys go where the focus is: to the chooser once the window manager has given it
        // the focus the console asks for as the chooser appears.
        ASSERT_TRUE(WaitUntil([&] { return x.HasFocus(chooser); }, 20s))
            << "the chooser does not have the keyboard focus\n"
            << Output();
    }

    // LOAD or SAVE, its entry, then the path typed into the file chooser of that title.
    void ChooseFile(int buttonX, const char* chooserTitle, const std::string& path)
    {
        Window chooser = 0;
        ASSERT_NO_FATAL_FAILURE(OpenChooser(buttonX, chooserTitle, chooser));
        ASSERT_NO_FATAL_FAILURE(TypeIntoChooser(chooser, chooserTitle, path));
    }

    void TypeIntoChooser(Window chooser, const char* chooserTitle, const std::string& path)
    {
        int width = 0;
        int height = 0;
        ASSERT_TRUE(x.Size(chooser, width, height));
        // The file name box runs along the bottom, above the buttons.
        x.Click(chooser, width / 2, height - 62);
        ASSERT_TRUE(x.TypeText(path)) << path;
        x.Key(chooser, "Return");
        // A chooser that took the first Return for the folder's list wants a second one.
        if (!WaitUntil([&] { return x.FindWindows(chooserTitle).empty(); }, 3s))
            x.Key(chooser, "Return");
        ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(chooserTitle).empty(); }, 10s)) << "the chooser stays";
    }
};

} // namespace

TEST_F(ConsoleDevicePresetTest, APresetSavedFromTheWindowLoadsTheUnitBack)
{
    // The user has named IN 2: the preset keeps the name in a side file of its own.
    const fs::path names = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(names);
    std::ofstream(names / (std::string(kDevicePresetSerial) + ".json"))
        << R"({"version": 1, "names": {"in2": "Kick"}})";
    // Main-mix words the pan law does not spell that way (USB 1 silent, where the law's lowest
    // level is -63 dB) and others it does (IN 2 at -26.5 dB): the load gives them back word for
    // word.
    struct Pair
    {
        uint32_t left, right;
        uint16_t leftWord, rightWord;
    };
    constexpr Pair kOffLaw[] = {{10, 20, 0xE577, 0xE578}, {13, 23, 0x8000, 0x8000}};
    for (const Pair& pair : kOffLaw)
    {
        ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, pair.left, pair.leftWord), QCSIM_OK);
        ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, pair.right, pair.rightWord), QCSIM_OK);
    }
    window = Start();
    ASSERT_NE(window, 0u) << Output();

    // The unit as the preset will have it: IN 1 muted by a click, LINK 3-4 set on the unit.
    x.Click(window, kDevicePresetMuteX, kDevicePresetMuteY);
    ASSERT_TRUE(WaitUntil(
        [&] {
            uint16_t mutes = 0;
            qcsim_get_state_word(kDevicePresetSerial, 76, &mutes);
            return (mutes & 1u) != 0;
        },
        10s))
        << "the mute did not reach the unit";
    ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, kDevicePresetLinkWord, 1), QCSIM_OK);
    std::this_thread::sleep_for(1s); // the console reads the unit's state every 250 ms
    const std::vector<uint16_t> saved = UnitWords(kDevicePresetSerial, kDevicePresetStateWords);

    const std::string preset = (root / "studio.ql4p").string();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(kDevicePresetSaveX, "Save a whole-unit preset", preset));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(preset); }, 20s)) << Output();
    EXPECT_NE(ReadText(preset).find("MainMixChanMute_0\n1"), std::string::npos) << ReadText(preset);
    EXPECT_NE(ReadText(preset).find("Input_3_4_Link\n1"), std::string::npos) << ReadText(preset);
    // The side file follows the preset file.
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadText((root / "studio.names.json").string()).find("\"Kick\"") != std::string::npos; }, 20s))
        << "the channel names are not kept beside the preset";

    // The unit changes: the mute by a click, the link on the unit.
    x.Click(window, kDevicePresetMuteX, kDevicePresetMuteY);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return NearColour(x.PixelAt(window, kDevicePresetMuteX, kDevicePresetMuteY), kDevicePresetButtonColour);
        },
        10s));
    ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, kDevicePresetLinkWord, 0), QCSIM_OK);
    for (const Pair& pair : kOffLaw)
    {
        ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, pair.left, 0xF000), QCSIM_OK);
        ASSERT_EQ(qcsim_set_state_word(kDevicePresetSerial, pair.right, 0xF000), QCSIM_OK);
    }
    ASSERT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) != saved; }, 10s));
    std::this_thread::sleep_for(1s);

    const uint32_t mark = qcsim_log_count();
    ASSERT_NO_FATAL_FAILURE(ChooseFile(kDevicePresetLoadX, "Load a whole-unit preset", preset));
    EXPECT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) == saved; }, 30s))
        << "the unit is not as the preset has it\n"
        << Output();
    for (uint32_t i = 0; i < kDevicePresetStateWords; ++i)
        EXPECT_EQ(UnitWords(kDevicePresetSerial, kDevicePresetStateWords)[i], saved[i]) << "word " << i;
    EXPECT_GE(UnitWritesSince(mark), 2u);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return NearColour(x.PixelAt(window, kDevicePresetMuteX, kDevicePresetMuteY), kDevicePresetMuteOnColour);
        },
        10s))
        << "the window does not show the loaded mute";
}

// A LOAD from the window cut short by a switch to another unit or by an unplug (the unit's
// writes slowed): nothing says so while the unit is not shown, and when it is shown again (a
// switch back, or plugged again) the window says how much of the preset it took, as the command
// line would. Also when the driver fails the rest of the writes as the unit goes before its
// unplug reaches the console (as on a busy machine): the page is about to go with the unit.
TEST_F(ConsoleDevicePresetTest, ALoadCutShortByASwitchIsSaidWhenItsUnitIsBack)
{
    enum class Cut
    {
        Switch,
        Unplug,
        WritesFailedAsTheUnitGoes
    };
    constexpr const char* kOther = "QL2X240002";
    const auto run = [&](const std::vector<std::string>& arguments) {
        const std::string log = (root / "command.log").string();
        std::vector<std::string> command{QC_CONSOLE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child child(command, log);
        return child.WaitFor(60s);
    };
    for (const Cut cut : {Cut::Switch, Cut::Unplug, Cut::WritesFailedAsTheUnitGoes})
    {
        const bool unplug = cut != Cut::Switch;
        SCOPED_TRACE(cut == Cut::Switch ? "a switch" : cut == Cut::Unplug ? "an unplug" : "writes failed as it goes");
        consoleProcess.reset();
        fs::remove(root / "console.log");
        fs::remove(root / "flip.ql4p");
        ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
            {"model": "QL2", "serial": "QL2X240002"}]})"),
                  QCSIM_OK)
            << qcsim_last_error();
        window = StartConsole(kDevicePresetMuteX, kDevicePresetMuteY, kDevicePresetButtonColour,
                              {"--serial", kDevicePresetSerial});
        ASSERT_NE(window, 0u) << Output();
        const std::string preset = (root / "flip.ql4p").string();
        ASSERT_EQ(run({"--preset-save", preset}), 0) << ReadText((root / "command.log").string());

        ASSERT_EQ(qcsim_inject_latency(kDevicePresetSerial, "", -1, 250, 0), QCSIM_OK) << qcsim_last_error();
        const uint32_t mark = qcsim_log_count();
        ASSERT_NO_FATAL_FAILURE(ChooseFile(kDevicePresetLoadX, "Load a whole-unit preset", preset));
        ASSERT_TRUE(WaitUntil([&] { return UnitWritesSince(mark) >= 2; }, 30s)) << Output();
        if (cut == Cut::WritesFailedAsTheUnitGoes)
        {
            // Every call on the unit answers as an unplugged unit does; its notice comes later.
            qcsim_clear_faults();
            ASSERT_EQ(qcsim_inject_failure(kDevicePresetSerial, "", -1, 0xEE000071u, 0), QCSIM_OK)
                << qcsim_last_error();
        }
        else if (unplug)
            ASSERT_EQ(qcsim_unplug(kDevicePresetSerial), QCSIM_OK) << qcsim_last_error();
        else
            ASSERT_EQ(run({"--serial", kOther}), 0);
        // The load's end, kept for the unit's return (a refused write's "the value it holds is
        // shown again" may come first).
        ASSERT_TRUE(
            WaitUntil([&] { return Output().find("Said when QL4X240117 is shown again") != std::string::npos; }, 60s))
            << "the load's end is not known\n"
            << Output();
        if (cut == Cut::WritesFailedAsTheUnitGoes)
        {
            EXPECT_EQ(Output().find("Away page"), std::string::npos) << "the unit left meanwhile\n" << Output();
            ASSERT_EQ(qcsim_unplug(kDevicePresetSerial), QCSIM_OK) << qcsim_last_error();
            ASSERT_TRUE(WaitUntil([&] { return Output().find("Away page") != std::string::npos; }, 30s)) << Output();
        }
        qcsim_clear_faults();
        EXPECT_EQ(Output().find("Said again now that"), std::string::npos) << "said while away\n" << Output();

        if (unplug)
            ASSERT_EQ(qcsim_plug(kDevicePresetSerial), QCSIM_OK) << qcsim_last_error();
        else
            ASSERT_EQ(run({"--serial", kDevicePresetSerial}), 0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Output().find("Said again now that QL4X240117 is shown: The preset flip.ql4p was loaded only "
                                     "in part") != std::string::npos;
            },
            30s))
            << Output();
        EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
    }
}

// A second start that names another unit while a chooser is open: the window keeps its
// interface until the chooser has ended, the chooser's outcome is the unit's it was opened
// for, and the switch follows. The interface freed under the chooser's loop made the next
// click end the console.
TEST_F(ConsoleDevicePresetTest, ASwitchAskedBehindAChooserWaitsForItsEnd)
{
    constexpr const char* kOtherSerial = "QL1X240001";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK);
    RunWindowManager();
    window = StartConsole(kDevicePresetMuteX, kDevicePresetMuteY, kDevicePresetButtonColour,
                          {"--serial", kDevicePresetSerial});
    ASSERT_NE(window, 0u) << Output();

    Window chooser = 0;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(kDevicePresetSaveX, "Save a whole-unit preset", chooser));
    const uint32_t mark = qcsim_log_count();
    const std::string secondLog = (root / "second.log").string();
    Child second({QC_CONSOLE_PROGRAM, "--serial", kOtherSerial}, secondLog);
    ASSERT_TRUE(WaitUntil(
        [&] { return Output().find("A switch to another unit waits for the open dialog") != std::string::npos; }, 20s))
        << Output();
    EXPECT_FALSE(x.FindWindows("Save a whole-unit preset").empty()) << "the chooser went with the switch";

    const std::string preset = (root / "behind.ql4p").string();
    ASSERT_NO_FATAL_FAILURE(TypeIntoChooser(chooser, "Save a whole-unit preset", preset));
    // Saved from the QL4 it was opened for.
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(preset); }, 20s)) << Output();
    EXPECT_NE(ReadText(preset).find("MainMixChanMute_0\n"), std::string::npos) << ReadText(preset);
    EXPECT_EQ(second.WaitFor(30s), 0) << ReadText(secondLog);
    // Then the QL1 is the unit shown: the console reads its state.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
            {
                qcsim_log_entry entry{};
                if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.serial) == kOtherSerial &&
                    entry.direction == QCSIM_DIR_IN)
                    return true;
            }
            return false;
        },
        20s))
        << "the QL1 is not shown\n"
        << Output();
    // Clicks on the new interface (SETTINGS, the tabs) find a live window.
    x.Click(window, 939, kDevicePresetRowY);
    x.Click(window, 62, kDevicePresetRowY);
    // The window still answers: its MENU opens.
    const std::vector<Window> known = x.OverrideRedirectWindows();
    EXPECT_NE(x.ClickForMenu(window, 952, 24, known), 0u) << "the window does not answer\n" << Output();
    x.Key(window, "Escape");
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended\n" << Output();
    consoleProcess.reset(); // before its window manager
}

// SIGTERM while a chooser is open ends the console as a quit does, whichever chooser it is.
TEST_F(ConsoleDevicePresetTest, AQuitBehindAChooserEndsCleanly)
{
    for (const auto& [buttonX, title] : {std::pair<int, const char*>{kDevicePresetLoadX, "Load a whole-unit preset"},
                                         std::pair<int, const char*>{kDevicePresetSaveX, "Save a whole-unit preset"}})
    {
        SCOPED_TRACE(title);
        window = Start();
        ASSERT_NE(window, 0u) << Output();
        Window chooser = 0;
        ASSERT_NO_FATAL_FAILURE(OpenChooser(buttonX, title, chooser));
        ASSERT_EQ(::kill(consoleProcess->Pid(), SIGTERM), 0);
        const int status = consoleProcess->WaitFor(60s);
        ASSERT_NE(status, -1) << "SIGTERM behind the chooser did not end the console";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Output();
        consoleProcess.reset();
    }
}

// Names that are not UTF-8 (a zip's, a stick's from another system: any bytes make a name
// here) in the folders LOAD's chooser lists: the chooser opens there, shows them, and a preset
// under such a name is picked from its list and loads the unit.
TEST_F(ConsoleDevicePresetTest, LoadsChooserListsNamesThatAreNotUtf8AndLoadsOne)
{
    window = Start();
    ASSERT_NE(window, 0u) << Output();
    x.Click(window, kDevicePresetMuteX, kDevicePresetMuteY);
    ASSERT_TRUE(WaitUntil(
        [&] {
            uint16_t mutes = 0;
            qcsim_get_state_word(kDevicePresetSerial, 76, &mutes);
            return (mutes & 1u) != 0;
        },
        10s));
    // The console has taken the unit's state back: the mute shows lit.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return NearColour(x.PixelAt(window, kDevicePresetMuteX, kDevicePresetMuteY), kDevicePresetMuteOnColour);
        },
        10s));
    const std::vector<uint16_t> saved = UnitWords(kDevicePresetSerial, kDevicePresetStateWords);
    const fs::path preset = root / "studio.ql4p";
    ASSERT_NO_FATAL_FAILURE(ChooseFile(kDevicePresetSaveX, "Save a whole-unit preset", preset.string()));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(preset); }, 20s)) << Output();

    // The folder the chooser opens in (the last one chosen) and one below it hold such names.
    const fs::path odd = root / "odd";
    fs::create_directories(odd / "\xc3\x28 folder");
    for (const char* name : {"\xe0\xc2=====BEL}.ql4p", "\xc0\xc2=========.ql4p"})
        fs::copy_file(preset, odd / name);
    fs::copy_file(preset, root / "\xed\xa0\x80 surrogate.ql4p");

    x.Click(window, kDevicePresetMuteX, kDevicePresetMuteY);
    ASSERT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) != saved; }, 10s));

    ASSERT_NO_FATAL_FAILURE(ClickEntryOf(kDevicePresetLoadX));
    const char* title = "Load a whole-unit preset";
    Window chooser = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows(title);
            chooser = found.empty() ? 0 : found.front();
            return chooser != 0;
        },
        20s))
        << "no file chooser\n"
        << Output();
    int width = 0;
    int height = 0;
    ASSERT_TRUE(x.Size(chooser, width, height));
    // The folder typed into the name box opens in the list: its parent, then its folder, then
    // its two presets, all three names shown.
    x.Click(chooser, width / 2, height - 62);
    ASSERT_TRUE(x.TypeText(odd.string()));
    x.Key(chooser, "Return");
    ASSERT_TRUE(WaitUntil(
        [&] { return Output().find("Names that are not UTF-8 in " + odd.string() + " (3)") != std::string::npos; },
        10s))
        << Output();
    constexpr int kListTop = 32, kRowHeight = 22;
    x.DoubleClick(chooser, width / 2, kListTop + 2 * kRowHeight + kRowHeight / 2);
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindows(title).empty(); }, 10s)) << "the chooser stays\n" << Output();
    EXPECT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) == saved; }, 30s))
        << "the unit is not as the preset has it\n"
        << Output();
}

// With the desktop's dialog program (zenity), the name it answers is taken as its bytes: a preset
// saved and loaded under a name that is not UTF-8 is that very file, both ways.
TEST_F(ConsoleDevicePresetTest, TheDesktopsDialogHandsBackANameThatIsNotUtf8)
{
    const fs::path answer = root / "zenity.answer";
    const fs::path asked = root / "zenity.args";
    const FakeZenity zenity(root, "printf '%s\\n' \"$@\" >> '" + asked.string() + "'\ncat '" + answer.string() + "'\n");
    const fs::path preset = root / "\xe0\xc2=====BEL}.ql4p";
    std::ofstream(answer, std::ios::binary) << preset.string() << "\n";

    window = Start();
    ASSERT_NE(window, 0u) << Output();
    const std::vector<uint16_t> before = UnitWords(kDevicePresetSerial, kDevicePresetStateWords);
    ASSERT_NO_FATAL_FAILURE(ClickEntryOf(kDevicePresetSaveX));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(preset); }, 20s)) << Output();

    x.Click(window, kDevicePresetMuteX, kDevicePresetMuteY);
    ASSERT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) != before; }, 10s));
    ASSERT_NO_FATAL_FAILURE(ClickEntryOf(kDevicePresetLoadX));
    EXPECT_TRUE(WaitUntil([&] { return UnitWords(kDevicePresetSerial, kDevicePresetStateWords) == before; }, 30s))
        << "the unit is not as the preset has it\n"
        << Output();
    const std::string arguments = ReadText(asked.string());
    for (const char* part : {"--file-selection\n--title=Save a whole-unit preset\n--save\n--confirm-overwrite\n",
                             "--file-selection\n--title=Load a whole-unit preset\n--filename="})
        EXPECT_NE(arguments.find(part), std::string::npos) << part << "\nin\n" << arguments;
}

// Special files where the chooser's start folder is read from (the desktop's user-dirs.dirs,
// the folders the choosers used last): a FIFO without a writer (an open that waits for one) and
// a link to /dev/zero (lines for ever). Each is passed over: the desktop's dialog is asked, from
// the Documents folder, and the console ends on SIGTERM.
TEST_F(ConsoleDevicePresetTest, SpecialFilesWhereTheChooserLooksHoldNothing)
{
    const fs::path asked = root / "zenity.args";
    const FakeZenity zenity(root, "printf '%s\\n' \"$@\" > '" + asked.string() + "'\nexit 1\n");
    fs::create_directories(root / "Documents");
    const fs::path files[] = {root / "config/user-dirs.dirs", root / "state/Tarvel/Quillet Console/chooser-folders"};
    for (const bool fifo : {true, false})
    {
        SCOPED_TRACE(fifo ? "FIFOs" : "links to /dev/zero");
        for (const fs::path& file : files)
        {
            std::error_code gone;
            fs::remove(file, gone);
            fs::create_directories(file.parent_path());
            if (fifo)
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
            else
                fs::create_symlink("/dev/zero", file);
        }
        std::error_code gone;
        fs::remove(asked, gone);
        window = Start();
        ASSERT_NE(window, 0u) << Output();
        ASSERT_NO_FATAL_FAILURE(ClickEntryOf(kDevicePresetSaveX));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ReadText(asked.string()).find("--filename=" + (root / "Documents").string() + "/") !=
                       std::string::npos;
            },
            30s))
            << ReadText(asked.string()) << Output();
        consoleProcess->Signal(SIGTERM);
        EXPECT_EQ(consoleProcess->ExitCode(60s), 0) << Output();
    }
}

// A desktop dialog that holds on does not hold the quit: one that ignores SIGTERM, one whose
// child keeps writing to its output after it ended, one that prints without end (ended once it
// printed too much, before any quit). The console ends on SIGTERM, and the dialog program and
// what it started are gone with it.
TEST_F(ConsoleDevicePresetTest, ADialogProgramThatHoldsOnDoesNotHoldTheQuit)
{
    const fs::path started = root / "zenity.pid";
    const std::string pid = "echo $$ > '" + started.string() + "'\n";
    struct Case
    {
        const char* what;
        std::string body;
        bool endsAlone; // ended by the console before the quit
    };
    const Case cases[] = {
        {"ignores SIGTERM", "trap '' TERM\n" + pid + "while :; do sleep 1; done\n", false},
        {"leaves a writing child",
         "sh -c \"trap '' TERM; " + pid.substr(0, pid.size() - 1) +
             "; while :; do echo x; sleep 0.05; done\" &\nwait\n",
         false},
        {"prints without end", pid + "exec yes /tmp/a-path-printed-for-ever\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code gone;
        fs::remove(started, gone);
        const FakeZenity zenity(root, c.body);
        window = Start();
        ASSERT_NE(window, 0u) << Output();
        ASSERT_NO_FATAL_FAILURE(ClickEntryOf(kDevicePresetSaveX));
        ASSERT_TRUE(WaitUntil([&] { return !ReadText(started.string()).empty(); }, 20s)) << Output();
        const pid_t dialog = static_cast<pid_t>(std::stol(ReadText(started.string())));
        if (c.endsAlone)
        {
            EXPECT_TRUE(WaitUntil([&] { return ::kill(dialog, 0) != 0; }, 30s)) << "the printing dialog runs on";
        }
        consoleProcess->Signal(SIGTERM);
        EXPECT_EQ(consoleProcess->ExitCode(60s), 0) << Output();
        if (::kill(dialog, 0) == 0)
        {
            ADD_FAILURE() << "the dialog program or its child still runs";
            ::kill(dialog, SIGKILL);
        }
    }
}

// The whole-unit choosers as a desktop has them: the window manager's close ends either as a
// cancel, and the save chooser takes a name typed at once, its name field having the focus.
TEST_F(ConsoleDevicePresetTest, TheChoosersCloseAsAskedAndTakeANameTypedAtOnce)
{
    RunWindowManager();
    window = Start();
    ASSERT_NE(window, 0u) << Output();
    Window chooser = 0;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(kDevicePresetSaveX, "Save a whole-unit preset", chooser));
    ASSERT_TRUE(x.TypeText("quick"));
    x.Key(chooser, "Return");
    fs::path saved;
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::error_code ignored;
            for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
                if (entry.path().filename() == "quick.ql4p")
                    saved = entry.path();
            return !saved.empty();
        },
        20s))
        << "the name typed went nowhere\n"
        << Output();
    // A second start raises the window behind the open chooser: the chooser keeps the keys.
    ASSERT_NO_FATAL_FAILURE(OpenChooser(kDevicePresetSaveX, "Save a whole-unit preset", chooser));
    {
        const std::string secondLog = (root / "second.log").string();
        Child second({QC_CONSOLE_PROGRAM}, secondLog);
        ASSERT_EQ(second.WaitFor(30s), 0) << ReadText(secondLog);
    }
    // Answered once the window was raised: the user types at once.
    ASSERT_TRUE(x.TypeText("behind1"));
    x.Key(chooser, "Return");
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::error_code ignored;
            for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
                if (entry.path().filename() == "behind1.ql4p")
                    return true;
            return false;
        },
        20s))
        << "the name typed after the raise went nowhere\n"
        << Output();
    for (const auto& [buttonX, title] : {std::pair<int, const char*>{kDevicePresetLoadX, "Load a whole-unit preset"},
                                         std::pair<int, const char*>{kDevicePresetSaveX, "Save a whole-unit preset"}})
    {
        SCOPED_TRACE(title);
        Window box = 0;
        ASSERT_NO_FATAL_FAILURE(OpenChooser(buttonX, title, box));
        x.AskToClose(box);
        // clang 14 captures no structured binding.
        EXPECT_TRUE(WaitUntil([&, named = title] { return x.FindWindows(named).empty(); }, 20s)) << "the chooser stays";
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
    consoleProcess.reset(); // before its window manager
}
