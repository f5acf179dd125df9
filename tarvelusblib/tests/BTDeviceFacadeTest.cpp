// The device facade over the fake driver table: the closure call and its failure
// defaults, the wire form of memory and control requests, rates, clocks, ASIO, mixer,
// watches, readiness, and re-opening under a running poll.
#include "BTDeviceTestSupport.h"

#include "BaltaroLib/BT2Device.h"
#include "BaltaroLib/DriverNotFoundException.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace Tarvel::BaltaroLib;
using Tarvel::USB::AudioInterface;
using Tarvel::USB::DeviceStatus;
using Tarvel::USB::UniqueDeviceIdentifier;
using Tarvel::USB::WatchKey;
using Tarvel::USB::WatchKind;

namespace
{

// Exposes the readiness hooks a late-starting model uses.
class LateDevice : public BT2Device
{
public:
    using BT2Device::BT2Device;
    using BTDevice::MarkNotReady;
    using BTDevice::MarkReady;
};

// A transport that reports success for fewer bytes than asked, as a libusb transfer may.
class ShortReplyInterface : public Tarvel::USB::TUSBAudioInterface
{
public:
    using TUSBAudioInterface::TUSBAudioInterface;
    // Answers the request without the driver: the first byte is filled in and the count comes back
    // one short, still with Success. For a length of 2 the caller gets data[0] = 0x5A, an
    // untouched data[1] and transferred = 1.
    DeviceStatus ClassRequestIn(uint8_t, uint8_t, uint16_t, uint16_t length, uint8_t* data, uint32_t& transferred,
                                uint32_t, uint8_t) override
    {
        if (length > 0)
            data[0] = 0x5A;
        // A zero length needs its own case: 0 - 1u would wrap to 4294967295 and report a huge
        // transfer.
        transferred = length > 0 ? length - 1u : 0u;
        return DeviceStatus::Success;
    }
};

} // namespace

using BTDeviceFacade = FacadeFixture;

// CallInterface deduces the failure value from the closure's return type, so one closure per
// return type is run against a live interface or a dead one. The counter shared by the closures
// proves that none of them runs once the interface is gone.
TEST_F(BTDeviceFacade, ClosureCallAnswersTheFailureOfEachKindOnceTheInterfaceIsGone)
{
    BT2Device device(audio);
    EXPECT_EQ(device.CallInterface([](const BTDevice::InterfacePtr&) { return DeviceStatus::Success; }),
              DeviceStatus::Success);
    EXPECT_EQ(
        device.CallInterface([](const BTDevice::InterfacePtr& a) { return a->GetDeviceRecord()->identifier; }).uid,
        record.identifier.uid);

    // The fixture holds the one strong reference, so this destroys the interface while the facade
    // stays alive.
    audio.reset();
    BTDeviceLogCapture log;
    int calls = 0;
    EXPECT_EQ(device.CallInterface([&](const BTDevice::InterfacePtr&) {
        ++calls;
        return DeviceStatus::Success;
    }),
              DeviceStatus::InvalidDevice);
    EXPECT_FALSE(device.CallInterface([&](const BTDevice::InterfacePtr&) {
        ++calls;
        return true;
    }));
    // The closure would return 7; the 0 can therefore come only from the failure default for
    // integers.
    EXPECT_EQ(device.CallInterface([&](const BTDevice::InterfacePtr&) {
        ++calls;
        return int16_t{7};
    }),
              0);
    const UniqueDeviceIdentifier id = device.CallInterface([&](const BTDevice::InterfacePtr&) {
        ++calls;
        return UniqueDeviceIdentifier{};
    });
    // The default identifier has vid and pid with all bits set, which no 16-bit USB id can equal,
    // so it can't be mistaken for a real unit.
    EXPECT_EQ(static_cast<uint32_t>(id.vid), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(id.pid), 0xFFFFFFFFu);
    EXPECT_TRUE(id.uid.empty() && id.serial.empty() && id.locationId.empty());
    device.CallInterface([&](const BTDevice::InterfacePtr&) { ++calls; });
    EXPECT_EQ(calls, 0);

    // Five dead calls were made (status, bool, integer, identifier, void) and each one warns, the
    // void one included. The status and the bool calls add a debug line of their own.
    EXPECT_EQ(log.Count("Cannot access audio interface", "internal", "warning"), 5u);
    EXPECT_EQ(log.Count("Call to audio interface returned DeviceStatus Invalid device", "internal", "debug"), 1u)
        << "a vanished unit is reported as a failure";
    EXPECT_EQ(log.Count("Call to audio interface returned false", "internal", "debug"), 1u);
}

TEST_F(BTDeviceFacade, EmptyReferenceAndEmptyClosure)
{
    BTDeviceLogCapture log;
    BT2Device orphan(nullptr);
    // A null interface is logged once, at construction, and does not throw. The object stays
    // usable: later setters answer false and getters 0.
    EXPECT_EQ(log.Count("Couldn't get audio interface", "init", "error"), 1u);
    EXPECT_FALSE(orphan.SetSampleRate(48000, 100));
    EXPECT_EQ(orphan.GetSampleRate(), 0u);

    BT2Device device(audio);
    std::function<DeviceStatus(const BTDevice::InterfacePtr&)> empty;
    // An empty std::function throws when it is invoked, which happens after the facade has locked
    // its weak reference. The use count of 1 afterwards shows that unwinding released that lock; a
    // leaked reference would keep an unplugged interface alive.
    EXPECT_THROW(device.CallInterface(empty), std::bad_function_call);
    EXPECT_EQ(audio.use_count(), 1) << "the locked reference is let go on the way out";
}

TEST_F(BTDeviceFacade, MemoryAndControlRequestsOnTheWire)
{
    BT2Device device(audio);
    uint8_t read[2] = {0, 0};
    uint32_t transferred = 0;
    // The reply bytes are copied in wire order, so read[1] is the second byte, 0x12.
    fake.inReply = {0x34, 0x12};
    ASSERT_TRUE(device.ReadMemory(79, 0x1205, 2, read, &transferred, 500));
    EXPECT_EQ(transferred, 2u);
    EXPECT_EQ(read[1], 0x12);

    const uint8_t written[2] = {0xCD, 0xAB};
    // The transferred pointer is optional; null is passed here and in the two control calls below.
    ASSERT_TRUE(device.WriteMemory(78, 0x0301, 2, written, nullptr, 500));
    fake.inReply = {1, 2, 3, 4};
    uint8_t four[4] = {};
    ASSERT_TRUE(device.GetControl(5, 0x0A0B, 4, four, nullptr, 100, 0xB2));
    ASSERT_TRUE(device.SetControl(6, 0x02, 0x01, 2, written, nullptr, 100));

    const auto requests = fake.Requests();
    // Must stop the test on a mismatch, because the loop below indexes expected[] by the number of
    // requests.
    ASSERT_EQ(requests.size(), 4u);
    struct Expected
    {
        const char* function;
        uint8_t entity, request, selector, channel;
        uint32_t length;
    };
    // A 16-bit address is split into selector (high byte) and channel (low byte): 0x1205 goes out
    // as 0x12 and 0x05. SetControl takes the two apart already. The request is 3 unless the caller
    // passes one, as GetControl does with 0xB2.
    const Expected expected[] = {
        {"Get", 79, 3, 0x12, 0x05, 2},
        {"Set", 78, 3, 0x03, 0x01, 2},
        {"Get", 5, 0xB2, 0x0A, 0x0B, 4},
        {"Set", 6, 3, 0x02, 0x01, 2},
    };
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].function, expected[i].function);
        EXPECT_EQ(requests[i].entity, expected[i].entity);
        EXPECT_EQ(requests[i].request, expected[i].request);
        EXPECT_EQ(requests[i].selector, expected[i].selector);
        EXPECT_EQ(requests[i].channel, expected[i].channel);
        EXPECT_EQ(requests[i].length, expected[i].length);
    }
    EXPECT_EQ(requests[1].data, (std::vector<uint8_t>{0xCD, 0xAB}));

    // A failing driver status comes back as false.
    fake.outCode = 0xEE000001u;
    EXPECT_FALSE(device.WriteMemory(78, 0x0301, 2, written, nullptr, 500));
}

TEST_F(BTDeviceFacade, GetParamRefusesAReplyShorterThanTheParameter)
{
    // The facade does not own its interface, so this local pointer has to live as long as the
    // device is used.
    auto shortReply = std::make_shared<ShortReplyInterface>(&record);
    ASSERT_EQ(shortReply->Open(context), DeviceStatus::Success);
    BT2Device device(shortReply);
    uint8_t value[2] = {0, 0};
    // GetParam has no way to hand back a count, so a short reply has to be a failure even though
    // the driver reported Success. ReadMemory does hand it back and leaves the judgement to the
    // caller.
    EXPECT_FALSE(device.GetParam(uint16_t{0x12}, 5, value, 0)) << "one byte of two arrived";
    uint32_t transferred = 0;
    EXPECT_TRUE(device.ReadMemory(79, 0x1205, 2, value, &transferred, 500)) << "the raw read reports the count";
    EXPECT_EQ(transferred, 1u);
}

TEST_F(BTDeviceFacade, RatesClocksFormatsAndMixer)
{
    BT2Device device(audio);
    fake.currentClock = MakeClock(40, 2, true, 96000, u"S/PDIF");
    fake.clocks = {MakeClock(41, 1, true, 48000, u"TARVEL Internal"), MakeClock(40, 2, true, 96000, u"S/PDIF")};
    fake.sampleRates = {44100, 48000, 96000};
    EXPECT_EQ(device.GetSampleRate(), 96000u);
    // The names drop the "TARVEL " prefix and gain the rate in brackets. The list keeps the
    // driver's order, and the clock calls below use positions in it: current clock id 40 is at
    // index 1, and selecting index 0 sends id 41 to the driver.
    EXPECT_EQ(device.GetClockSources(), (std::vector<std::string>{"Internal (48000)", "S/PDIF (96000)"}));
    EXPECT_EQ(device.GetCurrentClockSource(), 1);
    EXPECT_TRUE(device.SetCurrentClockSource(0, 100));
    EXPECT_EQ(fake.selectedClockIds, (std::vector<uint32_t>{41}));
    std::vector<uint32_t> rates;
    EXPECT_TRUE(device.GetSupportedSampleRates(0, 40, rates));
    EXPECT_EQ(rates, fake.sampleRates);
    EXPECT_TRUE(device.SetStreamFormat(1, 2));
    // 2 | (1 << 17) is 131074: both arguments travel in one 32-bit value.
    EXPECT_EQ(fake.streamFormatValue, 2u | (1u << 17));

    // The fake table has no rate setter: the driver's "not supported" reaches the caller.
    EXPECT_FALSE(device.SetSampleRate(48000, 100));

    // With the clock query failing, both getters fall back to 0 although the clock list itself is
    // still filled.
    fake.currentClockCode = 0xEE000001u;
    EXPECT_EQ(device.GetSampleRate(), 0u);
    EXPECT_EQ(device.GetCurrentClockSource(), 0);

    device.SetDspValue(0, 4, 0.5);
    device.SetDspProperty(0, 1.0);
    // One driver write per call, in call order. The assert guards the index into the first write
    // below.
    ASSERT_EQ(fake.dspWrites.size(), 2u);
    EXPECT_EQ(fake.dspWrites[0][4], 200) << "crosspoint gain";
}

TEST_F(BTDeviceFacade, WatchesGoToTheInterfaceWatchMap)
{
    BT2Device device(audio);
    device.WatchSampleRate();
    // Asking twice adds nothing: watches are map entries, so an equal key is stored once and three
    // entries remain from four calls.
    device.WatchSampleRate();
    device.WatchAsioValue(1);
    device.WatchControl(0, 0x0200, 16, 4);
    // For a control watch the address 0x0200 and length 16 are part of the key, while the last
    // argument, 4, is the mapped value.
    const std::map<WatchKey, uint32_t> expected = {
        {WatchKey{WatchKind::SampleRate, 0, 40, 0, 0}, 8},
        {WatchKey{WatchKind::AsioValue, 6, 1, 0, 0}, 8},
        {WatchKey{WatchKind::MemoryBlock, 0, 0, 16, 0x0200}, 4},
    };
    EXPECT_EQ(audio->GetWatches(), expected);

    audio->StartPolling();
    // StopPolling ends the thread but keeps the watches, so polling can start again with the same
    // set. ClearWatches does both.
    device.StopPolling();
    EXPECT_FALSE(audio->IsPolling());
    EXPECT_EQ(audio->GetWatches().size(), 3u);
    audio->StartPolling();
    device.ClearWatches();
    EXPECT_FALSE(audio->IsPolling());
    EXPECT_TRUE(audio->GetWatches().empty());
}

TEST_F(BTDeviceFacade, ConnectedOnlyWhileDeviceAndInterfaceLive)
{
    auto device = std::make_shared<BT2Device>(audio);
    // IsConnected takes a weak pointer, so it can be asked about a facade that no longer exists.
    // Both links are needed: it turns false with the interface gone even while the facade lives.
    std::weak_ptr<BTDevice> weak = device;
    EXPECT_TRUE(BTDevice::IsConnected(weak));
    audio.reset();
    EXPECT_FALSE(BTDevice::IsConnected(weak));
    device.reset();
    EXPECT_FALSE(BTDevice::IsConnected(weak));
}

TEST_F(BTDeviceFacade, ReadyNotificationIsRunExactlyOnceWhateverTheOrder)
{
    BT2Device ready(audio);
    EXPECT_TRUE(ready.IsReady());
    // A false result means the notification was not stored and the caller has to announce the unit
    // itself. A true result hands that duty to MarkReady.
    EXPECT_FALSE(ready.StoreReadyNotification([] { FAIL() << "a ready device stores nothing"; }));

    // Announcer and search race: one of them announces, never both, never neither.
    for (int round = 0; round < 200; ++round)
    {
        LateDevice device(audio);
        device.MarkNotReady();
        std::atomic<int> announced{0};
        // MarkReady and StoreReadyNotification now race. If the store comes first, MarkReady runs
        // the lambda; if MarkReady comes first, the store returns false and this thread counts
        // instead. Either way the total is 1.
        std::thread search([&] { device.MarkReady(); });
        if (!device.StoreReadyNotification([&] { ++announced; }))
            ++announced;
        // Joined before the count is read, since the lambda may still be running there, and before
        // the device leaves scope.
        search.join();
        ASSERT_EQ(announced.load(), 1) << "round " << round;
        EXPECT_TRUE(device.IsReady());
    }
}

// The facade reaches below the audio interface only for the preferred ASIO device; the
// interface may be opened again (the driver renumbered its units) during that call.
class BTDeviceReopen : public FacadeFixture
{
protected:
    // SetUp calls this through the virtual before it loads the table, so the extra entry is in
    // place when the interface is opened.
    Tarvel::USB::TUsbAudioApiFunctions Table() override
    {
        auto table = FakeDriver::Table();
        table.SetPreferredASIODevice = &SetPreferred;
        return table;
    }
    // The table holds plain function pointers, so the callback can't carry a fixture pointer; its
    // state is static for that reason.
    static uint32_t SetPreferred(TUsbAudioHandle /*handle*/, uint32_t /*flags*/)
    {
        ++s_calls;
        if (s_during)
            s_during();
        return 0;
    }
    static inline std::atomic<int> s_calls{0};
    // Outlives each test. A test that stores a lambda capturing its fixture must clear it before
    // it ends.
    static inline std::function<void()> s_during;
};

TEST_F(BTDeviceReopen, PreferredAsioDeviceSurvivesAReopenDuringTheCall)
{
    BT2Device device(audio);
    s_calls = 0;
    // The reopen runs on the calling thread, from inside the driver function. A non-recursive lock
    // that was held across the call and also needed by Open would hang here.
    s_during = [this] { audio->Open(context); };
    EXPECT_TRUE(device.SetPreferredAsioDevice());
    // The next test calls the same driver function; a leftover hook would run on a destroyed
    // fixture.
    s_during = nullptr;
    EXPECT_EQ(s_calls.load(), 1);

    audio.reset();
    EXPECT_FALSE(device.SetPreferredAsioDevice());
}

TEST_F(BTDeviceReopen, FacadeCallsWhileReopenedUnderARunningPoll)
{
    BT2Device device(audio);
    // Sixteen bytes, to match the length of the control watch below.
    fake.inReply = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    device.WatchControl(0, 0x0200, 16, 1);
    device.WatchSampleRate();
    audio->StartPolling();
    std::atomic<bool> stop{false};
    std::thread reopen([&] {
        while (!stop)
            audio->Open(context);
    });
    for (int i = 0; i < 300; ++i)
    {
        uint8_t value[2];
        // Results are ignored in this loop, because a call may fall between two opens. What counts
        // is that no call crashes or hangs while the reopen thread and the poll thread run.
        device.GetParam(uint16_t{1}, 0, value, 0);
        device.SetPreferredAsioDevice();
        device.SetDspValue(0, 4, 0.25);
        device.GetSampleRate();
    }
    // The flag must be set before the join, or the reopen thread would loop forever. Watches are
    // cleared after the join, so no reopen can follow the final polling check.
    stop = true;
    reopen.join();
    device.ClearWatches();
    EXPECT_FALSE(audio->IsPolling());
}

TEST(DriverNotFound, MessageNamesTheCause)
{
    const DriverNotFoundException error("no library registered");
    EXPECT_STREQ(error.what(), "Driver not found on the system: no library registered");
}
