#pragma once

#include <string>

namespace Tarvel::Baltaro
{

// The agent's executable, beside the console's in the program folder.
inline constexpr const char* kAgentExecutable = "quillet-console-agent";
// The sister product's agent watches the same units: when it runs, ours is not started.
inline constexpr const char* kSisterAgentExecutable = "Baltaro Console Agent";

enum class AgentLaunch
{
    AlreadyRunning,
    Started,
    Missing, // no executable of that name in the program folder
    Failed,  // it is there but could not be started
};

// Starts the agent unless a process of this user already runs it (or the sister product's
// agent). The agent is taken from programFolder only, never from the resource search list,
// whose first folder comes from wherever "log.conf" was found. It is started with no
// arguments, without a shell, and reaped when it ends; a miss or a failed start is logged and
// the console goes on. agentName is the executable's file name (tests give their own).
// Message thread.
AgentLaunch LaunchAgentIfNotRunning(const std::string& programFolder, const std::string& agentName = kAgentExecutable);

} // namespace Tarvel::Baltaro
