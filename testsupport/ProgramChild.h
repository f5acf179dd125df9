// A program a test starts as a child process: its output in files, a wait for its end with a
// limit, its end on the test's teardown, and a crash, during the test or at its quit, reported
// as the running test's failure. No X or JUCE headers: the updater's test includes it before
// Poco's.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ProgramSupport
{

// A child process, killed and reaped with the object unless it ended before. One that ends by
// a fault (a segfault, an abort, a bus error...), in a wait or when it is ended at teardown,
// fails the running test with the fault and the end of its output.
class Child
{
public:
    struct Options
    {
        // The file its standard output goes to; empty: this process's own.
        std::string output;
        // The file of its standard errors; empty: with the output.
        std::string errors;
        // Whether the files start empty; otherwise the child's output follows what they hold.
        bool truncate = false;
        // Its environment; null: this process's.
        char* const* environment = nullptr;
        // SIGPIPE at its default action, whatever this process does with it (a program that
        // writes to a closed pipe ends as it would under a shell).
        bool defaultSigpipe = false;
    };

    // Standard output and errors appended to outputFile (empty: this process's own).
    explicit Child(const std::vector<std::string>& arguments, const std::string& outputFile = std::string());
    Child(const std::vector<std::string>& arguments, const Options& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    void Signal(int signal) const;
    // For a failure's message: whether the program still runs, the state of each of its
    // threads and, where gdb is installed, their stacks.
    std::string Report() const;
    // The wait status, or -1 when it did not end within the limit.
    int WaitFor(std::chrono::milliseconds limit);
    // The exit code, or -1 when it did not exit (a signal ended it) within the limit.
    int ExitCode(std::chrono::milliseconds limit);

    // The failure's text when the wait status is a fault's end; empty otherwise.
    static std::string Fault(int status, const std::string& program);

private:
    // Records a fault of the ended child in the running test.
    void Check(int status) const;

    pid_t pid = -1;
    std::string program;
    Options files;
};

// Standard error without the line Debug builds of JUCE (the sanitizer builds) print first.
std::string WithoutJuceBanner(std::string err);

} // namespace ProgramSupport
