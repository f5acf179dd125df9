#pragma once

#include "DeviceRecord.h"

#include <cstdint>
#include <optional>
#include <string>

struct libusb_device;

namespace Tarvel::USB
{

class TUsbAudioApiDll;

// What a device manager constructs a device with and opens its interfaces with.
// Managers compare a fresh context with the stored one field by field before they hand
// out an interface that is already open.
// Threads: a value; no shared state.
struct InterfaceContext
{
    libusb_device* deviceReference = nullptr; // not owned; libusb devices only
    TUsbAudioApiDll* driverApi = nullptr;     // not owned; driver devices only
    uint32_t index = 0;                       // index in the driver's current enumeration
    int32_t managerKind = 0;
    std::optional<std::string> text;
    int32_t productKind = kNoProductKind;

    bool operator==(const InterfaceContext& other) const = default;
};

} // namespace Tarvel::USB
