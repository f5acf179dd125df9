#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "Controller/App/IUnitCommandHost.h"
#include "Controller/CommandLine/IpcRequestHandler.h"

namespace Tarvel::Baltaro
{

// What the service needs of the controller beside what the commands need.
class IUnitCommandServiceHost : public IUnitCommandHost
{
public:
    // Runs fn on the message thread, later. Any thread.
    virtual void CallInGuiThread(std::function<void()> fn) = 0;
    // Whether this unit's open is posted, or its state has not been read since it was opened.
    virtual bool IsUnitBeingOpened(const USB::UniqueDeviceIdentifier& id) const = 0;
    // Units found at the start are still being read, and how many the device manager reads.
    virtual bool AreUnitsBeingRead() const = 0;
    virtual size_t UnitsStillBeingRead() const = 0;
};

// Serves the command line's unit commands that reach the message server: each is posted to
// the message thread and carried out there on the host's open unit (RunUnitCommand).
// Held by the controller, which it must not outlive.
class UnitCommandService final : public IUnitCommandTarget
{
public:
    explicit UnitCommandService(IUnitCommandServiceHost& host);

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

    IUnitCommandServiceHost& m_host;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<Pending> m_pending; // guarded by m_mutex; those answered are dropped as new ones come
    // Held while this object lives: a retry that comes later finds it gone.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace Tarvel::Baltaro
