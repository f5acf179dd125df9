#include "UpdateManager.h"

#include "CatalogueText.h"
#include "HttpClient.h"
#include "HttpHeaders.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"

#include <Poco/Exception.h>

#include <fstream>
#include <stdexcept>
#include <strings.h>

namespace Tarvel::UpdateManager
{

namespace pt = boost::property_tree;

namespace
{

constexpr const char* kCategory = "update_manager";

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
bool IsPlainFileName(const std::string& name)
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
    : mScanner(platform),
      mServerUrl(serverUrl),
      mRequestHeaders(requestHeaders),
      mScannerDefinitionPath(scannerDefinitionPath),
      mPlatform(platform),
      mReleaseNotesFolder(ReleaseNotesFolder())
{
    if (!scannerDefinitionPath.empty())
        mScanner.SetLoaded(mScanner.LoadDefinitionFile(scannerDefinitionPath));
    std::string downloads;
    if (GetKnownFolderPath(KnownFolder::Downloads, downloads))
        mDownloadFolder = downloads;
    TLOG(kCategory, CLog::Info, " Initialize UpdateManager");
}

UpdateManager::~UpdateManager()
{
    TLOG(kCategory, CLog::Info, " Terminate UpdateManager");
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
    if (!IsPlainFileName(name))
        return std::filesystem::path();
    return mDownloadFolder / name;
}

void UpdateManager::ProcessProductInfo(const std::vector<ProductInfo>& infos)
{
    TLOG(kCategory, CLog::Info, " Getting descriptions for all products");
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
    if (mServerUrl.size() < 8 || ::strncasecmp(mServerUrl.c_str(), "https://", 8) != 0)
    {
        TLOG(kCategory, CLog::Error,
             " The update server " << UrlForLog(mServerUrl) << " is not an https address: the catalogue is not asked.");
        return;
    }
    HttpClient client;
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
            TLOG(kCategory, CLog::Error, " Bad update server address " << UrlForLog(url) << ": " << e.displayText());
            return;
        }
        if (!received)
        {
            if (client.GetResult() == HttpClient::ResultNoConnection)
            {
                TLOG(kCategory, CLog::Error, " Could not connect to resources server.");
                return;
            }
            TLOG(kCategory, CLog::Error,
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
                TLOG(kCategory, CLog::Error,
                     "Server gave an unknown sku/product_id: \n[LOG] ## sku = " << sku << "\n[LOG] ## product_id = " << id);
                continue;
            }
            if (!found->second.description.AddResourceServerInfo(element, mReleaseNotesFolder))
                TLOG(kCategory, CLog::Warning,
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
        if (IsPlainFileName(component.kind))
        {
            const std::string fileName = component.kind + ".info";
            const std::filesystem::path own =
                ownFolder ? std::filesystem::path(description.prefsPath) / "Install" / fileName : std::filesystem::path();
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

std::string BuildResourcesUrl(const std::string& serverUrl, const std::string& type, const std::vector<std::string>& ids,
                              const std::string& platform, const std::string& last)
{
    std::string url = serverUrl + "/api/resources/" + type + "/" + Join(ids, ";");
    if (!platform.empty())
        url += "/" + platform;
    return url + "/" + last;
}

} // namespace Tarvel::UpdateManager
