// The agent's start: from the program folder only, once per user, never fatal.
#include <gtest/gtest.h>

#include <chrono>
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

TEST_F(AgentLauncher, RunningAgentIsFoundAndNotStartedTwice)
{
    EXPECT_EQ(Tarvel::Platform::FindProcessId(name), 0);

    // A running process whose executable has the agent's name.
    TestSupport::TempFolder running("qc-agent-running");
    const fs::path copy = running.Path() / name;
    fs::copy_file("/bin/sleep", copy);
    std::string program = copy.string();
    std::string seconds = "30";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    EXPECT_TRUE(WaitUntil([&] { return Tarvel::Platform::FindProcessId(name) == pid; }, 10s));

    WriteMarkingAgent(programFolder.Path());
    EXPECT_EQ(LaunchAgentIfNotRunning(programFolder.Path().string(), name), AgentLaunch::AlreadyRunning);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(Tarvel::Platform::FindProcessId(name), 0);
}

} // namespace
