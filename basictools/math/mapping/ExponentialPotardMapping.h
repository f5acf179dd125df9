#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// (exp(a*x) - 1) * k with k = 1 / (exp(a) - 1): 0 at 0, 1 at 1, curvature a.
// Threads: any; immutable once built, as every mapping.
class ExponentialPotardMapping : public IPotardMapping
{
public:
    explicit ExponentialPotardMapping(float a);
    // A curve with a stored k instead of the computed one.
    ExponentialPotardMapping(float a, float k);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_a; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return false; }

protected:
    // The curve over [0, 1] and its inverse.
    float Curve(float u) const;
    float InverseCurve(float v) const;
    // Whether the four-at-a-time path computes the curve (see m_shape).
    bool HasVectorCurve() const;

    float m_a;
    float m_k;

private:
    // exp(a) - 1 rounds to 0 for a curvature too close to 0 (k infinite: the limit is a
    // straight line), and exp(a) overflows for a curvature above about 88.7 (k zero: the
    // curve is computed as exp(a * (x - 1)) instead). Either would otherwise give NaN.
    enum class Shape : unsigned char
    {
        Curved,
        Straight,
        Steep,
    };
    static Shape ShapeOf(float k);

    Shape m_shape;
};

} // namespace Tarvel::MappingTools
