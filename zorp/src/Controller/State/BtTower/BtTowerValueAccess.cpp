/*
 * Converts single words and text between the device's form and registry values, holding no state,
 * so calls may come in any order. Numbers bound for the device pass through Truncate before they
 * are narrowed to 16 bits. LevelWord hands its result to DbToLevelWord, and LevelToNormalized
 * finishes in NormalizeInRange.
 */
#include "Controller/State/BtTower/BtTowerValueAccess.h"

#include <algorithm>
#include <cmath>

#include "Controller/USBParameter.h"

namespace Tarvel::Baltaro::BtTower::ValueAccess
{

namespace
{
// Truncation toward zero of any float, kept inside what a 64-bit integer holds.
int64_t Truncate(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the integer's range is undefined, so the clamp must come before
    // the cast.
    return static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}
} // namespace

float FlagToValue(uint16_t word)
{
    return word != 0 ? 1.0f : 0.0f;
}

float InvertedFlagToValue(uint16_t word)
{
    return word != 0 ? 0.0f : 1.0f;
}

float RawToValue(uint16_t word)
{
    return static_cast<float>(word);
}

float MappedToValue(const USBParameter& record, uint16_t word)
{
    return record.mapping.ToNormalized(static_cast<float>(word));
}

float ScaledToValue(const USBParameter& record, uint16_t word)
{
    return record.ToNormalized(static_cast<float>(word));
}

float NormalizeInRange(float x, float low, float high)
{
    const float span = high - low;
    // The first test catches a zero span, the second a NaN or infinite one.
    if (!(span != 0.0f) || !std::isfinite(span))
        return 0.0f;
    const float position = (x - low) / span;
    // Written as a negated comparison so that a NaN position also gives 0.
    if (!(position > 0.0f))
        return 0.0f;
    return std::min(position, 1.0f);
}

// With a range of -60 to 0, level -3840 is -15, which lands at 0.75. The bounds are ordered by min
// and max, so a range running downward works too.
float LevelToNormalized(const USBParameter& record, int16_t level)
{
    const float low = record.mapping.min;
    const float high = record.mapping.max;
    float x = static_cast<float>(level) / 256.0f;
    x = std::max(x, std::min(low, high));
    x = std::min(x, std::max(low, high));
    return NormalizeInRange(x, low, high);
}

uint16_t TruncatedWord(float value)
{
    // The cast keeps the low 16 bits, so -1 becomes 65535.
    return static_cast<uint16_t>(Truncate(value));
}

uint16_t InvertedFlagWord(float value)
{
    return TruncatedWord(value) == 0 ? 1 : 0;
}

uint16_t MappedWord(const USBParameter& record, float value)
{
    // std::round rounds halves away from zero.
    return static_cast<uint16_t>(Truncate(std::round(static_cast<double>(record.mapping.FromNormalized(value)))));
}

uint16_t ScaledWord(const USBParameter& record, float value)
{
    // No rounding here, unlike MappedWord: a scaled 2.9 gives 2.
    return static_cast<uint16_t>(Truncate(record.ToScaled(value)));
}

uint16_t DbToLevelWord(float decibels, bool floor)
{
    // NaN takes the same path as infinity. A finite -6.5 dB becomes -1664, sent as 0xF980.
    if (std::isinf(decibels) || std::isnan(decibels))
        return floor ? static_cast<uint16_t>(0x8000) : 0;
    const double word = std::clamp(static_cast<double>(decibels) * 256.0, -32768.0, 32767.0);
    return static_cast<uint16_t>(static_cast<int16_t>(Truncate(word)));
}

uint16_t LevelWord(const USBParameter& record, float value, bool floor)
{
    const float decibels = record.ToScaled(value);
    // Gain 0 makes log10f return minus infinity, which DbToLevelWord turns into the below-minimum
    // word.
    const float gain = decibels >= record.mapping.min ? powf(10.0f, 0.05f * decibels) : 0.0f;
    const float back = 20.0f * log10f(gain);
    return DbToLevelWord(back, floor);
}

// For size 5, "abcé" is five bytes in UTF-8; the cut at 4 falls inside the last character and
// moves back to 3, giving "abc".
std::string TextForField(const std::string& text, int32_t size)
{
    const std::string untilZero = text.substr(0, text.find('\0'));
    // Also keeps zero and negative sizes away from the unsigned arithmetic below.
    if (size <= 1)
        return {};
    size_t cut = static_cast<size_t>(size) - 1;
    if (untilZero.size() <= cut)
        return untilZero;
    // Back up to the first byte of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(untilZero[cut]) & 0xC0) == 0x80)
        --cut;
    return untilZero.substr(0, cut);
}

} // namespace Tarvel::Baltaro::BtTower::ValueAccess
