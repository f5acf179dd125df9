#pragma once

#include "Controller/Interfaces/IUpdateManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::Baltaro
{

// An update manager made on its first use rather than with the controller: making the real one
// sets up TLS (OpenSSL's initialisation, the trust store), which the window does not wait for,
// and which a console without an update server never needs. Calls that need the service make it
// on the thread that calls them (the check thread, as a rule); until then it knows no product,
// has nothing to switch, and keeps the request headers and a cancel for the one it makes.
// Thread-safe, as the manager it stands for.
class DeferredUpdateManager : public IUpdateManager
{
public:
    using Maker = std::function<std::unique_ptr<IUpdateManager>()>;
    // make never returning null is the caller's part (CreateUpdateManager never does).
    explicit DeferredUpdateManager(Maker make);

    void AddRequestHeader(const std::string& name, const std::string& value) override;
    LatestVersionInfo GetLatestVersionInfo(const std::string& productName, const std::string& shortName,
                                           const std::string& programFolder, const std::string& currentVersion,
                                           const std::string& server, const std::string& extraHeaderValue) override;
    bool LaunchAutoUpdate(const LatestVersionInfo& info, const std::string& programPath,
                          const std::vector<std::string>& relaunchArguments) override;
    void LaunchDownload(const ProductKey& key, bool force, const std::string& first,
                        const std::string& second) override;
    void RefreshProduct(const ProductDescription& product) override;
    bool LastCatalogueAnswered() const override;
    ProductRecord GetProduct(const ProductKey& key) override;
    void SwitchProductState() override;
    void CancelRequests() override;

    // Whether the real manager has been made; for tests.
    bool Made() const { return made.load() != nullptr; }

private:
    IUpdateManager& Manager();

    Maker make;
    mutable std::mutex mutex; // guards the making and what is kept for it
    std::unique_ptr<IUpdateManager> manager;
    std::atomic<IUpdateManager*> made{nullptr};
    std::vector<std::pair<std::string, std::string>> headers;
    bool cancelled = false;
};

} // namespace Tarvel::Baltaro
