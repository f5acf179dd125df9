/*
 * Works out from the executable's path and the ProgramData folder where a program's files may lie,
 * and answers lookups by testing which candidate exists. Construction stores the paths and the
 * product name; the search list is built later, by the first call that needs it, through
 * EnsureInitialised. The list and the resources folder can change at run time, so they are used
 * under m_mutex, and lookups copy them out before touching the disk. The stored paths and the
 * product name do not change after construction and are read without the lock.
 */
#include "Resources.h"

#include "BasicTools.h"
#include "CLog.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Tarvel
{
namespace
{

constexpr const char* kCategory = "description";
constexpr const char* kMakerFolder = "Tarvel";
constexpr const char* kPacksCollection = "Quillet";

// Only a leading "/" counts, so an empty path is not absolute.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// The error_code overload does not throw for a file system error: a path that cannot be examined
// counts as missing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// An empty folder would come out as "/", the root, so callers test for empty first.
std::string AsFolder(const std::string& folder)
{
    std::string result = WithSlashes(folder);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

// Programs whose folders carry another name than their executable: the Linux executables of
// the console and its agent use the product's folders, as on Windows, and the older
// Sorvanel shares the newer one's.
struct ProductFolder
{
    const char* executable;
    const char* product;
};
constexpr ProductFolder kProductFolders[] = {
    {"quillet-console", "Quillet Console"},
    {"quillet-console-agent", "Quillet Console"},
    {"Sorvanel 3", "Sorvanel 4"},
};

} // namespace

// The match is exact and case-sensitive: "Sorvanel 3" gives "Sorvanel 4", while a name not in the
// table is returned unchanged.
std::string Resources::ProductNameOf(const std::string& executableBaseName)
{
    for (const ProductFolder& entry : kProductFolders)
        if (executableBaseName == entry.executable)
            return entry.product;
    return executableBaseName;
}

Resources::Resources()
{
    std::string programData;
    const bool found = GetKnownFolderPath(KnownFolder::ProgramData, programData);
    Construct(GetModuleFilePath(), programData, found);
}

Resources::Resources(const std::string& executablePath, const std::string& programDataFolder, bool programDataFound)
{
    Construct(executablePath, programDataFolder, programDataFound);
}

// The constructor is private, so std::make_unique could not call it. The object is separate from
// the one GetInstance gives, and the caller owns it.
std::unique_ptr<Resources> Resources::CreateForTesting(const std::string& executablePath,
                                                       const std::string& programDataFolder, bool programDataFound)
{
    return std::unique_ptr<Resources>(new Resources(executablePath, programDataFolder, programDataFound));
}

void Resources::Construct(const std::string& executablePath, std::string programDataFolder, bool programDataFound)
{
    CLog::Log(kCategory, CLog::Info, "[CONF] ProgramData Path : ", programDataFolder);
    if (!programDataFound)
        CLog::Log(kCategory, CLog::Error, "[CONF] ProgramData not found - Path : ", programDataFolder);
    // Later paths add their own "/", so trailing separators go: "/x/share//" is stored as
    // "/x/share". A bare "/" becomes empty, which still yields "/Tarvel/..." when joined.
    while (!programDataFolder.empty() && (programDataFolder.back() == '/' || programDataFolder.back() == '\\'))
        programDataFolder.pop_back();
    m_programDataFolder = programDataFolder;

    m_executablePath = executablePath;
    CLog::Log(kCategory, CLog::Notice, "[CONF] GetDyLibFullPath filename:", m_executablePath);
    // Without an executable path the product name stays empty, because it is derived from that
    // path.
    if (m_executablePath.empty())
    {
        CLog::Log(kCategory, CLog::Notice, "[CONF] DyLibFullPath not found - Path : ", m_executablePath);
        return;
    }
    m_productName = ProductNameOf(ExecutableBaseName());
    CLog::Log(kCategory, CLog::Notice, "[CONF] productname:", m_productName);
}

std::string Resources::ExecutableBaseName() const
{
    return RemoveExtension(GetFileName(m_executablePath));
}

// For "/w/build/bin/app" this is "/w". The result carries no check that such a tree exists;
// callers test the paths they build on it.
std::string Resources::WorkingCopyBase() const
{
    return GetParentFolder(GetParentFolder(GetParentFolder(m_executablePath)));
}

// The acquire load pairs with the release store below, so a thread that sees the flag set also
// sees the finished list. The second check, under the lock, stops a thread that waited there from
// filling the list again. Call this before locking m_mutex: the mutex is not recursive.
void Resources::EnsureInitialised()
{
    if (m_initialised.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_initialised.load(std::memory_order_relaxed))
        return;
    // Runs with m_mutex held, so InitFolders must not lock it or call a method that does.
    InitFolders();
    m_initialised.store(true, std::memory_order_release);
}

// The order of insertion is the order of search: places around the executable come first, then the
// working copy, then the product's folders under ProgramData. Moving an entry changes which of two
// files with the same name is found.
void Resources::InitFolders()
{
    const std::string binaryFolder = GetParentFolder(m_executablePath) + "/";
    CLog::Log(kCategory, CLog::Notice, "[CONF] Get Current Binary Folder absolute path:", binaryFolder);
    const std::string upperFolder = GetParentFolder(binaryFolder);

    m_searchList.push_back(binaryFolder);
    m_searchList.push_back(binaryFolder + "resources/");
    m_searchList.push_back(upperFolder + "/resources/");
    m_searchList.push_back(upperFolder + "/");
    // No entry for the current folder: files are never picked up from wherever the program was started.

    const std::string workingCopy = WorkingCopyBase() + "/data/resources/";
    CLog::Log(kCategory, CLog::Notice, "[CONF] Get Working copy resources folder:", workingCopy);
    m_searchList.push_back(workingCopy);

    const std::string productFolder = m_programDataFolder + "/" + kMakerFolder + "/" + m_productName + "/";
    CLog::Log(kCategory, CLog::Notice, "[CONF] Get Program Data Product Absolute path:", productFolder);
    m_searchList.push_back(productFolder);
    m_searchList.push_back(productFolder + "resources/");
}

bool Resources::FindFile(const std::string& name, std::string& foundFolder, bool warnWhenMissing,
                         const std::string& firstFolder, const std::vector<std::string>& folders, bool quiet) const
{
    const int missLevel = warnWhenMissing ? CLog::Warning : CLog::Info;
    // Names written with backslashes are found too; the log for a refused absolute name still
    // shows it as given.
    const std::string relative = WithSlashes(name);

    // A drive-letter name is absolute elsewhere and names nothing here.
    const bool driveLetter = relative.size() > 1 && relative[1] == ':';
    // With an absolute name foundFolder is emptied, so that a caller joining folder and name gets
    // the name itself. "C:\a.xml" becomes "C:/a.xml" and is refused without a disk test.
    if (IsAbsolute(relative) || driveLetter)
    {
        foundFolder.clear();
        if (!driveLetter && Exists(relative))
            return true;
        if (!quiet)
            CLog::Log(kCategory, missLevel, "[CONF] File not found: ", name);
        return false;
    }

    // Folder and name are joined as they are, so firstFolder and the list entries must end with
    // "/".
    if (IsAbsolute(firstFolder) && Exists(firstFolder + relative))
    {
        foundFolder = firstFolder;
        if (!quiet)
            CLog::Log(kCategory, CLog::Info, "[CONF] File found on ", firstFolder + relative);
        return true;
    }

    std::string tried;
    for (const std::string& folder : folders)
    {
        if (!IsAbsolute(folder))
            continue;
        const std::string path = folder + relative;
        if (Exists(path))
        {
            foundFolder = folder;
            if (!quiet)
                CLog::Log(kCategory, CLog::Info, "[CONF] File found on ", path);
            return true;
        }
        // Collects each path tested so that a miss can be logged as one message.
        tried += path + "\n";
    }
    if (!quiet)
        CLog::Log(kCategory, missLevel, "[CONF] File not found on ", tried);
    // Here foundFolder keeps whatever the caller had in it, so it is meaningful only when the
    // result is true.
    return false;
}

// Copies the folders under the lock and searches without it, so slow disk tests and logging do not
// hold up other threads. A folder added meanwhile counts from the next search.
bool Resources::FindFile(const std::string& name, std::string& foundFolder, bool warnWhenMissing, bool quiet)
{
    EnsureInitialised();
    std::string firstFolder;
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        firstFolder = m_resourcesFolder;
        folders = m_searchList;
    }
    return FindFile(name, foundFolder, warnWhenMissing, firstFolder, folders, quiet);
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    CLog::Log(kCategory, CLog::Info, "AddNewResourcesPath : ", folder);
    // The default entries must be in the list before the erase below; otherwise a folder equal to
    // one of them would later appear twice.
    EnsureInitialised();
    if (folder.empty())
        return;
    const std::string entry = AsFolder(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing before inserting moves a known folder to the front: adding B to A, B, C gives B, A,
    // C.
    m_searchList.erase(std::remove(m_searchList.begin(), m_searchList.end(), entry), m_searchList.end());
    m_searchList.insert(m_searchList.begin(), entry);
    m_resourcesFolder = entry;
}

// Leaves the search list alone, yet the usual FindFile still tries this folder first, because it
// passes m_resourcesFolder as firstFolder. The next AddNewResourcesPath with a folder replaces it.
void Resources::SetResourcesFolder(const std::string& folder)
{
    // An empty folder stays unset rather than becoming the root folder.
    const std::string entry = folder.empty() ? std::string() : AsFolder(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resourcesFolder = entry;
}

std::string Resources::GetResourcesFolder()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        folder = m_resourcesFolder;
    }
    // An unset folder is logged, not thrown: the caller receives an empty string and has to handle
    // it.
    if (folder.empty())
        CLog::Log(kCategory, CLog::Error, "Resources Folder not yet defined");
    return folder;
}

// Returns a copy, so the caller can walk it without the lock while other threads add folders.
std::vector<std::string> Resources::GetSearchList()
{
    EnsureInitialised();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchList;
}

// A working copy wins over the installed folder. Both are tested on each call, so a folder created
// later is noticed.
std::string Resources::GetSharedFolder()
{
    const std::string workingCopy = WorkingCopyBase() + "/data/Shared/";
    if (Exists(workingCopy))
        return workingCopy;
    const std::string maker = m_programDataFolder + "/" + kMakerFolder + "/Shared/";
    if (Exists(maker))
        return maker;
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

std::string Resources::SharedLibraryFileName(const std::string& libraryName)
{
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. "library" therefore becomes "library.so", with no second "lib".
    if (libraryName.rfind("lib", 0) == 0)
        return libraryName + ".so";
    return "lib" + libraryName + ".so";
}

// The first existing candidate wins. With resources folder "/a/res/" and library "usb", the first
// one tried is "/a/res/../Shared/x64/libusb.so", that is, under "/a/Shared". The search list plays
// no part, so EnsureInitialised is not needed.
std::string Resources::GetSharedLibraryFolder(const std::string& libraryName)
{
    const std::string library = "x64/" + SharedLibraryFileName(libraryName);
    const std::string top = WorkingCopyBase();
    std::string resources;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        resources = m_resourcesFolder;
    }

    // The program's own trees only: no candidate in the current folder, and a candidate
    // that is not absolute (relative resources folder) is skipped.
    const std::string candidates[] = {
        (resources.empty() ? top + "/data/Shared/" : resources + "../Shared/") + library,
        top + "/Shared/" + library,
        top + "/../../Shared/" + library,
        resources.empty() ? std::string() : resources + "../../Shared/" + library,
        m_programDataFolder + "/" + kMakerFolder + "/Shared/" + library,
    };
    // An unset resources folder leaves an empty string among the candidates, which IsAbsolute
    // rejects.
    for (const std::string& candidate : candidates)
    {
        if (IsAbsolute(candidate) && Exists(candidate))
            return GetParentFolder(candidate);
    }
    throw std::runtime_error("ERROR : unable to find " + libraryName + " folder");
}

std::string Resources::GetSharedLibraryPath(const std::string& libraryName)
{
    return GetSharedLibraryFolder(libraryName) + "/" + SharedLibraryFileName(libraryName);
}

// GetSharedFolder ends with "/", so no separator is added before "images"; its exception passes
// through. The packs folder itself is not tested for existence.
std::string Resources::GetPacksImagesFolder()
{
    return GetSharedFolder() + "images/" + kPacksCollection + "/packs";
}

// Compares the executable's own name, not the product name, which ProductNameOf may have mapped to
// another.
bool Resources::IsFrameworkTestProgram() const
{
    const std::string name = ExecutableBaseName();
    return name == "jucetarvellibtests" || name == "libjucetarvellibtests" || name == "jucetarvellib_tests";
}

bool Resources::IsWrapperTestProgram() const
{
    const std::string name = ExecutableBaseName();
    return name == "wrapperlibtests" || name == "libwrapperlibtests" || name == "wrapperlib_tests";
}

// Only the folder directly holding the file counts: "/p/data/x.bin" gives "/p" and true,
// "/p/data/sub/x.bin" gives "/p/data/sub" and false.
bool IsDataFolderPath(const std::string& path, std::string& out)
{
    const std::string folder = GetParentFolder(path);
    if (GetFileName(folder) == "data")
    {
        out = GetParentFolder(folder);
        return true;
    }
    out = folder;
    return false;
}

} // namespace Tarvel
