#include "UsbCalls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

using Tarvel::UsbDriver::LockNodeFile;
namespace fs = std::filesystem;

constexpr uid_t kStranger = 65534; // nobody

// A process of another user holding an exclusive lock on the file, opened read-only, until
// the test ends it.
class StrangersLock
{
public:
    explicit StrangersLock(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::close(ready[0]);
            if (::setgid(kStranger) != 0 || ::setgroups(0, nullptr) != 0 || ::setuid(kStranger) != 0)
                ::_exit(2);
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ::_exit(3);
            const char yes = 'y';
            (void)!::write(ready[1], &yes, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        m_locked = ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
    }
    ~StrangersLock()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

// An access ACL: the owner's, a named user's, the group's, the mask and others' entries.
std::vector<uint8_t> Acl(uint16_t namedPerm, uint16_t mask)
{
    std::vector<uint8_t> acl{2, 0, 0, 0};
    const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        for (const uint8_t byte :
             {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(perm),
              static_cast<uint8_t>(perm >> 8), static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
              static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)})
            acl.push_back(byte);
    };
    entry(0x01, 06, 0xFFFFFFFF);
    entry(0x02, namedPerm, kStranger);
    entry(0x04, 04, 0xFFFFFFFF);
    entry(0x10, mask, 0xFFFFFFFF);
    entry(0x20, 04, 0xFFFFFFFF);
    return acl;
}

// A user who may only read a unit's node cannot lock the unit away from those who may write
// it; one who may write it (by its mode or its ACL) holds it as any other program does.
TEST(NodeLock, OnlyAHolderWhoCouldWriteTheNodeKeepsItLocked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to hold the lock as another user";
    const fs::path folder = fs::temp_directory_path() / ("node-lock-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    const struct
    {
        const char* label;
        mode_t mode;
        std::vector<uint8_t> acl; // empty: none
        bool inTheWay;
    } cases[] = {
        {"read-only for others (udev's 0664 root:root)", 0664, {}, false},
        {"writable by others", 0666, {}, true},
        {"the stranger writes by a named ACL entry", 0664, Acl(06, 06), true},
        {"the ACL's mask takes the write away", 0664, Acl(06, 04), false},
        {"the ACL names the stranger read-only", 0664, Acl(04, 06), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const fs::path node = folder / "001";
        fs::remove(node);
        ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        ASSERT_EQ(::chmod(node.c_str(), c.mode), 0);
        if (!c.acl.empty())
        {
            ASSERT_EQ(::setxattr(node.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0), 0)
                << "the file system takes no ACL";
        }
        StrangersLock stranger(node.string());
        ASSERT_TRUE(stranger.Locked());
        for (const bool exclusive : {false, true})
        {
            const int token = LockNodeFile(node.c_str(), exclusive);
            if (c.inTheWay)
                EXPECT_EQ(token, LIBUSB_ERROR_BUSY) << (exclusive ? "exclusive" : "shared");
            else
                EXPECT_GE(token, 0) << (exclusive ? "exclusive" : "shared");
            if (token >= 0)
                ::close(token);
        }
    }
    // This process's own lock is in the way of its next, as ever.
    const int first = LockNodeFile((folder / "001").c_str(), true);
    ASSERT_GE(first, 0);
    EXPECT_EQ(LockNodeFile((folder / "001").c_str(), false), LIBUSB_ERROR_BUSY);
    ::close(first);
    fs::remove_all(folder);
}

} // namespace
