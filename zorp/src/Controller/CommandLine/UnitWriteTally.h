#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Controller/CommandLine/UnitCommand.h"

namespace Tarvel::Baltaro
{

// The writes one command of the command line queued for the unit, and which of them the unit
// acknowledged: its answer says success only when the unit took every one. Any thread.
class UnitWriteTally
{
public:
    // subject: what the command does, as its error names it ("Mixer 1 Channel 0 Level=-6",
    // "the preset /home/x/studio.ql4p"); preset: the command loads a whole-unit preset.
    explicit UnitWriteTally(std::string subject = std::string(), bool preset = false);

    // What the command does, once it is known.
    void SetSubject(std::string subject);
    // One more write queued for the command; its outcome follows with Finish.
    void Add();
    // A write's outcome, and how many requests the unit acknowledged for it. The name is the
    // parameter's; an empty one (a marker of the queue) counts toward the end only.
    // uncertain: not written as far as this side knows, but the unit reported taking part of it.
    // gone: not written because the unit is going away (its driver said so); its unplug follows.
    void Finish(const std::string& name, bool written, size_t acknowledged = 0, bool uncertain = false,
                bool gone = false);
    // The command queues nothing more.
    void Close();
    // The command's time is up: its writes not handed to the unit yet are not sent (each is
    // dropped, Drop, as the sender reaches it), so that nothing of it lands after its answer.
    void Stop();
    bool IsStopped() const;
    // A write of a stopped command that was not sent: it counts as not written.
    void Drop(const std::string& name);

    // Closed, and every write queued has its outcome.
    bool IsDone() const;
    // Calls fn once IsDone, on the thread that made it so (at once when it is already); one
    // call a tally.
    void WhenDone(std::function<void()> fn);
    // Waits for IsDone until the deadline; whether it came.
    bool WaitUntilDone(std::chrono::steady_clock::time_point deadline) const;

    size_t Written() const;
    // A write failed because the unit was going away: the unit may still look present until its
    // unplug is handled.
    bool UnitWentAway() const;
    // The names the unit did not take, each once, in the order they failed.
    std::vector<std::string> NotWritten() const;

    // The command's result once IsDone: unchanged when the unit took every write; otherwise
    // "could not be carried out" (UnitCommandCode::Failed), saying what was and was not
    // written. A value command that queued no write did not reach the unit either.
    // A stopped command with writes dropped is answered "not carried out in time"
    // (UnitCommandCode::NoAnswer), saying how many the unit took and which were not sent.
    UnitCommandResult Judge(UnitCommandResult result) const;
    // The result of a stopped command whose write in hand has no outcome yet by the answer's
    // bound: what the unit took so far, and that the write in hand may still take effect.
    UnitCommandResult JudgeUnfinished(UnitCommandResult result) const;

private:
    mutable std::mutex m_mutex;
    std::string m_subject;
    const bool m_preset;
    mutable std::condition_variable m_changed;
    size_t m_queued = 0;
    size_t m_finished = 0;
    size_t m_written = 0;
    size_t m_named = 0;
    bool m_closed = false;
    bool m_stopped = false;
    size_t m_dropped = 0;
    size_t m_acknowledged = 0; // requests on the wire
    std::vector<std::string> m_notWritten;
    size_t m_uncertain = 0; // of the writes not written, those the unit may have taken
    bool m_unitGone = false;
    std::function<void()> m_whenDone;
};

// One queued write's share of the tallies open when it was queued: its outcome goes to each
// of them once. Dropped without an outcome (the queue was cleared, the controller went), it
// counts as not written.
class UnitWriteTicket
{
public:
    UnitWriteTicket(std::vector<std::shared_ptr<UnitWriteTally>> tallies, std::string name);
    ~UnitWriteTicket();

    UnitWriteTicket(const UnitWriteTicket&) = delete;
    UnitWriteTicket& operator=(const UnitWriteTicket&) = delete;

    void Finish(bool written, size_t acknowledged = 0, bool uncertain = false, bool gone = false);
    // Every command it is a write of has been stopped: it is not to be sent.
    bool Stopped() const;
    // Not sent: counts as not written, for the stopped commands.
    void Drop();

private:
    std::vector<std::shared_ptr<UnitWriteTally>> m_tallies;
    const std::string m_name;
    bool m_finished = false;
};

} // namespace Tarvel::Baltaro
