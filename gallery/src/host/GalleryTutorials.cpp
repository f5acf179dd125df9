/*
 * Mirrors shipped tutorial files into a writable folder without replacing what is already there.
 * The two functions do not call each other, so the caller supplies both folders.
 */
#include "host/GalleryTutorials.h"

#include <filesystem>

#include "platform/PlatformFolders.h"

namespace Tarvel::Gallery
{

namespace fs = std::filesystem;

std::string GalleryTutorialsFolder()
{
    std::string dataHome;
    if (!Platform::GetDataHome(dataHome))
        return {};
    return dataHome + "/Tarvel/Gallery/Tutorials";
}

bool CopyShippedTutorials(const std::string& shippedFolder, const std::string& dataFolder, std::string& error)
{
    error.clear();
    std::error_code status;
    // A shipped folder that does not exist means there is nothing to copy, which counts as success
    // with error left empty.
    if (!fs::is_directory(shippedFolder, status))
        return true;
    for (fs::recursive_directory_iterator it(shippedFolder, status), end; !status && it != end; it.increment(status))
    {
        if (!it->is_regular_file(status) || it->path().extension() != ".xml")
            continue;
        // The path below the shipped folder is kept, so a/x.xml and b/x.xml land in separate
        // subfolders instead of colliding.
        const fs::path target = fs::path(dataFolder) / fs::relative(it->path(), shippedFolder, status);
        if (fs::exists(target, status))
            continue;
        fs::create_directories(target.parent_path(), status);
        if (!fs::copy_file(it->path(), target, status))
        {
            error = "Could not copy " + it->path().string() + " to " + target.string() + ": " + status.message();
            return false;
        }
    }
    if (status)
        error = "Could not read " + shippedFolder + ": " + status.message();
    return !status;
}

} // namespace Tarvel::Gallery
