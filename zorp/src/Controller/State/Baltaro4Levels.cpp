/*
 * Converts between dB levels and 16-bit level words, and between a channel's level and pan and its
 * pair of left and right words. Encoding runs from dB through a linear gain to DbWord, which does
 * the limiting. Decoding starts at WordDb and clamps to the range the caller gives. The functions
 * share no state, so they can be called in any order.
 */
#include "Controller/State/Baltaro4Levels.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::Baltaro::BT4
{

namespace
{
constexpr float kPi = 3.14159265358979323846f;
} // namespace

int16_t DbWord(double dB, bool silence)
{
    if (std::isinf(dB))
        return silence ? kSilentWord : 0;
    if (std::isnan(dB))
        return 0;
    // Clamped before the cast because an out-of-range conversion is undefined: 1.5 dB gives 384,
    // 200 dB gives 32767.
    return static_cast<int16_t>(std::trunc(std::clamp(dB * 256.0, -32768.0, 32767.0)));
}

int16_t GainWord(float gain)
{
    if (gain <= 0.0f)
        return kSilentWord;
    return DbWord(20.0f * std::log10(gain), true);
}

int16_t LevelWordOfDb(double dB, double minimum, bool minimumMeansOff)
{
    const bool audible = dB > minimum || (dB == minimum && !minimumMeansOff);
    const float gain = audible ? std::pow(10.0f, 0.05f * static_cast<float>(dB)) : 0.0f;
    // A gain of 0 is minus infinity: silence only where the minimum means off.
    if (gain <= 0.0f)
        return DbWord(-INFINITY, minimumMeansOff);
    return DbWord(20.0f * std::log10(gain), minimumMeansOff);
}

CellWords MixerCellWords(double dB, float pan, double floorDb)
{
    const float gain = dB > floorDb ? std::pow(10.0f, 0.05f * static_cast<float>(dB)) : 0.0f;
    const float left = pan == 1.0f ? 0.0f : gain * std::cos(pan * kPi / 2.0f);
    const float right = pan == 0.0f ? 0.0f : gain * std::sin(pan * kPi / 2.0f);
    return {GainWord(left), GainWord(right)};
}

double WordDb(int16_t word, double lo, double hi)
{
    return std::clamp(static_cast<double>(word) / 256.0, lo, hi);
}

double RoundToTenth(double value)
{
    return std::round(value * 10.0) / 10.0;
}

CellLevel DecodeMixerCellWords(int16_t left, int16_t right)
{
    auto gainOf = [](int16_t w) { return std::pow(10.0f, 0.05f * static_cast<float>(WordDb(w, -127.0, 12.0))); };
    float pan = 0.0f;
    float gain = 0.0f;
    // A silent side means a hard pan. With both silent the left test wins: pan 1 and, through the
    // clamp, -127 dB.
    if (left == kSilentWord)
    {
        pan = 1.0f;
        gain = gainOf(right);
    }
    else if (right == kSilentWord)
    {
        pan = 0.0f;
        gain = gainOf(left);
    }
    else
    {
        const float ga = gainOf(left);
        const float gb = gainOf(right);
        // The ratio of the gains is the tangent of the pan angle. Two words of -771 (-3.01 dB)
        // give pan 0.5, and dividing by cos(45 degrees) restores 0 dB.
        pan = std::atan(gb / ga) * 2.0f / kPi;
        gain = ga / std::cos(pan * kPi / 2.0f);
    }
    return {pan, static_cast<double>(std::round(200.0f * std::log10(gain))) * 0.1};
}

double TalkbackLevelDb(int16_t word)
{
    const float gain = std::pow(10.0f, 0.05f * static_cast<float>(WordDb(word, -61.0, 0.0)));
    return static_cast<double>(std::round(200.0f * std::log10(gain))) * 0.1;
}

int DimIndex(int16_t word)
{
    // Truncation lets a word slightly off a level match: -10.5 dB becomes -10, index 0.
    const double x = std::trunc(WordDb(word, kDimLevels.back(), kDimLevels.front()));
    const auto it = std::find(kDimLevels.begin(), kDimLevels.end(), x);
    return static_cast<int>(it - kDimLevels.begin());
}

} // namespace Tarvel::Baltaro::BT4
