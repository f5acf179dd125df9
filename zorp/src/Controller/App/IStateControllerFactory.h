#pragma once

#include <memory>

#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IDeviceStateController;
class IStateControllerHost;
class ParameterSet;

// The making of the state controller for a unit being opened: the controllers' switch over
// the models they serve. The unit session (UnitSession) asks it and installs what it makes in
// its open unit, once the controller it replaces has let go of the device and left; nothing
// made here is installed by anyone else.
//
// Threads: the message thread.
class IStateControllerFactory
{
public:
    using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

    virtual ~IStateControllerFactory() = default;

    // The state controller of the unit id over its device and the registry's map, reporting to
    // host; null for a unit whose model has none. What a constructor throws reaches the caller.
    virtual StateControllerPtr Make(const USB::UniqueDeviceIdentifier& id,
                                    const std::weak_ptr<BaltaroLib::BTDevice>& device, ParameterSet& registry,
                                    IStateControllerHost& host) = 0;
};

} // namespace Tarvel::Baltaro
