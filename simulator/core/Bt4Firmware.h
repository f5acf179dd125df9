#pragma once

// Firmware of the BT4: a state record of 350 little-endian words that the unit sends whole or
// in sections, 48 meters, and memory requests (code 3, interface recipient, wIndex =
// entity << 8) on its entities:
//
//   75  IN   the 48 meters, signed 32-bit (full scale 2^31)
//   76  IN   the record by section: wValue 0 bytes 6-229 (224), 1 bytes 230-699 (470), 2 all
//   79  IN/OUT  one field, wValue = code | (sub-index << 10): a word, a bit, an element of an
//            array or the 16-byte name; writes to the fields only the unit changes are
//            accepted and ignored
//   81  OUT  a mixer cell, wValue = gain block | (cell << 10): its left and right level words
//
// Entity 78 is not here: it stays the generic memory of the larger models. Not thread-safe:
// the driver serialises every access.

#include "RecordFirmware.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qcsim
{

struct DeviceConfig;

class Bt4Firmware : public RecordFirmware
{
public:
    static constexpr uint32_t kWords = 350;
    static constexpr uint32_t kMeters = 48;
    static constexpr uint8_t kMeterEntity = 75;
    static constexpr uint8_t kStateEntity = 76;
    static constexpr uint8_t kFieldEntity = 79;
    static constexpr uint8_t kCellEntity = 81;
    // The word holding the requested clock source + 1.
    static constexpr uint32_t kClockWord = 103;

    // `clockPosition`: 1-based position of the clock the unit starts on.
    Bt4Firmware(const DeviceConfig& config, uint32_t clockPosition);

    static bool HoldsEntity(uint8_t entity)
    {
        return entity == kMeterEntity || entity == kStateEntity || entity == kFieldEntity || entity == kCellEntity;
    }

    uint32_t RequestIn(uint8_t request, uint8_t entity, uint16_t control, uint32_t length, double seconds,
                       std::vector<uint8_t>& reply) const;
    uint32_t RequestOut(uint8_t request, uint8_t entity, uint16_t control, const uint8_t* data, uint32_t length);

    // The driver switched the clock: the unit's clock word follows it.
    void ClockSelected(uint32_t position) { m_words[kClockWord] = static_cast<uint16_t>(position); }
    // The host asked for the clock at this 1-based position through the clock word; taken once.
    std::optional<uint32_t> TakeClockRequest();

private:
    std::optional<uint32_t> m_clockRequest;
};

} // namespace qcsim
