#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;

namespace UIBuilderUtils
{

enum class ExpandFlags : uint32_t
{
    NoFlags = 0,
    // Numeric loop values and numeric aliases are also published as double constants.
    PublishDoubles = 1,
    // "for" and "array" nodes that carry a "title" are timed.
    TimeArrays = 2,
    // "array", "replace" and "group" are refused.
    ForbidReplace = 4,
};

constexpr ExpandFlags operator|(ExpandFlags a, ExpandFlags b)
{
    return static_cast<ExpandFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

constexpr bool HasFlag(ExpandFlags flags, ExpandFlags flag)
{
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

using NodeCallback = std::function<void(const rapidxml::xml_node<>&)>;

// The local constants of a "with" node; colours as 32-bit ARGB.
// Threads: message thread only, as the builder that reads descriptions.
struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::string, double>> doubles;
    std::vector<std::pair<std::string, uint32_t>> colours;
};

// Walks the children of node in document order, expanding the structural ones in place
// ("for", "template:<id>", "if", "with", "array", "message"; "attribute" is skipped; a node
// with "replace" or "group" children is duplicated as a whole), and hands every other child
// element (only those tagged filter, when it is not empty) to callback, while the constants
// of the structures around it are defined. Those constants are removed again when each
// structure ends, also when it ends by an exception. Throws Tarvel::CException on a malformed
// structural node; exceptions of the callback pass through. A null node has no children.
void ExpandNode(const rapidxml::xml_node<>* node, SShared& context, std::string_view filter, NodeCallback callback,
                ExpandFlags flags);

// ExpandNode without a filter.
void ForEachChildNode(const rapidxml::xml_node<>* node, SShared& context, NodeCallback callback,
                      ExpandFlags flags = ExpandFlags::NoFlags);

// Reads the constants of a "with" node: "src" with one of "string", "double" or "color", then
// the same names numbered 2, 3, ... while the numbered "src" exists.
WithConstants BuildWith(const rapidxml::xml_node<>& withNode, SShared& context);

} // namespace UIBuilderUtils

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
