/*
 * Stores byte blocks under pairs of entity and control word and serves them to host requests.
 * RequestIn and RequestOut check the request code and go through Get and Set, which the unit
 * itself can also call, so both sides work on the same map.
 */
#include "MemoryFirmware.h"

#include "tusbaudio_sim.h"

#include <algorithm>

namespace qcsim
{

MemoryFirmware::MemoryFirmware(const DeviceConfig& config)
    : m_paramEntity(ParamEntity(config.model))
{
    // Set asks HoldsEntity, which needs m_paramEntity, so that is set in the initialiser list;
    // entries for an entity not held are passed over.
    for (const auto& v : config.memory)
        Set(v.entity, v.control, v.bytes.data(), static_cast<uint32_t>(v.bytes.size()));
}

bool MemoryFirmware::Set(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size)
{
    if (!HoldsEntity(entity) || size == 0 || size > kMaxBlock)
        return false;
    auto& block = m_memory[{entity, control}];
    // Blocks grow and never shrink: 2 bytes written over a 4-byte block leave bytes 2 and 3 as
    // they were.
    if (block.size() < size)
        block.resize(size, 0);
    std::copy_n(data, size, block.begin());
    return true;
}

bool MemoryFirmware::Get(uint8_t entity, uint16_t control, uint8_t* data, uint32_t size) const
{
    if (!HoldsEntity(entity) || size == 0 || size > kMaxBlock)
        return false;
    // Zeros go in first, so bytes past a short or absent block read as zero, and no map entry is
    // created.
    std::fill_n(data, size, 0);
    if (const auto it = m_memory.find({entity, control}); it != m_memory.end())
        std::copy_n(it->second.begin(), std::min<size_t>(size, it->second.size()), data);
    return true;
}

uint32_t MemoryFirmware::RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length,
                                   std::vector<uint8_t>& reply)
{
    reply.clear();
    if (request != kReqMemory || !HoldsEntity(entity) || length == 0 || length > kMaxBlock)
        return TSTATUS_REQUEST_STALLED;
    reply.resize(length);
    Get(entity, control, reply.data(), length);
    return TSTATUS_SUCCESS;
}

uint32_t MemoryFirmware::RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data,
                                    uint32_t length)
{
    if (request != kReqMemory || !Set(entity, control, data, length))
        return TSTATUS_REQUEST_STALLED;
    return TSTATUS_SUCCESS;
}

} // namespace qcsim
