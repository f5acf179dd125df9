#pragma once

#include <cstdint>

// The driver's status codes: the values hosts of the USB-audio driver interface know.
namespace Tarvel::UsbDriver
{

inline constexpr uint32_t kStatusSuccess = 0x00000000u;
inline constexpr uint32_t kStatusGenericError = 0xEE000001u;
inline constexpr uint32_t kStatusTimeout = 0xEE000003u;
inline constexpr uint32_t kStatusResourceInUse = 0xEE000006u;
inline constexpr uint32_t kStatusDeviceBusy = 0xEE000007u;
inline constexpr uint32_t kStatusNoMemory = 0xEE000020u;
inline constexpr uint32_t kStatusNotSupported = 0xEE000030u;
inline constexpr uint32_t kStatusNotAllowed = 0xEE000032u;
inline constexpr uint32_t kStatusInvalidParameter = 0xEE000041u;
inline constexpr uint32_t kStatusNullPointer = 0xEE000042u;
inline constexpr uint32_t kStatusBufferTooSmall = 0xEE000043u;
inline constexpr uint32_t kStatusInvalidIndex = 0xEE000044u;
inline constexpr uint32_t kStatusInvalidLength = 0xEE000045u;
inline constexpr uint32_t kStatusInvalidHandle = 0xEE000048u;
inline constexpr uint32_t kStatusDeviceNotPresent = 0xEE000049u;
inline constexpr uint32_t kStatusVersionMismatch = 0xEE000060u;
inline constexpr uint32_t kStatusRequestStalled = 0xEE000064u;
inline constexpr uint32_t kStatusDeviceDisconnected = 0xEE000071u;
inline constexpr uint32_t kStatusEntityNotFound = 0xEE000081u;
inline constexpr uint32_t kStatusDeviceInUse = 0xEE001001u;
// The kernel's audio driver did not bind the unit again: this process still holds it.
inline constexpr uint32_t kStatusAudioNotGivenBack = 0xEE001002u;
// Given back, but another program holds one of the unit's audio interfaces: the kernel's
// driver made its card without it.
inline constexpr uint32_t kStatusAudioBackWithoutInterface = 0xEE001003u;
// A take or a give-back refused: a program of another user holds the control interface.
inline constexpr uint32_t kStatusHeldByOtherUser = 0xEE001004u;
inline constexpr uint32_t kStatusRequestAborted = 0xEF000011u;

// Who holds a unit's control interface (tusbaudio_usb_unit_hold).
enum UnitHold : uint32_t
{
    kHoldThisProgram = 0,     // claimed by this process: every request reaches the unit
    kHoldKernelDriver = 1,    // the kernel's audio driver: class requests are refused
    kHoldOtherProgram = 2,    // another process claimed it
    kHoldTakenFromKernel = 3, // this process detached the kernel's driver: the unit plays no audio
    kHoldUnknown = 4,         // not open, or the unit cannot be opened
    kHoldOtherUser = 5        // a process of another user claimed it (its mark on the node says so)
};

// Results of the driver's own beyond libusb's, for StatusFromUsb: a class request refused
// because another owner holds the interface it names.
inline constexpr int kResultHeldByKernel = -1000;
inline constexpr int kResultHeldByOtherProgram = -1001;
// The unit is on the bus with no configuration (de-authorised): its interfaces are gone.
inline constexpr int kResultInterfacesAway = -1002;

// A libusb result (negative error code) as the driver's status.
uint32_t StatusFromUsb(int usbResult);

// The udev rule that gives the logged-in user access to the units.
inline constexpr const char* kUdevRuleName = "70-tarvel-usb.rules";

} // namespace Tarvel::UsbDriver
