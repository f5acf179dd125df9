#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
} // namespace Tarvel::BaltaroLib

namespace Tarvel::Baltaro
{

class IBaltaroView;
class IDeviceStateController;

// What the unit's hold beside the kernel's audio driver (UnitHoldFlow) needs of the controller.
class IUnitHoldHost
{
public:
    virtual ~IUnitHoldHost() = default;

    // Message thread.
    // Null without a window.
    virtual IBaltaroView* GetView() const = 0;
    // From the start of the controller's shutdown: nothing new is begun.
    virtual bool IsShutDown() const = 0;
};

// What the unit's hold asks of the unit session (UnitSession), which it is handed. Message
// thread.
class IUnitHoldSession
{
public:
    virtual ~IUnitHoldSession() = default;

    // "IsInit" = 0: what the registry holds is no longer the unit's.
    virtual void MarkUnitStateUnknown() = 0;
    // Has the sender write the driver's mix as the window shows it.
    virtual void WriteShownMix(const std::shared_ptr<IDeviceStateController>& controller) = 0;
    // Whether the open unit's first state read has not ended yet.
    virtual bool IsOpeningInProgress() const = 0;
};

} // namespace Tarvel::Baltaro
