#include "Controller/App/UnitMixWriter.h"

#include "WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace Tarvel::Baltaro
{
namespace
{

bool MixWriterWaitUntil(const std::function<bool()>& condition)
{
    return TestSupport::WaitUntil(condition, std::chrono::seconds(30));
}

// The writes run on the session's worker: a write queued after the others were made starts no
// thread, and every write is made, in order.
TEST(UnitMixWriterTest, WritesAfterTheFirstStartNoThreadAndAreAllMade)
{
    SessionWorker worker;
    UnitMixWriter writer(worker);
    std::vector<std::string> written; // read once the writes are made
    std::vector<pid_t> writers;
    const auto recording = [&](const std::string& unit) {
        return [&written, &writers, unit](const std::function<bool()>&) {
            written.push_back(unit);
            writers.push_back(::gettid()); // the kernel's ids are not given again soon
        };
    };
    // A thread made and ended first: a sanitizer's runtime starts its own thread with the
    // process's first one, which would otherwise count as the one under test.
    std::thread([] {}).join();
    std::optional<size_t> threads;
    for (const std::vector<std::string>& round : {std::vector<std::string>{"QL1-a", "QL2-b"}, {"QL1-c"}, {"QL2-d"}})
    {
        for (const std::string& unit : round)
            writer.Queue(unit, recording(unit));
        ASSERT_TRUE(MixWriterWaitUntil([&] { return writer.Pending() == 0; }));
        if (!threads)
            threads = TestSupport::ThreadsOfThisProcess();
        EXPECT_EQ(TestSupport::ThreadsOfThisProcess(), *threads);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"QL1-a", "QL2-b", "QL1-c", "QL2-d"}));
    ASSERT_EQ(writers.size(), 4u);
    EXPECT_EQ(std::count(writers.begin(), writers.end(), writers.front()), 4) << "a write started a thread";
}

TEST(UnitMixWriterTest, AStopWhileAWriteIsMadeEndsItAndDropsWhatIsQueued)
{
    SessionWorker worker;
    UnitMixWriter writer(worker);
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
