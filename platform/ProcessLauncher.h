#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// Starting other programs: always an argument vector handed over as it is (no shell, no
// search path, no Windows quoting), and every child is reaped.
namespace Tarvel::Platform
{

// Starts the program at path (which must be absolute) with the argument vector (its first
// element is the program's own name) and waits for it. exitCode receives the exit status,
// or -1 when the program was ended by a signal. False, with error filled, when it could
// not be started.
bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments, int& exitCode,
                       std::string* error = nullptr);

// The same, bounded: a child still running after timeout is killed and reaped (timedOut set,
// exitCode -1). Only that child is ever signalled.
bool RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout, int& exitCode, bool& timedOut, std::string* error = nullptr);

// Starts the program and lets it run on its own; it is reaped as soon as it ends, by a SIGCHLD
// handler that the first such start puts in place (one that was there before still gets its
// signals; only the children started here are waited for in it). False, with error filled,
// when it could not be started.
bool StartDetachedProcess(const std::string& path, const std::vector<std::string>& arguments,
                          std::string* error = nullptr);

// "Replace this process": starts the program, then ends this process at once with exit
// code 0, without its normal shutdown. Returns (false) only when the start failed.
bool ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* error = nullptr);

// Ends and reaps the children of this process that are still in its own image (forks that never
// reached the program they were for) or that run one of the programs named (absolute paths);
// returns how many. Others are left alone. The toolkit starts such children: JUCE's desktop asks
// gsettings for the theme and the scale, and gives up on an answer after 200 ms without ending the
// child, and a fork held on a lock another thread had (the heap checker's) never reaches
// gsettings and holds every descriptor of this process (its instance lock, its X connection, the
// output its parent reads) for as long as it lives: this process's life and after.
int EndChildrenLeftBehind(const std::vector<std::string>& programs);
// The program JUCE's desktop asks for the desktop's theme and scale.
inline constexpr const char* kToolkitSettingsProgram = "/usr/bin/gsettings";

} // namespace Tarvel::Platform
