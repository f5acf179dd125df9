#pragma once

#include <string>

#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

// What the firmware update (FirmwareUpdateFlow) asks of the unit session (UnitSession): whether
// the open unit is on the bus, a unit's model, and the no-device panel during the restart.
class IFirmwareUpdateSession
{
public:
    virtual ~IFirmwareUpdateSession() = default;
    // Whether the open unit's device is on the bus. Any thread.
    virtual bool IsOpenUnitConnected() const = 0;
    // The model of a unit as its device folder is named ("QL4"); empty for an unknown product.
    virtual std::string GetModelName(const USB::UniqueDeviceIdentifier& id) const = 0;
    // The away page or the no-device panel, as the registry and the unit say. Message thread.
    virtual void ShowNoDevice() = 0;
};

} // namespace Tarvel::Baltaro
