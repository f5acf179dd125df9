#include "Controller/App/UnitMixWriter.h"

#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Tarvel::Baltaro
{
namespace
{

size_t ThreadsOfThisProcess()
{
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

bool MixWriterWaitUntil(const std::function<bool()>& condition)
{
    return TestSupport::WaitUntil(condition, std::chrono::seconds(30));
}

TEST(UnitMixWriterTest, TheThreadEndsWhenNothingIsLeftAndAWriteAfterThatIsStillMade)
{
    UnitMixWriter writer;
    std::vector<std::string> written; // read once the writes are made
    const auto recording = [&](const std::string& unit) {
        return [&written, unit](const std::function<bool()>&) { written.push_back(unit); };
    };
    // A thread made and ended first: a sanitizer's runtime starts its own thread with the
    // process's first one, which would otherwise count as the one under test.
    std::thread([] {}).join();
    const size_t threads = ThreadsOfThisProcess();
    for (const std::vector<std::string>& round : {std::vector<std::string>{"QL1-a", "QL2-b"}, {"QL1-c"}})
    {
        for (const std::string& unit : round)
            writer.Queue(unit, recording(unit));
        ASSERT_TRUE(MixWriterWaitUntil([&] { return writer.Pending() == 0; }));
        EXPECT_TRUE(MixWriterWaitUntil([&] { return ThreadsOfThisProcess() <= threads; }));
    }
    EXPECT_EQ(written, (std::vector<std::string>{"QL1-a", "QL2-b", "QL1-c"}));
}

TEST(UnitMixWriterTest, AStopWhileAWriteIsMadeEndsItAndDropsWhatIsQueued)
{
    UnitMixWriter writer;
    std::atomic<bool> writing{false};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> laterWritten{false};
    writer.Queue("QL1-a", [&](const std::function<bool()>& stopped) {
        writing = true;
        while (!stopped())
            std::this_thread::yield();
        sawStop = true;
    });
    writer.Queue("QL2-b", [&](const std::function<bool()>&) { laterWritten = true; });
    ASSERT_TRUE(MixWriterWaitUntil([&] { return writing.load(); }));
    writer.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(laterWritten);
    EXPECT_EQ(writer.Pending(), 0u);
    // Nothing is written after a stop.
    writer.Queue("QL1-c", [&](const std::function<bool()>&) { laterWritten = true; });
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_FALSE(laterWritten);
}

} // namespace
} // namespace Tarvel::Baltaro
