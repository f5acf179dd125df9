#pragma once

#include <optional>
#include <string>

namespace qcsim
{

// Serves the first unit of the scenario as a USB gadget through a mounted FunctionFS
// instance: one vendor interface whose control requests (vendor and class, any recipient)
// reach the unit's firmware model. Writes readyFile once the descriptors are in place, logs
// every request on standard error, and runs until the FunctionFS instance goes away.
int RunGadget(const std::optional<std::string>& scenarioFile, const std::string& ffsFolder,
              const std::string& readyFile);

} // namespace qcsim
