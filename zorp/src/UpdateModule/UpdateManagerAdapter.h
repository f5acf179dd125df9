#pragma once

#include "Controller/Interfaces/IUpdateManager.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::UpdateManager
{
class AutoUpdater;
class RequestCancel;
class UpdateManager;
} // namespace Tarvel::UpdateManager

namespace Tarvel::Baltaro
{

// The controller's update manager over the update library. The check thread makes the
// blocking catalogue requests; the message thread never waits for one: SwitchProductState
// only tries the manager's lock (and skips the step when a request holds it), a download
// asked for meanwhile starts at the next step that gets the lock, and GetProduct reads a
// snapshot taken after every operation.
class UpdateManagerAdapter : public IUpdateManager
{
public:
    UpdateManagerAdapter(const std::string& scannerPath, const std::string& server, const std::string& affinity);
    ~UpdateManagerAdapter() override;

    void AddRequestHeader(const std::string& name, const std::string& value) override;
    LatestVersionInfo GetLatestVersionInfo(const std::string& productName, const std::string& shortName,
                                           const std::string& programFolder, const std::string& currentVersion,
                                           const std::string& server, const std::string& extraHeaderValue) override;
    bool LaunchAutoUpdate(const LatestVersionInfo& info, const std::string& programPath,
                          const std::vector<std::string>& relaunchArguments) override;
    void LaunchDownload(const ProductKey& key, bool force, const std::string& first,
                        const std::string& second) override;
    void RefreshProduct(const ProductDescription& product) override;
    bool LastCatalogueAnswered() const override { return mLastCatalogueAnswered.load(); }
    ProductRecord GetProduct(const ProductKey& key) override;
    void SwitchProductState() override;
    void CancelRequests() override;

    // Where downloads go (the user's Downloads folder by default).
    void SetDownloadFolder(const std::string& folder);

private:
    struct PendingLaunch
    {
        ProductKey key;
        bool force = false;
        std::string kind;
        std::string name;
    };
    // With the manager's lock held.
    void RunPendingLaunches();
    void TakeSnapshot();

    // Shared with the requests it ends; made first, taken by the manager.
    std::shared_ptr<UpdateManager::RequestCancel> mCancel;
    std::mutex mManagerMutex;
    std::unique_ptr<UpdateManager::UpdateManager> mManager;

    std::mutex mPendingMutex;
    std::vector<PendingLaunch> mPendingLaunches;
    std::map<std::string, std::string> mPendingHeaders;

    std::atomic<bool> mLastCatalogueAnswered{true};
    std::mutex mSnapshotMutex;
    std::map<std::pair<std::string, std::string>, ProductRecord> mSnapshot;

    std::mutex mAutoUpdaterMutex;
    std::unique_ptr<UpdateManager::AutoUpdater> mAutoUpdater;
};

} // namespace Tarvel::Baltaro
