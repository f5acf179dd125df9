#pragma once

// What the BT4 and the BTXR firmware share: a state record of 16-bit words that the unit
// sends little-endian, whole or by section, and meters from the meter signals, of which the
// control API can pin one to a raw value. Not thread-safe: the driver serialises every access.

#include "MeterGenerator.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qcsim
{

class RecordFirmware
{
public:
    RecordFirmware(uint32_t words, uint32_t meters, uint32_t meterSeed);
    virtual ~RecordFirmware() = default;

    // A change the unit makes itself; false for a word outside the record.
    bool SetWord(uint32_t word, uint16_t value);
    const std::vector<uint16_t>& Words() const { return m_words; }

    uint32_t MeterCount() const { return m_meterCount; }
    std::vector<int32_t> Meters(double seconds) const;
    void PinMeter(uint32_t index, int32_t raw) { m_pinned[index] = raw; }
    void ReleaseMeter(int32_t index);

protected:
    static void PutWord(std::vector<uint8_t>& out, uint16_t v);
    // The record's bytes [offset, offset + length).
    void PutRecordBytes(uint32_t offset, uint32_t length, std::vector<uint8_t>& out) const;
    // The meters as the unit sends them: signed 32-bit, little-endian.
    void PutMeters(double seconds, std::vector<uint8_t>& out) const;

    std::vector<uint16_t> m_words;

private:
    uint32_t m_meterCount;
    std::map<uint32_t, int32_t> m_pinned;
    MeterGenerator m_generator;
};

} // namespace qcsim
