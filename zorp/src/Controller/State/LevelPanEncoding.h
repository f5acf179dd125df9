#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::Quillet
{

// Level words of the small interfaces: a signed 16-bit level in dB × 256 (8.8 fixed point),
// sent low byte first. The firmware and the views depend on the exact single-precision
// results of these functions: do not build them with fast-math.
// Threads: pure functions over plain values, called from any thread.

// The side carries nothing (-128 dB).
constexpr int16_t kSilenceWord = static_cast<int16_t>(0x8000);
// Floor written where a side should stay audible but its level is below the range (-60 dB).
constexpr int16_t kFloorWord = static_cast<int16_t>(0xC400);

// Level in dB to a word: an infinite level gives the silence word with the flag, 0 without;
// otherwise level × 256 limited to the 16-bit range and truncated.
int16_t DbToWord(float levelDb, bool silence);

// The two bytes (low first) of a level word: the level is first raised to 4 × the range
// minimum.
std::string EncodeLevelWord(float levelDb, float rangeMinimum, bool silence);

// The same for a registry record: its current normalised value through its mapping.
template <class Record>
std::string EncodeLevelWord(const Record& record, bool silence)
{
    return EncodeLevelWord(record.ToScaled(record.value.GetNumber()), record.mapping.min, silence);
}

// The one word written to both members of a replicated stereo pair: 3.01 dB below the
// level; the floor word where the level is below the minimum.
int16_t EncodePairWord(float levelDb, float rangeMinimum);
// Back to a level, 3.01 dB above the word; never below -60 dB.
float DecodePairWord(int16_t word, float rangeMinimum, float rangeMaximum);

struct PanWords
{
    int16_t left = 0;
    int16_t right = 0;
};

// Constant-power split of a level: 0 is full left, 1 full right. The silence word stays
// only on the side a hard pan turns off; other silent sides get the floor word.
PanWords PanLaw(float pan, float levelDb, float rangeMinimum);
// The four bytes of the two words: left low, left high, right low, right high.
std::string PanLawBytes(float pan, float levelDb, float rangeMinimum);

struct PanLevel
{
    float pan = 0.f;
    float levelDb = 0.f;
    // False when both words are silent: such a pair carries no pan (a fresh unit's silent
    // channels), and pan holds the centre.
    bool panKnown = true;
};

// Two words back to pan and level. No -60 dB floor here.
PanLevel ReversePanLaw(int16_t left, int16_t right, float rangeMinimum, float rangeMaximum);

struct StereoGains
{
    float left = 0.f;
    float right = 0.f;
};

// Pan law of the driver-side software mixer: linear gains, each quantised through a level
// word and limited to -240..0 dB.
StereoGains MixerPanLaw(float pan, float gain);

} // namespace Tarvel::Quillet
