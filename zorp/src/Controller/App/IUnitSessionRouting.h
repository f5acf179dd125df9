#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::Baltaro
{

// What the unit session asks of the parameter routing (ParameterRouter) while it opens and
// closes units: a value of the unit for the registry, the previous unit's writes dropped, the
// driver's mix written whole, and the registry's device map replaced while no request is in
// the sender's hands.
//
// Threads: the message thread.
class IUnitSessionRouting
{
public:
    virtual ~IUnitSessionRouting() = default;

    // A value or text of the unit's (fromDevice) or the program's, for the registry.
    virtual void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;
    // Drops the writes queued for the unit that was open (the ends of imports stay).
    virtual void DropQueued() = 0;
    // Has the sender write the driver's software mix whole, after what is queued before it.
    virtual void QueueMixWrite() = 0;
    // Loads the device map into the registry once the sender holds no request; false when
    // it could not be loaded.
    virtual bool ReplaceDeviceMap(const std::string& paramMapPath) = 0;
};

} // namespace Tarvel::Baltaro
