// The set-up the console's program suites share: a simulator daemon for the suite, and for
// each test a private world (an X server, a user's folders with the console's resources, the
// simulated driver holding the scenario's units), a window manager where a test wants a
// desktop's, the console started as a user starts it and waited for until its window shows a
// given colour at a given place; with the helpers those suites read the unit and the screen
// with. Header only: it names the console test program's paths (QC_CONSOLE_PROGRAM, QC_QCSIM,
// QC_TUSBAUDIO_SIM, QC_RESOURCE_DIR, QC_PROGRAM_RESOURCE_DIR) and the simulator's control
// calls, which that program links.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ProgramSupport.h"
#include "qcsim_control.h"

namespace ProgramSupport
{

using namespace std::chrono_literals;

// The build folder whose bin/ holds the programs, which ctest gives in QC_BINARY_DIR. Without
// it the test fails (its programs then do not start) rather than crashing on a null name.
inline std::filesystem::path BinaryDir()
{
    const char* folder = std::getenv("QC_BINARY_DIR");
    if (folder == nullptr || *folder == '\0')
    {
        ADD_FAILURE() << "QC_BINARY_DIR is not set: run the program tests through ctest";
        return "/nonexistent";
    }
    return folder;
}

// Whether two colours (0xRRGGBB) differ by at most `tolerance` in each channel; a pixel that
// could not be read (negative) is near nothing.
inline bool NearColour(long a, long b, int tolerance = 3)
{
    if (a < 0 || b < 0)
        return false;
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Whether two pictures of one area are the same but for one pixel in fifty.
inline bool SamePicture(const std::vector<long>& a, const std::vector<long>& b)
{
    if (a.empty() || a.size() != b.size())
        return false;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += NearColour(a[i], b[i]) ? 0 : 1;
    return differ * 50 <= a.size();
}

// A state word of a simulated unit; 0 when it cannot be read.
inline uint16_t UnitWord(const char* serial, uint32_t index)
{
    uint16_t value = 0;
    qcsim_get_state_word(serial, index, &value);
    return value;
}

// The unit's first `count` state words.
inline std::vector<uint16_t> UnitWords(const char* serial, uint32_t count)
{
    std::vector<uint16_t> words(count);
    for (uint32_t i = 0; i < count; ++i)
        words[i] = UnitWord(serial, i);
    return words;
}

// The memory writes (class OUT requests 0x22) in the simulator's log from entry `first` on.
inline size_t UnitWritesSince(uint32_t first)
{
    size_t writes = 0;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && entry.request == 0x22 &&
            entry.direction == QCSIM_DIR_OUT)
            ++writes;
    }
    return writes;
}

// The held unit's banner lies in the toolbar's row, left of MENU. At the first window size
// (1000 wide) its button spans x 756 to 906 and y 9 to 39: looked at left of its words, and
// beside it in the gap to the banner's text, where only the banner shows (the button's colour
// alone is too near the toolbar's to tell them apart).
constexpr int kHoldButtonFromRight = 236, kHoldButtonY = 24, kHoldBannerGapFromRight = 248;

class ConsoleProgramFixture : public ::testing::Test
{
protected:
    static constexpr const char* kConsoleTitle = "Quillet Console";

    // The suite's daemon, from its SetUpTestSuite (runFolder: the prefix of its private
    // runtime folder; socket: its path in there) and TearDownTestSuite.
    static void StartSuiteDaemon(const char* runFolder, const std::string& socket = "qcsim")
    {
        daemon = new SimulatorDaemon;
        const std::string why = daemon->Start(QC_QCSIM, MakePrivateFolder(runFolder), socket);
        ASSERT_TRUE(why.empty()) << why;
    }

    // The same at the simulated driver's default place (runtime/Tarvel/qcsim), where the
    // programs the test starts without naming a daemon find it, the agent among them.
    static void StartSuiteDaemonAsDefault(const char* runFolder)
    {
        daemon = new SimulatorDaemon;
        const std::string why = daemon->StartAsDefault(QC_QCSIM, MakePrivateFolder(runFolder));
        ASSERT_TRUE(why.empty()) << why;
    }

    static void StopSuiteDaemon()
    {
        delete daemon;
        daemon = nullptr;
    }

    // The test's folder, named prefix-XXXXXX, with a user's folders in it (HOME and the XDG
    // homes), on the X server of $DISPLAY.
    void SetUpUserWorld(const char* prefix)
    {
        ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
        root = MakePrivateFolder(prefix);
        ASSERT_FALSE(root.empty());
        UseUserFolders(root);
    }

    // The test's world in a private folder named prefix-XXXXXX: the console's resources with
    // this log configuration, the user's folders, the simulated driver and the scenario's units.
    void SetUpConsoleWorld(const char* prefix, const std::string& logConfiguration, const char* scenario)
    {
        ASSERT_NE(daemon, nullptr);
        ASSERT_NO_FATAL_FAILURE(SetUpUserWorld(prefix));
        LinkConsoleResources(root, {QC_PROGRAM_RESOURCE_DIR, QC_RESOURCE_DIR}, logConfiguration);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(scenario), QCSIM_OK) << qcsim_last_error();
    }

    // Openbox on the test's display, as on a user's desktop, until the test ends (after the
    // console); its log is openbox.log in the test's folder.
    void RunWindowManager()
    {
        const std::string log = (root / "openbox.log").string();
        windowManager = StartWindowManager(log);
        ASSERT_NE(windowManager, nullptr) << "no window manager\n" << ReadText(log);
    }

    // The console ends first (a crash on its way out fails the test), then the folder goes.
    void TearDown() override
    {
        consoleProcess.reset();
        windowManager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string Output() const { return ReadText((root / "console.log").string()); }

    // The first window of this title once one shows; 0 when none does within the limit.
    Window WaitForTitledWindow(const std::string& title, std::chrono::milliseconds limit)
    {
        Window found = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> windows = x.FindWindows(title);
                found = windows.empty() ? 0 : windows.front();
                return found != 0;
            },
            limit);
        return found;
    }

    // Starts the console with these arguments, logging into console.log, and waits for its
    // window: the window, or 0 when it did not come within the limit. A console already
    // running is ended first.
    Window OpenConsole(const std::vector<std::string>& arguments = {}, std::chrono::seconds limit = 90s)
    {
        consoleProcess.reset();
        std::vector<std::string> command{QC_CONSOLE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        consoleProcess = std::make_unique<Child>(command, (root / "console.log").string());
        return WaitForTitledWindow(kConsoleTitle, limit);
    }

    // Whether the unit's interface is whole: the mix pages it left hidden at its build, built
    // after its first frame, are there (a slow machine's first input could otherwise come
    // while they are made).
    bool InterfaceWhole() const
    {
        const std::string output = Output();
        const size_t waiting = output.rfind("Hidden mix pages wait for the first frame.");
        return waiting == std::string::npos || output.find("Hidden mix pages built.", waiting) != std::string::npos;
    }

    // The same, and then waits until the window shows `colour` at (atX, atY), which says the
    // unit's interface is drawn, and until that interface is whole: the window, or 0 when one
    // of them did not come within the limit.
    Window StartConsole(int atX, int atY, long colour, const std::vector<std::string>& arguments = {},
                        std::chrono::seconds limit = 90s)
    {
        const Window found = OpenConsole(arguments, limit);
        if (found == 0 || !WaitUntil([&] { return NearColour(x.PixelAt(found, atX, atY), colour); }, limit) ||
            !WaitUntil([&] { return InterfaceWhole(); }, limit))
            return 0;
        return found;
    }

    static inline SimulatorDaemon* daemon = nullptr;
    XServer x;
    std::filesystem::path root;
    // The console StartConsole started.
    std::unique_ptr<Child> consoleProcess;
    // The window manager RunWindowManager started.
    std::unique_ptr<Child> windowManager;
};

} // namespace ProgramSupport
