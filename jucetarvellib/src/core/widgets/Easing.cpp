/*
 * Maps a progress value to an eased one through a numbered set of formulas, and turns a curve's
 * name into its number. The two halves meet only in that number: ParseEasingType returns an index
 * into kEasingNames and EvaluateEasing switches on it, so the order of the names and the case
 * labels have to change together. The small helpers hold pieces that several curves share. Nothing
 * is stored between calls.
 */
#include "core/widgets/Easing.h"

#include <cmath>

#include "language/description/BuilderConstants.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kSixthPi = 0.5235988f;
constexpr float kSixth = 0.16666667f;
// 13·π/2, the elastic curves' angular frequency.
constexpr float kElastic = 20.420353f;

float Pow2(float exponent)
{
    return std::pow(2.0f, exponent);
}

// Comparisons on the value widened to double, arithmetic in single precision.
float Bounce(float p)
{
    // Four parabolas that meet at height 1: at p = 4/11 the first gives 7.5625 * 16/121 = 1 and
    // the second 1.2 - 3.6 + 3.4 = 1. Changing one coefficient alone makes the curve jump at a
    // join.
    const double wide = p;
    if (wide < 4.0 / 11.0)
        return 7.5625f * p * p;
    if (wide < 8.0 / 11.0)
        return 9.075f * p * p - 9.9f * p + 3.4f;
    if (wide < 0.9)
        return 12.066482f * p * p - 19.635458f * p + 8.898061f;
    return 10.8f * p * p - 20.52f * p + 10.72f;
}

float Cube(float x)
{
    return x * x * x;
}
} // namespace

EasingType ParseEasingType(std::string_view name)
{
    using DeclarativeUI::kEasingNames;
    for (size_t i = 0; i < kEasingNames.size(); ++i)
        if (kEasingNames[i] == name)
            return static_cast<EasingType>(i);
    return 0;
}

float EvaluateEasing(float p, EasingType type)
{
    switch (type)
    {
    case 1:
        return p * p;
    case 2:
        return (2.0f - p) * p;
    case 3:
        return p < 0.5f ? 2.0f * p * p : (4.0f - 2.0f * p) * p - 1.0f;
    case 4:
        return Cube(p);
    case 5:
        return Cube(p - 1.0f) + 1.0f;
    case 6:
        return p < 0.5f ? 4.0f * Cube(p) : 0.5f * Cube(2.0f * p - 2.0f) + 1.0f;
    case 7:
        return p * p * p * p;
    case 8:
    {
        const float f = p - 1.0f;
        return 1.0f - f * f * f * f;
    }
    case 9:
    {
        const float f = p - 1.0f;
        return p < 0.5f ? 8.0f * p * p * p * p : 1.0f - 8.0f * f * f * f * f;
    }
    case 10:
        return p * p * p * p * p;
    case 11:
    {
        const float f = p - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case 12:
    {
        const float f = 2.0f * p - 2.0f;
        return p < 0.5f ? 16.0f * p * p * p * p * p : 0.5f * f * f * f * f * f + 1.0f;
    }
    case 13:
        return std::sin((p - 1.0f) * kHalfPi) + 1.0f;
    case 14:
        return std::sin(p * kHalfPi);
    case 15:
        return 0.5f * (1.0f - std::cos(p * kPi));
    case 16:
        // The root needs p within -1..1: a p of 1.1 makes the operand negative and the result NaN.
        return 1.0f - std::sqrt(1.0f - p * p);
    case 17:
        return std::sqrt((2.0f - p) * p);
    case 18:
        return p < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * p * p))
                        : 0.5f * (std::sqrt((2.0f * p - 3.0f) * (1.0f - 2.0f * p)) + 1.0f);
    case 19:
        // At p = 0 the power would be 2^-10, about 0.001, so the start is returned exactly; cases
        // 20 and 21 pin their ends for the same reason.
        return p == 0.0f ? p : Pow2(10.0f * (p - 1.0f));
    case 20:
        return p == 1.0f ? p : 1.0f - Pow2(-10.0f * p);
    case 21:
        if (p == 0.0f || p == 1.0f)
            return p;
        return p < 0.5f ? 0.5f * Pow2(20.0f * p - 10.0f) : 1.0f - 0.5f * Pow2(10.0f - 20.0f * p);
    case 22:
        return std::sin(kElastic * p) * Pow2(10.0f * (p - 1.0f));
    case 23:
        return std::sin(-kElastic - kElastic * p) * Pow2(-10.0f * p) + 1.0f;
    case 24:
    {
        const float q = 2.0f * p - 1.0f;
        return p < 0.5f ? 0.5f * std::sin(kElastic * 2.0f * p) * Pow2(10.0f * q)
                        : 0.5f * std::sin(-kElastic - kElastic * q) * Pow2(-10.0f * q) + 1.0f;
    }
    // The three Back curves place their division by 6 differently (angle, sine term, none).
    case 25:
        return Cube(p) - p * std::sin(p * kSixthPi);
    case 26:
    {
        const float f = 1.0f - p;
        return 1.0f - (Cube(f) - f * std::sin(f * kPi) * kSixth);
    }
    case 27:
    {
        if (p < 0.5f)
        {
            const float f = 2.0f * p;
            return 0.5f * (Cube(f) - f * std::sin(f * kPi));
        }
        const float f = 1.0f - (2.0f * p - 1.0f);
        return 0.5f * (1.0f - (Cube(f) - f * std::sin(f * kPi))) + 0.5f;
    }
    case 28:
        return 1.0f - Bounce(1.0f - p);
    case 29:
        return Bounce(p);
    case 30:
        // Each half is a whole bounce at double speed and half height: p = 0.25 gives 0.5 * (1 -
        // Bounce(0.5)) = 0.5 * (1 - 0.71875), about 0.14.
        return p < 0.5f ? 0.5f * (1.0f - Bounce(1.0f - 2.0f * p)) : 0.5f * (Bounce(2.0f * p - 1.0f) + 1.0f);
    default:
        return p;
    }
}

} // namespace Tarvel::JuceTarvelLib
