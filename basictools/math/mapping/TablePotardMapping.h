#pragma once

#include <vector>

#include "IPotardMappingCustom.h"

namespace Tarvel::MappingTools
{

// Piecewise-linear mapping through a table of strictly increasing breakpoints spread evenly
// over [0, 1]: position 0 gives the first breakpoint, 1 the last.
// Threads: any; immutable once built, as every mapping.
class TablePotardMapping : public IPotardMappingCustom
{
public:
    // Throws std::invalid_argument for an empty table or one that does not strictly increase.
    explicit TablePotardMapping(const std::vector<float>& breakpoints);

    float Map(float x) const override;
    float Unmap(float y) const override;
    float FirstShapeValue() const override { return 0.f; }
    float SecondShapeValue() const override { return 0.f; }
    void MapBlock(float* values, unsigned count) const override;
    bool IsAbsolute() const override { return true; }
    bool IsDiscrete() const { return true; }
    float GetMinValue() const override { return m_table.front(); }
    float GetMaxValue() const override { return m_table[m_table.size() - 2]; }

private:
    // The breakpoints followed by a copy of the last one, so that Map(1) needs no special case.
    std::vector<float> m_table;
};

} // namespace Tarvel::MappingTools
