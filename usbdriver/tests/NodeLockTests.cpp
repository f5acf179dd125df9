#include "UsbCalls.h"
#include "WaitUntil.h"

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

using Tarvel::UsbDriver::HolderOfFile;
using Tarvel::UsbDriver::LockNodeFile;
using Tarvel::UsbDriver::MarkHolderFile;
using Tarvel::UsbDriver::SetHiddenTakeGrace;
using Tarvel::UsbDriver::TakeMarkedFile;
namespace fs = std::filesystem;

constexpr uid_t kStranger = 65534; // nobody

// Every lock a process of another user can take on the file: the driver's own take when it may
// open the file for writing, else (it may only read it) flock's exclusive lock and read locks
// of both fcntl kinds over the whole file. Held until the test ends it; with takerEnds, the
// process that took them ends and a child of its keeps the open files (the shell's `exec 9<
// node; flock -x 9`, where flock(1) ends and the shell holds the file).
class StrangersLock
{
public:
    StrangersLock(const std::string& path, bool takerEnds)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t taker = ::fork();
        if (taker == 0)
        {
            ::close(ready[0]);
            if (::setgid(kStranger) != 0 || ::setgroups(0, nullptr) != 0 || ::setuid(kStranger) != 0)
                ::_exit(2);
            if (LockNodeFile(path.c_str(), true) < 0)
            {
                const int fd = ::open(path.c_str(), O_RDONLY);
                struct flock whole = {};
                whole.l_type = F_RDLCK;
                whole.l_whence = SEEK_SET;
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_OFD_SETLK, &whole) != 0 ||
                    ::fcntl(fd, F_SETLK, &whole) != 0)
                    ::_exit(3);
            }
            const pid_t keeper = takerEnds ? ::fork() : 0;
            if (keeper > 0)
                ::_exit(0); // the taker ends; its child keeps the files
            const pid_t holder = ::getpid();
            (void)!::write(ready[1], &holder, sizeof holder);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        pid_t holder = -1;
        m_locked = ::read(ready[0], &holder, sizeof holder) == sizeof holder;
        ::close(ready[0]);
        ::waitpid(taker, nullptr, takerEnds ? 0 : WNOHANG);
        m_holder = m_locked ? holder : taker;
    }
    ~StrangersLock()
    {
        if (m_holder > 0)
        {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0); // a grandchild is reaped by whoever adopts it
        }
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_holder = -1;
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
// it, whether the process that took the lock still runs or not; one who may write it (by its
// mode or its ACL) holds it as any other program does, whatever became of the process that
// took the lock.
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
        bool takerEnds;
        bool inTheWay;
    } cases[] = {
        {"read-only for others (udev's 0664 root:root)", 0664, {}, false, false},
        {"read-only for others, the lock's taker ended and its file lives on", 0664, {}, true, false},
        {"writable by others", 0666, {}, false, true},
        {"writable by others, the lock's taker ended and its file lives on", 0666, {}, true, true},
        {"the stranger writes by a named ACL entry", 0664, Acl(06, 06), false, true},
        {"the ACL's mask takes the write away", 0664, Acl(06, 04), false, false},
        {"the ACL names the stranger read-only", 0664, Acl(04, 06), true, false},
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
        StrangersLock stranger(node.string(), c.takerEnds);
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
    fs::remove_all(folder);
}

// Between programs that may write the node: a take keeps claims and other takes out, claims
// share the node and keep a take out, and a lock goes with the file that took it.
TEST(NodeLock, TakesAndClaimsOfWritersKeepEachOtherOut)
{
    const fs::path node = fs::temp_directory_path() / ("node-claims-" + std::to_string(::getpid()));
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const int take = LockNodeFile(node.c_str(), true);
    ASSERT_GE(take, 0);
    EXPECT_EQ(LockNodeFile(node.c_str(), false), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(LockNodeFile(node.c_str(), true), LIBUSB_ERROR_BUSY);
    ::close(take);
    const int claim = LockNodeFile(node.c_str(), false);
    const int otherClaim = LockNodeFile(node.c_str(), false);
    EXPECT_GE(claim, 0);
    EXPECT_GE(otherClaim, 0);
    EXPECT_EQ(LockNodeFile(node.c_str(), true), LIBUSB_ERROR_BUSY);
    ::close(claim);
    EXPECT_EQ(LockNodeFile(node.c_str(), true), LIBUSB_ERROR_BUSY);
    ::close(otherClaim);
    const int again = LockNodeFile(node.c_str(), true);
    EXPECT_GE(again, 0);
    ::close(again);
    fs::remove(node);
}

// A read lock of a reader's open file over [start, start + length) (length 0: to the end).
int ReadersLock(const fs::path& node, off_t start, off_t length)
{
    const int reader = ::open(node.c_str(), O_RDONLY);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (reader >= 0 && ::fcntl(reader, F_OFD_SETLK, &lock) != 0)
    {
        ::close(reader);
        return -1;
    }
    return reader;
}

constexpr off_t kTakeMark = off_t{1} << 39; // plus the taking process's id

// A claimant's mark names its user to another open file of the node, for as long as its own
// file is open, and keeps neither a take nor a claim out; takes, claims and a reader's locks
// over the whole node are no mark.
TEST(NodeLock, AClaimantsMarkNamesItsUserAndKeepsNobodyOut)
{
    const fs::path node = fs::temp_directory_path() / ("node-mark-" + std::to_string(::getpid()));
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    EXPECT_EQ(HolderOfFile(node.c_str()), -1);
    for (const bool exclusive : {false, true})
    {
        const int lock = LockNodeFile(node.c_str(), exclusive);
        ASSERT_GE(lock, 0);
        EXPECT_EQ(HolderOfFile(node.c_str()), -1) << (exclusive ? "a take" : "a claim") << " is no mark";
        ::close(lock);
    }
    {
        const int reader = ReadersLock(node, 0, 0);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(HolderOfFile(node.c_str()), -1) << "a reader's lock over the whole node is no mark";
        ::close(reader);
    }
    for (const uid_t user : {uid_t{0}, uid_t{4242}, uid_t{4294967294u}})
    {
        SCOPED_TRACE(user);
        const int mark = MarkHolderFile(node.c_str(), user);
        ASSERT_GE(mark, 0);
        EXPECT_EQ(HolderOfFile(node.c_str()), static_cast<long>(user));
        for (const bool exclusive : {false, true})
        {
            const int lock = LockNodeFile(node.c_str(), exclusive);
            EXPECT_GE(lock, 0) << (exclusive ? "a take" : "a claim") << " beside the mark";
            if (lock >= 0)
                ::close(lock);
        }
        ::close(mark);
        EXPECT_EQ(HolderOfFile(node.c_str()), -1) << "the mark goes with its file";
    }
    {
        // The reader's lock first, which F_OFD_GETLK then answers in the mark's place.
        const int reader = ReadersLock(node, 0, 0);
        const int mark = MarkHolderFile(node.c_str(), 4242);
        ASSERT_GE(mark, 0);
        EXPECT_EQ(HolderOfFile(node.c_str()), 4242) << "under a reader's lock over the whole node";
        ::close(mark);
        ::close(reader);
    }
    fs::remove(node);
}

// A reader's lock on byte 0 keeps a take from the write lock there: the take goes on, holding a
// byte of its own, which keeps claims and other takes out as byte 0 would (another user's
// program would otherwise undo the take in its middle), and goes with the take's file. A
// reader's lock over the whole node hides that byte too: then the take is told by its mark,
// which the kernel lists in /proc/locks.
TEST(NodeLock, ATakeBesideAReadersLockStillKeepsClaimsOut)
{
    const fs::path node = fs::temp_directory_path() / ("node-reader-" + std::to_string(::getpid()));
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    for (const off_t length : {off_t{1}, off_t{0}, kTakeMark + (off_t{1} << 32)})
    {
        SCOPED_TRACE(length == 1 ? "the reader locks byte 0" : "the reader locks every take's byte");
        const int reader = ReadersLock(node, 0, length);
        ASSERT_GE(reader, 0);
        const int take = LockNodeFile(node.c_str(), true);
        ASSERT_GE(take, 0) << "a reader's lock keeps no take out";
        EXPECT_EQ(LockNodeFile(node.c_str(), false), LIBUSB_ERROR_BUSY) << "a claim";
        EXPECT_EQ(LockNodeFile(node.c_str(), true), LIBUSB_ERROR_BUSY) << "another take";
        EXPECT_EQ(TakeMarkedFile(node.c_str(), ::getpid()), 1);
        ::close(take);
        EXPECT_EQ(TakeMarkedFile(node.c_str(), ::getpid()), 0) << "the take's mark goes with its file";
        const int after = LockNodeFile(node.c_str(), false);
        EXPECT_GE(after, 0) << "the take's byte goes with its file";
        if (after >= 0)
            ::close(after);
        ::close(reader);
    }
    fs::remove(node);
}

// A take's mark is a read lock, which a reader can make too: on its own it keeps nobody out;
// under a reader's lock over the whole node, where only the kernel's list tells it, it keeps
// claims and takes out for the grace from the first look that found it, and no longer; a look
// that finds none ends that time, and a mark seen afterwards has a grace of its own.
TEST(NodeLock, AHiddenMarkAReaderMadeKeepsNobodyOutPastItsGrace)
{
    const fs::path node = fs::temp_directory_path() / ("node-forged-" + std::to_string(::getpid()));
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    SetHiddenTakeGrace(std::chrono::milliseconds(300));
    {
        // Seen by F_OFD_GETLK, where a take would hold the write lock on its byte: no take's.
        const int bare = ReadersLock(node, kTakeMark + 4242, 1);
        ASSERT_GE(bare, 0);
        for (const bool exclusive : {false, true})
        {
            const int lock = LockNodeFile(node.c_str(), exclusive);
            EXPECT_GE(lock, 0) << "a mark no reader's lock hides keeps nobody out";
            if (lock >= 0)
                ::close(lock);
        }
        ::close(bare);
    }
    const int whole = ReadersLock(node, 0, 0);
    ASSERT_GE(whole, 0);
    const auto freeAgain = [&node](bool exclusive) {
        return TestSupport::WaitUntil(
            [&] {
                const int lock = LockNodeFile(node.c_str(), exclusive);
                if (lock >= 0)
                    ::close(lock);
                return lock >= 0;
            },
            std::chrono::seconds(20));
    };
    for (const bool exclusive : {false, true})
    {
        SCOPED_TRACE(exclusive ? "a take" : "a claim");
        const int forged = ReadersLock(node, kTakeMark + 4242, 1);
        ASSERT_GE(forged, 0);
        EXPECT_EQ(LockNodeFile(node.c_str(), exclusive), LIBUSB_ERROR_BUSY) << "within the grace";
        EXPECT_EQ(TakeMarkedFile(node.c_str(), 4242), 1);
        EXPECT_TRUE(freeAgain(exclusive)) << "past the grace";
        ::close(forged);
        EXPECT_EQ(TakeMarkedFile(node.c_str(), 4242), 0);
        EXPECT_TRUE(freeAgain(exclusive)) << "the look that finds no mark ends the grace's time";
    }
    SetHiddenTakeGrace(std::chrono::seconds(10));
    ::close(whole);
    fs::remove(node);
}

// A take's mark tells that the take of its process lives for as long as the take's file is
// open, and only of that process; a claim is no take, nor is a reader's lock over the whole
// node, which hides the mark from F_OFD_GETLK.
TEST(NodeLock, ATakesMarkLivesWithItsFileNotWithItsPid)
{
    const fs::path node = fs::temp_directory_path() / ("node-take-" + std::to_string(::getpid()));
    ASSERT_EQ(::close(::open(node.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    const long self = ::getpid();
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self), 0);
    const int claim = LockNodeFile(node.c_str(), false);
    ASSERT_GE(claim, 0);
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self), 0) << "a claim is no take";
    ::close(claim);
    const int take = LockNodeFile(node.c_str(), true);
    ASSERT_GE(take, 0);
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self), 1);
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self + 1), 0) << "another pid's take";
    ::close(take);
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self), 0) << "the mark goes with the take's file";
    const int reader = ReadersLock(node, 0, 0);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(TakeMarkedFile(node.c_str(), self), 0) << "a reader's lock over the whole node is no take";
    ::close(reader);
    fs::remove(node);
}

} // namespace
