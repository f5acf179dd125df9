#include "DriverFixture.h"

#include <CLog.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

// Records what the poll thread hands out. Optionally runs a hook inside the call.
class RecordingListener : public AudioInterface::Listener
{
public:
    struct Block
    {
        UniqueDeviceIdentifier device;
        uint8_t entity;
        uint16_t wValue;
        std::vector<uint8_t> data;
    };

    void OnControlValueChanged(uint8_t /*iface*/, uint8_t entity, uint16_t control, uint8_t channel,
                               int32_t value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        controls.push_back({entity, control, channel, value});
    }
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string> clocks) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        clockLists.push_back(std::move(clocks));
    }
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t index) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        currentClocks.push_back(index);
    }
    void OnSampleRateChanged(uint8_t, uint8_t, uint32_t rate) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        rates.push_back(rate);
    }
    void OnAsioInfoChanged(uint8_t unit, uint8_t kind, uint32_t value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        asio.push_back({unit, kind, value});
    }
    void OnMemoryBlockChanged(const UniqueDeviceIdentifier& device, uint8_t, uint8_t entity, uint16_t wValue,
                              const std::vector<uint8_t>& data) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            blocks.push_back({device, entity, wValue, data});
        }
        if (onBlock)
            onBlock();
    }

    size_t BlockCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.size();
    }

    std::mutex mutex;
    std::vector<std::vector<int32_t>> controls;
    std::vector<std::vector<std::string>> clockLists;
    std::vector<uint8_t> currentClocks;
    std::vector<uint32_t> rates;
    std::vector<std::vector<uint32_t>> asio;
    std::vector<Block> blocks;
    std::function<void()> onBlock;
};

template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace

class PollThread : public DriverFixture
{
protected:
    // Each tick that held the watch mutex ends with one notification read, so the
    // fake's count of those reads is the number of ticks that ran.
    uint32_t Ticks()
    {
        std::lock_guard<std::mutex> lock(fake.mutex);
        return fake.notificationReads;
    }
};

TEST_F(PollThread, ItemsAreReadInTickZeroAndThenEveryNTicks)
{
    // Tag every memory read with the tick it happened in.
    std::vector<uint32_t> readTicks;
    fake.inHandler = [&](const FakeRequest&, uint8_t* buffer, uint32_t length, uint32_t& transferred) {
        readTicks.push_back(fake.notificationReads); // read under the poll thread only
        std::fill_n(buffer, length, 0xAB);
        transferred = length;
        return 0u;
    };
    fake.currentClock = MakeClock(1, 1, true, 48000, u"X");
    RecordingListener listener;
    audio->AddListener(&listener);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 4);
    audio->WatchSampleRate(0, 40, 1);
    audio->StartPolling();
    EXPECT_TRUE(audio->IsPolling());
    ASSERT_TRUE(WaitFor([&] { return Ticks() >= 10; }));
    audio->StopPolling();
    EXPECT_FALSE(audio->IsPolling());

    const uint32_t ticks = Ticks();
    ASSERT_FALSE(readTicks.empty());
    for (size_t i = 0; i < readTicks.size(); ++i)
        EXPECT_EQ(readTicks[i], 4 * i) << "memory read " << i;
    // The stop may cut the last tick short after its first item.
    EXPECT_LE(readTicks.size(), (ticks + 3) / 4);
    EXPECT_GE(readTicks.size() + 1, (ticks + 3) / 4);
    EXPECT_LE(listener.rates.size(), ticks) << "every-N 1 reads in every tick";
    EXPECT_GE(listener.rates.size() + 1, ticks) << "every-N 1 reads in every tick";
    EXPECT_EQ(listener.rates.front(), 48000u);

    ASSERT_FALSE(listener.blocks.empty());
    EXPECT_EQ(listener.blocks[0].device.uid, record.identifier.uid);
    EXPECT_EQ(listener.blocks[0].entity, 10);
    EXPECT_EQ(listener.blocks[0].wValue, 0x0100);
    EXPECT_EQ(listener.blocks[0].data, std::vector<uint8_t>(4, 0xAB));

    // The memory read is a class IN MEM request with the key's wValue and length.
    const FakeRequest read = fake.Requests().at(0);
    EXPECT_EQ(read.function, "Get");
    EXPECT_EQ(read.request, 3);
    EXPECT_EQ(read.selector, 0x01);
    EXPECT_EQ(read.channel, 0x00);
    EXPECT_EQ(read.length, 4u);
    audio->RemoveListener(&listener);
}

TEST_F(PollThread, FailedAndShortReadsTellNobody)
{
    int calls = 0;
    fake.inHandler = [&](const FakeRequest&, uint8_t* /*buffer*/, uint32_t length, uint32_t& transferred) {
        ++calls;
        transferred = calls == 1 ? 0 : (calls == 2 ? length - 1 : length);
        return calls == 1 ? 0xEE000001u : 0u;
    };
    RecordingListener listener;
    audio->AddListener(&listener);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 1);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return listener.BlockCount() >= 1; }));
    audio->StopPolling();
    EXPECT_GE(calls, 3) << "the item stays watched after failures";
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.blocks[0].data.size(), 4u);
}

TEST_F(PollThread, NotificationsReachListeners)
{
    fake.notifications = {
        {0, 3, {10, 1, 0x00, 0xFF}, 4},  // volume of entity 10 channel 1: -256
        {0, 4, {11, 2, 1}, 3},           // mute of entity 11 channel 2
        {0, 3, {12, 0, 0x10}, 3},        // volume payload too short: ignored
        {0xEE000001u, 4, {13, 0, 1}, 3}, // failed read: ignored
        {0, 9, {1, 2, 3, 4}, 4},         // unknown kind
    };
    RecordingListener listener;
    audio->AddListener(&listener);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return Ticks() >= 6; }));
    audio->StopPolling();
    EXPECT_EQ(listener.controls, (std::vector<std::vector<int32_t>>{{10, 0x0202, 1, -256}, {11, 0x0101, 2, 1}}));
}

// A slow unit's transfer holds up neither a watch added nor a listener removed meanwhile
// (the application's threads do both when they switch units), and the watch added is polled
// on a later tick.
TEST_F(PollThread, WatchesAndListenersChangeWithoutWaitingForATransfer)
{
    std::atomic<bool> inRead{false};
    std::atomic<bool> readDone{false};
    fake.inHandler = [&](const FakeRequest&, uint8_t* /*buffer*/, uint32_t length, uint32_t& transferred) {
        if (!readDone)
        {
            inRead = true;
            std::this_thread::sleep_for(1500ms);
            readDone = true;
        }
        transferred = length;
        return 0u;
    };
    fake.currentClock = MakeClock(1, 1, true, 44100, u"X");
    RecordingListener listener;
    RecordingListener leaving;
    audio->AddListener(&listener);
    audio->AddListener(&leaving);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 1000);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return inRead.load(); }, 10s));
    audio->WatchSampleRate(0, 40, 1);
    audio->RemoveListener(&leaving);
    EXPECT_FALSE(readDone) << "the watch map or the listeners waited for the transfer";
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(listener.mutex);
            return !listener.rates.empty();
        },
        10s));
    audio->StopPolling();
    std::lock_guard<std::mutex> lock(leaving.mutex);
    EXPECT_TRUE(leaving.rates.empty()) << "a listener that left was told";
}

TEST_F(PollThread, RemovedListenerIsNotCalledAgain)
{
    fake.inReply = {1, 2, 3, 4};
    RecordingListener kept;
    RecordingListener removed;
    audio->AddListener(&removed);
    audio->AddListener(&kept);
    audio->AddListener(&removed);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 1);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return removed.BlockCount() >= 2; }));
    audio->RemoveListener(&removed);
    const size_t before = removed.BlockCount();
    const size_t keptBefore = kept.BlockCount();
    ASSERT_TRUE(WaitFor([&] { return kept.BlockCount() >= keptBefore + 3; }));
    audio->StopPolling();
    EXPECT_EQ(removed.BlockCount(), before);
}

TEST_F(PollThread, ListenerStoppingThePollDoesNotDeadlock)
{
    struct Capture : CLog::Output
    {
        std::mutex mutex;
        std::vector<std::string> lines;
        void WriteLine(const std::string& line) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }
    } capture;
    CLog* log = CLog::GetInstance();
    log->SetConsoleLoggingForTesting(true);
    log->SetColoursForTesting(false);
    log->SetOutput(&capture);

    fake.inReply = {1, 2, 3, 4};
    RecordingListener listener;
    listener.onBlock = [&] { audio->StopPolling(); };
    audio->AddListener(&listener);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 1);
    audio->WatchMemoryBlock(0, 11, 0x0100, 4, 1);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return listener.BlockCount() >= 1; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(listener.BlockCount(), 1u) << "the rest of the tick and later ticks read nothing";
    EXPECT_FALSE(audio->IsPolling());

    // A stop from another thread joins the finished thread; a new start polls again.
    audio->StopPolling();
    audio->StopPolling();
    listener.onBlock = nullptr;
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return listener.BlockCount() >= 3; }));
    audio->StopPolling();

    log->SetOutput(nullptr);
    log->SetConsoleLoggingForTesting(false);
    std::lock_guard<std::mutex> lock(capture.mutex);
    ASSERT_FALSE(capture.lines.empty());
    EXPECT_NE(capture.lines[0].find("Cannot close Poll Thread. Error occured. "), std::string::npos);
}

TEST_F(PollThread, StartingTwiceLeavesOneThread)
{
    audio->StartPolling();
    audio->StartPolling();
    std::this_thread::sleep_for(500ms);
    audio->StopPolling();
    const uint32_t ticks = Ticks();
    EXPECT_GE(ticks, 3u);
    EXPECT_LE(ticks, 12u) << "two threads would tick twice as often";
    audio->ClearWatches();
    EXPECT_TRUE(audio->GetWatches().empty());
}

// The hot-plug thread drops the unit while the poll thread is inside a slow read: the
// interface closes and goes away only after the tick is over.
TEST_F(PollThread, UnplugDuringATick)
{
    std::atomic<bool> inRead{false};
    std::atomic<int> reads{0};
    fake.inHandler = [&](const FakeRequest& r, uint8_t* /*buffer*/, uint32_t length, uint32_t& transferred) {
        ++reads;
        inRead = true;
        std::this_thread::sleep_for(100ms);
        transferred = length;
        return r.handle == 0 ? TSTATUS_NO_DEVICES : 0u;
    };
    RecordingListener listener;
    audio->AddListener(&listener);
    audio->WatchMemoryBlock(0, 10, 0x0100, 4, 1);
    audio->WatchSampleRate(0, 40, 1);
    audio->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return inRead.load(); }));

    std::thread hotplug([&] {
        audio->Close();
        audio.reset();
    });
    hotplug.join();
    EXPECT_EQ(record.handle.load(), 0u);
    const int after = reads.load();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(reads.load(), after) << "nothing runs after the interface is gone";
}

// A listener lets go of the last owner of the interface from inside its call: the poll
// thread keeps the interface for the rest of the tick, the interface goes at its end on
// that thread, and the thread ends without touching it again (ASan sees any use after).
TEST_F(PollThread, LastOwnerLetGoFromInsideAListenerCall)
{
    fake.inReply = {1, 2, 3, 4};
    RecordingListener listener;
    std::shared_ptr<TUSBAudioInterface> owner(audio.release());
    const std::weak_ptr<TUSBAudioInterface> watched = owner;
    std::atomic<bool> released{false};
    listener.onBlock = [&] {
        if (!released.exchange(true))
            owner.reset();
    };
    owner->AddListener(&listener);
    owner->WatchMemoryBlock(0, 10, 0x0100, 4, 1);
    owner->WatchMemoryBlock(0, 11, 0x0100, 4, 1);
    owner->StartPolling();
    ASSERT_TRUE(WaitFor([&] { return watched.expired(); }));
    // Both watches of that tick were still read: the interface outlived the listener call.
    EXPECT_EQ(listener.BlockCount(), 2u);
    const uint32_t ticks = Ticks();
    std::this_thread::sleep_for(3 * std::chrono::milliseconds(AudioInterface::kTickPeriodMs));
    EXPECT_EQ(Ticks(), ticks) << "the thread went on polling a destroyed interface";
}
