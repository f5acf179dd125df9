#include "language/description/AttributeIndex.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
thread_local const ScopedAttributeIndex* innermost = nullptr;
} // namespace

uint64_t ScopedAttributeIndex::BitOf(std::string_view name)
{
    if (name.empty())
        return 1;
    const auto letter = [&](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(name[at])); };
    return uint64_t{1} << ((name.size() * 7 + letter(0) + letter(name.size() - 1) * 3 + letter(name.size() / 2) * 5) &
                           63);
}

ScopedAttributeIndex::ScopedAttributeIndex(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style)
    : m_node(&node)
    , m_style(style)
    , m_outer(innermost)
{
    for (const rapidxml::xml_node<>* holder : {m_node, m_style})
    {
        if (holder == nullptr)
            continue;
        for (const rapidxml::xml_attribute<>* a = holder->first_attribute(); a != nullptr; a = a->next_attribute())
        {
            const std::string_view name(a->name(), a->name_size());
            const uint64_t bit = BitOf(name);
            m_present |= bit;
            m_entries.push_back({name, a, bit});
        }
    }
    innermost = this;
}

ScopedAttributeIndex::~ScopedAttributeIndex()
{
    innermost = m_outer;
}

const ScopedAttributeIndex* ScopedAttributeIndex::For(const rapidxml::xml_node<>* node,
                                                      const rapidxml::xml_node<>* style)
{
    const ScopedAttributeIndex* index = innermost;
    return index != nullptr && index->m_node == node && index->m_style == style ? index : nullptr;
}

const rapidxml::xml_attribute<>* ScopedAttributeIndex::Find(std::string_view name) const
{
    const uint64_t bit = BitOf(name);
    if ((m_present & bit) == 0)
        return nullptr;
    for (const Entry& entry : m_entries)
        if (entry.bit == bit && entry.name == name)
            return entry.attribute;
    return nullptr;
}

bool ScopedAttributeIndex::HasAnyWithPrefix(std::string_view prefix) const
{
    for (const Entry& entry : m_entries)
        if (entry.name.starts_with(prefix))
            return true;
    return false;
}

} // namespace Tarvel::JuceTarvelLib
