#include "AgentResources.h"

#include <string>

#include "CLog.h"
#include "Resources.h"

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
        TLOG("init", CLog::Notice, "Device maps read from " << folder << "devices");
    }
    else
    {
        TLOG("init", CLog::Warning, "No device maps found: no unit is watched");
    }
}

} // namespace Tarvel
