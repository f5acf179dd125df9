#pragma once

// Finds where a component is defined, for the developer tools: the node of a description file
// whose "title" names it, also inside the file's "for" loops and in the files it includes with
// "xmlfile_component". And the value of a string constant by its alias name.
//
// Thread: the message thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidxml.hpp>

class ParsedXmlDocument;

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;

struct ComponentSearchResult
{
    // Points into the document of the caller's holder; null when nothing was found.
    const rapidxml::xml_node<>* node = nullptr;
    // Relative to the searched folder; empty when nothing was found.
    std::string fileName;
    // The loop variables and their values at the pass that defined the node.
    std::map<std::string, std::string> loopValues;
};

// Searches folder + fileName (no separator is added) for the component, in the section of its
// root named section (or its first section). Every file read replaces the document in holder;
// the result's node points into the one held last. A file that cannot be read gives an empty
// result. Included files are followed breadth first per level, each file at most once.
ComponentSearchResult LoadXMLFileComponent(const std::string& folder, const std::string& fileName,
                                           const std::string& componentName, const std::string& section,
                                           std::unique_ptr<ParsedXmlDocument>& holder, SShared& context,
                                           bool skipDirectSearch, bool followIncludes);

// The first node of the subtree, in pre-order, whose "title" (constants expanded, cut at its
// first ':') is the name.
const rapidxml::xml_node<>* FindNodeByTitle(const rapidxml::xml_node<>* node, const std::string& name,
                                            const SShared& context);
// Every node of the subtree with that tag, in pre-order.
std::vector<const rapidxml::xml_node<>*> CollectNodesByName(const rapidxml::xml_node<>* node, std::string_view tag);

// The value of the string constant; an error when there is none.
std::string GetConstStringAlias(const SShared& context, const std::string& name);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
