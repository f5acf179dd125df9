/*
 * Walks a section of style definitions and fills the context's style table with pointers to XML
 * nodes. BuildPredefinedStylesNode dispatches on the tag and calls itself for nested sections, so
 * loops, conditions and arrays all end in BuildPredefinedStyle, which registers one node. Loop and
 * array bodies are first copied with the current constants written in, since those constants
 * change before the next pass. A parent must be registered before a style that inherits from it,
 * so source order matters.
 */
#include "language/description/PredefinedStyles.h"

#include <cmath>

#include "CException.h"
#include "language/description/ForLoopVariable.h"
#include "language/description/ReplaceNode.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

void RemoveAttributes(XmlNode& node, std::string_view name)
{
    for (XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;)
    {
        // Fetched before the removal: rapidxml detaches a removed attribute, and next_attribute()
        // on a detached one returns null, which would end the loop early.
        XmlAttribute* next = attribute->next_attribute();
        if (NameOf(*attribute) == name)
            node.remove_attribute(attribute);
        attribute = next;
    }
}

} // namespace

PredefinedStyles::PredefinedStyles(SShared& context, IncludeHandler includeStyleFile)
    : m_context(context)
    , m_includeStyleFile(std::move(includeStyleFile))
{
    // CopyResolvingConstants takes the front document, so the list must hold one from the start.
    m_documents.push_back(std::make_unique<rapidxml::xml_document<>>());
}

PredefinedStyles::~PredefinedStyles() = default;

bool PredefinedStyles::BuildPredefinedStylesNode(rapidxml::xml_node<>* node)
{
    if (node == nullptr)
        return true;
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        if (tag == "predef-xml-file")
        {
            // Calling an empty std::function would throw std::bad_function_call; this check turns
            // it into the library's own exception with a readable message.
            if (!m_includeStyleFile)
                THROW_TARVEL_EXCEPTION("predef-xml-file: style files cannot be included here");
            m_includeStyleFile(*child);
        }
        else if (tag == "predefined-style")
        {
            BuildPredefinedStyle(*child);
        }
        else if (tag == "array")
        {
            BuildPredefinedStylesArray(*child);
        }
        else if (tag == "for")
        {
            // Each pass reads a copy with the loop's current values written into it.
            RunForLoop(*child, m_context, true, [&] { BuildPredefinedStylesNode(CopyResolvingConstants(*child)); });
        }
        else if (tag == "if")
        {
            // The children are read in place, without a copy, so plain styles registered from here
            // point into the tree that was passed in.
            if (ConditionCounts(*child))
                BuildPredefinedStylesNode(child);
        }
        else
        {
            THROW_TARVEL_EXCEPTION("predefined-styles    - Node not existing    " + std::string(tag));
        }
    }
    return true;
}

void PredefinedStyles::BuildPredefinedStyle(rapidxml::xml_node<>& styleNode)
{
    const std::string title = m_context.GetRequiredStringAttribute("title", &styleNode, nullptr, "");
    // The first colon splits the title: "Button:Base" gives the name "Button" and the parent
    // "Base".
    const size_t colon = title.find(':');
    std::string name = title;
    const XmlNode* element = &styleNode;
    if (colon != std::string::npos)
    {
        name = title.substr(0, colon);
        const std::string parentName = title.substr(colon + 1);
        const auto parent = m_context.predefinedStyles.find(parentName);
        if (parent == m_context.predefinedStyles.end())
            THROW_TARVEL_EXCEPTION("Style    " + parentName + " not found in predefined styles so " + name +
                                   " can't inherits from");

        auto document = std::make_unique<rapidxml::xml_document<>>();
        XmlNode* merged = CopyXmlNode(*document, NameOf(*parent->second), document.get(), parent->second);
        for (const XmlAttribute* attribute = styleNode.first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            // The parent's attribute goes first, so that the style's own value replaces it instead
            // of standing beside it. A parent with width 10 and height 20 and a style with width
            // 30 merge to height 20 and width 30.
            RemoveAttributes(*merged, NameOf(*attribute));
            AppendAttribute(*document, merged, NameOf(*attribute), ValueOf(*attribute));
        }
        styleNode.remove_all_attributes();
        for (const XmlNode* child = styleNode.first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() == rapidxml::node_element)
                CopyXmlNode(*document, NameOf(*child), merged, child);
        }
        // The loop above also copied the style's "Name:Parent" title; the merged node is found by
        // its table key and carries no title.
        RemoveAttributes(*merged, "title");
        element = merged;
        m_documents.push_back(std::move(document));
    }

    // Refused explicitly, because emplace would silently keep the earlier entry and drop this one.
    if (m_context.predefinedStyles.count(name) != 0)
        THROW_TARVEL_EXCEPTION("Style    " + name + " already found    in predefined styles");
    m_context.predefinedStyles.emplace(name, element);
}

void PredefinedStyles::BuildPredefinedStylesArray(const rapidxml::xml_node<>& arrayNode)
{
    const std::vector<AliasDuplicate> list = ReplaceNodeGetListOfAliasMap(arrayNode, m_context);
    for (const AliasDuplicate& entry : list)
    {
        // The constants must be set before the copy below, which reads them from the context while
        // it is made.
        m_context.OverrideStringConstants(entry.aliases, m_context.dollarSyntax);
        const XmlNode* styles = FindChildElement(*entry.node, "predefined-styles");
        if (styles == nullptr)
            THROW_TARVEL_EXCEPTION("Node (predefined-styles) required not defined ");
        BuildPredefinedStylesNode(CopyResolvingConstants(*styles));
    }
}

void PredefinedStyles::ReleaseDocuments()
{
    m_documents.clear();
    // Puts back an empty front document, so that later loop and array copies still have one to
    // live in.
    m_documents.push_back(std::make_unique<rapidxml::xml_document<>>());
}

rapidxml::xml_node<>* PredefinedStyles::CopyResolvingConstants(const rapidxml::xml_node<>& source)
{
    return CloneNodeResolvingConstants(*m_documents.front(), NameOf(source), nullptr, source, m_context.stringConstants,
                                       m_context.dollarSyntax);
}

// Expands text constants first, then evaluates the result as arithmetic and drops the fraction:
// 0.9 counts as 0 and is false, 1.7 counts as 1 and is true. A value of 3 is accepted only when
// the positive_or_negative attribute is present; what that attribute contains is not read.
bool PredefinedStyles::ConditionCounts(const rapidxml::xml_node<>& ifNode) const
{
    const XmlAttribute* constant = FindAttribute(ifNode, "constant");
    if (constant == nullptr)
        ThrowRequiredAttribute("constant", "if", TARVEL_SOURCE_FILE_NAME, __LINE__);
    const std::string text = m_context.BasicShared::ExpandConstants(std::string(ValueOf(*constant)));
    const double value = std::trunc(ArithmeticExpression::Evaluate(text, m_context.doubleConstants));
    if (value == 1.0 || (value > 0.0 && FindAttribute(ifNode, "positive_or_negative") != nullptr))
        return true;
    if (value == 0.0)
        return false;
    THROW_TARVEL_EXCEPTION("<if>: constant must evaluate to 0 or 1.");
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
