/*
 * Turns a seed, a channel and a time into a repeatable amplitude by hashing, with no changing
 * state, and converts level words and amplitudes to the units that the meters and mixers use.
 */
#include "MeterGenerator.h"

#include <algorithm>
#include <cmath>

namespace qcsim
{

namespace
{

uint64_t Mix(uint64_t x)
{
    // splitmix64 finaliser: cheap, well spread, no state.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double Unit(uint64_t x) // [0, 1)
{
    // The top 53 bits fit a double exactly, so the result stays below 1.
    return static_cast<double>(Mix(x) >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace

double MeterGenerator::Amplitude(uint32_t channel, double seconds) const
{
    // Seed and channel fill separate halves of the key; the offsets 1 to 3 below give one channel
    // three unrelated values.
    const uint64_t key = (static_cast<uint64_t>(m_seed) << 32) | channel;
    const double base = 0.15 + 0.55 * Unit(key * 4 + 1); // typical level of the channel
    const double period = 1.5 + 3.0 * Unit(key * 4 + 2); // seconds
    const double phase = 6.283185307179586 * Unit(key * 4 + 3);
    const double slow = 0.5 + 0.5 * std::sin(6.283185307179586 * seconds / period + phase);
    const auto step = static_cast<uint64_t>(std::max(0.0, seconds) * 50.0);
    const double noise = 0.1 * (Unit(key * 0x1000003ull + step * 0x9E37ull + 7) - 0.5);
    return std::clamp(base * (0.25 + 0.75 * slow) + noise * base, 0.0, 1.0);
}

double LevelWordToGain(uint16_t word)
{
    if (word == 0x8000)
        return 0.0;
    // The word 0xFCFE is -770, so -3.01 dB and a gain of about 0.707.
    const double db = static_cast<int16_t>(word) / 256.0;
    return std::pow(10.0, db / 20.0);
}

int32_t AmplitudeToMeterWord(double amplitude)
{
    const double a = std::clamp(amplitude, -1.0, 1.0);
    return static_cast<int32_t>(std::lround(a * 2147483647.0));
}

int16_t AmplitudeToCentiDb(double amplitude)
{
    // The logarithm has no finite value at 0, hence the floor; an amplitude of 0.5 gives -602.
    if (amplitude <= 1e-6)
        return -12000;
    const double centi = 2000.0 * std::log10(std::min(amplitude, 1.0));
    return static_cast<int16_t>(std::clamp(std::lround(centi), -12000l, 0l));
}

} // namespace qcsim
