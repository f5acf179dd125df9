#pragma once

#include "DeviceIdentifier.h"
#include "VRNMessage.h"

#include <string>

namespace Tarvel::Baltaro
{

// Asks the controller to make a device current: the switch command name as type, and the
// device's text form (UniqueDeviceIdentifier::ToString) under payload.device.
// Threads: a value, made and read on the thread that builds or handles the message.
class SwitchDeviceCommand : public VRNCommand
{
public:
    // valid only for the switch command with a device text; the text is parsed into device.
    explicit SwitchDeviceCommand(const boost::property_tree::ptree& tree);
    void WriteTo(boost::property_tree::ptree& tree) const override;

    std::string deviceKey;
    Tarvel::USB::UniqueDeviceIdentifier device;
    // The device text was present and named a device; otherwise device keeps its
    // initial value (vendor and product id -1, empty texts).
    bool deviceRead = false;
};

} // namespace Tarvel::Baltaro
