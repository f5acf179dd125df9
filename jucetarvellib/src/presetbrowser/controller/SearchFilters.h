#pragma once

// The browser's search filters as the result query sees them: per category the selected names
// and the condition over them. Every name is bound; only fixed column names reach the statement.

#include "presetbrowser/db/DatabaseConnection.h"

#include <set>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class SearchFilter
{
public:
    // column: the expression a name is compared with; join: what the statement needs for it.
    SearchFilter(std::string column, std::string join = {})
        : m_column(std::move(column))
        , m_join(std::move(join))
    {
    }
    virtual ~SearchFilter() = default;

    const std::set<std::string>& GetSelectedItems() const { return m_selected; }
    void SetSelectedItems(std::set<std::string> names) { m_selected = std::move(names); }

    // Appends "(column IN (?, ...))" for the selected names, their values and the filter's join.
    // The separator is the one the browser gives; one IN list serves both, since each joined row
    // carries one name.
    virtual void AppendCondition(std::string& condition, std::string& joins, const std::string& separator,
                                 SqlValues& values) const;

    // Characteristics only: keep the presets that carry every selected name.
    bool allOf = false;

private:
    std::string m_column;
    std::string m_join;
    std::set<std::string> m_selected;
};

struct SearchFilters
{
    SearchFilter variations{"v.name"};
    SearchFilter types{"t.name"};
    SearchFilter subtypes{"st.name"};
    SearchFilter characteristics{"cf.name", " JOIN Preset_Characteristics pcf ON pcf.preset_key = pi.key_id JOIN "
                                            "Characteristics cf ON cf.key_id = pcf.characteristic_key "};
    SearchFilter packs{"p.name"};
    SearchFilter soundDesigners{"sd.name"};
    SearchFilter artists{"a.name"};
};

} // namespace Tarvel::JuceTarvelLib
