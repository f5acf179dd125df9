#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IDeviceStateController;

// The unit the console has open: its identifier, its device and the state controller made for
// it, under one lock. The unit session owns
// it and alone changes it; whoever else needs the open unit (the parameter sender, the unit's
// hold, the commands) reads it here, so that a device and a state controller of two different
// openings are never taken together. Its setters are the session's alone: everyone else is
// handed it read-only (UnitSession::Unit), and the tests set it through OpenUnitForTests.
//
// Threads: read from any thread (each getter copies under the lock; a state controller or
// device copied stays alive while the caller uses it); changed on the message thread.
class OpenUnit
{
public:
    using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

    OpenUnit() = default;
    OpenUnit(const OpenUnit&) = delete;
    OpenUnit& operator=(const OpenUnit&) = delete;

    USB::UniqueDeviceIdentifier Identifier() const;
    // The device, or null once it has gone.
    std::shared_ptr<BaltaroLib::BTDevice> Device() const;
    std::weak_ptr<BaltaroLib::BTDevice> DeviceRef() const;
    // A copy that keeps the state controller alive while it is used; null without one.
    StateControllerPtr StateController() const;

private:
    friend class UnitSession;
    friend struct OpenUnitForTests;

    void SetIdentifier(const USB::UniqueDeviceIdentifier& id);
    void SetDevice(std::weak_ptr<BaltaroLib::BTDevice> device);
    // Installs a state controller and returns the one it replaces, so that the caller lets
    // that go outside the lock (its destructor joins its polling thread).
    StateControllerPtr ReplaceStateController(StateControllerPtr next);

    mutable std::mutex m_mutex;
    USB::UniqueDeviceIdentifier m_id;             // guarded by m_mutex
    std::weak_ptr<BaltaroLib::BTDevice> m_device; // guarded by m_mutex
    StateControllerPtr m_stateController;         // guarded by m_mutex
};

} // namespace Tarvel::Baltaro
