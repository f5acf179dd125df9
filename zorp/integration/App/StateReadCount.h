// Counts the unit's state reads that a change took to reach the controller's host: "within
// N periods" as a number of polls, which a loaded machine cannot stretch as it stretches
// milliseconds.
#pragma once

#include <qcsim_control.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

namespace AppTest
{

class StateReadCount
{
public:
    // Clears the request log and waits for the first report of id from now on.
    void Arm(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qcsim_log_clear();
        m_id = id;
        m_logCountAtReport.reset();
    }

    // From the host, on the reporting thread: marks the log where the first report of the
    // armed id came. The read that found the change is logged by then.
    void OnReport(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_id && *m_id == id && !m_logCountAtReport)
            m_logCountAtReport = qcsim_log_count();
    }

    // Reads of the entity's memory logged between Arm and the report; none without a report.
    std::optional<uint32_t> ReadsOf(uint8_t entity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_logCountAtReport)
            return std::nullopt;
        uint32_t reads = 0;
        for (uint32_t i = 0; i < *m_logCountAtReport; ++i)
        {
            qcsim_log_entry entry{};
            if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK &&
                std::strcmp(entry.call, "AudioControlRequestGet") == 0 && (entry.w_index >> 8) == entity)
                ++reads;
        }
        return reads;
    }

private:
    std::mutex m_mutex;
    std::optional<uint32_t> m_id;
    std::optional<uint32_t> m_logCountAtReport;
};

} // namespace AppTest
