// The audio interface over the simulated driver library, loaded like the real one, with
// assertions on the simulator's request log.
#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

constexpr const char* kVirtualQl4Serial = "QL4X240117";

// One request from the simulator's log together with its own copy of the payload, so it stays
// usable after the log is cleared.
struct VirtualQl4LoggedCall
{
    qcsim_log_entry entry{};
    std::vector<uint8_t> data;
    // Gives a std::string, so that comparing it with a literal compares the text.
    std::string Call() const { return entry.call; }
};

// Copies the log in call order. An entry that cannot be read is left out, which the size checks in
// the tests would notice.
std::vector<VirtualQl4LoggedCall> VirtualQl4RequestLog()
{
    std::vector<VirtualQl4LoggedCall> out;
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = 0; i < count; ++i)
    {
        VirtualQl4LoggedCall call;
        call.data.resize(256);
        if (qcsim_log_get(i, &call.entry, call.data.data(), static_cast<uint32_t>(call.data.size())) != QCSIM_OK)
            continue;
        // The entry's data_size may exceed the 256 bytes offered, so the copy is cut at 256; a
        // two-byte request ends up with exactly two bytes and compares directly with the expected
        // vector.
        call.data.resize(std::min<uint32_t>(call.entry.data_size, 256));
        out.push_back(std::move(call));
    }
    return out;
}

// Counts block reports and ignores the other notices. The poll thread writes the two members while
// the test thread reads them, hence the atomics.
class BlockCounter : public AudioInterface::Listener
{
public:
    void OnControlValueChanged(uint8_t, uint8_t, uint16_t, uint8_t, int32_t) override {}
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t) override {}
    void OnSampleRateChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnAsioInfoChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnMemoryBlockChanged(const UniqueDeviceIdentifier&, uint8_t, uint8_t, uint16_t,
                              const std::vector<uint8_t>& data) override
    {
        // Stored before the count goes up, so a test that has seen the count also finds the size
        // belonging to it or to a later block.
        lastSize = data.size();
        ++blocks;
    }
    std::atomic<int> blocks{0};
    std::atomic<size_t> lastSize{0};
};

} // namespace

// Opens the audio interface on the one simulated unit. The interface keeps pointers to the driver
// library and the record, so both are declared before it and destroyed after it.
class VirtualQl4 : public ::testing::Test
{
protected:
    // The scenario is in place before the library enumerates, and the enumeration must have found
    // its single device before index 0 can be opened. A derived fixture passes its own scenario;
    // nullptr takes the simulator's default.
    void Start(const char* scenario)
    {
        ASSERT_EQ(qcsim_reset(scenario), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << api.GetLastError();
        ASSERT_EQ(api.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0u);
        ASSERT_EQ(api.GetDeviceCount(), 1u);
        record.identifier.uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
        InterfaceContext context;
        context.driverApi = &api;
        context.index = 0;
        context.managerKind = 3;
        audio = std::make_unique<TUSBAudioInterface>(&record);
        ASSERT_EQ(audio->Open(context), DeviceStatus::Success);
        ASSERT_TRUE(audio->IsOpen());
        // Drops the requests made while opening, so that a test can count its own from zero.
        qcsim_log_clear();
    }
    void SetUp() override { Start(nullptr); }
    // The interface closes while the simulator is still set up as the test left it; then injected
    // faults are removed so they cannot reach the next test.
    void TearDown() override
    {
        audio.reset();
        qcsim_clear_faults();
    }

    TUsbAudioApiDll api;
    DeviceRecord record;
    std::unique_ptr<TUSBAudioInterface> audio;
};

// The same parameter is checked from three sides: the value read back, the simulator's own state
// word, and the request fields in the log.
TEST_F(VirtualQl4, ClassRequestsOnTheWire)
{
    // LED intensity, parameter 8: written with the small interfaces' OUT code, read back.
    uint8_t value[2] = {0x2A, 0x00};
    // In wValue 0x0800 the high byte is parameter 8 and the low byte channel 0; entity 0 and
    // interface 0 make the wIndex of 0x0000 expected in the log.
    uint32_t transferred = 0;
    ASSERT_EQ(audio->ClassRequestOut(0, 0, 0x0800, 2, value, transferred, 100, 0x22), DeviceStatus::Success);
    uint8_t read[2] = {0, 0};
    ASSERT_EQ(audio->ClassRequestIn(0, 0, 0x0800, 2, read, transferred, 100, 0xA2), DeviceStatus::Success);
    EXPECT_EQ(read[0], 0x2A);
    // Asks the simulator directly, so a value merely cached on the host side would not pass.
    uint16_t word = 0;
    ASSERT_EQ(qcsim_get_state_word(kVirtualQl4Serial, 8, &word), QCSIM_OK);
    EXPECT_EQ(word, 0x2A);

    const auto log = VirtualQl4RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Call(), "AudioControlRequestSet");
    EXPECT_EQ(log[0].entry.request, 0x22);
    EXPECT_EQ(log[0].entry.w_value, 0x0800);
    EXPECT_EQ(log[0].entry.w_index, 0x0000);
    EXPECT_EQ(log[0].entry.direction, QCSIM_DIR_OUT);
    EXPECT_EQ(log[0].entry.length, 2u);
    EXPECT_EQ(log[0].data, (std::vector<uint8_t>{0x2A, 0x00}));
    EXPECT_EQ(log[1].Call(), "AudioControlRequestGet");
    EXPECT_EQ(log[1].entry.request, 0xA2);
    EXPECT_EQ(log[1].entry.w_value, 0x0800);
    EXPECT_EQ(log[1].entry.direction, QCSIM_DIR_IN);
    EXPECT_EQ(log[1].entry.transferred, 2u);

    // The whole state record, then the same read cut short by the device.
    std::vector<uint8_t> state(190, 0xEE);
    ASSERT_EQ(audio->ClassRequestIn(0, 0, 0x0000, 190, state.data(), transferred, 100, 0xB2), DeviceStatus::Success);
    // The record is made of two-byte words, low byte first, so word 8 starts at byte 2 x 8 = 16
    // and holds the 0x2A written above.
    EXPECT_EQ(state[16], 0x2A) << "word 8 of the record";
    // The same request as before now gets an incomplete reply, which has to come back as an error
    // and not as Success with a partly filled buffer.
    ASSERT_EQ(qcsim_inject_short_reply(kVirtualQl4Serial, "AudioControlRequestGet", 0xB2, 100, 1), QCSIM_OK);
    EXPECT_EQ(audio->ClassRequestIn(0, 0, 0x0000, 190, state.data(), transferred, 100, 0xB2),
              DeviceStatus::BadDeviceResponse);
}

TEST_F(VirtualQl4, WatchedBlockIsReadEveryNTicks)
{
    BlockCounter listener;
    audio->AddListener(&listener);
    // Sixteen bytes at wValue 0x0200 on every fourth tick. Tick 0 counts as due, so the reads fall
    // in ticks 0, 4, 8 and 12, and four blocks need a little over twelve tick periods.
    audio->WatchMemoryBlock(0, 0, 0x0200, 16, 4);
    audio->StartPolling();
    TestSupport::WaitUntil([&] { return listener.blocks >= 4; }, 30s);
    // Polling ends before the listener leaves and before the log is read, so the log no longer
    // grows under the loop. The listener is a local that the interface knows by plain pointer, so
    // it has to be removed before the test returns.
    audio->StopPolling();
    audio->RemoveListener(&listener);
    // The result of the wait is not looked at, so this check is what turns a timeout into a
    // failure.
    ASSERT_GE(listener.blocks.load(), 4);
    EXPECT_EQ(listener.lastSize.load(), 16u);

    // Between two block reads the poll thread ran four ticks, each ending with one
    // notification read, and about 4 x 50 ms passed.
    const auto log = VirtualQl4RequestLog();
    std::vector<size_t> reads;
    for (size_t i = 0; i < log.size(); ++i)
    {
        if (log[i].Call() == "AudioControlRequestGet")
        {
            EXPECT_EQ(log[i].entry.request, 3);
            EXPECT_EQ(log[i].entry.w_value, 0x0200);
            EXPECT_EQ(log[i].entry.length, 16u);
            reads.push_back(i);
        }
    }
    ASSERT_GE(reads.size(), 4u);
    for (size_t k = 1; k < reads.size(); ++k)
    {
        // Counts from one read up to, but not including, the next: reads in ticks 0 and 4 enclose
        // the notification reads of ticks 0, 1, 2 and 3.
        size_t ticks = 0;
        for (size_t i = reads[k - 1]; i < reads[k]; ++i)
            ticks += log[i].Call() == "ReadDeviceNotification" ? 1 : 0;
        EXPECT_EQ(ticks, 4u) << "between reads " << k - 1 << " and " << k;
        // Nominally 200 ms. The lower bound shows that the ticks are really spaced out, the wide
        // upper one leaves room for a busy machine.
        const uint64_t gapUs = log[reads[k]].entry.time_us - log[reads[k - 1]].entry.time_us;
        EXPECT_GE(gapUs, 150000u);
        EXPECT_LE(gapUs, 600000u);
    }
}

namespace
{

// The ASIO values the poll thread reported last, each with how many it reported.
class AsioValuesSeen : public BlockCounter
{
public:
    // Kind 0 is the buffer size and kind 1 the safe mode; the arrays have room for just these two,
    // which are the kinds the test watches.
    void OnAsioInfoChanged(uint8_t, uint8_t kind, uint32_t value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        last[kind] = value;
        ++reports[kind];
    }
    // Asks for at least one report of each kind, because last starts at zero and a safe mode of 0
    // would otherwise match before anything was reported.
    bool Shows(uint32_t size, uint32_t safeMode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports[0] > 0 && reports[1] > 0 && last[0] == size && last[1] == safeMode;
    }
    std::mutex mutex;
    uint32_t last[2] = {};
    int reports[2] = {};
};

} // namespace

// The buffer size and the safe mode watched together come from one read of the driver's
// record a tick, and say what a read of each alone says: as the unit starts, and after both
// changed.
TEST_F(VirtualQl4, BothAsioWatchesShareOneReadATick)
{
    AsioValuesSeen listener;
    audio->AddListener(&listener);
    // Both intervals are 1, so the two watches fall due together in each tick, which is the
    // condition for sharing a read.
    audio->WatchAsioValue(0, 1);
    audio->WatchAsioValue(1, 1);
    // An empty optional leaves that value as the unit has it.
    struct Case
    {
        const char* what;
        std::optional<uint32_t> size;
        std::optional<uint32_t> safeMode;
    };
    for (const Case& c : {Case{"as the unit started", {}, {}}, Case{"after both changed", 64u, 1u}})
    {
        if (c.size)
        {
            ASSERT_EQ(audio->SetAsioBufferSize(kAsioWatchUnit, 0, *c.size), DeviceStatus::Success) << c.what;
        }
        if (c.safeMode)
        {
            ASSERT_EQ(audio->SetAsioSafeMode(kAsioWatchUnit, 1, *c.safeMode), DeviceStatus::Success) << c.what;
        }
        // The separate getters supply the reference values. Where a case sets nothing, value_or
        // compares the value with itself, so the check bites only for a value that was set.
        uint32_t size = 0;
        uint32_t safeMode = 0;
        ASSERT_EQ(audio->GetAsioBufferSize(kAsioWatchUnit, 0, size, 10), DeviceStatus::Success) << c.what;
        ASSERT_EQ(audio->GetAsioSafeMode(kAsioWatchUnit, 1, safeMode, 10), DeviceStatus::Success) << c.what;
        EXPECT_EQ(size, c.size.value_or(size)) << c.what;
        EXPECT_EQ(safeMode, c.safeMode.value_or(safeMode)) << c.what;

        // Cleared after the setters and getters, so that their driver calls do not count as reads
        // of the first tick.
        qcsim_log_clear();
        audio->StartPolling();
        TestSupport::WaitUntil([&] { return listener.Shows(size, safeMode); }, 30s, 5ms);
        audio->StopPolling();
        EXPECT_TRUE(listener.Shows(size, safeMode)) << c.what;

        // Each tick reads the record, then its notification; only the poll thread called.
        size_t ticks = 0;
        // Goes back to zero at each notification read, so it holds the reads of the current tick.
        // A tick cut off by the stop has no notification and is not judged.
        size_t reads = 0;
        for (const VirtualQl4LoggedCall& call : VirtualQl4RequestLog())
        {
            if (call.Call() == "GetASIOInstanceInfo")
                ++reads;
            else if (call.Call() == "ReadDeviceNotification")
            {
                EXPECT_EQ(reads, 1u) << c.what << ", tick " << ticks;
                reads = 0;
                ++ticks;
            }
        }
        EXPECT_GE(ticks, 1u) << c.what;
    }
    audio->RemoveListener(&listener);
}

// Replaces the base SetUp with a scenario of its own. The clocks are listed in positions 3, 1, 2,
// so a list in plain file order would fail the test.
class VirtualQl4WithClocksAndMixer : public VirtualQl4
{
protected:
    void SetUp() override
    {
        Start(R"({"devices": [{"model": "QL4", "serial": "QL4X240117",
            "clocks": [
                {"id": 41, "position": 3, "name": "TARVEL Word TARVEL Clock", "valid": false, "internal": false, "rate": 44100},
                {"id": 40, "position": 1, "name": "TARVEL Internal", "valid": true, "internal": true},
                {"id": 42, "position": 2, "name": "S/PDIF", "valid": true, "internal": false, "rate": 96000}],
            "current_clock": 40,
            "dsp": {"sources": [2, 4, 0], "destinations": [4, 2, 0]}}]})");
    }
};

TEST_F(VirtualQl4WithClocksAndMixer, ClockNamesInSelectorOrder)
{
    // The leading "TARVEL " is dropped once, so "TARVEL Word TARVEL Clock" keeps its second one. A
    // valid clock shows its rate, an invalid one shows Invalid in place of its 44100.
    std::vector<std::string> clocks;
    ASSERT_EQ(audio->GetClockSources(0, 40, clocks), DeviceStatus::Success);
    EXPECT_EQ(clocks, (std::vector<std::string>{"Internal (48000)", "S/PDIF (96000)", "Word TARVEL Clock (Invalid)"}));

    // Starts at 9, outside the three clocks, so a getter that leaves it untouched is noticed.
    // Clock 40 is at position 1 and so has index 0; index 1 is then S/PDIF at position 2.
    uint8_t index = 9;
    ASSERT_EQ(audio->GetCurrentClockSource(0, 40, index, 10), DeviceStatus::Success);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(audio->SetCurrentClockSource(0, 40, 1, 10), DeviceStatus::Success);
    ASSERT_EQ(audio->GetCurrentClockSource(0, 40, index, 10), DeviceStatus::Success);
    EXPECT_EQ(index, 1);
}

TEST_F(VirtualQl4WithClocksAndMixer, CrosspointWriteReachesTheDriverMixer)
{
    ASSERT_TRUE(audio->GetMixer()->IsEnabled());
    // Cleared so that the size check below proves that one gain change costs exactly one driver
    // call.
    qcsim_log_clear();
    audio->SetCrosspointGain(0, 4, 0.5);
    const auto log = VirtualQl4RequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Call(), "SetDspProperty");
    EXPECT_EQ(log[0].entry.request, 200);
    EXPECT_EQ(log[0].data, (std::vector<uint8_t>{77, 0, 0, 0, 200, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x80, 0x00}));
    // The gain must come back exactly, and the neighbouring crosspoint must still be silent.
    EXPECT_EQ(audio->GetCrosspointGain(0, 4), 0.5);
    EXPECT_EQ(audio->GetCrosspointGain(0, 5), 0.0);
}
