// The update manager's two install operations that only the updater program uses: handing a
// downloaded installer to the install thread, and taking in what that thread has finished.
#include "UpdateManager.h"

#include "CLog.h"

namespace Tarvel::UpdateManager
{

namespace
{
constexpr const char* kUpdateManagerInstallCategory = "update_manager";
} // namespace

bool UpdateManager::LaunchInstall(const ProductKey& key, bool silent, const std::string& extraArgument,
                                  const std::string& destinationFolder, const std::string& component)
{
    const ProductKey resolved = ResolveProductKey(key);
    const auto found = mProducts.find(resolved);
    if (found == mProducts.end())
    {
        TLOG(kUpdateManagerInstallCategory, CLog::Warning,
             "Could not find product info for " << resolved.sku << " while launching install");
        return false;
    }
    Product& product = found->second;
    Installer& installer = product.installer;
    const int32_t state = installer.GetState();
    // 12: a second attempt after a failed one; the file is checked again before it runs.
    if (state != StatusInstallerAvailable && state != StatusInstallError)
    {
        TLOG(kUpdateManagerInstallCategory, CLog::Warning,
             "Attempt to launch installer for " << product.description.name << " (" << resolved.sku
                                                << ") but installer is not available.");
        return false;
    }
    TLOG(kUpdateManagerInstallCategory, CLog::Info,
         "Launch download for " << product.description.name << " (" << resolved.sku << ")");
    // The install thread sees the record only once SwitchProductState has queued it.
    installer.mSilent = silent;
    installer.SetExtraArgument(extraArgument);
    installer.mUnzipFolder = destinationFolder.empty() ? product.description.destinationFolder : destinationFolder;
    installer.mComponentKind = component;
    installer.SetState(StatusInstallerStart);
    return true;
}

void UpdateManager::ProcessCompletedInstaller()
{
    // No install thread yet: nothing was ever queued.
    if (!mInstallThread)
        return;
    while (Installer* entry = mInstallThread->PopCompleted())
    {
        const auto found = mProducts.find(entry->mKey);
        if (found == mProducts.end())
        {
            TLOG(kUpdateManagerInstallCategory, CLog::Error,
                 " Could not find product information for " << entry->mKey.sku << " to process completed installer");
            return;
        }
        const Product& product = found->second;
        const int32_t status = entry->GetState();
        const bool uninstall = status == StatusUninstallComplete;
        if (uninstall)
            TLOG(kUpdateManagerInstallCategory, CLog::Notice,
                 "Uninstallation of " << product.description.name << entry->mUninstallerPath.string()
                                      << " complete with status " << ProductStatusText(status));
        else
            TLOG(kUpdateManagerInstallCategory, CLog::Notice,
                 "Installation of " << product.description.name << " complete with status "
                                    << ProductStatusText(status));

        const ProductKey key{product.description.sku, product.description.type};
        Raise(ProductChangedEvent{key});
        RescanProduct(key);

        const auto again = mProducts.find(ResolveProductKey(key));
        if (again == mProducts.end())
        {
            TLOG(kUpdateManagerInstallCategory, CLog::Error, "Product '" << key.sku << "' disapeared after install.");
            Raise(InstallFinishedEvent{key, false, uninstall});
            continue;
        }
        const int32_t now = again->second.installer.GetState();
        const bool success = uninstall ? now != StatusUpToDate : now == StatusUpToDate;
        Raise(InstallFinishedEvent{key, success, uninstall});
        TLOG(kUpdateManagerInstallCategory, CLog::Notice,
             "Install of product '" << key.type << "/" << key.sku << "' "
                                    << (success ? "succeeded" : "failed or was cancelled") << " with new status "
                                    << ProductStatusText(now));
    }
}

} // namespace Tarvel::UpdateManager
