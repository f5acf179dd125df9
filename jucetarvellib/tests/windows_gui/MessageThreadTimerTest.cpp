// The message thread's own timer: it ticks on the message thread while the loop runs, stops and
// starts again, its next tick can be put off, a timer destroyed leaves the loop nothing to call,
// and it adds no descriptor to the loop's poll set (a modal loop run from one descriptor's
// callback would leave JUCE's walk calling into the callbacks it cleared). Calls asked in one
// message run in that message, in order.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "MessageThreadTimer.h"
#include "OnScreenSupport.h"

namespace
{

TEST(MessageThreadTimer, TicksOnTheMessageThreadUntilStoppedAndAgainWhenStarted)
{
    int ticks = 0;
    bool offThread = false;
    Tarvel::MessageThreadTimer timer([&] {
        ++ticks;
        offThread = offThread || !juce::MessageManager::existsAndIsCurrentThread();
    });
    EXPECT_FALSE(timer.IsRunning());
    const std::vector<int> loopDescriptors = juce::LinuxEventLoopInternal::getRegisteredFds();
    timer.Start(5);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(juce::LinuxEventLoopInternal::getRegisteredFds(), loopDescriptors);

    // Stopped: while another timer ticks many of the first one's periods, the first is still.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int stoppedAt = ticks;
    int witness = 0;
    Tarvel::MessageThreadTimer clock([&] { ++witness; });
    clock.Start(2);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= 15; }));
    EXPECT_EQ(ticks, stoppedAt);

    timer.Start(5);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= stoppedAt + 2; }));

    // Stopped while a tick is already on its way to the message thread: it does not run.
    timer.Start(1);
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < due) // the message thread busy while a tick comes due
        std::this_thread::yield();
    timer.Stop();
    const int stoppedAgainAt = ticks;
    const int witnessedBefore = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessedBefore + 5; }));
    EXPECT_EQ(ticks, stoppedAgainAt);

    // Put off: the next tick waits for the later time, and one already on its way is dropped.
    timer.Start(1);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < soon)
        std::this_thread::yield();
    timer.PutOff(60 * 1000);
    const int putOffAt = ticks;
    const int witnessedBeforePutOff = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessedBeforePutOff + 10; }));
    EXPECT_EQ(ticks, putOffAt);
    EXPECT_TRUE(timer.IsRunning());
    timer.Start(1);
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return ticks >= putOffAt + 2; })) << "started again, it ticks";
    timer.Stop();

    // A timer that goes away while due: the loop must not call into it afterwards.
    auto gone = std::make_unique<Tarvel::MessageThreadTimer>([&] { ADD_FAILURE() << "a destroyed timer ticked"; });
    gone->Start(1);
    gone.reset();
    const int witnessed = witness;
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return witness >= witnessed + 10; }));
}

// A post held on the timer's thread (as a loaded machine may hold it, inside JUCE's queue):
// Stop returns only once it is over, so that nothing of the timer's is inside JUCE when a
// program shuts JUCE down after stopping its last timer (which would use its freed queue).
std::atomic<bool> g_postHeld{false};
std::atomic<bool> g_releasePost{false};
std::atomic<bool> g_postOver{false};

// Whether the thread sleeps (in a wait), as /proc says.
bool Sleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

TEST(MessageThreadTimer, StopWaitsForAPostUnderWay)
{
    g_postHeld = false;
    g_releasePost = false;
    g_postOver = false;
    Tarvel::MessageThreadTimer::SetPostHookForTesting([] {
        if (g_postOver)
            return; // the later ticks pass
        g_postHeld = true;
        while (!g_releasePost)
            std::this_thread::yield();
        g_postOver = true;
    });
    Tarvel::MessageThreadTimer timer([] {});
    timer.Start(1);
    const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_postHeld && std::chrono::steady_clock::now() < held)
        std::this_thread::yield();
    ASSERT_TRUE(g_postHeld) << "no tick came due";
    // The post is let go once this thread waits: in Stop, or (Stop not waiting) in the join.
    std::atomic<bool> stopping{false};
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread release([&] {
        while (!stopping || !Sleeping(self))
            std::this_thread::yield();
        g_releasePost = true;
    });
    stopping = true;
    timer.Stop();
    EXPECT_TRUE(g_postOver) << "Stop returned while the timer's thread was still posting";
    release.join();
    Tarvel::MessageThreadTimer::SetPostHookForTesting(nullptr);
}

// A meter step asked by a report, then the frame the step asks for: the calls asked while one of
// them runs come in its message, in the order asked, before what was posted meanwhile, and the
// calls asked after that message are in a message of their own.
TEST(CallInOneMessage, CallsAskedWhileOneRunsComeInItsMessage)
{
    std::vector<std::string> order;
    Tarvel::CallInOneMessage([&] {
        order.push_back("step");
        juce::MessageManager::callAsync([&] { order.push_back("posted meanwhile"); });
        Tarvel::CallInOneMessage([&] {
            order.push_back("frame");
            Tarvel::CallInOneMessage([&] { order.push_back("frame's own call"); });
        });
    });
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"step", "frame", "frame's own call", "posted meanwhile"}));

    order.clear();
    Tarvel::CallInOneMessage([&] { order.push_back("next message"); });
    ASSERT_TRUE(OnScreen::PumpUntil([&] { return order.size() == 1; })) << "a call after the message never ran";
}

} // namespace
