/*
 * Puts locks around the update library's manager so that a blocking catalogue request on one
 * thread does not hold up downloads, steps or state queries on another. Headers and downloads
 * asked for are parked in pending lists, and the next operation to run them under the manager's
 * lock hands them to the library. Downloads, refreshes and steps then copy the products' state
 * into a snapshot, from which GetProduct answers. Where locks nest, the order is manager,
 * snapshot, pending. The program's own update runs apart from this, through an updater kept
 * between check and launch.
 */
#include "UpdateModule/UpdateManagerAdapter.h"

#include "AutoUpdater.h"
#include "HttpClient.h"
#include "UpdateManager.h"
#include "UpdateSettings.h"

#include "CLog.h"

namespace Tarvel::Baltaro
{

namespace Lib = Tarvel::UpdateManager;

namespace
{
constexpr const char* kCategory = "update";

Lib::ProductKey LibraryKey(const ProductKey& key)
{
    // Filled by position: sku first, component second, the same pair the snapshot is searched by.
    return Lib::ProductKey{key.sku, key.component};
}
} // namespace

UpdateManagerAdapter::UpdateManagerAdapter(const std::string& scannerPath, const std::string& server,
                                           const std::string&)
    : mCancel(std::make_shared<Lib::RequestCancel>())
    , mManager(std::make_unique<Lib::UpdateManager>(scannerPath, server, std::string(),
                                                    std::map<std::string, std::string>{}))
{
    // GetLatestVersionInfo passes this same object to its updater, so one CancelRequests reaches
    // both.
    mManager->SetRequestCancel(mCancel);
}

void UpdateManagerAdapter::CancelRequests()
{
    // Takes no mutex: a request under way holds mManagerMutex, and waiting for that would delay
    // the cancel until the request had ended.
    mCancel->Cancel();
}

// Defined where the library's types are complete; the header only declares them, and unique_ptr
// needs the full type to delete.
UpdateManagerAdapter::~UpdateManagerAdapter() = default;

void UpdateManagerAdapter::AddRequestHeader(const std::string& name, const std::string& value)
{
    // Only parked here, as the manager's own header map is changed under the manager's lock. The
    // same name set twice before then keeps the later value.
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mPendingHeaders[name] = value;
}

void UpdateManagerAdapter::SetDownloadFolder(const std::string& folder)
{
    // A plain wait: during a catalogue request this returns only once the request is over.
    std::lock_guard<std::mutex> lock(mManagerMutex);
    mManager->SetDownloadFolder(folder);
}

void UpdateManagerAdapter::RunPendingLaunches()
{
    std::vector<PendingLaunch> launches;
    {
        std::lock_guard<std::mutex> lock(mPendingMutex);
        // Emptied by swap so that the pending lock can go before the launches run, and new
        // requests can queue meanwhile.
        launches.swap(mPendingLaunches);
        // Before the launches below, so that the manager has the headers when a download starts.
        for (const auto& [name, value] : mPendingHeaders)
            mManager->GetRequestHeaders()[name] = value;
        mPendingHeaders.clear();
    }
    for (const PendingLaunch& launch : launches)
        mManager->LaunchDownload(LibraryKey(launch.key), launch.force ? Lib::kLaunchRestart : 0, launch.kind,
                                 launch.name);
}

void UpdateManagerAdapter::TakeSnapshot()
{
    // Built without the snapshot lock, so GetProduct waits at most for the marking and the swap.
    std::map<std::pair<std::string, std::string>, ProductRecord> snapshot;
    for (const auto& [key, product] : mManager->GetProducts())
    {
        ProductRecord record;
        record.state = product.installer.GetState();
        record.version = product.description.version;
        record.downloadProgress = product.downloader->Progress();
        record.downloadedFile = product.installer.mInstallerPath.string();
        record.sha256 = product.description.sha256;
        snapshot[{key.sku, key.type}] = record;
    }
    std::lock_guard<std::mutex> lock(mSnapshotMutex);
    // A download asked for but not started yet shows as under way.
    std::lock_guard<std::mutex> pending(mPendingMutex);
    // A download can be queued after RunPendingLaunches emptied the list, say while RefreshProduct
    // holds the manager. Without this pass the library's state would overwrite the mark
    // LaunchDownload made.
    for (const PendingLaunch& launch : mPendingLaunches)
    {
        const auto found = snapshot.find({launch.key.sku, launch.key.component});
        if (found != snapshot.end())
            found->second.state = ProductDownloadInProgress;
    }
    // The old records land in the local map, declared before both locks and so freed after their
    // release.
    mSnapshot.swap(snapshot);
}

void UpdateManagerAdapter::LaunchDownload(const ProductKey& key, bool force, const std::string& first,
                                          const std::string& second)
{
    {
        // Queued before the lock is tried: if another thread has the manager, the request is
        // already in the list for a later holder.
        std::lock_guard<std::mutex> lock(mPendingMutex);
        mPendingLaunches.push_back(PendingLaunch{key, force, first, second});
    }
    std::unique_lock<std::mutex> lock(mManagerMutex, std::try_to_lock);
    if (lock.owns_lock())
        RunPendingLaunches();
    else
        TLOG(kCategory, CLog::Info, "Catalogue request under way: the download starts at the next step");
    if (lock.owns_lock())
        TakeSnapshot();
    else
    {
        // The manager cannot be read without its lock, so the last snapshot is marked in place. A
        // product without a record gets none here.
        std::lock_guard<std::mutex> snapshotLock(mSnapshotMutex);
        const auto found = mSnapshot.find({key.sku, key.component});
        if (found != mSnapshot.end())
            found->second.state = ProductDownloadInProgress;
    }
}

void UpdateManagerAdapter::RefreshProduct(const ProductDescription& product)
{
    Lib::ProductInfo info;
    info.sku = product.key.sku;
    info.type = product.key.component;
    info.name = product.key.sku;
    info.localVersion = product.installedVersion;
    info.getResources = true;
    // Held for the whole request; this is what makes the tries in LaunchDownload and
    // SwitchProductState fail meanwhile.
    std::lock_guard<std::mutex> lock(mManagerMutex);
    RunPendingLaunches();
    mManager->RefreshProduct(info);
    // An empty failure text counts as an answer. The flag is atomic, so it is read without this
    // lock.
    mLastCatalogueAnswered = mManager->GetCatalogueFailure().empty();
    TakeSnapshot();
}

ProductRecord UpdateManagerAdapter::GetProduct(const ProductKey& key)
{
    std::lock_guard<std::mutex> lock(mSnapshotMutex);
    const auto found = mSnapshot.find({key.sku, key.component});
    // Also the case for every product until a first snapshot has been taken.
    if (found == mSnapshot.end())
        throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

void UpdateManagerAdapter::SwitchProductState()
{
    std::unique_lock<std::mutex> lock(mManagerMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    RunPendingLaunches();
    mManager->SwitchProductState();
    TakeSnapshot();
}

LatestVersionInfo
UpdateManagerAdapter::GetLatestVersionInfo(const std::string& productName, const std::string& shortName,
                                           const std::string& programFolder, const std::string& currentVersion,
                                           const std::string& server, const std::string& extraHeaderValue)
{
    const std::string headerName = Lib::LoadUpdateSettings(Lib::UpdateSettingsFolder()).headerName;
    auto check = std::make_unique<Lib::AutoUpdater>(productName, shortName, programFolder, currentVersion, server,
                                                    extraHeaderValue, headerName, mCancel);
    LatestVersionInfo info;
    // The check runs on a local object, outside mAutoUpdaterMutex; if it throws, the updater of
    // the previous check stays in place.
    info.version = check->GetLatestVersion();
    info.newerAvailable = check->IsUpdateAvailable();
    info.productSku = shortName;
    info.server = server;
    info.affinity = extraHeaderValue;
    info.installerSha256 = check->GetProduct().description.sha256;
    std::lock_guard<std::mutex> lock(mAutoUpdaterMutex);
    mAutoUpdater = std::move(check);
    return info;
}

bool UpdateManagerAdapter::LaunchAutoUpdate(const LatestVersionInfo&, const std::string& programPath,
                                            const std::vector<std::string>& relaunchArguments)
{
    // The version info passed in plays no part: what starts is the updater stored by the latest
    // completed check.
    std::lock_guard<std::mutex> lock(mAutoUpdaterMutex);
    if (!mAutoUpdater)
    {
        TLOG(kCategory, CLog::Error, "No software update check was made: the updater is not started");
        return false;
    }
    std::vector<std::string> arguments = relaunchArguments;
    return mAutoUpdater->LaunchAutoUpdate(programPath, arguments);
}

} // namespace Tarvel::Baltaro
