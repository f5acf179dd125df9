/*
 * Computes an exponential curve and its inverse in one of three forms, chosen once at construction
 * from the scale k. Curve and InverseCurve switch on that stored shape, and Map and Unmap forward
 * to them. MapBlock allows the vector exponential only for the regular form.
 */
#include "ExponentialPotardMapping.h"

#include <cmath>

#include "VectorMath.h"

namespace Tarvel::MappingTools
{

ExponentialPotardMapping::ExponentialPotardMapping(float a)
    : ExponentialPotardMapping(a, 1.f / (expf(a) - 1.f))
{
}

ExponentialPotardMapping::ExponentialPotardMapping(float a, float k)
    : m_a(a)
    , m_k(k)
    , m_shape(ShapeOf(k))
{
}

ExponentialPotardMapping::Shape ExponentialPotardMapping::ShapeOf(float k)
{
    // A curvature of 0 gets here: exp(0) - 1 is 0, so k is 1 / 0, infinity.
    if (!std::isfinite(k))
        return Shape::Straight;
    if (k == 0.f)
        return Shape::Steep;
    return Shape::Curved;
}

float ExponentialPotardMapping::Curve(float u) const
{
    switch (m_shape)
    {
    case Shape::Curved:
        break;
    case Shape::Straight:
        return u;
    case Shape::Steep:
        // The exponent is at most 0 for u in [0, 1] and positive a, so nothing overflows: a = 100
        // gives exp(-50) at the middle and exactly 1 at u = 1.
        return expf(m_a * (u - 1.f));
    }
    return (expf(m_a * u) - 1.f) * m_k;
}

float ExponentialPotardMapping::InverseCurve(float v) const
{
    switch (m_shape)
    {
    case Shape::Curved:
        break;
    case Shape::Straight:
        return v;
    case Shape::Steep:
        return logf(v) / m_a + 1.f;
    }
    // Undoes Curve from the outside in: v / k restores exp(a * u) - 1, and the logarithm of that
    // plus 1 is a * u.
    return logf(v / m_k + 1.f) / m_a;
}

bool ExponentialPotardMapping::HasVectorCurve() const
{
    // Beyond |a| = 87 the vector exp clamps where expf would not.
    return m_shape == Shape::Curved && fabsf(m_a) <= 87.f;
}

float ExponentialPotardMapping::Map(float x) const
{
    return Curve(x);
}

float ExponentialPotardMapping::Unmap(float y) const
{
    return InverseCurve(y);
}

void ExponentialPotardMapping::MapBlock(float* values, unsigned count) const
{
    using namespace VectorMath;
    if (m_shape == Shape::Straight)
        return;
    const bool vector = HasVectorCurve();
    const Float4 a = Splat(m_a);
    const Float4 k = Splat(m_k);
    MapFourAtATime(
        values, count, [vector](Float4 x) { return vector && AllInUnitRange(x); },
        [a, k](Float4 x) { return (Exp(a * x) - Splat(1.f)) * k; },
        [this](float x) { return ExponentialPotardMapping::Map(x); });
}

} // namespace Tarvel::MappingTools
