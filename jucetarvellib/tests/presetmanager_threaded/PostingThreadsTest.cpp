// Notifications posted from several threads while listeners come and go, and a manager
// destroyed with notifications still queued.
#include <gtest/gtest.h>

#include "PresetManagerTestSupport.h"
#include "MessagePump.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace PresetManagerTest;
using namespace std::chrono_literals;

// Four threads post 200 notifications each, 800 in total, while the message thread adds and
// removes a second listener. The steady listener must receive exactly 800, so a lost or doubled
// delivery shows.
TEST(PresetManagerThreads, FourPostingThreadsWhileListenersChange)
{
    Manager manager;
    Recorder steady;
    manager.AddListener(&steady);
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&manager] {
            for (int i = 0; i < kPerThread; ++i)
                manager.PostNotification(IPresetManager::kCurrentPresetChanged);
        });
    // Listeners change on the message thread while the messages arrive.
    for (int round = 0; round < 50; ++round)
    {
        // The passing listener lives for one round, so it has to be removed before the closing
        // brace destroys it.
        Recorder passing;
        manager.AddListener(&passing);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        manager.RemoveListener(&passing);
    }
    // Joining first means that nothing more is posted while the rest of the queue is pumped.
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return steady.events.size() == 4 * kPerThread; }, 20s));
    manager.RemoveListener(&steady);
}

TEST(PresetManagerThreads, QueuedNotificationsOfADestroyedManagerAreDropped)
{
    Recorder recorder;
    {
        Manager manager;
        manager.AddListener(&recorder);
        // The thread is joined at once and no message loop runs in between, so the 100
        // notifications are still queued when the manager goes out of scope.
        std::thread([&manager] {
            for (int i = 0; i < 100; ++i)
                manager.PostNotification(IPresetManager::kCurrentPresetChanged);
        }).join();
    }
    TestSupport::PumpMessagesFor(200ms);
    EXPECT_TRUE(recorder.events.empty());
}
