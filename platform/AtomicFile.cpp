#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

std::atomic<int> g_injectedFault{0};

bool WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Creates a new, unique file beside target. The mode 0666 lets the umask decide, as for
// any file the program creates.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    static std::atomic<uint32_t> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error)
{
    const auto fail = [error](const char* why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (path.empty() || path.back() == '/')
        return fail("not a file name");

    std::string tempPath;
    const int fd = CreateTemporaryBeside(path, tempPath);
    if (fd < 0)
        return fail(std::strerror(errno));

    struct stat existing
    {
    };
    bool ok = true;
    if (::stat(path.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;

    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    int savedErrno = ok ? 0 : errno;
    if (const int injected = g_injectedFault.load(); ok && injected != 0)
    {
        ok = false;
        savedErrno = injected;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0)
    {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
    {
        ::unlink(tempPath.c_str());
        return fail(std::strerror(savedErrno != 0 ? savedErrno : EIO));
    }
    return true;
}

void SetAtomicWriteFaultForTesting(int errnoValue)
{
    g_injectedFault.store(errnoValue);
}

} // namespace Tarvel::Platform
