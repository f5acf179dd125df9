// The unit beside the kernel's audio driver: with the USB driver for real units, the
// kernel's snd-usb-audio holds a unit's control interface on a desktop and the console's
// requests are refused until the user lets the console take the unit (its audio stops
// meanwhile) and, later, gives audio back.
#include "Controller/App/BaltaroController.h"

#include "AudioInterface.h"
#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "DeviceRecord.h"
#include "platform/InstanceLock.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;

namespace
{

constexpr const char* kHeldByKernelText =
    "The kernel's audio driver (snd-usb-audio) holds this unit, so the console cannot read or change its mixer, "
    "meters or settings. Take control to reach them: audio through the unit stops until you give it back. "
    "Without control the sample rate follows the audio server, and the firmware can still be updated.";
constexpr const char* kTakenText =
    "The console has taken this unit from the kernel's audio driver: audio through it is stopped. Give audio back "
    "to play through it again (closing the console or choosing another unit gives it back too).";
constexpr const char* kNotGivenBackText =
    "The console could not give this unit's audio back: the kernel's audio driver (snd-usb-audio) did not take it "
    "again, so audio through it is still stopped. Give audio back to try again, or plug the unit in again.";
constexpr const char* kTakingText =
    "Taking control of this unit from the kernel's audio driver: audio through it stops now.";
constexpr const char* kGivingBackText =
    "Giving this unit's audio back to the kernel's audio driver: the unit is probed again, which takes a moment.";
constexpr const char* kOtherProgramText =
    "Another program has this unit open, so the console cannot reach it. Close that program, then choose the unit "
    "again.";

// As often as the agent looks at a unit's button.
constexpr int kUnitButtonPeriodMs = 200;
// The agent lets a unit go at its next watch step (every 200 ms): looked at every 50 ms, for 3 s.
constexpr int kHandOverPeriodMs = 50;
constexpr int kHandOverTicks = 60;
// Who holds the unit, asked of the driver without a request to the unit; less often while
// the kernel's driver holds it, which changes only by the console's own take or a replug
// (heard at once) or a reset.
constexpr int kHoldWatchPeriodMs = 500;
constexpr int kHeldWatchPeriodMs = 2000;

const char* HoldName(uint32_t hold)
{
    switch (hold)
    {
    case USB::AudioInterface::kHoldThisProgram:
        return "the console";
    case USB::AudioInterface::kHoldKernelDriver:
        return "the kernel's audio driver";
    case USB::AudioInterface::kHoldOtherProgram:
        return "another program";
    case USB::AudioInterface::kHoldTakenFromKernel:
        return "the console, taken from the kernel's audio driver";
    default:
        return "nobody known";
    }
}

uint32_t UnitHoldOf(const std::shared_ptr<BTDevice>& device)
{
    uint32_t hold = USB::AudioInterface::kHoldUnknown;
    if (!device)
        return hold;
    const USB::DeviceStatus status =
        device->CallInterface([&hold](const BTDevice::InterfacePtr& audio) { return audio->GetUnitHold(hold); });
    return status == USB::DeviceStatus::Success ? hold : static_cast<uint32_t>(USB::AudioInterface::kHoldUnknown);
}

std::string UnitSerialOf(const std::shared_ptr<BTDevice>& unit)
{
    return unit
        ->CallInterface([](const BTDevice::InterfacePtr& audio) {
            const USB::DeviceRecord* record = audio->GetDeviceRecord();
            return record != nullptr ? record->identifier : USB::UniqueDeviceIdentifier();
        })
        .serial;
}

} // namespace

std::string BaltaroController::UnitHeldFromCommands(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!id.IsSameDevice(GetCurrentDeviceIdentifier()))
        return std::string();
    // The driver holds the unit's requests while it changes hands (the whole probe of the
    // unit): said at once, not asked of the driver, which would answer only at the end.
    if (unitHoldChange == UnitHoldChange::Taking)
        return "the unit cannot be reached yet: the console is taking control of it from the kernel's audio driver "
               "(snd-usb-audio); try again once it has";
    if (unitHoldChange == UnitHoldChange::GivingBack)
        return "the unit cannot be reached: the console is giving its audio back to the kernel's audio driver "
               "(snd-usb-audio)";
    switch (UnitHoldOf(GetCurrentDevice()))
    {
    case USB::AudioInterface::kHoldKernelDriver:
        return "the unit cannot be reached: the kernel's audio driver (snd-usb-audio) holds it; take control of it in "
               "the Quillet Console window first";
    case USB::AudioInterface::kHoldOtherProgram:
        return "the unit cannot be reached: another program has it open";
    default:
        return std::string();
    }
}

void BaltaroController::ShowUnitHold()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (unitHoldChange != UnitHoldChange::None)
    {
        // Nothing to click while it runs: a second click would only queue the same change.
        if (view != nullptr)
            view->ShowUnitHold(unitHoldChange == UnitHoldChange::Taking ? kTakingText : kGivingBackText, std::string(),
                               nullptr);
        return;
    }
    const uint32_t hold = UnitHoldOf(GetCurrentDevice());
    if (hold != USB::AudioInterface::kHoldTakenFromKernel)
        unitGiveBackFailed = false;
    shownUnitHold = hold;
    // Back with the kernel's driver (given back, or the unit reset): the page is the held page
    // again, as before the first take. Its values are no longer read, and a click there would
    // only be refused.
    if (hold == USB::AudioInterface::kHoldKernelDriver)
        MarkUnitStateUnknown();
    RestWhileHeld(hold);
    if (view == nullptr)
        return;
    switch (hold)
    {
    case USB::AudioInterface::kHoldKernelDriver:
        view->ShowUnitHold(kHeldByKernelText, "Take control", [this] { TakeUnitControl(); });
        break;
    case USB::AudioInterface::kHoldTakenFromKernel:
        view->ShowUnitHold(unitGiveBackFailed ? kNotGivenBackText : kTakenText, "Give audio back",
                           [this] { GiveUnitAudioBack(); });
        break;
    case USB::AudioInterface::kHoldOtherProgram:
        view->ShowUnitHold(kOtherProgramText, std::string(), nullptr);
        break;
    default:
        view->ShowUnitHold(std::string(), std::string(), nullptr);
        break;
    }
}

void BaltaroController::RestWhileHeld(uint32_t hold)
{
    QC_ASSERT_MESSAGE_THREAD();
    const bool rest = hold == USB::AudioInterface::kHoldKernelDriver && GetCurrentDevice() != nullptr;
    if (const StateControllerPtr controller = GetStateController())
        RunGuarded([&] { controller->RestWhileHeld(rest); }, "Failure resting the held unit's polling");
    if (rest == unitRestsWhileHeld)
        return;
    unitRestsWhileHeld = rest;
    if (rest)
    {
        stopTimer(UnitButtonTimer);
        ownedUnitButtonWord.reset();
    }
    else if (unitOwnerLock && !isTimerRunning(UnitHandOverTimer))
    {
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
    }
    if (isTimerRunning(UnitHoldWatchTimer))
        startTimer(UnitHoldWatchTimer, rest ? kHeldWatchPeriodMs : kHoldWatchPeriodMs);
    TLOG("usb", CLog::Info,
         (rest ? "The kernel's audio driver holds the unit: only who holds it is asked now and then"
               : "The unit's polling runs again"));
}

void BaltaroController::TakeUnitControl()
{
    ChangeUnitHold(UnitHoldChange::Taking);
}

void BaltaroController::GiveUnitAudioBack()
{
    ChangeUnitHold(UnitHoldChange::GivingBack);
}

void BaltaroController::ChangeUnitHold(UnitHoldChange change)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unit || unitHoldChange != UnitHoldChange::None || shutDown)
        return;
    JoinUnitHoldChange(); // the last one has answered: its thread has ended or is ending
    unitHoldChange = change;
    ShowUnitHold();
    unitHoldThread = std::thread([this, unit, change] {
        const USB::DeviceStatus status = unit->CallInterface([change](const BTDevice::InterfacePtr& audio) {
            return change == UnitHoldChange::Taking ? audio->TakeUnitControl() : audio->GiveUnitAudioBack();
        });
        CallInGuiThread([this, change, status] { UnitHoldChanged(change, status); });
    });
}

void BaltaroController::UnitHoldChanged(UnitHoldChange change, USB::DeviceStatus status)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (unitHoldChange != change || shutDown)
        return; // answered already (the unit was left meanwhile), or closing
    unitHoldChange = UnitHoldChange::None;
    if (change == UnitHoldChange::Taking)
    {
        TLOG("usb", CLog::Info,
             "Taking control of the unit from the kernel's audio driver: " << USB::DeviceStatusText(status));
        // The unit's state is read afresh: nothing of it could be read while the kernel held it.
        if (status == USB::DeviceStatus::Success)
            if (const StateControllerPtr controller = GetStateController())
            {
                controller->ReadAll();
                // Refused while the kernel held the unit: the mix shown reaches the driver now.
                WriteShownMix(controller);
            }
    }
    else if (status == USB::DeviceStatus::InvalidDevice)
    {
        // Unplugged in the middle: there is nothing left to give back.
        unitGiveBackFailed = false;
        TLOG("usb", CLog::Info,
             "The unit left while its audio was given back: the kernel's audio driver takes it when it is plugged in "
             "again");
    }
    else
    {
        unitGiveBackFailed = status != USB::DeviceStatus::Success;
        if (unitGiveBackFailed)
            TLOG("usb", CLog::Error,
                 "The unit's audio could not be given back to the kernel's audio driver (snd-usb-audio did not take "
                 "it again): "
                     << USB::DeviceStatusText(status));
        else
            TLOG("usb", CLog::Info, "Giving the unit's audio back to the kernel's audio driver: success");
    }
    ShowUnitHold();
}

void BaltaroController::JoinUnitHoldChange()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (unitHoldThread.joinable())
        unitHoldThread.join();
}

void BaltaroController::LeaveUnit(const std::shared_ptr<BTDevice>& leaving)
{
    QC_ASSERT_MESSAGE_THREAD();
    stopTimer(UnitButtonTimer);
    stopTimer(UnitHandOverTimer);
    stopTimer(UnitHoldWatchTimer);
    // A take or a give-back under way ends first: the unit is left as it leaves it.
    JoinUnitHoldChange();
    unitHoldChange = UnitHoldChange::None;
    // Given back before the owner lock goes: the agent takes a unit whose lock is free, and
    // must not find it between the release and the kernel's driver binding it again.
    if (UnitHoldOf(leaving) == USB::AudioInterface::kHoldTakenFromKernel)
    {
        const USB::DeviceStatus status =
            leaving->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
        TLOG("usb", CLog::Info,
             "The unit left for another goes back to the kernel's audio driver: " << USB::DeviceStatusText(status));
    }
    unitOwnerLock.reset();
}

void BaltaroController::GiveUnitBackAtTheEnd()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Before anything else of the ending: the rest may wait on a slow unit, and at a session's
    // end (SIGTERM, then SIGKILL) the process may not live to close the unit.
    stopTimer(UnitButtonTimer);
    JoinUnitHoldChange();
    unitHoldChange = UnitHoldChange::None;
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unit || UnitHoldOf(unit) != USB::AudioInterface::kHoldTakenFromKernel)
        return;
    const USB::DeviceStatus status =
        unit->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
    TLOG("usb", CLog::Info,
         "The console ends: the unit goes back to the kernel's audio driver: " << USB::DeviceStatusText(status));
}

void BaltaroController::OwnUnit(const std::shared_ptr<BTDevice>& unit)
{
    QC_ASSERT_MESSAGE_THREAD();
    unitOwnerLock.reset();
    stopTimer(UnitButtonTimer);
    stopTimer(UnitHandOverTimer);
    stopTimer(UnitHoldWatchTimer);
    ownedUnitButtonWord.reset();
    unitRestsWhileHeld = false;
    freshMapForHeldUnit = false;
    if (!unit)
        return;
    const uint32_t hold = UnitHoldOf(unit);
    if (hold == USB::AudioInterface::kHoldUnknown)
        return; // a driver that shares its units (the simulated one)
    const std::string serial = UnitSerialOf(unit);
    std::unique_ptr<Platform::InstanceLock> lock;
    if (Platform::InstanceLock::TryAcquire(Platform::InstanceLock::UnitOwnerName(serial), lock) ==
        Platform::InstanceLock::Result::Acquired)
        unitOwnerLock = std::move(lock);
    shownUnitHold = hold;
    unitRestsWhileHeld = hold == USB::AudioInterface::kHoldKernelDriver;
    startTimer(UnitHoldWatchTimer, unitRestsWhileHeld ? kHeldWatchPeriodMs : kHoldWatchPeriodMs);
    // Nothing of a held unit can be read: its page starts from its map and its own stored
    // values, not from what the registry holds of the unit shown before.
    freshMapForHeldUnit = unitRestsWhileHeld && registryDevice && registryDevice->serial != serial;
    if (hold == USB::AudioInterface::kHoldOtherProgram && unitOwnerLock)
    {
        // The agent lets the unit go at its next watch step: looked at on a timer, so that the
        // window stays live meanwhile.
        unitHandOverTicks = 0;
        startTimer(UnitHandOverTimer, kHandOverPeriodMs);
        return;
    }
    TLOG("usb", CLog::Info, "The console owns the unit " << serial << " (hold " << hold << ")");
    if (unitOwnerLock && !unitRestsWhileHeld)
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
}

void BaltaroController::WatchUnitHandOver()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    const uint32_t hold = UnitHoldOf(unit);
    // The first state read of the opening goes first (it was refused while the agent held it).
    if (unit && (hold == USB::AudioInterface::kHoldOtherProgram || IsOpeningInProgress()) &&
        ++unitHandOverTicks < kHandOverTicks)
        return;
    stopTimer(UnitHandOverTimer);
    if (!unit)
        return;
    TLOG("usb", CLog::Info, "The console owns the unit " << UnitSerialOf(unit) << " (hold " << hold << ")");
    if (unitOwnerLock)
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
    ShowUnitHold();
    // Nothing of the unit could be read while the agent held it: read afresh now.
    if (hold == USB::AudioInterface::kHoldThisProgram)
        if (const StateControllerPtr controller = GetStateController())
            controller->ReadAll();
}

void BaltaroController::WatchUnitHold()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (isTimerRunning(UnitHandOverTimer) || unitHoldChange != UnitHoldChange::None)
        return;
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    const uint32_t hold = UnitHoldOf(unit);
    if (!unit)
        return;
    if (hold == shownUnitHold)
    {
        if (unitRestsWhileHeld)
            if (const StateControllerPtr controller = GetStateController())
                controller->PollWhileHeld();
        return;
    }
    if (shownUnitHold == USB::AudioInterface::kHoldTakenFromKernel && hold == USB::AudioInterface::kHoldKernelDriver)
        TLOG("usb", CLog::Info,
             "The unit " << UnitSerialOf(unit)
                         << " was reset or bound again: the kernel's audio driver holds it and plays its audio");
    else
        TLOG("usb", CLog::Info, "The unit " << UnitSerialOf(unit) << " is held by " << HoldName(hold) << " now");
    ShowUnitHold();
}

void BaltaroController::WatchOwnedUnitButton()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unitOwnerLock || !unit || !BTDevice::IsConnected(unit))
        return;
    // A take or a give-back holds the driver's requests until the unit has changed hands (the
    // kernel probes the whole unit, over a second under load): the window does not wait there.
    if (unitHoldChange != UnitHoldChange::None)
        return;
    // While the kernel's driver holds the unit the word cannot be read: not asked for.
    if (shownUnitHold == USB::AudioInterface::kHoldKernelDriver)
    {
        ownedUnitButtonWord.reset();
        return;
    }
    uint16_t word = 0;
    if (!unit->ReadStateWord(word))
        return;
    // The first word read is where the unit stands, not a press.
    const bool pressed = ownedUnitButtonWord && *ownedUnitButtonWord != word;
    ownedUnitButtonWord = word;
    if (pressed && view != nullptr)
    {
        TLOG("usb", CLog::Info, "The unit's button was pressed: the console comes to the front");
        view->BringToFront();
    }
}

} // namespace Tarvel::Baltaro
