#pragma once

namespace Tarvel
{

class Resources;

// Makes the agent's resources folder the one that holds the device maps: the user's copy in
// the product's data folder when it has them, otherwise the first folder of the search list
// that does (the one shipped beside the programs). Without any, the user's folder stays the
// resources folder. Message thread, before the controller starts.
void UseAgentResourcesFolder(Resources& resources);

// Starts the agent's own log, quillet-console-agent.log beside the console's logs, with the
// console's log settings (log.conf over the search list): the two programs never write one file.
void StartAgentLog(Resources& resources);

} // namespace Tarvel
