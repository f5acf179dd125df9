#pragma once

#include <cstddef>
#include <string>

// Where the USB-audio driver's API library is registered, standing in for the
// "CLSID\<class id>\InprocServer32" key of the system registry.
//
// Sources, first match wins:
//   1. the environment variable QC_TUSBAUDIO_LIBRARY (tests),
//   2. the per-user registry  $XDG_CONFIG_HOME/Tarvel/registry.json,
//   3. the machine registry   /etc/Tarvel/registry.json,
//   4. the USB driver         libtusbaudio_usb.so in the program folder, when it is installed
//                             there and a unit of the maker is on the bus,
//   5. the simulated driver   libtusbaudio_sim.so in the program folder, when present
//                             (else the USB driver when it is installed).
// A registry is one JSON object of text keys and text values; the key is
// "CLSID\\<class id>\\InprocServer32" (compared without regard to ASCII case, as the
// system registry does). Only absolute paths count: a relative value is skipped, so no
// library is ever searched for in the current folder.
namespace Tarvel::Platform
{

// Threads: read on the calling thread, any; no state of its own.
struct DriverRegistryLocations
{
    std::string environmentOverride; // value of QC_TUSBAUDIO_LIBRARY, may be empty
    std::string userRegistryFile;
    std::string machineRegistryFile;
    std::string programFolder;    // folder searched for the installed drivers; empty: none
    std::string usbDevicesFolder; // sysfs folder of the USB devices; empty: no unit is looked for
    unsigned vendorId = 0x1D5A;   // the maker's units, which the USB driver serves
};

// The chosen library and, for the log, why it was chosen.
struct DriverChoice
{
    std::string path; // empty when no source names one
    std::string reason;
};

// A registry holds a few keys; a larger file is not one.
inline constexpr size_t kRegistryFileMaxBytes = 1024 * 1024;
inline constexpr const char* kDriverLibraryEnvironmentVariable = "QC_TUSBAUDIO_LIBRARY";
inline constexpr const char* kSimulatedDriverFileName = "libtusbaudio_sim.so";
inline constexpr const char* kUsbDriverFileName = "libtusbaudio_usb.so";

// The locations of this process: its environment, the XDG and /etc registries and the
// folder of /proc/self/exe.
DriverRegistryLocations DefaultDriverRegistryLocations();

DriverChoice ChooseDriverLibrary(const std::string& classId, const DriverRegistryLocations& locations);

// Whether sysfs shows a USB device of the vendor (a unit of the maker on the bus).
bool VendorDeviceOnBus(const std::string& usbDevicesFolder, unsigned vendorId);

// Absolute library path for the class id, or empty when no source names one.
std::string ResolveDriverLibraryPath(const std::string& classId, const DriverRegistryLocations& locations);
std::string ResolveDriverLibraryPath(const std::string& classId);

// The registry key of a class id.
std::string DriverRegistryKey(const std::string& classId);

} // namespace Tarvel::Platform
