#include "SwitchDeviceCommand.h"

#include "IPCConstants.h"

#include <sstream>
#include <stdexcept>

namespace pt = boost::property_tree;

namespace Tarvel::Baltaro
{
namespace
{

// Reads the identifier's text form into out. True only when the text matched the form:
// the reader leaves the identifier alone otherwise, so it reads into two differently
// preset identifiers and the text counts as read when both came out the same.
bool ReadDevice(const std::string& text, USB::UniqueDeviceIdentifier& out)
{
    try
    {
        USB::UniqueDeviceIdentifier first;
        USB::UniqueDeviceIdentifier second;
        second.vid = 0;
        second.uid = "-";
        std::istringstream(text) >> first;
        std::istringstream(text) >> second;
        if (first.vid != second.vid || first.uid != second.uid)
            return false;
        out = first;
        return true;
    }
    catch (const std::invalid_argument&)
    {
    }
    catch (const std::out_of_range&)
    {
    }
    return false;
}

} // namespace

SwitchDeviceCommand::SwitchDeviceCommand(const pt::ptree& tree)
    : VRNCommand(tree)
    , deviceKey(MessageKeys::Device)
{
    if (valid && type != MessageKeys::SwitchDeviceCommand)
        valid = false;
    if (!valid)
        return;
    const auto text =
        tree.get_optional<std::string>(pt::ptree::path_type(std::string(MessageKeys::Payload) + "." + deviceKey));
    if (!text)
    {
        valid = false;
        return;
    }
    deviceRead = ReadDevice(*text, device);
}

void SwitchDeviceCommand::WriteTo(pt::ptree& tree) const
{
    VRNMessage::WriteTo(tree);
    tree.put_child(MessageKeys::Payload, pt::ptree());
    tree.put(pt::ptree::path_type(std::string(MessageKeys::Payload) + "." + deviceKey), device.ToString());
}

} // namespace Tarvel::Baltaro
