// The agent's start: from the program folder only, once per user, never fatal.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BasicToolsTestSupport.h"
#include "WaitUntil.h"
#include "Resources.h"
#include "gui/app/AgentLauncher.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessSearch.h"

extern char** environ;

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tarvel::Baltaro::AgentLaunch;
using Tarvel::Baltaro::LaunchAgentIfNotRunning;
using TestSupport::WaitUntil;

class AgentLauncher : public ::testing::Test
{
protected:
    // A name no other process of the machine runs, so that tests running side by side (and a
    // real agent) do not count.
    const std::string name = "qc-agent-test-" + std::to_string(::getpid());
    TestSupport::TempFolder programFolder{"qc-agent-launch"};
    const fs::path marker = programFolder.Path() / "started";

    // An agent that leaves a mark when it runs.
    void WriteMarkingAgent(const fs::path& folder)
    {
        const fs::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
        fs::permissions(path, fs::perms::owner_all);
    }
};

TEST_F(AgentLauncher, StartsTheProgramFolderAgentWithoutArguments)
{
    WriteMarkingAgent(programFolder.Path());
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::Started);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 10s));
    std::ifstream in(marker);
    std::string arguments;
    in >> arguments;
    EXPECT_EQ(arguments, "0");
}

TEST_F(AgentLauncher, AgentOnlyElsewhereIsNotStarted)
{
    // One planted beside a "log.conf" that made its folder the resources folder.
    TestSupport::TempFolder planted("qc-agent-planted");
    WriteMarkingAgent(planted.Path());
    std::ofstream(planted.Path() / "log.conf") << "LogInRelease 0\n";
    Tarvel::Resources* resources = Tarvel::Resources::GetInstance();
    const std::string previous = resources->GetResourcesFolder();
    resources->SetResourcesFolder(planted.Path().string() + "/");

    TestSupport::LogCapture log;
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::Missing);
    resources->SetResourcesFolder(previous);
    EXPECT_TRUE(log.Contains("init", CLog::Warning, (programFolder.Path() / name).string()));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(AgentLauncher, AFailedStartIsLoggedAndReturns)
{
    const fs::path path = programFolder.Path() / name;
    std::ofstream(path) << "not a program";
    fs::permissions(path, fs::perms::owner_all);
    TestSupport::LogCapture log;
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::Failed);
    EXPECT_TRUE(log.Contains("init", CLog::Error, "Couldn't launch agent"));
}

// This session's agent holds its lock in the session's runtime folder: while a process holds
// it the agent is not started again; a process of the agent's name that holds no lock here (an
// agent of the same user in another session) does not keep this session's from starting.
TEST_F(AgentLauncher, RunningAgentIsFoundByItsLockAndNotStartedTwice)
{
    TestSupport::TempFolder runtime("qc-agent-runtime");
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    struct Restore
    {
        std::string value;
        bool had;
        ~Restore() { had ? setenv("XDG_RUNTIME_DIR", value.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR"); }
    } restore{kept, previous != nullptr};
    fs::create_directories(runtime.Path() / "Tarvel");
    const fs::path lock = runtime.Path() / "Tarvel" / (name + ".lock");

    const auto run = [](std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    };
    const auto stop = [](pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };

    // Another session's agent: the name runs, but this session's lock is free.
    TestSupport::TempFolder running("qc-agent-running");
    const fs::path copy = running.Path() / name;
    fs::copy_file("/bin/sleep", copy);
    const pid_t elsewhere = run({copy.string(), "30"});
    EXPECT_TRUE(WaitUntil([&] { return Tarvel::Platform::FindProcessId(name) == elsewhere; }, 10s));
    WriteMarkingAgent(programFolder.Path());
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::Started);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 10s));
    stop(elsewhere);
    fs::remove(marker);

    // This session's agent, holding its lock.
    // One process, which holds the lock until it is killed.
    const pid_t holder = run({"/bin/sh", "-c", "exec 9>\"$0\" && flock 9 && exec /bin/sleep 30", lock.string()});
    ASSERT_TRUE(WaitUntil([&] { return Tarvel::Platform::InstanceLock::IsHeldElsewhere(name); }, 10s));
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::AlreadyRunning);
    stop(holder);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace
