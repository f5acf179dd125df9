// The opening of a unit, driven through a host of its own: an opening overtaken while its
// first read ran ends nothing of the one that took its place, and one whose end reaches the
// message thread after the shutdown began ends nothing at all.
#include "Controller/App/UnitOpeningFlow.h"

#include "DevicelessStateController.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace Tarvel::Baltaro
{
namespace
{

// Generous: the reads only have to get to their next step.
constexpr std::chrono::seconds kBound{30};
constexpr uint16_t kFirmwareWord = 0x0123;

// A unit whose first read lasts until the test ends it.
class SlowReadController : public StateTest::DevicelessStateController
{
public:
    SlowReadController()
        : DevicelessStateController(nullptr, nullptr)
    {
    }

    void ReadAll() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        readBy = ::gettid();
        m_reading = true;
        m_changed.notify_all();
        // Bounded, so that a test that failed before EndRead still ends.
        m_changed.wait_for(lock, kBound, [this] { return m_released; });
    }
    bool SetStateParam(uint32_t, float, const std::string&) override { return false; }
    // The thread that read it (the kernel's ids are not given again soon).
    std::atomic<pid_t> readBy{0};
    bool SetInitialized() override
    {
        started = true;
        return true;
    }

    // False when the read did not begin within the bound.
    bool WaitUntilReading()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_reading; });
    }
    void EndRead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    bool started = false; // message thread

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = false;
    bool m_released = false;
};

// The test's thread is the message thread: what the reads post runs when the test
// runs it.
class OpeningHost : public IUnitOpeningHost
{
public:
    std::optional<uint16_t> ReadCurrentFirmwareWord() override { return kFirmwareWord; }
    void CallInGuiThread(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.push_back(std::move(fn));
        }
        m_changed.notify_all();
    }
    bool IsShutDown() const override { return shutDown; }
    std::shared_ptr<IDeviceStateController> GetStateController() const override { return open; }
    void WriteShownMix(const std::shared_ptr<IDeviceStateController>& controller) override
    {
        mixesWritten.push_back(controller);
    }
    void ShowFirmwareVersion(std::optional<uint16_t> word) override { shownFirmware = word; }
    void AnswerSwitchesAwaitingOpen() override { ++switchAnswers; }

    // Runs what has been posted, once something has (false: nothing came within the bound).
    bool RunPosted()
    {
        std::vector<std::function<void()>> posted;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_changed.wait_for(lock, kBound, [this] { return !m_posted.empty(); }))
                return false;
            posted.swap(m_posted);
        }
        for (const std::function<void()>& fn : posted)
            fn();
        return true;
    }

    std::shared_ptr<IDeviceStateController> open; // the unit's controller now
    bool shutDown = false;
    std::vector<std::shared_ptr<IDeviceStateController>> mixesWritten;
    std::optional<uint16_t> shownFirmware;
    int switchAnswers = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_posted;
};

TEST(UnitOpeningFlow, AnOpeningOvertakenDuringItsReadEndsNothingOfTheNextOne)
{
    juce::MessageManager::getInstance();
    OpeningHost host;
    const auto first = std::make_shared<SlowReadController>();
    const auto second = std::make_shared<SlowReadController>();
    SessionWorker worker;
    UnitOpeningFlow flow(host, worker);
    // Whatever fails, the reads end before the flow waits for them.
    const std::shared_ptr<void> endReads(nullptr, [&](void*) {
        first->EndRead();
        second->EndRead();
    });

    host.open = first;
    flow.QueueOpening(first);
    ASSERT_TRUE(first->WaitUntilReading());
    // Another opening comes while the first read runs (the unit chosen again, or another).
    host.open = second;
    flow.QueueOpening(second);
    first->EndRead();
    // The first read's end is posted before the reads go on to the second one.
    ASSERT_TRUE(second->WaitUntilReading());
    ASSERT_TRUE(host.RunPosted());
    EXPECT_TRUE(flow.IsOpeningInProgress());
    EXPECT_EQ(host.switchAnswers, 0);
    EXPECT_TRUE(host.mixesWritten.empty());
    EXPECT_FALSE(host.shownFirmware.has_value());
    EXPECT_FALSE(first->started);
    EXPECT_FALSE(second->started);

    second->EndRead();
    ASSERT_TRUE(host.RunPosted());
    EXPECT_FALSE(flow.IsOpeningInProgress());
    EXPECT_TRUE(second->started);
    EXPECT_FALSE(first->started);
    ASSERT_EQ(host.mixesWritten.size(), 1u);
    EXPECT_EQ(host.mixesWritten.front(), second);
    EXPECT_EQ(host.shownFirmware, std::optional<uint16_t>(kFirmwareWord));
    EXPECT_EQ(host.switchAnswers, 1);
    flow.StopOpeningThread();
}

// Every opening reads on the session's worker: the openings after the first start no thread,
// and none ends between them (a thread a switch started left its memory behind).
TEST(UnitOpeningFlow, OpeningsAfterTheFirstStartNoThread)
{
    juce::MessageManager::getInstance();
    OpeningHost host;
    SessionWorker worker;
    UnitOpeningFlow flow(host, worker);
    std::optional<pid_t> reader;
    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE(opening);
        const auto unit = std::make_shared<SlowReadController>();
        const std::shared_ptr<void> endRead(nullptr, [&](void*) { unit->EndRead(); });
        host.open = unit;
        flow.QueueOpening(unit);
        ASSERT_TRUE(unit->WaitUntilReading());
        // Each unit has threads of its own: the reader tells the worker's.
        if (!reader)
            reader = unit->readBy.load();
        EXPECT_EQ(unit->readBy.load(), *reader) << "a thread was started for this opening";
        unit->EndRead();
        ASSERT_TRUE(host.RunPosted());
        EXPECT_TRUE(unit->started);
    }
    flow.StopOpeningThread();
}

TEST(UnitOpeningFlow, AnOpeningThatEndsAfterTheShutdownBeganStartsNothing)
{
    juce::MessageManager::getInstance();
    OpeningHost host;
    const auto unit = std::make_shared<SlowReadController>();
    SessionWorker worker;
    UnitOpeningFlow flow(host, worker);
    const std::shared_ptr<void> endRead(nullptr, [&](void*) { unit->EndRead(); });

    host.open = unit;
    flow.QueueOpening(unit);
    ASSERT_TRUE(unit->WaitUntilReading());
    unit->EndRead();
    // The read's end is on its way to the message thread when the shutdown begins.
    host.shutDown = true;
    ASSERT_TRUE(host.RunPosted());
    EXPECT_FALSE(unit->started);
    EXPECT_TRUE(host.mixesWritten.empty());
    EXPECT_FALSE(host.shownFirmware.has_value());
    EXPECT_EQ(host.switchAnswers, 0);
    flow.StopOpeningThread();
}

} // namespace
} // namespace Tarvel::Baltaro
