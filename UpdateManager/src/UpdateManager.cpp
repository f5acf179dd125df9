#include "UpdateManager.h"

#include "CatalogueText.h"
#include "HttpClient.h"
#include "HttpHeaders.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"

#include <Poco/Exception.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <strings.h>

namespace Tarvel::UpdateManager
{

namespace pt = boost::property_tree;

namespace
{

constexpr const char* kUpdateManagerCategory = "update_manager";

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// A catalogue kind names a file of the install folder: it must stay a plain name.
bool UpdateManagerIsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// The second line of an installed-component file, carriage returns removed.
std::string ReadInstalledHash(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || !std::getline(in, line))
        return std::string();
    std::erase(line, '\r');
    return line;
}

bool IsFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

UpdateManager::UpdateManager(const std::string& scannerDefinitionPath, const std::string& serverUrl,
                             const std::string& platform, const std::map<std::string, std::string>& requestHeaders)
    : mScanner(platform)
    , mServerUrl(serverUrl)
    , mRequestHeaders(requestHeaders)
    , mScannerDefinitionPath(scannerDefinitionPath)
    , mPlatform(platform)
    , mReleaseNotesFolder(ReleaseNotesFolder())
{
    if (!scannerDefinitionPath.empty())
        mScanner.SetLoaded(mScanner.LoadDefinitionFile(scannerDefinitionPath));
    std::string downloads;
    if (GetKnownFolderPath(KnownFolder::Downloads, downloads))
        mDownloadFolder = downloads;
    TLOG(kUpdateManagerCategory, CLog::Info, " Initialize UpdateManager");
}

UpdateManager::~UpdateManager()
{
    TLOG(kUpdateManagerCategory, CLog::Info, " Terminate UpdateManager");
    if (mInstallThread)
    {
        // The install thread points at this manager's records while it installs them.
        for (const auto& [key, product] : mProducts)
        {
            while (product.installer.GetState() == StatusInstallInProgress ||
                   product.installer.GetState() == StatusUninstallInProgress)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The install thread ends with the last manager that uses it.
    mInstallThread.reset();
}

std::shared_ptr<InstallThread> UpdateManager::GetInstallThread()
{
    if (!mInstallThread)
        mInstallThread = InstallThread::Acquire();
    return mInstallThread;
}

std::filesystem::path UpdateManager::SharedInstallFolder()
{
    return std::filesystem::path(Resources::GetInstance()->GetProgramDataFolder()) / "Tarvel" / "Shared" / "Install";
}

Product& UpdateManager::GetProduct(const ProductKey& key)
{
    const auto found = mProducts.find(key);
    if (found == mProducts.end())
        throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

std::filesystem::path UpdateManager::GetDownloadFilePath(const std::string& url) const
{
    const size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (!UpdateManagerIsPlainFileName(name))
        return std::filesystem::path();
    return mDownloadFolder / name;
}

void UpdateManager::ProcessProductInfo(const std::vector<ProductInfo>& infos)
{
    TLOG(kUpdateManagerCategory, CLog::Info, " Getting descriptions for all products");
    std::map<std::string, std::vector<std::string>> skusByType;
    for (const auto& info : infos)
    {
        Product& product = mProducts[info.Key()];
        static_cast<ProductInfo&>(product.description) = info;
        if (info.getResources)
            skusByType[info.type].push_back(info.sku);
    }
    if (mQueryService && !skusByType.empty())
        QueryResourcesServer(skusByType, mPlatform);
}

void UpdateManager::QueryResourcesServer(const std::map<std::string, std::vector<std::string>>& skusByType,
                                         const std::string& platform)
{
    mCatalogueFailure.clear();
    if (mServerUrl.size() < 8 || ::strncasecmp(mServerUrl.c_str(), "https://", 8) != 0)
    {
        TLOG(kUpdateManagerCategory, CLog::Error,
             " The update server " << UrlForLog(mServerUrl) << " is not an https address: the catalogue is not asked.");
        mCatalogueFailure = "its address is not an https address";
        return;
    }
    HttpClient client;
    client.SetCancel(mCancel);
    for (const auto& [type, skus] : skusByType)
    {
        const std::string url = BuildResourcesUrl(mServerUrl, type, skus, platform, "latest");
        pt::ptree answer;
        bool received = false;
        try
        {
            received = client.GetJson(url, answer, mRequestHeaders);
        }
        catch (const Poco::Exception& e)
        {
            TLOG(kUpdateManagerCategory, CLog::Error,
                 " Bad update server address " << UrlForLog(url) << ": " << e.displayText());
            mCatalogueFailure = "its address is not a URL";
            return;
        }
        if (!received)
        {
            mCatalogueFailure = client.GetFailure();
            if (client.GetResult() == HttpClient::ResultNoConnection ||
                client.GetResult() == HttpClient::ResultTlsFailed)
            {
                TLOG(kUpdateManagerCategory, CLog::Error, " Could not connect to resources server.");
                return;
            }
            TLOG(kUpdateManagerCategory, CLog::Error,
                 " Could not get product information for " << Join(skus, ";")
                                                           << ": invalid response (no response or invalid json format");
            continue;
        }
        const auto resources = answer.get_child_optional("resources");
        if (!resources)
            continue;
        for (const auto& [ignored, element] : *resources)
        {
            const std::string sku = element.get<std::string>("product_sku", "");
            const std::string id = element.get<std::string>("product_id", "");
            if (sku.empty() && id.empty())
                continue;
            auto found = mProducts.find(ProductKey{id, type});
            if (found == mProducts.end())
                found = mProducts.find(ProductKey{sku, type});
            if (found == mProducts.end())
            {
                TLOG(kUpdateManagerCategory, CLog::Error,
                     "Server gave an unknown sku/product_id: \n[LOG] ## sku = " << sku
                                                                                << "\n[LOG] ## product_id = " << id);
                continue;
            }
            if (!found->second.description.AddResourceServerInfo(element, mReleaseNotesFolder))
                TLOG(kUpdateManagerCategory, CLog::Warning,
                     " Could not get product information for " << found->first.sku << ": invalid description data");
        }
    }
}

void UpdateManager::LoadComponentInfo(Product& product)
{
    Installer& installer = product.installer;
    installer.mComponents.clear();
    const ProductDescription& description = product.description;
    // The product's own folder is used only when it is an absolute one: never the working folder.
    const bool ownFolder = !description.prefsPath.empty() && std::filesystem::path(description.prefsPath).is_absolute();
    for (const auto& component : description.components)
    {
        std::string installedHash;
        bool shared = false;
        if (UpdateManagerIsPlainFileName(component.kind))
        {
            const std::string fileName = component.kind + ".info";
            const std::filesystem::path own = ownFolder
                                                  ? std::filesystem::path(description.prefsPath) / "Install" / fileName
                                                  : std::filesystem::path();
            const std::filesystem::path common = SharedInstallFolder() / fileName;
            const bool inOwn = !own.empty() && IsFile(own);
            shared = !inOwn && IsFile(common);
            if (inOwn)
                installedHash = ReadInstalledHash(own);
            else if (shared)
                installedHash = ReadInstalledHash(common);
        }
        installer.AddComponent(component.permalink, component.checksum, GetDownloadFilePath(component.permalink),
                               installedHash, component.hash, StatusUnknown, shared, component.kind, component.name,
                               component.version, component.sha256);
    }
}

std::string EncodePathPart(const std::string& part)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // A part of dots alone would be a "." or ".." segment that a server resolves.
    const bool onlyDots = !part.empty() && part.find_first_not_of('.') == std::string::npos;
    std::string out;
    for (const char c : part)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= 'A' && byte <= 'Z') || c == '-' || c == '_' || c == '~' || (c == '.' && !onlyDots);
        if (plain)
        {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::string BuildResourcesUrl(const std::string& serverUrl, const std::string& type,
                              const std::vector<std::string>& ids, const std::string& platform, const std::string& last)
{
    // Each part is one piece of the path whatever it holds: a "/", "?", "#" or ";" of a sku
    // cannot move the request elsewhere, add a query or split the list of ids.
    std::vector<std::string> encodedIds;
    encodedIds.reserve(ids.size());
    for (const std::string& id : ids)
        encodedIds.push_back(EncodePathPart(id));
    std::string url = serverUrl + "/api/resources/" + EncodePathPart(type) + "/" + Join(encodedIds, ";");
    if (!platform.empty())
        url += "/" + EncodePathPart(platform);
    return url + "/" + EncodePathPart(last);
}

} // namespace Tarvel::UpdateManager

namespace Tarvel::UpdateManager
{

namespace
{

bool IsHttps(const std::string& url)
{
    return url.size() >= 8 && ::strncasecmp(url.c_str(), "https://", 8) == 0;
}

} // namespace

std::filesystem::path UpdateManager::UninstallerPath(const ProductDescription& description) const
{
    if (description.uninstallerPaths.empty())
        return std::filesystem::path();
    const size_t index = description.uninstallerIndex < description.uninstallerPaths.size()
                             ? static_cast<size_t>(description.uninstallerIndex)
                             : 0;
    return description.uninstallerPaths[index];
}

void UpdateManager::RefreshProduct(const ProductInfo& info)
{
    ProcessProductInfo({info});
    if (mProducts.count(info.Key()) != 0)
        UpdateProductState({info.Key()});
}

bool UpdateManager::RescanProduct(const ProductKey& key)
{
    ProductInfo info;
    if (mScanner.HasProduct(key))
    {
        info = mScanner.FindInstalledVersion(key);
    }
    else
    {
        const auto found = mProducts.find(key);
        if (found == mProducts.end())
            return false;
        info = static_cast<const ProductInfo&>(found->second.description);
    }
    ProcessProductInfo({info});
    UpdateProductState({key});
    return true;
}

void UpdateManager::UpdateProductState(const std::vector<ProductKey>& keys)
{
    for (const ProductKey& key : keys)
    {
        const auto found = mProducts.find(key);
        if (found == mProducts.end())
            continue;
        Product& product = found->second;
        const ProductDescription& description = product.description;
        Installer& installer = product.installer;
        const std::filesystem::path downloadPath = GetDownloadFilePath(description.permalink);
        const int32_t state = installer.GetState();
        if (!installer.mInitialised)
        {
            installer.Init(key, description.permalink, description.checksum, downloadPath, UninstallerPath(description),
                           description.localVersion, description.version);
            installer.mSha256 = description.sha256;
            installer.mSilent = mSilentInstall;
            installer.mFormatMask = mPluginFormats & 0x3F;
            LoadComponentInfo(product);
            Raise(ProductChangedEvent{key});
            continue;
        }
        // The install thread walks the component records while it installs them.
        if (state != StatusInstallInProgress && state != StatusUninstallInProgress)
            LoadComponentInfo(product);
        if ((installer.mUrl != description.permalink || installer.mInstallerPath != downloadPath) &&
            state != StatusDownloadInProgress && state != StatusDownloadPaused && state != StatusDownloadInterrupted &&
            state != StatusInstallerStart && state != StatusInstallInProgress)
        {
            installer.mUrl = description.permalink;
            installer.mChecksum = description.checksum;
            installer.mSha256 = description.sha256;
            installer.mInstallerPath = downloadPath;
        }
        installer.ComputeStatus(description.localVersion, description.version);
        const std::filesystem::path uninstaller = UninstallerPath(description);
        if (uninstaller != installer.mUninstallerPath)
            installer.mUninstallerPath = uninstaller;
    }
    DumpProducts();
    Raise(ProductListChangedEvent{});
}

void UpdateManager::SwitchProductState()
{
    for (auto& [key, product] : mProducts)
    {
        product.description.FindUninstaller();
        Installer& installer = product.installer;
        BackgroundDownloader& downloader = *product.downloader;
        const int32_t before = installer.GetState();
        bool check = true;
        switch (before)
        {
        case StatusWaitingForOtherDownloads:
            check = false;
            break;
        case StatusDownloadInProgress:
            switch (downloader.GetStatus())
            {
            case BackgroundDownloader::StatusDownloading:
                Raise(DownloadProgressEvent{key, downloader.Progress(), false, false});
                break;
            case BackgroundDownloader::StatusInterrupted:
                Raise(DownloadProgressEvent{key, downloader.Progress(), false, true});
                installer.SetState(StatusDownloadInterrupted);
                break;
            case BackgroundDownloader::StatusPaused:
                Raise(DownloadProgressEvent{key, downloader.Progress(), false, false});
                installer.SetState(StatusDownloadPaused);
                break;
            case BackgroundDownloader::StatusComplete:
                CompleteDownload(key, product);
                break;
            case BackgroundDownloader::StatusFailed:
                installer.SetState(StatusDownloadError);
                break;
            default:
                break;
            }
            break;
        case StatusDownloadPaused:
        case StatusDownloadInterrupted:
        case StatusInstallerAvailable:
            installer.ComputeStatus(product.description.localVersion, product.description.version);
            break;
        case StatusInstallerStart:
            installer.SetState(StatusInstallInProgress);
            if (!GetInstallThread()->Push(&installer))
            {
                installer.SetState(StatusInstallerAvailable);
                installer.ComputeStatus(product.description.localVersion, product.description.version);
            }
            break;
        case StatusInstallComplete:
        case StatusUninstallComplete:
            Raise(ProductChangedEvent{key});
            break;
        case StatusUninstallerStart:
            installer.SetState(StatusUninstallInProgress);
            if (!GetInstallThread()->Push(&installer))
                installer.SetState(StatusUninstallerStart);
            break;
        default:
            if (before > StatusError)
                check = false;
            break;
        }
        const int32_t after = installer.GetState();
        if (check && after != before)
        {
            TLOG(kUpdateManagerCategory, CLog::Info,
                 "State for product " << key.sku << " (" << key.type << ") switch from " << ProductStatusText(before)
                                      << " to " << ProductStatusText(after));
            Raise(ProductChangedEvent{key});
        }
    }
}

void UpdateManager::CompleteDownload(const ProductKey& key, Product& product)
{
    Installer& installer = product.installer;
    BackgroundDownloader& downloader = *product.downloader;
    try
    {
        if (installer.IsPatchInstall())
        {
            const auto& items = downloader.GetItems();
            const auto& checksums = downloader.GetChecksums();
            const auto& extensions = downloader.GetExtensions();
            for (auto& component : installer.mComponents)
            {
                if (component.shared)
                    downloader.AddSkipHash(component.hash);
                if (component.state != StatusUpdateNeeded)
                    continue;
                // Items skipped by the downloader shift its lists: the component's own item
                // is the one fetched to its destination.
                // A component whose item was skipped was not fetched here: nothing to confirm.
                size_t i = 0;
                while (i < items.size() && std::filesystem::path(items[i].mDestination) != component.path)
                    ++i;
                if (i == items.size())
                    continue;
                WriteConfirmFile(installer, i < checksums.size() ? checksums[i] : std::string(),
                                 i < extensions.size() ? extensions[i] : std::string(), component.path);
                component.state = StatusInstallerAvailable;
            }
        }
        else
        {
            WriteConfirmFile(installer, downloader.GetChecksum(), downloader.GetExtension(), std::filesystem::path());
        }
    }
    catch (const std::exception& e)
    {
        TLOG(kUpdateManagerCategory, CLog::Error, "Cannot write the confirmation of " << key.sku << ": " << e.what());
    }
    installer.SetState(StatusInstallerAvailable);
    Raise(DownloadProgressEvent{key, 100.0, true, false});
    if (product.description.permalink != installer.mUrl)
        RescanProduct(key);
}

bool UpdateManager::LaunchDownload(const ProductKey& key, int flags, const std::string& componentKind,
                                   const std::string& componentName)
{
    const auto found = mProducts.find(key);
    if (found == mProducts.end())
    {
        TLOG(kUpdateManagerCategory, CLog::Error,
             "Could not find product info for " << key.sku << " while launching download");
        return false;
    }
    Product& product = found->second;
    const ProductDescription& description = product.description;
    Installer& installer = product.installer;
    installer.ComputeStatus(description.localVersion, description.version);
    int32_t state = installer.GetState();
    const bool patch = installer.IsPatchInstall();
    if (state == StatusDownloadError || (flags & kLaunchRestart) != 0)
    {
        CancelDownload(key);
        if ((flags & kLaunchRestart) == 0)
            state = installer.GetState();
    }
    if ((flags & kLaunchRestart) == 0 && state != StatusUpdateNeeded && state != StatusWaitingForOtherDownloads &&
        state != StatusDownloadPaused && state != StatusDownloadInterrupted && state != StatusDownloadError)
    {
        TLOG(kUpdateManagerCategory, CLog::Warning,
             " Attempt to launch download for " << description.name << " (" << key.type << "/" << key.sku
                                                << ") but status is " << ProductStatusText(state));
        return false;
    }

    const std::filesystem::path folder = installer.mInstallerPath.parent_path();
    if (installer.mInstallerPath.empty())
    {
        TLOG(kUpdateManagerCategory, CLog::Error,
             "Can't download " << description.name << ": its address names no file");
        installer.SetState(StatusDownloadError);
        return false;
    }
    if (!folder.empty())
    {
        std::error_code error;
        if (!std::filesystem::exists(folder, error) && std::filesystem::is_directory(folder.parent_path(), error))
        {
            if (!std::filesystem::create_directory(folder, error))
            {
                if (error)
                    TLOG(kUpdateManagerCategory, CLog::Error,
                         "Can't create download dir '" << folder.string() << "': " << error.message());
                else
                    TLOG(kUpdateManagerCategory, CLog::Error, "Can't create download dir '" << folder.string() << "'.");
                return false;
            }
        }
    }
    TLOG(kUpdateManagerCategory, CLog::Info,
         " Launch download for " << description.name << " (" << key.type << "/" << key.sku << ")");

    std::vector<DownloadMessage> messages;
    if (patch)
    {
        LoadComponentInfo(product);
        int64_t remaining = installer.mBytesPresent;
        for (const auto& record : installer.mComponents)
        {
            if (record.state == StatusUpToDate)
                continue;
            for (const auto& component : description.components)
            {
                if (component.permalink != record.url)
                    continue;
                const int64_t size = static_cast<int64_t>(component.size);
                messages.push_back(DownloadMessage{record.url, record.path.string(), component.checksum, size,
                                                   std::min(remaining, size), component.hash, component.sha256});
                remaining = std::max<int64_t>(0, remaining - size);
                break;
            }
        }
        if (messages.empty())
        {
            TLOG(kUpdateManagerCategory, CLog::Error,
                 "Can't start downloading components for product " << description.name
                                                                   << ": no components to install.'");
            return false;
        }
    }
    else if (!componentName.empty() || !componentKind.empty())
    {
        const std::string text = componentName.empty() ? componentKind : componentName;
        const ComponentDescription* chosen = nullptr;
        for (const auto& component : description.components)
        {
            if (componentName.empty() ? component.kind == componentKind : component.name == componentName)
            {
                chosen = &component;
                break;
            }
        }
        if (chosen == nullptr)
        {
            TLOG(kUpdateManagerCategory, CLog::Error,
                 "Component " << text << " not found for product " << description.name);
            return false;
        }
        const InstallerComponent* record = nullptr;
        for (const auto& candidate : installer.mComponents)
            if (candidate.url == chosen->permalink)
                record = &candidate;
        if (record == nullptr)
        {
            TLOG(kUpdateManagerCategory, CLog::Error,
                 "Component " << text << " installer not found for product " << description.name);
            return false;
        }
        messages.push_back(DownloadMessage{record->url, record->path.string(), chosen->checksum,
                                           static_cast<int64_t>(chosen->size), installer.mBytesPresent, std::string(),
                                           chosen->sha256});
    }
    else
    {
        messages.push_back(DownloadMessage{installer.mUrl, installer.mInstallerPath.string(), description.checksum,
                                           static_cast<int64_t>(description.size), installer.mBytesPresent,
                                           std::string(), description.sha256});
    }

    for (const auto& message : messages)
    {
        // Installers and firmware come only over a verified connection.
        if (!IsHttps(message.mUrl) || message.mDestination.empty())
        {
            TLOG(kUpdateManagerCategory, CLog::Error,
                 "Download of " << UrlForLog(message.mUrl) << " refused: not an https address naming a file");
            installer.SetState(StatusDownloadError);
            return false;
        }
    }
    if (patch)
        product.downloader->StartList(messages);
    else
        product.downloader->Start(messages.front(), true);
    installer.SetState(StatusDownloadInProgress);
    return true;
}

bool UpdateManager::StopDownload(const ProductKey& key)
{
    const auto found = mProducts.find(key);
    if (found == mProducts.end())
    {
        TLOG(kUpdateManagerCategory, CLog::Error,
             "Could not find product info for " << key.sku << " while stopping download");
        return false;
    }
    Product& product = found->second;
    TLOG(kUpdateManagerCategory, CLog::Info,
         "Stop download for " << product.description.name << " (" << key.sku << ")");
    if (product.installer.GetState() == StatusDownloadInterrupted)
        product.installer.SetState(StatusDownloadPaused);
    product.downloader->Pause();
    return true;
}

bool UpdateManager::CancelDownload(const ProductKey& key)
{
    TLOG(kUpdateManagerCategory, CLog::Info, "Cancel download for product " << key.sku);
    if (!StopDownload(key))
        return false;
    Product& product = mProducts.find(key)->second;
    Installer& installer = product.installer;
    for (const auto& component : installer.mComponents)
    {
        std::error_code ignored;
        std::filesystem::remove(component.path, ignored);
        std::filesystem::remove(ConfirmPath(component.path), ignored);
    }
    std::error_code error;
    if (!installer.mInstallerPath.empty())
    {
        std::filesystem::remove(installer.mInstallerPath, error);
        if (!error)
            std::filesystem::remove(ConfirmPath(installer.mInstallerPath), error);
    }
    if (error)
    {
        TLOG(kUpdateManagerCategory, CLog::Error,
             "Cannot delete the download of " << key.sku << ": " << error.message());
        return false;
    }
    if (installer.GetState() == StatusDownloadInProgress)
        installer.SetState(StatusUpdateNeeded);
    installer.ComputeStatus(product.description.localVersion, product.description.version);
    return true;
}

void UpdateManager::DumpProducts()
{
    if (!CLog::GetInstance()->IsEnabled(kUpdateManagerCategory, CLog::Debug))
        return;
    TLOG(kUpdateManagerCategory, CLog::Debug, "  Local computed data:");
    for (const auto& [key, product] : mProducts)
    {
        const ProductDescription& d = product.description;
        TLOG(kUpdateManagerCategory, CLog::Debug,
             "Data for " << d.name << ":\n  URL:            " << UrlForLog(d.permalink)
                         << "\n  SKU:            " << key.sku << "\n  Type:           " << key.type
                         << "\n  Local version:  " << d.localVersion << "\n  Latest Version: " << d.version
                         << "\n  Installer File: " << product.installer.mInstallerPath.string()
                         << "\n  Status:         " << ProductStatusText(product.installer.GetState()));
    }
}

} // namespace Tarvel::UpdateManager
