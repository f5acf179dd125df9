/*
 * These tests check where runtime sockets and instance locks are placed and who may hold them,
 * using real folders, sockets and processes. The fixture gives each test its own temporary root
 * and points XDG_STATE_HOME into it, so no path depends on the user's session; tests that need
 * XDG_RUNTIME_DIR set it themselves. Folder rules come first, then the fallback between the two
 * variables, then listening sockets and locks built on the chosen folder. Foreign ownership is
 * mostly simulated by passing a different expected uid, so only one part needs root.
 */
#include "platform/RuntimeSocket.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::Platform;

// A fresh folder, with XDG_RUNTIME_DIR and XDG_STATE_HOME restored afterwards.
class RuntimeFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/qc-runtime-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
        {
            // The value is copied before any setenv, which may invalidate getenv's pointer. An
            // unset variable is kept as nullopt, so that TearDown can tell it from one set to an
            // empty string.
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_STATE_HOME", (m_root + "/state").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
        // With an error code, remove_all reports failure without throwing, so a leftover file
        // cannot fail a test that has passed.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Creates the folder with any missing parents and returns its path. The mode is set by a
    // separate chmod because the umask would strip bits at creation; it applies to the last folder
    // only, so "run/Tarvel" leaves "run" with its default mode.
    std::string Folder(const std::string& name, mode_t mode)
    {
        const std::string path = m_root + "/" + name;
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }

    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(RuntimeFolderTest, OnlyAFolderOfOursThatNobodyElseCanWriteIsARuntimeFolder)
{
    const uid_t me = ::geteuid();
    std::ofstream(m_root + "/file") << "x";
    struct Case
    {
        std::string folder;
        // The uid the folder is expected to belong to. Passing me + 1 makes a folder of ours count
        // as foreign without a chown.
        uid_t owner;
        bool usable;
        const char* reason;
    } cases[] = {
        {Folder("private", 0700), me, true, ""},
        {Folder("readable", 0755), me, true, ""},
        {Folder("open", 0777), me, false, "writable by other users (mode 0777)"},
        {Folder("group", 0770), me, false, "writable by other users (mode 0770)"},
        {Folder("sticky", 01777), me, false, "writable by other users (mode 1777)"},
        {Folder("theirs", 0700), me + 1, false, "belongs to another user"},
        {m_root + "/file", me, false, "is not a folder"},
        {m_root + "/missing", me, false, "cannot examine"},
    };
    for (const Case& c : cases)
    {
        std::string why;
        EXPECT_EQ(CheckRuntimeFolder(c.folder, c.owner, why), c.usable) << c.folder;
        // An empty reason is found in every string, so the usable rows check only the result
        // above.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.folder << ": " << why;
    }
}

TEST_F(RuntimeFolderTest, ARefusedXdgRuntimeDirFallsBackToTheStateFolderAndSaysWhy)
{
    const std::string open = Folder("open", 0777);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    std::string folder, warning;
    ASSERT_TRUE(GetRuntimeFolder(folder, &warning));
    // The fallback is the state folder itself; only the socket path below adds the Tarvel level.
    EXPECT_EQ(folder, m_root + "/state");
    EXPECT_NE(warning.find("XDG_RUNTIME_DIR is not used: " + open + " is writable by other users"), std::string::npos)
        << warning;

    std::string path;
    ASSERT_TRUE(GetRuntimeSocketPath("qcsim", path, &warning));
    EXPECT_EQ(path, m_root + "/state/Tarvel/qcsim");

    const std::string good = Folder("good", 0700);
    ::setenv("XDG_RUNTIME_DIR", good.c_str(), 1);
    // The warning still holds the refusal from the calls above, so finding it empty afterwards
    // shows that an accepted folder clears it.
    ASSERT_TRUE(GetRuntimeSocketPath("qcsim", path, &warning));
    EXPECT_EQ(path, good + "/Tarvel/qcsim");
    EXPECT_EQ(warning, "");
}

TEST_F(RuntimeFolderTest, ATarvelFolderOfAnotherUserIsRefusedAndLeftAlone)
{
    const std::string tarvel = Folder("run/Tarvel", 0755);
    std::string error;
    bool foreign = false;
    EXPECT_FALSE(PreparePrivateFolder(tarvel, ::geteuid() + 1, error, &foreign));
    EXPECT_TRUE(foreign);
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;

    // The simulated owner has been checked by now; what follows needs a folder that really has
    // another owner.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another user needs root";
    ASSERT_EQ(::chown(tarvel.c_str(), 4321, 4321), 0);
    int fd = -1;
    ino_t inode = 0;
    // Root could write into this folder regardless of its mode, so the refusal has to come from
    // the ownership check.
    EXPECT_EQ(OpenListeningSocket(tarvel + "/socket", fd, inode, error), ListenResult::Refused);
    EXPECT_EQ(fd, -1);
    EXPECT_NE(error.find("belongs to another user (uid 4321)"), std::string::npos) << error;
    struct stat info;
    ASSERT_EQ(::stat(tarvel.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u); // not tightened: it is not ours
    EXPECT_FALSE(std::filesystem::exists(tarvel + "/socket"));
}

TEST_F(RuntimeFolderTest, AStaleSocketIsReplacedAndALiveOneKept)
{
    // Only "run" exists at this point; opening the socket has to create the Tarvel folder.
    const std::string path = Folder("run", 0700) + "/Tarvel/sock";
    int first = -1, second = -1;
    ino_t inode = 0, other = 0;
    std::string error;
    ASSERT_EQ(OpenListeningSocket(path, first, inode, error), ListenResult::Listening) << error;
    EXPECT_EQ(OpenListeningSocket(path, second, other, error), ListenResult::NameTaken);
    // Nobody accepts here: the kernel completes the connection from the listen backlog.
    const int client = ConnectSocket(path, error);
    EXPECT_GE(client, 0) << error;
    ::close(client);

    ::close(first); // the file stays behind, refusing connections
    EXPECT_LT(ConnectSocket(path, error), 0);
    ASSERT_EQ(OpenListeningSocket(path, second, other, error), ListenResult::Listening) << error;
    // The inode identifies the socket file a server bound, so a server that is closing does not
    // delete one that a successor has since put at the same path.
    RemoveSocketFile(path, other + 1); // not the file this server bound: kept
    EXPECT_TRUE(std::filesystem::exists(path));
    RemoveSocketFile(path, other);
    EXPECT_FALSE(std::filesystem::exists(path));
    ::close(second);
}

} // namespace

// One holder per user at a time; the lock goes with its holder.
TEST_F(RuntimeFolderTest, InstanceLockHasOneHolderAndEndsWithIt)
{
    ::setenv("XDG_RUNTIME_DIR", Folder("run", 0700).c_str(), 1);
    std::unique_ptr<InstanceLock> first;
    ASSERT_EQ(InstanceLock::TryAcquire("agent", first), InstanceLock::Result::Acquired);
    EXPECT_EQ(first->GetPath(), m_root + "/run/Tarvel/agent.lock");

    std::unique_ptr<InstanceLock> second;
    EXPECT_EQ(InstanceLock::TryAcquire("agent", second), InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(second, nullptr);
    // Locks are separate per name: "other" is free while "agent" is still held.
    EXPECT_EQ(InstanceLock::TryAcquire("other", second), InstanceLock::Result::Acquired);

    first.reset();
    EXPECT_EQ(InstanceLock::TryAcquire("agent", first), InstanceLock::Result::Acquired);

    std::string error;
    std::unique_ptr<InstanceLock> bad;
    // A name that would lead out of the lock folder is an error, reported apart from a lock held
    // elsewhere.
    EXPECT_EQ(InstanceLock::TryAcquire("../agent", bad, &error), InstanceLock::Result::Failed);
    EXPECT_FALSE(error.empty());
}

// Another process's hold is seen without touching the lock; this process's own is not.
TEST_F(RuntimeFolderTest, ALockHeldByAnotherProcessIsSeenWithoutTakingIt)
{
    ::setenv("XDG_RUNTIME_DIR", Folder("run", 0700).c_str(), 1);
    // The slash and both dots are dropped and "unit-" is put in front, so a serial such as
    // QL4X/24..0117 gives a plain file name.
    const std::string name = InstanceLock::UnitOwnerName("QL4X/24..0117");
    EXPECT_EQ(name, "unit-QL4X240117");
    EXPECT_FALSE(InstanceLock::IsHeldElsewhere(name)); // no file yet
    std::unique_ptr<InstanceLock> own;
    ASSERT_EQ(InstanceLock::TryAcquire(name, own), InstanceLock::Result::Acquired);
    EXPECT_FALSE(InstanceLock::IsHeldElsewhere(name));
    // Released before the fork, so that the child can take the lock itself.
    own.reset();

    // The child reports through ready once it has tried the lock, then blocks on finish, so the
    // lock stays held while the parent looks.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::unique_ptr<InstanceLock> held;
        const char answer = InstanceLock::TryAcquire(name, held) == InstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char end;
        (void)!::read(finish[0], &end, 1);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(InstanceLock::IsHeldElsewhere(name));
    EXPECT_FALSE(InstanceLock::IsHeldElsewhere("unit-other"));
    (void)!::write(finish[1], "x", 1);
    // The child leaves by _exit without running destructors, so its lock ends with the process;
    // waiting for it first makes the last check certain to come after that.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(InstanceLock::IsHeldElsewhere(name));
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        ::close(fd);
}
