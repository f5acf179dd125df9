/*
 * Turns a position into a frequency that rises by equal ratios, and back, with the factors for
 * both directions computed once in the constructor.
 */
#include "SemiToneToFreqMapping.h"

#include <cmath>

namespace Tarvel::MappingTools
{

// Both f0 and notes - 1 are divided by, so neither may be 0.
SemiToneToFreqMapping::SemiToneToFreqMapping(float f0, float notes)
    : m_f0(f0)
    , m_semitones(notes - 1.f)
    , m_octavePerTone(1.f / 12.f)
    , m_invF0(1.f / f0)
    , m_invSemitones(1.f / (notes - 1.f))
    , m_notes(notes)
{
}

float SemiToneToFreqMapping::Map(float x) const
{
    // With f0 = 440 and notes = 13, x = 1 gives 440 * 2^(12 / 12) = 880.
    return m_f0 * powf(2.f, x * m_semitones * m_octavePerTone);
}

float SemiToneToFreqMapping::Unmap(float y) const
{
    return 12.f * log2f(y * m_invF0) * m_invSemitones;
}

void SemiToneToFreqMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = SemiToneToFreqMapping::Map(values[i]);
}

} // namespace Tarvel::MappingTools
