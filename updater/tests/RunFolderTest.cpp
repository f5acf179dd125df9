#include "UpdaterRunFolder.h"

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

TEST_F(RunFolderTest, ThePrivateCopysFolderIsFound)
{
    std::string pattern = (base / "quillet-updater-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "quillet-updater") << "program";
    EXPECT_EQ(PrivateRunFolder(folder / "quillet-updater"), folder);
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
