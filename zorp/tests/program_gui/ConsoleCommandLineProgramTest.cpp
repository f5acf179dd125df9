// The console's command line for scripts, as a desktop shortcut runs it: against the simulated
// units with no console running (the program opens the unit itself), with a console running
// (the command goes through its message server, and the window shows the change), and with
// the agent holding the message server; and its errors, each with its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "ConsoleProgramFixture.h"
#include "MallocChecks.h"

extern char** environ;

namespace
{

using namespace ProgramSupport;
namespace fs = std::filesystem;

constexpr const char* kCliTitle = "Quillet Console";
constexpr const char* kCliQl4 = "QL4X240117";
constexpr const char* kCliQl1 = "QL1X240001";
constexpr auto kCliLimit = 90s;

// The main mix's mute word of the QL4: a bit per channel.
constexpr uint32_t kMainMuteWord = 76;
// Window pixels at the first size: the first strip's mute, off and on.
constexpr int kCliMuteX = 278, kCliMuteY = 314;
constexpr long kCliButtonColour = 0x2A2E35;
constexpr long kCliMuteOnColour = 0xE04848;

const std::string kCliOneQl4 = R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})";

uint16_t CliWord(uint32_t index)
{
    return UnitWord(kCliQl4, index);
}

struct CliRun
{
    int code = -1; // the exit status; -1 when it did not end in time or was killed
    std::string out;
    std::string err;
};

class ConsoleCommandLineTest : public ConsoleProgramFixture
{
protected:
    static void SetUpTestSuite() { StartSuiteDaemon("qc-cli-run"); }
    static void TearDownTestSuite() { StopSuiteDaemon(); }

    void SetUp() override
    {
        SetUpConsoleWorld("qc-cli", "LogInRelease 1\nLogOutputColors 0\ninit notice\n", kCliOneQl4.c_str());
    }

    void TearDown() override
    {
        consoleProcess.reset();
        agent.reset();
        // A killed server leaves its socket behind: the next test must not take it for a live one.
        std::error_code ignored;
        fs::remove(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer", ignored);
        ConsoleProgramFixture::TearDown();
    }

    // Runs the console with these arguments and waits for it to end.
    CliRun Run(const std::vector<std::string>& arguments) { return RunProgram(QC_CONSOLE_PROGRAM, arguments); }

    // Runs a program with these arguments, on the display or with none, and waits for it.
    CliRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, bool display = true)
    {
        std::vector<std::string> line{program};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const std::string outFile = (root / "cli.out").string();
        const std::string errFile = (root / "cli.err").string();
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (display || std::string(*entry).rfind("DISPLAY=", 0) != 0)
                environment.push_back(*entry);
        environment.push_back(nullptr);
        CliRun run;
        {
            // A run that ends by a fault fails the test; one that outlasts the limit is ended.
            Child::Options files;
            files.output = outFile;
            files.errors = errFile;
            files.truncate = true;
            files.environment = environment.data();
            Child child(line, files);
            if (!child.Started())
                return run;
            run.code = child.ExitCode(kCliLimit);
        }
        run.out = ReadText(outFile);
        run.err = WithoutJuceBanner(ReadText(errFile));
        return run;
    }

    // Starts the console and waits until the main mix is drawn and its message server is up
    // (its socket is there).
    Window StartConsole(const std::vector<std::string>& arguments = {})
    {
        const Window window = ConsoleProgramFixture::StartConsole(kCliMuteX, kCliMuteY, kCliButtonColour, arguments);
        if (window == 0 || !WaitUntil([&] { return fs::exists(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer"); }, 20s))
            return 0;
        return window;
    }

    std::unique_ptr<Child> agent;
};

} // namespace

// No console runs: the program opens the unit itself for each command and closes it again;
// a toggled mute reaches the unit, and the next command reads it back from the unit.
TEST_F(ConsoleCommandLineTest, WithoutAConsoleTheProgramOpensTheUnitItself)
{
    CliRun run = Run({"--list"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "QL4 QL4X240117\n");
    EXPECT_EQ(run.err, "");

    run = Run({"--list-params"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\nMainMixChanMute_0\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nMixer 1 Channel 0 Level\n"), std::string::npos);

    ASSERT_EQ(CliWord(kMainMuteWord) & 1u, 0u);
    const uint32_t mark = qcsim_log_count();
    run = Run({"--toggle", "MainMixChanMute_0", "--serial", kCliQl4});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "MainMixChanMute_0=On\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 1u, 1u) << "the mute did not reach the unit";
    EXPECT_GE(UnitWritesSince(mark), 1u) << "no write on the wire";

    run = Run({"--get", "MainMixChanMute_0"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "MainMixChanMute_0=On\n");

    run = Run({"--set", "Mixer 1 Channel 0 Level=-6"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=-6\n");
    run = Run({"--get", "Mixer 1 Channel 0 Level"});
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=-6\n") << run.err;
}

// Many reads and writes in one command open the unit once, not once per parameter (each opening
// reads the whole unit): a script's thousand values answer in the time of one opening.
TEST_F(ConsoleCommandLineTest, ManyParametersInOneCommandOpenTheUnitOnce)
{
    std::vector<std::string> arguments;
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        const std::string name = i % 2 == 0 ? "MainMixChanMute_0" : "Mixer 1 Channel 0 Level";
        arguments.insert(arguments.end(), {"--get", name});
        expected += name + (i % 2 == 0 ? "=Off\n" : "=0\n");
    }
    const uint32_t mark = qcsim_log_count();
    CliRun run = Run(arguments);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    const auto openedSince = [](uint32_t from) {
        unsigned count = 0;
        qcsim_log_entry entry{};
        for (uint32_t i = from, iEnd = qcsim_log_count(); i < iEnd; ++i)
            if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.call) == "OpenDeviceByIndex")
                ++count;
        return count;
    };
    const unsigned many = openedSince(mark);
    const uint32_t single = qcsim_log_count();
    ASSERT_EQ(Run({"--get", "MainMixChanMute_0"}).code, 0);
    const unsigned one = openedSince(single);
    EXPECT_EQ(many, one) << "the openings of 300 reads against those of one";

    const uint32_t before = qcsim_log_count();
    run = Run({"--set", "Mixer 1 Channel 0 Level=-6", "--set", "MainMixChanMute_0=On"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=-6\nMainMixChanMute_0=On\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 1u, 1u) << "the mute did not reach the unit";
    EXPECT_EQ(openedSince(before), one) << "two changes against one read";
}

// A whole-unit preset saved and loaded from the command line puts the unit back.
TEST_F(ConsoleCommandLineTest, APresetSavedAndLoadedPutsTheUnitBack)
{
    const std::string preset = (root / "studio.ql4p").string();
    // IN 2 named by the user: the name goes beside the preset, as from the window.
    const fs::path names = root / "config/Tarvel/Quillet Console/channels";
    fs::create_directories(names);
    std::ofstream(names / (std::string(kCliQl4) + ".json")) << R"({"version": 1, "names": {"in2": "Kick"}})";
    ASSERT_EQ(Run({"--set", "MainMixChanMute_1=On"}).code, 0);
    CliRun run = Run({"--preset-save", preset});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "saved " + preset + "\n");
    ASSERT_TRUE(fs::is_regular_file(preset));
    EXPECT_NE(ReadText((root / "studio.names.json").string()).find("\"Kick\""), std::string::npos);

    ASSERT_EQ(Run({"--set", "MainMixChanMute_1=Off"}).code, 0);
    ASSERT_EQ(CliWord(kMainMuteWord) & 2u, 0u);
    run = Run({"--preset-load", preset});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "loaded " + preset + "\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 2u, 2u) << "the preset's mute is not on the unit";
}

// With the console running the command goes to it: this command line cannot open the unit
// (its driver library is missing), so only the console can have carried it out; the
// console's window shows the mute on.
// With two units plugged, a command that names none goes to the unit the console shows.
TEST_F(ConsoleCommandLineTest, WithTheConsoleRunningTheCommandGoesToIt)
{
    ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"},
        {"model": "QL4", "serial": "QL4X240117"}]})"),
              QCSIM_OK);
    const Window window = StartConsole({"--serial", kCliQl4});
    ASSERT_NE(window, 0u) << ReadText((root / "console.log").string());

    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    const uint32_t mark = qcsim_log_count();
    CliRun run = Run({"--toggle", "MainMixChanMute_0"});
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "MainMixChanMute_0=On\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 1u, 1u);
    EXPECT_GE(UnitWritesSince(mark), 1u);
    EXPECT_TRUE(WaitUntil([&] { return NearColour(x.PixelAt(window, kCliMuteX, kCliMuteY), kCliMuteOnColour); }, 10s))
        << "the window does not show the mute";

    // The console answers the errors too.
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    run = Run({"--get", "NoSuchParameter"});
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    EXPECT_EQ(run.code, 5) << run.err;
    EXPECT_NE(run.err.find("no parameter NoSuchParameter"), std::string::npos) << run.err;
}

// The agent holds the message server (it started first) and opens no unit's parameters: the
// command line is told so and opens the unit itself.
TEST_F(ConsoleCommandLineTest, WithTheAgentHoldingTheServerTheCommandStillRuns)
{
    setenv("QC_AGENT_START_DELAY_MS", "0", 1);
    const fs::path agentProgram = BinaryDir() / "bin/quillet-console-agent";
    agent = std::make_unique<Child>(std::vector<std::string>{agentProgram.string()}, (root / "agent.log").string());
    unsetenv("QC_AGENT_START_DELAY_MS");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer"); }, 30s))
        << ReadText((root / "agent.log").string());

    const uint32_t mark = qcsim_log_count();
    const CliRun run = Run({"--toggle", "MainMixChanMute_0"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "MainMixChanMute_0=On\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 1u, 1u);
    EXPECT_GE(UnitWritesSince(mark), 1u);
}

// The units change while the agent runs (the simulator's world replaced by another): the unit
// that arrived is found by the next commands, and one naming the unit that left is told its
// serial is unknown.
TEST_F(ConsoleCommandLineTest, AUnitThatLeftBesideTheAgentIsUnknownToTheNextCommand)
{
    setenv("QC_AGENT_START_DELAY_MS", "0", 1);
    const fs::path agentProgram = BinaryDir() / "bin/quillet-console-agent";
    agent = std::make_unique<Child>(std::vector<std::string>{agentProgram.string()}, (root / "agent.log").string());
    unsetenv("QC_AGENT_START_DELAY_MS");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer"); }, 30s))
        << ReadText((root / "agent.log").string());
    CliRun run = Run({"--serial", "QL4X240117", "--get", "MainMixChanMute_0"});
    ASSERT_EQ(run.code, 0) << run.err;

    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})"), QCSIM_OK)
        << qcsim_last_error();
    // The unit that arrived is known once the agent heard of it (after the one that left).
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Run({"--serial", "QL1X240001", "--list-params"}).code == 0;
        },
        30s))
        << Run({"--serial", "QL1X240001", "--list-params"}).err;
    run = Run({"--serial", "QL4X240117", "--get", "MainMixChanMute_0"});
    EXPECT_EQ(run.code, 3) << run.out << run.err << ReadText((root / "agent.log").string());
    EXPECT_EQ(agent->WaitFor(0ms), -1) << "the agent ended\n" << ReadText((root / "agent.log").string());
}

// Every error has its exit status and a line on stderr that names it; nothing on stdout.
TEST_F(ConsoleCommandLineTest, ErrorsAreNamedWithTheirExitStatus)
{
    const std::string noUnits = R"({"devices": []})";
    const std::string twoUnits =
        R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}, {"model": "QL1", "serial": "QL1X240001"}]})";
    struct Case
    {
        std::vector<std::string> arguments;
        const std::string* scenario;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {{"--get"}, &kCliOneQl4, 2, "--get needs a parameter name"},
        {{"--set", "MainMixChanMute_0"}, &kCliOneQl4, 2, "--set needs NAME=VALUE"},
        {{"--list", "--list-params"}, &kCliOneQl4, 2, "one command at a time"},
        {{"--list", "--volume"}, &kCliOneQl4, 2, "unknown argument: --volume"},
        {{"--get", "NoSuchParameter"}, &kCliOneQl4, 5, "the unit has no parameter NoSuchParameter"},
        {{"--get", "BASE_Device Selection"}, &kCliOneQl4, 5, "no parameter BASE_Device Selection"},
        {{"--set", "MainMixChanMute_0=Maybe"}, &kCliOneQl4, 6, "expected Off, On"},
        {{"--set", "Mixer 1 Channel 0 Level=20"}, &kCliOneQl4, 6, "expected a number from -60 to 6 dB"},
        {{"--set", "Mixer 1 Channel 0 Level=loud"}, &kCliOneQl4, 6, "bad value loud"},
        {{"--toggle", "Mixer 1 Channel 0 Level"}, &kCliOneQl4, 6, "is not a switch"},
        // A bare number among number items is a value, never an item's position.
        {{"--set", "Buffer Size=3"}, &kCliOneQl4, 6, "bad value 3 for Buffer Size: expected 8, 16, 32, 64, 128"},
        {{"--set", "Sample Rate=5"}, &kCliOneQl4, 6, "bad value 5 for Sample Rate: expected 44100, 48000, 88200"},
        {{"--set", "Buffer Size=#99"}, &kCliOneQl4, 6, "bad value #99 for Buffer Size"},
        {{"--set", "SetCurrentAsioDevice=Off"}, &kCliOneQl4, 6, "SetCurrentAsioDevice cannot be set Off"},
        {{"--set", "Firmware Upgrade=0"}, &kCliOneQl4, 6, "Firmware Upgrade cannot be changed"},
        {{"--set", "Firmware Version=9.9.9"}, &kCliOneQl4, 6, "Firmware Version cannot be changed"},
        {{"--set", "MainMixChanLevelLeft_0=-6"},
         &kCliOneQl4,
         6,
         "MainMixChanLevelLeft_0 is read from the unit and cannot be changed"},
        {{"--preset-load", "/nonexistent/studio.ql4p"}, &kCliOneQl4, 1, "no preset file /nonexistent/studio.ql4p"},
        // What is there instead is said as it is.
        {{"--preset-load", "/"}, &kCliOneQl4, 1, "/ is a folder, not a preset file"},
        {{"--preset-load", "/dev/null"}, &kCliOneQl4, 1, "/dev/null is not a regular file"},
        // A save that fails says why, as the file system does.
        {{"--preset-save", "/nonexistent/studio.ql4p"},
         &kCliOneQl4,
         1,
         "Fail to export preset to file. /nonexistent/studio.ql4p: No such file or directory"},
        {{"--get", "MainMixChanMute_0", "--serial", "QL4X999999"}, &kCliOneQl4, 3, "no unit with serial QL4X999999"},
        {{"--list"}, &noUnits, 3, "no unit is connected"},
        {{"--serial"}, &kCliOneQl4, 2, "--serial needs a serial"},
        {{"--get=NoSuchParameter"}, &kCliOneQl4, 5, "the unit has no parameter NoSuchParameter"},
        {{"--get", "MainMixChanMute_0"}, &twoUnits, 4, "2 units are connected (QL4X240117, QL1X240001)"},
        // Several changes are all or none: a later one that does not fit stops the first too.
        {{"--set", "MainMixChanMute_0=On", "--set", "Mixer 1 Channel 0 Level=20"},
         &kCliOneQl4,
         6,
         "expected a number from -60 to 6 dB; nothing carried out"},
        {{"--set", "MainMixChanMute_0=On", "--set", "NoSuchParameter=1"},
         &kCliOneQl4,
         5,
         "no parameter NoSuchParameter (see --list-params); nothing carried out"},
        // Several reads likewise: a bad name among them prints none of the good ones.
        {{"--get", "MainMixChanMute_0", "--get", "NoSuchParameter"},
         &kCliOneQl4,
         5,
         "no parameter NoSuchParameter (see --list-params); nothing carried out"},
    };
    for (const Case& entry : cases)
    {
        std::string line;
        for (const std::string& argument : entry.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        ASSERT_EQ(qcsim_reset(entry.scenario->c_str()), QCSIM_OK) << qcsim_last_error();
        const uint16_t mutes = CliWord(kMainMuteWord);
        const CliRun run = Run(entry.arguments);
        EXPECT_EQ(run.code, entry.code) << run.err;
        EXPECT_NE(run.err.find(entry.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(CliWord(kMainMuteWord), mutes) << "a mute was written";
    }

    // With two units, --serial chooses.
    ASSERT_EQ(qcsim_reset(twoUnits.c_str()), QCSIM_OK);
    CliRun run = Run({"--list"});
    EXPECT_EQ(run.out, "QL4 QL4X240117\nQL1 QL1X240001\n") << run.err;
    run = Run({"--get", "IsInit", "--serial", kCliQl1});
    EXPECT_EQ(run.code, 0) << run.err;
    // Joined to their options, as GNU tools take them.
    run = Run({"--get=IsInit", "--serial=" + std::string(kCliQl1)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "IsInit=1\n") << run.err;
}

// Each program answers --help and --version (and their short forms) with exit 0 and refuses a
// word it does not know, with or without a display and whether or not a console runs.
TEST_F(ConsoleCommandLineTest, ProgramsAnswerHelpAndVersionAndRefuseUnknownWords)
{
    const std::string bin = (BinaryDir() / "bin").string();
    const std::string agentProgram = bin + "/quillet-console-agent";
    const std::string updaterProgram = bin + "/quillet-updater";
    const std::string simulatorProgram = bin + "/qcsim";
    struct Case
    {
        std::string program;
        std::vector<std::string> arguments;
        int code;
        const char* out; // expected at the start of stdout
        const char* err; // expected within stderr
    };
    const Case cases[] = {
        {QC_CONSOLE_PROGRAM, {"--help"}, 0, "usage: quillet-console", ""},
        {QC_CONSOLE_PROGRAM, {"-h"}, 0, "usage: quillet-console", ""},
        {QC_CONSOLE_PROGRAM, {"--version"}, 0, "quillet-console 1.", ""},
        {QC_CONSOLE_PROGRAM, {"-V"}, 0, "quillet-console 1.", ""},
        {QC_CONSOLE_PROGRAM, {"--serial", kCliQl4, "--hepl"}, 2, "", "unknown option: --hepl"},
        {QC_CONSOLE_PROGRAM, {"settings"}, 2, "", "unknown option: settings"},
        {agentProgram, {"--help"}, 0, "usage: quillet-console-agent", ""},
        {agentProgram, {"-V"}, 0, "quillet-console-agent 1.", ""},
        {agentProgram, {"--now"}, 2, "", "unknown option: --now"},
        {updaterProgram, {"--help"}, 0, "Usage: quillet-updater --product-sku", ""},
        {updaterProgram, {"--version"}, 0, "quillet-updater 1.", ""},
        {simulatorProgram, {"--help"}, 0, "usage: qcsim", ""},
        {simulatorProgram, {"-h"}, 0, "usage: qcsim", ""},
        {simulatorProgram, {"--version"}, 0, "qcsim 1.", ""},
        {simulatorProgram, {"-V"}, 0, "qcsim 1.", ""},
        {simulatorProgram, {"--hepl"}, 2, "", "qcsim: unknown option: --hepl\nusage: qcsim"},
        {simulatorProgram, {"lsit"}, 2, "", "qcsim: unknown command: lsit\nusage: qcsim"},
        {simulatorProgram, {"daemon", "--scenaro"}, 2, "", "qcsim: unknown option: --scenaro\nusage: qcsim"},
    };
    // --version gives the build time too, the same for each program of the build.
    std::set<std::string> buildTimes;
    for (const auto& [program, name] :
         {std::pair{std::string(QC_CONSOLE_PROGRAM), "quillet-console"},
          std::pair{agentProgram, "quillet-console-agent"}, std::pair{updaterProgram, "quillet-updater"},
          std::pair{simulatorProgram, "qcsim"}})
    {
        const CliRun run = RunProgram(program, {"--version"}, false);
        std::smatch match;
        EXPECT_TRUE(
            std::regex_match(run.out, match,
                             std::regex(std::string(name) + " [0-9]+[.][0-9]+[.][0-9]+[.][0-9]+ [(]built "
                                                            "([A-Z][a-z]{2} [0-9]{2} [0-9]{4}-[0-9:]{8}) UTC[)]\n")))
            << run.out;
        if (match.size() == 2)
            buildTimes.insert(match[1]);
    }
    EXPECT_EQ(buildTimes.size(), 1u);
    for (const bool consoleRuns : {false, true})
    {
        if (consoleRuns)
        {
            ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
        }
        for (const bool display : {true, false})
        {
            for (const Case& entry : cases)
            {
                std::string line = fs::path(entry.program).filename().string();
                for (const std::string& argument : entry.arguments)
                    line += " " + argument;
                SCOPED_TRACE(line + (display ? "" : " (no display)") + (consoleRuns ? " (a console runs)" : ""));
                const CliRun run = RunProgram(entry.program, entry.arguments, display);
                EXPECT_EQ(run.code, entry.code) << run.out << run.err;
                EXPECT_EQ(run.out.rfind(entry.out, 0), 0u) << run.out;
                EXPECT_NE(run.err.find(entry.err), std::string::npos) << run.err;
            }
        }
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}

// A serial as a user may type it, in bytes that are not UTF-8, reaches the window with the
// replacement character for what is not (the log says no such unit is connected), nothing
// written past a block:
// the console opens, and ends on SIGTERM under glibc's heap checks.
TEST_F(ConsoleCommandLineTest, ASerialThatIsNotUtf8IsTakenCheckedAndTheConsoleEndsCleanly)
{
    const MallocChecks checks;
    // JUCE counts "\xe0\xc2" as the string's end, then copies every byte: long enough to pass the
    // slack of the block.
    const std::string malformed = "\xe0\xc2" + std::string(48, 'A') + "\xff\xfe\xf0\x9f";
    ASSERT_NE(OpenConsole({"--serial", malformed}), 0u) << Output();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Output().find("No unit of this program with serial \xEF\xBF\xBD\xEF\xBF\xBD" + std::string(48, 'A') +
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD is connected") != std::string::npos;
        },
        30s))
        << Output();
    consoleProcess->Signal(SIGTERM);
    EXPECT_EQ(consoleProcess->ExitCode(60s), 0) << Output();
}

// Special files where the console reads its small configuration files at its start: a FIFO
// without a writer (an open that waits for one) and a link to /dev/zero (lines for ever). Each
// is passed over: the console shows the unit, answers a command and ends on SIGTERM.
TEST_F(ConsoleCommandLineTest, SpecialFilesWhereConfigurationBelongsHoldNothing)
{
    const fs::path files[] = {root / "config/user-dirs.dirs",
                              root / "config/Tarvel/Quillet Console/enable_presets.conf",
                              root / "config/Tarvel/registry.json"};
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
        std::error_code ignored;
        fs::remove(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer", ignored);
        ASSERT_NE(StartConsole({"--serial", kCliQl4}), 0u) << Output();
        // Not opened by the command's own process: only the console can answer.
        setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
        const CliRun run = Run({"--get", "MainMixChanMute_0"});
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "MainMixChanMute_0=Off\n");
        consoleProcess->Signal(SIGTERM);
        EXPECT_EQ(consoleProcess->ExitCode(60s), 0) << Output();
    }
}

// A second start brings the running console forward from the task bar and shows the unit
// it names, instead of ending without a word.
TEST_F(ConsoleCommandLineTest, ASecondStartBringsTheWindowForwardWithTheUnitNamed)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK);
    // Iconified is the window manager's state of a window.
    const std::unique_ptr<Child> manager = StartWindowManager((root / "openbox.log").string());
    ASSERT_NE(manager, nullptr) << ReadText((root / "openbox.log").string());
    const Window window = StartConsole({"--serial", kCliQl4});
    ASSERT_NE(window, 0u) << ReadText((root / "console.log").string());

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto viewable = [&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            XIconifyWindow(display, window, DefaultScreen(display));
            XSync(display, False);
            return WaitUntil([&] { return !viewable(); }, 5s);
        },
        60s))
        << "not iconified";

    const uint32_t mark = qcsim_log_count();
    const CliRun run = Run({"--serial", kCliQl1});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(WaitUntil(viewable, 20s)) << "the window stays iconified";
    // The QL1 is the unit shown: the console reads its state.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (uint32_t i = mark, iEnd = qcsim_log_count(); i < iEnd; ++i)
            {
                qcsim_log_entry entry{};
                if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && std::string(entry.serial) == kCliQl1 &&
                    entry.direction == QCSIM_DIR_IN)
                    return true;
            }
            return false;
        },
        20s))
        << "the QL1 is not shown";
    // Still one window.
    EXPECT_EQ(x.FindWindows(kCliTitle).size(), 1u);
    XCloseDisplay(display);
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
    consoleProcess.reset(); // before its window manager
}

namespace
{

// Another program's window, as a GTK program's is: each key typed into it stamps its
// _NET_WM_USER_TIME with the key's time, so that a window manager that prevents focus stealing
// knows when the user last used it.
class CliOtherProgram
{
public:
    CliOtherProgram()
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 400, 300, 0, 0, 0xFFFFFF);
        XStoreName(display, window, "Another Program");
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(display, window, &hints);
        XSelectInput(display, window, KeyPressMask);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~CliOtherProgram()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    CliOtherProgram(const CliOtherProgram&) = delete;
    CliOtherProgram& operator=(const CliOtherProgram&) = delete;

    // The keys it has had so far, each stamped as its user time.
    int TakeKeys()
    {
        XSync(display, False);
        XEvent event{};
        while (XCheckTypedWindowEvent(display, window, KeyPress, &event))
        {
            const long time = lastKey = static_cast<long>(event.xkey.time);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&time), 1);
            ++keys;
        }
        XSync(display, False);
        return keys;
    }

    // Stamps its user time so much later than its last key's.
    void StampLater(long milliseconds)
    {
        const long time = lastKey + milliseconds;
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&time), 1);
        XSync(display, False);
    }

    Display* display = nullptr;
    Window window = 0;

private:
    int keys = 0;
    long lastKey = 0;
};

// The root's _NET_ACTIVE_WINDOW: the window the window manager made active.
Window CliActiveWindow(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return active;
}

} // namespace

// Under xfwm4 preventing focus stealing, a second start makes the running console the active
// window: its window mapped long before, and the user had just typed into another program's
// window, whose user time is far later than anything of the console's.
TEST_F(ConsoleCommandLineTest, UnderXfwm4ASecondStartMakesTheConsoleTheActiveWindow)
{
    for (const char* program : {"/usr/bin/xfwm4", "/usr/bin/dbus-run-session", "/usr/bin/xfconf-query"})
        if (!fs::exists(program))
            GTEST_SKIP() << "needs xfwm4, dbus and xfconf (scripts/setup installs them)";
    // xfwm4 reads its settings over the session's bus (with no accessibility bus); its own
    // process id is kept to end it, after which its bus ends too.
    const std::string managerLog = (root / "xfwm4.log").string();
    const fs::path managerPid = root / "xfwm4.pid";
    Child manager({"/usr/bin/env", "NO_AT_BRIDGE=1", "/usr/bin/dbus-run-session", "/bin/sh", "-c",
                   "xfconf-query -c xfwm4 -p /general/prevent_focus_stealing -n -t bool -s true && echo $$ > " +
                       managerPid.string() + " && exec xfwm4 --compositor=off --sm-client-disable"},
                  managerLog);
    // Ends xfwm4 (its bus then ends by itself): at the test's end, or sooner where it stops.
    struct EndManager
    {
        const fs::path& pidFile;
        void End() const
        {
            const pid_t xfwm4 = static_cast<pid_t>(std::atol(ReadText(pidFile.string()).c_str()));
            if (xfwm4 > 0)
                kill(xfwm4, SIGTERM);
        }
        ~EndManager() { End(); }
    } endManager{managerPid};
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(managerPid) && WindowManagerRuns(); }, 30s)) << ReadText(managerLog);
    const Window window = StartConsole();
    ASSERT_NE(window, 0u) << ReadText((root / "console.log").string());

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto viewable = [&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    // The console minimised, or only covered by the other program's window; that program's user
    // time as its keys stamped it, or far later (a program that stamps it from a clock of its
    // own).
    for (const bool minimised : {true, false})
        for (const long later : {0L, 600000L})
        {
            SCOPED_TRACE(std::string(minimised ? "minimised" : "covered") + ", user time later by " +
                         std::to_string(later));
            if (minimised)
            {
                ASSERT_TRUE(WaitUntil(
                    [&] {
                        XIconifyWindow(display, window, DefaultScreen(display));
                        XSync(display, False);
                        return WaitUntil([&] { return !viewable(); }, 5s);
                    },
                    60s))
                    << "not iconified";
            }
            CliOtherProgram other;
            ASSERT_NE(other.window, 0u);
            // The other program active, as a click on it makes it, and typed into.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = other.window;
                    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = 2;
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(display, DefaultRootWindow(display), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event);
                    XSync(display, False);
                    return WaitUntil(
                        [&] { return CliActiveWindow(display) == other.window && x.HasFocus(other.window); }, 2s);
                },
                30s))
                << "the other window is not active: " << CliActiveWindow(display) << "\n"
                << ReadText(managerLog);
            ASSERT_TRUE(x.TypeText("notes"));
            ASSERT_TRUE(WaitUntil([&] { return other.TakeKeys() >= 5; }, 20s)) << other.TakeKeys() << " keys";
            if (later > 0)
                other.StampLater(later);

            const CliRun run = Run({});
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(WaitUntil(viewable, 20s)) << "the window stays minimised";
            EXPECT_TRUE(WaitUntil([&] { return CliActiveWindow(display) == window && x.HasFocus(window); }, 20s))
                << "active " << CliActiveWindow(display) << ", focus " << x.FocusedWindow() << ", console " << window
                << ", other " << other.window << "\n"
                << ReadText((root / "console.log").string()) << "---- xfwm4\n"
                << ReadText(managerLog);
        }
    XCloseDisplay(display);
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
    consoleProcess.reset(); // before its window manager
    endManager.End();
    EXPECT_EQ(manager.ExitCode(30s), 0) << ReadText(managerLog);
}

namespace
{

// The preset file's value line of a name set to value.
std::string CliWithValue(std::string preset, const std::string& name, const std::string& value)
{
    const size_t at = preset.find("\n" + name + "\n");
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + name.size() + 2;
    preset.replace(start, preset.find('\n', start) - start, value);
    return preset;
}

} // namespace

// Another model's whole-unit preset, by its extension or renamed, is refused in words, and
// nothing reaches the unit.
TEST_F(ConsoleCommandLineTest, AnotherModelsPresetIsRefusedInWords)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},)"
                          R"( {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK);
    const std::string small = (root / "small.ql1p").string();
    CliRun run = Run({"--preset-save", small, "--serial", kCliQl1});
    ASSERT_EQ(run.code, 0) << run.err;
    fs::copy_file(small, root / "renamed.ql4p");
    const struct
    {
        std::string file;
        const char* said;
    } cases[] = {
        {small, "a .ql1p preset is another model's: this unit takes .ql4p presets"},
        {(root / "renamed.ql4p").string(), "the preset is another model's: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const uint32_t mark = qcsim_log_count();
        run = Run({"--preset-load", c.file, "--serial", kCliQl4});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(UnitWritesSince(mark), 0u) << "the refused preset reached the unit";
    }
    // Nor is one saved under another model's extension: the unit that saved it would refuse it.
    const fs::path misnamed = root / "studio.ql1p";
    run = Run({"--preset-save", misnamed.string(), "--serial", kCliQl4});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(
        run.err.find("the preset was not saved: a .ql1p preset is another model's: this unit takes .ql4p presets"),
        std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(misnamed));
    EXPECT_FALSE(fs::exists(root / "studio.names.json"));
}

// A preset far larger than any unit's is refused at once in words, and one of a single pair
// repeated many thousand times is loaded as that one pair, each with a final answer; the
// command after them is served. With a console serving them and without one.
TEST_F(ConsoleCommandLineTest, AnOversizedOrRepeatedPresetGetsAFinalAnswerAndTheNextCommandIsServed)
{
    const std::string saved = (root / "saved.ql4p").string();
    ASSERT_EQ(Run({"--preset-save", saved}).code, 0);
    // The first pair of the saved preset, as the unit holds it.
    const std::string text = ReadText(saved);
    const size_t nameEnd = text.find('\n', text.find('\n') + 1);
    const std::string name = text.substr(text.find('\n') + 1, nameEnd - text.find('\n') - 1);
    ASSERT_FALSE(name.empty()) << text;
    const std::string pair = name + "\n" + text.substr(nameEnd + 1, text.find('\n', nameEnd + 1) - nameEnd - 1) + "\n";
    const auto repeated = [&](const char* file, size_t times) {
        std::string content = "PresetVersion: 1\n";
        content.reserve(content.size() + times * pair.size());
        for (size_t i = 0; i < times; ++i)
            content += pair;
        std::ofstream((root / file).string(), std::ios::trunc) << content;
        return (root / file).string();
    };
    // The whole preset is loaded without a word; one cut short after half its pairs is loaded
    // as far as it goes, and said to be cut.
    CliRun whole = Run({"--preset-load", saved});
    EXPECT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(whole.out, "loaded " + saved + "\n");
    {
        size_t cutAt = 0;
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        for (size_t line = 0; line < 1 + (lines - 1) / 2 / 2 * 2; ++line)
            cutAt = text.find('\n', cutAt) + 1;
        const std::string cut = (root / "cut.ql4p").string();
        std::ofstream(cut, std::ios::trunc) << text.substr(0, cutAt);
        const CliRun run = Run({"--preset-load", cut});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.rfind("loaded " + cut + "\nthe preset lacks ", 0), 0u) << run.out;
    }
    const std::string oversized = repeated("oversized.ql4p", 3 * 1024 * 1024 / pair.size());
    const std::string repeats = repeated("repeats.ql4p", 900 * 1024 / pair.size());
    for (const bool consoleRuns : {false, true})
    {
        SCOPED_TRACE(consoleRuns ? "a console serves them" : "no console");
        if (consoleRuns)
        {
            ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
            setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
        }
        uint32_t mark = qcsim_log_count();
        CliRun run = Run({"--preset-load", oversized});
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("the preset file is larger than 1048576 bytes, which no unit's preset is"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(UnitWritesSince(mark), 0u) << "the refused preset reached the unit";

        run = Run({"--preset-load", repeats});
        EXPECT_EQ(run.code, 0) << run.err;
        // One of the unit's values: loaded as far as it goes, and said to lack the others.
        EXPECT_EQ(run.out.rfind("loaded " + repeats + "\nthe preset lacks ", 0), 0u) << run.out;
        run = Run({"--get", "MainMixChanMute_0"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.rfind("MainMixChanMute_0=", 0), 0u) << run.out;
        if (consoleRuns)
            setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    }
}

// A whole-unit preset loaded into a QL1 by the command line alone keeps its software-mixer
// values when a console opens the unit afterwards: the console takes them, not its default
// software-mixer preset, and they survive its quit.
TEST_F(ConsoleCommandLineTest, ASoftwareMixerLoadedWithoutAConsoleSurvivesTheConsole)
{
    ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})"), QCSIM_OK);
    const std::string mix = (root / "mix.ql1p").string();
    CliRun run = Run({"--preset-save", mix});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string edited = CliWithValue(ReadText(mix), "SLS_Input_Mute_0_0", "1");
    ASSERT_FALSE(edited.empty()) << ReadText(mix);
    std::ofstream(mix, std::ios::trunc) << edited;
    run = Run({"--preset-load", mix});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "loaded " + mix + "\n");
    const fs::path preferences = root / "config/Tarvel/Quillet Console/tmp/bt.pref.xml";
    const auto muteKept = [&] {
        const std::string text = ReadText(preferences.string());
        const std::string key = "name=\"__" + std::string(kCliQl1) + "__SLS_Input_Mute_0_0\" value=\"";
        const size_t at = text.find(key);
        return at != std::string::npos && text.compare(at + key.size(), 1, "1") == 0;
    };
    ASSERT_TRUE(muteKept()) << ReadText(preferences.string());

    // The console opens the unit; only it can answer (this command line has no driver).
    consoleProcess =
        std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM}, (root / "console.log").string());
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string said = Run({"--get", "IsInit"}).out;
            return said == "IsInit=On\n" || said == "IsInit=1\n";
        },
        kCliLimit))
        << ReadText((root / "console.log").string());
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    EXPECT_FALSE(WaitUntil([&] { return !muteKept(); }, 5s)) << "the console put its default preset over the load";
    consoleProcess.reset();
    EXPECT_TRUE(muteKept()) << ReadText(preferences.string());
}

// As scripts use it: several parameters in one call, steps from the value the unit holds, and
// JSON for --list, --list-params (with each parameter's type, range and unit) and --get.
TEST_F(ConsoleCommandLineTest, ScriptsSetSeveralParametersInStepsAndReadJson)
{
    const uint32_t mark = qcsim_log_count();
    CliRun run = Run({"--set", "Mixer 1 Channel 0 Level=-12", "--set", "Mixer 1 Channel 0 Level+=3", "--set",
                      "MainMixChanMute_0=On"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=-12\nMixer 1 Channel 0 Level=-9\nMainMixChanMute_0=On\n");
    EXPECT_GE(UnitWritesSince(mark), 3u);
    // A list of numbers takes an item by its value, and by its position only after "#".
    const struct
    {
        const char* set;
        const char* held;
    } items[] = {
        {"Buffer Size=64", "Buffer Size=64\n"},
        {"Buffer Size=#4", "Buffer Size=128\n"},
        {"Buffer Size=256.0", "Buffer Size=256\n"},
        {"MainMixChanMute_0=#0", "MainMixChanMute_0=Off\n"},
        {"MainMixChanMute_0=1", "MainMixChanMute_0=On\n"},
    };
    for (const auto& item : items)
    {
        SCOPED_TRACE(item.set);
        run = Run({"--set", item.set});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, item.held);
        const std::string name(item.set, std::string(item.set).find('='));
        EXPECT_EQ(Run({"--get", name}).out, item.held) << "not what the unit holds";
    }
    // A step past the end stops there.
    run = Run({"--set", "Mixer 1 Channel 0 Level+=100"});
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=6\n") << run.err;
    run = Run({"--set", "Mixer 1 Channel 0 Level-=15"});
    EXPECT_EQ(run.out, "Mixer 1 Channel 0 Level=-9\n") << run.err;

    run = Run({"--get", "Mixer 1 Channel 0 Level", "--get", "MainMixChanMute_0", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "{\n  \"MainMixChanMute_0\": \"On\",\n  \"Mixer 1 Channel 0 Level\": -9.0\n}\n");
    run = Run({"--list", "--json"});
    EXPECT_EQ(run.out, "[\n  {\n    \"model\": \"QL4\",\n    \"serial\": \"QL4X240117\"\n  }\n]\n") << run.err;
    run = Run({"--list-params", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto entryOf = [&](const std::string& name) {
        const size_t at = run.out.find("\"name\": \"" + name + "\"");
        return at == std::string::npos
                   ? std::string()
                   : run.out.substr(run.out.rfind('{', at), run.out.find('}', at) - run.out.rfind('{', at));
    };
    const std::string entry = entryOf("Mixer 1 Channel 0 Level");
    ASSERT_FALSE(entry.empty()) << run.out.substr(0, 2000);
    // A value is a number here as in --get: the one JSON form of a number.
    for (const char* part : {"\"type\": \"number\"", "\"min\": -60.0", "\"max\": 6.0", "\"unit\": \"dB\"",
                             "\"writable\": true", "\"value\": -9.0"})
        EXPECT_NE(entry.find(part), std::string::npos) << part << " in " << entry;
    EXPECT_NE(run.out.find("\"items\": [\n      \"Off\",\n      \"On\"\n    ]"), std::string::npos);
    // A list of numbers: its value and its items numbers, as --get gives the value.
    const std::string buffer = entryOf("Buffer Size");
    EXPECT_NE(buffer.find("\"value\": 256.0"), std::string::npos) << buffer;
    EXPECT_NE(buffer.find("      256.0"), std::string::npos) << buffer;
    EXPECT_EQ(buffer.find("\"256\""), std::string::npos) << "an item as a text: " << buffer;
    EXPECT_EQ(Run({"--get", "Buffer Size", "--json"}).out, "{\n  \"Buffer Size\": 256.0\n}\n");

    // The same through a running console (which shows the first strip unmuted once started).
    ASSERT_EQ(Run({"--set", "MainMixChanMute_0=Off"}).code, 0);
    ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
    run = Run({"--set", "Mixer 1 Channel 0 Level+=3", "--get", "MainMixChanMute_0"});
    EXPECT_EQ(run.code, 2) << "a --get among --set is its own command";
    run = Run({"--set", "Mixer 1 Channel 0 Level+=3", "--json"});
    EXPECT_EQ(run.out, "{\n  \"Mixer 1 Channel 0 Level\": -6.0\n}\n") << run.err;
}

namespace
{

// Every state word of the QL4.
std::vector<uint16_t> CliState()
{
    qcsim_device_info info{};
    qcsim_device_find(kCliQl4, &info);
    std::vector<uint16_t> words(info.state_words);
    for (uint32_t i = 0; i < words.size(); ++i)
        qcsim_get_state_word(kCliQl4, i, &words[i]);
    return words;
}

// Writes to the unit's state since the log entry first that the unit took.
size_t CliWritesTakenSince(uint32_t first)
{
    size_t count = 0;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && entry.request == 0x22 &&
            entry.direction == QCSIM_DIR_OUT && entry.status == 0 && entry.transferred == entry.length)
            ++count;
    }
    return count;
}

// The calls made since the log entry first on a handle after its close, one line each.
std::string CliCallsOnClosedHandles(uint32_t first)
{
    std::vector<uint32_t> closed;
    std::string found;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK || entry.handle == 0)
            continue;
        if (std::find(closed.begin(), closed.end(), entry.handle) != closed.end())
            found += std::string(entry.call) + " on closed handle " + std::to_string(entry.handle) + " (" +
                     entry.serial + "), status " + std::to_string(entry.status) + "\n";
        else if (std::string(entry.call) == "CloseDevice" && entry.status == 0)
            closed.push_back(entry.handle);
    }
    return found;
}

} // namespace

// A write the unit does not take is never answered as done, with or without a console serving
// the command: the status is 1 and the error says what was not written; the unit holds what it
// held. The unit pulled out in the middle of a load: the answer says how much reached it.
TEST_F(ConsoleCommandLineTest, WritesTheUnitDidNotTakeAreNotAnsweredAsDone)
{
    const std::string preset = (root / "studio.ql4p").string();
    ASSERT_EQ(Run({"--preset-save", preset}).code, 0);
    // The preset differs from the unit in the mutes of channels 1 to 7: its load has words to
    // write. (The first strip stays unmuted: a console's start waits for it drawn so.)
    ASSERT_EQ(qcsim_set_state_word(kCliQl4, kMainMuteWord, 0x00FE), QCSIM_OK);

    constexpr uint32_t kRefused = 0xEE000030; // TSTATUS_NOT_SUPPORTED
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        enum
        {
            Refused,
            TooSlow, // every write takes 3 s (past the write's time-out)
            Short,   // the unit reports taking fewer bytes than were sent
        } fault;
        std::string said;
    };
    const Case cases[] = {
        {"a set refused",
         {"--set", "Mixer 1 Channel 0 Level=-20"},
         Case::Refused,
         "Mixer 1 Channel 0 Level=-20 was not written: the unit did not take it"},
        {"a toggle refused", {"--toggle", "MainMixChanMute_2"}, Case::Refused, "MainMixChanMute_2=Off was not written"},
        {"several sets refused",
         {"--set", "MainMixChanMute_1=Off", "--set", "Mixer 1 Channel 0 Level=-20"},
         Case::Refused,
         "MainMixChanMute_1=Off was not written: the unit did not take it; not carried out: Mixer 1 Channel 0 "
         "Level=-20"},
        {"a load refused",
         {"--preset-load", preset},
         Case::Refused,
         "the preset " + preset + " was not loaded: the unit took none of its "},
        {"a set too slow",
         {"--set", "Mixer 1 Channel 0 Level=-20"},
         Case::TooSlow,
         "Mixer 1 Channel 0 Level=-20 was not written: the unit did not take it"},
        {"a set taken in part",
         {"--set", "Mixer 1 Channel 0 Level=-20"},
         Case::Short,
         "Mixer 1 Channel 0 Level=-20 may not have been written: the unit reported taking only part of it"},
    };
    for (const bool consoleRuns : {false, true})
    {
        if (consoleRuns)
        {
            ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
            // Only the console can carry the commands out: this command line has no driver.
            setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
        }
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(std::string(entry.what) + (consoleRuns ? " (a console serves it)" : ""));
            const std::vector<uint16_t> before = CliState();
            if (entry.fault == Case::TooSlow)
                ASSERT_EQ(qcsim_inject_latency(kCliQl4, "", 0x22, 3000, 0), QCSIM_OK) << qcsim_last_error();
            else if (entry.fault == Case::Short)
                ASSERT_EQ(qcsim_inject_short_reply(kCliQl4, "", 0x22, 1, 0), QCSIM_OK) << qcsim_last_error();
            else
                ASSERT_EQ(qcsim_inject_failure(kCliQl4, "", 0x22, kRefused, 0), QCSIM_OK) << qcsim_last_error();
            const uint32_t mark = qcsim_log_count();
            const CliRun run = Run(entry.arguments);
            qcsim_clear_faults();
            EXPECT_EQ(run.code, 1) << run.out << run.err;
            EXPECT_NE(run.err.find("quillet-console: " + entry.said), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_GE(UnitWritesSince(mark), 1u) << "nothing was tried on the wire";
            EXPECT_EQ(CliWritesTakenSince(mark), 0u);
            if (entry.fault != Case::Short) // a write taken in part may have changed the unit
            {
                EXPECT_EQ(CliState(), before) << "the unit changed";
            }
        }

        // The unit pulled out in the middle of a load: the first writes slow, so that some reach
        // the unit before it goes.
        SCOPED_TRACE(consoleRuns ? "unplugged (a console serves it)" : "unplugged");
        ASSERT_EQ(qcsim_set_state_word(kCliQl4, kMainMuteWord, 0x00FE), QCSIM_OK);
        qcsim_fault slow{kCliQl4, "", 0x22, 0, -1, 150, 40};
        ASSERT_EQ(qcsim_add_fault(&slow), QCSIM_OK) << qcsim_last_error();
        const uint32_t mark = qcsim_log_count();
        auto loading = std::async(std::launch::async, [&] { return Run({"--preset-load", preset}); });
        EXPECT_TRUE(WaitUntil([&] { return CliWritesTakenSince(mark) >= 3; }, kCliLimit));
        ASSERT_EQ(qcsim_unplug(kCliQl4), QCSIM_OK);
        const CliRun run = loading.get();
        qcsim_clear_faults();
        const size_t taken = CliWritesTakenSince(mark);
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("quillet-console: the preset " + preset +
                               (taken == 0 ? " was not loaded: " : " was loaded only in part: ")),
                  std::string::npos)
            << taken << " writes taken: " << run.err;
        EXPECT_NE(run.err.find("; not written ("), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(qcsim_plug(kCliQl4), QCSIM_OK);
        if (consoleRuns)
        {
            setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
            EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
        }
    }
}

// Nothing is sent on a handle after its close: the command line's run on a unit with a
// software mixer, and a unit the driver renumbers while the console runs (a firmware restart
// of another unit does so), which is closed and opened again.
TEST_F(ConsoleCommandLineTest, NothingIsSentOnAClosedHandle)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"}]})"), QCSIM_OK);
    uint32_t mark = qcsim_log_count();
    CliRun run = Run({"--get", "IsInit"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CliCallsOnClosedHandles(mark), "");

    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
        {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK);
    ASSERT_NE(StartConsole({"--serial", kCliQl4}), 0u) << ReadText((root / "console.log").string());
    // The QL4 leaves (its firmware restarts) and comes back after the QL1.
    ASSERT_EQ(qcsim_unplug(kCliQl4), QCSIM_OK);
    const char* const order[] = {kCliQl1, kCliQl4};
    ASSERT_EQ(qcsim_renumber(order, 2), QCSIM_OK) << qcsim_last_error();
    mark = qcsim_log_count();
    ASSERT_EQ(qcsim_plug(kCliQl4), QCSIM_OK);
    // The console has the QL4 again: it answers a command on it.
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Run({"--get", "IsInit", "--serial", kCliQl4}).out == "IsInit=1\n";
        },
        kCliLimit));
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    consoleProcess.reset();
    EXPECT_EQ(CliCallsOnClosedHandles(mark), "");
}

// A unit that comes back is answered from what it holds now: its mute changed while it was
// away, so the console's values from before are not the unit's until the console has read it
// again. Every read asked for from the plug on gives the unit's value, or says that the unit is
// not listed yet or still being read; none gives the old one.
TEST_F(ConsoleCommandLineTest, AUnitThatCameBackIsAnsweredFromItsNewRead)
{
    ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
    // Only the console can answer: this command line has no driver.
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    for (const bool muted : {true, false, true, false})
    {
        SCOPED_TRACE(muted ? "muted while away" : "unmuted while away");
        const std::string wanted = std::string("MainMixChanMute_1=") + (muted ? "On" : "Off") + "\n";
        ASSERT_EQ(qcsim_unplug(kCliQl4), QCSIM_OK);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Run({"--get", "MainMixChanMute_1"}).code == 3;
            },
            kCliLimit))
            << "the console did not see the unit go";
        const uint16_t word = CliWord(kMainMuteWord);
        ASSERT_EQ(
            qcsim_set_state_word(kCliQl4, kMainMuteWord, static_cast<uint16_t>(muted ? (word | 2u) : (word & ~2u))),
            QCSIM_OK);
        ASSERT_EQ(qcsim_plug(kCliQl4), QCSIM_OK);
        CliRun run;
        const bool answered = WaitUntil(
            [&] {
                run = Run({"--get", "MainMixChanMute_1", "--serial", kCliQl4});
                if (run.code != 0)
                {
                    EXPECT_TRUE(run.code == 3 || run.code == 7) << run.code << ": " << run.err;
                }
                return run.code == 0;
            },
            kCliLimit);
        ASSERT_TRUE(answered) << run.code << ": " << run.err;
        EXPECT_EQ(run.out, wanted) << "an answer from before the unit came back";
    }
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
}

namespace
{

// The command line's environment with a driver library that cannot be loaded: only a running
// console can carry its command out.
std::vector<std::string> CliWithoutADriver(const fs::path& root)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("QC_TUSBAUDIO_LIBRARY=", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back("QC_TUSBAUDIO_LIBRARY=" + (root / "no-driver.so").string());
    return environment;
}

} // namespace

// A load cut by its bound leaves the console showing what the unit holds: each value whose
// write was stopped, never sent, reads back as the unit's, not as the preset's.
TEST_F(ConsoleCommandLineTest, AValueALoadCutByItsBoundDidNotSendReadsAsTheUnitHoldsIt)
{
    ASSERT_NE(StartConsole(), 0u) << ReadText((root / "console.log").string());
    // The three mixes' mutes and solos, each a bit of its mix's word: 8, 8 and 10 channels, 52
    // switches. The load writes each value the console holds otherwise than the preset, one
    // call after the other: at 450 ms a call the 52 switches alone take 23.4 s, well past the
    // 16.5 s after which the writes not sent are stopped (the 15 s in which a command starts
    // and its answer's 3 s more, less the 1.5 s left to the write in hand). The 26 mutes and
    // the 11 levels the load writes besides came to 37 writes, 16.65 s: within a write of the
    // bound, so that a run whose calls took a little less than their 450 ms ended in time.
    const struct
    {
        const char* name;
        uint32_t word;
        int channels;
    } mixes[] = {{"MainMixChanMute_", kMainMuteWord, 8},      {"Cue1MixChanMute_", kMainMuteWord + 1, 8},
                 {"Cue2MixChanMute_", kMainMuteWord + 2, 10}, {"MainMixChanSolo_", kMainMuteWord + 3, 8},
                 {"Cue1MixChanSolo_", kMainMuteWord + 4, 8},  {"Cue2MixChanSolo_", kMainMuteWord + 5, 10}};
    std::vector<std::string> gets;
    for (const auto& mix : mixes)
        for (int channel = 0; channel < mix.channels; ++channel)
            gets.insert(gets.end(), {"--get", mix.name + std::to_string(channel)});
    // What the console answers for every mute against what the unit's words hold.
    const auto answersAsTheUnitHolds = [&](std::string& why) {
        const CliRun run = Run(gets);
        std::string expected;
        for (const auto& mix : mixes)
            for (int channel = 0; channel < mix.channels; ++channel)
                expected += mix.name + std::to_string(channel) +
                            ((CliWord(mix.word) >> channel & 1u) != 0 ? "=On\n" : "=Off\n");
        why = run.out + " against the unit's\n" + expected;
        return run.code == 0 && run.out == expected;
    };
    std::string why;
    // Every switch on in the preset, off on the unit.
    for (const auto& mix : mixes)
        ASSERT_EQ(qcsim_set_state_word(kCliQl4, mix.word, static_cast<uint16_t>((1u << mix.channels) - 1)), QCSIM_OK);
    ASSERT_TRUE(WaitUntil([&] { return answersAsTheUnitHolds(why); }, kCliLimit)) << why;
    const std::string preset = (root / "flip.ql4p").string();
    ASSERT_EQ(Run({"--preset-save", preset}).code, 0);
    for (const auto& mix : mixes)
        ASSERT_EQ(qcsim_set_state_word(kCliQl4, mix.word, 0), QCSIM_OK);
    ASSERT_TRUE(WaitUntil([&] { return answersAsTheUnitHolds(why); }, kCliLimit)) << why;

    // Every call slow, within a write's time-out: the bound stops the load with writes still
    // queued.
    ASSERT_EQ(qcsim_inject_latency(kCliQl4, "", -1, 450, 0), QCSIM_OK) << qcsim_last_error();
    const CliRun run = Run({"--preset-load", preset});
    qcsim_clear_faults();
    EXPECT_EQ(run.code, 7) << run.out << run.err;
    ASSERT_NE(run.err.find("; not written ("), std::string::npos) << run.err;
    EXPECT_TRUE(WaitUntil([&] { return answersAsTheUnitHolds(why); }, kCliLimit)) << why;
}

// A console stopped while a command waits for it: the command line gives up with its own
// status, and the console, going on again, does not carry out what its client was told had
// no answer, neither on the unit nor in what it answers next.
TEST_F(ConsoleCommandLineTest, AStoppedConsoleDoesNotCarryOutACommandItsClientGaveUp)
{
    const Window window = StartConsole();
    ASSERT_NE(window, 0u) << ReadText((root / "console.log").string());
    ASSERT_EQ(CliWord(kMainMuteWord) & 1u, 0u);

    consoleProcess->Signal(SIGSTOP);
    const uint32_t mark = qcsim_log_count();
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    CliRun run = Run({"--toggle", "MainMixChanMute_0"});
    consoleProcess->Signal(SIGCONT);
    EXPECT_EQ(run.code, 7) << run.out << run.err;
    EXPECT_NE(run.err.find("no answer"), std::string::npos) << run.err;

    // Its next answer comes after the old request was read again.
    run = Run({"--get", "MainMixChanMute_0"});
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "MainMixChanMute_0=Off\n");
    EXPECT_EQ(CliWord(kMainMuteWord) & 1u, 0u) << "the command given up was carried out";
    EXPECT_EQ(UnitWritesSince(mark), 0u) << "written after the client gave up";
}

// Many preset saves at once, and a quit while they are queued: the console ends promptly, and
// each answer is the truth: a save answered as done is a whole file, one answered as not
// done left no file, then or later.
TEST_F(ConsoleCommandLineTest, AQuitWithManyQueuedPresetSavesEndsPromptlyAndEachAnswerIsTrue)
{
    const Window window = StartConsole();
    ASSERT_NE(window, 0u) << ReadText((root / "console.log").string());
    const std::vector<std::string> environment = CliWithoutADriver(root);
    std::vector<char*> pointers;
    for (const std::string& entry : environment)
        pointers.push_back(const_cast<char*>(entry.c_str()));
    pointers.push_back(nullptr);

    constexpr int kSaves = 64;
    std::vector<std::unique_ptr<Child>> saves;
    for (int i = 0; i < kSaves; ++i)
    {
        Child::Options files;
        files.output = (root / ("save" + std::to_string(i) + ".out")).string();
        files.errors = (root / ("save" + std::to_string(i) + ".err")).string();
        files.truncate = true;
        files.environment = pointers.data();
        saves.push_back(
            std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM, "--preset-save",
                                                             (root / ("p" + std::to_string(i) + ".ql4p")).string()},
                                    files));
    }
    const auto saved = [&] {
        int count = 0;
        for (int i = 0; i < kSaves; ++i)
            count += fs::exists(root / ("p" + std::to_string(i) + ".ql4p")) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return saved() > 0; }, kCliLimit)) << "no save reached the console";
    ASSERT_EQ(::kill(consoleProcess->Pid(), SIGTERM), 0);
    const auto sent = std::chrono::steady_clock::now();
    const int status = consoleProcess->WaitFor(60s);
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_NE(status, -1) << "SIGTERM did not end the console";
    EXPECT_LE(took, 10s) << "the quit took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                         << " ms with " << kSaves - saved() << " saves outstanding";

    std::string whole;
    for (int i = 0; i < kSaves; ++i)
    {
        SCOPED_TRACE(i);
        const int code = saves[i]->ExitCode(kCliLimit);
        const fs::path file = root / ("p" + std::to_string(i) + ".ql4p");
        const std::string err = WithoutJuceBanner(ReadText((root / ("save" + std::to_string(i) + ".err")).string()));
        if (code == 0)
        {
            ASSERT_TRUE(fs::is_regular_file(file)) << "answered saved, but no file";
            const std::string content = ReadText(file.string());
            EXPECT_EQ(content.rfind("PresetVersion: 1\n", 0), 0u);
            if (whole.empty())
                whole = content;
            EXPECT_EQ(content, whole) << "a file saved only in part";
        }
        else
        {
            EXPECT_NE(code, -1) << "the save did not end";
            EXPECT_FALSE(fs::exists(file)) << "answered not done (" << code << ": " << err << "), but written";
            // One not done was dropped by the quit, or stopped by it; on a slow machine a client
            // may only start once the console has ended, and then tries on its own, where this
            // test gives it no driver.
            EXPECT_TRUE(err == "quillet-console: the command was not carried out: the program is closing\n" ||
                        err == "quillet-console: Fail to export preset to file. " + file.string() +
                                   ": the program is closing\n" ||
                        err.rfind("quillet-console: Driver not found on the system", 0) == 0)
                << err;
        }
    }
}

// A unit slow to be read at the start beside one that answers at once: a command that comes
// meanwhile is never told that no unit is connected; a list gives the unit ready and says how
// many are still being read; a command for the slow unit waits for it, and is told why it was
// not carried out when it takes longer than its time.
TEST_F(ConsoleCommandLineTest, ACommandWhileTheUnitsAreReadAtTheStartIsToldWhy)
{
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"},
                                           {"model": "QL1", "serial": "QL1X240001"}]})"),
              QCSIM_OK)
        << qcsim_last_error();
    ASSERT_EQ(qcsim_inject_latency(kCliQl1, nullptr, -1, 2000, 0), QCSIM_OK) << qcsim_last_error();
    consoleProcess =
        std::make_unique<Child>(std::vector<std::string>{QC_CONSOLE_PROGRAM}, (root / "console.log").string());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(daemon->Runtime() / "Tarvel/Tarvel.ZorpServer"); }, kCliLimit))
        << ReadText((root / "console.log").string());

    // A list says which are ready and how many are still being read; a command for the slow
    // unit waits for it, and is told why it was not carried out.
    const struct
    {
        std::vector<std::string> arguments;
        int code;
        std::string out, err;
    } cases[] = {
        {{"--list"}, 0, "QL4 QL4X240117\n", "quillet-console: 1 more unit is still being read and not listed\n"},
        {{"--get", "IsInit", "--serial", kCliQl1},
         7,
         "",
         "quillet-console: the command was not carried out: the connected units are still being read\n"},
    };
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.arguments.front());
        const CliRun run = Run(entry.arguments);
        EXPECT_EQ(run.code, entry.code) << run.out << run.err;
        EXPECT_EQ(run.out, entry.out);
        EXPECT_EQ(run.err, entry.err);
    }
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    qcsim_clear_faults();
    ASSERT_EQ(::kill(consoleProcess->Pid(), SIGTERM), 0);
    EXPECT_NE(consoleProcess->WaitFor(60s), -1) << "SIGTERM did not end the console";
}

namespace
{

constexpr const char* kCliQl2 = "QL2X240002";
constexpr int16_t kCliSilentLevel = -12000;

// The writes since the log entry first, one line each: every call that sends the unit
// something (a request out, a mixer property set).
std::vector<std::string> CliWritesSince(uint32_t first)
{
    std::vector<std::string> found;
    for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) != QCSIM_OK)
            continue;
        const std::string call = entry.call;
        if (entry.direction == QCSIM_DIR_OUT || call.rfind("Set", 0) == 0)
            found.push_back(call + " " + std::to_string(entry.request) + " to " + entry.serial);
    }
    return found;
}

// Whether the unit's software mix sounds: the newest level read of its mixer since the log
// entry first has a destination above silence (the console's MIX OUT meters move).
bool CliMixSounds(const char* serial, uint32_t first)
{
    std::vector<uint8_t> data(4096);
    for (uint32_t i = qcsim_log_count(); i-- > first;)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK ||
            std::string(entry.call) != "GetDspProperty" || entry.request != 301 || std::string(entry.serial) != serial)
            continue;
        for (size_t at = 8; at + 8 <= std::min<size_t>(entry.data_size, data.size()); at += 8)
        {
            const auto level = static_cast<int16_t>(data[at + 6] | (data[at + 7] << 8));
            if (data[at] == 1 && level > kCliSilentLevel)
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

// A command for one unit beside a console showing another: it writes to the unit it names
// only, and nothing but what it was asked (no software mixer turned on or off, no mix written
// again); a command whose checks fail writes nothing. The console's mix goes on sounding.
TEST_F(ConsoleCommandLineTest, ACommandForOneUnitWritesOnlyWhatItAsksOfThatUnit)
{
    ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
    ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "QL1", "serial": "QL1X240001"},
        {"model": "QL2", "serial": "QL2X240002"}]})"),
              QCSIM_OK);
    // Each unit's mix sends its first input to its first mix at 0 dB, kept in the preferences
    // as a console keeps it.
    for (const char* serial : {kCliQl2, kCliQl1})
    {
        const std::string mix = (root / (std::string(serial) + (serial == kCliQl2 ? ".ql2p" : ".ql1p"))).string();
        ASSERT_EQ(Run({"--serial", serial, "--preset-save", mix}).code, 0);
        std::string preset = ReadText(mix);
        for (const char* name : {"SLS_Input_Level_0_0", "SLS_Output_Level_0"})
            preset = CliWithValue(preset, name, "0.90909094");
        ASSERT_FALSE(preset.empty()) << ReadText(mix);
        std::ofstream(mix, std::ios::trunc) << preset;
        ASSERT_EQ(Run({"--serial", serial, "--preset-load", mix}).code, 0);
    }
    ASSERT_NE(OpenConsole({"--serial", kCliQl2}), 0u) << ReadText((root / "console.log").string());
    setenv("QC_TUSBAUDIO_LIBRARY", (root / "no-driver.so").c_str(), 1);
    const bool shown = WaitUntil(
        [&] {
            return Run({"--get", "IsInit", "--serial", kCliQl2}).out == "IsInit=1\n";
        },
        kCliLimit);
    setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
    ASSERT_TRUE(shown) << ReadText((root / "console.log").string());
    uint32_t mark = qcsim_log_count();
    ASSERT_TRUE(WaitUntil([&] { return CliMixSounds(kCliQl2, mark); }, kCliLimit)) << "the QL2's mix is silent";
    // The console's own writes of its start are over.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const uint32_t before = qcsim_log_count();
            std::this_thread::sleep_for(1s);
            return CliWritesSince(before).empty();
        },
        kCliLimit));

    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string out;
        bool writes; // the named unit gets at least one write
    };
    const Case cases[] = {
        {"a toggle", {"--serial", kCliQl1, "--toggle", "Input_INST"}, 0, "Input_INST=On\n", true},
        {"a misspelt name", {"--serial", kCliQl1, "--toggle", "Input_INTS"}, 5, "", false},
        {"several sets, one misspelt",
         {"--serial", kCliQl1, "--set", "Input_INST=Off", "--set", "Input_INTS=On"},
         5,
         "",
         false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        mark = qcsim_log_count();
        const CliRun run = Run(entry.arguments);
        EXPECT_EQ(run.code, entry.code) << run.err;
        EXPECT_EQ(run.out, entry.out);
        const std::vector<std::string> writes = CliWritesSince(mark);
        std::string others;
        for (const std::string& write : writes)
            if (write.find(std::string(" to ") + kCliQl1) == std::string::npos || write.rfind("SetDspProperty", 0) == 0)
                others += write + "\n";
        EXPECT_EQ(others, "") << "writes the command was not asked for";
        EXPECT_EQ(!writes.empty(), entry.writes) << writes.size() << " writes";
        mark = qcsim_log_count();
        EXPECT_TRUE(WaitUntil([&] { return CliMixSounds(kCliQl2, mark); }, 20s)) << "the console's mix went silent";
    }
    EXPECT_EQ(consoleProcess->WaitFor(0ms), -1) << "the console ended";
}
