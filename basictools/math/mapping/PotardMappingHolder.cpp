/*
 * Converts between a parameter's value and its normalised position, through a mapping held by
 * value or one borrowed by pointer. m_current points at the one in use, which may lie inside the
 * object itself, so each change of mapping must end in Refresh. Results are scaled between min and
 * max unless the mapping is absolute.
 */
#include "PotardMappingHolder.h"

#include <algorithm>
#include <string>

#include "ValueFormatting.h"

namespace Tarvel::MappingTools
{

namespace
{
// Below 0 or NaN gives 0, above 1 gives 1.
float ClampUnit(float x)
{
    if (!(x > 0.f))
        return 0.f;
    return x > 1.f ? 1.f : x;
}
} // namespace

PotardMappingHolder::PotardMappingHolder()
{
    Refresh();
}

PotardMappingHolder::PotardMappingHolder(const PotardMappingHolder& other)
    : min(other.min)
    , max(other.max)
    , precision(other.precision)
    , precisionFinetune(other.precisionFinetune)
    , reversed(other.reversed)
    , m_mapping(other.m_mapping)
    , m_outside(other.m_outside)
{
    // The source's m_current may point into its own m_mapping, so it is worked out afresh here
    // instead of being copied.
    Refresh();
}

PotardMappingHolder::PotardMappingHolder(PotardMappingHolder&& other) noexcept
    : PotardMappingHolder(static_cast<const PotardMappingHolder&>(other))
{
    other.SetMapping(LinearPotardMapping());
}

PotardMappingHolder& PotardMappingHolder::operator=(const PotardMappingHolder& other)
{
    if (this != &other)
    {
        min = other.min;
        max = other.max;
        precision = other.precision;
        precisionFinetune = other.precisionFinetune;
        reversed = other.reversed;
        TakeMapping(other);
    }
    return *this;
}

PotardMappingHolder& PotardMappingHolder::operator=(PotardMappingHolder&& other) noexcept
{
    if (this != &other)
    {
        *this = static_cast<const PotardMappingHolder&>(other);
        other.SetMapping(LinearPotardMapping());
    }
    return *this;
}

void PotardMappingHolder::SetMapping(const PotardMappingValue& mapping)
{
    m_mapping = mapping;
    // Refresh prefers an outside mapping, so without this reset the new one would be stored but
    // not used.
    m_outside = nullptr;
    Refresh();
}

void PotardMappingHolder::SetMapping(const PotardMappingHolder& other)
{
    if (this != &other)
        TakeMapping(other);
}

void PotardMappingHolder::SetOutsideMapping(const IPotardMapping& mapping)
{
    m_outside = &mapping;
    Refresh();
}

void PotardMappingHolder::TakeMapping(const PotardMappingHolder& other)
{
    m_mapping = other.m_mapping;
    m_outside = other.m_outside;
    Refresh();
}

void PotardMappingHolder::Refresh()
{
    m_current = m_outside != nullptr ? m_outside : &AsPotardMapping(m_mapping);
    // Cached for the conversions, and read from the mapping chosen just above, so the order
    // matters.
    m_isAbsolute = m_current->IsAbsolute();
}

float PotardMappingHolder::ToNormalized(float value) const
{
    float x = value;
    if (!m_isAbsolute)
    {
        // min may be above max: the clamp needs sorted limits, while the division keeps the sign.
        // With min 10 and max 0, a value of 2 gives (2 - 10) / -10 = 0.8.
        const float lower = std::min(min, max);
        const float upper = std::max(min, max);
        const float clamped = value < lower ? lower : (value > upper ? upper : value);
        const float range = max - min;
        x = range != 0.f ? (clamped - min) / range : 0.f;
    }
    float n = m_current->Unmap(x);
    // Reversal follows Unmap here and precedes Map in FromNormalized, so that the two conversions
    // undo each other.
    if (reversed)
        n = 1.f - n;
    return ClampUnit(n);
}

float PotardMappingHolder::FromNormalized(float position) const
{
    if (reversed)
        position = 1.f - position;
    const float y = m_current->Map(ClampUnit(position));
    if (m_isAbsolute)
        return y;
    // An empty range holds one value; y * 0 would turn an infinite y into NaN.
    if (max == min)
        return min;
    // With min 20 and max 220, y = 0.25 gives 0.25 * 200 + 20 = 70.
    return y * (max - min) + min;
}

float PotardMappingHolder::GetFinePrecisionDelta(float value) const
{
    // Coarse text first, then the fine one; both read back as floats.
    const float coarse = std::stof(FormatValueText(value, precision));
    const float fine = std::stof(FormatValueText(value, precisionFinetune));
    // For 1.237 with 1 and 3 decimals this is 1.237 - 1.2, about 0.037; it is negative when the
    // coarse text was rounded up.
    return fine - coarse;
}

} // namespace Tarvel::MappingTools
