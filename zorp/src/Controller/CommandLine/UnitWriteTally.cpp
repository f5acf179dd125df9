/*
 * Counts the writes queued for one command and turns their outcomes into the command's final
 * result. A ticket registers its write with its tallies when it is built and later passes them one
 * outcome, from Finish, Drop or its destructor. A tally is done once it is closed and has as many
 * outcomes as queued writes; that wakes the waiters and runs the stored callback. Judge then words
 * the result from the counters, while JudgeUnfinished serves a tally whose writes are still open.
 * One mutex per tally guards the state that changes, and callbacks run after it is released.
 */
#include "Controller/CommandLine/UnitWriteTally.h"

#include <algorithm>
#include <utility>

namespace Tarvel::Baltaro
{
namespace
{

// Names listed in an error at most; the count of the rest follows.
constexpr size_t kUnitWriteNamesListed = 8;

// With 10 names this gives the first 8 joined by commas, then " and 2 more"; with 8 or fewer there
// is no suffix.
std::string UnitWriteNameList(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size() && i < kUnitWriteNamesListed; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kUnitWriteNamesListed)
        text += " and " + std::to_string(names.size() - kUnitWriteNamesListed) + " more";
    return text;
}

} // namespace

UnitWriteTally::UnitWriteTally(std::string subject, bool preset)
    : m_subject(std::move(subject))
    , m_preset(preset)
{
}

void UnitWriteTally::SetSubject(std::string subject)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subject = std::move(subject);
}

void UnitWriteTally::Add()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_queued;
}

void UnitWriteTally::Finish(const std::string& name, bool written, size_t acknowledged, bool uncertain, bool gone)
{
    // The callback is moved out under the lock and called after it is released: it may call Judge
    // or Written, which lock the same non-recursive mutex and would otherwise deadlock.
    std::function<void()> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finished;
        if (!written && gone)
            m_unitGone = true;
        // Added for failed writes too, since a write that failed as a whole may have had some of
        // its requests acknowledged.
        m_acknowledged += acknowledged;
        if (!written && uncertain && !name.empty())
            ++m_uncertain;
        if (!name.empty())
        {
            // Counts writes, not distinct names: a name that fails twice adds 2 here but appears
            // once in m_notWritten.
            ++m_named;
            if (written)
                ++m_written;
            else if (std::find(m_notWritten.begin(), m_notWritten.end(), name) == m_notWritten.end())
                m_notWritten.push_back(name);
        }
        // Before Close the counts may match just because the next write is not queued yet, so
        // equality alone is not the end. The exchange leaves m_whenDone empty, which keeps a later
        // call from running it again.
        if (m_closed && m_finished >= m_queued)
            done = std::exchange(m_whenDone, {});
    }
    m_changed.notify_all();
    if (done)
        done();
}

void UnitWriteTally::Close()
{
    std::function<void()> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        // A command that queued nothing is done here (0 >= 0), and so is one whose writes all
        // finished before it was closed.
        if (m_finished >= m_queued)
            done = std::exchange(m_whenDone, {});
    }
    m_changed.notify_all();
    if (done)
        done();
}

void UnitWriteTally::WhenDone(std::function<void()> fn)
{
    {
        // The check and the store share one lock. Otherwise the last Finish could come between
        // them, find no callback, and fn would never be called.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(m_closed && m_finished >= m_queued))
        {
            m_whenDone = std::move(fn);
            return;
        }
    }
    fn();
}

void UnitWriteTally::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only sets the flag: the tally still becomes done through the outcomes of its writes,
        // dropped ones included.
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool UnitWriteTally::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

void UnitWriteTally::Drop(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised before Finish, because Finish may complete the tally and run a callback that
        // calls Judge, which must already see the drop. The lock is released first, as Finish
        // takes it again.
        ++m_dropped;
    }
    Finish(name, false);
}

bool UnitWriteTally::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed && m_finished >= m_queued;
}

bool UnitWriteTally::WaitUntilDone(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested again after each wake-up, so a notification from Stop or from an
    // earlier write does not end the wait.
    return m_changed.wait_until(lock, deadline, [this] { return m_closed && m_finished >= m_queued; });
}

size_t UnitWriteTally::Written() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

bool UnitWriteTally::UnitWentAway() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unitGone;
}

std::vector<std::string> UnitWriteTally::NotWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, since another thread may append to the list once the lock is released.
    return m_notWritten;
}

UnitCommandResult UnitWriteTally::Judge(UnitCommandResult result) const
{
    // A command that had already failed keeps its own code and text.
    if (result.code != UnitCommandCode::Success)
        return result;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the other cases, so one dropped write makes the answer NoAnswer even if the
    // unit also refused others.
    if (m_dropped > 0)
    {
        // The values the unit acknowledged were taken: the answer says so, and that the rest
        // were never sent, rather than that the unit did not take them.
        const size_t failed = m_named - m_written;
        if (m_preset)
            return UnitCommandResult::Error(UnitCommandCode::NoAnswer,
                                            m_subject +
                                                " was loaded only in part: its time ran out after the unit took " +
                                                std::to_string(m_written) + " of its " + std::to_string(m_named) +
                                                " values (" + std::to_string(m_acknowledged) +
                                                " writes acknowledged), and the rest were not sent; not written (" +
                                                std::to_string(failed) + "): " + UnitWriteNameList(m_notWritten));
        return UnitCommandResult::Error(UnitCommandCode::NoAnswer,
                                        m_subject + " was not written: its time ran out before it was sent" +
                                            (m_written == 0 ? std::string()
                                                            : " (the unit took " + std::to_string(m_written) + " of " +
                                                                  std::to_string(m_named) + " writes)"));
    }
    if (m_preset)
    {
        // A preset that queued no named write passes here as a success, unlike a value command,
        // which fails below when m_named is 0.
        if (m_notWritten.empty())
            return result;
        // With 40 named writes and 37 taken this is 3; the list after it may be shorter when a
        // name failed more than once.
        const size_t failed = m_named - m_written;
        return UnitCommandResult::Error(
            UnitCommandCode::Failed,
            m_subject +
                (m_written == 0 ? " was not loaded: the unit took none of its " + std::to_string(m_named) + " values"
                                : " was loaded only in part: the unit took " + std::to_string(m_written) + " of its " +
                                      std::to_string(m_named) + " values") +
                "; not written (" + std::to_string(failed) + "): " + UnitWriteNameList(m_notWritten) +
                (m_uncertain == 0 ? std::string()
                                  : "; the unit may have taken " + std::to_string(m_uncertain) +
                                        " of them: it reported taking only part of each"));
    }
    if (m_named == 0)
        return UnitCommandResult::Error(UnitCommandCode::Failed,
                                        m_subject + " was not written: it did not reach the unit");
    if (m_notWritten.empty())
        return result;
    // The unit reported taking fewer bytes than were sent: it may hold the value all the same.
    if (m_written == 0 && m_uncertain >= m_named)
        return UnitCommandResult::Error(UnitCommandCode::Failed,
                                        m_subject +
                                            " may not have been written: the unit reported taking only part of it");
    if (m_written == 0)
        return UnitCommandResult::Error(UnitCommandCode::Failed,
                                        m_subject + " was not written: the unit did not take it");
    return UnitCommandResult::Error(UnitCommandCode::Failed,
                                    m_subject + " was written only in part: the unit took " +
                                        std::to_string(m_written) + " of " + std::to_string(m_named) +
                                        " writes; not written: " + UnitWriteNameList(m_notWritten));
}

UnitCommandResult UnitWriteTally::JudgeUnfinished(UnitCommandResult result) const
{
    if (result.code != UnitCommandCode::Success)
        return result;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counters are unsigned, so the comparison keeps the difference from wrapping. With 5
    // queued and 3 finished, 2 are open.
    const size_t open = m_queued > m_finished ? m_queued - m_finished : 0;
    std::string text = m_subject + " was not carried out in time: the unit took " + std::to_string(m_written) +
                       (m_preset ? " of its values" : " of its writes") + ", " + std::to_string(open) +
                       " still had no answer (they may take effect)";
    if (!m_notWritten.empty())
        text += "; not written: " + UnitWriteNameList(m_notWritten);
    return UnitCommandResult::Error(UnitCommandCode::NoAnswer, text);
}

UnitWriteTicket::UnitWriteTicket(std::vector<std::shared_ptr<UnitWriteTally>> tallies, std::string name)
    : m_tallies(std::move(tallies))
    , m_name(std::move(name))
{
    // Registration happens at construction, so build the ticket before closing its tallies, or
    // they may already count as done. The pointers must not be null.
    for (const std::shared_ptr<UnitWriteTally>& tally : m_tallies)
        tally->Add();
}

UnitWriteTicket::~UnitWriteTicket()
{
    // This may complete a tally and run its callback on the thread that destroys the ticket. The
    // callback must not throw, as an exception leaving a destructor ends the program.
    if (!m_finished)
        Finish(false);
}

bool UnitWriteTicket::Stopped() const
{
    // all_of is true for an empty list, so without the first test a write that belongs to no
    // command would count as stopped. A write shared by two commands is still sent while one of
    // them is running.
    return !m_tallies.empty() && std::all_of(m_tallies.begin(), m_tallies.end(),
                                             [](const std::shared_ptr<UnitWriteTally>& t) { return t->IsStopped(); });
}

void UnitWriteTicket::Drop()
{
    if (m_finished)
        return;
    // Set first, so that the destructor or a later Finish does not count the write twice. No lock
    // guards this flag: a ticket must not be used by two threads at once.
    m_finished = true;
    for (const std::shared_ptr<UnitWriteTally>& tally : m_tallies)
        tally->Drop(m_name);
}

void UnitWriteTicket::Finish(bool written, size_t acknowledged, bool uncertain, bool gone)
{
    if (m_finished)
        return;
    m_finished = true;
    for (const std::shared_ptr<UnitWriteTally>& tally : m_tallies)
        tally->Finish(m_name, written, acknowledged, uncertain, gone);
}

} // namespace Tarvel::Baltaro
