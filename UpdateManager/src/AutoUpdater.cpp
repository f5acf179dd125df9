#include "AutoUpdater.h"

#include "RunFolderMark.h"
#include "VersionNumber.h"

#include "CLog.h"
#include "platform/ProcessLauncher.h"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr const char* kCategory = "update_manager";

// A private folder for the updater's copy: never one that others can write to.
std::filesystem::path MakePrivateFolder()
{
    std::filesystem::path base;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] == '/')
        {
            base = value;
            break;
        }
    }
    if (base.empty())
        base = "/tmp";
    std::string pattern = (base / "quillet-updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::filesystem::filesystem_error("mkdtemp", base, std::error_code(errno, std::generic_category()));
    return pattern;
}

} // namespace

AutoUpdater::AutoUpdater(const std::string& name, const std::string& sku, const std::string& programFolder,
                         const std::string& ownVersion, const std::string& serverUrl, const std::string& affinity,
                         const std::string& affinityHeaderName, std::shared_ptr<RequestCancel> cancel)
    : mSku(sku)
    , mName(name)
    , mServerUrl(serverUrl)
    , mAffinity(affinity)
{
    const uint64_t own = VersionToNumber(ownVersion);
    {
        UpdateManager manager("", serverUrl, kPlatformLinux, {});
        manager.SetRequestCancel(std::move(cancel));
        if (!affinity.empty())
        {
            if (affinityHeaderName.empty())
                TLOG(kCategory, CLog::Warning, "No header name is set for the update affinity: it is not sent");
            else
                manager.GetRequestHeaders()[affinityHeaderName] = affinity;
        }
        ProductInfo info;
        info.sku = sku;
        info.type = kProductTypeSoft;
        info.name = sku;
        info.localVersion = ownVersion;
        info.getResources = true;
        manager.RefreshProduct(info);
        try
        {
            mProduct = manager.GetProduct(manager.ResolveProductKey(info.Key()));
            TLOG(kCategory, CLog::Notice, "Latest Available version:" << mProduct.description.version);
            if (own < VersionToNumber(mProduct.description.version))
                mUpdateAvailable = mProduct.description.IsPlatformCompatible();
        }
        catch (const std::out_of_range&)
        {
            // The service does not know the program: no update.
        }
    }
    mProgramFolder = programFolder;
    if (mProgramFolder.empty() || mProgramFolder.back() != '/')
        mProgramFolder += '/';
}

bool CopyRecursively(const std::filesystem::path& source, const std::filesystem::path& destinationFolder)
{
    try
    {
        const std::filesystem::path target = destinationFolder / source.filename();
        std::filesystem::remove_all(target);
        if (std::filesystem::is_directory(source))
        {
            std::filesystem::create_directories(target);
            for (const auto& entry : std::filesystem::directory_iterator(source))
                if (!CopyRecursively(entry.path(), target))
                    return false;
            return true;
        }
        return std::filesystem::copy_file(source, target);
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return false;
    }
}

bool AutoUpdater::FindUpdaterTool(const std::filesystem::path& source, const std::filesystem::path& updaterPath,
                                  std::string& temporaryFolder)
{
    std::error_code error;
    if (!std::filesystem::exists(updaterPath, error))
    {
        TLOG(kCategory, CLog::Error, "Updater tool not found.");
        return false;
    }
    std::filesystem::path folder;
    try
    {
        folder = MakePrivateFolder();
        temporaryFolder = folder.string();
        // The updater removes only a folder that carries this mark when it ends.
        if (WriteRunFolderMark(folder) && CopyRecursively(source, folder))
            return true;
    }
    catch (const std::filesystem::filesystem_error&)
    {
    }
    TLOG(kCategory, CLog::Error, "Failed to copy updater to data.");
    if (!folder.empty())
        std::filesystem::remove_all(folder, error);
    return false;
}

std::vector<std::string> AutoUpdater::UpdaterArguments(const std::string& executable, const std::string& program,
                                                       const std::vector<std::string>& relaunchArguments) const
{
    // An argument vector: nothing is quoted, each argument arrives as it is.
    std::vector<std::string> arguments{executable, "--product-sku", mSku, "--server", mServerUrl};
    if (!mAffinity.empty())
    {
        arguments.emplace_back("--affinity");
        arguments.push_back(mAffinity);
    }
    arguments.emplace_back("--");
    arguments.push_back(program);
    arguments.insert(arguments.end(), relaunchArguments.begin(), relaunchArguments.end());
    return arguments;
}

bool AutoUpdater::LaunchAutoUpdate(const std::string& program, std::vector<std::string>& relaunchArguments)
{
    const std::filesystem::path updater = mProgramFolder + kUpdaterName;
    std::string folder;
    if (!FindUpdaterTool(updater, updater, folder))
    {
        TLOG(kCategory, CLog::Error, "Aborting Auto Update.");
        relaunchArguments.clear();
        return false;
    }
    const std::string executable = (std::filesystem::path(folder) / kUpdaterName).string();
    std::string error;
    Platform::ReplaceProcess(executable, UpdaterArguments(executable, program, relaunchArguments), &error);
    TLOG(kCategory, CLog::Error, "Failed to launch the Auto Update. (" << error << ")");
    relaunchArguments.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return false;
}

} // namespace Tarvel::UpdateManager
