#include "Controller/App/UnitMixWriter.h"

#include <algorithm>
#include <utility>

namespace Tarvel::Baltaro
{

void UnitMixWriter::Queue(const std::string& unit, Write write)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [&](const Job& job) { return job.unit == unit; }),
                     m_jobs.end());
        m_jobs.push_back({unit, std::move(write)});
        if (!m_running)
        {
            // Writes that ran out of jobs take none any more: handed over again.
            m_running = m_worker.Post([this] { Run(); });
            if (!m_running)
                m_jobs.clear(); // no worker to write on: the session is ending
        }
    }
    m_changed.notify_all();
}

void UnitMixWriter::Forget(const std::string& unit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [&](const Job& job) { return job.unit == unit; }),
                 m_jobs.end());
    if (m_writing != unit)
        return;
    m_stopWriting = true;
    m_changed.wait(lock, [&] { return m_writing != unit; });
}

void UnitMixWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_stopWriting = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_running; });
}

size_t UnitMixWriter::Pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size() + (m_writing.empty() ? 0 : 1);
}

void UnitMixWriter::Run()
{
    for (;;)
    {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Nothing left to write: the next write queued hands the writes over again. Told
            // under the lock: the writer may go as soon as a stop sees this.
            if (m_stopped || m_jobs.empty())
            {
                m_running = false;
                m_changed.notify_all();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_writing = job.unit;
            m_stopWriting = false;
        }
        job.write([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_stopWriting;
        });
        // What the write held (the unit, its values) goes before the unit counts as written.
        job.write = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_writing.clear();
        }
        m_changed.notify_all();
    }
}

} // namespace Tarvel::Baltaro
