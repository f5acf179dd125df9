#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Finding a running program by its executable's file name, among the user's own processes.
namespace Tarvel::Platform
{

// The id of a process of this user whose executable (the target of /proc/<pid>/exe) has the
// file name executableName, compared byte for byte; 0 when there is none or /proc cannot be
// read. Processes of other users are not looked at. Threads: any.
pid_t FindProcessId(const std::string& executableName);
// Every such process, this one too.
std::vector<pid_t> FindProcessIds(const std::string& executableName);
// The value of a variable in the environment a process of this user was started with; empty
// when it has none or it cannot be read.
std::string ProcessEnvironmentValue(pid_t pid, const std::string& name);

} // namespace Tarvel::Platform
