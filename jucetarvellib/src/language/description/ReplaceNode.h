#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// One duplicate of the older repetition mechanism ("replace", "group", "array"): the texts
// that named text constants take, and the node whose children are emitted with them.
// Threads: message thread only, as the builder that reads descriptions.
struct AliasDuplicate
{
    std::map<std::string, std::string> aliases;
    const rapidxml::xml_node<>* node = nullptr;
};

// The duplicates of a node with "replace" children (directly or in "group" children), in
// emission order. Throws Tarvel::CException on a malformed node. Every duplicate counts
// against the context's expansion budget.
std::vector<AliasDuplicate> ReplaceNodeGetListOfAliasMap(const rapidxml::xml_node<>& node,
                                                         DeclarativeUI::SShared& context);

// For each duplicate: gives the aliased text constants (which must exist) their texts, also
// publishes numeric ones as double constants when asked, and hands the duplicate node's
// children (except "replace", and only those named filter when it is not empty) to callback,
// unexpanded. The aliased constants keep the texts of the last duplicate afterwards.
void ExpandReplaceNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, std::string_view filter,
                       std::function<void(const rapidxml::xml_node<>&)> callback, bool publishDoubles);

} // namespace Tarvel::JuceTarvelLib
