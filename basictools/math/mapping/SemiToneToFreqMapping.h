#pragma once

#include "IPotardMapping.h"

namespace Tarvel::MappingTools
{

// Frequencies over N - 1 semitones upward from f0; Map yields the frequency itself.
// Threads: any; immutable once built, as every mapping.
class SemiToneToFreqMapping : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float f0, float notes);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return m_f0; }
    float SecondShapeValue() const override { return m_notes; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }

private:
    float m_f0;
    float m_semitones;     // N - 1
    float m_octavePerTone; // 1 / 12
    float m_invF0;
    float m_invSemitones;
    float m_notes;
};

} // namespace Tarvel::MappingTools
