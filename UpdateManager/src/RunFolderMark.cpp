/*
 * Writes and checks the mark that ties a run folder to itself. Writer and checker build the
 * expected text with the same FolderIdentity, so any change to its format makes marks already
 * written fail the comparison.
 */
#include "RunFolderMark.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::UpdateManager
{

namespace
{

constexpr size_t kMaxMarkLength = 64;

bool FolderIdentity(const std::filesystem::path& folder, std::string& identity)
{
    struct stat info
    {
    };
    // lstat does not follow a link, so a link to a marked folder is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    identity = std::to_string(static_cast<unsigned long long>(info.st_dev)) + " " +
               std::to_string(static_cast<unsigned long long>(info.st_ino)) + "\n";
    return true;
}

} // namespace

bool WriteRunFolderMark(const std::filesystem::path& folder)
{
    std::string identity;
    if (!FolderIdentity(folder, identity))
        return false;
    const std::filesystem::path mark = folder / kRunFolderMarkName;
    // O_EXCL makes an existing mark a failure instead of overwriting it.
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, identity.data(), identity.size()) == static_cast<ssize_t>(identity.size());
    // close comes first in the expression, so the descriptor is released even after a short write.
    return ::close(fd) == 0 && written;
}

bool HasRunFolderMark(const std::filesystem::path& folder)
{
    std::string identity;
    if (!FolderIdentity(folder, identity))
        return false;
    const std::filesystem::path mark = folder / kRunFolderMarkName;
    const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    char text[kMaxMarkLength + 1] = {};
    ssize_t length = -1;
    // Checked on the open descriptor, so the answer concerns the very file that is read next.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
    {
        do
            length = ::read(fd, text, kMaxMarkLength + 1);
        while (length < 0 && errno == EINTR);
    }
    ::close(fd);
    return length > 0 && std::string(text, static_cast<size_t>(length)) == identity;
}

} // namespace Tarvel::UpdateManager
