#include "RuntimeSocket.h"

#include "IPCConstants.h"
#include "PlatformFolders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Tarvel::IPC
{
namespace
{

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Holds an exclusive lock on a folder for its lifetime.
class FolderLock
{
public:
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
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

enum class Probe
{
    Live,
    Stale,
    Unknown,
};

// Whether a server answers on the socket file.
Probe ProbeSocket(const sockaddr_un& address, std::string& error)
{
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

bool GetRuntimeFolder(std::string& out)
{
    out.clear();
    if (Platform::ReadAbsoluteVariable("XDG_RUNTIME_DIR", out))
        return true;
    return Platform::GetStateHome(out);
}

bool GetSocketPath(const std::string& serverName, std::string& out)
{
    out.clear();
    if (serverName.empty() || serverName.find('/') != std::string::npos ||
        serverName.find('\0') != std::string::npos)
        return false;
    std::string runtime;
    if (!GetRuntimeFolder(runtime))
        return false;
    const std::string path = runtime + "/Tarvel/" + PipeNamePrefix + serverName;
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return false;
    out = path;
    return true;
}

bool PreparePrivateFolder(const std::string& folder, uid_t ownUid, std::string& error)
{
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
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
    if (!S_ISDIR(info.st_mode))
    {
        error = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ownUid)
    {
        error = folder + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    {
        error = ErrnoText("cannot make " + folder + " private");
        return false;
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
    return GetPeerUid(fd, peer) && peer == ownUid;
}

ListenResult OpenListeningSocket(const std::string& path, int& fd, ino_t& boundInode, std::string& error)
{
    fd = -1;
    boundInode = 0;
    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = "socket path too long: " + path;
        return ListenResult::Failed;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!PreparePrivateFolder(folder, ::geteuid(), error))
        return ListenResult::Failed;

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
        const bool taken = errno == EADDRINUSE;
        error = ErrnoText("bind " + path);
        ::close(listener);
        return taken ? ListenResult::NameTaken : ListenResult::Failed;
    }
    // The folder is private already; the socket is made owner-only before anyone is served.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener, SOMAXCONN) != 0 || ::lstat(path.c_str(), &info) != 0)
    {
        error = ErrnoText("cannot set up " + path);
        ::close(listener);
        ::unlink(path.c_str());
        return ListenResult::Failed;
    }
    fd = listener;
    boundInode = info.st_ino;
    return ListenResult::Listening;
}

void RemoveSocketFile(const std::string& path, ino_t boundInode)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    FolderLock lock(folder);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == boundInode)
        ::unlink(path.c_str());
}

} // namespace Tarvel::IPC
