#pragma once

// Which attributes of a description its readers look up, for the description checks: while a
// log is open on a thread, every element a reader asks about (GetAttribute, FindAttribute) and
// every attribute found there is noted, so that an attribute no reader of that element looks
// up (a name misspelt into another widget's attribute) can be told. Closed (always, but in the
// checks) a lookup costs one test.
//
// Thread: a log is the thread's that opened it; logs do not nest.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

class AttributeReadLog
{
public:
    // Opens the log of this thread.
    AttributeReadLog();
    ~AttributeReadLog();
    AttributeReadLog(const AttributeReadLog&) = delete;
    AttributeReadLog& operator=(const AttributeReadLog&) = delete;

    // An attribute of an element asked about that no reader looked up.
    struct Unread
    {
        std::string element;   // the element's tag
        std::string title;     // its title attribute, when it has one
        std::string attribute; // the attribute's name
    };
    // In the order the elements were first asked about, each element's in its order.
    std::vector<Unread> UnreadAttributes() const;

    // A reader asked about the element (and its style) and found attribute (null: none).
    static void Note(const rapidxml::xml_node<>* element, const rapidxml::xml_attribute<>* found)
    {
        if (s_open != nullptr)
            s_open->Add(element, found);
    }
    // A reader took every attribute of the element (a list of named values).
    static void NoteAllRead(const rapidxml::xml_node<>& element);

private:
    struct Element
    {
        std::string name;
        std::string title;
        std::vector<std::pair<const rapidxml::xml_attribute<>*, std::string>> attributes;
    };
    void Add(const rapidxml::xml_node<>* element, const rapidxml::xml_attribute<>* found);

    std::vector<Element> m_elements;
    std::unordered_map<const rapidxml::xml_node<>*, size_t> m_index;
    std::unordered_set<const rapidxml::xml_attribute<>*> m_read;
    static thread_local AttributeReadLog* s_open;
};

} // namespace Tarvel::JuceTarvelLib
