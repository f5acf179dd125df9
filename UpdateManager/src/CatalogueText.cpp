/*
 * Reads members of a property tree strictly and turns number and digest texts into checked values.
 * Both text readers go through PlainValue, which throws for a member that has children, while the
 * parsers answer bad input with false or an empty string instead of throwing.
 */
#include "CatalogueText.h"

#include <charconv>

namespace Tarvel::UpdateManager::Detail
{

namespace pt = boost::property_tree;

namespace
{
const std::string& PlainValue(const pt::ptree& child)
{
    if (!child.empty())
        throw pt::ptree_bad_data("conversion of data to type \"std::string\" failed: not a plain value", child.data());
    return child.data();
}
} // namespace

std::string RequiredText(const pt::ptree& node, const std::string& path)
{
    return PlainValue(node.get_child(path));
}

std::string OptionalText(const pt::ptree& node, const std::string& path)
{
    const auto child = node.get_child_optional(path);
    return child ? PlainValue(*child) : std::string();
}

bool ParseUnsigned(const std::string& text, uint64_t& out)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" stops the parse short of the end and a number above 64 bits sets ec; both are refused
    // before out is written.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}

std::string NormalisedSha256(const std::string& text)
{
    if (text.size() != 64)
        return std::string();
    std::string lower = text;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::string();
    }
    return lower;
}

const pt::ptree* FindChild(const pt::ptree& node, const std::string& name)
{
    // The key is compared whole, so "a.b" is one name here, where get_child would descend from a
    // to b. The returned pointer lives inside node.
    const auto found = node.find(name);
    return found == node.not_found() ? nullptr : &found->second;
}

} // namespace Tarvel::UpdateManager::Detail
