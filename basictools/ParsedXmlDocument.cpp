/*
 * Parses the owned text once, at construction, and remembers the root node.
 */
#include "ParsedXmlDocument.h"

#include "XmlToolsInternal.h"

ParsedXmlDocument::ParsedXmlDocument(std::string&& text, bool fullMode, std::string name)
    : m_text(std::move(text))
    , m_name(std::move(name))
    , m_fullMode(fullMode)
{
    // A moved-from string has unspecified content; clearing it guarantees the empty result.
    text.clear();
    XmlToolsDetail::ParseInPlace(m_document, m_text, fullMode, m_name);

    m_rootNode = m_document.first_node();
    if (m_rootNode != nullptr && m_rootNode->type() == rapidxml::node_declaration)
        m_rootNode = m_rootNode->next_sibling();
}
