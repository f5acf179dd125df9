#include "UpdaterRunFolder.h"

#include "RunFolderMark.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::Updater
{

namespace
{
constexpr const char* kPrefix = "quillet-updater-";
constexpr size_t kSuffixLength = 6; // mkdtemp's XXXXXX
} // namespace

std::filesystem::path PrivateRunFolder(const std::filesystem::path& executable)
{
    const std::filesystem::path folder = executable.parent_path();
    const std::string name = folder.filename().string();
    const std::string prefix = kPrefix;
    if (!folder.is_absolute() || name.size() != prefix.size() + kSuffixLength || name.rfind(prefix, 0) != 0)
        return {};
    // Only a folder made for this run: never one that others share or that a link points at.
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700)
        return {};
    // A folder of the user's that happens to have such a name is not the updater's to remove.
    if (!UpdateManager::HasRunFolderMark(folder))
        return {};
    return folder;
}

} // namespace Tarvel::Updater
