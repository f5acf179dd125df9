/*
 * Walks /proc to match processes by executable file name, and reads the environment a process was
 * started with. FindProcessIds filters the entries by numeric name and owner, then compares what
 * ExecutableFileName gets from the exe link; FindProcessId takes the first result. Nothing is
 * cached or held, so a process may have ended by the time the caller uses its id.
 */
#include "ProcessSearch.h"

#include <cstdlib>
#include <fstream>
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
    // readlink cuts a long target without an error, so a full buffer counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return std::string();
    std::string_view path(target, static_cast<size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    // "/opt/app (deleted)" gives "app": a program whose file was replaced while it runs is still
    // found.
    if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted)
        path.remove_suffix(deleted.size());
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

std::vector<pid_t> FindProcessIds(const std::string& executableName)
{
    std::vector<pid_t> found;
    if (executableName.empty())
        return found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    const uid_t self = ::getuid();
    while (const dirent* entry = ::readdir(proc))
    {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not wholly a number, such as "self" or "meminfo".
        if (pid <= 0 || end == entry->d_name || *end != '\0')
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat info
        {
        };
        // stat also fails for a process that ended since readdir.
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != self)
            continue;
        if (ExecutableFileName(folder) == executableName)
            found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

pid_t FindProcessId(const std::string& executableName)
{
    const std::vector<pid_t> found = FindProcessIds(executableName);
    return found.empty() ? 0 : found.front();
}

std::string ProcessEnvironmentValue(pid_t pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    // With the "=", HOME does not match "HOMEPAGE=x". Entries end in a zero byte, so a value may
    // hold line breaks.
    const std::string prefix = name + "=";
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, prefix.size(), prefix) == 0)
            return entry.substr(prefix.size());
    return std::string();
}

} // namespace Tarvel::Platform
