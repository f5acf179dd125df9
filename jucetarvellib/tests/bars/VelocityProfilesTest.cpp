// The velocity-curve profile files: listing, saving under safe names only, deleting only user
// files, clamping and refusing bad point counts and malformed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BasicToolsTestSupport.h"
#include "rest/widgets/plinv1/VelocityProfiles.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

// The temporary tree starts with a factory folder that holds one valid profile and one file of
// another type. SetUp makes no User folder, so a test either lets the store create it or does so
// itself.
class VelocityProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A file stream does not create missing folders, so this has to come before the files are
        // written.
        fs::create_directories(Factory());
        // The unnamed stream is closed at the end of the statement, so the whole file is on disk
        // before a test reads it. The same holds for the other one-line writes below.
        std::ofstream(Factory() / "Soft.vel") << VelocityProfileStore::Serialize({{0.f, 0.f}, {1.f, 1.f}});
        // Not a profile: a scan that ignored the extension would list it and spoil the count of
        // two below.
        std::ofstream(Factory() / "notes.txt") << "x";
    }
    fs::path Factory() const { return folder.Path() / "resources" / "vel_profiles" / "Factory"; }
    fs::path User() const { return folder.Path() / "data" / "vel_profiles" / "User"; }
    VelocityProfileStore Store() const { return VelocityProfileStore(Factory().string(), User().string()); }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts through the whole temporary tree and not just User, so a file that landed in a
    // neighbouring folder is noticed as well.
    size_t FileCount() const
    {
        size_t n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }

    TestSupport::TempFolder folder{"qc-velprofiles"};
};

TEST_F(VelocityProfilesTest, SaveAsWritesSixDecimalsAndListsTheProfile)
{
    const VelocityProfileStore store = Store();
    ASSERT_TRUE(store.Save("Mine", {{0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}}));
    const std::string text = Read(User() / "Mine.vel");
    EXPECT_NE(text.find("<velocity-curve-point x=\"0.500000\" y=\"0.500000\"/>"), std::string::npos) << text;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    const auto profiles = store.Scan();
    ASSERT_EQ(profiles.size(), 2u);
    // Factory profiles come before user ones: by name alone, Mine would stand ahead of Soft.
    EXPECT_EQ(profiles[0].name, "Soft");
    EXPECT_FALSE(profiles[0].isUser);
    EXPECT_EQ(profiles[1].name, "Mine");
    EXPECT_TRUE(profiles[1].isUser);
    const auto loaded = store.Load("Mine", true, 8);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FLOAT_EQ((*loaded)[1].x, 0.5f);
}

TEST_F(VelocityProfilesTest, NamesThatLeaveTheUserFolderWriteNothing)
{
    const VelocityProfileStore store = Store();
    const size_t before = FileCount();
    // The last name is built with its length of 3, because the literal alone would end at the zero
    // byte and become the valid name "a".
    for (const std::string& name :
         std::vector<std::string>{"../x", "/x", "a/b", "a\\b", "", ".", "..", std::string("a\0b", 3)})
        EXPECT_FALSE(store.Save(name, {{0.f, 0.f}, {1.f, 1.f}})) << name;
    EXPECT_EQ(FileCount(), before);
    // This is where "../x" would end up if it were simply joined to the User folder.
    EXPECT_FALSE(fs::exists(folder.Path() / "data" / "vel_profiles" / "x.vel"));
}

TEST_F(VelocityProfilesTest, DeleteRemovesOnlyTheUserFile)
{
    const VelocityProfileStore store = Store();
    // The name is the same as that of the factory profile, so a file exists in both folders before
    // the delete.
    ASSERT_TRUE(store.Save("Soft", {{0.f, 0.f}, {1.f, 1.f}}));
    EXPECT_TRUE(store.Delete("Soft"));
    EXPECT_FALSE(fs::exists(User() / "Soft.vel"));
    EXPECT_TRUE(fs::exists(Factory() / "Soft.vel")) << "the factory profile of the same name stays";
    EXPECT_FALSE(store.Delete("Soft")) << "no user file left";
    // Joined to the User folder, this name would reach the factory file.
    EXPECT_FALSE(store.Delete("../Factory/Soft"));
    // A link in the User folder is not followed nor removed.
    fs::create_symlink(Factory() / "Soft.vel", User() / "Link.vel");
    EXPECT_FALSE(store.Delete("Link"));
    // The status is that of the link itself, so the check does not depend on its target, which is
    // checked next.
    EXPECT_TRUE(fs::exists(fs::symlink_status(User() / "Link.vel")));
    EXPECT_TRUE(fs::exists(Factory() / "Soft.vel"));
}

TEST_F(VelocityProfilesTest, LoadingClampsAndRefusesBadFiles)
{
    const VelocityProfileStore store = Store();
    // These files are written by hand and not through Save, so the folder has to be made first.
    fs::create_directories(User());
    std::ofstream(User() / "Wide.vel") << VelocityProfileStore::Serialize({{0.f, 0.f}, {1.5f, -0.2f}});
    const auto wide = store.Load("Wide", true, 8);
    ASSERT_TRUE(wide.has_value());
    EXPECT_FLOAT_EQ((*wide)[1].x, 1.f) << "the right edge";
    EXPECT_FLOAT_EQ((*wide)[1].y, 0.f) << "the bottom";

    std::ofstream(User() / "Three.vel") << VelocityProfileStore::Serialize({{0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}});
    // The last argument is the highest number of points allowed, and it is inclusive: three points
    // pass with 3 and fail with 2.
    EXPECT_TRUE(store.Load("Three", true, 3).has_value());
    EXPECT_FALSE(store.Load("Three", true, 2).has_value()) << "one point too many";
    std::ofstream(User() / "One.vel") << VelocityProfileStore::Serialize({{0.5f, 0.5f}});
    EXPECT_FALSE(store.Load("One", true, 8).has_value()) << "fewer than two points";
    // The element is never closed, so this is not well-formed XML, while the next two files are
    // well-formed with an unusable point.
    std::ofstream(User() / "Broken.vel") << "<rootnode><velocity-curve-point x=\"0\"";
    EXPECT_FALSE(store.Load("Broken", true, 8).has_value());
    std::ofstream(User() / "Words.vel") << "<rootnode><velocity-curve-point x=\"a\" y=\"0\"/>"
                                           "<velocity-curve-point x=\"1\" y=\"1\"/></rootnode>";
    EXPECT_FALSE(store.Load("Words", true, 8).has_value());
    // A missing coordinate makes the file invalid and is not read as 0.
    std::ofstream(User() / "NoY.vel") << "<rootnode><velocity-curve-point x=\"0\"/>"
                                         "<velocity-curve-point x=\"1\" y=\"1\"/></rootnode>";
    EXPECT_FALSE(store.Load("NoY", true, 8).has_value());
    EXPECT_FALSE(store.Load("Missing", true, 8).has_value());
    // Nested 100,000 deep: refused before JUCE's recursive parser could exhaust the stack.
    {
        // The inner block closes the stream, so the file is complete before it is loaded.
        std::ofstream deep(User() / "Deep.vel");
        for (int i = 0; i < 100000; ++i)
            deep << "<rootnode>";
    }
    EXPECT_FALSE(store.Load("Deep", true, 8).has_value());
}

} // namespace
