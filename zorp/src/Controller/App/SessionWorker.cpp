// The unit session's long-lived worker thread.
#include "Controller/App/SessionWorker.h"

#include <system_error>
#include <utility>

#include "CLog.h"
#include "Controller/App/GuardedCall.h"

namespace Tarvel::Baltaro
{

SessionWorker::~SessionWorker()
{
    // Does nothing more after an earlier Stop: the handle was moved out then, so there is nothing
    // left to join.
    Stop();
}

bool SessionWorker::Post(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return false;
        if (!m_thread.joinable())
        {
            try
            {
                // The new thread blocks on m_mutex in Run until this call has queued the task.
                m_thread = std::thread([this] { Run(); });
            }
            catch (const std::system_error& error)
            {
                TLOG("usb", CLog::Warning, "The unit session has no worker thread: " << error.what());
                // m_thread stays unjoinable, so the next Post tries to start it again.
                return false;
            }
        }
        m_tasks.push_back(std::move(task));
    }
    m_posted.notify_one();
    return true;
}

void SessionWorker::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        // Taken out under the lock but joined outside it, since Run needs m_mutex to drain the
        // queue.
        thread = std::move(m_thread);
    }
    m_posted.notify_one();
    if (thread.joinable())
        thread.join();
}

void SessionWorker::Run()
{
    for (;;)
    {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_posted.wait(lock, [this] { return m_stopped || !m_tasks.empty(); });
            // With two tasks queued at Stop, two passes run them and the third returns here.
            if (m_tasks.empty())
                return; // stopped, and everything posted before has run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Called without the lock, so a task may itself Post.
        RunGuarded(task, "Failure in the unit session's worker");
    }
}

} // namespace Tarvel::Baltaro
