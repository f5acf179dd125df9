/*
 * Keeps one lock file per name in the user's runtime folder and holds an flock on it for as long
 * as an object lives. TryAcquire builds the path, opens the file and locks it, and makes an object
 * just when all of that succeeded. IsHeldElsewhere reads the kernel's lock table instead, so both
 * must build the same path.
 */
#include "InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "RuntimeSocket.h"

namespace Tarvel::Platform
{

InstanceLock::InstanceLock(int fd, std::string path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

// Closing the descriptor drops the flock. The file stays on disk: were it removed, a process that
// still had it open and one that created it anew could each lock a different inode.
InstanceLock::~InstanceLock()
{
    ::close(m_fd);
}

InstanceLock::Result InstanceLock::TryAcquire(const std::string& name, std::unique_ptr<InstanceLock>& lock,
                                              std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return Result::Failed;
    };
    if (name.empty() || name.find('/') != std::string::npos)
        return fail("invalid lock name: " + name);
    std::string runtime;
    if (!GetRuntimeFolder(runtime))
        return fail("no runtime folder");
    const std::string folder = runtime + "/Tarvel";
    std::string why;
    if (!PreparePrivateFolder(folder, ::getuid(), why))
        return fail(why);
    const std::string path = folder + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(path + ": " + std::strerror(errno));
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (result != 0)
    {
        // Saved first, since close may overwrite errno.
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        return fail(path + ": " + std::strerror(code));
    }
    lock.reset(new InstanceLock(fd, path));
    return Result::Acquired;
}

bool InstanceLock::IsHeldElsewhere(const std::string& name)
{
    std::string runtime;
    if (name.empty() || name.find('/') != std::string::npos || !GetRuntimeFolder(runtime))
        return false;
    struct stat info = {};
    if (::lstat((runtime + "/Tarvel/" + name + ".lock").c_str(), &info) != 0)
        return false;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:123456 0 EOF": the pid, then major:minor:inode.
    std::ifstream locks("/proc/locks");
    std::string line;
    char file[64];
    // Two hex digits are a minimum: device 259:2 gives "103:02:".
    std::snprintf(file, sizeof(file), "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    while (std::getline(locks, line))
    {
        std::istringstream words(line);
        std::string number, kind, advisory, mode, device;
        long pid = 0;
        // A waiter's line has "->" where a holder's has the kind, so waiters are passed over here.
        if (!(words >> number >> kind) || kind != "FLOCK")
            continue;
        if (!(words >> advisory >> mode >> pid >> device))
            continue;
        if (device == file && pid != ::getpid())
            return true;
    }
    return false;
}

std::string InstanceLock::UnitOwnerName(const std::string& serial)
{
    // The prefix keeps the name non-empty and the filter drops '/', so TryAcquire accepts the
    // result: "AB 12/3" gives "unit-AB123".
    std::string name = "unit-";
    for (char c : serial)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name.push_back(c);
    return name;
}

} // namespace Tarvel::Platform
