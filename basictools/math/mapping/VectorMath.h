#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

// Four-float helpers for the block mappings: exp and log are the Cephes single-precision
// polynomials, evaluated in Estrin's form (shorter dependency chains than Horner's rule);
// a power is exp(p * log(x)). Written with GCC vector extensions so that the same source
// compiles to SSE on x86-64 and to NEON elsewhere. Loads and stores go through memcpy, so
// blocks need no particular alignment.
namespace Tarvel::MappingTools::VectorMath
{

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load(const float* values)
{
    Float4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

inline void Store(float* values, Float4 v)
{
    std::memcpy(values, &v, sizeof v);
}

inline Float4 Splat(float f)
{
    return Float4{f, f, f, f};
}

inline bool AllTrue(Int4 mask)
{
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
}

// Positions the vector paths take; anything else (outside [0, 1], NaN) goes to the scalar Map.
inline bool AllInUnitRange(Float4 x)
{
    return AllTrue((x >= Splat(0.f)) & (x <= Splat(1.f)));
}

inline Float4 Exp(Float4 x)
{
    x = x > Splat(88.3762626647949f) ? Splat(88.3762626647949f) : x;
    x = x < Splat(-88.3762626647949f) ? Splat(-88.3762626647949f) : x;

    // n = floor(x / ln 2 + 0.5)
    Float4 fx = x * Splat(1.44269504088896341f) + Splat(0.5f);
    Int4 n = __builtin_convertvector(fx, Int4);
    n += __builtin_convertvector(n, Float4) > fx; // truncation went up: step down (mask is -1)
    fx = __builtin_convertvector(n, Float4);

    x = x - fx * Splat(0.693359375f);
    x = x - fx * Splat(-2.12194440e-4f);
    const Float4 z = x * x;
    const Float4 z2 = z * z;
    const Float4 p01 = Splat(1.9875691500E-4f) * x + Splat(1.3981999507E-3f);
    const Float4 p23 = Splat(8.3334519073E-3f) * x + Splat(4.1665795894E-2f);
    const Float4 p45 = Splat(1.6666665459E-1f) * x + Splat(5.0000001201E-1f);
    Float4 y = p01 * z2 + (p23 * z + p45);
    y = y * z + x + Splat(1.f);

    const Int4 pow2n = (n + 127) << 23;
    return y * (Float4)pow2n;
}

// Natural logarithm of positive finite values (subnormals included).
inline Float4 Log(Float4 x)
{
    const Int4 tiny = x < Splat(FLT_MIN);
    x = tiny ? x * Splat(8388608.f) : x; // 2^23 brings subnormals into the normal range

    const Int4 bits = (Int4)x;
    Float4 e = __builtin_convertvector((bits >> 23) - 127, Float4);
    e = tiny ? e - Splat(23.f) : e;
    // Mantissa into [0.5, 1).
    x = (Float4)((bits & Int4{0x007fffff, 0x007fffff, 0x007fffff, 0x007fffff}) |
                 Int4{0x3f000000, 0x3f000000, 0x3f000000, 0x3f000000});
    e += Splat(1.f);

    const Int4 small = x < Splat(0.707106781186547524f);
    const Float4 tmp = small ? x : Splat(0.f);
    x = x - Splat(1.f);
    e = small ? e - Splat(1.f) : e;
    x = x + tmp;

    const Float4 z = x * x;
    const Float4 z2 = z * z;
    const Float4 z4 = z2 * z2;
    const Float4 p12 = Splat(-1.1514610310E-1f) * x + Splat(1.1676998740E-1f);
    const Float4 p34 = Splat(-1.2420140846E-1f) * x + Splat(1.4249322787E-1f);
    const Float4 p56 = Splat(-1.6668057665E-1f) * x + Splat(2.0000714765E-1f);
    const Float4 p78 = Splat(-2.4999993993E-1f) * x + Splat(3.3333331174E-1f);
    Float4 y = (p78 + z * p56) + z2 * (p34 + z * p12) + z4 * Splat(7.0376836292E-2f);
    y = y * x * z;

    y += e * Splat(-2.12194440e-4f);
    y += z * Splat(-0.5f);
    x = x + y;
    x += e * Splat(0.693359375f);
    return x;
}

// base^p for bases in [0, 1] and p > 0; a base of 0 gives 0.
inline Float4 Pow(Float4 base, float p)
{
    const Int4 zero = base == Splat(0.f);
    const Float4 safe = zero ? Splat(1.f) : base;
    const Float4 result = Exp(Splat(p) * Log(safe));
    return zero ? Splat(0.f) : result;
}

// Runs mapFour on consecutive groups of four values when canMapFour accepts them, and the
// scalar map on every other value, the remainder included.
template <typename CanMapFour, typename MapFour, typename MapOne>
inline void MapFourAtATime(float* values, unsigned count, CanMapFour canMapFour, MapFour mapFour, MapOne mapOne)
{
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Float4 v = Load(values + i);
        if (canMapFour(v))
        {
            Store(values + i, mapFour(v));
        }
        else
        {
            for (unsigned j = i; j < i + 4; ++j)
                values[j] = mapOne(values[j]);
        }
    }
    for (; i < count; ++i)
        values[i] = mapOne(values[i]);
}

} // namespace Tarvel::MappingTools::VectorMath
