#pragma once

#include "BackgroundDownloader.h"
#include "HttpClient.h"
#include "InstallThread.h"
#include "Installer.h"
#include "ProductDescription.h"
#include "ProductInfo.h"
#include "ProductKey.h"
#include "SSLContextInitializer.h"
#include "UpdateEvents.h"
#include "Scanner.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// What the manager keeps of one product.
struct Product
{
    ProductDescription description;
    Installer installer;
    // Shared with the download task that runs on it.
    std::shared_ptr<BackgroundDownloader> downloader = std::make_shared<BackgroundDownloader>();
    // Fraction of the install done, for a display; negative while the install thread reports
    // none, which it never does here: it stays -1 (a display shows moving stripes).
    double installProgress = -1.0;
};

// Launch flags of LaunchDownload.
inline constexpr int kLaunchRestart = 1;

// The products the system keeps current, with what the update catalogue says of them.
// No thread and no lock of its own: its owner serialises every call, and calls
// SwitchProductState periodically to move every product one step on from what the
// download tasks and the install thread left. Events are raised on the caller's thread.
class UpdateManager : public EventSource<ProductListChangedEvent>,
                      public EventSource<ProductChangedEvent>,
                      public EventSource<DownloadProgressEvent>,
                      public EventSource<InstallFinishedEvent>,
                      public Poco::Tarvel::SSLContextInitializer // itself an OpenSSL initialiser
{
public:
    UpdateManager(const std::string& scannerDefinitionPath, const std::string& serverUrl, const std::string& platform,
                  const std::map<std::string, std::string>& requestHeaders);
    ~UpdateManager() override;
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    template <typename Event>
    void AddListener(IEventListener<Event>* listener)
    {
        EventSource<Event>::AddListener(listener);
    }
    template <typename Event>
    void RemoveListener(IEventListener<Event>* listener)
    {
        EventSource<Event>::RemoveListener(listener);
    }

    // Stores the records (a new key gets a new product) and asks the catalogue for those
    // that want it, one request per type.
    void ProcessProductInfo(const std::vector<ProductInfo>& infos);
    void RefreshProduct(const ProductInfo& info);
    bool RescanProduct(const ProductKey& key);
    // Brings the installer records of these products up to date and recomputes their states.
    void UpdateProductState(const std::vector<ProductKey>& keys);
    // One step of every product's state machine.
    void SwitchProductState();
    bool LaunchDownload(const ProductKey& key, int flags, const std::string& componentKind,
                        const std::string& componentName);
    bool StopDownload(const ProductKey& key);
    bool CancelDownload(const ProductKey& key);
    // Marks the product's downloaded installer to be run by the install thread at the next
    // SwitchProductState (state 9 "installer start"); only from 8 "installer available" or,
    // for a second attempt, 12 "install error". silent adds "/VERYSILENT" "/NORESTART", a
    // non-empty extraArgument follows them; an empty destinationFolder keeps the product's own
    // (where a ".zip" is unpacked); a non-empty component installs only that component. The
    // install thread still checks the file's SHA-256 just before it runs it.
    bool LaunchInstall(const ProductKey& key, bool silent, const std::string& extraArgument,
                       const std::string& destinationFolder, const std::string& component);
    // Applies the results the install thread has finished since the last call, oldest first:
    // each product is told changed, read again (RescanProduct) and reported finished. A result
    // whose product is gone stops the call (and is dropped); the rest wait for the next one.
    // From one thread only.
    void ProcessCompletedInstaller();
    void DumpProducts();
    // The install thread this manager hands its records to; started on first use.
    std::shared_ptr<InstallThread> GetInstallThread();
    // Asks the catalogue for every group of skus (by type, in the order of the types) and
    // fills the descriptions of the products it names. Only ever over https.
    void QueryResourcesServer(const std::map<std::string, std::vector<std::string>>& skusByType,
                              const std::string& platform);
    // Rebuilds the installer's component records from the description and the installed
    // ".info" files.
    void LoadComponentInfo(Product& product);

    // std::out_of_range "invalid map<K, T> key" for an unknown key.
    Product& GetProduct(const ProductKey& key);
    ProductKey ResolveProductKey(const ProductKey& key) const { return key; }
    const std::map<ProductKey, Product>& GetProducts() const { return mProducts; }
    // The download folder joined with the URL's last segment; empty when that segment
    // cannot name a file there.
    std::filesystem::path GetDownloadFilePath(const std::string& url) const;

    std::map<std::string, std::string>& GetRequestHeaders() { return mRequestHeaders; }
    Scanner& GetScanner() { return mScanner; }
    const std::string& GetServerUrl() const { return mServerUrl; }
    // Why the last catalogue request gave nothing, in words ("it cannot be reached: Connection
    // refused"); empty when it was answered.
    const std::string& GetCatalogueFailure() const { return mCatalogueFailure; }
    const std::string& GetPlatform() const { return mPlatform; }
    bool GetQueryService() const { return mQueryService; }
    void SetQueryService(bool query) { mQueryService = query; }
    // The cancel that ends the catalogue requests (any thread may cancel).
    void SetRequestCancel(std::shared_ptr<RequestCancel> cancel) { mCancel = std::move(cancel); }
    // Copied into every new installer record; nothing in the programs changes them.
    bool GetSilentInstall() const { return mSilentInstall; }
    uint32_t GetPluginFormats() const { return mPluginFormats & 0x3F; }
    const std::filesystem::path& GetDownloadFolder() const { return mDownloadFolder; }
    void SetDownloadFolder(const std::filesystem::path& folder) { mDownloadFolder = folder; }
    // Where release notes are written (the per-user "temp" folder by default).
    void SetReleaseNotesFolder(const std::string& folder) { mReleaseNotesFolder = folder; }

    // The install folder that products share: ProgramData/Tarvel/Shared/Install.
    static std::filesystem::path SharedInstallFolder();

private:
    template <typename Event>
    void Raise(const Event& event)
    {
        EventSource<Event>::Notify(event);
    }
    void CompleteDownload(const ProductKey& key, Product& product);
    std::filesystem::path UninstallerPath(const ProductDescription& description) const;

    Scanner mScanner;
    std::string mServerUrl;
    std::string mCatalogueFailure;
    std::map<std::string, std::string> mRequestHeaders;
    std::map<ProductKey, Product> mProducts;
    std::string mScannerDefinitionPath;
    bool mQueryService = true;
    std::shared_ptr<RequestCancel> mCancel;
    bool mSilentInstall = false;
    uint32_t mPluginFormats = 0;
    std::string mPlatform;
    std::filesystem::path mDownloadFolder;
    std::string mReleaseNotesFolder;
    std::shared_ptr<InstallThread> mInstallThread;
};

// A path part as one segment: every byte but letters, digits and "-._~" percent-encoded, and
// the dots too of a part made of dots alone.
std::string EncodePathPart(const std::string& part);
// serverUrl + "/api/resources/" + type + "/" + ids joined by ";" + ("/" + platform) + "/" + last,
// each of type, ids, platform and last percent-encoded (EncodePathPart).
std::string BuildResourcesUrl(const std::string& serverUrl, const std::string& type,
                              const std::vector<std::string>& ids, const std::string& platform,
                              const std::string& last);

} // namespace Tarvel::UpdateManager
