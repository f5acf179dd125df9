#pragma once

#include <string>

#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

// Whether the unit a dialog was opened for is still the open one, said when it is not
// (FirmwareUpdateFlow, whose no-device panel and log say it). Message thread.
class IUnitLeftNotice
{
public:
    virtual ~IUnitLeftNotice() = default;
    // True, and said, when the unit is no longer the open one: nothing more is done for it.
    virtual bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped) = 0;
};

} // namespace Tarvel::Baltaro
