#pragma once

// Live sample streams handed from a producer thread (an audio engine) to the widgets that draw
// them. A stream-data parameter's data block does not carry a record's address, since parameter
// data may come from outside the process: its first 8 bytes are the handle of a record in the
// process-wide registry below, and an unknown handle is no record.
//
// Threads: StreamFifo::Write and the record's lock are for the producer; Read, Flush and
// Available for the one consumer (the message thread). The registry may be used from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Tarvel::JuceTarvelLib
{

class IParameterController;

// Single-producer, single-consumer ring of floats. One slot stays free, so that equal indices
// mean empty; it holds at most capacity - 1 samples.
class StreamFifo
{
public:
    explicit StreamFifo(size_t capacity);
    StreamFifo(const StreamFifo&) = delete;
    StreamFifo& operator=(const StreamFifo&) = delete;

    size_t GetCapacity() const { return m_capacity; }
    size_t Available() const;
    // Producer: appends what fits of the samples; the number appended.
    size_t Write(const float* samples, size_t count);
    // Consumer: copies min(count, available) samples, oldest first; the number copied.
    size_t Read(float* destination, size_t count);
    // Consumer: drops everything queued.
    void Flush();

private:
    static constexpr size_t kCacheLine = 64;
    alignas(kCacheLine) std::atomic<size_t> m_writeIndex{0};
    alignas(kCacheLine) std::atomic<size_t> m_readIndex{0};
    alignas(kCacheLine) size_t m_capacity;
    std::unique_ptr<float[]> m_storage;
};

// One stream: its ring, its sample rate and a lock word that a producer may hold while it
// writes a block the consumer must see whole.
struct StreamRecord
{
    explicit StreamRecord(size_t capacity, float rate = 0.0f)
        : fifo(capacity)
        , sampleRate(rate)
    {
    }

    // One exchange; true when the word was free and is now taken.
    bool TryLock() { return lockWord.exchange(1, std::memory_order_acquire) == 0; }
    void Unlock() { lockWord.store(0, std::memory_order_release); }

    std::atomic<uint32_t> lockWord{0};
    StreamFifo fifo;
    std::atomic<float> sampleRate;
};

// The process-wide table of live streams. Handles start at 1 and are never reused, so a stale
// handle finds nothing rather than another stream.
class StreamRegistry
{
public:
    static uint64_t Register(std::shared_ptr<StreamRecord> record);
    static void Unregister(uint64_t handle);
    // The record of a handle; none for 0 or an unknown handle.
    static std::shared_ptr<StreamRecord> Find(uint64_t handle);
};

// The handle stored at the start of a stream-data block; 0 when the block is shorter.
uint64_t StreamHandleOf(std::span<const uint8_t> block);
// The record a stream-data parameter names; none for any other parameter.
std::shared_ptr<StreamRecord> FindStreamRecord(const IParameterController& controller);

} // namespace Tarvel::JuceTarvelLib
