/*
 * Looks up text values in JSON files, one object per file. ReadRegistryString joins sub key and
 * value name into one key, picks the file or files for the root and hands each to
 * RegistryStoreLookUp, which reads and parses the file anew on each call, so nothing is cached
 * between calls.
 */
#include "platform/RegistryStore.h"

#include "platform/DriverRegistry.h"
#include "platform/RegularFile.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Tarvel::Platform
{

namespace
{

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool RegistryStoreEqualsIgnoreAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Sets out only on success; a file that is refused, malformed or not an object counts as holding
// no value.
bool RegistryStoreLookUp(const std::string& file, const std::string& key, std::string& out)
{
    if (file.empty())
        return false;
    // Not waiting on a FIFO, nor reading a device for ever.
    std::string content;
    if (ReadRegularFile(file, kRegistryFileMaxBytes, content) != RegularFileRead::Read)
        return false;
    const nlohmann::json root = nlohmann::json::parse(content, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    // A scan, since the object's own lookup is case-sensitive. Names come in byte order, so if
    // both "Maker" and "maker" hold texts, "Maker" wins; a matching name without a text is passed
    // over.
    for (const auto& [name, value] : root.items())
    {
        if (value.is_string() && RegistryStoreEqualsIgnoreAsciiCase(name, key))
        {
            out = value.get<std::string>();
            return true;
        }
    }
    return false;
}

} // namespace

RegistryStoreLocations DefaultRegistryStoreLocations()
{
    const DriverRegistryLocations driver = DefaultDriverRegistryLocations();
    return RegistryStoreLocations{driver.userRegistryFile, driver.machineRegistryFile};
}

bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, std::string& out,
                        const RegistryStoreLocations& locations)
{
    // "A" and "B" give "A\B"; an empty value name gives the sub key alone, with no trailing
    // separator.
    const std::string key = valueName.empty() ? subKey : subKey + "\\" + valueName;
    switch (root)
    {
    case RegistryRoot::CurrentUser:
        return RegistryStoreLookUp(locations.userRegistryFile, key, out);
    case RegistryRoot::LocalMachine:
        return RegistryStoreLookUp(locations.machineRegistryFile, key, out);
    case RegistryRoot::ClassesRoot:
        // The machine file is read only when the per-user file yields no text; an empty text there
        // still counts as found.
        return RegistryStoreLookUp(locations.userRegistryFile, key, out) ||
               RegistryStoreLookUp(locations.machineRegistryFile, key, out);
    }
    return false;
}

bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, std::string& out)
{
    return ReadRegistryString(root, subKey, valueName, out, DefaultRegistryStoreLocations());
}

} // namespace Tarvel::Platform
