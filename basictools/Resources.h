#pragma once

#include "CSingleton.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvel
{

// Knows where the program's files are: the executable's folder, the resources folder, the
// product folders under ProgramData (XDG_DATA_HOME here) and the maker's Shared folder, and
// finds any file by name over a search list. Folders end with "/".
//
// Nothing is ever looked up relative to the current working folder: a folder that is not
// absolute (an empty resources folder included) is skipped by every search.
// Threads: any; the folders and the search list are guarded by the object's mutex.
class Resources : public CSingleton<Resources>
{
    friend class CSingleton<Resources>;

public:
    // A service built from the given executable path and ProgramData folder instead of the
    // real ones (programDataFound false stands for a ProgramData folder that cannot be read).
    static std::unique_ptr<Resources> CreateForTesting(const std::string& executablePath,
                                                       const std::string& programDataFolder,
                                                       bool programDataFound = true);

    // Computes the search list once; every operation that uses the list calls it first.
    void EnsureInitialised();

    // Tries firstFolder + name, then every folder of the list in order; foundFolder gets the
    // folder that holds the name (the caller appends the name). An absolute name is only
    // tested for existence and gives an empty foundFolder. Misses are logged at warning when
    // warnWhenMissing is set, at info otherwise; quiet logs nothing.
    bool FindFile(const std::string& name, std::string& foundFolder, bool warnWhenMissing,
                  const std::string& firstFolder, const std::vector<std::string>& folders, bool quiet = false) const;
    // The usual call: the resources folder first, then the search list.
    bool FindFile(const std::string& name, std::string& foundFolder, bool warnWhenMissing = true, bool quiet = false);

    // Puts the folder at the front of the search list (once) and makes it the resources folder.
    void AddNewResourcesPath(const std::string& folder);
    void SetResourcesFolder(const std::string& folder);
    std::string GetResourcesFolder();
    std::vector<std::string> GetSearchList();

    // Throw std::runtime_error when no candidate exists.
    std::string GetSharedFolder();
    std::string GetSharedLibraryFolder(const std::string& libraryName);
    std::string GetSharedLibraryPath(const std::string& libraryName);
    std::string GetPacksImagesFolder();

    bool IsFrameworkTestProgram() const;
    bool IsWrapperTestProgram() const;

    const std::string& GetProgramDataFolder() const { return m_programDataFolder; }
    const std::string& GetProductName() const { return m_productName; }

    // The product whose folders a program uses, from its executable's name without extension:
    // the name itself unless the program belongs to another product.
    static std::string ProductNameOf(const std::string& executableBaseName);

    // File name of a run-time library: "usb" and "libusb" both become "libusb.so".
    static std::string SharedLibraryFileName(const std::string& libraryName);

private:
    Resources();
    Resources(const std::string& executablePath, const std::string& programDataFolder, bool programDataFound);
    void Construct(const std::string& executablePath, std::string programDataFolder, bool programDataFound);

    void InitFolders();
    std::string WorkingCopyBase() const; // three levels above the executable
    std::string ExecutableBaseName() const;

    std::string m_programDataFolder;
    std::string m_productName;
    std::vector<std::string> m_searchList;
    std::string m_resourcesFolder;
    std::mutex m_mutex;
    std::atomic<bool> m_initialised{false};
    std::string m_executablePath;
};

// When the folder of path is named "data", out becomes the folder above it and the result is
// true; otherwise out becomes the folder of path and the result is false.
bool IsDataFolderPath(const std::string& path, std::string& out);

} // namespace Tarvel
