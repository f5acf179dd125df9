// A program's start with each file of the user's folders it reads made special, one at a time:
// what a traced start opened there (strace -f -e trace=openat), each such file made a FIFO
// without a writer, a link to /dev/zero or a file its user cannot read, and each start judged:
// it starts (shows its window, or is ready), or ends with a line saying why, and SIGTERM ends
// it cleanly. No X or JUCE headers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "ProgramChild.h"

namespace ProgramSupport
{

// The command line that runs `arguments` under strace, which writes the files every process
// of the program opens to `trace`, the program's process id first (LeakSanitizer off).
std::vector<std::string> TracedCommand(const std::vector<std::string>& arguments, const std::string& trace);

// The process id of the program a TracedCommand runs; 0 while strace has not written it.
pid_t TracedProgram(const std::string& trace);

// The files under `folder` the trace shows opened for reading (those not there included),
// those under a folder of `leftOut` skipped; fontconfig's caches, many of a kind, stand for
// their folder by the first of them.
std::vector<std::string> TracedReads(const std::string& trace, const std::filesystem::path& folder,
                                     const std::vector<std::filesystem::path>& leftOut = {});

// Whether the file lies in the products' own folders ("Tarvel" in the data, configuration and
// state homes "data", "config" and "state" under root): a file the program reads itself.
bool ProductFile(const std::string& path, const std::filesystem::path& root);

enum class Special
{
    Fifo,      // a FIFO no one writes to
    ZeroLink,  // a link to /dev/zero
    Unreadable // a file of mode 000
};
inline constexpr Special kSpecials[] = {Special::Fifo, Special::ZeroLink, Special::Unreadable};
const char* SpecialName(Special kind);

// A special file of this kind at path while the object lives, a regular file there put aside
// (as `aside`) and back after. made: false when it could not be made (the test's failure is
// recorded).
class SpecialFile
{
public:
    SpecialFile(const std::string& path, Special kind, const std::filesystem::path& aside);
    ~SpecialFile();
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;
    bool made = false;

private:
    std::string path;
    std::filesystem::path aside;
    bool kept = false;
};

// The command line for a start with a special file of this kind: as root, a file of mode 000 is
// unreadable only without the capability to read any file, which the program is then started
// without (setpriv).
std::vector<std::string> SweepCommand(std::vector<std::string> arguments, Special kind);

// Whether a thread of the process waits in the special file: opening a FIFO no one writes to,
// or reading from the file at path or /dev/zero (a read of /dev/zero runs, never waits: the
// file held open is the sign).
bool HeldInSpecialFile(pid_t pid, const std::string& path);

// Judges one start of the sweep. It waits until `started` says so, the program ends, or it is
// held in the special file (seen so on successive looks); a start that only takes long, on a
// loaded machine, is waited for up to `slowLimit`. A file of the program's own (ownFile) must
// not hold it: the program reads its files so that none can; a library's read may, and the
// quit then ends it. SIGTERM ends it (unless it ended). It must end with status 0, and either
// have started or have written `says` (the program's "NAME: " lines: why it ended, or what its
// quit still waited for); a program that takes no quit signal (quitsOnSigterm false) may end
// by SIGTERM's default action instead. Failures are the running test's, with the output.
void JudgeSweptStart(Child& program, const std::string& path, bool ownFile, const std::function<bool()>& started,
                     const std::function<std::string()>& output, const std::string& says,
                     std::chrono::milliseconds slowLimit, bool quitsOnSigterm = true);

} // namespace ProgramSupport
