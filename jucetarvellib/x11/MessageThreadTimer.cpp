#include "MessageThreadTimer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/SharedWait.h"

namespace Tarvel
{

// What the timer, its thread and the ticks it posted share. The ticks may reach the message
// thread after the timer is gone: they hold this, and find it ended.
struct MessageThreadTimer::Shared
{
    using Clock = std::chrono::steady_clock;

    explicit Shared(std::function<void()> tick)
        : onTick(std::move(tick))
    {
    }

    // The shared wait's call at the due time: posts the tick, one at a time, and sets the next.
    void OnTime()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (quit || period.count() == 0)
            return;
        const auto now = Clock::now();
        if (now < due)
        {
            // Put off as this call began: the wait sleeps on to the later time.
            Platform::SharedWait::Instance().WakeAt(waitId, due);
            return;
        }
        due += period;
        if (due <= now)
            due = now + period; // ticks missed make one
        Platform::SharedWait::Instance().WakeAt(waitId, due);
        if (tickPosted)
            return;
        tickPosted = true;
        posting = true;
        const uint64_t generation = startGeneration;
        lock.unlock();
        if (void (*const hook)() = postHook.load())
            hook();
        const bool posted = Post(generation);
        lock.lock();
        posting = false;
        changed.notify_all(); // a Stop waits for the post to be over
        if (!posted)
            tickPosted = false;
    }

    bool Post(uint64_t generation)
    {
        return juce::MessageManager::callAsync([self = this->weak.lock(), generation] {
            if (self)
                self->Deliver(generation);
        });
    }

    // Message thread.
    void Deliver(uint64_t generation)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tickPosted = false;
            if (generation != startGeneration || period.count() == 0 || quit)
                return;
        }
        if (onTick)
            onTick();
    }

    const std::function<void()> onTick;
    std::weak_ptr<Shared> weak;
    Platform::SharedWait::Id waitId = 0; // set once, before any start

    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::milliseconds period{0}; // 0 while stopped
    Clock::time_point due;
    uint64_t startGeneration = 0; // a tick posted before the last start or stop is dropped
    bool tickPosted = false;
    // In JUCE's queue, out of the lock: once stopped, the shared wait is in no call of JUCE's
    // for this timer, whose message manager may be shut down as soon as the last timer stopped.
    bool posting = false;
    bool quit = false;
    // Runs on the shared wait's thread just before each post (tests hold a post there).
    static inline std::atomic<void (*)()> postHook{nullptr};
};

MessageThreadTimer::MessageThreadTimer(std::function<void()> onTick)
    : m_shared(std::make_shared<Shared>(std::move(onTick)))
{
    m_shared->weak = m_shared;
    // The shared wait's call ends before the timer does (Remove waits for it).
    m_shared->waitId = Platform::SharedWait::Instance().AddTimer([shared = m_shared.get()] { shared->OnTime(); });
}

MessageThreadTimer::~MessageThreadTimer()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->quit = true;
    }
    Platform::SharedWait::Instance().Remove(m_shared->waitId);
}

void MessageThreadTimer::Start(int periodMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (periodMs <= 0)
        return;
    Shared::Clock::time_point due;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->period = std::chrono::milliseconds(periodMs);
        m_shared->due = Shared::Clock::now() + m_shared->period;
        due = m_shared->due;
        ++m_shared->startGeneration;
    }
    Platform::SharedWait::Instance().WakeAt(m_shared->waitId, due);
    m_running = true;
}

void MessageThreadTimer::PutOff(int delayMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_running || delayMs <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    const auto later = Shared::Clock::now() + std::chrono::milliseconds(delayMs);
    if (m_shared->due < later)
    {
        m_shared->due = later;
        // The wait sleeps on to the later time rather than waking at the earlier one.
        Platform::SharedWait::Instance().WakeAt(m_shared->waitId, later);
    }
    ++m_shared->startGeneration;
}

void MessageThreadTimer::Stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_running)
        return;
    m_running = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->period = std::chrono::milliseconds(0);
        ++m_shared->startGeneration;
    }
    Platform::SharedWait::Instance().WakeAt(m_shared->waitId, Shared::Clock::time_point::max());
    // A post under way ends first: its tick is dropped, and from here on the wait touches
    // nothing of JUCE's for this timer, whose message manager a program ending deletes once its
    // meters stopped.
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return !m_shared->posting; });
}

void MessageThreadTimer::SetPostHookForTesting(void (*hook)())
{
    Shared::postHook = hook;
}

namespace
{

// The calls of CallInOneMessage not run yet, and whether a message for them is in JUCE's queue.
struct OneMessage
{
    std::vector<std::function<void()>> calls;
    size_t next = 0;
    bool posted = false;
};

OneMessage& TheOneMessage()
{
    static OneMessage one;
    return one;
}

void RunOneMessage();

void PostOneMessage()
{
    OneMessage& one = TheOneMessage();
    one.posted = juce::MessageManager::callAsync(RunOneMessage);
    if (!one.posted)
        one.calls.clear(); // no message loop: dropped, as callAsync drops its call
}

void RunOneMessage()
{
    OneMessage& one = TheOneMessage();
    struct Done
    {
        OneMessage& one;
        ~Done()
        {
            one.calls.erase(one.calls.begin(), one.calls.begin() + static_cast<std::ptrdiff_t>(one.next));
            one.next = 0;
            one.posted = false;
            if (!one.calls.empty())
                PostOneMessage();
        }
    } done{one};
    while (one.next < one.calls.size())
    {
        // Moved out first: a call may ask for more, which moves the list.
        const std::function<void()> call = std::move(one.calls[one.next++]);
        if (call)
            call();
    }
}

} // namespace

void CallInOneMessage(std::function<void()> call)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    OneMessage& one = TheOneMessage();
    one.calls.push_back(std::move(call));
    if (!one.posted)
        PostOneMessage();
}

} // namespace Tarvel
