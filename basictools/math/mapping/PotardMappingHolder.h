#pragma once

#include <cstdint>

#include "PotardMappingValue.h"

namespace Tarvel::MappingTools
{

// A parameter's mapping with its range, display precisions and reversed flag, converting
// between the parameter's value and its normalised position. Conversions only read the
// holder; whoever changes it while other threads convert provides the locking.
class PotardMappingHolder
{
public:
    PotardMappingHolder();
    PotardMappingHolder(const PotardMappingHolder& other);
    // The source keeps its range, precisions and reversed flag and becomes linear.
    PotardMappingHolder(PotardMappingHolder&& other) noexcept;
    PotardMappingHolder& operator=(const PotardMappingHolder& other);
    PotardMappingHolder& operator=(PotardMappingHolder&& other) noexcept;
    ~PotardMappingHolder() = default;

    // Replace the mapping only; range, precisions and flags stay.
    void SetMapping(const PotardMappingValue& mapping);
    void SetMapping(const PotardMappingHolder& other);
    // Use a mapping defined elsewhere, without owning it; it must outlive this holder.
    void SetOutsideMapping(const IPotardMapping& mapping);

    const IPotardMapping& GetMapping() const { return *m_current; }
    bool IsAbsolute() const { return m_isAbsolute; }

    // Value to position in [0, 1]; values outside the range are clamped.
    float ToNormalized(float value) const;
    // Position to value; positions outside [0, 1] are clamped.
    float FromNormalized(float position) const;

    // The value rounded at the fine precision minus the value rounded at the display
    // precision (both through their texts): the fine part that a coarse rounding drops.
    float GetFinePrecisionDelta(float value) const;

    float min = 0.f;
    float max = 1.f;
    // Decimals of the value's text in normal and fine-tuning display; -1 lets the
    // formatting choose from the value's magnitude.
    int32_t precision = -1;
    int32_t precisionFinetune = -1;
    bool reversed = false;

private:
    void TakeMapping(const PotardMappingHolder& other);
    void Refresh();

    PotardMappingValue m_mapping;
    const IPotardMapping* m_outside = nullptr;
    const IPotardMapping* m_current = nullptr; // m_outside, or the alternative in m_mapping
    bool m_isAbsolute = false;
};

} // namespace Tarvel::MappingTools
