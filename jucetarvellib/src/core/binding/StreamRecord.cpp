/*
 * Moves float samples through a ring whose two atomic indices are each stored by one side, and
 * keeps a mutex-guarded map from numeric handles to shared records. A parameter's data block leads
 * to its record in two steps: the first bytes of the block give a handle, then the map is searched
 * for it. The lookup hands out a shared pointer, so a record that was found stays alive for its
 * holder even when it is unregistered meanwhile.
 */
#include "core/binding/StreamRecord.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "core/binding/IParameterData.h"

namespace Tarvel::JuceTarvelLib
{

// A capacity below 2 is raised to 2, as one slot is kept free. The allocation may read m_capacity
// because that member is declared, and so initialised, before m_storage.
StreamFifo::StreamFifo(size_t capacity)
    : m_capacity(std::max<size_t>(capacity, 2))
    , m_storage(new float[m_capacity]())
{
}

size_t StreamFifo::Available() const
{
    const size_t write = m_writeIndex.load(std::memory_order_acquire);
    const size_t read = m_readIndex.load(std::memory_order_relaxed);
    return write >= read ? write - read : write + m_capacity - read;
}

size_t StreamFifo::Write(const float* samples, size_t count)
{
    const size_t write = m_writeIndex.load(std::memory_order_relaxed);
    const size_t read = m_readIndex.load(std::memory_order_acquire);
    const size_t used = write >= read ? write - read : write + m_capacity - read;
    // With capacity 8, write 6 and read 3, used is 3 and 4 more fit: a request for 5 is cut to 4,
    // two go to slots 6 and 7, two to slots 0 and 1, and next wraps from 10 to 2.
    count = std::min(count, m_capacity - 1 - used);
    const size_t first = std::min(count, m_capacity - write);
    std::memcpy(m_storage.get() + write, samples, first * sizeof(float));
    std::memcpy(m_storage.get(), samples + first, (count - first) * sizeof(float));
    size_t next = write + count;
    if (next >= m_capacity)
        next -= m_capacity;
    // Stored after the copies with release order, so a consumer that acquires this index also sees
    // the samples behind it.
    m_writeIndex.store(next, std::memory_order_release);
    return count;
}

size_t StreamFifo::Read(float* destination, size_t count)
{
    const size_t read = m_readIndex.load(std::memory_order_relaxed);
    const size_t write = m_writeIndex.load(std::memory_order_acquire);
    const size_t available = write >= read ? write - read : write + m_capacity - read;
    count = std::min(count, available);
    if (count == 0)
        return 0;
    const size_t first = std::min(count, m_capacity - read);
    std::memcpy(destination, m_storage.get() + read, first * sizeof(float));
    std::memcpy(destination + first, m_storage.get(), (count - first) * sizeof(float));
    size_t next = read + count;
    if (next >= m_capacity)
        next -= m_capacity;
    // The slots count as free for the producer only from here on, after they were copied out.
    m_readIndex.store(next, std::memory_order_release);
    return count;
}

void StreamFifo::Flush()
{
    // Only the read index moves; samples published after this load stay queued.
    m_readIndex.store(m_writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

namespace
{
struct Table
{
    std::mutex mutex;
    uint64_t next = 1;
    std::map<uint64_t, std::shared_ptr<StreamRecord>> records;
};

Table& TheTable()
{
    static Table table;
    return table;
}
} // namespace

uint64_t StreamRegistry::Register(std::shared_ptr<StreamRecord> record)
{
    if (record == nullptr)
        return 0;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    const uint64_t handle = table.next++;
    table.records.emplace(handle, std::move(record));
    return handle;
}

void StreamRegistry::Unregister(uint64_t handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    table.records.erase(handle);
}

std::shared_ptr<StreamRecord> StreamRegistry::Find(uint64_t handle)
{
    if (handle == 0)
        return nullptr;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    const auto found = table.records.find(handle);
    return found != table.records.end() ? found->second : nullptr;
}

uint64_t StreamHandleOf(std::span<const uint8_t> block)
{
    uint64_t handle = 0;
    if (block.size() >= sizeof(handle))
        std::memcpy(&handle, block.data(), sizeof(handle));
    return handle;
}

std::shared_ptr<StreamRecord> FindStreamRecord(const IParameterController& controller)
{
    if (!IsStreamData(controller))
        return nullptr;
    return StreamRegistry::Find(StreamHandleOf(GetParameterData(controller)));
}

} // namespace Tarvel::JuceTarvelLib
