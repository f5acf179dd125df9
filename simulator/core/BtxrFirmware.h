#pragma once

// Firmware of the BTXR: a state record of 133 little-endian words, 38 meters, and memory
// requests (code 3, interface recipient, wIndex = entity << 8) on its entities:
//
//   10  IN/OUT  one field, wValue = (code << 8) | index: a word, a bit, an element of an
//            array or a 16-byte text. A write goes through the unit's own rules: an input's
//            pad, instrument and phase switches are refused (stalled) unless the input's
//            connector takes them, Phones Source 2 takes over the speakers' mono setting,
//            and each write marks its section (words 3, 31 and 97). The connector words
//            (21-30) belong to the unit: host writes are taken and ignored. A "Device Mode"
//            write (102) makes the unit restart (see TakeRestart).
//   13  IN   the record by section: wValue 0 words 3-30 (56 bytes), 1 words 31-132 (204),
//            2 all (266)
//   17  IN   the 38 meters, signed 32-bit (full scale 2^31)
//
// Entity 78 is not here: it stays the generic memory of the larger models. Not thread-safe:
// the driver serialises every access.

#include "RecordFirmware.h"

#include <cstdint>
#include <vector>

namespace qcsim
{

struct DeviceConfig;

class BtxrFirmware : public RecordFirmware
{
public:
    static constexpr uint32_t kWords = 133;
    static constexpr uint32_t kMeters = 38;
    static constexpr uint8_t kFieldEntity = 10;
    static constexpr uint8_t kStateEntity = 13;
    static constexpr uint8_t kMeterEntity = 17;
    static constexpr uint16_t kDeviceModeWord = 102;

    explicit BtxrFirmware(const DeviceConfig& config);

    static bool HoldsEntity(uint8_t entity)
    {
        return entity == kFieldEntity || entity == kStateEntity || entity == kMeterEntity;
    }

    uint32_t RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, double seconds,
                       std::vector<uint8_t>& reply) const;
    uint32_t RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t length);

    // True once after the host wrote the device mode: the unit then leaves the bus and comes
    // back in its new mode.
    bool TakeRestart();

private:
    bool m_restart = false;
};

} // namespace qcsim
