#pragma once

#include "DeviceIdentifier.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Tarvel::USB
{

// Kinds of communication interface; the keys of a device's interface map.
enum class InterfaceKind : int32_t
{
    Audio = 0,
    Midi = 1,
    BulkData = 2,
    Dfu = 3,
    Loader = 4,
};

// Which device manager serves a unit: the kinds of the manager factory, kept in the records
// and contexts as an int32_t.
enum ManagerKind : int32_t
{
    LibusbManagerNewBinding = 0,  // libusb, installing a newly loaded binding
    LibusbManagerNullBinding = 1, // libusb with the null binding
    LibusbManagerKeepBinding = 2, // libusb keeping the installed binding
    DriverManagerAudio = 3,       // the driver's manager for audio units
    DriverManagerMidi = 4,        // the driver's manager for MIDI units
    NoDeviceManager = 5,
};

inline bool IsDriverManagerKind(int32_t managerKind)
{
    return managerKind == DriverManagerAudio || managerKind == DriverManagerMidi;
}

// A product's kind is the InterfaceKind its devices are opened as, or this for none.
inline constexpr int32_t kNoProductKind = 5;

// Owned by a device; every interface object of the device points to it. Whichever
// interface opens the unit stores the handle here for all of them. The handle is read
// by the poll thread while another thread may close the unit, hence atomic.
struct DeviceRecord
{
    std::atomic<uint64_t> handle{0}; // driver handle or libusb device handle; 0 when closed
    UniqueDeviceIdentifier identifier;
    std::string manufacturer;
    std::string product;
    std::string description; // not filled by anything yet
    int32_t managerKind = 0;
};

} // namespace Tarvel::USB
