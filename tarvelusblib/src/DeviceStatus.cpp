#include "DeviceStatus.h"

namespace Tarvel::USB
{

const char* const DeviceStatusTexts[kDeviceStatusCount] = {
    "Success",           "Generic failure", "Bad device response", "Invalid device", "Timeout",
    "Entity not found",  "No memory",       "Resource in use",     "Device is busy", "Device in use",
    "Invalid parameter", "Not allowed",     "Operation aborted",   "Not supported",  "IO Error",
};

const char* DeviceStatusText(DeviceStatus status)
{
    const auto index = static_cast<int32_t>(status);
    if (index < 0 || index >= kDeviceStatusCount)
        return DeviceStatusTexts[static_cast<int32_t>(DeviceStatus::GenericFailure)];
    return DeviceStatusTexts[index];
}

DeviceStatus DriverCodeToDeviceStatus(uint32_t code)
{
    if (code >= 0xEE000041u && code <= 0xEE000047u)
        return DeviceStatus::InvalidParameter;
    switch (code)
    {
    case 0:
        return DeviceStatus::Success;
    case 0xEE000003u:
        return DeviceStatus::Timeout;
    case 0xEE000006u:
    case 0xEE001004u: // held by a program of another user (the USB driver for real units)
        return DeviceStatus::ResourceInUse;
    case 0xEE000007u:
        return DeviceStatus::DeviceBusy;
    case 0xEE000020u:
        return DeviceStatus::NoMemory;
    case 0xEE000030u:
        return DeviceStatus::NotSupported;
    case 0xEE000032u:
        return DeviceStatus::NotAllowed;
    case 0xEE000084u:
        return DeviceStatus::InvalidParameter;
    case 0xEE000048u:
    case 0xEE000070u:
    case 0xEE000071u:
        return DeviceStatus::InvalidDevice;
    case 0xEE000064u:
        return DeviceStatus::BadDeviceResponse;
    case 0xEE000081u:
        return DeviceStatus::EntityNotFound;
    case 0xEE001001u:
        return DeviceStatus::DeviceInUse;
    default:
        return DeviceStatus::GenericFailure;
    }
}

bool IsUnitGoingCode(uint32_t code)
{
    return code == 0xEE000049u || code == 0xEE000070u || code == 0xEE000071u || code == 0xEF000011u;
}

DeviceStatus LibusbErrorToDeviceStatus(int32_t result)
{
    switch (result)
    {
    case 0:
        return DeviceStatus::Success;
    case -1:
        return DeviceStatus::IoError;
    case -2:
        return DeviceStatus::InvalidParameter;
    case -3:
        return DeviceStatus::NotAllowed;
    case -4:
        return DeviceStatus::InvalidDevice;
    case -5:
        return DeviceStatus::EntityNotFound;
    case -6:
        return DeviceStatus::ResourceInUse;
    case -7:
        return DeviceStatus::Timeout;
    case -11:
        return DeviceStatus::NoMemory;
    case -12:
        return DeviceStatus::NotSupported;
    default:
        return DeviceStatus::GenericFailure;
    }
}

std::string DfuStatusText(uint8_t status)
{
    static const char* const texts[16] = {
        "No error",
        "File is not targeted for use by this device.",
        "File is for this device but fails some vendor-specific verification test",
        "Device is unable to write memory.",
        "Memory erase function failed.",
        "Memory erase check failed.",
        "Program memory function failed.",
        "Programmed memory failed verification.",
        "Cannot program memory due to received address that is out of range.",
        "Received DFU_DNLOAD with wLength = 0, but device does not think it has all of the data yet.",
        "Device\xE2\x80\x99s firmware is corrupt.  It cannot return to run-time (non-DFU) operations.",
        "iString indicates a vendor-specific error.",
        "Device detected unexpected USB reset signaling.",
        "Device detected unexpected power on reset",
        "Something went wrong, but the device does not know what it was",
        "Device stalled an unexpected request.",
    };
    if (status < 16)
        return texts[status];
    return "Unknown Status.";
}

} // namespace Tarvel::USB
