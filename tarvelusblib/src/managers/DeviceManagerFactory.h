#pragma once

#include "managers/IDeviceManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Tarvel::USB
{

struct DeviceManagerConfig
{
    // 0: libusb, installing a newly loaded binding; 1: libusb with the null binding;
    // 2: libusb keeping the installed binding; 3, 4: the driver manager; 5: none.
    int32_t kind = 3;
    // Accepted products; null or empty accepts every product id.
    const std::vector<ProductEntry>* products = nullptr;
    bool hotplug = true;     // libusb managers: register for hot-plug events
    std::string classId;     // driver managers: where the driver's API library is registered
    bool vendorFilter = true; // libusb managers: only the maker's vendor id
};

// The manager of the kind; empty for a kind outside 0 to 5. The managers' constructor
// exceptions pass through (std::runtime_error when the driver library cannot be used,
// Tarvel::CException when no libusb binding is installed).
std::unique_ptr<IDeviceManager> CreateDeviceManager(const DeviceManagerConfig& config);

} // namespace Tarvel::USB
