#pragma once

#include "managers/IDeviceManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Tarvel::USB
{

struct DeviceManagerConfig
{
    int32_t kind = DriverManagerAudio; // a ManagerKind

    // Accepted products; null or empty accepts every product id.
    const std::vector<ProductEntry>* products = nullptr;
    bool hotplug = true;      // libusb managers: register for hot-plug events
    std::string classId;      // driver managers: where the driver's API library is registered
    bool vendorFilter = true; // libusb managers: only the maker's vendor id
    // Driver managers: each unit is read on a thread of its own and announced to the
    // listeners when its read has ended, so that a slow unit keeps no other away; the
    // constructor then returns before the units are listed.
    bool readUnitsApart = false;
};

// The manager of the kind; empty for a value that is no ManagerKind. The managers' constructor
// exceptions pass through (std::runtime_error when the driver library cannot be used,
// Tarvel::CException when no libusb binding is installed).
std::unique_ptr<IDeviceManager> CreateDeviceManager(const DeviceManagerConfig& config);

} // namespace Tarvel::USB
