#pragma once

// The driver's software mixer of one device, reached through DSP property set 77. Every
// property is a little-endian block: set number 77, property id, then the payload.
//   42  mixer version (2), reserved word                    read
//   100 destination kind 1 count   101 source kind 1 count   read
//   102 source kind 0 count        103 destination kind 0    read
//   104 source kind 2 count        105 destination kind 2    read
//   200 source kind, index, destination kind, index (bytes), int32 gain 8.24   read, write
//   201 destination kind, index (bytes), int32 gain 8.24, 14 bytes unpadded    read, write
//   300 enable (0 or 1)                                      read, write
//   301 records {uint32 direction, uint8 kind, uint8 index, int16 level}      read: levels
// Levels are hundredths of a dB (-12000 = silence). Sources are measured signals; a
// destination is the sum of the sources through their crosspoint gains times its own gain,
// and silent while the mixer is disabled.

#include "MeterGenerator.h"
#include "Scenario.h"

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace qcsim
{

// Threads: not thread-safe, as the VirtualDevice that holds it: the driver serialises every access.
class DspMixer
{
public:
    DspMixer(const DspConfig& config, uint32_t seed);

    uint32_t Get(uint8_t* block, uint32_t size, double seconds) const;
    uint32_t Set(const uint8_t* block, uint32_t size);

    // Generator channel of a source; kind 1 index i and kind 0 index i follow the
    // firmware's input and playback meters so both views of a signal agree.
    static uint32_t SourceChannel(uint32_t kind, uint32_t index);

private:
    using Crosspoint = std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>;
    bool ValidSource(uint32_t kind, uint32_t index) const;
    bool ValidDestination(uint32_t kind, uint32_t index) const;
    // Reading and writing address a crosspoint (property 200) or a destination (201) alike.
    uint32_t CheckCrosspointBlock(const uint8_t* block, uint32_t size) const;
    uint32_t CheckDestinationBlock(const uint8_t* block, uint32_t size) const;
    double SourceAmplitude(uint32_t kind, uint32_t index, double seconds) const;
    double DestinationAmplitude(uint32_t kind, uint32_t index, double seconds) const;

    DspConfig m_config;
    MeterGenerator m_generator;
    std::map<Crosspoint, int32_t> m_crosspoints;
    std::array<std::vector<int32_t>, 3> m_destinationGains;
    bool m_enabled = false;
};

} // namespace qcsim
