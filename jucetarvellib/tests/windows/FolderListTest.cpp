#include "core/dialogs/FolderChooserBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Tarvel::JuceTarvelLib::ListFolder;

constexpr uid_t kNobody = 65534;

// Lists the folder as a user who may not read it: as nobody where the test runs as root (who
// may read everything), else as the test's own user once the folder's mode says no. What the
// lister told (the entries' count, then why the folder was not read) comes back on a pipe.
std::string ListAsAStranger(const fs::path& folder)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipe[0]);
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        std::string unread;
        const auto entries = ListFolder(folder, "*.ql4p", &unread);
        const std::string told = std::to_string(entries.size()) + ":" + unread;
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], told.data(), told.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string told;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? told : "the lister failed";
}

// A folder the user may not list says why; an empty folder and one with a preset say nothing.
TEST(FolderList, AFolderThatCannotBeReadIsNotTakenForAnEmptyOne)
{
    const fs::path root = fs::temp_directory_path() / ("qc-folder-list-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "empty");
    fs::create_directories(root / "closed");
    fs::create_directories(root / "full");
    std::ofstream(root / "closed" / "kept.ql4p") << "x";
    std::ofstream(root / "full" / "gig.ql4p") << "x";
    // The stranger may walk into the test's folder, not list the closed one.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(root / "empty", fs::perms::all);
    fs::permissions(root / "full", fs::perms::all);
    fs::permissions(root / "closed", fs::perms::none);

    EXPECT_EQ(ListAsAStranger(root / "closed"), "0:Permission denied");
    EXPECT_EQ(ListAsAStranger(root / "empty"), "0:");
    EXPECT_EQ(ListAsAStranger(root / "full"), "1:");

    fs::permissions(root / "closed", fs::perms::owner_all);
    fs::remove_all(root);
}

} // namespace
