// The folder listing behind the sample lists: the accepted files of a folder, as full paths in
// byte order, held against the same listing made with std::filesystem's directory iterator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rest/SampleBrowser/SampleFolders.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

// What the listing must give: every entry the directory iterator finds that is a regular file
// (a link counting as its target) with an accepted lower-cased extension, sorted.
std::vector<std::string> Reference(const fs::path& folder, const std::vector<std::string>& extensions)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        if (std::find(extensions.begin(), extensions.end(), SampleFolders::LowerExtension(entry.path())) !=
            extensions.end())
            names.push_back(SampleFolders::SlashPath(entry.path()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SampleFoldersTest : public testing::Test
{
protected:
    void TearDown() override { fs::remove_all(root); }
    void Touch(const std::string& name) { std::ofstream(root / name) << "x"; }

    fs::path root = fs::temp_directory_path() / ("samplefolders-" + std::to_string(::getpid()));
};

TEST_F(SampleFoldersTest, AcceptedFilesAreThoseOfTheDirectoryIteratorInByteOrder)
{
    fs::create_directories(root / "folder.wav");
    for (const char* name : {"b.wav", "A.WAV", "c.aif", "a.b.Wav", ".wav", "..wav", "noext", "dot.", "z.wav.txt",
                             "back\\slash.wav", "Zeta.aiff", "\xc3\xa9t\xc3\xa9.wav"})
        Touch(name);
    fs::create_symlink(root / "b.wav", root / "link.wav");
    fs::create_symlink(root / "folder.wav", root / "dirlink.wav");
    fs::create_symlink(root / "missing.wav", root / "broken.wav");

    const std::vector<std::vector<std::string>> filters{{".wav"}, {".wav", ".aif", ".aiff"}, {""}, {"."}, {}};
    for (const std::vector<std::string>& extensions : filters)
        EXPECT_EQ(SampleFolders::ListAcceptedFiles(root, extensions), Reference(root, extensions))
            << extensions.size() << " extensions";
    // The folder written with a trailing separator gives the same paths.
    EXPECT_EQ(SampleFolders::ListAcceptedFiles(root.string() + "/", {".wav"}),
              Reference(root.string() + "/", {".wav"}));
    EXPECT_EQ(SampleFolders::ListAcceptedFiles(root, {".wav"}).front(), SampleFolders::SlashPath(root / "..wav"));
}

TEST_F(SampleFoldersTest, AFolderThatCannotBeListedThrows)
{
    EXPECT_THROW(SampleFolders::ListAcceptedFiles(root / "none", {".wav"}), fs::filesystem_error);
    fs::create_directories(root);
    Touch("file.wav");
    EXPECT_THROW(SampleFolders::ListAcceptedFiles(root / "file.wav", {".wav"}), fs::filesystem_error);
}

} // namespace
