#pragma once

// Helpers of the device-manager and hot-plug tests: a log capture and a recorder of
// events that other threads deliver.

#include "DeviceIdentifier.h"

#include <CLog.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Polls `predicate` until it holds; false when the time runs out first.
template <typename Predicate>
bool WaitUntil(Predicate&& predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Captures log lines of the given categories at info level and up for its lifetime.
class ManagerLogCapture : public CLog::Output
{
public:
    explicit ManagerLogCapture(std::vector<std::string> categories)
    {
        CLog* log = CLog::GetInstance();
        for (const std::string& category : categories)
            log->SetCategoryLevel(category, CLog::Info);
        log->SetColoursForTesting(false);
        log->SetOutput(this);
        log->SetConsoleLoggingForTesting(true);
    }
    ~ManagerLogCapture() override
    {
        CLog* log = CLog::GetInstance();
        log->SetConsoleLoggingForTesting(false);
        log->SetOutput(nullptr);
    }

    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }

    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const std::string& line : m_lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

struct RecordedEvent
{
    Tarvel::USB::UniqueDeviceIdentifier device;
    bool plugged = false;
};

// Events as a listener receives them, on whatever thread delivers them.
class EventRecorder
{
public:
    void Record(const Tarvel::USB::UniqueDeviceIdentifier& device, bool plugged)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({device, plugged});
        }
        m_condition.notify_all();
    }

    // True when at least `count` events arrived within the time.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }

    std::vector<RecordedEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<RecordedEvent> m_events;
};
