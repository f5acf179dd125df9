#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::Baltaro::BtTower
{

// One channel name of the names block: the registry parameter and the field it is bound to
// (with sub-index 0).
// Threads: free of shared state; any thread.
struct ChannelNameField
{
    std::string parameter;
    uint16_t index = 0;
};

// The channel names in binding order: for n = 1 to 16 the analog input, ADAT input, ADAT
// output and immersive channel names, then analog outputs 1 to 12. Each field is found by its
// enumerator name in the device's table of the names block; a name the table lacks is left
// out.
std::vector<ChannelNameField> ChannelNameFields();

} // namespace Tarvel::Baltaro::BtTower
