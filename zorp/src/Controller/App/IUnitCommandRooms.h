#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Controller/App/IParameterRouting.h"
#include "Controller/CommandLine/IUnitSwitchRequests.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;

// What a command of the command line asks while it is carried out on the open unit
// (RunUnitCommand, UnitCommandService). Each room implements its own part; the controller hands
// the commands the rooms once they are all made (UnitCommandRooms). Message thread, but where
// said otherwise.

// What is the controller's own: its flags and its window.
class IUnitCommandHost
{
public:
    virtual ~IUnitCommandHost() = default;
    // Whether this controller carries out unit commands on the unit it has open (the agent's
    // leaves them to the command line).
    virtual bool ServesUnitCommands() const = 0;
    // The command line's own controller, without a window.
    virtual bool IsCommandLineSession() const = 0;
    // Set once the controller is shutting down. Any thread.
    virtual bool IsClosing() const = 0;
    // The window, or null without one.
    virtual IBaltaroView* GetView() const = 0;
};

// The units and the open one, as the unit session knows them (UnitSession).
class IUnitCommandUnits
{
public:
    virtual ~IUnitCommandUnits() = default;
    // The connected units, in the device list's order, and the one open here.
    virtual const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const = 0;
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    // The model of a unit, as its device folder is named ("QL4"); empty for an unknown product.
    virtual std::string GetModelName(const USB::UniqueDeviceIdentifier& id) const = 0;
    // Whether a state controller serves the open unit and may write a parameter to it (false
    // without one).
    virtual bool HasStateController() const = 0;
    virtual bool CanWriteParam(uint32_t id) const = 0;
    // A unit's firmware is being updated here.
    virtual bool IsUpdatingFirmware() const = 0;
};

// What the message server's commands wait for before they are carried out (UnitSession).
class IUnitCommandReads
{
public:
    virtual ~IUnitCommandReads() = default;
    // Whether this unit's open is posted, or its state has not been read since it was opened.
    virtual bool IsUnitBeingOpened(const USB::UniqueDeviceIdentifier& id) const = 0;
    // Units found at the start are still being read, and how many the device manager reads.
    virtual bool AreUnitsBeingRead() const = 0;
    virtual size_t UnitsStillBeingRead() const = 0;
};

// Who holds the open unit from us (UnitHoldFlow).
class IUnitCommandHold
{
public:
    virtual ~IUnitCommandHold() = default;
    // Why a command cannot reach the open unit although it is open: the kernel's audio driver
    // or another program holds it. Empty when nothing is known to hold it from us.
    virtual std::string UnitHeldFromCommands(const USB::UniqueDeviceIdentifier& id) const = 0;
};

// Whole-unit presets (UnitPresetFlow). The job runs on the preset file job's thread, in the
// queue of the window's own preset jobs (see BaltaroPresetFileManager::RunJob); Export and
// Import are called from it and throw as the preset files' Export and Import do.
class IUnitCommandPreset
{
public:
    virtual ~IUnitCommandPreset() = default;
    virtual void RunPresetJob(std::function<void()> job, std::function<bool()> mayStart,
                              std::function<void()> dropped) = 0;
    virtual void Export(const std::string& path) = 0;
    virtual std::string Import(const std::string& path) = 0;
};

// The rooms the commands are handed. The routing is the way of the values: set as a widget
// would (the registry, its views, then the unit), the write tallies, and the import of a
// whole-unit preset (any thread).
struct UnitCommandRooms
{
    IUnitCommandHost& host;
    IUnitCommandUnits& units;
    IUnitCommandHold& hold;
    IUnitCommandSwitches& switches;
    IUnitCommandPreset& preset;
    IParameterRouting& routing;
};

} // namespace Tarvel::Baltaro
