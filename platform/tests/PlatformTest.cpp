/*
 * Exercises the platform layer against the real file system, environment, dynamic loader and child
 * processes rather than mocks. Two fixtures give their tests a private temporary folder; the
 * folder tests also swap the process environment, so they cannot share a process with code that
 * reads it at the same time. The atomic write tests drive one function through success, injected
 * faults, a crash in a forked child, kills at varying moments, links and special files, then judge
 * it by what a listing of the folder shows. The read tests at the end run one table of paths and
 * limits through a single call.
 */
#include "platform/PlatformConsole.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformLibrary.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::Platform;

// Points HOME and the XDG variables at a fresh temporary folder, and restores them after.
class FoldersTest : public ::testing::Test
{
protected:
    // Saves and clears each variable before setting HOME, so a test starts with HOME alone defined
    // and turns on just the XDG variables it needs.
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt, not as an empty string, so that TearDown can
            // tell the two apart and unset it again.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        // mkdtemp writes the chosen name over the X characters in place, so it needs a modifiable
        // buffer and not a temporary or a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        m_home = m_root + "/home";
        // The .config folder has to exist before WriteUserDirs runs, because an ofstream does not
        // create missing parent folders.
        std::filesystem::create_directories(m_home + "/.config");
        setenv("HOME", m_home.c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Replaces the whole file. The stream is a temporary, so it is flushed and closed when the
    // statement ends and the next lookup sees the full content.
    void WriteUserDirs(const std::string& content) { std::ofstream(m_home + "/.config/user-dirs.dirs") << content; }

    std::map<std::string, std::optional<std::string>> m_saved;
    std::string m_root;
    std::string m_home;
};

TEST_F(FoldersTest, BaseFoldersDefaultBelowHome)
{
    // One string serves all the calls, so each getter has to overwrite what the one before it left
    // there.
    std::string out;
    ASSERT_TRUE(GetHomeFolder(out));
    EXPECT_EQ(out, m_home);
    ASSERT_TRUE(GetDataHome(out));
    EXPECT_EQ(out, m_home + "/.local/share");
    ASSERT_TRUE(GetConfigHome(out));
    EXPECT_EQ(out, m_home + "/.config");
    ASSERT_TRUE(GetStateHome(out));
    EXPECT_EQ(out, m_home + "/.local/state");
}

TEST_F(FoldersTest, XdgVariablesOverrideAndRelativeOnesAreIgnored)
{
    // Trailing slashes are expected to be dropped: root/data// comes back as root/data, so callers
    // can append "/name" without doubling the separator.
    setenv("XDG_DATA_HOME", (m_root + "/data//").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    // A relative value is treated as if the variable were unset, which is why the state folder
    // below is the default under home.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    std::string out;
    ASSERT_TRUE(GetDataHome(out));
    EXPECT_EQ(out, m_root + "/data");
    ASSERT_TRUE(GetConfigHome(out));
    EXPECT_EQ(out, m_root + "/config");
    ASSERT_TRUE(GetStateHome(out));
    EXPECT_EQ(out, m_home + "/.local/state");

    // Set but empty counts as unset too.
    setenv("XDG_DATA_HOME", "", 1);
    ASSERT_TRUE(GetDataHome(out));
    EXPECT_EQ(out, m_home + "/.local/share");
}

TEST_F(FoldersTest, HomeFallsBackToThePasswordDatabase)
{
    unsetenv("HOME");
    std::string out;
    ASSERT_TRUE(GetHomeFolder(out));
    // The real home of the account running the test is not known here, so the checks ask just for
    // an absolute path that differs from the temporary home.
    EXPECT_EQ(out.front(), '/');
    EXPECT_NE(out, m_home);
}

TEST_F(FoldersTest, UserDirectories)
{
    std::string out;
    // No user-dirs.dirs: the usual names below home.
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Desktop, out));
    EXPECT_EQ(out, m_home + "/Desktop");
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Documents, out));
    EXPECT_EQ(out, m_home + "/Documents");
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Downloads, out));
    EXPECT_EQ(out, m_home + "/Downloads");

    // Each line tries one parsing rule: $HOME is expanded; leading blanks, a trailing slash and a
    // carriage return are tolerated; a relative value and a commented line do not count, so
    // Documents falls back to its default; and XDG_DESKTOP_DIRX must not match as XDG_DESKTOP_DIR,
    // or the later "Wrong" would replace "Bureau".
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                  "  XDG_DOWNLOAD_DIR=\"/srv/downloads/\"\r\n"
                  "XDG_DOCUMENTS_DIR=relative/not/allowed\n"
                  "#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n"
                  "XDG_DESKTOP_DIRX=\"$HOME/Wrong\"\n");
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Desktop, out));
    EXPECT_EQ(out, m_home + "/Bureau");
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Downloads, out));
    EXPECT_EQ(out, "/srv/downloads");
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Documents, out));
    EXPECT_EQ(out, m_home + "/Documents");

    // The file is read from the configuration folder the environment names.
    const std::string config = m_root + "/config";
    std::filesystem::create_directories(config);
    // A bare $HOME with nothing after it is a valid value and yields the home folder itself.
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME\"\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Documents, out));
    EXPECT_EQ(out, m_home);
    // The file in the home's .config still names Bureau, but it is no longer consulted, so the
    // default name returns.
    ASSERT_TRUE(GetUserDirectory(UserDirectory::Desktop, out));
    EXPECT_EQ(out, m_home + "/Desktop");
}

// A missing folder is made; one this user may not write, or cannot make below a read-only
// home, is refused with the system's words. Root may write anywhere: the refusals are then
// asked as an ordinary user.
TEST_F(FoldersTest, AFolderThatCannotBeWrittenIsSaidWhy)
{
    std::string why;
    // Several levels are missing here and the last name contains a blank. Making it also creates
    // .local, which the permission changes below rely on.
    const std::string state = m_home + "/.local/state/Tarvel/Quillet Console";
    EXPECT_TRUE(MakeWritableFolder(state, why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(state));
    EXPECT_TRUE(MakeWritableFolder(state, why)) << "made already: " << why;
    EXPECT_EQ(why, "");

    const std::string config = m_home + "/.config/Tarvel";
    std::filesystem::create_directories(config);
    // Mode 0555: folders can be listed and entered but not changed. The bits for others matter
    // because mkdtemp creates the root as 0700, and the ordinary user must be able to get through
    // it for the refusal to come from the missing write permission.
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                          std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
    for (const std::string& folder : {m_root, m_home, m_home + "/.config", config, m_home + "/.local"})
        std::filesystem::permissions(folder, readOnly);
    const bool dropRoot = ::geteuid() == 0;
    if (dropRoot)
    {
        // Just the effective user id changes. The real and saved ids stay root, which is what
        // allows the switch back below.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    // Results are collected first and checked after the user id and the permissions are restored.
    std::string existing, missing;
    const bool existingWritable = MakeWritableFolder(config, existing);
    const bool missingMade = MakeWritableFolder(m_home + "/.local/share/Tarvel", missing);
    if (dropRoot)
    {
        ASSERT_EQ(::seteuid(0), 0);
    }
    // Back to 0755. Deleting an entry needs write permission on its parent, and TearDown ignores
    // errors, so folders left read-only would stay behind silently.
    for (const std::string& folder : {m_root, m_home, m_home + "/.config", config, m_home + "/.local"})
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all | readOnly);
    EXPECT_FALSE(existingWritable);
    EXPECT_EQ(existing, "Permission denied");
    EXPECT_FALSE(missingMade);
    EXPECT_EQ(missing, "Permission denied");
    // The refused call must not leave part of the path behind.
    EXPECT_FALSE(std::filesystem::exists(m_home + "/.local/share"));

    // A folder deep enough that a file name in it would pass the system's limit: refused, and
    // said, though the folder itself could be made.
    std::string deep = m_home;
    // Each round adds 101 characters. With a PATH_MAX of 4096 the loop stops at a length from 3896
    // to 3996, so the folder itself fits, while 256 more characters would take it to at least
    // 4152.
    while (deep.size() < PATH_MAX - 200)
        deep += "/" + std::string(100, 'd');
    std::string tooLong;
    EXPECT_FALSE(MakeWritableFolder(deep, tooLong, 256));
    EXPECT_NE(tooLong.find("too long"), std::string::npos) << tooLong;
    // The same folder passes without the reserved name length, which shows that the third argument
    // caused the refusal above.
    EXPECT_TRUE(MakeWritableFolder(deep, tooLong)) << tooLong;
}

TEST(PlatformExecutable, PathAndInstallPrefix)
{
    std::string executable;
    ASSERT_TRUE(GetExecutablePath(executable));
    // Ties the test to the name of its binary; renaming the build target means changing this
    // string.
    EXPECT_EQ(std::filesystem::path(executable).filename(), "platform_tests");
    // The path must already be absolute with its links resolved, so canonicalising it again
    // changes nothing.
    EXPECT_EQ(std::filesystem::canonical(executable).string(), executable);

    std::string prefix;
    ASSERT_TRUE(GetInstallPrefix(prefix));
    // The prefix is two levels above the program: /opt/x/bin/platform_tests gives /opt/x.
    EXPECT_EQ(prefix, std::filesystem::path(executable).parent_path().parent_path().string());
}

TEST(PlatformLibrary, OnlySonamesAndAbsolutePaths)
{
    struct Case
    {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"libz.so.1", true},
        {"/usr/lib/x.so", true},
        {"\\usr\\lib\\x.so", true},
        {"./libz.so.1", false},
        {"lib/x.so", false},
        {"..\\x.so", false},
        {"", false},
        {".", false},
        {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedLibraryPath(c.path), c.allowed) << c.path;
}

TEST(PlatformLibrary, OpensBySonameAndByAbsolutePath)
{
    std::string error;
    // Needs zlib's runtime library on the machine that runs the tests.
    void* bySoname = OpenLibrary("libz.so.1", error);
    ASSERT_NE(bySoname, nullptr) << error;
    EXPECT_TRUE(error.empty());
    void* symbol = FindSymbol(bySoname, "zlibVersion");
    EXPECT_NE(symbol, nullptr);

    // The same library again, by the absolute path the loader resolved.
    Dl_info info{};
    // dladdr reports failure with 0, the reverse of many system calls, and fills in the path of
    // the object that holds the address.
    ASSERT_NE(dladdr(symbol, &info), 0);
    void* byPath = OpenLibrary(info.dli_fname, error);
    ASSERT_NE(byPath, nullptr) << error;
    // An equal address shows that the second open reached the library already loaded and not a
    // second copy. Each of the two opens then gets its own close.
    EXPECT_EQ(FindSymbol(byPath, "zlibVersion"), symbol);
    CloseLibrary(byPath);
    CloseLibrary(bySoname);

    EXPECT_EQ(OpenLibrary("libnot-there.so.3", error), nullptr);
    EXPECT_NE(error.find("libnot-there.so.3"), std::string::npos) << error;
    EXPECT_EQ(OpenLibrary("./libz.so.1", error), nullptr);
    EXPECT_NE(error.find("relative path"), std::string::npos) << error;
    // In glibc a null handle given to dlsym means the default search scope, which could find a
    // symbol in an unrelated library. Here it has to yield null.
    EXPECT_EQ(FindSymbol(nullptr, "zlibVersion"), nullptr);
    CloseLibrary(nullptr);
}

TEST(PlatformConsole, NoOps)
{
    // On this platform attaching reports false, and writing debug text merely has to return.
    EXPECT_FALSE(AttachConsole());
    OutputDebugText("nothing happens");
}

} // namespace

#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

TEST(AtomicFile, ReplacesContentKeepsModeAndLeavesNoTemporary)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qc_atomic_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string target = (folder / "file.txt").string();

    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically(target, "first"));
    ::chmod(target.c_str(), 0640);
    // The new content arrives by a rename, so the target becomes a different file and keeps 0640
    // only if the mode is carried over to it.
    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically(target, "second"));

    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "second");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The target is the sole entry allowed, so a leftover temporary would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    std::string why;
    EXPECT_FALSE(Tarvel::Platform::WriteFileAtomically((folder / "missing" / "x").string(), "x", &why));
    EXPECT_FALSE(why.empty());

    // A write that fails after its temporary was written keeps the old file and leaves no
    // temporary behind.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    EXPECT_FALSE(Tarvel::Platform::WriteFileAtomically(target, "third", &why));
    // Turns the injected fault off before anything else is written.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_EQ(why, std::strerror(ENOSPC));
    // Opens the file anew, because the first stream has been read to its end and would stay tied
    // to the file it opened even if the name now led to another.
    std::ifstream again(target);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

namespace
{

// Returns an empty string for a file that cannot be opened as well as for an empty one. Callers
// compare with non-empty text, so a missing file still fails their check.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Directory iteration has no defined order, so the names are sorted to allow comparison with a
// literal list. Names starting with a dot are included and sort before letters, which is how
// leftover temporaries show up.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test an empty folder of its own, so that a complete listing can be compared and one
// unexpected entry fails the test.
class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qc_atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

} // namespace

// The temporary gets its name only just before the rename: a crash there leaves it, and the
// next write in the folder, of any file, removes it with every temporary of a dead writer.
TEST_F(AtomicFileTest, ACrashBeforeTheRenameKeepsTheOldFileAndItsTemporaryGoesAtTheNextWrite)
{
    const std::string target = (folder / "bt.pref.xml").string();
    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically(target, "old"));
    // Temporaries whose process lives are left alone; a dead writer's goes, whatever its file.
    std::ofstream(folder / ".other.xml.tmp-999999999-0") << "x";
    // The number after "tmp-" is the writer's process id. Process 1 is running, so this file must
    // stay, while 999999999 is above the highest id Linux hands out, so the other file belongs to
    // a dead writer.
    std::ofstream(folder / ".bt.pref.xml.tmp-1-0") << "x";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Installed in the child alone, so the parent's writes are unaffected. _exit skips
        // destructors and stream flushing, as a crash would; status 1 is reached just when the
        // hook did not end the process.
        Tarvel::Platform::SetAtomicFileFaultHook([](const std::string&) { ::_exit(0); });
        Tarvel::Platform::WriteFileAtomically(target, "new");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the hook did not run";
    EXPECT_EQ(ReadAll(target), "old");
    const std::vector<std::string> names = Names(folder);
    const std::string prefix = ".bt.pref.xml.tmp-" + std::to_string(child) + "-";
    // The number after the process id is not assumed, so the file is found by its prefix; rfind
    // with position 0 tests whether the name starts with it.
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
    ASSERT_NE(found, names.end()) << "the crash left its temporary";
    const std::string orphan = *found;
    // The child's own write had already removed the .other.xml temporary before it ended. The
    // sorted order holds for any child id, since '-' sorts before the digits: "1-0" comes before
    // "12345-".
    EXPECT_EQ(names, (std::vector<std::string>{".bt.pref.xml.tmp-1-0", orphan, "bt.pref.xml"}));
    EXPECT_EQ(ReadAll(folder / orphan), "new") << "written in full before the crash";

    // The child has been reaped by now, so its id no longer names a process, and saving an
    // unrelated file must clear its temporary away.
    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically((folder / "names.xml").string(), "names"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".bt.pref.xml.tmp-1-0", "bt.pref.xml", "names.xml"}));
}

// A writer killed (SIGKILL) again and again at whatever moment it has reached, saving one
// preset after another: every preset there is whole, and once the folder is written again no
// temporary of the killed writers is left in it.
TEST_F(AtomicFileTest, KillsAtAnyMomentLeaveWholeFilesAndNoTemporary)
{
    const std::string content(256 * 1024, 'p');
    for (int kill = 0; kill < 30; ++kill)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(ready[0]);
            for (unsigned i = 0;; ++i)
            {
                // Each save's start told: the kill comes at a moment of the kill's number of saves.
                if (::write(ready[1], "s", 1) != 1)
                    ::_exit(1);
                // Seven names in rotation, reused by later rounds, so a kill can land on the
                // replacement of an existing file as well as on the creation of a new one.
                Tarvel::Platform::WriteFileAtomically((folder / ("preset" + std::to_string(i % 7) + ".qlp")).string(),
                                                      content);
            }
        }
        ::close(ready[1]);
        char started = 0;
        // Waits for kill % 5 + 1 bytes: round 7 reads three, so its kill comes after the third
        // save has begun. If the child dies early, the read returns 0 and fails the check instead
        // of hanging, because the parent has closed its own copy of the write end.
        for (int save = 0; save <= kill % 5; ++save)
            ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        // With the read end closed the child may already have died of SIGPIPE at its next byte.
        // Until it is reaped its id stays valid, so kill still returns 0.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Reaped before the folder is listed, so nothing changes the files while they are
        // compared.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (const std::string& name : Names(folder))
        {
            // Names with a leading dot are temporaries and may be cut short at this point; they
            // are judged after the last write.
            if (name.front() != '.')
            {
                EXPECT_EQ(ReadAll(folder / name), content) << name << " is not whole";
            }
        }
    }
    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically((folder / "last.qlp").string(), content));
    for (const std::string& name : Names(folder))
        EXPECT_NE(name.front(), '.') << name << " is left";
}

TEST_F(AtomicFileTest, SymbolicLinksAreWrittenThrough)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder / "real");
    std::ofstream(folder / "real/prefs.xml") << "old";
    ::chmod((folder / "real/prefs.xml").c_str(), 0600);
    // A relative link is resolved from the folder that holds it, not from the working directory.
    // The chain below reaches the same file through an absolute link to this one.
    fs::create_symlink("real/prefs.xml", folder / "relative");
    fs::create_symlink(folder / "relative", folder / "chain");
    // The file named here does not exist yet but its folder does, so writing through the link
    // creates it.
    fs::create_symlink("real/created.xml", folder / "dangling");
    fs::create_symlink("loop", folder / "loop");

    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically((folder / "chain").string(), "through"));
    // A rename onto the link's own name would replace the link with a plain file, so the final
    // target has to be found before writing.
    EXPECT_TRUE(fs::is_symlink(folder / "chain"));
    EXPECT_TRUE(fs::is_symlink(folder / "relative"));
    EXPECT_EQ(ReadAll(folder / "real/prefs.xml"), "through");
    struct stat info
    {
    };
    ASSERT_EQ(::stat((folder / "real/prefs.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically((folder / "dangling").string(), "made"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_EQ(ReadAll(folder / "real/created.xml"), "made");

    std::string why;
    // A link to itself has no final target, so the write must fail with a reason rather than
    // follow it forever.
    EXPECT_FALSE(Tarvel::Platform::WriteFileAtomically((folder / "loop").string(), "x", &why));
    EXPECT_FALSE(why.empty());
    // The temporaries for these writes would belong beside the real files, so that folder is
    // checked for leftovers as well.
    EXPECT_EQ(Names(folder / "real"), (std::vector<std::string>{"created.xml", "prefs.xml"}));
}

// What is not a regular file is never replaced: a device node, a FIFO (also behind a link) and
// a folder are refused and stay what they were, and no temporary is left beside them. The
// device node is one of the folder's own (the numbers of /dev/full), never the system's.
TEST_F(AtomicFileTest, OnlyARegularFileOrANewNameIsWritten)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder / "to-fifo");
    fs::create_directory(folder / "folder");
    // Making a device node needs a privilege that an ordinary user lacks, so failure is noted and
    // not treated as an error.
    const bool device = ::mknod((folder / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    // Kept at once, because later calls may overwrite errno before the skip message is built.
    const int mknodError = errno;

    const struct
    {
        const char* name;
        fs::file_type kind;
    } cases[] = {{"fifo", fs::file_type::fifo},
                 {"to-fifo", fs::file_type::fifo},
                 {"folder", fs::file_type::directory},
                 {"full", fs::file_type::character}};
    for (const auto& entry : cases)
    {
        if (entry.kind == fs::file_type::character && !device)
            continue;
        SCOPED_TRACE(entry.name);
        std::string why;
        EXPECT_FALSE(Tarvel::Platform::WriteFileAtomically((folder / entry.name).string(), "preset", &why));
        EXPECT_FALSE(why.empty());
        // fs::status follows links, so "to-fifo" reports the type of the FIFO behind it.
        EXPECT_EQ(fs::status(folder / entry.name).type(), entry.kind);
    }
    const std::vector<std::string> expected = device ? std::vector<std::string>{"fifo", "folder", "full", "to-fifo"}
                                                     : std::vector<std::string>{"fifo", "folder", "to-fifo"};
    EXPECT_EQ(Names(folder), expected);
    // A new name in the same folder succeeds, so the refusals above came from the kind of target
    // and not from the folder.
    ASSERT_TRUE(Tarvel::Platform::WriteFileAtomically((folder / "new.ql4p").string(), "preset"));
    EXPECT_EQ(ReadAll(folder / "new.ql4p"), "preset");
    // Skipping comes last, after the other cases have been checked, so the result shows the gap
    // without losing their coverage.
    if (!device)
        GTEST_SKIP() << "no device node could be made here (mknod: " << std::strerror(mknodError)
                     << "): the case of a device node was not run";
}

namespace
{

using Tarvel::Platform::ReadRegularFile;
using Tarvel::Platform::RegularFileRead;

// Each kind of path, read with a limit: only a regular file within it gives content, and a
// FIFO without a writer is refused at once instead of blocking the reader.
TEST(RegularFile, ReadsOnlyRegularFilesWithinTheLimit)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "regular-XXXXXX").string();
    const std::string root = mkdtemp(pattern.data());
    std::ofstream(root + "/file") << "abcdef";
    std::ofstream(root + "/empty").close();
    std::filesystem::create_symlink(root + "/file", root + "/link");
    std::filesystem::create_directory(root + "/folder");
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
    // The limit is inclusive: the six bytes of "abcdef" pass with 6 and are TooLarge with 5. Links
    // are followed, an empty file is a successful read, and a missing path shares the NotRegular
    // result.
    const struct
    {
        const char* name;
        size_t limit;
        RegularFileRead result;
        const char* content;
    } cases[] = {
        {"file", 6, RegularFileRead::Read, "abcdef"},    {"empty", 6, RegularFileRead::Read, ""},
        {"link", 6, RegularFileRead::Read, "abcdef"},    {"file", 5, RegularFileRead::TooLarge, ""},
        {"folder", 6, RegularFileRead::NotRegular, ""},  {"fifo", 6, RegularFileRead::NotRegular, ""},
        {"missing", 6, RegularFileRead::NotRegular, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a refused read has to clear the output; old content left in
        // place would fail the comparison.
        std::string content = "stale";
        std::string reason;
        EXPECT_EQ(ReadRegularFile(root + "/" + c.name, c.limit, content, &reason), c.result);
        EXPECT_EQ(content, c.content);
        // A reason is given exactly when the read was refused.
        EXPECT_EQ(reason.empty(), c.result == RegularFileRead::Read);
    }
    std::filesystem::remove_all(root);
}

} // namespace
