/*
 * Places, opens, checks and removes per-user Unix sockets. A server gets a path from
 * GetRuntimeSocketPath, passes it to OpenListeningSocket, and later gives the inode it received to
 * RemoveSocketFile. A client can run CheckPrivateSocket before ConnectSocket, which makes no
 * ownership check itself. No state is kept in the process: servers coordinate through a lock on
 * the socket's folder and through what the file system shows.
 */
#include "RuntimeSocket.h"

#include "PlatformFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Tarvel::Platform
{
namespace
{

// Reads errno, so it must run before a close or another system call can overwrite it.
std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The length must stay below the size of sun_path to leave room for the terminating zero: with
    // 108 bytes, a path of 107 fits and one of 108 does not. An empty path is refused too.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Holds an exclusive lock on a folder for its lifetime.
class FolderLock
{
public:
    // Waits until any other holder lets go. The lock belongs to this open of the folder, so a
    // second FolderLock on the same folder in the same process waits as well: never nest them. On
    // failure m_fd is -1 and Locked() is false.
    explicit FolderLock(const std::string& folder)
    {
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // A copy would close the same descriptor twice and drop the lock early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Stale leads to the socket file being deleted, so it is reported only for a refused connection;
// any other doubt is Unknown, which leaves the file in place.
enum class Probe
{
    Live,
    Stale,
    Unknown,
};

// Whether a server answers on the socket file.
Probe ProbeSocket(const sockaddr_un& address, std::string& error)
{
    // Non-blocking, so that a server with a full backlog gives EAGAIN at once instead of holding
    // up the caller, who has the folder locked.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText("socket");
        return Probe::Unknown;
    }
    Probe result = Probe::Unknown;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 || errno == EAGAIN ||
        errno == EINPROGRESS)
        result = Probe::Live; // accepting, or alive with a full backlog
    else if (errno == ECONNREFUSED)
        result = Probe::Stale;
    else
        error = ErrnoText("connect to the existing socket");
    ::close(fd);
    return result;
}

} // namespace

bool CheckRuntimeFolder(const std::string& folder, uid_t ownUid, std::string& why)
{
    struct stat info;
    // Follows links, unlike the lstat in PreparePrivateFolder: a link to a folder that meets the
    // conditions is accepted.
    if (::stat(folder.c_str(), &info) != 0)
    {
        why = ErrnoText("cannot examine " + folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        why = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ownUid)
    {
        why = folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ", this user is uid " +
              std::to_string(ownUid) + ")";
        return false;
    }
    // Another user who can create names here could put a socket or a folder in our way.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        // Four octal digits and the terminating zero fit. Mode 0775 has the group write bit and is
        // refused; 0755 passes, since reading alone is allowed here.
        char mode[8];
        std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
        why = folder + " is writable by other users (mode " + mode + ")";
        return false;
    }
    return true;
}

bool GetRuntimeFolder(std::string& out, std::string* warning)
{
    out.clear();
    if (warning)
        warning->clear();
    std::string runtime;
    if (ReadAbsoluteVariable("XDG_RUNTIME_DIR", runtime))
    {
        std::string why;
        if (CheckRuntimeFolder(runtime, ::geteuid(), why))
        {
            out = runtime;
            return true;
        }
        if (warning)
            *warning = "XDG_RUNTIME_DIR is not used: " + why;
    }
    // On failure the warning keeps the reason XDG_RUNTIME_DIR was refused, if there was one.
    if (!GetStateHome(out))
        return false;
    if (warning && !warning->empty())
        *warning += "; using " + out + " instead";
    return true;
}

bool IsSocketPathUsable(const std::string& path)
{
    sockaddr_un address;
    return MakeAddress(path, address);
}

bool GetRuntimeSocketPath(const std::string& name, std::string& out, std::string* warning)
{
    out.clear();
    // A "/" would lead to another folder than Tarvel, and a zero byte would cut the path short in
    // the system calls.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    std::string runtime;
    if (!GetRuntimeFolder(runtime, warning))
        return false;
    const std::string path = runtime + "/Tarvel/" + name;
    if (!IsSocketPathUsable(path))
        return false;
    out = path;
    return true;
}

bool PreparePrivateFolder(const std::string& folder, uid_t ownUid, std::string& error, bool* foreign)
{
    if (foreign)
        *foreign = false;
    // An error here is not lost: without the parent, the mkdir below fails and reports it.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    // An existing name is no error yet, whatever it is; the lstat below decides whether it can be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = ErrnoText("cannot create " + folder);
        return false;
    }
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0)
    {
        error = ErrnoText("cannot examine " + folder);
        return false;
    }
    // lstat does not follow a link, so a link counts as no folder, even one that leads to a folder
    // of this user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ownUid)
    {
        if (foreign)
            *foreign = true;
        error = !S_ISDIR(info.st_mode) ? folder + " is not a folder"
                                       : folder + " belongs to another user (uid " + std::to_string(info.st_uid) +
                                             "), so nothing of this user may live there";
        return false;
    }
    // Reached only for a folder of our own. One left at 0755 is tightened to 0700; one already at
    // 0700 is not touched.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    {
        error = ErrnoText("cannot make " + folder + " private");
        return false;
    }
    return true;
}

bool CheckPrivateSocket(const std::string& path, uid_t ownUid, std::string& why, bool& absent)
{
    absent = false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct stat info;
    // The folder comes first: lstat on the socket's path would follow a link in the folder's
    // place, and only the folder's own check reveals it.
    for (const bool isFolder : {true, false})
    {
        const std::string& name = isFolder ? folder : path;
        if (::lstat(name.c_str(), &info) != 0)
        {
            // Taken before ErrnoText builds its message. Only ENOENT means no server; a denied
            // access, for example, leaves absent false.
            absent = errno == ENOENT;
            why = ErrnoText("cannot examine " + name);
            return false;
        }
        if (S_ISLNK(info.st_mode))
        {
            why = name + " is a link";
            return false;
        }
        if (isFolder ? !S_ISDIR(info.st_mode) : !S_ISSOCK(info.st_mode))
        {
            why = name + (isFolder ? " is not a folder" : " is not a socket");
            return false;
        }
        if (info.st_uid != ownUid)
        {
            why = name + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
            return false;
        }
        // Any group or other bit refuses the folder, even for reading: 0750 leaves 050 under the
        // mask. A client only reports this, where a server tightens the mode.
        if (isFolder && (info.st_mode & 077) != 0)
        {
            char mode[8];
            std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
            why = name + " is open to other users (mode " + mode + ")";
            return false;
        }
    }
    return true;
}

bool GetPeerUid(int fd, uid_t& out)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    out = credentials.uid;
    return true;
}

bool IsPeerAllowed(int fd, uid_t ownUid)
{
    uid_t peer = 0;
    // When the uid cannot be read the peer is refused, and the initial 0 is never compared.
    return GetPeerUid(fd, peer) && peer == ownUid;
}

ListenResult OpenListeningSocket(const std::string& path, int& fd, ino_t& boundInode, std::string& error)
{
    // Both outputs get real values only on Listening; every other result leaves -1 and 0.
    fd = -1;
    boundInode = 0;
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = "socket path too long: " + path;
        return ListenResult::Failed;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    bool foreign = false;
    if (!PreparePrivateFolder(folder, ::geteuid(), error, &foreign))
        return foreign ? ListenResult::Refused : ListenResult::Failed;

    // Held until the function returns, through probe, removal, bind and listen. Without it two
    // servers could both find a stale file, and the slower one would delete the socket the faster
    // had just bound.
    FolderLock lock(folder);
    if (!lock.Locked())
    {
        error = ErrnoText("cannot lock " + folder);
        return ListenResult::Failed;
    }

    struct stat info;
    if (::lstat(path.c_str(), &info) == 0)
    {
        if (!S_ISSOCK(info.st_mode))
        {
            error = path + " exists and is not a socket";
            return ListenResult::Failed;
        }
        switch (ProbeSocket(address, error))
        {
        case Probe::Live:
            return ListenResult::NameTaken;
        case Probe::Unknown:
            return ListenResult::Failed;
        case Probe::Stale:
            // ENOENT is accepted, as the file being gone is what is wanted.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            {
                error = ErrnoText("cannot remove the stale socket " + path);
                return ListenResult::Failed;
            }
            break;
        }
    }

    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
    {
        error = ErrnoText("socket");
        return ListenResult::Failed;
    }
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        // Saved before later calls change errno. The name was free a moment ago, so something else
        // has since taken it; the file is not ours and is not removed.
        const bool taken = errno == EADDRINUSE;
        error = ErrnoText("bind " + path);
        ::close(listener);
        return taken ? ListenResult::NameTaken : ListenResult::Failed;
    }
    // The folder is private already; the socket is made owner-only before anyone is served.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener, SOMAXCONN) != 0 || ::lstat(path.c_str(), &info) != 0)
    {
        // From the bind on the file is ours, so this failure removes it as well as closing the
        // descriptor.
        error = ErrnoText("cannot set up " + path);
        ::close(listener);
        ::unlink(path.c_str());
        return ListenResult::Failed;
    }
    fd = listener;
    // The inode of the file at the path, from lstat; fstat on the descriptor would give the
    // socket's own number, which RemoveSocketFile could not match.
    boundInode = info.st_ino;
    return ListenResult::Listening;
}

void RemoveSocketFile(const std::string& path, ino_t boundInode)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    FolderLock lock(folder);
    struct stat info;
    // If this server bound inode 41 and the path now holds a socket with inode 57, that one
    // belongs to a later server and stays.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == boundInode)
        ::unlink(path.c_str());
}

int ConnectSocket(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = "socket path too long: " + path;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText("socket");
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        error = ErrnoText("cannot connect to " + path);
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

} // namespace Tarvel::Platform
