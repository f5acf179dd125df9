#pragma once

#include <array>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::Baltaro
{

// A product of the update catalogue: the device map's sku and a component kind.
struct ProductKey
{
    std::string sku;
    std::string component;
};

// States of a catalogue product, numbered as the update manager numbers them.
enum ProductState : int
{
    ProductUnknown = 0,
    ProductUpToDate = 1,
    ProductUpdateNeeded = 2,
    ProductWaitingForOtherDownloads = 3,
    ProductDownloadInProgress = 4,
    ProductDownloadPaused = 5,
    ProductDownloadInterrupted = 6,
    ProductDownloadError = 7,
    ProductInstallerAvailable = 8,
};

// What the update manager knows of one product.
struct ProductRecord
{
    int state = ProductUnknown;
    std::string version;
    double downloadProgress = 0.0; // 0 to 1
    std::string downloadedFile;
    // SHA-256 of the downloaded file as the catalogue gives it (hexadecimal); empty when the
    // catalogue gives none, and then the file is never used.
    std::string sha256;
};

// The installed state a product is compared with in the catalogue.
struct ProductDescription
{
    ProductKey key;
    std::string installedVersion;
};

// Result of the program's version check, and what LaunchAutoUpdate needs.
struct LatestVersionInfo
{
    std::string version;
    bool newerAvailable = false;
    std::string productSku;
    std::string server;
    std::string affinity;
    // SHA-256 of the installer from the catalogue (hexadecimal); empty: nothing is installed.
    std::string installerSha256;
};

// What the application controller needs of the software update manager. Calls come from
// the check thread and the message thread: an implementation is thread-safe.
class IUpdateManager
{
public:
    virtual ~IUpdateManager() = default;

    // Headers the web client adds to every request.
    virtual void AddRequestHeader(const std::string& name, const std::string& value) = 0;
    void AddRequestHeaders(const std::map<std::string, std::string>& headers)
    {
        for (const auto& [name, value] : headers)
            AddRequestHeader(name, value);
    }

    // Asks the server for the program's latest version (a blocking request). A non-empty
    // extra header value is sent as an extra request header.
    virtual LatestVersionInfo GetLatestVersionInfo(const std::string& productName, const std::string& shortName,
                                                   const std::string& programFolder, const std::string& currentVersion,
                                                   const std::string& server, const std::string& extraHeaderValue) = 0;
    // Starts the updater program with the relaunch arguments; false when it could not be
    // started. The installer it fetches runs only once its SHA-256 matched
    // info.installerSha256 (VerifyFileSha256).
    virtual bool LaunchAutoUpdate(const LatestVersionInfo& info, const std::string& programPath,
                                  const std::vector<std::string>& relaunchArguments) = 0;
    // Starts the background download of the product's components.
    virtual void LaunchDownload(const ProductKey& key, bool force, const std::string& first,
                                const std::string& second) = 0;
    // Reads the product again from the catalogue (a blocking request) and recomputes its state.
    virtual void RefreshProduct(const ProductDescription& product) = 0;
    // Whether the service answered the last catalogue request (what the manager holds of the
    // product is then what the service says now, not what it said before).
    virtual bool LastCatalogueAnswered() const { return true; }
    // The record of a product; std::out_of_range for a product the manager does not know.
    virtual ProductRecord GetProduct(const ProductKey& key) = 0;
    // Advances the pending state changes of every product.
    virtual void SwitchProductState() = 0;
    // Ends the blocking requests under way at once, and makes every later one fail at once
    // (any thread): the program quits and waits for no service.
    virtual void CancelRequests() {}
};

// Does nothing and knows no product: the controller's update manager until a real one is
// installed.
class NullUpdateManager : public IUpdateManager
{
public:
    void AddRequestHeader(const std::string&, const std::string&) override {}
    LatestVersionInfo GetLatestVersionInfo(const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    bool LaunchAutoUpdate(const LatestVersionInfo&, const std::string&, const std::vector<std::string>&) override
    {
        return false;
    }
    void LaunchDownload(const ProductKey&, bool, const std::string&, const std::string&) override {}
    void RefreshProduct(const ProductDescription&) override {}
    ProductRecord GetProduct(const ProductKey&) override { throw std::out_of_range("invalid map<K, T> key"); }
    void SwitchProductState() override {}
};

// The update manager over the update library: what CreateUpdateManager makes when no
// factory is set.
std::unique_ptr<IUpdateManager> CreateDefaultUpdateManager(const std::string& scannerPath, const std::string& server,
                                                           const std::string& affinity);

// Makes an update manager from (scanner path, server address, affinity).
using UpdateManagerFactory =
    std::function<std::unique_ptr<IUpdateManager>(const std::string&, const std::string&, const std::string&)>;

namespace Detail
{
inline std::mutex& UpdateManagerFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
inline UpdateManagerFactory& UpdateManagerFactorySlot()
{
    static UpdateManagerFactory factory;
    return factory;
}
} // namespace Detail

// Process-wide; an empty factory restores the default manager.
inline void SetUpdateManagerFactory(UpdateManagerFactory factory)
{
    std::lock_guard<std::mutex> lock(Detail::UpdateManagerFactoryMutex());
    Detail::UpdateManagerFactorySlot() = std::move(factory);
}

// Never null.
inline std::unique_ptr<IUpdateManager> CreateUpdateManager(const std::string& scannerPath, const std::string& server,
                                                           const std::string& affinity)
{
    UpdateManagerFactory factory;
    {
        std::lock_guard<std::mutex> lock(Detail::UpdateManagerFactoryMutex());
        factory = Detail::UpdateManagerFactorySlot();
    }
    std::unique_ptr<IUpdateManager> manager =
        factory ? factory(scannerPath, server, affinity) : CreateDefaultUpdateManager(scannerPath, server, affinity);
    if (!manager)
        manager = std::make_unique<NullUpdateManager>();
    return manager;
}

// Versions of the catalogue and of the devices: three integers, each followed by one
// separator character; what follows the third is ignored. A part that cannot be read keeps
// the value it had in parts.
void ParseVersionNumbers(const std::string& text, std::array<int, 3>& parts);
// Ordered by the three integers, first to last; parts that cannot be read count as 0.
bool IsVersionLess(const std::string& a, const std::string& b);

enum class ChecksumResult
{
    Match,
    NoChecksum, // the catalogue gave none
    Mismatch,
    Unreadable, // the file cannot be read, or the checksum is not 64 hexadecimal digits
};

// Compares the SHA-256 of the file with the expected one (hexadecimal, either case).
ChecksumResult VerifyFileSha256(const std::string& path, const std::string& expectedHex);
// The same over what is left of an open stream.
ChecksumResult VerifyStreamSha256(std::istream& in, const std::string& expectedHex);
// Why a package is refused for that result; empty for a match.
std::string ChecksumRefusal(ChecksumResult result);

// Marker files of the user's update settings (UpdateSettings, in the update manager), empty
// files in the same folder as "update.json".
inline constexpr const char* kFirstUpdateMarkerName = "update-header.on";
inline constexpr const char* kSecondUpdateMarkerName = "update-alternative1.on";
inline constexpr const char* kThirdUpdateMarkerName = "update-alternative2.on";

// True when the folder holds a regular file of that name.
bool HasUpdateMarker(const std::string& folder, const std::string& name);

} // namespace Tarvel::Baltaro
