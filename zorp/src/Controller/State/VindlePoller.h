#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include <juce_events/juce_events.h>

namespace Tarvel::Baltaro
{

// Runs registered functions by period on the JUCE message thread. The timer id of a
// registration is its period, so functions of equal period share one timer and run in the
// order they were added.
//
// Threads: AddTask from any thread; the functions run on the message thread under the
// poller's mutex. The destructor waits for a running callback, then no function runs again.
class VindlePoller : public juce::MultiTimer
{
public:
    VindlePoller() = default;
    ~VindlePoller() override;

    VindlePoller(const VindlePoller&) = delete;
    VindlePoller& operator=(const VindlePoller&) = delete;

    void AddTask(int periodMs, std::function<void()> function);
    void timerCallback(int timerId) override;

private:
    std::mutex m_mutex;
    std::multimap<int, std::function<void()>> m_tasks; // guarded by m_mutex
    std::atomic<bool> m_stopping{false};
};

} // namespace Tarvel::Baltaro
