/*
 * Picks a driver library by going from explicit settings down to installed files, and pairs the
 * path with a reason text. The locations are first gathered into a plain struct, and the choice
 * then depends only on that struct, the class id and the files it points to, so a caller can pass
 * other folders and registries. A source that is missing, unreadable or gives no absolute path
 * counts as naming nothing, and control falls through to the next one. Nothing is cached: each
 * call reads the registries and the bus again.
 */
#include "platform/DriverRegistry.h"

#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Tarvel::Platform
{

namespace
{

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Folds only A-Z, so the result does not depend on the locale: "CLSID" equals "clsid", while bytes
// outside ASCII must match exactly.
bool EqualsIgnoreAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The absolute path a registry file gives for the key; empty when the file is missing,
// is not a JSON object, or has no usable entry.
std::string LookUp(const std::string& registryFile, const std::string& key)
{
    if (registryFile.empty())
        return {};
    // Not waiting on a FIFO, nor reading a device for ever.
    std::string content;
    if (ReadRegularFile(registryFile, kRegistryFileMaxBytes, content) != RegularFileRead::Read)
        return {};
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check treats like a missing registry.
    const nlohmann::json root = nlohmann::json::parse(content, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return {};
    // Keys that differ only in case are separate JSON entries. An unusable one does not end the
    // search: if the first match holds "lib/x.so" and a later one "/opt/x.so", the later one is
    // returned.
    for (const auto& [name, value] : root.items())
    {
        if (!EqualsIgnoreAsciiCase(name, key) || !value.is_string())
            continue;
        const std::string path = value.get<std::string>();
        if (IsAbsolute(path))
            return path;
    }
    return {};
}

// An unset variable and an empty one both give an empty string, since a std::string must not be
// built from null.
std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

std::string DriverRegistryKey(const std::string& classId)
{
    // Each doubled backslash is one character here. JSON text needs the same escaping, and parsing
    // removes it, so the two forms compare equal.
    return "CLSID\\" + classId + "\\InprocServer32";
}

DriverRegistryLocations DefaultDriverRegistryLocations()
{
    DriverRegistryLocations locations;
    locations.environmentOverride = EnvironmentValue(kDriverLibraryEnvironmentVariable);

    // If the lookup fails, the field stays empty and LookUp skips the user registry.
    std::string configHome;
    if (GetConfigHome(configHome))
        locations.userRegistryFile = configHome + "/Tarvel/registry.json";
    locations.machineRegistryFile = "/etc/Tarvel/registry.json";
    locations.usbDevicesFolder = "/sys/bus/usb/devices";

    std::string program;
    if (GetExecutablePath(program))
        locations.programFolder = std::filesystem::path(program).parent_path().string();
    return locations;
}

bool VendorDeviceOnBus(const std::string& usbDevicesFolder, unsigned vendorId)
{
    if (usbDevicesFolder.empty())
        return false;
    char wanted[8];
    // sysfs writes the id as four lower-case hex digits, so 0x1D5A is compared as "1d5a"; the mask
    // keeps the text to four digits.
    std::snprintf(wanted, sizeof(wanted), "%04x", vendorId & 0xFFFFu);
    std::error_code error;
    for (std::filesystem::directory_iterator it(usbDevicesFolder, error), end; !error && it != end; it.increment(error))
    {
        // Entries without an idVendor file, such as those of USB interfaces, fail to open and are
        // passed over.
        std::ifstream file(it->path() / "idVendor");
        std::string text;
        if (file && std::getline(file, text) && text.substr(0, 4) == wanted)
            return true;
    }
    return false;
}

DriverChoice ChooseDriverLibrary(const std::string& classId, const DriverRegistryLocations& locations)
{
    // A relative override is ignored rather than reported, and the registries are consulted next.
    if (IsAbsolute(locations.environmentOverride))
        return {locations.environmentOverride, std::string("set by ") + kDriverLibraryEnvironmentVariable};

    const std::string key = DriverRegistryKey(classId);
    if (std::string path = LookUp(locations.userRegistryFile, key); !path.empty())
        return {path, "configured in " + locations.userRegistryFile};
    if (std::string path = LookUp(locations.machineRegistryFile, key); !path.empty())
        return {path, "configured in " + locations.machineRegistryFile};

    if (!IsAbsolute(locations.programFolder))
        return {};
    // The error_code overloads return false instead of throwing, so a missing file or folder
    // simply means not installed.
    std::error_code error;
    const std::filesystem::path usb = std::filesystem::path(locations.programFolder) / kUsbDriverFileName;
    const std::filesystem::path simulated = std::filesystem::path(locations.programFolder) / kSimulatedDriverFileName;
    const bool usbInstalled = std::filesystem::is_regular_file(usb, error);
    const bool simulatedInstalled = std::filesystem::is_regular_file(simulated, error);
    // The bus is scanned only when the USB driver is installed, as the answer matters only then.
    const bool unitOnBus = usbInstalled && VendorDeviceOnBus(locations.usbDevicesFolder, locations.vendorId);
    if (usbInstalled && unitOnBus)
        return {usb.string(), "installed beside the programs, and a unit is on the USB bus"};
    if (simulatedInstalled)
        return {simulated.string(), usbInstalled ? "the simulated interfaces: no unit is on the USB bus"
                                                 : "the simulated interfaces: no USB driver is installed"};
    // Reached only without a simulated driver: the USB driver is still chosen, though no unit was
    // seen.
    if (usbInstalled)
        return {usb.string(), "installed beside the programs (no unit is on the USB bus yet)"};
    return {};
}

std::string ResolveDriverLibraryPath(const std::string& classId, const DriverRegistryLocations& locations)
{
    return ChooseDriverLibrary(classId, locations).path;
}

std::string ResolveDriverLibraryPath(const std::string& classId)
{
    return ResolveDriverLibraryPath(classId, DefaultDriverRegistryLocations());
}

} // namespace Tarvel::Platform
