#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "Controller/App/SessionWorker.h"

namespace Tarvel::Baltaro
{

// The mixes of the units plugged but not shown. The driver's software mixer of a one- or
// two-input unit starts empty (the unit plugged, the driver started afresh) and only the
// program writes it: a unit that is not shown would stay silent until it is shown once. Each
// such unit's mix (what it was left with, or its default) is written here, one unit after
// another, off the message thread.
//
// Threads: Queue, Forget and Stop on the message thread; the writes on the session's worker,
// handed over by a write queued while none runs and handed back once nothing is left to write.
class UnitMixWriter
{
public:
    // Makes the writes; asks stopped between two, and ends once it says so.
    using Write = std::function<void(const std::function<bool()>& stopped)>;

    // The worker outlives the writer.
    explicit UnitMixWriter(SessionWorker& worker)
        : m_worker(worker)
    {
    }
    ~UnitMixWriter() { Stop(); }
    UnitMixWriter(const UnitMixWriter&) = delete;
    UnitMixWriter& operator=(const UnitMixWriter&) = delete;

    // The unit's mix, written after those queued before; a write of that unit still queued is
    // replaced. Nothing after Stop.
    void Queue(const std::string& unit, Write write);
    // The unit is shown now (its own controller writes the mix the window shows) or gone: its
    // queued write is dropped, and one being made ends before this returns.
    void Forget(const std::string& unit);
    // Drops what is queued, ends the write being made and waits for the writes to end.
    void Stop();

    // Writes queued or being made.
    size_t Pending();

private:
    struct Job
    {
        std::string unit;
        Write write;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;     // guarded by m_mutex
    std::string m_writing;      // the unit being written, guarded by m_mutex
    bool m_stopWriting = false; // guarded by m_mutex
    bool m_stopped = false;     // guarded by m_mutex
    bool m_running = false;     // the worker takes jobs; guarded by m_mutex
    SessionWorker& m_worker;
};

} // namespace Tarvel::Baltaro
