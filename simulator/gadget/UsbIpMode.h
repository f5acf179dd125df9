#pragma once

#include <optional>
#include <string>

namespace qcsim
{

// Serves the first unit of the scenario as a whole USB device through the kernel's USB/IP
// host controller (vhci_hcd, attached through sysfs over a socket pair, with no network):
// the device answers its own descriptors, the model's audio-class 2 configuration with its
// class-specific descriptors, so that snd-usb-audio binds it as it binds a real unit, and
// every class and vendor request reaches the unit's firmware model. Writes readyFile once
// the device is attached, logs every request on standard error and every state word a write
// changed ("word N = XXXX", all of them at the start), and runs until the host detaches it.
//
// controlsFifo (empty for none): a named pipe of lines "turn ENTITY SELECTOR CHANNEL VALUE",
// each a control turned on the unit, which the unit then reports on its interrupt endpoint,
// or "press", a press on the unit's button.
int RunUsbIp(const std::optional<std::string>& scenarioFile, unsigned port, const std::string& readyFile,
             const std::string& controlsFifo);

} // namespace qcsim
