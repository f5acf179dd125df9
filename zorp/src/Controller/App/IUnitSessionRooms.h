#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Controller/App/IStoredPreferences.h"
#include "Controller/App/IUnitCommandRooms.h"
#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IPresetFileJobs;
class IUnitReports;
class IUnitSessionRouting;

// What the unit session asks of its sibling rooms while it opens, switches and closes units.
// Each room implements its part; the controller hands the session the rooms once they are
// all made (UnitSession::Connect).

// The unit's hold beside the kernel's audio driver (UnitHoldFlow), with why a command cannot
// reach the open unit although it is open (IUnitCommandHold). Message thread.
class IUnitSessionHold : public IUnitCommandHold
{
public:
    // The banner and the hold's controls as the open unit's hold is now.
    virtual void ShowUnitHold() = 0;
    // The unit is left (a switch, an unplug): a hold taken from the kernel's driver is given back.
    virtual void LeaveUnit(const std::shared_ptr<BaltaroLib::BTDevice>& leaving) = 0;
    // The unit is opened: the hold is taken as the preferences say.
    virtual void OwnUnit(const std::shared_ptr<BaltaroLib::BTDevice>& unit) = 0;
};

// The whole-unit preset shown in the window (UnitPresetFlow). Message thread.
class IUnitSessionPreset
{
public:
    virtual ~IUnitSessionPreset() = default;
    // Shows the preset of that path (empty: none) as the unit's.
    virtual void Show(const std::string& path) = 0;
    // Tells the preset's views again, as a new interface shows the registry's one.
    virtual void NotifyViews() = 0;
    // The unit is shown again: a load into it that was cut short while another unit was shown
    // (or none) is said now, its preset shown as changed.
    virtual void SayLoadLeftUndone(const USB::UniqueDeviceIdentifier& unit) = 0;
};

// The firmware update (FirmwareUpdateFlow). Message thread.
class IUnitSessionFirmware
{
public:
    virtual ~IUnitSessionFirmware() = default;
    virtual bool IsRunning() const = 0;
    virtual bool IsRestartingAfterUpdate() const = 0;
    // The update's outcome said once its unit is open again.
    virtual void SayOutcomeAfterOpen() = 0;
};

// The open unit's firmware version as the registry shows it (FirmwareCatalogueCheck).
class IUnitSessionFirmwareVersion
{
public:
    virtual ~IUnitSessionFirmwareVersion() = default;
    // The open unit's firmware word from its descriptor; none when it cannot be read. Any thread.
    virtual std::optional<uint16_t> ReadVersionWord() = 0;
    // Puts the version (none: unknown) in the registry, through the message thread when posted.
    // Any thread when posted, else the message thread.
    virtual void ShowVersion(std::optional<uint16_t> word, bool posted) = 0;
    // Another unit is open: the version shown last is forgotten, and the one offered last is
    // offered again. Message thread.
    virtual void ForgetShownVersion() = 0;
};

// The check thread's loop of firmware checks (FirmwareCheckLoop). Any thread.
class IUnitSessionFirmwareCheck
{
public:
    virtual ~IUnitSessionFirmwareCheck() = default;
    // The loop rests while there is no unit: a new selection wakes it.
    virtual void Wake() = 0;
};

// The message server's switches waiting for an opening (DeviceSwitchQueue). Message thread.
class IUnitSessionSwitches
{
public:
    virtual ~IUnitSessionSwitches() = default;
    // Answers the switches to current that wait for its opening: open or not.
    virtual void AnswerAwaitingOpen(bool open, const USB::UniqueDeviceIdentifier& current) = 0;
    // Runs the latest switch asked for, at the time the session, the queue's host, chose.
    virtual void RunQueued() = 0;
};

// The rooms the session is handed.
struct UnitSessionRooms
{
    IUnitSessionRouting& routing;
    // Where the state controllers' values go (the router as well), as the session names it to
    // them.
    IUnitReports& reports;
    IUnitSessionHold& hold;
    IUnitSessionPreset& preset;
    IUnitSessionFirmware& firmware;
    IUnitSessionSwitches& switches;
    // The window's preset jobs, which an opening waits for, and the open unit's preset file
    // extension (BaltaroPresetFileManager).
    IPresetFileJobs& presetFiles;
    IUnitSessionFirmwareVersion& firmwareVersion;
    IUnitSessionFirmwareCheck& firmwareCheck;
    // The stored values, applied once a unit's map is loaded (StoredPreferences).
    IUnitSessionPreferences& preferences;
};

} // namespace Tarvel::Baltaro
