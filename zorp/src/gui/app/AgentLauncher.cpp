#include "gui/app/AgentLauncher.h"

#include <filesystem>

#include <unistd.h>

#include "CLog.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProcessSearch.h"

namespace Tarvel::Baltaro
{

AgentLaunch LaunchAgentIfNotRunning(const std::string& programFolder, const std::string& agentName)
{
    // This session's agent holds its lock in the session's runtime folder: an agent of the
    // same user elsewhere (another seat, a desktop of its own) serves that session, not this one.
    if (Platform::InstanceLock::IsHeldElsewhere(agentName) || Platform::FindProcessId(kSisterAgentExecutable) != 0)
        return AgentLaunch::AlreadyRunning;

    const std::filesystem::path path = std::filesystem::path(programFolder) / agentName;
    std::error_code error;
    if (programFolder.empty() || !path.is_absolute() || !std::filesystem::is_regular_file(path, error) ||
        ::access(path.c_str(), X_OK) != 0)
    {
        TLOG("init", CLog::Warning, "[CONF] File not found: " << path.string());
        return AgentLaunch::Missing;
    }
    std::string why;
    if (!Platform::StartDetachedProcess(path.string(), {path.string()}, &why))
    {
        TLOG("init", CLog::Error, "Couldn't launch agent");
        TLOG("init", CLog::Info, why);
        return AgentLaunch::Failed;
    }
    return AgentLaunch::Started;
}

} // namespace Tarvel::Baltaro
