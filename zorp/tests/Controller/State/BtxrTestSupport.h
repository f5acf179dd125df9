/*
 * Feeds a controller under test device memory that the test sets, and hands back what was written
 * to the device. A test changes the memory with SetWord, ClassRequestIn serves it to the poll
 * thread, and writes arriving in ClassControlOut queue up until ClearWrites. One mutex covers the
 * memory and the queue, while readStatus is atomic and can change without it. A write does not
 * alter the memory, so a test that wants it read back has to set the words itself.
 */
#pragma once

// A stand-in for a BTXR's audio interface in the controller's unit tests: it answers the
// memory reads from a record it holds and records every memory write, with the status and
// the byte count the test asks for. Any thread may use it (the poll thread reads through it).

#include "AudioInterface.h"
#include "BaltaroLib/BTXRDevice.h"
#include "DeviceRecord.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace BtxrTest
{

using Tarvel::USB::DeviceStatus;

struct Write
{
    uint8_t entity;
    uint8_t selector;
    uint8_t channel;
    std::vector<uint8_t> bytes;

    bool operator==(const Write&) const = default;
};

class FakeBtxrAudio : public Tarvel::USB::AudioInterface
{
public:
    FakeBtxrAudio()
        : AudioInterface(&m_record)
    {
        // Done in the body because the base takes the address of m_record before that member is
        // constructed.
        m_record.handle.store(1);
    }
    // Polling has to end here: once this destructor is through, the mutex and the record that
    // ClassRequestIn uses are destroyed.
    ~FakeBtxrAudio() override { StopPolling(); }

    DeviceStatus Open(const Tarvel::USB::InterfaceContext&) override { return DeviceStatus::Success; }
    void Close() override {}

    // Entity 13: the record by selector (0 words 3-30, 1 words 31-132, 2 all); entity 17: zeros.
    DeviceStatus ClassRequestIn(uint8_t, uint8_t entity, uint16_t wValue, uint16_t length, uint8_t* data,
                                uint32_t& transferred, uint32_t, uint8_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        transferred = 0;
        // A failing status leaves `data` untouched and reports 0 bytes, whatever the entity.
        if (const DeviceStatus status = readStatus.load(); status != DeviceStatus::Success)
            return status;
        std::vector<uint8_t> reply;
        if (entity == 13 && wValue <= 2)
        {
            // Two bytes a word: selector 0 starts at byte 2 × 3 = 6 and takes 28 words (56 bytes),
            // selector 1 starts at 2 × 31 = 62 and takes 102 words (204 bytes), which ends exactly
            // at byte 266. Words 0-2 come only with selector 2.
            const size_t first = wValue == 0 ? 6 : wValue == 1 ? 62 : 0;
            const size_t count = wValue == 0 ? 56 : wValue == 1 ? 204 : 266;
            reply.assign(record.begin() + static_cast<std::ptrdiff_t>(first),
                         record.begin() + static_cast<std::ptrdiff_t>(first + count));
        }
        else if (entity == 17)
        {
            reply.assign(152, 0);
        }
        else
        {
            return DeviceStatus::BadDeviceResponse;
        }
        // A buffer shorter than the reply gets the first `length` bytes and still Success; the
        // caller learns the size from `transferred`.
        transferred = static_cast<uint32_t>(std::min<size_t>(reply.size(), length));
        std::copy_n(reply.begin(), transferred, data);
        return DeviceStatus::Success;
    }
    DeviceStatus ClassControlOut(uint8_t, uint8_t entity, uint8_t selector, uint8_t channel, uint16_t length,
                                 uint8_t* data, uint32_t& transferred, uint32_t, uint8_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The bytes are copied, as the caller's buffer need not outlive the call. The full length
        // is recorded even when a short count is reported below.
        writes.push_back({entity, selector, channel, std::vector<uint8_t>(data, data + length)});
        // Stops at 0 instead of wrapping round: 2 bytes with shortWriteBy 1 report 1, with
        // shortWriteBy 5 report 0. The status stays Success, so only the count shows a short
        // write.
        transferred = length > shortWriteBy ? length - shortWriteBy : 0;
        return DeviceStatus::Success;
    }

    DeviceStatus GetClockSources(uint8_t, uint8_t, std::vector<std::string>&) override { return Fail(); }
    DeviceStatus GetCurrentClockSource(uint8_t, uint8_t, uint8_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetCurrentClockSource(uint8_t, uint8_t, uint8_t, uint32_t) override { return Fail(); }
    DeviceStatus GetSupportedSampleRates(uint8_t, uint8_t, std::vector<uint32_t>&) override { return Fail(); }
    DeviceStatus GetCurrentSampleRate(uint8_t, uint8_t, uint32_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetSampleRate(uint8_t, uint8_t, uint32_t, uint32_t) override { return Fail(); }
    DeviceStatus GetCurrentStreamFormat(uint8_t, uint8_t, uint32_t, uint32_t&) override { return Fail(); }
    DeviceStatus SetCurrentStreamFormat(uint8_t, uint8_t, uint32_t, uint32_t) override { return Fail(); }
    DeviceStatus GetStreamFormatSelectionMode(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioMinBufferSize(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioMaxBufferSize(uint8_t, uint8_t, uint32_t&) override { return Fail(); }
    DeviceStatus GetAsioBufferSize(uint8_t, uint8_t, uint32_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetAsioBufferSize(uint8_t, uint8_t, uint32_t) override { return Fail(); }
    DeviceStatus GetAsioSafeMode(uint8_t, uint8_t, uint32_t&, uint32_t) override { return Fail(); }
    DeviceStatus SetAsioSafeMode(uint8_t, uint8_t, uint32_t) override { return Fail(); }
    void SetCrosspointGain(uint32_t, uint32_t, double) override {}
    double GetCrosspointGain(uint32_t, uint32_t) override { return 0; }
    void SetDestinationGain(uint32_t, double) override {}
    int16_t GetDestinationLevel(uint32_t) override { return 0; }
    int16_t GetSourceLevel(uint32_t) override { return 0; }
    void RefreshLevels() override {}

    // Stores the low byte first: 0x1234 in word 3 puts 0x34 at byte 6 and 0x12 at byte 7. Both
    // bytes change under one lock, so a read cannot see half a word. `word` must be below 133; it
    // is not checked.
    void SetWord(size_t word, uint16_t value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        record[2 * word] = static_cast<uint8_t>(value & 0xFF);
        record[2 * word + 1] = static_cast<uint8_t>(value >> 8);
    }
    // Memory writes of the entity, oldest first.
    std::vector<Write> Writes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy, which later writes do not change.
        return writes;
    }
    void ClearWrites()
    {
        std::lock_guard<std::mutex> lock(mutex);
        writes.clear();
    }

    // Set by the tests while the poll thread reads.
    std::atomic<DeviceStatus> readStatus{DeviceStatus::Success};
    std::mutex mutex; // guards the fields below
    std::array<uint8_t, 266> record{};
    uint16_t shortWriteBy = 0; // bytes a write falls short by
    std::vector<Write> writes;

private:
    static DeviceStatus Fail() { return DeviceStatus::NotSupported; }

    Tarvel::USB::DeviceRecord m_record;
};

// The fake behind the BTXR's device facade.
struct FakeUnit
{
    std::shared_ptr<FakeBtxrAudio> audio = std::make_shared<FakeBtxrAudio>();
    // Built from `audio`, which must therefore stay declared first. The test keeps its own pointer
    // to the fake for setting words and looking at writes.
    std::shared_ptr<Tarvel::BaltaroLib::BTDevice> device = std::make_shared<Tarvel::BaltaroLib::BTXRDevice>(audio);
};

} // namespace BtxrTest
