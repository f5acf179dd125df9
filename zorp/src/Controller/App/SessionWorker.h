#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Tarvel::Baltaro
{

// The one thread the unit session's background work runs on (a unit's first read, the end of
// a unit gone, the mixes of the units not shown), one piece after another, for as long as the
// session lasts. A switch or a plug hands its work over and starts no thread: a thread started
// and ended at every switch left its memory behind in the allocator's per-thread arenas.
//
// Threads: Post from any thread, but not from a task the worker runs when it waits for that
// task; Stop and the destructor from any other thread than the worker's. Each task runs on the
// worker's thread, started by the first Post.
class SessionWorker
{
public:
    using Task = std::function<void()>;

    SessionWorker() = default;
    // Runs what was posted and ends the thread, if Stop has not.
    ~SessionWorker();

    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    // Runs the task after those posted before it. False, and the task not kept, after Stop or
    // when the thread cannot be started: the caller then does the work itself.
    bool Post(Task task);
    // Runs what was posted before it, then ends the thread; later posts are refused.
    void Stop();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Task> m_tasks; // guarded by m_mutex
    bool m_stopped = false;   // guarded by m_mutex
    std::thread m_thread;     // started under m_mutex; joined by Stop
};

} // namespace Tarvel::Baltaro
