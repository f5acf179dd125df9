/*
 * Points the shared Resources object at the folder that holds the device maps, and starts the
 * agent's log from log.conf. Both look over the search list, and neither treats a missing file as
 * fatal.
 */
#include "AgentResources.h"

#include <mutex>
#include <string>

#include "CLog.h"
#include "Resources.h"
#include "platform/PlatformFolders.h"

namespace Tarvel
{

void UseAgentResourcesFolder(Resources& resources)
{
    resources.AddNewResourcesPath(resources.GetProgramDataFolder() + "/Tarvel/Quillet Console/resources");
    // The device maps are read from the resources folder alone; param_base.xml and the rest
    // are found over the search list.
    std::string folder;
    if (resources.FindFile("devices", folder, false, true) && !folder.empty())
    {
        resources.SetResourcesFolder(folder);
        // FindFile's folder is joined to the name with no separator, so it has to end in one.
        TLOG("init", CLog::Notice, "Device maps read from " << folder << "devices");
    }
    else
    {
        TLOG("init", CLog::Warning, "No device maps found: no unit is watched");
    }
}

void StartAgentLog(Resources& resources)
{
    std::string folder;
    if (!resources.FindFile("log.conf", folder, false, true))
        return;
    CLog* log = CLog::GetInstance();
    // Without a state home the log keeps the folder it already had.
    if (std::string stateHome; Platform::GetStateHome(stateHome))
        log->SetLogFolder(stateHome + "/Tarvel/Quillet Console");
    std::lock_guard<std::mutex> lock(log->GetMutex());
    log->InitLog(folder + "log.conf", "quillet-console-agent.log");
}

} // namespace Tarvel
