#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "DeviceIdentifier.h"
#include "Controller/App/IUnitSessionRooms.h"

namespace Tarvel::Baltaro
{

// The message server's switches to another unit. Switches asked for while one is queued or
// running coalesce to the last: one switch runs, and each asker learns whether its unit is the
// current one, once that unit's first state read has ended. Two switches are never run back to
// back: the window repaints and takes input between them. Requests come from any thread; the
// rest runs on the message thread.
class DeviceSwitchQueue : public IUnitSessionSwitches, public IUnitCommandSwitches
{
public:
    // What the queue asks of its host, the unit session.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        // Any thread: runs the queued switch later on the message thread (RunQueued).
        virtual void PostRunQueued() = 0;
        // Message thread from here on.
        // The unit is the current one, with its state controller, and on the bus.
        virtual bool IsOpen(const USB::UniqueDeviceIdentifier& id) const = 0;
        // Gives up the unit being opened, opens that one; false when it could not.
        virtual bool Switch(const USB::UniqueDeviceIdentifier& id) = 0;
        // The current unit's first state read has not ended yet.
        virtual bool IsOpeningInProgress() const = 0;
        // Calls RunQueued again after that pause (a pause of 0 stops such a call).
        virtual void RunQueuedAfter(std::chrono::milliseconds pause) = 0;
        // A dialog of the window runs its own message loop: a switch now would free the
        // interface under it.
        virtual bool IsDialogOpen() const { return false; }
        // Calls RunQueued again once no dialog runs its loop.
        virtual void RunQueuedAfterDialogs() {}
        // A unit's firmware is being updated: another unit's page would be one that nothing
        // serves until the update ends.
        virtual bool IsUpdatingFirmware() const { return false; }
    };

    static constexpr std::chrono::milliseconds Rest{150};
    // How often a switch that waits for a firmware update looks again.
    static constexpr std::chrono::milliseconds UpdatePoll{250};

    explicit DeviceSwitchQueue(IHost& host);

    // Any thread. False at once after Close. A switch that has not begun by the deadline is
    // answered false and dropped.
    std::future<bool>
    Request(const USB::UniqueDeviceIdentifier& id,
            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
            std::function<void(bool)> answered = {}) override;
    // Message thread: runs the latest switch asked for since the last one, and answers everyone
    // who asked; waits for the rest after the previous switch first.
    void RunQueued() override;
    // Message thread: the opening of the current unit ended (open: it is usable); answers those
    // who wait for it.
    void AnswerAwaitingOpen(bool open, const USB::UniqueDeviceIdentifier& current) override;
    // Any thread: answers every switch not answered yet "failed"; later requests fail at once.
    void Close();
    // Message thread, after Close: lets go of the askers that waited for an opening.
    void ForgetAwaitingOpen() { m_awaitingOpen.clear(); }

    // Switches not answered yet.
    size_t Pending() const;

private:
    // A switch's answer: its future's promise, and the asker's call.
    struct PendingAnswer
    {
        std::promise<bool> promise;
        std::function<void(bool)> answered;
    };
    struct Asker
    {
        std::shared_ptr<PendingAnswer> answer;
        USB::UniqueDeviceIdentifier id;
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    };

    // Answers once, unless Close already did.
    void Answer(const std::shared_ptr<PendingAnswer>& answer, bool switched);

    IHost& m_host;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<PendingAnswer>> m_pending; // guarded by m_mutex
    std::vector<Asker> m_queued;                           // guarded by m_mutex
    bool m_posted = false;                                 // guarded by m_mutex
    bool m_closed = false;                                 // guarded by m_mutex
    // Message thread only.
    std::chrono::steady_clock::time_point m_lastSwitchEnd;
    std::vector<Asker> m_awaitingOpen;
};

} // namespace Tarvel::Baltaro
