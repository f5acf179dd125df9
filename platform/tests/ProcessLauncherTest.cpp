#include "platform/ProcessLauncher.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using namespace Tarvel::Platform;

// A script that writes each argument it got on its own line, then exits with code.
std::filesystem::path RecordingScript(const std::filesystem::path& folder, int code)
{
    const std::filesystem::path script = folder / "record.sh";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                          << (folder / "argv").string() << ".tmp\"\nmv \"" << (folder / "argv").string() << ".tmp\" \""
                          << (folder / "argv").string() << "\"\nexit " << code << "\n";
    ::chmod(script.c_str(), 0700);
    return script;
}

std::string ProcessLauncherReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The child's entry is gone once it was reaped; a zombie keeps it, in state Z.
bool Reaped(pid_t child)
{
    return !std::filesystem::exists("/proc/" + std::to_string(child));
}

class ProcessLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "launch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(ProcessLauncherTest, ArgumentsArriveLiterallyAndTheExitCodeIsRead)
{
    const auto script = RecordingScript(folder, 3);
    int code = 0;
    // Blanks, quotes and shell characters are plain text to the child.
    ASSERT_TRUE(RunProcessAndWait(script.string(), {script.string(), "a b", "\"q\"", "$(id)", ";|"}, code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ProcessLauncherReadAll(folder / "argv"), script.string() + "\na b\n\"q\"\n$(id)\n;|\n");
}

TEST_F(ProcessLauncherTest, RelativeOrMissingProgramsAreNotStarted)
{
    int code = 0;
    std::string error;
    EXPECT_FALSE(RunProcessAndWait("sh", {"sh", "-c", "true"}, code, &error)); // no search path
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RunProcessAndWait((folder / "missing").string(), {}, code, &error));
    EXPECT_FALSE(StartDetachedProcess((folder / "missing").string(), {}, &error));
    EXPECT_FALSE(ReplaceProcess((folder / "missing").string(), {}, &error));
}

TEST_F(ProcessLauncherTest, ADetachedChildHasNoThreadWaitingForItAndIsReapedWhenItEnds)
{
    // The child writes its id, then ends at once or runs until it is told to end.
    const std::filesystem::path script = folder / "detached.sh";
    const std::string id = (folder / "id").string();
    std::ofstream(script) << "#!/bin/sh\necho $$ > \"" << id << ".tmp\"\nmv \"" << id << ".tmp\" \"" << id
                          << "\"\n[ \"$1\" = stay ] && exec /bin/sleep 60\nexit 0\n";
    ::chmod(script.c_str(), 0700);
    for (const bool stays : {true, false})
    {
        SCOPED_TRACE(stays ? "runs until ended" : "ends at once");
        std::filesystem::remove(folder / "id");
        const size_t threads = TestSupport::ThreadsOfThisProcess();
        std::string error;
        ASSERT_TRUE(StartDetachedProcess(script.string(), {script.string(), stays ? "stay" : "go"}, &error)) << error;
        ASSERT_TRUE(
            TestSupport::WaitUntil([&] { return std::filesystem::exists(folder / "id"); }, std::chrono::seconds(30)));
        const pid_t child = std::stoi(ProcessLauncherReadAll(folder / "id"));
        EXPECT_EQ(TestSupport::ThreadsOfThisProcess(), threads);
        if (stays)
        {
            EXPECT_FALSE(Reaped(child));
            ::kill(child, SIGTERM); // our own child, not reaped yet
        }
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return Reaped(child); }, std::chrono::seconds(30)));
    }
    // Children waited for elsewhere keep their exit status.
    int code = 0;
    ASSERT_TRUE(RunProcessAndWait(RecordingScript(folder, 5).string(), {}, code));
    EXPECT_EQ(code, 5);
}

TEST_F(ProcessLauncherTest, ReplaceProcessStartsTheProgramAndEndsWithZero)
{
    const auto script = RecordingScript(folder, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ReplaceProcess(script.string(), {script.string(), "--x"});
        ::_exit(7); // only when the start failed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int i = 0; i < 500 && !std::filesystem::exists(folder / "argv"); ++i)
        ::usleep(10000);
    EXPECT_EQ(ProcessLauncherReadAll(folder / "argv"), script.string() + "\n--x\n");
}

} // namespace

TEST_F(ProcessLauncherTest, BoundedWaitKillsAndReapsOnlyItsOwnLateChild)
{
    const auto script = RecordingScript(folder, 4);
    int code = 0;
    bool timedOut = true;
    ASSERT_TRUE(RunProcessAndWait(script.string(), {script.string(), "x"}, std::chrono::seconds(20), code, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(code, 4);

    // A neighbour started beside it must survive the kill.
    const pid_t neighbour = ::fork();
    if (neighbour == 0)
    {
        ::sleep(5);
        ::_exit(0);
    }
    ASSERT_TRUE(RunProcessAndWait("/bin/sleep", {"sleep", "30"}, std::chrono::milliseconds(200), code, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(::kill(neighbour, 0), 0);
    ::kill(neighbour, SIGKILL);
    ::waitpid(neighbour, nullptr, 0);
}

// The children a program's toolkit left are ended and reaped: one still in this program's image
// (a fork that never reached its program holds every descriptor of its parent) and one running a
// program named; a child running another program is left alone.
TEST_F(ProcessLauncherTest, ChildrenLeftBehindAreEndedAndReaped)
{
    const pid_t stuck = ::fork();
    ASSERT_GE(stuck, 0);
    if (stuck == 0)
    {
        for (;;)
            ::pause();
    }
    const auto spawn = [](const char* path, std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        return ::posix_spawn(&child, path, nullptr, nullptr, argv.data(), environ) == 0 ? child : pid_t{0};
    };
    const pid_t named = spawn("/bin/sleep", {"sleep", "1000"});
    const pid_t other = spawn("/usr/bin/tail", {"tail", "-f", "/dev/null"});
    ASSERT_NE(named, 0);
    ASSERT_NE(other, 0);

    EXPECT_EQ(EndChildrenLeftBehind({"/bin/sleep"}), 2);
    for (const pid_t child : {stuck, named, other})
    {
        errno = 0;
        const pid_t still = ::waitpid(child, nullptr, WNOHANG);
        if (child == other)
            EXPECT_EQ(still, 0) << "a child of another program was ended";
        else
            EXPECT_TRUE(still == -1 && errno == ECHILD) << "child " << child << " is still there";
        // Left running, it would hold this test's output open after the test ended.
        if (still == 0)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    EXPECT_EQ(EndChildrenLeftBehind({"/bin/sleep"}), 0);
}
