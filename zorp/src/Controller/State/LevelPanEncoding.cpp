/*
 * Converts levels in dB to 16-bit device words and back, alone, as a replicated pair, or split by
 * pan. Encoding turns dB into linear gain, scales it per side, then returns to dB and truncates to
 * a word; decoding runs the same steps backwards. No state is kept, so calls need no order.
 * Truncation makes a round trip slightly inexact, which the decoders absorb near 0 dB.
 */
#include "Controller/State/LevelPanEncoding.h"

#include <algorithm>
#include <cmath>

#ifdef __FAST_MATH__
#error "The level words must match the firmware's single-precision results: build without fast-math."
#endif

namespace Tarvel::Quillet
{

namespace
{

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kInvSqrt2 = 0.70710677f;

// 10^(dB/20), single precision.
float DbToGain(float db)
{
    return std::pow(10.0f, db * 0.05f);
}

// 20·log10(gain), single precision.
float GainToDb(float gain)
{
    return 20.0f * std::log10(gain);
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

// dB × 256 limited to the 16-bit range, truncated toward zero.
int16_t ScaleToWord(float db)
{
    // The limit comes before the cast because converting an out-of-range float to an integer is
    // undefined. Example: -3.0103 dB × 256 is -770.6, stored as -770.
    return static_cast<int16_t>(Clamp(static_cast<double>(db * 256.0f), -32768.0, 32767.0));
}

// A linear side gain to its word: silence when it is zero.
int16_t GainToWord(float gain)
{
    const float db = GainToDb(gain);
    return std::isinf(db) ? kSilenceWord : ScaleToWord(db);
}

// Below 0.01 dB the level is rounded to a tenth, which turns the small errors around 0 dB
// into 0.
float RoundNearZero(float db)
{
    // Example: 0 dB sent as a pair becomes word -770, or -3.0078 dB; adding 3.0103 leaves 0.0025,
    // which becomes 0.
    if (std::fabs(db) < 0.01f)
        return static_cast<float>(std::round(db * 10.0f) * 0.1);
    return db;
}

float WordToDb(int16_t word)
{
    return static_cast<float>(word) / 256.0f;
}

struct SideGains
{
    float left = 0.f;
    float right = 0.f;
};

// Constant power: the side that a hard pan turns off is exactly zero.
SideGains SplitGain(float pan, float gain)
{
    SideGains sides;
    sides.left = pan == 1.0f ? 0.0f : static_cast<float>(std::cos(pan * kHalfPi) * gain);
    sides.right = pan == 0.0f ? 0.0f : static_cast<float>(std::sin(pan * kHalfPi) * gain);
    return sides;
}

} // namespace

int16_t DbToWord(float levelDb, bool silence)
{
    if (std::isinf(levelDb))
        return silence ? kSilenceWord : static_cast<int16_t>(0);
    return ScaleToWord(levelDb);
}

std::string EncodeLevelWord(float levelDb, float rangeMinimum, bool silence)
{
    // With a finite minimum, minus infinity becomes finite here and skips DbToWord's infinite
    // branch: a minimum of -60 gives -240 dB, which ScaleToWord limits to -32768, the silence
    // word.
    const float level = std::max(4.0f * rangeMinimum, levelDb);
    const auto word = static_cast<uint16_t>(DbToWord(level, silence));
    // Built from a character list, so zero bytes count: 0 dB yields two zero bytes, not an empty
    // string.
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

int16_t EncodePairWord(float levelDb, float rangeMinimum)
{
    const float gain = levelDb >= rangeMinimum ? DbToGain(levelDb) : 0.0f;
    const int16_t word = GainToWord(gain * kInvSqrt2);
    return word == kSilenceWord ? kFloorWord : word;
}

float DecodePairWord(int16_t word, float rangeMinimum, float rangeMaximum)
{
    const auto level = static_cast<float>(Clamp(WordToDb(word), 4.0 * rangeMinimum, rangeMaximum));
    const float db = RoundNearZero(GainToDb(DbToGain(level) * kSqrt2));
    return db >= -59.99f ? db : -60.0f;
}

PanWords PanLaw(float pan, float levelDb, float rangeMinimum)
{
    const float gain = levelDb >= rangeMinimum ? DbToGain(levelDb) : 0.0f;
    const SideGains sides = SplitGain(pan, gain);
    PanWords words{GainToWord(sides.left), GainToWord(sides.right)};
    // Only the exact silence word is replaced; a quieter but finite side, say -76 dB close to a
    // hard pan, keeps its own word. ReversePanLaw relies on this, reading one silent side as a
    // hard pan.
    if (pan != 1.0f && words.left == kSilenceWord)
        words.left = kFloorWord;
    if (pan != 0.0f && words.right == kSilenceWord)
        words.right = kFloorWord;
    return words;
}

std::string PanLawBytes(float pan, float levelDb, float rangeMinimum)
{
    const PanWords words = PanLaw(pan, levelDb, rangeMinimum);
    const auto left = static_cast<uint16_t>(words.left);
    const auto right = static_cast<uint16_t>(words.right);
    return std::string{static_cast<char>(left & 0xFF), static_cast<char>(left >> 8), static_cast<char>(right & 0xFF),
                       static_cast<char>(right >> 8)};
}

PanLevel ReversePanLaw(int16_t left, int16_t right, float rangeMinimum, float rangeMaximum)
{
    const double low = 4.0 * rangeMinimum;
    const double high = rangeMaximum;
    auto sideGain = [&](int16_t word) { return DbToGain(static_cast<float>(Clamp(WordToDb(word), low, high))); };

    PanLevel result;
    float gain = 0.f;
    if (left == kSilenceWord && right == kSilenceWord)
    {
        // Nothing on either side: the words say nothing about where the channel sits.
        result.pan = 0.5f;
        result.panKnown = false;
        gain = sideGain(left);
    }
    else if (left == kSilenceWord)
    {
        result.pan = 1.0f;
        gain = sideGain(right);
    }
    else if (right == kSilenceWord)
    {
        result.pan = 0.0f;
        gain = sideGain(left);
    }
    else
    {
        const float gainLeft = sideGain(left);
        const float gainRight = sideGain(right);
        // Both gains come from finite dB values, so the divisor is above zero. Two words of -770
        // give ratio 1, an angle of a quarter pi and pan 0.5; dividing by that cosine then
        // restores the level to about 0 dB.
        result.pan = static_cast<float>(std::atan(gainRight / gainLeft) * kTwoOverPi);
        gain = static_cast<float>(gainLeft / std::cos(result.pan * kHalfPi));
    }
    result.levelDb = RoundNearZero(GainToDb(gain));
    return result;
}

StereoGains MixerPanLaw(float pan, float gain)
{
    const SideGains sides = SplitGain(pan, gain);
    auto quantise = [](float side) {
        // A side turned off comes back from the silence word as -128 dB, a gain near 4e-7 rather
        // than zero; gains above 1 are held at 1.
        const auto db = static_cast<float>(Clamp(WordToDb(GainToWord(side)), -240.0, 0.0));
        return DbToGain(db);
    };
    return StereoGains{quantise(sides.left), quantise(sides.right)};
}

} // namespace Tarvel::Quillet
