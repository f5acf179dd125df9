#include "VersionFinder.h"

#include "BasicTools.h"
#include "CLog.h"
#include "JsonNesting.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <strings.h>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr const char* kVersionFinderCategory = "update_manager";

std::optional<Platform::RegistryStoreLocations>& TestLocations()
{
    static std::optional<Platform::RegistryStoreLocations> locations;
    return locations;
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

bool FileVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = Exists(mPath);
    if (!found)
        return false;
    if (!GetFileVersion(mPath.string(), version))
        return false;
    TLOG(kVersionFinderCategory, CLog::Debug,
         "FileVersion: Found version " << version << " for item " << mPath.string());
    return true;
}

bool JsonVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = Exists(mPath);
    if (!found)
        return false;
    try
    {
        std::ifstream file(mPath, std::ios::binary);
        if (!file)
            throw boost::property_tree::ptree_error("cannot open file");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The reader recurses once per level: a deep file is refused before it.
        if (!JsonNestingWithin(text, kJsonReadersMaxNesting))
            throw boost::property_tree::ptree_error("nested deeper than " + std::to_string(kJsonReadersMaxNesting) +
                                                    " levels");
        std::istringstream in(text);
        boost::property_tree::ptree content;
        boost::property_tree::read_json(in, content);
        version = content.get<std::string>("version");
    }
    catch (const boost::property_tree::ptree_error& e)
    {
        TLOG(kVersionFinderCategory, CLog::Warning, "Bad json syntax in file '" << mPath.string() << "': " << e.what());
        return false;
    }
    if (version.empty())
        return false;
    TLOG(kVersionFinderCategory, CLog::Debug,
         "JsonVersion: Found version " << version << " for item " << mPath.string());
    return true;
}

RegKeyVersionFinder::RegKeyVersionFinder(const std::string& registryPath, std::string fileName, std::string subFolder)
    : mFileName(std::move(fileName))
    , mSubFolder(std::move(subFolder))
{
    const size_t split = registryPath.find_last_of("/\\");
    if (split == std::string::npos)
    {
        mKeyPath = registryPath;
        mValueName = registryPath;
    }
    else
    {
        mKeyPath = registryPath.substr(0, split);
        mValueName = registryPath.substr(split + 1);
    }
}

bool RegKeyVersionFinder::ResolveRegistryRoot(const std::string& keyPath, Platform::RegistryRoot& root)
{
    static const std::pair<const char*, Platform::RegistryRoot> kRoots[] = {
        {"HKEY_CURRENT_USER", Platform::RegistryRoot::CurrentUser},
        {"HKEY_LOCAL_MACHINE", Platform::RegistryRoot::LocalMachine},
        {"HKEY_CLASSES_ROOT", Platform::RegistryRoot::ClassesRoot},
    };
    for (const auto& [name, value] : kRoots)
    {
        const size_t length = std::char_traits<char>::length(name);
        if (keyPath.size() >= length && ::strncasecmp(keyPath.c_str(), name, length) == 0)
        {
            root = value;
            return true;
        }
    }
    return false;
}

void RegKeyVersionFinder::SetStoreLocationsForTesting(const Platform::RegistryStoreLocations* locations)
{
    if (locations != nullptr)
        TestLocations() = *locations;
    else
        TestLocations().reset();
}

bool RegKeyVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = false;
    Platform::RegistryRoot root{};
    if (!ResolveRegistryRoot(mKeyPath, root))
    {
        TLOG("external", CLog::Error,
             "Reg Key is none of {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}\n The registrykey could "
             "not be resolved.");
        return false;
    }
    const size_t separator = mKeyPath.find('\\');
    const std::string subKey = separator == std::string::npos ? std::string() : mKeyPath.substr(separator + 1);
    std::string folder;
    const bool read = TestLocations() ? Platform::ReadRegistryString(root, subKey, mValueName, folder, *TestLocations())
                                      : Platform::ReadRegistryString(root, subKey, mValueName, folder);
    if (!read)
        return false;
    const std::filesystem::path path = std::filesystem::path(folder) / mSubFolder / mFileName;
    std::error_code error;
    found = std::filesystem::exists(path, error);
    if (error || !found)
        return false;
    if (!GetFileVersion(path.string(), version))
        return false;
    TLOG(kVersionFinderCategory, CLog::Debug,
         "RegKeyVersion: Found version " << version << " for item " << mKeyPath << "/" << mValueName);
    return true;
}

bool VersionFinderSet::FindVersion(std::string& version, bool& found)
{
    version = "unknown";
    found = false;
    for (const auto& finder : mFinders)
    {
        bool finderFound = false;
        const bool read = finder->FindVersion(version, finderFound);
        found = found || finderFound;
        if (read)
            return true;
    }
    if (!found)
        version = "not_installed";
    TLOG(kVersionFinderCategory, CLog::Debug, "VersionFinderSet: Didn't find any version number.");
    return false;
}

} // namespace Tarvel::UpdateManager
