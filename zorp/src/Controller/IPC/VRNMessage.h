#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree.hpp>

// The JSON documents carried in message server requests and replies. Key names are in
// IPCConstants.h.

// type + time stamp (seconds since 1970-01-01 UTC).
// Threads: values, made and read on the thread that builds or handles the message.
class VRNMessage
{
public:
    VRNMessage() = default;
    // valid when both members exist and the time is a whole integer (blanks around allowed).
    explicit VRNMessage(const boost::property_tree::ptree& tree);
    virtual ~VRNMessage() = default;

    // Empties the tree; a valid message then writes its type and time.
    virtual void WriteTo(boost::property_tree::ptree& tree) const;

    std::string type;
    int64_t timestamp = 0;
    bool valid = false;
};

// A message that also carries a payload object.
class VRNCommand : public VRNMessage
{
public:
    VRNCommand() = default;
    explicit VRNCommand(const boost::property_tree::ptree& tree);
    void WriteTo(boost::property_tree::ptree& tree) const override;
};

// The answer to a request: status success, or error with its text.
class VRNReply : public VRNMessage
{
public:
    // An error reply; a success reply sets status afterwards.
    VRNReply(std::string type, std::string text, int64_t timestamp);
    void WriteTo(boost::property_tree::ptree& tree) const override;

    std::string status;
    std::string text;
};

// The indented JSON text of the message; on a writer failure, what was written until then.
std::string ToJsonText(const VRNMessage& message);

// Parses a JSON text; false when it is not JSON, has text after its value, or nests deeper
// than the parser may safely recurse.
bool ParseJsonText(const std::string& text, boost::property_tree::ptree& tree);

// Deepest nesting of objects and arrays accepted by ParseJsonText.
inline constexpr int MaxJsonNesting = 64;
