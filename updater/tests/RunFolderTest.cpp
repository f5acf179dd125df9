#include "UpdaterRunFolder.h"

#include "RunFolderMark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace Tarvel::Updater;
namespace fs = std::filesystem;

class RunFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "run-folder-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    // A folder as the console makes it, holding the program.
    fs::path MakeRunFolder(const std::string& name, mode_t mode)
    {
        const fs::path folder = base / name;
        fs::create_directory(folder);
        std::ofstream(folder / "quillet-updater") << "program";
        ::chmod(folder.c_str(), mode);
        return folder;
    }
    fs::path base;
};

// A folder made with the console's pattern and mode, holding the program; marked as the
// console marks the one it makes for a run when mark is set.
fs::path MakeConsoleLikeFolder(const fs::path& base, bool mark)
{
    std::string pattern = (base / "quillet-updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const fs::path folder = pattern;
    std::ofstream(folder / "quillet-updater") << "program";
    if (mark && !Tarvel::UpdateManager::WriteRunFolderMark(folder))
        return {};
    return folder;
}

TEST_F(RunFolderTest, ThePrivateCopysFolderIsFound)
{
    const fs::path folder = MakeConsoleLikeFolder(base, true);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(PrivateRunFolder(folder / "quillet-updater"), folder);
}

// A folder of the user's that looks like one the console makes, down to its mode, is not
// the updater's to remove; nor is a copy of a marked one.
TEST_F(RunFolderTest, ALookAlikeFolderIsNotTakenForIt)
{
    const fs::path own = MakeConsoleLikeFolder(base, false);
    const fs::path marked = MakeConsoleLikeFolder(base, true);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(marked.empty());
    const fs::path copy = base / "quillet-updater-copied";
    fs::copy(marked, copy);
    ::chmod(copy.c_str(), 0700);
    ASSERT_TRUE(fs::exists(copy / Tarvel::UpdateManager::kRunFolderMarkName));
    for (const fs::path& folder : {own, copy})
    {
        SCOPED_TRACE(folder.string());
        EXPECT_TRUE(PrivateRunFolder(folder / "quillet-updater").empty());
    }
}

TEST_F(RunFolderTest, NoOtherFolderIsTakenForIt)
{
    const fs::path shared = MakeRunFolder("quillet-updater-abcdef", 0755);
    const fs::path bin = MakeRunFolder("bin", 0700);
    const fs::path longer = MakeRunFolder("quillet-updater-abcdefg", 0700);
    fs::create_directory_symlink(MakeRunFolder("target", 0700), base / "quillet-updater-linked");
    for (const fs::path& folder : {shared, bin, longer, base / "quillet-updater-linked"})
    {
        SCOPED_TRACE(folder.string());
        EXPECT_TRUE(PrivateRunFolder(folder / "quillet-updater").empty());
    }
    EXPECT_TRUE(PrivateRunFolder("quillet-updater-abcdef/quillet-updater").empty()); // relative
}

} // namespace
