#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tarvel::JuceTarvelLib::Performance
{

class IPerformanceManager
{
public:
    virtual ~IPerformanceManager() = default;
    virtual void Update() = 0;
    virtual void Report() = 0;
};

// Lets each registered performance manager update itself about every millisecond and
// asks for a report once per period. The loop only try-locks the list, so a thread
// that changes the list is never held up for more than one pass.
class PerformanceManagersThread : public juce::Thread
{
public:
    PerformanceManagersThread();
    ~PerformanceManagersThread() override;

    void run() override;

    void AddManager(IPerformanceManager* manager);
    void RemoveManager(IPerformanceManager* manager);
    void SetReportPeriodMs(int64_t periodMs);
    bool IsLoopRunning() const { return m_running.load() != 0; }

private:
    std::atomic<int32_t> m_running{0};
    std::mutex m_mutex;
    std::vector<IPerformanceManager*> m_managers;
    int64_t m_reportPeriodMs = 0;
    int64_t m_nextReportTimeNs = 0;
};

} // namespace Tarvel::JuceTarvelLib::Performance
