#include "Controller/App/UpdateModuleLoader.h"

#include "CLog.h"
#include "Controller/Interfaces/UpdateModule.h"
#include "platform/PlatformFolders.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tarvel::Baltaro
{

namespace
{
constexpr const char* kCategory = "update";

// What the controller holds when the module cannot give a manager: every check fails with the
// reason, downloads and installs are refused, no product is known.
class UnavailableUpdateManager : public IUpdateManager
{
public:
    explicit UnavailableUpdateManager(std::string why)
        : reason(std::move(why))
    {
    }

    void AddRequestHeader(const std::string&, const std::string&) override {}
    LatestVersionInfo GetLatestVersionInfo(const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string&, const std::string&) override
    {
        throw std::runtime_error(reason);
    }
    bool LaunchAutoUpdate(const LatestVersionInfo&, const std::string&, const std::vector<std::string>&) override
    {
        TLOG(kCategory, CLog::Error, "The updater is not started: " << reason);
        return false;
    }
    void LaunchDownload(const ProductKey& key, bool, const std::string&, const std::string&) override
    {
        TLOG(kCategory, CLog::Error, "No download of " << key.sku << ": " << reason);
    }
    void RefreshProduct(const ProductDescription&) override { throw std::runtime_error(reason); }
    bool LastCatalogueAnswered() const override { return false; }
    ProductRecord GetProduct(const ProductKey&) override { throw std::out_of_range("invalid map<K, T> key"); }
    void SwitchProductState() override {}

private:
    const std::string reason;
};

std::unique_ptr<IUpdateManager> Unavailable(const std::string& reason)
{
    TLOG(kCategory, CLog::Error, reason);
    return std::make_unique<UnavailableUpdateManager>(reason);
}

// The largest module read (the built one is a few MiB).
constexpr off_t kModuleSizeLimit = 256 * 1024 * 1024;

// Whether [offset, offset + length) lies within size, without overflow.
bool Within(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Why these bytes are no shared object the dynamic loader may map, or empty: the ELF header,
// the program header table, every segment's bytes and the section table lie within the file
// (a cut file maps pages past its end, whose reading is a SIGBUS).
std::string ElfFault(const std::vector<char>& bytes)
{
    const uint64_t size = bytes.size();
    Elf64_Ehdr header{};
    if (size < sizeof(header) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return "invalid ELF header";
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (header.e_ident[EI_CLASS] != ELFCLASS64)
        return "wrong ELF class (not 64-bit)";
    if (header.e_type != ET_DYN)
        return "it is no shared object (ELF type " + std::to_string(header.e_type) + ")";
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Elf64_Phdr) ||
        !Within(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr), size))
        return "its program header table lies outside its " + std::to_string(size) + " bytes";
    for (unsigned i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr segment{};
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(segment));
        if (segment.p_filesz != 0 && !Within(segment.p_offset, segment.p_filesz, size))
            return "it is cut short: its segment " + std::to_string(i) + " ends at byte " +
                   std::to_string(segment.p_offset + segment.p_filesz) + " of " + std::to_string(size);
        if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz)
            return "its segment " + std::to_string(i) + " holds more in the file than in memory";
    }
    if (header.e_shoff != 0 && (header.e_shentsize != sizeof(Elf64_Shdr) ||
                                !Within(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), size)))
        return "it is cut short: its section table lies outside its " + std::to_string(size) + " bytes";
    return std::string();
}

// A file descriptor closed with its holder.
struct Descriptor
{
    explicit Descriptor(int value)
        : fd(value)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Kept open for good: the dynamic loader knows a loaded object by its name, so that
    // another copy opened later under this number would be taken for it.
    void Keep() { fd = -1; }
    int fd;
};

// The module's bytes, read once from a regular file of at most kModuleSizeLimit bytes (a FIFO
// or a device is never read: opening does not wait for a writer), or why not.
std::string ReadModule(const std::string& path, std::vector<char>& bytes)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0)
        return std::string("cannot open shared object file: ") + std::strerror(errno);
    struct stat status
    {
    };
    if (::fstat(file.fd, &status) != 0)
        return std::string("cannot read file data: ") + std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "cannot read file data: Is a directory";
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    if (status.st_size > kModuleSizeLimit)
        return "it is larger than " + std::to_string(kModuleSizeLimit / (1024 * 1024)) + " MiB";
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t read = 0;
    while (read < bytes.size())
    {
        const ssize_t got = ::read(file.fd, bytes.data() + read, bytes.size() - read);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::string("cannot read file data: ") + std::strerror(errno);
        if (got == 0)
            return "it is cut short: it ended after " + std::to_string(read) + " of " + std::to_string(bytes.size()) +
                   " bytes as it was read";
        read += static_cast<size_t>(got);
    }
    return std::string();
}

// A sealed memory file holding these bytes (nothing can change it once made), or -1 and why.
int SealedCopy(const std::vector<char>& bytes, std::string& why)
{
    const int fd = ::memfd_create(kUpdateModuleFileName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
    {
        why = std::string("no private copy can be made: ") + std::strerror(errno);
        return -1;
    }
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            why = std::string("no private copy can be made: ") + std::strerror(put < 0 ? errno : ENOSPC);
            ::close(fd);
            return -1;
        }
        written += static_cast<size_t>(put);
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    {
        why = std::string("its private copy cannot be sealed: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The dynamic loader's last error, with the copy's name given as the module's path.
std::string LoaderError(const std::string& copyName, const std::string& modulePath, const std::string& otherwise)
{
    const char* error = dlerror();
    std::string text = error != nullptr ? error : otherwise;
    for (size_t at = text.find(copyName); at != std::string::npos; at = text.find(copyName, at + modulePath.size()))
        text.replace(at, copyName.size(), modulePath);
    return text;
}

// The entry points of the modules loaded so far, by path: each is loaded once, and stays.
std::mutex loadedMutex;
std::map<std::string, UpdateModuleEntry*> loadedModules;
// Why a module that was loaded is refused (no entry point, another version), by path: it stays
// loaded, and is not loaded again at every check.
std::map<std::string, std::string> refusedModules;

// The module's entry point, loaded from a sealed private copy of the file (so that nothing done
// to the file later reaches the mapping), or null and why.
UpdateModuleEntry* LoadEntry(const std::string& modulePath, std::string& why)
{
    const std::lock_guard<std::mutex> lock(loadedMutex);
    if (const auto loaded = loadedModules.find(modulePath); loaded != loadedModules.end())
        return loaded->second;
    if (const auto refused = refusedModules.find(modulePath); refused != refusedModules.end())
    {
        why = refused->second;
        return nullptr;
    }
    std::vector<char> bytes;
    why = ReadModule(modulePath, bytes);
    if (why.empty())
        why = ElfFault(bytes);
    if (!why.empty())
        return nullptr;
    Descriptor copy(SealedCopy(bytes, why));
    if (copy.fd < 0)
        return nullptr;
    bytes = std::vector<char>();
    const std::string copyName = "/proc/self/fd/" + std::to_string(copy.fd);
    // Bound at once, on this thread (the update work's, never the window's); never closed.
    void* module = dlopen(copyName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        why = LoaderError(copyName, modulePath, "unknown error");
        return nullptr;
    }
    copy.Keep();
    dlerror();
    auto* entry = reinterpret_cast<UpdateModuleEntry*>(dlsym(module, kUpdateModuleEntryName));
    if (entry == nullptr)
    {
        why = LoaderError(copyName, modulePath, std::string(kUpdateModuleEntryName) + " is null");
        refusedModules.emplace(modulePath, why);
        return nullptr;
    }
    const auto* version = static_cast<const unsigned*>(dlsym(module, kUpdateModuleVersionName));
    if (version == nullptr)
    {
        why = "it gives no version (" + LoaderError(copyName, modulePath, "null") + ")";
        refusedModules.emplace(modulePath, why);
        return nullptr;
    }
    if (*version != kUpdateModuleVersion)
    {
        why = "its version is " + std::to_string(*version) + ", the program's " + std::to_string(kUpdateModuleVersion);
        refusedModules.emplace(modulePath, why);
        return nullptr;
    }
    loadedModules.emplace(modulePath, entry);
    return entry;
}

} // namespace

std::string UpdateModulePath()
{
    std::string program;
    if (!Platform::GetExecutablePath(program) || program.empty())
        return std::string();
    return (std::filesystem::path(program).parent_path() / kUpdateModuleFileName).string();
}

std::unique_ptr<IUpdateManager> LoadUpdateManager(const std::string& modulePath, const std::string& scannerPath,
                                                  const std::string& server, const std::string& affinity)
{
    const std::string what = "The update module " + modulePath + " cannot be loaded: ";
    if (modulePath.empty() || modulePath.front() != '/')
        return Unavailable(what + "its path is not absolute (the program's own path is unknown)");
    std::string why;
    UpdateModuleEntry* entry = LoadEntry(modulePath, why);
    if (entry == nullptr)
        return Unavailable(what + why);
    try
    {
        std::unique_ptr<IUpdateManager> manager(entry(scannerPath, server, affinity));
        if (manager)
            return manager;
        return Unavailable(what + "its entry point made no update manager");
    }
    catch (const std::exception& error)
    {
        return Unavailable(what + "its entry point failed: " + error.what());
    }
    catch (...)
    {
        return Unavailable(what + "its entry point threw something that is no std::exception");
    }
}

std::unique_ptr<IUpdateManager> CreateDefaultUpdateManager(const std::string& scannerPath, const std::string& server,
                                                           const std::string& affinity)
{
    return LoadUpdateManager(UpdateModulePath(), scannerPath, server, affinity);
}

} // namespace Tarvel::Baltaro
