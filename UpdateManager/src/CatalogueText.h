#pragma once

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>

// Strict readers of catalogue and definition members: a member that is an object or an
// array where a text is expected is malformed, not an empty text.
namespace Tarvel::UpdateManager::Detail
{

// Throws ptree_bad_path when absent, ptree_bad_data when not a plain value.
std::string RequiredText(const boost::property_tree::ptree& node, const std::string& path);
// Empty when absent; throws ptree_bad_data when not a plain value.
std::string OptionalText(const boost::property_tree::ptree& node, const std::string& path);
// Decimal digits only, within 64 bits.
bool ParseUnsigned(const std::string& text, uint64_t& out);
// 64 hexadecimal digits, returned in lower case; empty otherwise.
std::string NormalisedSha256(const std::string& text);
// The child named exactly name (dots included), or null.
const boost::property_tree::ptree* FindChild(const boost::property_tree::ptree& node, const std::string& name);

} // namespace Tarvel::UpdateManager::Detail
