#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
} // namespace Tarvel::BaltaroLib

namespace Tarvel::USB
{
class IDeviceManager;
} // namespace Tarvel::USB

namespace Tarvel::Baltaro
{

// Orders product identifiers by vendor id, then product id.
struct DeviceIdentifierLess
{
    bool operator()(const USB::DeviceIdentifier& a, const USB::DeviceIdentifier& b) const
    {
        return a.vid != b.vid ? a.vid < b.vid : a.pid < b.pid;
    }
};

// The USB device manager inside the controller's device manager (its firmware procedure), as the
// unit session and the firmware rooms (FirmwareUpdateFlow, FirmwareCatalogueCheck) ask it; null
// without one. The controller's base (BaltaroControllerBase) implements it.
//
// Threads: any thread.
class IUsbDeviceManagerSource
{
public:
    virtual ~IUsbDeviceManagerSource() = default;

    virtual USB::IDeviceManager* GetUsbDeviceManager() const = 0;
};

// What the unit session (UnitSession) asks of the device manager's side and of the preferences
// file: the units and models of the selection list, the model folders by product, the units
// still being read by the first enumeration, and the unit opened last. The controller's base
// (BaltaroControllerBase), which owns them, implements it.
//
// Threads: the message thread, but for MayBeAmongUnitsRead and GetUsbDeviceManager (any thread).
class IUnitSessionDevices : public IUsbDeviceManagerSource
{
public:
    using DeviceFolderMap = std::map<USB::DeviceIdentifier, std::string, DeviceIdentifierLess>;

    ~IUnitSessionDevices() override = default;

    virtual const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const = 0;
    virtual const std::vector<USB::DeviceIdentifier>& GetKnownModels() const = 0;
    virtual const DeviceFolderMap& GetDeviceFolders() const = 0;
    // The managed device that is the same device as id (its own record in listed), or null.
    virtual std::shared_ptr<BaltaroLib::BTDevice>
    FindManagedDevice(const USB::UniqueDeviceIdentifier& id, USB::UniqueDeviceIdentifier* listed = nullptr) const = 0;
    virtual bool HasDeviceManager() const = 0;
    // Rebuilds the lists (without the unit departing) and returns the unit requested, or the
    // one the selection list's value names when none is (BaltaroControllerBase::SelectDevice).
    virtual USB::UniqueDeviceIdentifier ListDevices(const USB::UniqueDeviceIdentifier& requested,
                                                    const std::optional<USB::UniqueDeviceIdentifier>& departing) = 0;
    // Empties the list of connected units before a selection made afresh.
    virtual void ClearConnectedDevices() = 0;
    virtual bool IsFirstEnumerationRunning() const = 0;
    // Takes the first enumeration's manager once it has ended; false while it runs or once taken.
    // Throws as BaltaroControllerBase::TakeFirstEnumeration.
    virtual bool TakeFirstEnumeration(bool showDriverDialog) = 0;
    virtual size_t UnitsBeingRead() const = 0;
    // Units are still being read and the unit is not listed: it may be one of them.
    virtual bool MayBeAmongUnitsRead(const USB::UniqueDeviceIdentifier& id) const = 0;

    // The preferences file: the unit opened last, and the file saved.
    virtual std::optional<std::string> LastConnectedDevice() const = 0;
    virtual void SavePreferences() = 0;
};

} // namespace Tarvel::Baltaro
