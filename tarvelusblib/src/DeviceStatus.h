#pragma once

#include <cstdint>
#include <string>

namespace Tarvel::USB
{

// Result of every USB transfer and device-manager operation.
enum class DeviceStatus : int32_t
{
    Success = 0,
    GenericFailure = 1,
    BadDeviceResponse = 2,
    InvalidDevice = 3,
    Timeout = 4,
    EntityNotFound = 5,
    NoMemory = 6,
    ResourceInUse = 7,
    DeviceBusy = 8,
    DeviceInUse = 9,
    InvalidParameter = 10,
    NotAllowed = 11,
    OperationAborted = 12,
    NotSupported = 13,
    IoError = 14,
};

constexpr int32_t kDeviceStatusCount = 15;

// Driver status used in place of a call to an entry point the library lacks.
constexpr uint32_t kDriverCodeNotSupported = 0xEE000030u;
constexpr uint32_t kDriverCodeUnsuccessful = 0xEE000001u;
constexpr uint32_t kDriverCodeVersionMismatch = 0xEE000060u;

// Fixed texts, indexed by the value; logged and shown as they are.
extern const char* const DeviceStatusTexts[kDeviceStatusCount];

// Text of a status; values outside the table read as "Generic failure".
const char* DeviceStatusText(DeviceStatus status);

DeviceStatus DriverCodeToDeviceStatus(uint32_t code);
// The driver's codes of a unit going away: unplugged, no longer present, the driver's devices
// gone, a request cut short by its leaving. What they fail is told by the unit's unplug.
bool IsUnitGoingCode(uint32_t code);
DeviceStatus LibusbErrorToDeviceStatus(int32_t result);

// Text of a DFU 1.1 bStatus code.
std::string DfuStatusText(uint8_t status);

} // namespace Tarvel::USB
