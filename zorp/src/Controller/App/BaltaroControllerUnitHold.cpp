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

#include <chrono>
#include <thread>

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
constexpr const char* kOtherProgramText =
    "Another program has this unit open, so the console cannot reach it. Close that program, then choose the unit "
    "again.";

// As often as the agent looks at a unit's button.
constexpr int kUnitButtonPeriodMs = 200;

uint32_t UnitHoldOf(const std::shared_ptr<BTDevice>& device)
{
    uint32_t hold = USB::AudioInterface::kHoldUnknown;
    if (!device)
        return hold;
    const USB::DeviceStatus status =
        device->CallInterface([&hold](const BTDevice::InterfacePtr& audio) { return audio->GetUnitHold(hold); });
    return status == USB::DeviceStatus::Success ? hold : static_cast<uint32_t>(USB::AudioInterface::kHoldUnknown);
}

} // namespace

void BaltaroController::ShowUnitHold()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (view == nullptr)
        return;
    switch (UnitHoldOf(GetCurrentDevice()))
    {
    case USB::AudioInterface::kHoldKernelDriver:
        view->ShowUnitHold(kHeldByKernelText, "Take control", [this] { TakeUnitControl(); });
        break;
    case USB::AudioInterface::kHoldTakenFromKernel:
        view->ShowUnitHold(kTakenText, "Give audio back", [this] { GiveUnitAudioBack(); });
        break;
    case USB::AudioInterface::kHoldOtherProgram:
        view->ShowUnitHold(kOtherProgramText, std::string(), nullptr);
        break;
    default:
        view->ShowUnitHold(std::string(), std::string(), nullptr);
        break;
    }
}

void BaltaroController::TakeUnitControl()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unit)
        return;
    const USB::DeviceStatus status =
        unit->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->TakeUnitControl(); });
    TLOG("usb", CLog::Info,
         "Taking control of the unit from the kernel's audio driver: " << USB::DeviceStatusText(status));
    // The unit's state is read afresh: nothing of it could be read while the kernel held it.
    if (status == USB::DeviceStatus::Success)
        if (const StateControllerPtr controller = GetStateController())
            controller->ReadAll();
    ShowUnitHold();
}

void BaltaroController::GiveUnitAudioBack()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unit)
        return;
    const USB::DeviceStatus status =
        unit->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
    TLOG("usb", CLog::Info,
         "Giving the unit's audio back to the kernel's audio driver: " << USB::DeviceStatusText(status));
    ShowUnitHold();
}

void BaltaroController::LeaveUnit(const std::shared_ptr<BTDevice>& leaving)
{
    QC_ASSERT_MESSAGE_THREAD();
    unitOwnerLock.reset();
    stopTimer(UnitButtonTimer);
    if (UnitHoldOf(leaving) != USB::AudioInterface::kHoldTakenFromKernel)
        return;
    const USB::DeviceStatus status =
        leaving->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
    TLOG("usb", CLog::Info,
         "The unit left for another goes back to the kernel's audio driver: " << USB::DeviceStatusText(status));
}

void BaltaroController::OwnUnit(const std::shared_ptr<BTDevice>& unit)
{
    QC_ASSERT_MESSAGE_THREAD();
    unitOwnerLock.reset();
    stopTimer(UnitButtonTimer);
    ownedUnitButtonWord.reset();
    if (!unit)
        return;
    uint32_t hold = USB::AudioInterface::kHoldUnknown;
    const auto askHold = [&hold, &unit] {
        return unit->CallInterface([&hold](const BTDevice::InterfacePtr& audio) { return audio->GetUnitHold(hold); });
    };
    if (askHold() != USB::DeviceStatus::Success)
        return; // a driver that shares its units (the simulated one)
    const std::string serial = unit->CallInterface([](const BTDevice::InterfacePtr& audio) {
                                       const USB::DeviceRecord* record = audio->GetDeviceRecord();
                                       return record != nullptr ? record->identifier : USB::UniqueDeviceIdentifier();
                                   })
                                   .serial;
    std::unique_ptr<Platform::InstanceLock> lock;
    if (Platform::InstanceLock::TryAcquire(Platform::InstanceLock::UnitOwnerName(serial), lock) ==
        Platform::InstanceLock::Result::Acquired)
        unitOwnerLock = std::move(lock);
    // The agent lets the unit go at its next watch step (every 200 ms).
    for (int wait = 0; wait < 30 && hold == USB::AudioInterface::kHoldOtherProgram; ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        askHold();
    }
    TLOG("usb", CLog::Info, "The console owns the unit " << serial << " (hold " << hold << ")");
    if (unitOwnerLock)
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
}

void BaltaroController::WatchOwnedUnitButton()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = GetCurrentDevice();
    if (!unitOwnerLock || !unit || !BTDevice::IsConnected(unit))
        return;
    // One short request; refused at once while the kernel's driver holds the unit.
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
