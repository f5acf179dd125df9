#pragma once

#include <string>

#include <sys/types.h>

// Finding a running program by its executable's file name, among the user's own processes.
namespace Tarvel::Platform
{

// The id of a process of this user whose executable (the target of /proc/<pid>/exe) has the
// file name executableName, compared byte for byte; 0 when there is none or /proc cannot be
// read. Processes of other users are not looked at. Threads: any.
pid_t FindProcessId(const std::string& executableName);

} // namespace Tarvel::Platform
