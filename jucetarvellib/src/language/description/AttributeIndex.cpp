/*
 * Gathers the attributes of an element and its style into one flat table on construction and makes
 * it the thread's innermost index; destruction puts the outer one back. Entries point into the
 * parsed document, which must stay alive and unchanged while the scope lives.
 */
#include "language/description/AttributeIndex.h"

namespace Tarvel::JuceTarvelLib
{

ScopedAttributeIndex::ScopedAttributeIndex(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style)
    : m_node(&node)
    , m_style(style)
    , m_outer(s_innermost)
{
    // Counted first so that the storage is picked once: 16 attributes fit in place, 17 go to
    // m_more, and entries never move while being filled.
    size_t count = 0;
    for (const rapidxml::xml_node<>* holder : {m_node, m_style})
        if (holder != nullptr)
            for (const rapidxml::xml_attribute<>* a = holder->first_attribute(); a != nullptr; a = a->next_attribute())
                ++count;
    Entry* entries = m_inPlace;
    if (count > kInPlace)
    {
        m_more.resize(count);
        entries = m_more.data();
    }
    Entry* next = entries;
    for (const rapidxml::xml_node<>* holder : {m_node, m_style})
    {
        if (holder == nullptr)
            continue;
        for (const rapidxml::xml_attribute<>* a = holder->first_attribute(); a != nullptr; a = a->next_attribute())
        {
            const std::string_view name(a->name(), a->name_size());
            const uint64_t bit = BitOf(name);
            m_present |= bit;
            *next++ = {name, a, bit};
        }
    }
    m_begin = entries;
    m_end = next;
    s_innermost = this;
}

ScopedAttributeIndex::~ScopedAttributeIndex()
{
    // Right only when scopes end in the reverse order of their creation.
    s_innermost = m_outer;
}

const rapidxml::xml_attribute<>* ScopedAttributeIndex::FindPresent(std::string_view name, uint64_t bit) const
{
    // Different names can share a bit, so the name decides; the bit only spares most string
    // comparisons.
    for (const Entry* entry = m_begin; entry != m_end; ++entry)
        if (entry->bit == bit && entry->name == name)
            return entry->attribute;
    return nullptr;
}

bool ScopedAttributeIndex::HasAnyWithPrefix(std::string_view prefix) const
{
    for (const Entry* entry = m_begin; entry != m_end; ++entry)
        if (entry->name.starts_with(prefix))
            return true;
    return false;
}

} // namespace Tarvel::JuceTarvelLib
