#include "core/builder/ComponentSearch.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "CException.h"
#include "ParsedXmlDocument.h"
#include "language/description/ForLoopVariable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

using XmlNode = rapidxml::xml_node<>;

const XmlNode* FirstChildElement(const XmlNode& node)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return child;
    return nullptr;
}

// Searches the "for" loops of the area: in each pass of a loop, the whole area with that
// loop's constants defined. The first matching pass wins.
void SearchLoops(const XmlNode& area, const std::string& componentName, SShared& context, ComponentSearchResult& result)
{
    for (const XmlNode* forNode : CollectNodesByName(&area, "for"))
    {
        if (result.node != nullptr)
            return;
        std::vector<std::string> names;
        for (const ForLoopVariable& variable : ExpandForNode(*forNode, context))
            names.push_back(variable.name);
        RunForLoop(*forNode, context, true, [&] {
            if (result.node != nullptr)
                return;
            result.node = FindNodeByTitle(&area, componentName, context);
            if (result.node == nullptr)
                return;
            for (const std::string& name : names)
                if (const auto value = context.stringConstants.find(name); value != context.stringConstants.end())
                    result.loopValues[name] = value->second;
        });
    }
}

ComponentSearchResult Search(const std::string& folder, const std::string& fileName, const std::string& componentName,
                             const std::string& section, std::unique_ptr<ParsedXmlDocument>& holder, SShared& context,
                             bool skipDirectSearch, bool followIncludes, std::set<std::string>& followed)
{
    ComponentSearchResult result;
    const std::string path = folder + fileName;
    std::string text;
    if (std::ifstream file(path, std::ios::binary); file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (text.empty())
        return result;
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    holder.reset();
    holder = std::make_unique<ParsedXmlDocument>(std::move(text), false, name);

    const XmlNode* root = FindChildElement(holder->GetDocument(), "rootnode");
    if (root == nullptr)
        return result;
    const XmlNode* sectionNode = section.empty() ? FirstChildElement(*root) : FindChildElement(*root, section);
    const XmlNode* area = sectionNode != nullptr ? sectionNode : root;

    if (!skipDirectSearch)
    {
        result.node = FindNodeByTitle(area, componentName, context);
        if (result.node == nullptr)
            SearchLoops(*area, componentName, context, result);
        if (result.node != nullptr)
        {
            result.fileName = fileName;
            return result;
        }
    }
    // A file that includes itself, directly or through others, is followed once.
    if (!followIncludes || !followed.insert(fileName).second)
        return result;

    const XmlNode* listArea = section == "components" ? sectionNode : FindChildElement(*root, "components");
    std::vector<std::string> includes;
    for (const XmlNode* include : CollectNodesByName(listArea, "xmlfile_component"))
        includes.push_back(GetRequiredAttribute("filename", include, "xmlfile_component"));
    // The names are copied: each search below replaces the document they came from.
    for (const std::string& include : includes)
        if ((result = Search(folder, include, componentName, section, holder, context, false, false, followed)).node)
            return result;
    for (const std::string& include : includes)
        if ((result = Search(folder, include, componentName, section, holder, context, true, true, followed)).node)
            return result;
    return result;
}

} // namespace

ComponentSearchResult LoadXMLFileComponent(const std::string& folder, const std::string& fileName,
                                           const std::string& componentName, const std::string& section,
                                           std::unique_ptr<ParsedXmlDocument>& holder, SShared& context,
                                           bool skipDirectSearch, bool followIncludes)
{
    std::set<std::string> followed;
    return Search(folder, fileName, componentName, section, holder, context, skipDirectSearch, followIncludes,
                  followed);
}

const XmlNode* FindNodeByTitle(const XmlNode* node, const std::string& name, const SShared& context)
{
    if (node == nullptr)
        return nullptr;
    const rapidxml::xml_attribute<>* title = FindAttribute(*node, "title");
    // Constants the search has not defined (a loop variable outside its loop) stay as written.
    std::string text = title != nullptr ? context.ExpandKnownConstants(std::string(ValueOf(*title))) : std::string();
    text = text.substr(0, text.find(':'));
    if (text == name)
        return node;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            if (const XmlNode* found = FindNodeByTitle(child, name, context))
                return found;
    return nullptr;
}

std::vector<const XmlNode*> CollectNodesByName(const XmlNode* node, std::string_view tag)
{
    std::vector<const XmlNode*> nodes;
    if (node == nullptr)
        return nodes;
    if (NameOf(*node) == tag)
        nodes.push_back(node);
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
        {
            std::vector<const XmlNode*> below = CollectNodesByName(child, tag);
            nodes.insert(nodes.end(), below.begin(), below.end());
        }
    return nodes;
}

std::string GetConstStringAlias(const SShared& context, const std::string& name)
{
    const auto found = context.stringConstants.find(name);
    if (found == context.stringConstants.end())
        throw CException("String constant is missing : " + name, "Tarvel::JuceTarvelLib::GetConstStringAlias",
                         __LINE__);
    return found->second;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
