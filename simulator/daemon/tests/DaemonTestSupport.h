#pragma once

// Processes for the daemon tests: the qcsim daemon and tool started with an argument vector
// in a private runtime folder, their standard error kept in a file.

#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace daemontest
{

using simtest::WaitFor;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A private folder standing in for XDG_RUNTIME_DIR, removed at the end.
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        char pattern[] = "/tmp/qcsim-daemon-test-XXXXXX";
        m_path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~RuntimeFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string Socket() const { return m_path + "/Tarvel/qcsim"; }

private:
    std::string m_path;
};

// Starts a program (from the main thread) with this process's environment, changed by `set` ("NAME=value"; a bare
// "NAME" removes it), standard output and error into outputFile.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                   const std::string& outputFile)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& s : set)
            replaced |= s.substr(0, s.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& s : set)
        if (s.find('=') != std::string::npos)
            env.push_back(s);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Forked rather than posix_spawn'ed, so that the child dies with this test process even
    // when it crashes: a daemon left behind would serve nobody for ever.
    const char* output = outputFile.c_str();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0)
            ::_exit(127);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string Qcsim()
{
    const char* path = std::getenv("QCSIM_BINARY");
    return path ? path : "";
}

// `qcsim daemon` in the folder; ready once it says it serves.
class DaemonProcess
{
public:
    explicit DaemonProcess(const RuntimeFolder& runtime, std::vector<std::string> extraEnv = {})
        : m_log(runtime.Path() + "/daemon-" + std::to_string(++Count()) + ".log")
    {
        extraEnv.push_back("XDG_RUNTIME_DIR=" + runtime.Path());
        if (std::none_of(extraEnv.begin(), extraEnv.end(),
                         [](const std::string& e) { return e.rfind("QC_SIM_DAEMON", 0) == 0; }))
            extraEnv.push_back("QC_SIM_DAEMON");
        m_pid = Spawn({Qcsim(), "daemon"}, extraEnv, m_log);
    }
    ~DaemonProcess()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            Wait(m_pid);
        }
    }
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // True once serving; false when it ended (its status in *status) or took too long.
    bool Ready(int* status = nullptr)
    {
        int ended = -1;
        const bool ok = WaitFor([&] {
            if (Output().find("serving") != std::string::npos)
                return true;
            int raw = 0;
            if (m_pid > 0 && ::waitpid(m_pid, &raw, WNOHANG) == m_pid)
            {
                ended = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                m_pid = -1;
                return true;
            }
            return false;
        });
        if (status)
            *status = ended;
        return ok && ended < 0;
    }
    // SIGTERM, then its exit status.
    int Stop()
    {
        ::kill(m_pid, SIGTERM);
        const int status = Wait(m_pid);
        m_pid = -1;
        return status;
    }
    pid_t Pid() const { return m_pid; }
    std::string Output() const { return ReadFile(m_log); }

private:
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    std::string m_log;
    pid_t m_pid = -1;
};

// Runs the qcsim tool with the folder as its runtime folder, by default told to use the
// daemon there; its exit status, output in *output.
inline int RunTool(const RuntimeFolder& runtime, const std::vector<std::string>& args, std::string* output = nullptr,
                   const std::string& daemonVariable = "QC_SIM_DAEMON=1")
{
    std::vector<std::string> argv{Qcsim()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string file = runtime.Path() + "/tool.out";
    const pid_t pid = Spawn(argv, {"XDG_RUNTIME_DIR=" + runtime.Path(), daemonVariable, "QC_SIM_SCENARIO"}, file);
    const int status = pid > 0 ? Wait(pid) : -1;
    if (output)
        *output = ReadFile(file);
    return status;
}

} // namespace daemontest
