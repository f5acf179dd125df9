/*
 * Puts off making the real update manager until a call needs it, then forwards to it. Manager()
 * makes it once under the mutex, hands it the headers and the cancel kept so far, and publishes it
 * through an atomic pointer. Calls that need the service go through Manager(); the others read the
 * pointer or the mutex-guarded state and answer for a manager that does not exist yet. Once set,
 * the manager is not replaced, so forwarded calls run without the mutex.
 */
#include "Controller/App/DeferredUpdateManager.h"

#include <stdexcept>

namespace Tarvel::Baltaro
{

DeferredUpdateManager::DeferredUpdateManager(Maker maker)
    : make(std::move(maker))
{
}

// The maker runs with the mutex held, so it must not call back into a method here that locks it.
// If it throws, nothing has been stored and the next call tries again.
IUpdateManager& DeferredUpdateManager::Manager()
{
    if (IUpdateManager* ready = made.load())
        return *ready;
    std::lock_guard<std::mutex> lock(mutex);
    // Tested again under the lock: another thread may have made the manager after the load above
    // found none.
    if (!manager)
    {
        std::unique_ptr<IUpdateManager> fresh = make ? make() : nullptr;
        if (!fresh)
            fresh = std::make_unique<NullUpdateManager>();
        for (const auto& [name, value] : headers)
            fresh->AddRequestHeader(name, value);
        headers.clear();
        if (cancelled)
            fresh->CancelRequests();
        manager = std::move(fresh);
        // Stored last, because a thread that sees this pointer skips the lock and must find the
        // headers and the cancel already applied.
        made.store(manager.get());
    }
    return *manager;
}

void DeferredUpdateManager::AddRequestHeader(const std::string& name, const std::string& value)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!manager)
        {
            headers.emplace_back(name, value);
            return;
        }
    }
    manager->AddRequestHeader(name, value);
}

LatestVersionInfo
DeferredUpdateManager::GetLatestVersionInfo(const std::string& productName, const std::string& shortName,
                                            const std::string& programFolder, const std::string& currentVersion,
                                            const std::string& server, const std::string& extraHeaderValue)
{
    return Manager().GetLatestVersionInfo(productName, shortName, programFolder, currentVersion, server,
                                          extraHeaderValue);
}

bool DeferredUpdateManager::LaunchAutoUpdate(const LatestVersionInfo& info, const std::string& programPath,
                                             const std::vector<std::string>& relaunchArguments)
{
    return Manager().LaunchAutoUpdate(info, programPath, relaunchArguments);
}

void DeferredUpdateManager::LaunchDownload(const ProductKey& key, bool force, const std::string& first,
                                           const std::string& second)
{
    Manager().LaunchDownload(key, force, first, second);
}

void DeferredUpdateManager::RefreshProduct(const ProductDescription& product)
{
    Manager().RefreshProduct(product);
}

bool DeferredUpdateManager::LastCatalogueAnswered() const
{
    const IUpdateManager* ready = made.load();
    // With no manager no request has failed, so the answer is true.
    return ready == nullptr || ready->LastCatalogueAnswered();
}

ProductRecord DeferredUpdateManager::GetProduct(const ProductKey& key)
{
    // Not made yet: no product has been asked for.
    if (IUpdateManager* ready = made.load())
        return ready->GetProduct(key);
    throw std::out_of_range("invalid map<K, T> key");
}

void DeferredUpdateManager::SwitchProductState()
{
    if (IUpdateManager* ready = made.load())
        ready->SwitchProductState();
}

void DeferredUpdateManager::CancelRequests()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Kept even when no manager exists, so that one made later is cancelled before its first
        // caller gets it.
        cancelled = true;
        if (!manager)
            return;
    }
    manager->CancelRequests();
}

} // namespace Tarvel::Baltaro
