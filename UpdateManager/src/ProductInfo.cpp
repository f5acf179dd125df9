/*
 * Resets the result to "not found", lets the cheap version checks end the search early, and only
 * then looks for the candidates on disk.
 */
#include "ProductInfo.h"

#include "VersionNumber.h"

#include <filesystem>

namespace Tarvel::UpdateManager
{

void ProductInfo::FindUninstaller()
{
    uninstallerIndex = 0;
    uninstallerFound = false;
    if (uninstallerPaths.empty() || localVersion == kNotInstalled)
        return;
    if (!uninstallerMinVersion.empty() && VersionToNumber(localVersion) < VersionToNumber(uninstallerMinVersion))
        return;
    for (size_t i = 0; i < uninstallerPaths.size(); ++i)
    {
        // With an error_code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code error;
        if (!uninstallerPaths[i].empty() && std::filesystem::exists(uninstallerPaths[i], error))
        {
            uninstallerFound = true;
            uninstallerIndex = i;
            return;
        }
    }
}

} // namespace Tarvel::UpdateManager
