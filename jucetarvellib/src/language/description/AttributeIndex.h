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
    // Inline, with Find's test of the summary: a reader asks mostly about absent attributes, and
    // each such question is then a few instructions in the caller.
    static const ScopedAttributeIndex* For(const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style)
    {
        const ScopedAttributeIndex* index = s_innermost;
        return index != nullptr && index->m_node == node && index->m_style == style ? index : nullptr;
    }
    const rapidxml::xml_attribute<>* Find(std::string_view name) const
    {
        const uint64_t bit = BitOf(name);
        return (m_present & bit) == 0 ? nullptr : FindPresent(name, bit);
    }
    bool HasAnyWithPrefix(std::string_view prefix) const;

private:
    struct Entry
    {
        std::string_view name;
        const rapidxml::xml_attribute<>* attribute;
        uint64_t bit;
    };
    static uint64_t BitOf(std::string_view name)
    {
        if (name.empty())
            return 1;
        const auto letter = [&](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(name[at])); };
        return uint64_t{1} << ((name.size() * 7 + letter(0) + letter(name.size() - 1) * 3 +
                                letter(name.size() / 2) * 5) &
                               63);
    }
    const rapidxml::xml_attribute<>* FindPresent(std::string_view name, uint64_t bit) const;

    static constinit inline thread_local const ScopedAttributeIndex* s_innermost = nullptr;

    const rapidxml::xml_node<>* m_node;
    const rapidxml::xml_node<>* m_style;
    uint64_t m_present = 0;
    // The element's, then the style's: in place for the usual few, else in m_more.
    static constexpr size_t kInPlace = 16;
    Entry m_inPlace[kInPlace];
    std::vector<Entry> m_more;
    const Entry* m_begin = m_inPlace;
    const Entry* m_end = m_inPlace;
    const ScopedAttributeIndex* m_outer;
};

} // namespace Tarvel::JuceTarvelLib
