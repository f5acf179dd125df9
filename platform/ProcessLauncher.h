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

} // namespace Tarvel::Platform
