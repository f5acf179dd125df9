#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "Controller/App/IUnitCommandRooms.h"
#include "Controller/CommandLine/IpcRequestHandler.h"

namespace Tarvel::Baltaro
{

class IMessageThreadCalls;

// Serves the command line's unit commands that reach the message server: each is posted to
// the message thread and carried out there on the rooms' open unit (RunUnitCommand).
// Held by the controller, whose rooms it must not outlive.
class UnitCommandService final : public IUnitCommandTarget
{
public:
    // Handed the rooms the commands are carried out over, what their start waits for (the unit
    // session's reads) and the message-thread calls it posts them by.
    UnitCommandService(const UnitCommandRooms& rooms, IUnitCommandReads& reads, IMessageThreadCalls& calls);

    // The rooms the commands are carried out over (RunUnitCommand).
    const UnitCommandRooms& Rooms() const { return m_rooms; }

    // Broken at once when the controller is shutting down: nobody would carry it out.
    std::future<UnitCommandAnswer> RequestUnitCommand(const UnitCommand& command,
                                                      std::shared_ptr<UnitCommandStart> start) override;
    // The controller is going away: every command not started yet is given up and answered
    // so at once, and none is taken any more. Any thread.
    void Close();

private:
    // Whether the command names a unit by its serial and that unit is listed (message thread).
    bool NamesAListedUnit(const UnitCommand& command) const;
    // Whether the unit the command is for is being opened here, its state not read yet
    // (message thread).
    bool IsItsUnitBeingOpened(const UnitCommand& command) const;
    // Message thread: the command, once the units found at the start have been read and its
    // unit's state has been read since it was opened.
    void Run(const UnitCommand& command, const std::shared_ptr<UnitCommandStart>& start,
             const std::function<void(UnitCommandAnswer)>& done);

    struct Pending
    {
        std::shared_ptr<UnitCommandStart> start;
        std::shared_ptr<std::promise<UnitCommandAnswer>> answer;
        std::shared_ptr<std::once_flag> once;
    };

    const UnitCommandRooms m_rooms;
    IUnitCommandReads& m_reads;
    IMessageThreadCalls& m_calls;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<Pending> m_pending; // guarded by m_mutex; those answered are dropped as new ones come
    // Held while this object lives: a retry that comes later finds it gone.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace Tarvel::Baltaro
