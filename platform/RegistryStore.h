#pragma once

#include <string>

// String values of the system registry, standing in for RegOpenKeyEx/RegQueryValueEx.
// The store is the JSON files the driver registration uses (see DriverRegistry.h): one
// object of text keys and text values, the key being the sub key and the value name joined
// by "\" ("Software\\Maker\\Product\\InstallDir"), compared without regard to ASCII case.
//   HKEY_CURRENT_USER   the per-user file  $XDG_CONFIG_HOME/Tarvel/registry.json
//   HKEY_LOCAL_MACHINE  the machine file   /etc/Tarvel/registry.json
//   HKEY_CLASSES_ROOT   the per-user file, then the machine file (as Windows merges them)
namespace Tarvel::Platform
{

enum class RegistryRoot
{
    CurrentUser,
    LocalMachine,
    ClassesRoot,
};

// Threads: read on the calling thread, any; no state of its own.
struct RegistryStoreLocations
{
    std::string userRegistryFile;
    std::string machineRegistryFile;
};

// The files of this process (the same ones DriverRegistry reads).
RegistryStoreLocations DefaultRegistryStoreLocations();

// The text stored under subKey\valueName; false when no file of the root holds a text there.
bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, std::string& out,
                        const RegistryStoreLocations& locations);
bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, std::string& out);

} // namespace Tarvel::Platform
