// A message server frame as a client sends it, and the JSON request in its body.
#include "Controller/IPC/IpcFrame.h"
#include "Controller/IPC/SwitchDeviceCommand.h"
#include "Controller/IPC/VRNMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void ReadRequest(const std::string& json)
{
    boost::property_tree::ptree tree;
    if (!ParseJsonText(json, tree))
        return;
    const VRNMessage message(tree);
    const Tarvel::Baltaro::SwitchDeviceCommand command(tree);
    (void)ToJsonText(message);
    (void)ToJsonText(command);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Tarvel::IPC::ParsedRequest request;
    if (Tarvel::IPC::ParseRequestFrame(input, request))
        ReadRequest(request.body);
    else
        ReadRequest(input); // the seeds hold bare bodies too
    return 0;
}
