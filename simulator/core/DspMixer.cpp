/*
 * Simulates a matrix mixer by its control state alone: gains from sources to destinations, one
 * gain per destination and an on/off switch. Get and Set work on property blocks that start with a
 * set id and a property id, and check size and addresses before they touch that state. No audio is
 * mixed: when levels are read, the amplitudes are worked out from the signal generator for the
 * given time and the gains then in force.
 */
#include "DspMixer.h"

#include "tusbaudio_sim.h"

#include <cmath>
#include <cstring>

namespace qcsim
{

namespace
{

// Gains are fixed point with 24 fraction bits: 1 << 23 is 0.5, and a negative gain inverts the
// signal.
constexpr int32_t kUnityGain = 1 << 24;

// Copied with memcpy because a value may be unaligned, such as the destination gain at byte 10 of
// its block.
uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

} // namespace

// Destinations start at unity but no crosspoint is set, so they stay silent until the host routes
// a source to them.
DspMixer::DspMixer(const DspConfig& config, uint32_t seed)
    : m_config(config)
    , m_generator(seed)
{
    for (size_t k = 0; k < 3; ++k)
        m_destinationGains[k].assign(m_config.destinations[k], kUnityGain);
}

// Gives each source its own place in the generator's channel numbering: USB playback 3 is channel
// 5, virtual channel 3 is channel 35.
uint32_t DspMixer::SourceChannel(uint32_t kind, uint32_t index)
{
    switch (kind)
    {
    case 1:
        return index; // hardware inputs
    case 0:
        return 2 + index; // USB playback
    default:
        return 32 + index; // virtual channels
    }
}

bool DspMixer::ValidSource(uint32_t kind, uint32_t index) const
{
    return kind < 3 && index < m_config.sources[kind];
}

bool DspMixer::ValidDestination(uint32_t kind, uint32_t index) const
{
    return kind < 3 && index < m_config.destinations[kind];
}

double DspMixer::SourceAmplitude(uint32_t kind, uint32_t index, double seconds) const
{
    return m_generator.Amplitude(SourceChannel(kind, index), seconds);
}

// Contributions are added with their sign, so equal amplitudes with gains of +1 and -1 cancel out.
// A source at 0.5 through a gain of 1 << 23 and a destination at unity gives 0.25. The address
// must be valid, since it indexes the gain vectors.
double DspMixer::DestinationAmplitude(uint32_t kind, uint32_t index, double seconds) const
{
    if (!m_enabled)
        return 0.0;
    double sum = 0.0;
    for (const auto& [key, gain] : m_crosspoints)
    {
        const auto [sk, si, dk, di] = key;
        if (dk == kind && di == index && gain != 0)
            sum += SourceAmplitude(sk, si, seconds) * gain / double(kUnityGain);
    }
    return std::fabs(sum) * m_destinationGains[kind][index] / double(kUnityGain);
}

// The block is the 8-byte header, four address bytes (source kind and index, destination kind and
// index) and a 4-byte gain. The size is tested first so that the address bytes exist when they are
// read.
uint32_t DspMixer::CheckCrosspointBlock(const uint8_t* block, uint32_t size) const
{
    if (size != 16)
        return TSTATUS_INVALID_LENGTH;
    if (!ValidSource(block[8], block[9]) || !ValidDestination(block[10], block[11]))
        return TSTATUS_INVALID_PARAMETER;
    return TSTATUS_SUCCESS;
}

// Header, two address bytes and a 4-byte gain, without padding: 8 + 2 + 4 = 14.
uint32_t DspMixer::CheckDestinationBlock(const uint8_t* block, uint32_t size) const
{
    if (size != 14)
        return TSTATUS_INVALID_LENGTH;
    if (!ValidDestination(block[8], block[9]))
        return TSTATUS_INVALID_PARAMETER;
    return TSTATUS_SUCCESS;
}

// The block goes both ways: the caller fills in the ids and addresses, and the results are written
// into the same bytes.
uint32_t DspMixer::Get(uint8_t* block, uint32_t size, double seconds) const
{
    if (size < 8)
        return TSTATUS_INVALID_LENGTH;
    if (U32(block) != TUSBAUDIO_DSP_PROPERTY_SET)
        return TSTATUS_INVALID_PROPERTY;
    const uint32_t id = U32(block + 4);
    auto count = [&](uint32_t value) {
        if (size != 12)
            return TSTATUS_INVALID_LENGTH;
        PutU32(block + 8, value);
        return TSTATUS_SUCCESS;
    };
    switch (id)
    {
    case 42:
        if (size != 16)
            return TSTATUS_INVALID_LENGTH;
        PutU32(block + 8, 2);
        PutU32(block + 12, 0);
        return TSTATUS_SUCCESS;
    // The ids do not follow the kind numbers: 100 and 101 are kind 1, 102 and 103 kind 0, 104 and
    // 105 kind 2, and the first pair has the destinations before the sources.
    case 100:
        return count(m_config.destinations[1]);
    case 101:
        return count(m_config.sources[1]);
    case 102:
        return count(m_config.sources[0]);
    case 103:
        return count(m_config.destinations[0]);
    case 104:
        return count(m_config.sources[2]);
    case 105:
        return count(m_config.destinations[2]);
    case 200:
    {
        if (const uint32_t status = CheckCrosspointBlock(block, size); status != TSTATUS_SUCCESS)
            return status;
        // A crosspoint missing from the map reads as gain 0, the same as one that was set to 0.
        const auto it = m_crosspoints.find({block[8], block[9], block[10], block[11]});
        PutU32(block + 12, static_cast<uint32_t>(it == m_crosspoints.end() ? 0 : it->second));
        return TSTATUS_SUCCESS;
    }
    case 201:
        if (const uint32_t status = CheckDestinationBlock(block, size); status != TSTATUS_SUCCESS)
            return status;
        PutU32(block + 10, static_cast<uint32_t>(m_destinationGains[block[8]][block[9]]));
        return TSTATUS_SUCCESS;
    case 300:
        return count(m_enabled ? 1 : 0);
    case 301:
        // After the header comes a list of 8-byte entries: direction, kind, index and a 16-bit
        // level to fill in. A size of 24 holds two entries, and a size of 8 succeeds with none.
        if ((size - 8) % 8 != 0)
            return TSTATUS_INVALID_LENGTH;
        for (uint32_t off = 8; off < size; off += 8)
        {
            const uint32_t direction = U32(block + off);
            const uint8_t kind = block[off + 4];
            const uint8_t index = block[off + 5];
            // An entry with an unknown direction or address keeps this floor and does not fail the
            // others.
            int16_t level = -12000;
            if (direction == 0 && ValidSource(kind, index))
                level = AmplitudeToCentiDb(SourceAmplitude(kind, index, seconds));
            else if (direction == 1 && ValidDestination(kind, index))
                level = AmplitudeToCentiDb(DestinationAmplitude(kind, index, seconds));
            std::memcpy(block + off + 6, &level, 2);
        }
        return TSTATUS_SUCCESS;
    default:
        return TSTATUS_INVALID_PROPERTY;
    }
}

uint32_t DspMixer::Set(const uint8_t* block, uint32_t size)
{
    if (size < 8)
        return TSTATUS_INVALID_LENGTH;
    if (U32(block) != TUSBAUDIO_DSP_PROPERTY_SET)
        return TSTATUS_INVALID_PROPERTY;
    switch (U32(block + 4))
    {
    case 42:
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 301:
        // Refused whatever the block's size, before any length check of the property itself.
        return TSTATUS_NOT_ALLOWED; // read-only
    case 200:
    {
        if (const uint32_t status = CheckCrosspointBlock(block, size); status != TSTATUS_SUCCESS)
            return status;
        const auto gain = static_cast<int32_t>(U32(block + 12));
        const Crosspoint key{block[8], block[9], block[10], block[11]};
        // Erasing on zero keeps the map down to the routes in use, which DestinationAmplitude
        // walks for each level it computes.
        if (gain == 0)
            m_crosspoints.erase(key);
        else
            m_crosspoints[key] = gain;
        return TSTATUS_SUCCESS;
    }
    case 201:
        if (const uint32_t status = CheckDestinationBlock(block, size); status != TSTATUS_SUCCESS)
            return status;
        m_destinationGains[block[8]][block[9]] = static_cast<int32_t>(U32(block + 10));
        return TSTATUS_SUCCESS;
    case 300:
    {
        if (size != 12)
            return TSTATUS_INVALID_LENGTH;
        const uint32_t on = U32(block + 8);
        // Only 0 and 1 are accepted; a refused value leaves the switch as it was. The gains are
        // kept while the mixer is off.
        if (on > 1)
            return TSTATUS_INVALID_PARAMETER;
        m_enabled = on == 1;
        return TSTATUS_SUCCESS;
    }
    default:
        return TSTATUS_INVALID_PROPERTY;
    }
}

} // namespace qcsim
