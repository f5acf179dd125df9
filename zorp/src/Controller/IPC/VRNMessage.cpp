// The JSON parser of this boost release still includes the deprecated global placeholders.
#ifndef BOOST_BIND_GLOBAL_PLACEHOLDERS
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#endif

#include "VRNMessage.h"

#include "IPCConstants.h"

#include "JsonNesting.h"

#include <istream>
#include <locale>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

namespace keys = Tarvel::Baltaro::MessageKeys;
namespace pt = boost::property_tree;

namespace
{

// The whole text as a decimal integer, blanks around it allowed, independent of the locale.
bool ToInt64(const std::string& text, int64_t& out)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int64_t value = 0;
    stream >> value;
    if (stream.fail())
        return false;
    // Trailing blanks are skipped so that the end test sees what follows the number: "12 " passes,
    // "12x" stops at the x and is refused.
    stream >> std::ws;
    if (!stream.eof())
        return false;
    out = value;
    return true;
}

} // namespace

// Each early return leaves valid false; type may already be filled by then, so valid is the member
// to test.
VRNMessage::VRNMessage(const pt::ptree& tree)
{
    const auto typeValue = tree.get_optional<std::string>(keys::Type);
    if (!typeValue)
        return;
    type = *typeValue;
    const auto timeValue = tree.get_optional<std::string>(keys::Time);
    if (!timeValue)
        return;
    valid = ToInt64(*timeValue, timestamp);
}

void VRNMessage::WriteTo(pt::ptree& tree) const
{
    tree.clear();
    if (!valid)
        return;
    tree.put(keys::Type, type);
    tree.put(keys::Time, std::to_string(timestamp));
}

VRNCommand::VRNCommand(const pt::ptree& tree)
    : VRNMessage(tree)
{
    // The payload's presence is all that is checked here; an empty one passes, and a derived
    // command judges the content.
    if (valid && !tree.get_child_optional(keys::Payload))
        valid = false;
}

void VRNCommand::WriteTo(pt::ptree& tree) const
{
    // The base call must come first: it empties the tree and would drop a payload put in before
    // it.
    VRNMessage::WriteTo(tree);
    tree.put_child(keys::Payload, pt::ptree());
}

VRNReply::VRNReply(std::string replyType, std::string replyText, int64_t replyTimestamp)
    : status(keys::StatusError)
    , text(std::move(replyText))
{
    type = std::move(replyType);
    timestamp = replyTimestamp;
    valid = true;
}

void VRNReply::WriteTo(pt::ptree& tree) const
{
    VRNMessage::WriteTo(tree);
    tree.put(keys::Status, status);
    // One of the two members is written: the text for an error, otherwise an empty result, and the
    // text is then dropped.
    if (status == keys::StatusError)
        tree.put(keys::ErrorText, text);
    else
        tree.put_child(keys::Result, pt::ptree());
}

std::string ToJsonText(const VRNMessage& message)
{
    pt::ptree tree;
    message.WriteTo(tree);
    std::ostringstream text;
    try
    {
        pt::write_json(text, tree, true);
    }
    catch (const pt::ptree_error&)
    {
    }
    return text.str();
}

bool ParseJsonText(const std::string& text, pt::ptree& tree)
{
    // Emptied before the nesting check, so that a text refused there leaves no earlier content
    // behind either.
    tree.clear();
    // read_json recurses into nested values, so the depth has to be bounded before it runs;
    // catching ptree_error cannot undo a stack overflow.
    if (!JsonNestingWithin(text, static_cast<size_t>(MaxJsonNesting)))
        return false;
    std::istringstream stream(text);
    try
    {
        pt::read_json(stream, tree);
    }
    catch (const pt::ptree_error&)
    {
        tree.clear();
        return false;
    }
    return true;
}
