/*
 * Reads a whole file into memory under a size limit, refusing what is not a regular file. The
 * checks run on the opened descriptor, then the bytes are read in blocks until end of file.
 * Refusals go through one helper that empties content, so a partial read never reaches the caller.
 */
#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

// Closes the descriptor on each return path of ReadRegularFile; -1 means nothing was opened.
struct RegularFileDescriptor
{
    int fd = -1;
    ~RegularFileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

RegularFileRead RegularFileRefuse(RegularFileRead result, std::string& content, std::string* reason,
                                  const std::string& why)
{
    content.clear();
    if (reason != nullptr)
        *reason = why;
    return result;
}

} // namespace

RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content, std::string* reason)
{
    content.clear();
    RegularFileDescriptor file;
    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a writer.
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
    {
        const int error = errno;
        // ENXIO is what opening a socket file gives. A missing name or a path through a non-folder
        // also lands here, while a denied permission (EACCES) is Failed.
        const RegularFileRead result = error == ENOENT || error == ENOTDIR || error == ENXIO
                                           ? RegularFileRead::NotRegular
                                           : RegularFileRead::Failed;
        return RegularFileRefuse(result, content, reason, std::strerror(error));
    }
    struct stat info = {};
    // Asks the descriptor, not the path: the file examined is the one read, even if the name is
    // replaced meanwhile.
    if (::fstat(file.fd, &info) != 0)
        return RegularFileRefuse(RegularFileRead::Failed, content, reason, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return RegularFileRefuse(RegularFileRead::NotRegular, content, reason, "not a regular file");
    // The sign is tested before the cast, which would turn a negative size into a huge one. A size
    // equal to the limit passes.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return RegularFileRefuse(RegularFileRead::TooLarge, content, reason, "file too large");
    // A regular file never blocks, but the flag is dropped all the same.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    // Bounded by the bytes read, not the size stated: a file that grows is still refused.
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return RegularFileRefuse(RegularFileRead::Failed, content, reason, std::strerror(errno));
        }
        if (got == 0)
            break;
        // Tested before appending, so content never exceeds the limit. With a limit of 100000, a
        // first block of 65536 fits, and a second of 40000 would make 105536 and is refused.
        if (content.size() + static_cast<size_t>(got) > maxBytes)
            return RegularFileRefuse(RegularFileRead::TooLarge, content, reason, "file too large");
        content.append(buffer, static_cast<size_t>(got));
    }
    return RegularFileRead::Read;
}

} // namespace Tarvel::Platform
