#pragma once

#include <cstdint>

namespace qcsim
{

// Plausible, reproducible signal levels: each channel follows a slow sine of its own
// period and phase with a little noise that changes every 20 ms. Same seed, channel and
// time give the same level.
// Threads: any; immutable once built.
class MeterGenerator
{
public:
    explicit MeterGenerator(uint32_t seed = 1)
        : m_seed(seed)
    {
    }

    // Peak amplitude in [0, 1] (1 = full scale) of `channel` at `seconds`.
    double Amplitude(uint32_t channel, double seconds) const;

    uint32_t Seed() const { return m_seed; }

private:
    uint32_t m_seed;
};

// Helpers shared by the firmware and the driver mixer.
double LevelWordToGain(uint16_t word);          // signed 8.8 dB; 0x8000 = silence
int32_t AmplitudeToMeterWord(double amplitude); // fraction of full scale as a signed 32-bit meter
int16_t AmplitudeToCentiDb(double amplitude);   // hundredths of a dB, floor -12000

} // namespace qcsim
