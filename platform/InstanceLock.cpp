#include "InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "RuntimeSocket.h"

namespace Tarvel::Platform
{

InstanceLock::InstanceLock(int fd, std::string path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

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
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        return fail(path + ": " + std::strerror(code));
    }
    lock.reset(new InstanceLock(fd, path));
    return Result::Acquired;
}

} // namespace Tarvel::Platform
