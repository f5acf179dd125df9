/*
 * Interpolates linearly between evenly spaced breakpoints and searches the same table for the way
 * back. The constructor checks the breakpoints before it stores them; Unmap relies on their strict
 * increase, and both directions leave the extra last entry out of their count n.
 */
#include "TablePotardMapping.h"

#include <algorithm>
#include <stdexcept>

namespace Tarvel::MappingTools
{

TablePotardMapping::TablePotardMapping(const std::vector<float>& breakpoints)
{
    if (breakpoints.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    // The comparison is negated so that a NaN beside another breakpoint is rejected too.
    for (size_t i = 1; i < breakpoints.size(); ++i)
        if (!(breakpoints[i] > breakpoints[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    m_table = breakpoints;
    m_table.push_back(breakpoints.back());
}

float TablePotardMapping::Map(float x) const
{
    // Negated so that NaN becomes 0; casting NaN to size_t below would be undefined.
    if (!(x > 0.f))
        x = 0.f;
    else if (x > 1.f)
        x = 1.f;
    const size_t n = m_table.size() - 1;
    const float p = x * static_cast<float>(n - 1);
    // p never reaches n, so i + 1 stays inside the table (the copy serves i = n - 1).
    const size_t i = std::min(static_cast<size_t>(p), n - 1);
    // Breakpoints 10, 20, 40 at x = 0.75: p = 1.5, i = 1, result 20 + 0.5 * 20 = 30.
    return m_table[i] + (p - static_cast<float>(i)) * (m_table[i + 1] - m_table[i]);
}

float TablePotardMapping::Unmap(float y) const
{
    const size_t n = m_table.size() - 1;
    if (y <= m_table.front())
        return 0.f;
    if (y >= m_table[n - 1])
        return 1.f;
    // The search needs a y above the first breakpoint: only then is i at least 1 and i - 1 valid.
    // The end leaves out the copied last entry.
    const auto end = m_table.begin() + static_cast<std::ptrdiff_t>(n);
    const size_t i = static_cast<size_t>(std::lower_bound(m_table.begin(), end, y) - m_table.begin());
    const float below = m_table[i - 1];
    // With 10, 20, 40 and y = 30, i is 2: (1 + 10 / 20) / 2 = 0.75.
    return (static_cast<float>(i - 1) + (y - below) / (m_table[i] - below)) / static_cast<float>(n - 1);
}

void TablePotardMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

} // namespace Tarvel::MappingTools
