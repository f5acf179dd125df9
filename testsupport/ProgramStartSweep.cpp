#include "ProgramStartSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WaitUntil.h"

namespace ProgramSupport
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::ReadText;
using TestSupport::WaitUntil;

std::vector<std::string> TracedCommand(const std::vector<std::string>& arguments, const std::string& trace)
{
    // LeakSanitizer cannot work under ptrace (an AddressSanitizer build's program would abort
    // at its end): the traced start goes without it.
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string options = given != nullptr && *given != '\0' ? std::string(given) + ":" : std::string();
    std::vector<std::string> command{"/usr/bin/env",
                                     "ASAN_OPTIONS=" + options + "detect_leaks=0",
                                     "/usr/bin/strace",
                                     "-f",
                                     "-qq",
                                     "-e",
                                     "trace=openat",
                                     "-o",
                                     trace};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

pid_t TracedProgram(const std::string& trace)
{
    std::istringstream text(ReadText(trace));
    long pid = 0;
    return text >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

std::vector<std::string> TracedReads(const std::string& trace, const fs::path& folder,
                                     const std::vector<fs::path>& leftOut)
{
    std::set<std::string> paths;
    std::istringstream lines(ReadText(trace));
    const std::string inside = folder.lexically_normal().string() + "/";
    for (std::string line; std::getline(lines, line);)
    {
        const size_t open = line.find("openat(AT_FDCWD, \"");
        if (open == std::string::npos || line.find("O_RDONLY") == std::string::npos ||
            line.find("O_DIRECTORY") != std::string::npos || line.find("O_CREAT") != std::string::npos)
            continue;
        const size_t begin = open + 18;
        const size_t end = line.find('"', begin);
        const std::string path = fs::path(line.substr(begin, end - begin)).lexically_normal().string();
        if (path.rfind(inside, 0) != 0)
            continue;
        bool left = false;
        for (const fs::path& out : leftOut)
            left = left || path.rfind(out.lexically_normal().string() + "/", 0) == 0 ||
                   path == out.lexically_normal().string();
        if (!left)
            paths.insert(path);
    }
    std::vector<std::string> swept;
    std::set<std::string> cacheFolders;
    for (const std::string& path : paths)
    {
        const fs::path file(path);
        if (file.extension().string().rfind(".cache-", 0) == 0 &&
            !cacheFolders.insert(file.parent_path().string()).second)
            continue;
        swept.push_back(path);
    }
    return swept;
}

bool ProductFile(const std::string& path, const fs::path& root)
{
    for (const char* home : {"data", "config", "state"})
        if (path.rfind((root / home / "Tarvel").lexically_normal().string() + "/", 0) == 0)
            return true;
    return false;
}

const char* SpecialName(Special kind)
{
    switch (kind)
    {
    case Special::Fifo:
        return "a FIFO";
    case Special::ZeroLink:
        return "a link to /dev/zero";
    case Special::Unreadable:
        return "an unreadable file";
    }
    return "?";
}

SpecialFile::SpecialFile(const std::string& file, Special kind, const fs::path& keptAs)
    : path(file)
    , aside(keptAs)
{
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error)))
    {
        fs::rename(path, aside, error);
        kept = !error;
    }
    fs::remove(path, error);
    fs::create_directories(fs::path(path).parent_path(), error);
    switch (kind)
    {
    case Special::Fifo:
        made = ::mkfifo(path.c_str(), 0600) == 0;
        break;
    case Special::ZeroLink:
        made = ::symlink("/dev/zero", path.c_str()) == 0;
        break;
    case Special::Unreadable:
        // What it held, so that only the rights differ.
        if (kept)
            fs::copy_file(aside, path, error);
        else
            ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        made = ::chmod(path.c_str(), 0) == 0;
        break;
    }
    EXPECT_TRUE(made) << "cannot make " << path << " " << SpecialName(kind);
}

SpecialFile::~SpecialFile()
{
    std::error_code error;
    fs::remove(path, error);
    if (kept)
        fs::rename(aside, path, error);
}

std::vector<std::string> SweepCommand(std::vector<std::string> arguments, Special kind)
{
    if (kind == Special::Unreadable && ::geteuid() == 0)
        arguments.insert(arguments.begin(),
                         {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"});
    return arguments;
}

namespace
{

std::string LinkTarget(const std::string& link)
{
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

} // namespace

bool HeldInSpecialFile(pid_t pid, const std::string& path)
{
    const std::string process = "/proc/" + std::to_string(pid);
    // /dev/zero only where the file is a link to it: the program may use it for other ends.
    const bool zero = LinkTarget(path) == "/dev/zero";
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(process + "/task", error))
    {
        std::string wchan = ReadText((task.path() / "wchan").string());
        if (wchan == "wait_for_partner" || wchan == "fifo_open")
            return true;
        std::istringstream call(ReadText((task.path() / "syscall").string()));
        long number = -1;
        std::string descriptor;
        if (call >> number >> descriptor &&
            (number == SYS_read || number == SYS_pread64 || number == SYS_readv || number == SYS_preadv))
        {
            const std::string target =
                LinkTarget(process + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16)));
            if (target == path || (zero && target == "/dev/zero"))
                return true;
        }
    }
    for (const fs::directory_entry& fd : fs::directory_iterator(process + "/fd", error))
        if (zero && LinkTarget(fd.path().string()) == "/dev/zero")
            return true;
    return false;
}

namespace
{

// The start time of a process (clock ticks since boot, /proc/PID/stat's 22nd field); 0 when it
// cannot be read.
unsigned long long StartTicks(pid_t pid)
{
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    // The fields after the name start at the third.
    for (int index = 3; index < 22 && fields >> field; ++index)
    {
    }
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

// The processes started since `since` (ticks) whose environment has this test's configuration
// folder, as the program's children inherit it: what a program left behind once it ended.
std::vector<std::string> StartedSince(unsigned long long since)
{
    std::vector<std::string> found;
    const char* home = std::getenv("XDG_CONFIG_HOME");
    if (home == nullptr || since == 0)
        return found;
    const std::string wanted = std::string("XDG_CONFIG_HOME=") + home;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid() || StartTicks(pid) < since)
            continue;
        std::string environment = ReadText(entry.path().string() + "/environ");
        bool names = false;
        for (size_t at = 0; at < environment.size();)
        {
            const size_t end = std::min(environment.find('\0', at), environment.size());
            names = names || environment.compare(at, end - at, wanted) == 0;
            at = end + 1;
        }
        if (!names)
            continue;
        std::string line = ReadText(entry.path().string() + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        found.push_back(name + ": " + line);
    }
    return found;
}

} // namespace

void JudgeSweptStart(Child& program, const std::string& path, bool ownFile, const std::function<bool()>& started,
                     const std::function<std::string()>& output, const std::string& says,
                     std::chrono::milliseconds slowLimit, bool quitsOnSigterm)
{
    const unsigned long long since = StartTicks(program.Pid());
    int ending = -1;
    bool shown = false;
    int heldLooks = 0;
    const bool decided = WaitUntil(
        [&] {
            ending = program.WaitFor(0ms);
            if (ending != -1)
                return true;
            shown = started();
            if (shown)
                return true;
            // Held for good, not caught in a bounded read: seen so on successive looks.
            heldLooks = HeldInSpecialFile(program.Pid(), path) ? heldLooks + 1 : 0;
            return heldLooks >= 5;
        },
        slowLimit, 20ms);
    EXPECT_TRUE(decided) << "it neither started, ended nor waited in the file: it waits for something else\n"
                         << program.Report() << output();
    EXPECT_FALSE(ownFile && heldLooks >= 5) << "its start waits in a file of its own for good\n"
                                            << program.Report() << output();
    if (ending == -1)
    {
        // Started, or held in a library's read: SIGTERM ends it all the same, a held one
        // saying what it still waited for.
        program.Signal(SIGTERM);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer holds a signal until the thread it came to calls a function it
        // intercepts: a program held inside a library's own code (libX11 opening a Compose file
        // that is a FIFO, or reading one that is /dev/zero), at its start or once its window
        // shows, never takes it. Such a program is ended by SIGKILL here; the build without the
        // sanitizer judges its quit.
        if (!ownFile && (ending = program.WaitFor(20s)) == -1 && HeldInSpecialFile(program.Pid(), path))
        {
            program.Signal(SIGKILL);
            program.WaitFor(60s);
            return;
        }
#endif
        if (ending == -1)
            ending = program.WaitFor(60s);
        EXPECT_NE(ending, -1) << "SIGTERM did not end it\n" << program.Report() << output();
    }
    const bool clean = (WIFEXITED(ending) && WEXITSTATUS(ending) == 0) ||
                       (!quitsOnSigterm && WIFSIGNALED(ending) && WTERMSIG(ending) == SIGTERM);
    EXPECT_TRUE(ending == -1 || clean) << ending << "\n" << output();
    EXPECT_TRUE(shown || output().find(says) != std::string::npos) << "neither started nor a line saying why\n"
                                                                   << output();
    // Ended, it leaves no process of its own making behind (the toolkit's settings program,
    // spinning on the special file, lived on after it).
    std::vector<std::string> left;
    EXPECT_TRUE(ending == -1 || WaitUntil([&] { return (left = StartedSince(since)).empty(); }, 10s))
        << "it left " << left.size() << " process(es) running: " << (left.empty() ? "" : left.front());
    for (const std::string& process : left)
        ::kill(static_cast<pid_t>(std::stol(process)), SIGKILL);
}

} // namespace ProgramSupport
