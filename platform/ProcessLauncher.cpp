#include "ProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Tarvel::Platform
{

namespace
{

bool Spawn(const std::string& path, const std::vector<std::string>& arguments, pid_t& child, std::string* error)
{
    if (path.empty() || path.front() != '/')
    {
        if (error != nullptr)
            *error = "not an absolute path: " + path;
        return false;
    }
    std::vector<std::string> copies = arguments;
    if (copies.empty())
        copies.push_back(path);
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int result = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0)
    {
        if (error != nullptr)
            *error = std::strerror(result);
        return false;
    }
    return true;
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments, int& exitCode,
                       std::string* error)
{
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    exitCode = WaitFor(child);
    return true;
}

bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout, int& exitCode, bool& timedOut, std::string* error)
{
    timedOut = false;
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    while (true)
    {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (done < 0 && errno != EINTR)
        {
            exitCode = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    // Only our own child, which has not been reaped yet, so its id cannot have been reused.
    ::kill(child, SIGKILL);
    WaitFor(child);
    timedOut = true;
    exitCode = -1;
    return true;
}

bool StartDetachedProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* error)
{
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

bool ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* error)
{
    pid_t child = -1;
    if (!Spawn(path, arguments, child, error))
        return false;
    ::_exit(0);
}

} // namespace Tarvel::Platform
