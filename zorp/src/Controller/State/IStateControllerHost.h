#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/State/IUnitReports.h"
#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IDeviceStateController;
struct USBParameter;

// What a device state controller asks of the application beside its values (which go to
// IUnitReports, the parameter routing): the device list, the firmware version, dialogs and
// the open unit. The unit session (UnitSession) implements it; the state controllers hold it
// by plain pointer and never own it.
//
// Threads: the state controllers call it from their polling thread, the audio interface's
// poll thread and the parameter-sender thread.
class IStateControllerHost
{
public:
    virtual ~IStateControllerHost() = default;

    // Where the state controller's values go (the parameter routing): handed to it once, when
    // it is made, and held by reference for its life.
    virtual IUnitReports& UnitReports() = 0;

    // Rebuilds the device list with every unit's name read again, the given unit selected,
    // and refreshes the interface (a unit renamed from the program).
    virtual void RefreshDeviceSelection(const USB::UniqueDeviceIdentifier& /*device*/) {}

    // A device was plugged in or removed; called with the current device and true to show a
    // device name the controller has just written.
    virtual void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& device, bool connected) = 0;

    // Reads the firmware version word and stores it as "major.minor.patch" in
    // "Firmware Version" (posted when fromDevice is set).
    virtual void ReadFirmwareVersion(bool fromDevice) = 0;

    // A dialog for a state controller to run on the message thread; null when none can be
    // shown (no dialogs, no display): the caller then goes on as if it had been cancelled.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& /*title*/, int /*width*/, int /*height*/)
    {
        return nullptr;
    }

    // The opened device, its identifier and its state controller (null when none).
    virtual std::shared_ptr<BaltaroLib::BTDevice> GetCurrentDevice() const = 0;
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    virtual IDeviceStateController* GetCurrentStateController() const = 0;
};

} // namespace Tarvel::Baltaro
