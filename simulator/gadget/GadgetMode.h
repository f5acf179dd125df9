#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qcsim
{

class VirtualDevice;

// Logs every state word of the unit that differs from `before` as "WHO: word N = XXXX" (all of
// them when `before` is empty): the lane reads the words the model holds from these lines.
void LogChangedStateWords(const char* who, const VirtualDevice& unit, const std::vector<uint16_t>& before);

// Serves the first unit of the scenario as a USB gadget through a mounted FunctionFS
// instance: one audio-control interface (without class-specific descriptors, which FunctionFS
// refuses for the audio class) whose control requests (vendor and class, any recipient) reach
// the unit's firmware model. Writes readyFile once the descriptors are in place, logs
// every request on standard error, and every state word a write changed ("word N = XXXX",
// all of them at the start), and runs until the FunctionFS instance goes away.
// refusedWord (-1 for none): the unit stalls every write to the field that starts at that
// state word, as a unit refuses a request.
//
// With dfu, the unit can be updated: a DFU interface beside the control interface; at
// DFU_DETACH it leaves the bus (applicationGadget's UDC unbound) and comes back in DFU mode
// (dfuGadget bound, served through dfuFunctionFs), takes the image, writes its revision into
// the application gadget's bcdDevice and comes back in its application mode.
// Threads: RunGadget serves the unit on the calling thread until it ends.
struct GadgetDfuConfig
{
    std::string applicationGadget; // configfs folders of the two gadgets
    std::string dfuGadget;
    std::string dfuFunctionFs; // the DFU-mode gadget's mounted FunctionFS instance
};

int RunGadget(const std::optional<std::string>& scenarioFile, const std::string& ffsFolder,
              const std::string& readyFile, int refusedWord = -1,
              const std::optional<GadgetDfuConfig>& dfu = std::nullopt);

} // namespace qcsim
