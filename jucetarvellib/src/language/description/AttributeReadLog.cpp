/*
 * Copies an element's attribute names the first time a reader asks about it, and collects the
 * attributes found as a set of pointers. UnreadAttributes then lists the copied names whose
 * pointer is not in the set, without touching the document. Pointers are the only identity here,
 * so a document must not be freed and another parsed while one log is open.
 */
#include "language/description/AttributeReadLog.h"

#include <string_view>

namespace Tarvel::JuceTarvelLib
{

thread_local AttributeReadLog* AttributeReadLog::s_open = nullptr;

AttributeReadLog::AttributeReadLog()
{
    s_open = this;
}

AttributeReadLog::~AttributeReadLog()
{
    // A log that has since taken the slot keeps it.
    if (s_open == this)
        s_open = nullptr;
}

void AttributeReadLog::Add(const rapidxml::xml_node<>* element, const rapidxml::xml_attribute<>* found)
{
    if (element != nullptr && m_index.find(element) == m_index.end())
    {
        Element seen;
        seen.name.assign(element->name(), element->name_size());
        for (const rapidxml::xml_attribute<>* attribute = element->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            const std::string_view name(attribute->name(), attribute->name_size());
            if (name == "title")
                seen.title.assign(attribute->value(), attribute->value_size());
            seen.attributes.emplace_back(attribute, std::string(name));
        }
        // Done before the push, while the size is still the new element's position.
        m_index.emplace(element, m_elements.size());
        m_elements.push_back(std::move(seen));
    }
    // The attribute may come from the style, which gets no entry of its own through this call.
    if (found != nullptr)
        m_read.insert(found);
}

void AttributeReadLog::NoteAllRead(const rapidxml::xml_node<>& element)
{
    if (s_open == nullptr)
        return;
    s_open->Add(&element, nullptr);
    for (const rapidxml::xml_attribute<>* attribute = element.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        s_open->m_read.insert(attribute);
}

std::vector<AttributeReadLog::Unread> AttributeReadLog::UnreadAttributes() const
{
    std::vector<Unread> unread;
    for (const Element& element : m_elements)
        for (const auto& [attribute, name] : element.attributes)
            if (m_read.count(attribute) == 0)
                unread.push_back({element.name, element.title, name});
    return unread;
}

} // namespace Tarvel::JuceTarvelLib
