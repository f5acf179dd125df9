#pragma once

#include <string>

namespace Tarvel::USB
{

// Hands the plug and unplug notices of a driver library to the hot-plug handler, when the
// library offers them (the simulated driver exports qcsim_set_hotplug_callback, the USB driver
// tusbaudio_usb_set_hotplug_callback). Returns
// whether it does. The notices keep flowing as long as the library stays loaded; they are
// dropped while no manager is registered, so several managers may connect the same library.
bool ConnectDriverNotices(const std::string& libraryPath);

} // namespace Tarvel::USB
