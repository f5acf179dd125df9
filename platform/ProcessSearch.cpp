#include "ProcessSearch.h"

#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

// The file name of the executable a process runs, or empty when it cannot be read (ended,
// kernel thread, or not readable). The kernel marks a replaced file " (deleted)".
std::string ExecutableFileName(const std::string& processFolder)
{
    char target[4096];
    const ssize_t length = ::readlink((processFolder + "/exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return std::string();
    std::string_view path(target, static_cast<size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted)
        path.remove_suffix(deleted.size());
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

pid_t FindProcessId(const std::string& executableName)
{
    if (executableName.empty())
        return 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return 0;
    const uid_t self = ::getuid();
    pid_t found = 0;
    while (const dirent* entry = ::readdir(proc))
    {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || end == entry->d_name || *end != '\0')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat info
        {
        };
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != self)
            continue;
        if (ExecutableFileName(folder) == executableName)
        {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace Tarvel::Platform
