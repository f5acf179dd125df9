#pragma once

namespace Tarvel
{

class Resources;

// Makes the agent's resources folder the one that holds the device maps: the user's copy in
// the product's data folder when it has them, otherwise the first folder of the search list
// that does (the one shipped beside the programs). Without any, the user's folder stays the
// resources folder. Message thread, before the controller starts.
void UseAgentResourcesFolder(Resources& resources);

} // namespace Tarvel
