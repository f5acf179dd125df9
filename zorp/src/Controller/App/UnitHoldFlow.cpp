// The unit beside the kernel's audio driver: with the USB driver for real units, the
// kernel's snd-usb-audio holds a unit's control interface on a desktop and the console's
// requests are refused until the user lets the console take the unit (its audio stops
// meanwhile) and, later, gives audio back.
#include "Controller/App/UnitHoldFlow.h"

#include <utility>

#include "AudioInterface.h"
#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/App/GuardedCall.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/State/IDeviceStateController.h"
#include "DeviceRecord.h"
#include "platform/InstanceLock.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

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
constexpr const char* kOtherUserText =
    "A program of another user of this computer has this unit open, so the console cannot reach it until that "
    "program lets it go (when that user closes it, or it hands the unit to the kernel's audio driver).";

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
    case USB::AudioInterface::kHoldOtherUser:
        return "a program of another user";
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

// The driver's words beside the hold it last answered (the card lacks a stream); empty
// without any.
std::string UnitHoldNoteOf(const std::shared_ptr<BTDevice>& device)
{
    std::string note;
    if (device)
        device->CallInterface([&note](const BTDevice::InterfacePtr& audio) { note = audio->UnitHoldNote(); });
    return note;
}

// The driver's words as a sentence of the banner.
std::string AsSentence(std::string text)
{
    if (text.empty())
        return text;
    if (text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.')
        text += '.';
    return text;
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

UnitHoldFlow::UnitHoldFlow(IUnitHoldHost& host, IUnitHoldSession& session, const OpenUnit& unit,
                           IMessageThreadCalls& calls)
    : m_host(host)
    , m_session(session)
    , m_unit(unit)
    , m_calls(calls)
{
}

UnitHoldFlow::~UnitHoldFlow() = default;

std::string UnitHoldFlow::UnitHeldFromCommands(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!id.IsSameDevice(m_unit.Identifier()))
        return std::string();
    // The driver holds the unit's requests while it changes hands (the whole probe of the
    // unit): said at once, not asked of the driver, which would answer only at the end.
    if (m_unitHoldChange == UnitHoldChange::Taking)
        return "the unit cannot be reached yet: the console is taking control of it from the kernel's audio driver "
               "(snd-usb-audio); try again once it has";
    if (m_unitHoldChange == UnitHoldChange::GivingBack)
        return "the unit cannot be reached: the console is giving its audio back to the kernel's audio driver "
               "(snd-usb-audio)";
    switch (UnitHoldOf(m_unit.Device()))
    {
    case USB::AudioInterface::kHoldKernelDriver:
        return "the unit cannot be reached: the kernel's audio driver (snd-usb-audio) holds it; take control of it in "
               "the Quillet Console window first";
    case USB::AudioInterface::kHoldOtherProgram:
        return "the unit cannot be reached: another program has it open";
    case USB::AudioInterface::kHoldOtherUser:
        return "the unit cannot be reached: a program of another user of this computer has it open";
    default:
        return std::string();
    }
}

void UnitHoldFlow::ShowUnitHold()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_unitHoldChange != UnitHoldChange::None)
    {
        // Nothing to click while it runs: a second click would only queue the same change.
        if (IBaltaroView* const view = m_host.GetView())
            view->ShowUnitHold(m_unitHoldChange == UnitHoldChange::Taking ? kTakingText : kGivingBackText,
                               std::string(), nullptr);
        return;
    }
    const uint32_t hold = UnitHoldOf(m_unit.Device());
    if (hold != USB::AudioInterface::kHoldTakenFromKernel)
        m_unitGiveBackFailed = false;
    // The driver's answer to the last take or give-back stands while the hold it left does.
    if (hold != m_unitHoldSaidFor)
        m_unitHoldSaid.clear();
    const auto said = [this](const char* otherwise) {
        return m_unitHoldSaid.empty() ? std::string(otherwise) : m_unitHoldSaid;
    };
    m_shownUnitHold = hold;
    // Back with the kernel's driver (given back, or the unit reset): the page is the held page
    // again, as before the first take. Its values are no longer read, and a click there would
    // only be refused.
    if (hold == USB::AudioInterface::kHoldKernelDriver)
        m_session.MarkUnitStateUnknown();
    RestWhileHeld(hold);
    IBaltaroView* const view = m_host.GetView();
    if (view == nullptr)
        return;
    switch (hold)
    {
    case USB::AudioInterface::kHoldKernelDriver:
    {
        // Given back with a stream missing (by this console's look at a unit left free, say):
        // said in the driver's words while the driver says so.
        const std::string note = AsSentence(UnitHoldNoteOf(m_unit.Device()));
        view->ShowUnitHold(said(note.empty() ? kHeldByKernelText : note.c_str()), "Take control",
                           [this] { TakeUnitControl(); });
        break;
    }
    case USB::AudioInterface::kHoldTakenFromKernel:
        view->ShowUnitHold(said(m_unitGiveBackFailed ? kNotGivenBackText : kTakenText), "Give audio back",
                           [this] { GiveUnitAudioBack(); });
        break;
    case USB::AudioInterface::kHoldOtherProgram:
        view->ShowUnitHold(said(kOtherProgramText), std::string(), nullptr);
        break;
    case USB::AudioInterface::kHoldOtherUser:
        view->ShowUnitHold(said(kOtherUserText), std::string(), nullptr);
        break;
    default:
        view->ShowUnitHold(std::string(), std::string(), nullptr);
        break;
    }
}

void UnitHoldFlow::RestWhileHeld(uint32_t hold)
{
    QC_ASSERT_MESSAGE_THREAD();
    const bool rest = hold == USB::AudioInterface::kHoldKernelDriver && m_unit.Device() != nullptr;
    if (const StateControllerPtr controller = m_unit.StateController())
        RunGuarded([&] { controller->RestWhileHeld(rest); }, "Failure resting the held unit's polling");
    if (rest == m_unitRestsWhileHeld)
        return;
    m_unitRestsWhileHeld = rest;
    if (rest)
    {
        stopTimer(UnitButtonTimer);
        m_ownedUnitButtonWord.reset();
    }
    else if (m_unitOwnerLock && !isTimerRunning(UnitHandOverTimer))
    {
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
    }
    if (isTimerRunning(UnitHoldWatchTimer))
        startTimer(UnitHoldWatchTimer, rest ? kHeldWatchPeriodMs : kHoldWatchPeriodMs);
    TLOG("usb", CLog::Info,
         (rest ? "The kernel's audio driver holds the unit: only who holds it is asked now and then"
               : "The unit's polling runs again"));
}

void UnitHoldFlow::TakeUnitControl()
{
    ChangeUnitHold(UnitHoldChange::Taking);
}

void UnitHoldFlow::GiveUnitAudioBack()
{
    ChangeUnitHold(UnitHoldChange::GivingBack);
}

void UnitHoldFlow::ChangeUnitHold(UnitHoldChange change)
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = m_unit.Device();
    if (!unit || m_unitHoldChange != UnitHoldChange::None || m_host.IsShutDown())
        return;
    JoinUnitHoldChange(); // the last one has answered: its thread has ended or is ending
    m_unitHoldChange = change;
    m_unitHoldSaid.clear();
    ShowUnitHold();
    m_unitHoldThread = std::thread([this, unit, change] {
        std::string said;
        const USB::DeviceStatus status = unit->CallInterface([change, &said](const BTDevice::InterfacePtr& audio) {
            const USB::DeviceStatus answer =
                change == UnitHoldChange::Taking ? audio->TakeUnitControl() : audio->GiveUnitAudioBack();
            if (answer != USB::DeviceStatus::Success)
                said = audio->UnitHoldChangeText();
            return answer;
        });
        m_calls.CallInGuiThread([this, change, status, said] { UnitHoldChanged(change, status, said); });
    });
}

void UnitHoldFlow::UnitHoldChanged(UnitHoldChange change, USB::DeviceStatus status, const std::string& said)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_unitHoldChange != change || m_host.IsShutDown())
        return; // answered already (the unit was left meanwhile), or closing
    m_unitHoldChange = UnitHoldChange::None;
    if (change == UnitHoldChange::Taking)
    {
        TLOG("usb", CLog::Info,
             "Taking control of the unit from the kernel's audio driver: "
                 << (said.empty() ? USB::DeviceStatusText(status) : said));
        // Refused: the banner says why, in the driver's words, until the hold changes.
        if (status != USB::DeviceStatus::Success && !said.empty())
            SayUnitHoldAnswer("Control of this unit was not taken: " + said);
        // The unit's state is read afresh: nothing of it could be read while the kernel held it.
        if (status == USB::DeviceStatus::Success)
            if (const StateControllerPtr controller = m_unit.StateController())
            {
                controller->ReadAll();
                // Refused while the kernel held the unit: the mix shown reaches the driver now.
                m_session.WriteShownMix(controller);
            }
    }
    else if (status == USB::DeviceStatus::InvalidDevice)
    {
        // Unplugged in the middle: there is nothing left to give back.
        m_unitGiveBackFailed = false;
        TLOG("usb", CLog::Info,
             "The unit left while its audio was given back: the kernel's audio driver takes it when it is plugged in "
             "again");
    }
    else
    {
        m_unitGiveBackFailed = status != USB::DeviceStatus::Success;
        if (m_unitGiveBackFailed)
        {
            // What the driver says (the audio not given back, or given back with a stream
            // lost to another program), in the log and in the banner.
            TLOG("usb", CLog::Error,
                 "Giving the unit's audio back to the kernel's audio driver: "
                     << (said.empty() ? USB::DeviceStatusText(status) : said));
            if (!said.empty())
                SayUnitHoldAnswer(said);
        }
        else
            TLOG("usb", CLog::Info, "Giving the unit's audio back to the kernel's audio driver: success");
    }
    ShowUnitHold();
}

void UnitHoldFlow::SayUnitHoldAnswer(std::string text)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (text.empty())
        return;
    m_unitHoldSaid = AsSentence(std::move(text));
    m_unitHoldSaidFor = UnitHoldOf(m_unit.Device());
}

void UnitHoldFlow::JoinUnitHoldChange()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_unitHoldThread.joinable())
        m_unitHoldThread.join();
}

void UnitHoldFlow::LeaveUnit(const std::shared_ptr<BTDevice>& leaving)
{
    QC_ASSERT_MESSAGE_THREAD();
    stopTimer(UnitButtonTimer);
    stopTimer(UnitHandOverTimer);
    stopTimer(UnitHoldWatchTimer);
    // A take or a give-back under way ends first: the unit is left as it leaves it.
    JoinUnitHoldChange();
    m_unitHoldChange = UnitHoldChange::None;
    // Given back before the owner lock goes: the agent takes a unit whose lock is free, and
    // must not find it between the release and the kernel's driver binding it again.
    if (UnitHoldOf(leaving) == USB::AudioInterface::kHoldTakenFromKernel)
    {
        const USB::DeviceStatus status =
            leaving->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
        TLOG("usb", CLog::Info,
             "The unit left for another goes back to the kernel's audio driver: " << USB::DeviceStatusText(status));
    }
    m_unitOwnerLock.reset();
}

void UnitHoldFlow::GiveUnitBackAtTheEnd()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Before anything else of the ending: the rest may wait on a slow unit, and at a session's
    // end (SIGTERM, then SIGKILL) the process may not live to close the unit.
    stopTimer(UnitButtonTimer);
    JoinUnitHoldChange();
    m_unitHoldChange = UnitHoldChange::None;
    const std::shared_ptr<BTDevice> unit = m_unit.Device();
    if (!unit || UnitHoldOf(unit) != USB::AudioInterface::kHoldTakenFromKernel)
        return;
    const USB::DeviceStatus status =
        unit->CallInterface([](const BTDevice::InterfacePtr& audio) { return audio->GiveUnitAudioBack(); });
    TLOG("usb", CLog::Info,
         "The console ends: the unit goes back to the kernel's audio driver: " << USB::DeviceStatusText(status));
}

void UnitHoldFlow::OwnUnit(const std::shared_ptr<BTDevice>& unit)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_unitOwnerLock.reset();
    stopTimer(UnitButtonTimer);
    stopTimer(UnitHandOverTimer);
    stopTimer(UnitHoldWatchTimer);
    m_ownedUnitButtonWord.reset();
    m_unitRestsWhileHeld = false;
    if (!unit)
        return;
    const uint32_t hold = UnitHoldOf(unit);
    if (hold == USB::AudioInterface::kHoldUnknown)
        return; // a driver that shares its units (the simulated one)
    const std::string serial = UnitSerialOf(unit);
    std::unique_ptr<Platform::InstanceLock> lock;
    if (Platform::InstanceLock::TryAcquire(Platform::InstanceLock::UnitOwnerName(serial), lock) ==
        Platform::InstanceLock::Result::Acquired)
        m_unitOwnerLock = std::move(lock);
    m_shownUnitHold = hold;
    m_unitRestsWhileHeld = hold == USB::AudioInterface::kHoldKernelDriver;
    startTimer(UnitHoldWatchTimer, m_unitRestsWhileHeld ? kHeldWatchPeriodMs : kHoldWatchPeriodMs);
    if (hold == USB::AudioInterface::kHoldOtherProgram && m_unitOwnerLock)
    {
        // The agent lets the unit go at its next watch step: looked at on a timer, so that the
        // window stays live meanwhile.
        m_unitHandOverTicks = 0;
        startTimer(UnitHandOverTimer, kHandOverPeriodMs);
        return;
    }
    TLOG("usb", CLog::Info, "The console owns the unit " << serial << " (hold " << hold << ")");
    if (m_unitOwnerLock && !m_unitRestsWhileHeld)
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
}

void UnitHoldFlow::WatchUnitHandOver()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = m_unit.Device();
    const uint32_t hold = UnitHoldOf(unit);
    // The first state read of the opening goes first (it was refused while the agent held it).
    if (unit && (hold == USB::AudioInterface::kHoldOtherProgram || m_session.IsOpeningInProgress()) &&
        ++m_unitHandOverTicks < kHandOverTicks)
        return;
    stopTimer(UnitHandOverTimer);
    if (!unit)
        return;
    TLOG("usb", CLog::Info, "The console owns the unit " << UnitSerialOf(unit) << " (hold " << hold << ")");
    if (m_unitOwnerLock)
        startTimer(UnitButtonTimer, kUnitButtonPeriodMs);
    ShowUnitHold();
    // Nothing of the unit could be read while the agent held it: read afresh now.
    if (hold == USB::AudioInterface::kHoldThisProgram)
        if (const StateControllerPtr controller = m_unit.StateController())
            controller->ReadAll();
}

void UnitHoldFlow::WatchUnitHold()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (isTimerRunning(UnitHandOverTimer) || m_unitHoldChange != UnitHoldChange::None)
        return;
    const std::shared_ptr<BTDevice> unit = m_unit.Device();
    const uint32_t hold = UnitHoldOf(unit);
    if (!unit)
        return;
    if (hold == m_shownUnitHold)
    {
        if (m_unitRestsWhileHeld)
            if (const StateControllerPtr controller = m_unit.StateController())
                controller->PollWhileHeld();
        return;
    }
    if (m_shownUnitHold == USB::AudioInterface::kHoldTakenFromKernel && hold == USB::AudioInterface::kHoldKernelDriver)
        TLOG("usb", CLog::Info,
             "The unit " << UnitSerialOf(unit)
                         << " was reset or bound again: the kernel's audio driver holds it and plays its audio");
    else
        TLOG("usb", CLog::Info, "The unit " << UnitSerialOf(unit) << " is held by " << HoldName(hold) << " now");
    ShowUnitHold();
}

void UnitHoldFlow::WatchOwnedUnitButton()
{
    QC_ASSERT_MESSAGE_THREAD();
    const std::shared_ptr<BTDevice> unit = m_unit.Device();
    if (!m_unitOwnerLock || !unit || !BTDevice::IsConnected(unit))
        return;
    // A take or a give-back holds the driver's requests until the unit has changed hands (the
    // kernel probes the whole unit, over a second under load): the window does not wait there.
    if (m_unitHoldChange != UnitHoldChange::None)
        return;
    // While the kernel's driver holds the unit the word cannot be read: not asked for.
    if (m_shownUnitHold == USB::AudioInterface::kHoldKernelDriver)
    {
        m_ownedUnitButtonWord.reset();
        return;
    }
    uint16_t word = 0;
    if (!unit->ReadStateWord(word))
        return;
    // The first word read is where the unit stands, not a press.
    const bool pressed = m_ownedUnitButtonWord && *m_ownedUnitButtonWord != word;
    m_ownedUnitButtonWord = word;
    IBaltaroView* const view = m_host.GetView();
    if (pressed && view != nullptr)
    {
        TLOG("usb", CLog::Info, "The unit's button was pressed: the console comes to the front");
        view->BringToFront();
    }
}

void UnitHoldFlow::StopWatches()
{
    QC_ASSERT_MESSAGE_THREAD();
    stopTimer(UnitButtonTimer);
    stopTimer(UnitHandOverTimer);
    stopTimer(UnitHoldWatchTimer);
}

void UnitHoldFlow::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    switch (timerId)
    {
    case UnitButtonTimer:
        WatchOwnedUnitButton();
        break;
    case UnitHandOverTimer:
        WatchUnitHandOver();
        break;
    case UnitHoldWatchTimer:
        WatchUnitHold();
        break;
    default:
        break;
    }
}

} // namespace Tarvel::Baltaro
