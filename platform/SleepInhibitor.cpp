#include "platform/SleepInhibitor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Tarvel::Platform
{

namespace
{

// Fixed places only: the program is never looked up through PATH.
std::string FindProgram(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/bin/"})
    {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

SleepInhibitor::SleepInhibitor(std::string program, std::string why)
    : m_program(program.empty() ? FindProgram("systemd-inhibit") : std::move(program))
    , m_why(std::move(why))
{
}

SleepInhibitor::~SleepInhibitor()
{
    Release();
}

bool SleepInhibitor::IsHeld()
{
    return StillRunning();
}

bool SleepInhibitor::KeepAwake()
{
    if (StillRunning())
        return true;
    return Start();
}

bool SleepInhibitor::StillRunning()
{
    if (m_child < 0)
        return false;
    int status = 0;
    const pid_t done = ::waitpid(m_child, &status, WNOHANG);
    if (done == 0)
        return true;
    // Exited (the lock could not be taken) or already collected: start over next time.
    m_child = -1;
    if (m_pipe >= 0)
    {
        ::close(m_pipe);
        m_pipe = -1;
    }
    return false;
}

bool SleepInhibitor::Start()
{
    const std::string cat = FindProgram("cat");
    if (m_program.empty() || cat.empty())
        return false;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's standard input is the pipe: "cat" holds the lock until we close our end.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments = {m_program,        "--what=sleep:idle", "--who=Tarvel",
                                          "--why=" + m_why, "--mode=block",      cat};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, m_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0)
    {
        ::close(fds[1]);
        return false;
    }
    m_child = child;
    m_pipe = fds[1];
    // A helper that cannot take the lock gives up at once; give it a moment to say so.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return StillRunning();
}

void SleepInhibitor::Release()
{
    if (m_pipe >= 0)
    {
        ::close(m_pipe);
        m_pipe = -1;
    }
    if (m_child < 0)
        return;
    // The helper ends on end of input; wait for it a while, then make sure.
    for (int i = 0; i < 200; ++i)
    {
        int status = 0;
        const pid_t done = ::waitpid(m_child, &status, WNOHANG);
        if (done != 0)
        {
            m_child = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_child, SIGTERM);
    int status = 0;
    ::waitpid(m_child, &status, 0);
    m_child = -1;
}

} // namespace Tarvel::Platform
