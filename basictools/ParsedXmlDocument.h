#pragma once

#include <string>

#include <rapidxml.hpp>

// An XML document together with the text it was parsed from. rapidxml parses in place,
// so names and values point into the owned text: the object is neither copied nor moved
// (hold it by pointer).
// Threads: no lock; read by one thread at a time, the one that holds it.
class ParsedXmlDocument
{
public:
    // Takes the text (the caller's string is left empty) and parses it, in rapidxml's full
    // mode when fullMode is set (declaration, comments, DOCTYPE and processing instructions
    // kept, closing tags checked), otherwise in the default mode. A syntax error throws
    // Tarvel::CException with the report of ReportXmlParseError, naming the text by name.
    ParsedXmlDocument(std::string&& text, bool fullMode, std::string name);

    ParsedXmlDocument(const ParsedXmlDocument&) = delete;
    ParsedXmlDocument& operator=(const ParsedXmlDocument&) = delete;
    ParsedXmlDocument(ParsedXmlDocument&&) = delete;
    ParsedXmlDocument& operator=(ParsedXmlDocument&&) = delete;

    rapidxml::xml_document<>& GetDocument() { return m_document; }
    const rapidxml::xml_document<>& GetDocument() const { return m_document; }

    // The first top-level node, or the one after it when the first is the declaration;
    // null for a document without one.
    rapidxml::xml_node<>* GetRootNode() const { return m_rootNode; }

    const std::string& GetName() const { return m_name; }
    bool IsFullMode() const { return m_fullMode; }

private:
    std::string m_text;
    std::string m_name;
    bool m_fullMode;
    rapidxml::xml_document<> m_document;
    rapidxml::xml_node<>* m_rootNode = nullptr;
};
