#pragma once

#include "UpdateManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// Whether a newer version of the running program suits this computer, and the hand-over to
// the updater program when the user accepts. The constructor asks the update service (a
// blocking request) through a short-lived update manager; nothing runs after it returns.
class AutoUpdater
{
public:
    static constexpr const char* kUpdaterName = "quillet-updater";

    // affinityHeaderName: the request header that carries a non-empty affinity.
    // cancel (may be null) ends the request from another thread: no update is found then.
    AutoUpdater(const std::string& name, const std::string& sku, const std::string& programFolder,
                const std::string& ownVersion, const std::string& serverUrl, const std::string& affinity,
                const std::string& affinityHeaderName, std::shared_ptr<RequestCancel> cancel = nullptr);

    bool IsUpdateAvailable() const { return mUpdateAvailable; }
    const std::string& GetLatestVersion() const { return mProduct.description.version; }
    const Product& GetProduct() const { return mProduct; }
    const std::string& GetProgramFolder() const { return mProgramFolder; }

    // Copies the updater into a private temporary folder and replaces this process by it,
    // which relaunches program with the arguments when it is done. Returns only when that
    // failed: false, with the arguments emptied.
    bool LaunchAutoUpdate(const std::string& program, std::vector<std::string>& relaunchArguments);
    // The updater's argument vector, its executable first.
    std::vector<std::string> UpdaterArguments(const std::string& executable, const std::string& program,
                                              const std::vector<std::string>& relaunchArguments) const;
    // Copies source into a new private folder (mode 0700) under the runtime folder, marked as
    // made for this run (RunFolderMark.h); false when the updater is missing or the copy
    // failed (nothing is left behind then).
    bool FindUpdaterTool(const std::filesystem::path& source, const std::filesystem::path& updaterPath,
                         std::string& temporaryFolder);

private:
    std::string mSku;
    std::string mName;
    std::string mServerUrl;
    std::string mAffinity;
    bool mUpdateAvailable = false;
    std::string mProgramFolder;
    Product mProduct;
};

// Copies a file, or a folder with everything in it, into the destination folder; an existing
// copy is replaced. False on any file-system error.
bool CopyRecursively(const std::filesystem::path& source, const std::filesystem::path& destinationFolder);

} // namespace Tarvel::UpdateManager
