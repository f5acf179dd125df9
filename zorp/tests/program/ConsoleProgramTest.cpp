// Quillet Console as a user starts it: the real program over the simulator daemon (one QL4
// and one QL1), with temporary XDG folders, watched and driven through the X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>

#include "ConsoleProgramSupport.h"

namespace
{

using namespace ConsoleProgram;
namespace fs = std::filesystem;

constexpr const char* kTitle = "Quillet Console";
constexpr const char* kScenario = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
// Start-up includes the first build of the interface; a loaded CI machine is slow.
constexpr auto kStartLimit = 90s;

class ConsoleProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
        std::string pattern = (fs::temp_directory_path() / "qc-console-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        MakeResourceFolder();
        std::ofstream(root / "scenario.json") << kScenario;
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("QC_SIM_DAEMON", "1", 1);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        daemon = std::make_unique<Child>(
            std::vector<std::string>{QC_QCSIM, "daemon", "--scenario", (root / "scenario.json").string()},
            (root / "daemon.log").string());
        ASSERT_TRUE(daemon->Started());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(root / "run/Tarvel/qcsim"); }, 10s));
    }

    void TearDown() override
    {
        consoles.clear();
        daemon.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The build's resource folder as the console's ProgramData copy, with a logging
    // configuration that writes the start-up lines to standard output.
    void MakeResourceFolder()
    {
        const fs::path resources = root / "data/Tarvel/quillet-console/resources";
        fs::create_directories(resources);
        for (const fs::directory_entry& entry : fs::directory_iterator(QC_RESOURCE_DIR))
        {
            if (entry.path().filename() != "log.conf")
                fs::create_symlink(entry.path(), resources / entry.path().filename());
        }
        std::ofstream(resources / "log.conf") << "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui info\nexit info\n";
        fs::create_directory_symlink(resources.parent_path(), root / "data/Tarvel/Quillet Console");
    }

    Child& StartConsole(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), QC_CONSOLE_PROGRAM);
        const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
        consoles.push_back(std::make_unique<Child>(arguments, output));
        return *consoles.back();
    }

    std::string ConsoleOutput(size_t index = 0) const
    {
        return ReadText((root / ("console" + std::to_string(index) + ".log")).string());
    }

    Window WaitForWindow()
    {
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kStartLimit);
        return window;
    }

    XServer x;
    fs::path root;
    std::unique_ptr<Child> daemon;
    std::vector<std::unique_ptr<Child>> consoles;
};

TEST_F(ConsoleProgramTest, WindowShowsOnceAndASecondStartLeaves)
{
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // Once shown, its size hints say it cannot be resized.
    EXPECT_TRUE(WaitUntil([&] { return x.HasFixedSize(window); }, 10s)) << "the window can be resized";
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    const std::string output = ConsoleOutput();
    EXPECT_LT(output.find("ZORP Window Initialization."), output.find("App Initialise done."));

    // A second start of the same user ends at once, without a window, and leaves the first be.
    Child& second = StartConsole({"--settings"});
    const int status = second.WaitFor(30s);
    ASSERT_NE(status, -1) << "the second console keeps running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the first console ended";
}

TEST_F(ConsoleProgramTest, WithoutDriverTheDialogIsAnsweredAndTheWindowShows)
{
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-such-driver.so").c_str(), 1);
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    // The controller asks first; start-up goes on once the question is answered.
    Window dialog = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> found = x.FindWindows("Quillet Audio Driver files missing");
            dialog = found.empty() ? 0 : found.front();
            return dialog != 0;
        },
        kStartLimit))
        << ConsoleOutput();
    EXPECT_TRUE(x.FindWindows(kTitle).empty()) << "the window shows before the question is answered";
    x.Click(dialog, 200, 200 - 10 - 14); // its only button, "Ok", along the bottom
    ASSERT_NE(WaitForWindow(), 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("Controller initialisation failed"), std::string::npos) << ConsoleOutput();
}

} // namespace
