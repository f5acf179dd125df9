#pragma once

#include <chrono>
#include <functional>
#include <future>

#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

// The message server's switch to another unit, as its request handler and the unit commands ask
// for it (DeviceSwitchQueue). Any thread.
class IUnitCommandSwitches
{
public:
    virtual ~IUnitCommandSwitches() = default;
    // A switch that has not begun by the deadline is answered false. answered, when given, is
    // called once with the answer as soon as it is known (on the thread that knows it, without
    // the switches' locks), for an asker that does not wait for the future.
    virtual std::future<bool> Request(const USB::UniqueDeviceIdentifier& id,
                                      std::chrono::steady_clock::time_point deadline,
                                      std::function<void(bool)> answered = {}) = 0;
};

// What the message server's switch to a unit waits for before it is asked (UnitSession): the
// unit may be one whose read has not ended yet, and so is not offered so far. Any thread.
class IUnitsStillRead
{
public:
    virtual ~IUnitsStillRead() = default;
    virtual bool MayStillBeRead(const USB::UniqueDeviceIdentifier& id) const = 0;
};

} // namespace Tarvel::Baltaro
