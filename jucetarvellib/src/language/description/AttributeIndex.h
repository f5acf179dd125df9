#pragma once

// The attributes of one element and its style, read once into a table while a reader asks
// about them: a reader of a component asks some ninety questions, most about attributes the
// element does not have. A one-word summary of the names present turns those away at once, and
// the rest are a scan of a small flat table. GetAttribute answers from the table for the
// element and style it was made for, while the scope lives; the first of two attributes of
// one name wins, the element's before the style's, as without it.
//
// Thread: the table is the calling thread's own; scopes nest.

#include <cstdint>
#include <string_view>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

class ScopedAttributeIndex
{
public:
    ScopedAttributeIndex(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style);
    ~ScopedAttributeIndex();
    ScopedAttributeIndex(const ScopedAttributeIndex&) = delete;
    ScopedAttributeIndex& operator=(const ScopedAttributeIndex&) = delete;

    // The table of this thread's innermost scope when it was made for node and style, else null.
    static const ScopedAttributeIndex* For(const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style);
    const rapidxml::xml_attribute<>* Find(std::string_view name) const;
    bool HasAnyWithPrefix(std::string_view prefix) const;

private:
    struct Entry
    {
        std::string_view name;
        const rapidxml::xml_attribute<>* attribute;
        uint64_t bit;
    };
    static uint64_t BitOf(std::string_view name);

    const rapidxml::xml_node<>* m_node;
    const rapidxml::xml_node<>* m_style;
    uint64_t m_present = 0;
    std::vector<Entry> m_entries; // the element's, then the style's
    const ScopedAttributeIndex* m_outer;
};

} // namespace Tarvel::JuceTarvelLib
