/*
 * Works out where the user's folders and the program's own files lie, and prepares folders for
 * writing. The data, config and state folders come from an absolute XDG variable or else a default
 * below the home folder; desktop, documents and downloads come from user-dirs.dirs in the config
 * folder, with a similar fallback. Nearly everything rests on GetHomeFolder, which asks HOME first
 * and the password database second. Paths taken from variables, the database or user-dirs.dirs
 * lose their trailing slashes, so callers can append "/name".
 */
#include "platform/PlatformFolders.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Tarvel::Platform
{
namespace
{

// xdg-user-dirs writes a few hundred bytes.
constexpr size_t kUserDirsMaxBytes = 64 * 1024;

// Stops at one character so that the root stays "/": "/srv//" becomes "/srv", and "//" becomes
// "/".
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool HomeOrBelow(const char* relative, std::string& out)
{
    std::string home;
    if (!GetHomeFolder(home))
        return false;
    // A home of "/" would otherwise give "//.config".
    out = home == "/" ? "/" + std::string(relative) : home + "/" + relative;
    return true;
}

bool XdgFolder(const char* variable, const char* defaultBelowHome, std::string& out)
{
    out.clear();
    // A relative value counts as unset, so the default below home is used.
    if (ReadAbsoluteVariable(variable, out))
        return true;
    return HomeOrBelow(defaultBelowHome, out);
}

// One value of user-dirs.dirs: "$HOME/Name" or "/absolute/path", double-quoted.
bool ParseUserDirValue(std::string value, const std::string& home, std::string& out)
{
    if (value.size() < 2 || value.front() != '"')
        return false;
    // Whatever follows the closing quote is ignored.
    const size_t closing = value.find('"', 1);
    if (closing == std::string::npos)
        return false;
    value = value.substr(1, closing - 1);
    // "$HOME" must end there or be followed by a slash, so "$HOMEX/Music" is refused.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
    {
        // With home "/home/u", "$HOME/Music/" gives "/home/u/Music". A home of "/" is dropped
        // before joining, so the same value gives "/Music", and "$HOME/" leaves an empty string
        // that becomes "/" below.
        out = WithoutTrailingSlashes((home == "/" ? std::string() : home) + value.substr(5));
        if (out.empty())
            out = "/";
        return true;
    }
    if (!value.empty() && value[0] == '/')
    {
        out = WithoutTrailingSlashes(value);
        return true;
    }
    return false;
}

bool ReadUserDirsFile(const std::string& key, const std::string& home, std::string& out)
{
    std::string config;
    if (!GetConfigHome(config))
        return false;
    // Read without waiting and only when it is a regular file: a FIFO there would block the
    // open for good, and a link to a device would give lines for ever.
    std::string text;
    if (ReadRegularFile(config + "/user-dirs.dirs", kUserDirsMaxBytes, text) != RegularFileRead::Read)
        return false;
    std::istringstream file(text);
    std::string line;
    std::string found;
    while (std::getline(file, line))
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // The "=" is part of the comparison, so a longer key that starts with this one does not
        // match.
        if (line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // A value that does not parse leaves an earlier good one in place.
        std::string parsed;
        if (ParseUserDirValue(value, home, parsed))
            found = parsed; // like the shell that sources it, the last assignment wins
    }
    if (found.empty())
        return false;
    out = found;
    return true;
}

} // namespace

bool ReadAbsoluteVariable(const char* name, std::string& out)
{
    const char* value = std::getenv(name);
    // out is left untouched on failure, so callers that promise an empty result clear it first.
    if (value == nullptr || value[0] != '/')
        return false;
    out = WithoutTrailingSlashes(value);
    return true;
}

bool GetExecutablePath(std::string& out)
{
    out.clear();
    std::error_code error;
    // Resolves the kernel's link to the running binary, so a program started through a symlink
    // gets its real location, and GetInstallPrefix follows that too.
    const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return false;
    out = path.string();
    return true;
}

bool GetHomeFolder(std::string& out)
{
    out.clear();
    if (ReadAbsoluteVariable("HOME", out))
        return true;

    // sysconf may answer -1 for "no fixed limit", hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry gives return value 0 with a null result, so both are checked. pw_dir
    // points into buffer, which must live until the path is copied.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr || result->pw_dir[0] != '/')
        return false;
    out = WithoutTrailingSlashes(result->pw_dir);
    return true;
}

bool GetDataHome(std::string& out)
{
    return XdgFolder("XDG_DATA_HOME", ".local/share", out);
}

bool GetConfigHome(std::string& out)
{
    return XdgFolder("XDG_CONFIG_HOME", ".config", out);
}

bool GetStateHome(std::string& out)
{
    return XdgFolder("XDG_STATE_HOME", ".local/state", out);
}

bool GetUserDirectory(UserDirectory which, std::string& out)
{
    out.clear();
    std::string home;
    if (!GetHomeFolder(home))
        return false;

    // These starting values serve Desktop, whose case changes nothing.
    const char* key = "XDG_DESKTOP_DIR";
    const char* fallback = "Desktop";
    switch (which)
    {
    case UserDirectory::Desktop:
        break;
    case UserDirectory::Documents:
        key = "XDG_DOCUMENTS_DIR";
        fallback = "Documents";
        break;
    case UserDirectory::Downloads:
        key = "XDG_DOWNLOAD_DIR";
        fallback = "Downloads";
        break;
    }
    // Fails for a missing or unreadable file, an absent key or no value that parses; each leads to
    // the fixed name below home.
    if (ReadUserDirsFile(key, home, out))
        return true;
    return HomeOrBelow(fallback, out);
}

bool GetInstallPrefix(std::string& out)
{
    out.clear();
    std::string executable;
    if (!GetExecutablePath(executable))
        return false;
    // Drops the file name and then its folder: "/usr/bin/tool" gives "/usr".
    out = std::filesystem::path(executable).parent_path().parent_path().string();
    return !out.empty();
}

bool MakeWritableFolder(const std::string& folder, std::string& why, size_t room)
{
    why.clear();
    // PATH_MAX counts the terminating zero.
    const size_t longest = PATH_MAX - 1;
    // room is the length to keep free for names below the folder. With a PATH_MAX of 4096 and a
    // room of 100, a folder of 3995 characters passes and one of 3996 is refused before anything
    // is created.
    if (folder.size() + room > longest)
    {
        // The comparison keeps the unsigned subtraction from wrapping when room alone exceeds the
        // limit.
        why = "its path is too long for the files kept in it (" + std::to_string(folder.size()) + " characters; " +
              std::to_string(longest > room ? longest - room : 0) + " at most)";
        return false;
    }
    std::error_code error;
    // A folder that already exists is no error, so the access check after this decides for it.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        why = error.message();
        return false;
    }
    // The effective user's rights, and a read-only mount's refusal.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace Tarvel::Platform
