/*
 * Keeps a record of 16-bit words and a set of generated meters, and turns both into little-endian
 * bytes for the firmware classes built on it. The record has a fixed size from construction; pins
 * override meters at read time.
 */
#include "RecordFirmware.h"

namespace qcsim
{

RecordFirmware::RecordFirmware(uint32_t words, uint32_t meters, uint32_t meterSeed)
    : m_words(words, 0)
    , m_meterCount(meters)
    , m_generator(meterSeed)
{
}

bool RecordFirmware::SetWord(uint32_t word, uint16_t value)
{
    if (word >= m_words.size())
        return false;
    m_words[word] = value;
    return true;
}

void RecordFirmware::ReleaseMeter(int32_t index)
{
    if (index < 0)
        m_pinned.clear();
    else
        m_pinned.erase(static_cast<uint32_t>(index));
}

std::vector<int32_t> RecordFirmware::Meters(double seconds) const
{
    std::vector<int32_t> meters(m_meterCount, 0);
    for (uint32_t i = 0; i < m_meterCount; ++i)
        meters[i] = AmplitudeToMeterWord(m_generator.Amplitude(i, seconds));
    // Applied last, so a pin wins over the signal; one beyond the meter count has no effect.
    for (const auto& [index, raw] : m_pinned)
        if (index < meters.size())
            meters[index] = raw;
    return meters;
}

void RecordFirmware::PutWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void RecordFirmware::PutRecordBytes(uint32_t offset, uint32_t length, std::vector<uint8_t>& out) const
{
    // Stops at the end of the record, so the output may be shorter than asked. Byte 3 is the high
    // byte of word 1; an odd offset works too.
    for (uint32_t b = offset; b < offset + length && b / 2 < m_words.size(); ++b)
        out.push_back(static_cast<uint8_t>(m_words[b / 2] >> (8 * (b % 2))));
}

void RecordFirmware::PutMeters(double seconds, std::vector<uint8_t>& out) const
{
    for (int32_t m : Meters(seconds))
    {
        // Low half first, which with PutWord's byte order gives four little-endian bytes.
        PutWord(out, static_cast<uint16_t>(static_cast<uint32_t>(m)));
        PutWord(out, static_cast<uint16_t>(static_cast<uint32_t>(m) >> 16));
    }
}

} // namespace qcsim
