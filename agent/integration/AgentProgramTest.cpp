// The agent program itself with the simulator daemon shared by the test and the agent, and
// the recording stub in the console's place.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramChild.h"
#include "ProgramSession.h"
#include "ProgramStartSweep.h"
#include "WaitUntil.h"
#include "platform/ProcessLauncher.h"

namespace
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using ProgramSupport::Child;
using ProgramSupport::MakePrivateFolder;
using ProgramSupport::SimulatorDaemon;
using TestSupport::ReadText;
using TestSupport::WaitUntil;

constexpr const char* kSerial = "QL4X240117";

// Whether some process holds an flock on the file, without touching the lock.
bool LockHeld(const fs::path& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line))
    {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

class AgentProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = MakePrivateFolder("qc-agent");
        ASSERT_FALSE(root.empty());
        const fs::path resources = root / "data/Tarvel/Quillet Console/resources";
        fs::create_directories(resources);
        const fs::path shipped = fs::path(std::getenv("QC_SOURCE_DIR")) / "resources";
        fs::copy(shipped / "param_base.xml", resources / "param_base.xml");
        fs::copy(shipped / "devices", resources / "devices", fs::copy_options::recursive);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        setenv("QC_AGENT_START_DELAY_MS", "0", 1);
        setenv("QC_STUB_CONSOLE_LOG", ConsoleLog().c_str(), 1);
        // No desktop: the window layer finds nothing and the stub is started. A display no
        // server has, not none: without DISPLAY, JUCE opens ":0", where another test's Xvfb
        // may come and go, ending the agent with it.
        setenv("DISPLAY", ":9999", 1);
        daemon = std::make_unique<SimulatorDaemon>();
        const std::string why = daemon->StartAsDefault(QC_QCSIM, root / "run");
        ASSERT_TRUE(why.empty()) << why;
    }

    void TearDown() override
    {
        agents.clear();
        daemon.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string ConsoleLog() const { return (root / "console.log").string(); }

    // The agent and the console as installed: the programs in a folder of their own with the
    // maps and descriptions beside them, none in the user's data folder. The folder.
    fs::path InstallAsShipped() const
    {
        fs::remove_all(root / "data/Tarvel/Quillet Console/resources");
        const fs::path bin = root / "bin";
        fs::create_directories(bin);
        for (const char* program : {"quillet-console-agent", "quillet-console"})
            fs::copy_file(TestBin() / program, bin / program);
        fs::create_directory_symlink(fs::path(std::getenv("QC_SOURCE_DIR")) / "resources", bin / "resources");
        return bin;
    }
    static fs::path TestBin() { return fs::path(QC_AGENT_PROGRAM).parent_path(); }

    // Every log the agent wrote, with the shipped settings.
    std::string AgentLog() const
    {
        std::string text;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "state/Tarvel/Quillet Console", error))
            // Never a FIFO or a link to /dev/zero that a test put in a log's place.
            if (entry.path().filename().string().rfind("quillet-console-agent", 0) == 0 &&
                fs::is_regular_file(entry.symlink_status()))
                text += ReadText(entry.path().string());
        return text;
    }

    Child& StartAgent(const std::string& program = QC_AGENT_PROGRAM)
    {
        agents.push_back(std::make_unique<Child>(std::vector<std::string>{program}));
        return *agents.back();
    }

    // Presses until the stub console has written its whole line (the first read of the
    // button word only records it); false when it never does.
    bool PressUntilTheConsoleStarts()
    {
        const bool started = WaitUntil(
            [&] {
                if (fs::exists(ConsoleLog()))
                    return true;
                EXPECT_TRUE(Press());
                return WaitUntil([&] { return fs::exists(ConsoleLog()); }, 500ms);
            },
            30s);
        return started &&
               WaitUntil(
                   [&] { return fs::exists(ConsoleLog()) && ReadText(ConsoleLog()).find('\n') != std::string::npos; },
                   10s);
    }

    // Reads of the unit's button word the unit answered, by the daemon's request log (emptied
    // by a reset).
    int WordReadsAnswered()
    {
        const std::string file = (root / "requests.log").string();
        Child lister({QC_QCSIM, "log"}, Child::Options{file, std::string(), true});
        if (lister.ExitCode(10s) != 0)
            return -1;
        std::istringstream lines(ReadText(file));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.find("AudioControlRequestGet") != std::string::npos &&
                     line.find("status=0x00000000") != std::string::npos &&
                     line.find("wValue=0x0700") != std::string::npos;
        return count;
    }

    bool Press()
    {
        int exitCode = -1;
        return Tarvel::Platform::RunProcessAndWait(QC_QCSIM, {QC_QCSIM, "press", kSerial}, exitCode) && exitCode == 0;
    }

    fs::path root;
    std::unique_ptr<SimulatorDaemon> daemon;
    std::vector<std::unique_ptr<Child>> agents;
};

TEST_F(AgentProgram, PressStartsTheConsoleForTheUnitAndSigtermEndsTheAgent)
{
    Child& agent = StartAgent();
    ASSERT_TRUE(agent.Started());

    // Once the first holds the per-user lock, a second agent of the same user leaves at once.
    // (Watched through /proc/locks: taking the lock to probe it could turn the first away.)
    ASSERT_TRUE(WaitUntil([&] { return LockHeld(root / "run/Tarvel/quillet-console-agent.lock"); }, 10s));
    Child& second = StartAgent();
    const int secondStatus = second.WaitFor(10s);
    ASSERT_NE(secondStatus, -1) << "the second agent keeps running";
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);

    ASSERT_TRUE(PressUntilTheConsoleStarts());
    EXPECT_EQ(ReadText(ConsoleLog()), std::string("--serial\t") + kSerial + "\n");

    agent.Signal(SIGTERM);
    const int status = agent.WaitFor(10s);
    ASSERT_NE(status, -1) << "SIGTERM did not end the agent";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The driver reset under a running agent (its units gone and back with the same serials, the
// handles the agent holds void, no plug notice): the agent opens the unit again, and a press
// starts the console.
TEST_F(AgentProgram, APressAfterTheDriverIsResetStillStartsTheConsole)
{
    Child& agent = StartAgent();
    // The agent reads the button word on the handle it opened.
    ASSERT_TRUE(WaitUntil([&] { return WordReadsAnswered() > 0; }, 30s))
        << ReadText((root / "requests.log").string()) << AgentLog();
    int exitCode = -1;
    ASSERT_TRUE(Tarvel::Platform::RunProcessAndWait(
        QC_QCSIM, {QC_QCSIM, "reset", R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})"}, exitCode));
    ASSERT_EQ(exitCode, 0);
    EXPECT_TRUE(PressUntilTheConsoleStarts()) << "a press after the reset started nothing\n" << AgentLog();
    EXPECT_EQ(ReadText(ConsoleLog()), std::string("--serial\t") + kSerial + "\n");
    EXPECT_EQ(agent.WaitFor(0ms), -1) << "the agent ended";
}

// As installed: the maps and descriptions beside the programs, none in the user's data folder.
TEST_F(AgentProgram, ReadsTheMapsBesideItsProgramWhenTheUserHasNoCopy)
{
    const fs::path bin = InstallAsShipped();
    Child& agent = StartAgent((bin / "quillet-console-agent").string());
    ASSERT_TRUE(agent.Started());
    ASSERT_TRUE(PressUntilTheConsoleStarts()) << "the agent watches no unit";
    EXPECT_EQ(ReadText(ConsoleLog()), std::string("--serial\t") + kSerial + "\n");

    // A log of its own beside the console's, with the shipped settings.
    EXPECT_TRUE(WaitUntil([&] { return AgentLog().find("Device maps read from") != std::string::npos; }, 10s))
        << AgentLog();
}

} // namespace

// Removed with its package while it runs, the agent ends (it would watch the units on from the
// deleted file and start a console that is gone); a program replaced by a new version, as an
// upgrade renames it over the old one, keeps it running.
TEST_F(AgentProgram, EndsWhenItsProgramIsRemovedAndStaysThroughAnUpgrade)
{
    // As installed, so that the agent logs with the shipped settings.
    const fs::path bin = InstallAsShipped();
    Child& agent = StartAgent((bin / "quillet-console-agent").string());
    ASSERT_TRUE(agent.Started());
    ASSERT_TRUE(PressUntilTheConsoleStarts()) << "the agent watches no unit";

    fs::copy_file(TestBin() / "quillet-console-agent", bin / "quillet-console-agent.new");
    fs::rename(bin / "quillet-console-agent.new", bin / "quillet-console-agent");
    ASSERT_TRUE(WaitUntil([&] { return AgentLog().find("was replaced") != std::string::npos; }, 20s)) << AgentLog();
    EXPECT_EQ(agent.WaitFor(0ms), -1) << "the agent ended at an upgrade";

    fs::remove(bin / "quillet-console-agent");
    const int status = agent.WaitFor(20s);
    ASSERT_NE(status, -1) << "the agent runs on from its removed program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every file of the user's folders the agent, as installed, opens for reading as it starts
// (strace sees them, those not there included) made a FIFO without a writer, a link to
// /dev/zero and an unreadable file, one at a time: each start watches the unit (it reads the
// unit's button word) or ends with a line saying why, and SIGTERM ends it cleanly.
TEST_F(AgentProgram, EachFileItReadsAtStartMadeSpecialLeavesAStartThatEnds)
{
    using namespace ProgramSupport;
    const fs::path bin = InstallAsShipped();
    const std::string program = (bin / "quillet-console-agent").string();
    const fs::path trace = root / "start.trace";
    {
        const int before = WordReadsAnswered();
        Child traced(TracedCommand({program}, trace.string()));
        ASSERT_TRUE(WaitUntil([&] { return WordReadsAnswered() > before; }, 60s)) << AgentLog();
        ASSERT_EQ(::kill(TracedProgram(trace.string()), SIGTERM), 0);
        ASSERT_NE(traced.WaitFor(60s), -1) << "the traced agent did not end";
    }
    const std::vector<std::string> reads = TracedReads(trace.string(), root, {bin, root / "run/Tarvel"});
    ASSERT_FALSE(reads.empty()) << ReadText(trace.string());
    size_t run = 0;
    for (const std::string& path : reads)
        for (const Special kind : kSpecials)
        {
            SCOPED_TRACE(path + " " + SpecialName(kind));
            const SpecialFile special(path, kind, root / "kept-file");
            ASSERT_TRUE(special.made);
            const int before = WordReadsAnswered();
            const std::string output = (root / ("sweep" + std::to_string(run++) + ".log")).string();
            Child agent(SweepCommand({program}, kind), output);
            // The daemon's log asked now and then, not at every look.
            auto asked = std::chrono::steady_clock::now();
            JudgeSweptStart(
                agent, path, ProductFile(path, root),
                [&] {
                    if (std::chrono::steady_clock::now() < asked)
                        return false;
                    asked = std::chrono::steady_clock::now() + 500ms;
                    return WordReadsAnswered() > before;
                },
                [&] { return ReadText(output); }, "quillet-console-agent: ", 240s);
        }
}
