#include "Controller/App/UnitCommandService.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <juce_events/juce_events.h>

#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/UnitCommandRunner.h"

namespace Tarvel::Baltaro
{

UnitCommandService::UnitCommandService(const UnitCommandRooms& rooms, IUnitCommandReads& reads,
                                       IMessageThreadCalls& calls)
    : m_rooms(rooms)
    , m_reads(reads)
    , m_calls(calls)
{
}

std::future<UnitCommandAnswer> UnitCommandService::RequestUnitCommand(const UnitCommand& command,
                                                                      std::shared_ptr<UnitCommandStart> start)
{
    auto answer = std::make_shared<std::promise<UnitCommandAnswer>>();
    std::future<UnitCommandAnswer> result = answer->get_future();
    auto once = std::make_shared<std::once_flag>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || m_rooms.host.IsClosing())
            return result;
        // Those answered, or given up, need no closing any more.
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                       [](const Pending& entry) { return entry.answer.use_count() == 1; }),
                        m_pending.end());
        m_pending.push_back({start, answer, once});
    }
    auto done = [answer, once](UnitCommandAnswer outcome) {
        std::call_once(*once, [&] { answer->set_value(std::move(outcome)); });
    };
    m_calls.CallInGuiThread([this, command, start, done] { Run(command, start, done); });
    return result;
}

bool UnitCommandService::NamesAListedUnit(const UnitCommand& command) const
{
    if (command.serial.empty())
        return false;
    const std::vector<USB::UniqueDeviceIdentifier>& units = m_rooms.units.GetConnectedDevices();
    return std::any_of(units.begin(), units.end(), [&](const USB::UniqueDeviceIdentifier& unit) {
        return unit.serial == command.serial || unit.uid == command.serial;
    });
}

bool UnitCommandService::IsItsUnitBeingOpened(const UnitCommand& command) const
{
    // A list or a show reads nothing of the unit; a controller that serves no command leaves
    // them to the command line at once.
    if (command.action == UnitAction::List || command.action == UnitAction::Show || !m_rooms.host.ServesUnitCommands())
        return false;
    const std::vector<USB::UniqueDeviceIdentifier>& units = m_rooms.units.GetConnectedDevices();
    const USB::UniqueDeviceIdentifier current = m_rooms.units.GetCurrentDeviceIdentifier();
    for (const USB::UniqueDeviceIdentifier& unit : units)
    {
        // The unit RunUnitCommand takes: the one named, else the only one or the one shown.
        const bool its = command.serial.empty() ? units.size() == 1 || unit.IsSameDevice(current)
                                                : unit.serial == command.serial || unit.uid == command.serial;
        if (its)
            return m_reads.IsUnitBeingOpened(unit);
    }
    return false;
}

void UnitCommandService::Run(const UnitCommand& command, const std::shared_ptr<UnitCommandStart>& start,
                             const std::function<void(UnitCommandAnswer)>& done)
{
    const auto now = std::chrono::steady_clock::now();
    if (start && now > start->StartBy())
    {
        start->GiveUp(); // its client is answered so
        return;
    }
    // Until the units found at the start have been read, some are not listed: a command whose
    // unit is not listed yet (or that is about every unit, or any one) then waits for them
    // within its time, rather than be told that its unit is not there, and is told why it was
    // not carried out when they take longer.
    // A list of every unit is answered with those ready, and says how many are still being read.
    const bool listAll = command.action == UnitAction::List && command.serial.empty();
    if (start && listAll && m_reads.AreUnitsBeingRead() && !m_rooms.units.GetConnectedDevices().empty() &&
        !m_rooms.host.IsClosing())
    {
        if (!start->Start())
            return; // given up: its client has been answered so
        const size_t reading = m_reads.UnitsStillBeingRead();
        RunUnitCommand(m_rooms, command, [done, reading](UnitCommandAnswer answer) {
            if (answer.result.code == UnitCommandCode::Success)
                answer.result.note =
                    (reading == 0 ? std::string("more units are")
                                  : std::to_string(reading) + (reading == 1 ? " more unit is" : " more units are")) +
                    " still being read and not listed";
            done(std::move(answer));
        });
        return;
    }
    // A command whose unit is not listed yet waits as said above; so does one for a unit being
    // opened here (one that came back, say), which is answered only from what is read from the
    // unit then, never from the values held from before it went.
    if (start && !m_rooms.host.IsClosing() &&
        ((m_reads.AreUnitsBeingRead() && !NamesAListedUnit(command)) || IsItsUnitBeingOpened(command)))
    {
        if (now + std::chrono::milliseconds(200) > start->StartBy())
        {
            UnitCommandAnswer answer;
            answer.result = UnitCommandResult::Error(
                UnitCommandCode::NoAnswer, "the command was not carried out: the connected units are still being read");
            done(std::move(answer));
            return;
        }
        const std::weak_ptr<int> alive = m_alive;
        juce::Timer::callAfterDelay(20, [this, alive, command, start, done] {
            if (alive.lock())
                Run(command, start, done);
        });
        return;
    }
    // A preset's file job starts at its turn in the job queue, where it is asked again.
    const bool preset = command.action == UnitAction::PresetLoad || command.action == UnitAction::PresetSave;
    if (start && !preset && !start->Start())
        return; // given up: its client has been answered so
    RunUnitCommand(m_rooms, command, done, start);
}

void UnitCommandService::Close()
{
    std::vector<Pending> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        pending.swap(m_pending);
    }
    for (Pending& entry : pending)
    {
        if (!entry.start || !entry.start->GiveUp())
            continue; // started: it ends with its own answer
        std::call_once(*entry.once, [&] {
            UnitCommandAnswer answer;
            answer.result = UnitCommandResult::Error(UnitCommandCode::NoAnswer,
                                                     "the command was not carried out: the program is closing");
            entry.answer->set_value(std::move(answer));
        });
    }
}

} // namespace Tarvel::Baltaro
