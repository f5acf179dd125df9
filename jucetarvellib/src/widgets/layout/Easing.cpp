/*
 * Looks up a curve's number by name and evaluates the curve of that number. ParseEasingType
 * returns a position in kEasingNames and EvaluateEasing uses it as its case label, so the order of
 * the names and that of the cases must change together. The power and bounce helpers serve several
 * cases each; the other curves are written out in the switch. No state is kept, and t is not
 * clamped.
 */
#include "widgets/layout/Easing.h"

#include <cmath>

#include "language/BuilderConstants.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr float kPi = 3.14159265358979f;

float InPower(float t, int n)
{
    return std::pow(t, static_cast<float>(n));
}

float OutPower(float t, int n)
{
    return 1.0f - std::pow(1.0f - t, static_cast<float>(n));
}

// The two halves meet at 0.5; for n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
// 0.25 / 2 = 0.875.
float InOutPower(float t, int n)
{
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * std::pow(t, static_cast<float>(n))
                    : 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(n)) / 2.0f;
}

// Four parabolas that meet at the value 1 where they join, at 4/11, 8/11 and 9/10, and end on 1 at
// t = 1; changing one coefficient alone opens a jump there.
float BounceOut(float t)
{
    if (t < 4.0f / 11.0f)
        return (121.0f * t * t) / 16.0f;
    if (t < 8.0f / 11.0f)
        return (363.0f / 40.0f * t * t) - (99.0f / 10.0f * t) + 17.0f / 5.0f;
    if (t < 9.0f / 10.0f)
        return (4356.0f / 361.0f * t * t) - (35442.0f / 1805.0f * t) + 16061.0f / 1805.0f;
    return (54.0f / 5.0f * t * t) - (513.0f / 25.0f * t) + 268.0f / 25.0f;
}
} // namespace

int32_t ParseEasingType(std::string_view name)
{
    using DeclarativeUI::kEasingNames;
    for (size_t i = 0; i < kEasingNames.size(); ++i)
        if (kEasingNames[i] == name)
            return static_cast<int32_t>(i);
    // The caller cannot tell an unknown name from the first name in the list.
    return 0;
}

float EvaluateEasing(float t, int32_t type)
{
    constexpr float s = 1.70158f;
    switch (type)
    {
        case 1: return InPower(t, 2);
        case 2: return OutPower(t, 2);
        case 3: return InOutPower(t, 2);
        case 4: return InPower(t, 3);
        case 5: return OutPower(t, 3);
        case 6: return InOutPower(t, 3);
        case 7: return InPower(t, 4);
        case 8: return OutPower(t, 4);
        case 9: return InOutPower(t, 4);
        case 10: return InPower(t, 5);
        case 11: return OutPower(t, 5);
        case 12: return InOutPower(t, 5);
        case 13: return 1.0f - std::cos(t * kPi / 2.0f);
        case 14: return std::sin(t * kPi / 2.0f);
        case 15: return 0.5f * (1.0f - std::cos(kPi * t));
        case 16: return 1.0f - std::sqrt(1.0f - t * t);
        case 17: return std::sqrt((2.0f - t) * t);
        case 18:
            return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                            : 0.5f * (std::sqrt(-((2.0f * t) - 3.0f) * ((2.0f * t) - 1.0f)) + 1.0f);
        // The power alone would give 2^-10, about 0.001, at t = 0, so the start is returned
        // exactly.
        case 19: return t == 0.0f ? t : std::pow(2.0f, 10.0f * (t - 1.0f));
        case 20: return t == 1.0f ? t : 1.0f - std::pow(2.0f, -10.0f * t);
        case 21:
            if (t == 0.0f || t == 1.0f)
                return t;
            return t < 0.5f ? 0.5f * std::pow(2.0f, (20.0f * t) - 10.0f)
                            : -0.5f * std::pow(2.0f, (-20.0f * t) + 10.0f) + 1.0f;
        case 22: return std::sin(13.0f * kPi / 2.0f * t) * std::pow(2.0f, 10.0f * (t - 1.0f));
        case 23: return std::sin(-13.0f * kPi / 2.0f * (t + 1.0f)) * std::pow(2.0f, -10.0f * t) + 1.0f;
        case 24:
            return t < 0.5f ? 0.5f * std::sin(13.0f * kPi / 2.0f * (2.0f * t)) * std::pow(2.0f, 10.0f * ((2.0f * t) - 1.0f))
                            : 0.5f * (std::sin(-13.0f * kPi / 2.0f * ((2.0f * t - 1.0f) + 1.0f)) *
                                          std::pow(2.0f, -10.0f * (2.0f * t - 1.0f)) + 2.0f);
        // Dips below 0 before rising: t = 0.5 gives 0.25 * (1.351 - 1.702), about -0.088, so a
        // caller must accept values outside 0 ... 1.
        case 25: return t * t * ((s + 1.0f) * t - s);
        case 26:
        {
            const float u = t - 1.0f;
            return u * u * ((s + 1.0f) * u + s) + 1.0f;
        }
        case 27:
        {
            constexpr float s2 = s * 1.525f;
            if (t < 0.5f)
                return 0.5f * (4.0f * t * t * ((s2 + 1.0f) * 2.0f * t - s2));
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s2 + 1.0f) * u + s2) + 2.0f);
        }
        case 28: return 1.0f - BounceOut(1.0f - t);
        case 29: return BounceOut(t);
        // t = 0.25 gives 0.5 * (1 - BounceOut(0.5)) = 0.5 * (1 - 0.71875), about 0.141.
        case 30: return t < 0.5f ? 0.5f * (1.0f - BounceOut(1.0f - 2.0f * t)) : 0.5f * BounceOut(2.0f * t - 1.0f) + 0.5f;
        default: return t;
    }
}

} // namespace Tarvel::JuceTarvelLib
