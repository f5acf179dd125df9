#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::Platform
{

namespace
{

std::atomic<AtomicFileFaultHook> faultHook{nullptr};
std::atomic<int> g_injectedFault{0};

// Link chains longer than this are refused, as the kernel refuses them (ELOOP).
constexpr int MaxLinks = 40;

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

struct Split
{
    std::string folder; // with its trailing "/", or empty for the current folder
    std::string name;
};

Split SplitPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The file a path finally names: symbolic links followed, also a dangling last one (whose
// target is then created). False with errno set on a loop or an unreadable link.
bool ResolveLinks(const std::string& path, std::string& resolved)
{
    resolved = path;
    for (int depth = 0; depth < MaxLinks; ++depth)
    {
        struct stat info
        {
        };
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(resolved.c_str(), target.data(), target.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) >= target.size())
        {
            errno = ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<size_t>(length));
        resolved = !target.empty() && target.front() == '/' ? target : SplitPath(resolved).folder + target;
    }
    errno = ELOOP;
    return false;
}

// ".NAME.tmp-PID-N": the process id of a temporary of ours, or 0 for any other name.
pid_t TemporaryOwner(const std::string& entry, const std::string& prefix)
{
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    size_t i = prefix.size();
    int64_t pid = 0;
    const size_t pidStart = i;
    while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9' && pid < (int64_t{1} << 32))
        pid = pid * 10 + (entry[i++] - '0');
    if (i == pidStart || i >= entry.size() || entry[i] != '-' || ++i == entry.size())
        return 0;
    for (; i < entry.size(); ++i)
    {
        if (entry[i] < '0' || entry[i] > '9')
            return 0;
    }
    return pid > 0 && pid < (int64_t{1} << 31) ? static_cast<pid_t>(pid) : 0;
}

// The name of a temporary of ours in a folder: ".NAME.tmp-PID-N" for any NAME; the process id,
// or 0 for any other name.
pid_t TemporaryOwner(const std::string& entry)
{
    const size_t at = entry.rfind(".tmp-");
    if (entry.empty() || entry.front() != '.' || at == std::string::npos || at < 2)
        return 0;
    return TemporaryOwner(entry, entry.substr(0, at + 5));
}

// Removes the temporaries left in the target's folder by processes that are gone (a crash
// between naming a temporary and renaming it), whatever file they were for: the next write in
// the folder takes them away, so that a kill leaves nothing behind for good. A live process,
// ours included, may still be writing its own.
void RemoveStaleTemporaries(const Split& target)
{
    const std::string folder = target.folder.empty() ? std::string(".") : target.folder;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir.get()))
    {
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner == 0 || owner == self)
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info
        {
        };
        // Only a regular file of our own: never a link or another user's file.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

// The name a temporary of target gets: unique in this process.
std::string TemporaryName(const Split& target)
{
    static std::atomic<uint32_t> counter{0};
    return target.folder + "." + target.name + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// An unnamed file in the target's folder (O_TMPFILE), which a kill takes away with the
// process; -1 where the file system or the kernel has none, or /proc, through which it gets
// its name, is not there.
int CreateUnnamedBeside(const Split& target)
{
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    const std::string folder = target.folder.empty() ? std::string(".") : target.folder;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)target;
    return -1;
#endif
}

// Gives the unnamed file its temporary name beside target, as the last step before the rename.
bool NameUnnamed(int fd, const Split& target, std::string& tempPath)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = TemporaryName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Creates a new, unique file beside target, where no unnamed one can be made. The mode 0666
// lets the umask decide, as for any file the program creates.
int CreateTemporaryBeside(const Split& target, std::string& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = TemporaryName(target);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself durable. Some file systems cannot flush a folder (EINVAL): the
// rename is then as durable as they make it.
bool SyncFolder(const Split& target)
{
    const std::string folder = target.folder.empty() ? std::string(".") : target.folder;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return ok;
}

} // namespace

void SetAtomicFileFaultHook(AtomicFileFaultHook hook)
{
    faultHook = hook;
}

namespace
{

// A file written to its temporary beside the target, not yet renamed over it: an unnamed file
// (fd), or, where there is none, a named one (tempPath).
struct Prepared
{
    Prepared() = default;
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { Drop(); }

    // Its temporary gone, named or not.
    void Drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
        tempPath.clear();
    }

    std::string resolved; // the target, links followed
    Split target;
    int fd = -1;
    std::string tempPath;
};

// The checks and the temporary of a write: the content is in the temporary, flushed to disk.
bool Prepare(const std::string& path, std::string_view content, Prepared& out, std::string& why)
{
    if (path.empty() || path.back() == '/')
    {
        why = "not a file name";
        return false;
    }
    if (!ResolveLinks(path, out.resolved))
    {
        why = std::strerror(errno);
        return false;
    }
    out.target = SplitPath(out.resolved);
    if (out.target.name.empty() || out.target.name == "." || out.target.name == "..")
    {
        why = "not a file name";
        return false;
    }
    // Only a regular file is replaced: the rename would put a plain file in place of a device
    // node, a FIFO or a socket (as root even in /dev), and report that as written.
    struct stat present
    {
    };
    if (::stat(out.resolved.c_str(), &present) == 0 && !S_ISREG(present.st_mode))
    {
        why = S_ISDIR(present.st_mode) ? "is a folder" : "not a regular file";
        return false;
    }
    RemoveStaleTemporaries(out.target);

    // Unnamed while it is written, so that a kill meanwhile leaves nothing in the folder.
    int fd = CreateUnnamedBeside(out.target);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = CreateTemporaryBeside(out.target, out.tempPath);
    if (fd < 0)
    {
        why = std::strerror(errno);
        return false;
    }
    struct stat existing
    {
    };
    bool ok = true;
    if (::stat(out.resolved.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;

    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    int savedErrno = ok ? 0 : errno;
    if (const int injected = g_injectedFault.load(); ok && injected != 0)
    {
        ok = false;
        savedErrno = injected;
    }
    if (unnamed && ok)
    {
        out.fd = fd;
    }
    else if (::close(fd) != 0 && ok)
    {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
    {
        out.Drop();
        why = std::strerror(savedErrno != 0 ? savedErrno : EIO);
        return false;
    }
    return true;
}

std::mutex g_pathFaultMutex;
std::string g_pathFault;
int g_pathFaultErrno = 0;

// The fault set for this target's replacement or removal, or 0.
int PathFault(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_pathFaultMutex);
    return g_pathFaultErrno != 0 && path == g_pathFault ? g_pathFaultErrno : 0;
}

bool Commit(Prepared& file, std::string& why)
{
    // An unnamed temporary gets its name only now, just before the rename: a kill between the
    // two leaves it for the next write in the folder to remove.
    if (file.fd >= 0)
    {
        const bool named = NameUnnamed(file.fd, file.target, file.tempPath);
        const int savedErrno = errno;
        ::close(file.fd);
        file.fd = -1;
        if (!named)
        {
            file.tempPath.clear();
            why = std::strerror(savedErrno);
            return false;
        }
    }
    if (const AtomicFileFaultHook hook = faultHook.load())
        hook(file.tempPath);
    const int fault = PathFault(file.resolved);
    if (fault != 0 || ::rename(file.tempPath.c_str(), file.resolved.c_str()) != 0)
    {
        why = std::strerror(fault != 0 ? fault : errno);
        file.Drop();
        return false;
    }
    file.tempPath.clear();
    return true;
}

bool RemoveFile(const std::string& path, std::string& why)
{
    const int fault = PathFault(path);
    if (fault != 0 || (::unlink(path.c_str()) != 0 && errno != ENOENT))
    {
        why = std::strerror(fault != 0 ? fault : errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    Prepared file;
    std::string why;
    if (!Prepare(path, content, file, why) || !Commit(file, why))
        return fail(why);
    // The new content is in place; a folder that cannot be flushed means it may not survive
    // a power cut, which the caller hears about.
    if (!SyncFolder(file.target))
        return fail(std::string("written, but the folder cannot be flushed: ") + std::strerror(errno));
    return true;
}

bool WriteFilesTogether(const std::vector<FileWrite>& files, std::string* error, std::string* failedPath)
{
    const auto fail = [&](const std::string& path, const std::string& why) {
        if (error != nullptr)
            *error = why;
        if (failedPath != nullptr)
            *failedPath = path;
        return false;
    };
    // What each file holds now, for all but the last: put back when a later one fails.
    struct Step
    {
        const FileWrite* write = nullptr;
        Prepared prepared;
        bool existed = false;
        std::string old;
        bool done = false;
    };
    std::vector<Step> steps(files.size());
    const auto dropTemporaries = [&] {
        for (Step& step : steps)
            if (!step.done)
                step.prepared.Drop();
    };
    for (size_t i = 0; i < files.size(); ++i)
    {
        Step& step = steps[i];
        step.write = &files[i];
        std::string why;
        const std::string& path = files[i].path;
        struct stat present
        {
        };
        const bool exists = ::stat(path.c_str(), &present) == 0;
        if (!files[i].content)
        {
            // Only a regular file of that name is ours to remove; anything else is left alone.
            step.existed = exists && S_ISREG(present.st_mode);
        }
        else
        {
            step.existed = exists && S_ISREG(present.st_mode);
            if (!Prepare(path, *files[i].content, step.prepared, why))
            {
                dropTemporaries();
                return fail(path, why);
            }
        }
        if (step.existed && i + 1 < files.size())
        {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (!in.good() && !in.eof())
            {
                dropTemporaries();
                return fail(path, std::strerror(errno != 0 ? errno : EIO));
            }
            step.old = text.str();
        }
    }
    // The earlier files put back as they were, after a later one failed.
    const auto takeBack = [&](size_t upTo) {
        for (size_t i = 0; i < upTo; ++i)
        {
            const Step& step = steps[i];
            if (!step.done)
                continue;
            std::string ignored;
            if (step.existed)
                (void)WriteFileAtomically(step.write->path, step.old, &ignored);
            else if (step.write->content)
                ::unlink(step.write->path.c_str());
        }
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        Step& step = steps[i];
        std::string why;
        bool ok = true;
        if (step.write->content)
            ok = Commit(step.prepared, why);
        else if (step.existed)
            ok = RemoveFile(step.write->path, why);
        if (!ok)
        {
            dropTemporaries();
            takeBack(i);
            return fail(step.write->path, why);
        }
        step.done = true;
    }
    for (const Step& step : steps)
        if (!SyncFolder(SplitPath(step.write->path)))
            return fail(step.write->path,
                        std::string("written, but the folder cannot be flushed: ") + std::strerror(errno));
    return true;
}

void SetFileReplaceFaultForTesting(const std::string& path, int errnoValue)
{
    std::lock_guard<std::mutex> lock(g_pathFaultMutex);
    g_pathFault = path;
    g_pathFaultErrno = errnoValue;
}

void SetAtomicWriteFaultForTesting(int errnoValue)
{
    g_injectedFault.store(errnoValue);
}

} // namespace Tarvel::Platform
