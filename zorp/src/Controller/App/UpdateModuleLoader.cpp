#include "Controller/App/UpdateModuleLoader.h"

#include "CLog.h"
#include "Controller/Interfaces/UpdateModule.h"
#include "platform/PlatformFolders.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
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
    // Bound at once, on this thread (the update work's, never the window's); never closed.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        const char* error = dlerror();
        return Unavailable(what + (error != nullptr ? error : "unknown error"));
    }
    dlerror();
    auto* entry = reinterpret_cast<UpdateModuleEntry*>(dlsym(module, kUpdateModuleEntryName));
    if (entry == nullptr)
    {
        const char* error = dlerror();
        return Unavailable(what + (error != nullptr ? error : std::string(kUpdateModuleEntryName) + " is null"));
    }
    try
    {
        std::unique_ptr<IUpdateManager> manager(entry(scannerPath, server, affinity));
        if (manager)
            return manager;
        return Unavailable("The update module " + modulePath + " made no update manager");
    }
    catch (const std::exception& error)
    {
        return Unavailable("The update module " + modulePath + " made no update manager: " + error.what());
    }
}

std::unique_ptr<IUpdateManager> CreateDefaultUpdateManager(const std::string& scannerPath, const std::string& server,
                                                           const std::string& affinity)
{
    return LoadUpdateManager(UpdateModulePath(), scannerPath, server, affinity);
}

} // namespace Tarvel::Baltaro
