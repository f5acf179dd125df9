#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <juce_events/juce_events.h>

#include "AudioInterface.h"
#include "Controller/App/IUnitHoldHost.h"
#include "DeviceStatus.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"

namespace Tarvel::Platform
{
class InstanceLock;
} // namespace Tarvel::Platform

namespace Tarvel::Baltaro
{

// The unit beside the kernel's audio driver: with the USB driver for real units, the kernel's
// snd-usb-audio holds a unit's control interface on a desktop and the console's requests are
// refused until the user lets the console take the unit (its audio stops meanwhile) and,
// later, gives audio back. The flow says who holds the open unit under its panel, with the
// action that changes it, holds the unit's owner lock while the console owns it (so that the
// agent lets it go), and watches the agent's hand-over, who holds the unit and the owned
// unit's button on timers of its own.
//
// Threads: everything on the message thread; a take or a give-back runs on a thread of its
// own (the kernel's probe of the whole unit takes a second or more under load) and posts its
// answer to the message thread. That thread is joined by GiveUnitBackAtTheEnd, LeaveUnit and
// JoinUnitHoldChange, which the controller's shutdown calls before the state the thread
// reaches goes.
class UnitHoldFlow : public IUnitSessionHold, private juce::MultiTimer
{
public:
    // Handed the open unit it holds and the message-thread calls its answers come back by.
    UnitHoldFlow(IUnitHoldHost& host, IUnitHoldSession& session, const OpenUnit& unit, IMessageThreadCalls& calls);
    ~UnitHoldFlow() override;

    // Why a command cannot reach this unit, the open one, although it is open: the kernel's
    // audio driver or another program holds it, as the driver says now. Empty when nothing is
    // known to hold it from us.
    std::string UnitHeldFromCommands(const USB::UniqueDeviceIdentifier& id) const override;
    // The unit's holder, said under the unit's panel with the action that changes it.
    void ShowUnitHold() override;
    // Both run on a thread of their own: the banner says what is under way and offers nothing
    // meanwhile, and the answer comes back to the message thread.
    void TakeUnitControl();
    void GiveUnitAudioBack();
    // A unit the console leaves for another goes back to the kernel's audio driver when the
    // console had taken it (the device manager keeps every plugged unit open).
    void LeaveUnit(const std::shared_ptr<BaltaroLib::BTDevice>& leaving) override;
    // At the console's end, first: a unit taken from the kernel's audio driver goes back to it.
    void GiveUnitBackAtTheEnd();
    // The console owns the unit it shows, over a driver that can say who holds a unit (the USB
    // driver for real units, where the process that claimed a unit shuts the others out): it
    // holds the unit's owner lock, so that the agent lets the unit go, and watches the
    // hand-over on a timer (the message thread is not held meanwhile); the unit's state is
    // read again once the agent has let it go. Who holds the unit is watched from then on.
    void OwnUnit(const std::shared_ptr<BaltaroLib::BTDevice>& unit) override;
    // Waits for the take or the give-back under way to have answered.
    void JoinUnitHoldChange();
    // Stops the watches (the controller's shutdown).
    void StopWatches();

private:
    enum class UnitHoldChange
    {
        None,
        Taking,
        GivingBack,
    };
    enum TimerId : int
    {
        UnitButtonTimer = 0,    // the owned unit's button, which the agent does not watch then
        UnitHandOverTimer = 1,  // the agent letting the unit go to the console that owns it
        UnitHoldWatchTimer = 2, // who holds the unit (a reset gives it back to the kernel's driver)
    };

    void timerCallback(int timerId) override;
    void ChangeUnitHold(UnitHoldChange change);
    void UnitHoldChanged(UnitHoldChange change, USB::DeviceStatus status, const std::string& said);
    // The driver's words for a take or give-back that did not succeed, for the banner while
    // the hold they left stands.
    void SayUnitHoldAnswer(std::string text);
    void WatchUnitHandOver();
    void WatchUnitHold();
    // While the kernel's audio driver holds the unit, everything read of it would be refused:
    // its polling and the button watch rest, and only the hold is asked now and then.
    void RestWhileHeld(uint32_t hold);
    // While the console owns its unit the agent does not read it, so the console watches the
    // unit's button word itself, as the agent does, and comes to the front on a press.
    void WatchOwnedUnitButton();

    IUnitHoldHost& m_host;
    IUnitHoldSession& m_session;
    const OpenUnit& m_unit;
    IMessageThreadCalls& m_calls;
    std::shared_ptr<Platform::InstanceLock> m_unitOwnerLock;        // while the console owns its unit
    std::optional<uint16_t> m_ownedUnitButtonWord;                  // its last button word
    int m_unitHandOverTicks = 0;                                    // of the hand-over watch
    uint32_t m_shownUnitHold = USB::AudioInterface::kHoldUnknown;   // the hold the banner says
    bool m_unitGiveBackFailed = false;                              // the last give-back failed
    std::string m_unitHoldSaid;                                     // see SayUnitHoldAnswer
    uint32_t m_unitHoldSaidFor = USB::AudioInterface::kHoldUnknown; // the hold it was said at
    bool m_unitRestsWhileHeld = false;                              // RestWhileHeld
    UnitHoldChange m_unitHoldChange = UnitHoldChange::None;         // under way on m_unitHoldThread
    std::thread m_unitHoldThread;                                   // started and joined on the message thread
};

} // namespace Tarvel::Baltaro
