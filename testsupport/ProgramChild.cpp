// gtest first: the fault of a child is the running test's failure.
#include <gtest/gtest.h>

#include "ProgramChild.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WaitUntil.h"

extern char** environ;

namespace ProgramSupport
{

using TestSupport::ReadText;
using TestSupport::WaitUntil;

namespace
{

// The last part of a file, for a failure's message.
std::string Tail(const std::string& path)
{
    // A text of 5000 bytes comes back as "..." and its last 4000, which keeps the lines written
    // just before the end.
    std::string text = ReadText(path);
    if (text.size() > 4000)
        text = "..." + text.substr(text.size() - 4000);
    return text;
}

Child::Options OutputTo(const std::string& file)
{
    Child::Options options;
    options.output = file;
    return options;
}

} // namespace

Child::Child(const std::vector<std::string>& arguments, const std::string& outputFile)
    : Child(arguments, OutputTo(outputFile))
{
}

// An empty argument list leaves pid at -1, as a failed spawn does: Started() is then false, and
// the signals, the waits and the destructor do nothing.
Child::Child(const std::vector<std::string>& arguments, const Options& options)
    : program(arguments.empty() ? std::string() : arguments.front())
    , files(options)
{
    if (arguments.empty())
        return;
    // argv needs writable, null-terminated strings. The pointers are taken from the finished
    // copies, which must neither grow nor go away before posix_spawn has returned.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int flags = O_WRONLY | O_CREAT | (options.truncate ? O_TRUNC : O_APPEND);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(), flags, 0600);
    // File actions run in the order they were added, so descriptor 1 is already the output file
    // when it is duplicated onto 2. The two streams then share one file offset and do not write
    // over each other.
    if (!options.errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errors.c_str(), flags, 0600);
    else if (!options.output.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.defaultSigpipe)
    {
        // An ignored signal stays ignored across exec, so a child of a process that ignores
        // SIGPIPE would inherit that without this reset.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    // environ is read at the spawn: variables set with setenv before this point reach the child,
    // later ones do not.
    char* const* environment = options.environment != nullptr ? options.environment : environ;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    // After a failure the value of pid is not to be relied on, hence the explicit -1.
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child()
{
    if (pid <= 0)
        return;
    // Asked to end first: a program killed outright leaves its windows' shared-memory images
    // (MIT-SHM) behind, and once the system's segments run out every later window paints
    // nothing; and a crash on the way out is seen. One that does not end on the request is
    // killed.
    kill(pid, SIGTERM);
    // A timed-out wait leaves pid in place, so the SIGKILL below still has its target. A child
    // that ends in time has been reaped and checked for a fault inside WaitFor.
    if (WaitFor(std::chrono::seconds(15)) == -1)
    {
        kill(pid, SIGKILL);
        // This wait has no limit, since SIGKILL cannot be caught or ignored; it reaps the child so
        // that no zombie stays behind.
        waitpid(pid, nullptr, 0);
    }
}

void Child::Signal(int signal) const
{
    if (pid > 0)
        kill(pid, signal);
}

// Polls with WNOHANG, which gives 0 while the child runs and its pid once it has been reaped. The
// status can be had once: after that, further calls return -1.
int Child::WaitFor(std::chrono::milliseconds limit)
{
    if (pid <= 0)
        return -1;
    int status = -1;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit))
        return -1;
    // Once reaped, the number may be given to another process. Clearing it keeps Signal and the
    // destructor from reaching a stranger.
    pid = -1;
    Check(status);
    return status;
}

int Child::ExitCode(std::chrono::milliseconds limit)
{
    const int status = WaitFor(limit);
    // -1 is no wait status, so it is ruled out before the macros look at it. A child that exits
    // with 3 has status 768, from which 3 is taken.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Child::Fault(int status, const std::string& program)
{
    if (!WIFSIGNALED(status))
        return std::string();
    // The signals a test or its teardown sends to end a program are no fault of the program.
    const int signal = WTERMSIG(status);
    if (signal == SIGTERM || signal == SIGKILL || signal == SIGINT || signal == SIGHUP)
        return std::string();
    // Status 139, for example, is signal 11 with the core flag (128) set, and reads "ended by
    // signal 11 (Segmentation fault), core dumped".
    const char* name = strsignal(signal);
    return program + " ended by signal " + std::to_string(signal) + " (" + (name != nullptr ? name : "?") + ")" +
           (WCOREDUMP(status) ? ", core dumped" : "");
}

void Child::Check(int status) const
{
    const std::string fault = Fault(status, program);
    if (fault.empty())
        return;
    // With errors sent to the output file, files.errors is empty and the one tail holds both
    // streams.
    std::string text = files.output.empty() ? std::string() : Tail(files.output);
    if (!files.errors.empty())
        text += (text.empty() ? "" : "\n") + Tail(files.errors);
    ADD_FAILURE() << fault << "\n" << text;
}

std::string Child::Report() const
{
    // Signal 0 delivers nothing; it only asks whether the process exists.
    if (pid <= 0 || kill(pid, 0) != 0)
        return "the program has ended\n";
    std::ostringstream report;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator(task, error))
    {
        std::ifstream stat(thread.path() / "stat");
        std::string line;
        std::getline(stat, line);
        std::ifstream wchan(thread.path() / "wchan");
        std::string waiting;
        std::getline(wchan, waiting);
        // The line reads like "123 (my prog) S 1 ...". The name may itself hold spaces or
        // brackets, so the search starts at the last ')': two characters on is the state letter,
        // and the cut after it gives "123 (my prog) S".
        report << "thread " << line.substr(0, line.find(' ', line.rfind(')') + 2)) << " waits in " << waiting << "\n";
    }
    if (access("/usr/bin/gdb", X_OK) == 0)
    {
        const std::string stacks = std::filesystem::temp_directory_path() / ("qc-stacks-" + std::to_string(pid));
        // The debugger runs as a Child too, writing to its own file. timeout ends it after 60
        // seconds, within the 90 waited for it below.
        Child gdb({"/usr/bin/timeout", "60", "/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex",
                   "thread apply all bt 30"},
                  stacks);
        gdb.WaitFor(std::chrono::seconds(90));
        report << ReadText(stacks);
        std::filesystem::remove(stacks, error);
    }
    return report.str();
}

std::string WithoutJuceBanner(std::string err)
{
    // rfind from position 0 matches only at the start of the text. A banner without a line end is
    // all there is, so everything goes.
    if (err.rfind("JUCE v", 0) == 0)
        err.erase(0, err.find('\n') == std::string::npos ? err.size() : err.find('\n') + 1);
    return err;
}

} // namespace ProgramSupport
