#pragma once

// Firmware of the larger models (BT2, BT4, BTXR) as far as their device facades reach it: the
// audio-class memory request (code 3, interface recipient, wIndex = entity << 8) on the
// parameter entity (79; 10 on the BTXR) and the second entity (78). Every control word of
// those entities holds a block of bytes, zero until written: an IN request returns its first
// wLength bytes, an OUT request replaces its first wLength bytes. A length of 0 or above
// kMaxBlock bytes, another request code or another entity stalls.

#include "Scenario.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qcsim
{

constexpr uint8_t kReqMemory = 0x03;

// Threads: not thread-safe, as the VirtualDevice that holds it: the driver serialises every access.
class MemoryFirmware
{
public:
    static constexpr uint32_t kMaxBlock = 1024;
    static constexpr uint8_t kSecondEntity = 78;

    explicit MemoryFirmware(const DeviceConfig& config);

    static uint8_t ParamEntity(Model model) { return model == Model::BTXR ? 10 : 79; }
    bool HoldsEntity(uint8_t entity) const { return entity == m_paramEntity || entity == kSecondEntity; }

    uint32_t RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, std::vector<uint8_t>& reply);
    uint32_t RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t length);

    // The unit's own view; false for an entity it does not hold or a bad size.
    bool Set(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size);
    bool Get(uint8_t entity, uint16_t control, uint8_t* data, uint32_t size) const;

private:
    uint8_t m_paramEntity;
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> m_memory;
};

} // namespace qcsim
