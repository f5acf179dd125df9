#include "FwUpdate/Progression.h"

#include "CLog.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Tarvel::FwUpdate
{

namespace
{

const char* const UpdateCategory = "usb.update";
const char* const ProgressionCategory = "usb.update.progression";

// The stream's default float form, whatever the global locale says.
std::string Number(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

const std::string& UpdateStatusText(int32_t status)
{
    static const std::array<std::string, kUpdateStatusCount> texts = {
        "Checking", "Uploading", "Installing", "Installing without details", "Done", "Unknown status",
    };
    return texts.at(static_cast<size_t>(status < 0 ? kUpdateStatusCount : status));
}

const std::string& UpdateStatusText(UpdateStatus status)
{
    return UpdateStatusText(static_cast<int32_t>(status));
}

Progression& Progression::Instance()
{
    static Progression instance;
    return instance;
}

void Progression::SetOutputMode(int32_t mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputMode = mode;
}

void Progression::Print()
{
    std::string status;
    std::string progress;
    int32_t mode = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = UpdateStatusText(m_status);
        progress = Number(m_progress);
        mode = m_outputMode;
    }
    if (mode == 1)
        std::cout << "Status: " << status << ", Progression:" << progress << std::endl;
    else
        TLOG(ProgressionCategory, CLog::Notice, "Status: " << status << ", Progression: " << progress);
}

void Progression::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_currentIndex = 0;
    m_status = UpdateStatus::Unknown;
    m_progress = 0.0f;
    m_totalWeight = 0;
    m_weightBefore = 0;
    m_overall = 0.0f;
}

void Progression::AddEntry(const ProgressEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
    m_totalWeight += entry.weight;
    // Images under 1 kB weigh 0: a first such entry leaves the total at 0.
    const uint64_t share = m_totalWeight == 0 ? 0 : entry.weight * 100 / m_totalWeight;
    TLOG(UpdateCategory, CLog::Notice,
         "Package #" << m_entries.size() << ", name:" << entry.name << ", weight:" << share
                     << ", check:" << Number(entry.check * 100) << "%, upload:" << Number(entry.upload * 100)
                     << "%, install:" << Number(entry.install * 100) << "%");
}

void Progression::SetCurrentEntry(uint64_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_entries.size())
    {
        TLOG(UpdateCategory, CLog::Error,
             "Package #" << index + 1 << " does not exist, there are " << m_entries.size() << " packages");
        return;
    }
    TLOG(UpdateCategory, CLog::Notice,
         "Package #" << index + 1 << "/" << m_entries.size() << " : " << m_entries[index].name);
    m_currentIndex = index;
    uint64_t before = 0;
    for (uint64_t i = 0; i < index; ++i)
        before += m_entries[i].weight;
    m_weightBefore = before;
}

void Progression::SetStatus(UpdateStatus status, float progress)
{
    Notice notice{};
    std::vector<ProgressListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (status == m_status && progress == m_progress)
            return;
        m_status = status;
        m_progress = progress;
        if (m_totalWeight == 0 || m_currentIndex >= m_entries.size())
            return;
        TLOG(ProgressionCategory, CLog::Notice,
             "Status: " << UpdateStatusText(status) << ", Progression: " << Number(progress * 100) << "%");
        notice = RecomputeLocked();
        listeners = m_listeners;
    }
    for (ProgressListener* listener : listeners)
        listener->OnProgress(notice.status, notice.index, notice.entry, notice.count, notice.progress, notice.overall);
}

void Progression::ClearStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = UpdateStatus::Unknown;
    m_progress = 0.0f;
}

Progression::Notice Progression::RecomputeLocked()
{
    const ProgressEntry& entry = m_entries[m_currentIndex];
    const float w = static_cast<float>(entry.weight);
    const float before = static_cast<float>(m_weightBefore);
    const float total = static_cast<float>(m_totalWeight);
    const float p = m_progress;
    switch (m_status)
    {
    case UpdateStatus::Checking:
        m_overall = (w * p * entry.check + before) / total;
        break;
    case UpdateStatus::Uploading:
        m_overall = (w * entry.check + before + w * p * entry.upload) / total;
        break;
    case UpdateStatus::Installing:
    case UpdateStatus::InstallingWithoutDetails:
        m_overall = ((entry.upload + entry.check) * w + before + w * p * entry.install) / total;
        break;
    case UpdateStatus::Done:
        m_overall = (w + before) / total;
        break;
    case UpdateStatus::Unknown:
        break;
    }
    return Notice{static_cast<int32_t>(m_status), m_currentIndex, entry, m_entries.size(), m_progress, m_overall};
}

float Progression::ComputeProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_currentIndex >= m_entries.size())
        return 2.0f;
    const ProgressEntry& entry = m_entries[m_currentIndex];
    switch (m_status)
    {
    case UpdateStatus::Uploading:
        return entry.upload * m_progress;
    case UpdateStatus::Installing:
        return entry.install * m_progress + entry.upload;
    case UpdateStatus::Done:
        return 1.0f;
    default:
        return 2.0f;
    }
}

void Progression::AddListener(ProgressListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Progression::RemoveListener(ProgressListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

UpdateStatus Progression::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

float Progression::GetProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

float Progression::GetOverall() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overall;
}

uint64_t Progression::GetCurrentIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentIndex;
}

uint64_t Progression::GetEntryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

uint64_t Progression::GetTotalWeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_totalWeight;
}

} // namespace Tarvel::FwUpdate
