#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Controller/App/IParameterRouting.h"
#include "Controller/CommandLine/UnitWriteTally.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;
class ParameterSet;

// What a command of the command line needs of the controller whose open unit it is carried
// out on (RunUnitCommand). Message thread, but for the preset job's calls named below.
class IUnitCommandHost
{
public:
    virtual ~IUnitCommandHost() = default;

    // The connected units, in the device list's order, and the one open here.
    virtual const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const = 0;
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    // The model of a unit, as its device folder is named ("QL4"); empty for an unknown product.
    virtual std::string GetModelName(const USB::UniqueDeviceIdentifier& id) const = 0;
    // Whether this controller carries out unit commands on the unit it has open (the agent's
    // leaves them to the command line).
    virtual bool ServesUnitCommands() const = 0;
    // The command line's own controller, without a window.
    virtual bool IsCommandLineSession() const = 0;
    // Set once the controller is shutting down. Any thread.
    virtual bool IsClosing() const = 0;
    // The window, or null without one.
    virtual IBaltaroView* GetView() const = 0;
    // The message server's switch to another unit.
    virtual std::future<bool> RequestDeviceSwitch(const USB::UniqueDeviceIdentifier& id) = 0;
    // Why a command cannot reach the open unit: who holds it from us; empty when nobody does.
    virtual std::string UnitHeldFromCommands(const USB::UniqueDeviceIdentifier& id) const = 0;

    // Whether a state controller serves the open unit and may write a parameter to it (false
    // without one).
    virtual bool HasStateController() const = 0;
    virtual bool CanWriteParam(uint32_t id) const = 0;
    // The way of the values: set as a widget would (the registry, its views, then the unit),
    // the write tallies, and the import of a whole-unit preset. Any thread.
    virtual IParameterRouting& Routing() = 0;

    // Whole-unit presets. The job runs on the preset file job's thread, in the queue of the
    // window's own preset jobs (see BaltaroPresetFileManager::RunJob); the three calls below
    // are made from it and throw as the preset files' Export and Import do.
    virtual void RunPresetJob(std::function<void()> job, std::function<bool()> mayStart,
                              std::function<void()> dropped) = 0;
    virtual void ExportUnitPreset(const std::string& path) = 0;
    virtual std::string ImportUnitPreset(const std::string& path) = 0;
};

} // namespace Tarvel::Baltaro
