#include "SearchFilters.h"

namespace Tarvel::JuceTarvelLib
{

void SearchFilter::AppendCondition(std::string& condition, std::string& joins, const std::string& separator,
                                   SqlValues& values) const
{
    (void)separator;
    if (m_selected.empty())
        return;
    if (!condition.empty())
        condition += " AND ";
    condition += "(" + m_column + " IN (";
    bool first = true;
    for (const std::string& name : m_selected)
    {
        condition += first ? "?" : ", ?";
        values.emplace_back(name);
        first = false;
    }
    condition += "))";
    joins += m_join;
}

} // namespace Tarvel::JuceTarvelLib
