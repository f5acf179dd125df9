#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/App/BaltaroControllerBase.h"
#include "Controller/App/UnitMixWriter.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;

// What the unit session (UnitSession) needs of the controller: the device manager's lists,
// the making of state controllers, the preferences and the dialogs. The sibling rooms an
// opening touches (the routing, the unit's hold, the whole-unit preset, the firmware update and
// version, the switches, the preset files) it is handed itself (UnitSessionRooms), as it is
// the message-thread calls.
//
// Threads: the message thread, but for IsShutDown and MayBeAmongUnitsRead (any thread).
class IUnitSessionHost
{
public:
    using StateControllerPtr = BaltaroControllerBase::StateControllerPtr;
    using DeviceFolderMap = BaltaroControllerBase::DeviceFolderMap;

    virtual ~IUnitSessionHost() = default;

    // The controller's Shutdown has begun.
    virtual bool IsShutDown() const = 0;
    // The command line's own session: it writes no mix the window would show.
    virtual bool IsCommandLineSession() const = 0;
    virtual IBaltaroView* GetView() const = 0;
    // A dialog of the window for a state controller; null when none can be shown.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;

    // The device manager's side. The units and models of the selection list, the model
    // folders by product, and the units still being read by the first enumeration.
    virtual const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const = 0;
    virtual const std::vector<USB::DeviceIdentifier>& GetKnownModels() const = 0;
    virtual const DeviceFolderMap& GetDeviceFolders() const = 0;
    // The managed device that is the same device as id (its own record in listed), or null.
    virtual std::shared_ptr<BaltaroLib::BTDevice>
    FindManagedDevice(const USB::UniqueDeviceIdentifier& id, USB::UniqueDeviceIdentifier* listed = nullptr) const = 0;
    virtual bool HasDeviceManager() const = 0;
    // The USB device manager (its firmware procedure), or null.
    virtual USB::IDeviceManager* GetUsbDeviceManager() const = 0;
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
    virtual bool MayBeAmongUnitsRead(const USB::UniqueDeviceIdentifier& id) const = 0;

    // The making of a state controller for the open unit's device (installed in the open unit).
    virtual void CreateStateController(std::weak_ptr<BaltaroLib::BTDevice>& dev) = 0;

    // The preferences: the unit opened last, the stored values applied, the file saved.
    virtual std::optional<std::string> LastConnectedDevice() const = 0;
    virtual void ApplyStoredPreferences(bool keepUnchanged) = 0;
    virtual void SavePreferences() = 0;
    // The mix of a unit plugged but not shown (none: the unit keeps its own).
    virtual UnitMixWriter::Write MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id) = 0;
};

} // namespace Tarvel::Baltaro
