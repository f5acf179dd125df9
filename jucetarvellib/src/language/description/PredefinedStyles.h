#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;

// Reads "predefined-styles" sections into the context's style table. Inherited styles are
// stored merged, so that attribute look-up needs one step (node, then style). The merged
// styles and the copies made for loops and arrays live in documents held here: the table's
// entries are valid as long as this object and the descriptions it read.
// Threads: message thread only, as the builder that reads descriptions.
class PredefinedStyles
{
public:
    // Reads a "predef-xml-file" element (an include of a style file); the builder supplies it.
    using IncludeHandler = std::function<void(rapidxml::xml_node<>& includeNode)>;

    PredefinedStyles(SShared& context, IncludeHandler includeStyleFile);
    ~PredefinedStyles();
    PredefinedStyles(const PredefinedStyles&) = delete;
    PredefinedStyles& operator=(const PredefinedStyles&) = delete;

    // The children of a "predefined-styles" element (null: nothing): styles, includes, and
    // the "for", "if" and "array" forms. Throws Tarvel::CException on a malformed section.
    bool BuildPredefinedStylesNode(rapidxml::xml_node<>* node);
    // One style. A title "Name:Parent" makes a merged copy of Parent with the node's attributes
    // (which the node gives up) and child elements added; "Name" alone registers the node.
    void BuildPredefinedStyle(rapidxml::xml_node<>& styleNode);
    void BuildPredefinedStylesArray(const rapidxml::xml_node<>& arrayNode);

    // Forgets the copies (the style table must not be used afterwards).
    void ReleaseDocuments();

private:
    rapidxml::xml_node<>* CopyResolvingConstants(const rapidxml::xml_node<>& source);
    bool ConditionCounts(const rapidxml::xml_node<>& ifNode) const;

    SShared& m_context;
    IncludeHandler m_includeStyleFile;
    // Merged styles, one document each; copies for loops and arrays share the first one.
    std::vector<std::unique_ptr<rapidxml::xml_document<>>> m_documents;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
