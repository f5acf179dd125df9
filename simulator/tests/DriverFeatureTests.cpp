// Driver-level features: clocks and rates, stream formats, ASIO, the software mixer,
// notifications and descriptors.

#include "SimTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace simtest;

namespace
{

class DriverFeatures : public SimTest
{
};

// Lays the words out low byte first, as the driver's property blocks expect: 200 becomes C8 00 00
// 00. The size is a multiple of four, so blocks of other lengths have to be written out by hand.
std::vector<uint8_t> Block(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

// Copies because a byte buffer need not be aligned for a 32-bit read. The caller makes sure that
// offset + 4 lies within the block. The value is read in host order, which matches Block on a
// little-endian machine.
uint32_t U32At(const std::vector<uint8_t>& b, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

TEST_F(DriverFeatures, ClockRecordsRatesAndSelection)
{
    // The clocks are listed out of id and position order on purpose of the checks below, and the
    // internal one has no rate of its own.
    Load(R"({"devices": [{"model": "QL4", "serial": "C1", "sample_rate": 96000,
        "clocks": [{"id": 41, "name": "TARVEL S/PDIF", "internal": false, "valid": false, "rate": 44100, "position": 2},
                   {"id": 40, "name": "TARVEL Internal", "position": 1},
                   {"id": 42, "name": "TARVEL ADAT", "internal": false, "valid": true, "rate": 48000, "position": 3}],
        "current_clock": 40}]})");
    const auto h = Open("C1");
    TUsbAudioClockSource clocks[32];
    uint32_t n = 0;
    ASSERT_EQ(TUSBAUDIO_GetSupportedClockSources(h, 32, clocks, &n), TSTATUS_SUCCESS);
    ASSERT_EQ(n, 3u);
    // Reported in the driver's order; the host sorts by selector position.
    EXPECT_EQ(clocks[0].clockSourceId, 41u);
    EXPECT_EQ(clocks[0].clockSelectorPinNumber, 2u);
    EXPECT_EQ(clocks[0].clockIsValid, 0u);
    EXPECT_EQ(clocks[0].sampleRate, 44100u);
    EXPECT_EQ(Utf8(clocks[0].clockNameString), "TARVEL S/PDIF");
    EXPECT_EQ(clocks[1].sampleRate, 96000u) << "the internal clock runs at the device rate";
    // The raw bytes pin the record's layout, which a host built against the driver relies on;
    // checking fields by name would not notice a moved field.
    const auto* raw = reinterpret_cast<const uint8_t*>(&clocks[1]);
    EXPECT_EQ(raw[8], 1) << "selector position at offset 8";
    EXPECT_EQ(raw[20], 'T') << "name at offset 20";
    // Room for two records when there are three clocks is refused.
    EXPECT_EQ(TUSBAUDIO_GetSupportedClockSources(h, 2, clocks, &n), TSTATUS_BUFFER_TOO_SMALL);

    uint32_t rates[16];
    ASSERT_EQ(TUSBAUDIO_GetSupportedSampleRates(h, 16, rates, &n), TSTATUS_SUCCESS);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(TUSBAUDIO_SetSampleRate(h, 12345), TSTATUS_INVALID_PARAMETER);
    // Accepted because the internal clock, 40, is selected.
    ASSERT_EQ(TUSBAUDIO_SetSampleRate(h, 44100), TSTATUS_SUCCESS);
    TUsbAudioClockSource current;
    ASSERT_EQ(TUSBAUDIO_GetCurrentClockSource(h, &current), TSTATUS_SUCCESS);
    EXPECT_EQ(current.clockSourceId, 40u);
    EXPECT_EQ(current.sampleRate, 44100u);

    // Locking to a valid external clock takes its rate; the rate then follows it.
    ASSERT_EQ(TUSBAUDIO_SetCurrentClockSource(h, 42), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetCurrentClockSource(h, &current), TSTATUS_SUCCESS);
    EXPECT_EQ(current.clockSelectorPinNumber, 3u);
    // The 44100 set before gives way to the clock's own 48000.
    EXPECT_EQ(current.sampleRate, 48000u);
    // 96000 was the device's rate at the start, so it is the external clock that causes the
    // refusal, not the value.
    EXPECT_EQ(TUSBAUDIO_SetSampleRate(h, 96000), TSTATUS_NOT_ALLOWED);
    EXPECT_EQ(TUSBAUDIO_SetCurrentClockSource(h, 99), TSTATUS_INVALID_PARAMETER);

    // The clock entity answers the audio-class sample-frequency request too.
    ASSERT_EQ(TUSBAUDIO_SetCurrentClockSource(h, 40), TSTATUS_SUCCESS);
    std::vector<uint8_t> freq(4);
    ASSERT_EQ(TUSBAUDIO_AudioControlRequestGet(h, 40, 1, 1, 0, freq.data(), 4, &n, 100), TSTATUS_SUCCESS);
    // Going back to the internal clock keeps the 48000 taken from clock 42; the earlier 44100 does
    // not return.
    EXPECT_EQ(U32At(freq, 0), 48000u);
}

TEST_F(DriverFeatures, StreamFormatsAndSelectionMode)
{
    const auto h = Open(kDefaultSerial);
    TUsbAudioStreamFormat f;
    ASSERT_EQ(TUSBAUDIO_GetCurrentStreamFormat(h, 1, &f), TSTATUS_SUCCESS);
    EXPECT_EQ(f.formatId, 1u);
    EXPECT_EQ(f.bitsPerSample, 24u);
    // The host passes the id with the direction bit (1 << (16 + direction)).
    ASSERT_EQ(TUSBAUDIO_SetCurrentStreamFormat(h, 1, 2u | (1u << 17)), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetCurrentStreamFormat(h, 1, &f), TSTATUS_SUCCESS);
    // The id comes back without the direction bit and sits in the first two bytes of the record.
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(&f), 2u);
    EXPECT_EQ(f.bitsPerSample, 16u);
    ASSERT_EQ(TUSBAUDIO_GetCurrentStreamFormat(h, 0, &f), TSTATUS_SUCCESS);
    EXPECT_EQ(f.formatId, 1u) << "the other direction is untouched";
    // The direction bit is right for direction 0 (1 << 16), so the refusal is due to the unknown
    // id 7.
    EXPECT_EQ(TUSBAUDIO_SetCurrentStreamFormat(h, 0, 7u | (1u << 16)), TSTATUS_INVALID_PARAMETER);
    uint32_t mode = 99;
    ASSERT_EQ(TUSBAUDIO_GetStreamFormatSelectionMode(h, &mode), TSTATUS_SUCCESS);
    EXPECT_EQ(mode, 0u);
}

TEST_F(DriverFeatures, AsioInstanceFollowsThePreferredDevice)
{
    // A1 has no asio entry and shows the defaults, while A2 differs from it in every value
    // checked, so a mix-up of the two is visible.
    Load(R"({"devices": [{"model": "QL4", "serial": "A1"},
        {"model": "QL2", "serial": "A2", "asio": {"buffer_sizes": [64, 128, 256], "buffer_size": 128,
                                                   "instance_id": 7}}]})");
    TUsbAudioAsioInstanceInfo info;
    ASSERT_EQ(TUSBAUDIO_GetASIOInstanceInfo(0, &info), TSTATUS_SUCCESS);
    EXPECT_EQ(info.currentBufferSize, 256u) << "first device by default";
    EXPECT_EQ(info.bufferSizeCount, 9u);

    const auto h2 = Open("A2");
    ASSERT_EQ(TUSBAUDIO_SetPreferredASIODevice(h2, 0), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetASIOInstanceInfo(0, &info), TSTATUS_SUCCESS);
    EXPECT_EQ(info.instanceId, 7u);
    EXPECT_EQ(info.currentBufferSize, 128u);
    ASSERT_EQ(info.bufferSizeCount, 3u);
    EXPECT_EQ(info.bufferSizes[2], 256u);
    // Pins the layout by offset. Both values fit in one byte, so on a little-endian machine the
    // first byte of each field is enough.
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    EXPECT_EQ(raw[4], 7) << "instance id at offset 4";
    EXPECT_EQ(raw[28], 128) << "current size at offset 28";
    TUsbAudioDeviceProperties p;
    ASSERT_EQ(TUSBAUDIO_GetDeviceProperties(h2, &p), TSTATUS_SUCCESS);
    EXPECT_TRUE(p.flags & TUSBAUDIO_DEVPROP_FLAG_ASIO_CURRENT);

    // 100 is not among A2's sizes 64, 128 and 256.
    EXPECT_EQ(TUSBAUDIO_SetASIOBufferPreferredSize(0, 7, 100, 0), TSTATUS_INVALID_PARAMETER);
    // The size is a valid one here, so the instance id alone causes the refusal.
    EXPECT_EQ(TUSBAUDIO_SetASIOBufferPreferredSize(0, 1, 64, 0), TSTATUS_INVALID_PARAMETER) << "wrong instance id";
    ASSERT_EQ(TUSBAUDIO_SetASIOBufferPreferredSize(0, 7, 64, TUSBAUDIO_ASIO_FLAG_SAFE_MODE), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_GetASIOInstanceInfo(0, &info), TSTATUS_SUCCESS);
    EXPECT_EQ(info.currentBufferSize, 64u);
    EXPECT_EQ(info.flags, TUSBAUDIO_ASIO_FLAG_SAFE_MODE);
    EXPECT_EQ(TUSBAUDIO_GetASIOInstanceInfo(1, &info), TSTATUS_INVALID_INDEX);

    // Both units have to go, so that no device is left to stand behind instance 0.
    qcsim_unplug("A1");
    qcsim_unplug("A2");
    EXPECT_EQ(TUSBAUDIO_GetASIOInstanceInfo(0, &info), TSTATUS_NO_DEVICE);
}

TEST_F(DriverFeatures, SoftwareMixerOnQl1AndNoneOnQl4)
{
    Load(R"({"devices": [{"model": "QL1", "serial": "M1"}, {"model": "QL4", "serial": "M4"}]})");
    const auto h = Open("M1");
    // Takes the block by reference because the driver writes its answer into it; set takes a copy
    // and so accepts a temporary.
    auto get = [&](std::vector<uint8_t>& b) {
        return TUSBAUDIO_GetDspProperty(h, b.data(), static_cast<uint32_t>(b.size()));
    };
    auto set = [&](std::vector<uint8_t> b) {
        return TUSBAUDIO_SetDspProperty(h, b.data(), static_cast<uint32_t>(b.size()));
    };

    // A block starts with the word 77 and the property id, so a plain value is found at offset 8.
    auto version = Block({77, 42, 0, 0});
    ASSERT_EQ(get(version), TSTATUS_SUCCESS);
    EXPECT_EQ(U32At(version, 8), 2u);
    const std::pair<uint32_t, uint32_t> counts[] = {{100, 4}, {101, 1}, {102, 4}, {103, 2}, {104, 4}, {105, 4}};
    for (auto [id, expected] : counts)
    {
        auto b = Block({77, id, 0});
        ASSERT_EQ(get(b), TSTATUS_SUCCESS) << id;
        EXPECT_EQ(U32At(b, 8), expected) << id;
    }

    // Crosspoint source kind 1 index 0 -> destination kind 1 index 0 at unity.
    auto xp = Block({77, 200, 0x00010001, 1u << 24});
    ASSERT_EQ(set(xp), TSTATUS_SUCCESS);
    // Read through a fresh block with 0 as the gain, so the value found can only have come from
    // the driver. It lies at offset 12, behind the crosspoint word.
    auto readXp = Block({77, 200, 0x00010001, 0});
    ASSERT_EQ(get(readXp), TSTATUS_SUCCESS);
    EXPECT_EQ(U32At(readXp, 12), 1u << 24);
    EXPECT_EQ(set(Block({77, 200, 0x00010005, 1})), TSTATUS_INVALID_PARAMETER) << "source kind 1 has one channel";
    // The gain is a 16-bit number with 256 as unity: 0x0080 is 128, and 128 / 256 = 0.5. Block
    // cannot build this length.
    std::vector<uint8_t> destGain{77, 0, 0, 0, 201, 0, 0, 0, 1, 0, 0, 0, 0x80, 0}; // 14 bytes, gain 0.5
    ASSERT_EQ(set(destGain), TSTATUS_SUCCESS);
    // Three different refusals: a first word other than 77, one word too many for property 300,
    // and a write to a count that can just be read.
    EXPECT_EQ(set(Block({78, 300, 1})), TSTATUS_INVALID_PROPERTY);
    EXPECT_EQ(set(Block({77, 300, 1, 0})), TSTATUS_INVALID_LENGTH);
    EXPECT_EQ(set(Block({77, 101, 9})), TSTATUS_NOT_ALLOWED);

    // Levels: two records each of source kind 1 / 0 and destination kind 1.
    auto levels = Block({77, 301, 0, 0x0001, 0, 0x0000, 1, 0x0001, 1, 0x0101});
    auto level = [&](size_t record) {
        int16_t v;
        // The level is the upper half of a record's second word: for record 1 it lies at 8 + 8 + 6
        // = 22.
        std::memcpy(&v, levels.data() + 8 + 8 * record + 6, 2);
        return v;
    };
    ASSERT_EQ(get(levels), TSTATUS_SUCCESS);
    EXPECT_GT(level(0), -12000) << "input 1 carries signal";
    EXPECT_GT(level(1), -12000) << "USB playback carries signal";
    EXPECT_EQ(level(2), -12000) << "destinations are silent while the mixer is off";
    // Property 300 switches the mixer on. The crosspoint and gain set while it was off are kept
    // and take effect now.
    ASSERT_EQ(set(Block({77, 300, 1})), TSTATUS_SUCCESS);
    // The same block can be sent again, since the answer leaves the selectors in place.
    ASSERT_EQ(get(levels), TSTATUS_SUCCESS);
    EXPECT_GT(level(2), -12000) << "destination 0 hears input 1";
    EXPECT_LT(level(2), level(0)) << "through its 0.5 gain";
    EXPECT_EQ(level(3), -12000) << "nothing routed to destination 1";

    const auto h4 = Open("M4");
    // The query is the one that succeeded on the QL1, so the model is what makes it fail.
    EXPECT_EQ(TUSBAUDIO_GetDspProperty(h4, version.data(), 16), TSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(TUSBAUDIO_SetDspProperty(h4, version.data(), 16), TSTATUS_NOT_SUPPORTED);
}

TEST_F(DriverFeatures, ControlsTurnedOnTheUnitQueueNotifications)
{
    const auto h = Open(kDefaultSerial);
    // 99 shows that an empty queue really writes kind 0 and count 0 and does not just leave the
    // variables alone.
    uint32_t kind = 99, count = 99;
    uint8_t buffer[64];
    ASSERT_EQ(TUSBAUDIO_ReadDeviceNotification(h, &kind, buffer, 64, &count), TSTATUS_SUCCESS);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(count, 0u);

    // Volume counts in 1/256 dB: -5 * 256 = -1280.
    ASSERT_EQ(qcsim_set_control(kDefaultSerial, 10, 2, 1, -1280), QCSIM_OK); // -5 dB on channel 1
    ASSERT_EQ(qcsim_set_control(kDefaultSerial, 10, 1, 0, 1), QCSIM_OK);     // master mute
    // A refused change must queue nothing; the empty queue at the end of the test depends on it.
    EXPECT_EQ(qcsim_set_control(kDefaultSerial, 11, 1, 0, 1), QCSIM_E_ARGUMENT);

    // Notices come out in the order of the changes. A volume notice is unit, channel and a 16-bit
    // value; a mute notice has one byte of value, hence 4 and 3 bytes.
    ASSERT_EQ(TUSBAUDIO_ReadDeviceNotification(h, &kind, buffer, 64, &count), TSTATUS_SUCCESS);
    EXPECT_EQ(kind, 3u);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[1], 1);
    int16_t volume;
    std::memcpy(&volume, buffer + 2, 2);
    EXPECT_EQ(volume, -1280);
    ASSERT_EQ(TUSBAUDIO_ReadDeviceNotification(h, &kind, buffer, 64, &count), TSTATUS_SUCCESS);
    EXPECT_EQ(kind, 4u);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(buffer[2], 1);

    // The feature unit's current values follow.
    uint8_t cur[2];
    uint32_t n = 0;
    ASSERT_EQ(TUSBAUDIO_AudioControlRequestGet(h, 10, 1, 2, 1, cur, 2, &n, 100), TSTATUS_SUCCESS);
    // Low byte first: 0x00 and 0xFB give 0xFB00, which is -1280 as a signed 16-bit number.
    EXPECT_EQ(static_cast<int16_t>(cur[0] | (cur[1] << 8)), -1280);
    ASSERT_EQ(TUSBAUDIO_ReadDeviceNotification(h, &kind, buffer, 64, &count), TSTATUS_SUCCESS);
    EXPECT_EQ(kind, 0u) << "queue drained";
}

TEST_F(DriverFeatures, ConfigDescriptorReadsInTwoSteps)
{
    const auto h = Open(kDefaultSerial);
    // Four bytes reach just far enough to include the total length in bytes 2 and 3. A short
    // buffer gets a shortened copy, not an error.
    uint8_t head[4];
    uint32_t n = 0;
    ASSERT_EQ(TUSBAUDIO_GetUsbConfigDescriptor(h, head, 4, &n), TSTATUS_SUCCESS);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(head[1], 2);
    const uint16_t total = static_cast<uint16_t>(head[2] | (head[3] << 8));
    // The 16 spare bytes show that the returned count is the descriptor's length and not the
    // buffer's.
    std::vector<uint8_t> d(total + 16);
    ASSERT_EQ(TUSBAUDIO_GetUsbConfigDescriptor(h, d.data(), static_cast<uint32_t>(d.size()), &n), TSTATUS_SUCCESS);
    ASSERT_EQ(n, total);
    // Walk the descriptors: audio control, two streaming interfaces and the DFU interface.
    std::vector<std::pair<int, int>> interfaces;
    size_t dfuFunctional = 0;
    for (size_t i = 0; i < total; i += d[i])
    {
        // Each descriptor starts with its own length. A length of 0 would keep the loop on the
        // spot forever, and one past the end would read outside the descriptor.
        ASSERT_GT(d[i], 0);
        ASSERT_LE(i + d[i], total);
        // Type 4 is an interface. Alternate settings other than 0 are left out, so a streaming
        // interface with several of them is counted once.
        if (d[i + 1] == 4 && d[i + 3] == 0)
            interfaces.emplace_back(d[i + 5], d[i + 6]);
        if (d[i + 1] == 0x21)
            dfuFunctional = i;
    }
    EXPECT_EQ(interfaces, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 2}, {0xFE, 1}}));
    // Offset 0 holds the configuration descriptor itself, so 0 can stand for "not found".
    ASSERT_NE(dfuFunctional, 0u);
    EXPECT_EQ(d[dfuFunctional + 5] | (d[dfuFunctional + 6] << 8), 1024) << "transfer size";
    EXPECT_EQ(d[4], 4) << "bNumInterfaces";
}

} // namespace

// Declared by hand, and C linkage carries no parameter types, so the linker would not notice if a
// signature here differed from the definition.
extern "C"
{
    TUsbAudioStatus tusbaudio_usb_unit_hold(TUsbAudioHandle handle, uint32_t* hold);
    TUsbAudioStatus tusbaudio_usb_take_control(TUsbAudioHandle handle);
    TUsbAudioStatus tusbaudio_usb_give_audio_back(TUsbAudioHandle handle);
}

namespace
{

// 1 means the kernel's driver has the unit, 2 another handle, 3 this handle. 100 stands for a
// failed query and 99 for one that succeeded without writing, so neither passes for a real answer.
uint32_t HoldOf(TUsbAudioHandle h)
{
    uint32_t hold = 99;
    return tusbaudio_usb_unit_hold(h, &hold) == TSTATUS_SUCCESS ? hold : 100;
}

// Returns the status of the request, not the volume: the callers want to know whether the unit can
// be reached.
uint32_t ReadVolume(TUsbAudioHandle h)
{
    uint8_t cur[2];
    uint32_t n = 0;
    return TUSBAUDIO_AudioControlRequestGet(h, 10, 1, 2, 1, cur, 2, &n, 100);
}

} // namespace

// A unit bound by the kernel's audio driver refuses class requests until a handle takes
// control; then only that handle reaches it, until it gives the audio back, closes or the
// unit is plugged again.
// A take or a give-back, slow as a probe of the whole unit can be, holds the unit's requests
// and the hold query of every handle until it has ended, as the USB driver for real units does.
TEST_F(DriverFeatures, ATakeOrAGiveBackHoldsTheUnitsRequestsUntilItEnds)
{
    for (const char* change : {"TakeControl", "GiveAudioBack"})
    {
        SCOPED_TRACE(change);
        Load(R"({"devices": [{"model": "QL1", "serial": "K1", "kernel_driver": true}]})");
        const auto taker = Open("K1");
        const auto other = Open("K1");
        const bool giving = std::string(change) == "GiveAudioBack";
        if (giving)
        {
            // Audio can be given back only by the handle that holds the unit, so this pass takes
            // it first, before the delay is set up.
            ASSERT_EQ(tusbaudio_usb_take_control(taker), TSTATUS_SUCCESS);
        }
        // Delays the change once, long enough for the requests of the main thread to fall into it.
        ASSERT_EQ(qcsim_inject_latency("K1", change, -1, 300, 1), QCSIM_OK);
        // Marks the log's end, so the calls made during setup are not judged.
        const uint32_t first = qcsim_log_count();
        std::atomic<bool> done{false};
        std::thread changing([&] {
            EXPECT_EQ(giving ? tusbaudio_usb_give_audio_back(taker) : tusbaudio_usb_take_control(taker),
                      TSTATUS_SUCCESS);
            done = true;
        });
        // The statuses are ignored, because a request may rightly be refused before or after the
        // change; what counts is its place in the log.
        while (!done)
        {
            ReadVolume(other);
            // When giving back, the holder's own query is tried, since even the handle making the
            // change has to wait.
            HoldOf(giving ? taker : other);
        }
        changing.join();
        // Every request that began after the change began ended after it.
        std::vector<qcsim_log_entry> entries;
        for (uint32_t i = first, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry entry{};
            ASSERT_EQ(qcsim_log_get(i, &entry, nullptr, 0), QCSIM_OK);
            entries.push_back(entry);
        }
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const qcsim_log_entry& e) { return std::string(e.call) == change; });
        ASSERT_NE(at, entries.end());
        int held = 0;
        for (const qcsim_log_entry& e : entries)
        {
            // Skips the change itself and whatever began no later than it, which may rightly have
            // ended first. time_us is taken as the beginning of a call and sequence as the order
            // in which calls ended.
            if (&e == &*at || e.time_us <= at->time_us)
                continue;
            EXPECT_GT(e.sequence, at->sequence) << e.call << " went through during the change";
            ++held;
        }
        // Without this the loop above would also pass if no request had fallen into the change.
        EXPECT_GT(held, 0) << "no request was made during the change";
    }
}

TEST_F(DriverFeatures, AUnitOfTheKernelsDriverIsReachedOnlyByTheHandleThatTookIt)
{
    Load(R"({"devices": [{"model": "QL1", "serial": "K1", "kernel_driver": true}, {"model": "QL1", "serial": "S1"}]})");
    const auto taker = Open("K1");
    const auto other = Open("K1");
    uint32_t hold = 0;
    EXPECT_EQ(tusbaudio_usb_unit_hold(Open("S1"), &hold), TSTATUS_NOT_SUPPORTED) << "a shared unit";
    EXPECT_EQ(tusbaudio_usb_take_control(Open("S1")), TSTATUS_NOT_SUPPORTED);

    EXPECT_EQ(HoldOf(taker), 1u);
    EXPECT_EQ(ReadVolume(taker), TSTATUS_DEVICE_BUSY);
    // On a unit within reach, 16 bytes for property 300 are refused for their length. Busy shows
    // that the hold is checked first.
    const std::vector<uint8_t> version = Block({0, 300, 0, 0});
    EXPECT_EQ(TUSBAUDIO_SetDspProperty(taker, version.data(), 16), TSTATUS_DEVICE_BUSY);

    ASSERT_EQ(tusbaudio_usb_take_control(taker), TSTATUS_SUCCESS);
    EXPECT_EQ(HoldOf(taker), 3u);
    EXPECT_EQ(HoldOf(other), 2u);
    EXPECT_EQ(ReadVolume(taker), TSTATUS_SUCCESS);
    // Another handle's hold gives a different status from the kernel driver's, so a host can tell
    // the two apart.
    EXPECT_EQ(ReadVolume(other), TSTATUS_RESOURCE_IN_USE);
    EXPECT_EQ(tusbaudio_usb_take_control(other), TSTATUS_RESOURCE_IN_USE);
    EXPECT_EQ(tusbaudio_usb_give_audio_back(other), TSTATUS_RESOURCE_IN_USE);

    ASSERT_EQ(tusbaudio_usb_give_audio_back(taker), TSTATUS_SUCCESS);
    EXPECT_EQ(HoldOf(taker), 1u);
    EXPECT_EQ(ReadVolume(taker), TSTATUS_DEVICE_BUSY);

    // Given back when its taker closes, and when the unit comes back.
    ASSERT_EQ(tusbaudio_usb_take_control(other), TSTATUS_SUCCESS);
    ASSERT_EQ(TUSBAUDIO_CloseDevice(other), TSTATUS_SUCCESS);
    // Asked through the handle that stayed open: it sees the kernel's driver again, not a leftover
    // hold of the closed one.
    EXPECT_EQ(HoldOf(taker), 1u);
    ASSERT_EQ(tusbaudio_usb_take_control(taker), TSTATUS_SUCCESS);
    ASSERT_EQ(qcsim_unplug("K1"), QCSIM_OK);
    ASSERT_EQ(qcsim_plug("K1"), QCSIM_OK);
    // Uses a handle opened after the replug, and nobody gave the audio back, so it is the
    // unplugging that ended the hold.
    EXPECT_EQ(HoldOf(Open("K1")), 1u);
}
