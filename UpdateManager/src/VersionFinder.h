#pragma once

#include "platform/RegistryStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// One rule that can find an installed version. FindVersion is true when a version was read
// into version; found tells whether the thing the rule looks for exists at all.
// Threads: no lock; run on the thread of the update manager that owns them (see Scanner).
class VersionFinder
{
public:
    virtual ~VersionFinder() = default;
    virtual bool FindVersion(std::string& version, bool& found) = 0;
};

// The version file of a file (its "<file>.version" sidecar on this platform).
class FileVersionFinder : public VersionFinder
{
public:
    explicit FileVersionFinder(std::filesystem::path path)
        : mPath(std::move(path))
    {
    }
    bool FindVersion(std::string& version, bool& found) override;
    const std::filesystem::path& GetPath() const { return mPath; }

protected:
    std::filesystem::path mPath;
};

// The "version" member of a JSON file.
class JsonVersionFinder : public FileVersionFinder
{
public:
    using FileVersionFinder::FileVersionFinder;
    bool FindVersion(std::string& version, bool& found) override;
};

// The version of a file in the folder a registry value names.
class RegKeyVersionFinder : public VersionFinder
{
public:
    // registryPath ends with the value name, after its last "/" or "\".
    RegKeyVersionFinder(const std::string& registryPath, std::string fileName, std::string subFolder);
    bool FindVersion(std::string& version, bool& found) override;

    const std::string& GetKeyPath() const { return mKeyPath; }
    const std::string& GetValueName() const { return mValueName; }

    // The root a key path starts with (case-insensitive); false for any other.
    static bool ResolveRegistryRoot(const std::string& keyPath, Platform::RegistryRoot& root);
    // Where the registry values are read; the process's own files unless a test sets others.
    static void SetStoreLocationsForTesting(const Platform::RegistryStoreLocations* locations);

private:
    std::string mKeyPath;
    std::string mValueName;
    std::string mFileName;
    std::string mSubFolder;
};

// Finders tried in the order they were added, until one gives a version.
class VersionFinderSet : public VersionFinder
{
public:
    void Add(std::unique_ptr<VersionFinder> finder) { mFinders.push_back(std::move(finder)); }
    size_t Size() const { return mFinders.size(); }
    const VersionFinder& At(size_t index) const { return *mFinders.at(index); }
    bool FindVersion(std::string& version, bool& found) override;

private:
    std::vector<std::unique_ptr<VersionFinder>> mFinders;
};

} // namespace Tarvel::UpdateManager
