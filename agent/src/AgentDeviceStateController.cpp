#include "AgentDeviceStateController.h"

#include <exception>

#include "AudioInterface.h"
#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "DeviceRecord.h"
#include "Controller/MessageThreadCheck.h"
#include "QuilletAgentController.h"
#include "platform/InstanceLock.h"

namespace Tarvel
{

AgentDeviceStateController::AgentDeviceStateController(Baltaro::ParameterSet* registry, DeviceRef device,
                                                       QuilletAgentController* owner)
    : IDeviceStateController(registry, &owner->Session(), device)
    , controller(owner)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (LockDevice())
        startTimer(kTickPeriodMs);
}

AgentDeviceStateController::~AgentDeviceStateController()
{
    QC_ASSERT_MESSAGE_THREAD();
    lastWords.clear();
    stopTimer();
}

std::string AgentDeviceStateController::DeviceText(const USB::UniqueDeviceIdentifier& id)
{
    return id.serial.empty() ? id.uid : id.serial;
}

USB::UniqueDeviceIdentifier AgentDeviceStateController::IdentifierOf(const BaltaroLib::BTDevice& device)
{
    return device.CallInterface([](const BaltaroLib::BTDevice::InterfacePtr& audio) {
        const USB::DeviceRecord* record = audio->GetDeviceRecord();
        return record != nullptr ? record->identifier : USB::UniqueDeviceIdentifier();
    });
}

void AgentDeviceStateController::LogLaunchFailure(const char* category, const std::string& what)
{
    TLOG(category, CLog::Error, kLaunchFailure << what);
}

void AgentDeviceStateController::ReadAll()
{
    const DevicePtr device = LockDevice();
    if (!device)
        return;
    uint16_t word = 0;
    if (device->ReadStateWord(word))
    {
        lastWords[IdentifierOf(*device)] = word;
        initialised = true;
    }
}

void AgentDeviceStateController::Tick()
{
    QC_ASSERT_MESSAGE_THREAD();
    // While the console is being brought up the agent waits, as if that blocked the thread.
    if (controller->GetConsoleRaiser().IsBusy())
        return;
    // One owner per unit: a console with the unit open over the USB driver for real units
    // (where the process that claimed the unit shuts every other out) holds its owner lock.
    // The agent lets the unit go meanwhile and takes it back when the console has ended.
    if (const DevicePtr unit = LockDevice())
    {
        const std::string owner = Platform::InstanceLock::UnitOwnerName(IdentifierOf(*unit).serial);
        if (Platform::InstanceLock::IsHeldElsewhere(owner))
        {
            if (!letGo)
            {
                unit->CallInterface([](const BaltaroLib::BTDevice::InterfacePtr& audio) { audio->Close(); });
                letGo = true;
                TLOG("usb", CLog::Info,
                     "The console has the unit " << DeviceText(IdentifierOf(*unit)) << " open: let go");
            }
            return;
        }
        if (letGo)
        {
            const USB::DeviceStatus status =
                unit->CallInterface([](const BaltaroLib::BTDevice::InterfacePtr& audio) { return audio->Reopen(); });
            letGo = false;
            initialised = false; // a change while it was away is no press
            TLOG("usb", CLog::Info,
                 "The console let the unit " << DeviceText(IdentifierOf(*unit)) << " go: taken back ("
                                             << USB::DeviceStatusText(status) << ")");
        }
    }
    // While the kernel's audio driver or another program (of another user, say, whose console
    // has taken the unit) holds the unit its button word cannot be read: not asked for (each
    // request would be refused), and the word read after is where it stands.
    if (const DevicePtr unit = LockDevice())
    {
        uint32_t hold = USB::AudioInterface::kHoldUnknown;
        const bool known = unit->CallInterface([&hold](const BaltaroLib::BTDevice::InterfacePtr& audio) {
            return audio->GetUnitHold(hold);
        }) == USB::DeviceStatus::Success;
        const HeldBy heldBy =
            !known                                           ? HeldBy::Nobody
            : hold == USB::AudioInterface::kHoldKernelDriver ? HeldBy::KernelDriver
            : hold == USB::AudioInterface::kHoldOtherProgram || hold == USB::AudioInterface::kHoldOtherUser
                ? HeldBy::OtherProgram
                : HeldBy::Nobody;
        if (heldBy != unitHeldBy)
            TLOG("usb", CLog::Info,
                 "The unit " << DeviceText(IdentifierOf(*unit))
                             << (heldBy == HeldBy::KernelDriver   ? " is held by the kernel's audio driver: its button "
                                                                    "is not watched"
                                 : heldBy == HeldBy::OtherProgram ? " is held by another program: its button is not "
                                                                    "watched"
                                 : unitHeldBy == HeldBy::KernelDriver
                                     ? " is no longer held by the kernel's audio driver: its button is watched"
                                     : " is no longer held by another program: its button is watched"));
        unitHeldBy = heldBy;
        if (unitHeldBy != HeldBy::Nobody)
        {
            initialised = false;
            return;
        }
    }
    if (!initialised)
    {
        ReadAll();
        return;
    }
    const DevicePtr device = LockDevice();
    if (!device)
        return;
    const uint32_t previous = lastWords[IdentifierOf(*device)];
    uint16_t word = 0;
    if (!device->ReadStateWord(word))
    {
        // The unit may come back opened afresh (the driver reset, say), its word where it
        // stands then: the next word read is only recorded, as a first one is.
        initialised = false;
        return;
    }
    if (word == previous)
        return;

    ConsoleRaiser& raiser = controller->GetConsoleRaiser();
    if (raiser.FindConsoleWindow() != 0)
    {
        raiser.BringConsoleToFront();
    }
    else
    {
        try
        {
            raiser.LaunchConsole(DeviceText(IdentifierOf(*device)));
        }
        catch (const std::exception& error)
        {
            LogLaunchFailure("init", error.what());
        }
    }
    // Remembered in every case: a failed launch is not retried until the word changes again.
    lastWords[IdentifierOf(*device)] = word;
}

} // namespace Tarvel
