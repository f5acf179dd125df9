#include "Resources.h"

#include "BasicTools.h"
#include "CLog.h"
#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace
{

using Tarvel::Resources;

class ResourcesLogCapture : public TestSupport::LogCapture
{
public:
    // The message part of the only line logged, with its level.
    std::string Only(int level) const
    {
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty())
            return std::string();
        EXPECT_NE(lines[0].find(std::string("| ") + CLog::LevelName(level)), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("| description "), std::string::npos) << lines[0];
        const std::string marker = "| ";
        const size_t message = lines[0].find(marker, lines[0].find(CLog::LevelName(level))) + marker.size();
        return lines[0].substr(message, lines[0].size() - message - 1);
    }
};

// A temporary tree:  <root>/w/c/top/a/bin/program  with ProgramData at <root>/pd.
// The executable's folder is bin/, the folder above it a/, the working copy top/.
class ResourcesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CLog::GetInstance()->SetCategoryLevel("description", CLog::Debug); }

    void SetUp() override
    {
        root = m_temp.Path().string();
        top = root + "/w/c/top";
        bin = top + "/a/bin/";
        programData = root + "/pd";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(programData);
    }

    std::unique_ptr<Resources> Make(const std::string& programName = "program")
    {
        return Resources::CreateForTesting(bin + programName, programData + "/");
    }

    static void Touch(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }

    std::string root, top, bin, programData;

private:
    TestSupport::TempFolder m_temp{"resources"};
};

TEST_F(ResourcesTest, ConstructionAndSearchList)
{
    ResourcesLogCapture capture;
    auto resources = Make("program.bin");
    EXPECT_EQ(resources->GetProductName(), "program");
    EXPECT_EQ(resources->GetProgramDataFolder(), programData); // trailing separator removed
    EXPECT_TRUE(capture.Contains("[CONF] ProgramData Path : " + programData + "/"));
    EXPECT_TRUE(capture.Contains("[CONF] GetDyLibFullPath filename:" + bin + "program.bin"));
    EXPECT_TRUE(capture.Contains("[CONF] productname:program"));
    EXPECT_FALSE(capture.Contains("not found"));

    const std::vector<std::string> expected = {
        bin,
        bin + "resources/",
        top + "/a/resources/",
        top + "/a/",
        top + "/data/resources/",
        programData + "/Tarvel/program/",
        programData + "/Tarvel/program/resources/",
    };
    EXPECT_EQ(resources->GetSearchList(), expected);
    EXPECT_TRUE(capture.Contains("| [CONF] Get Current Binary Folder absolute path:" + bin + "\n"));
    EXPECT_TRUE(capture.Contains("| [CONF] Get Working copy resources folder:" + top + "/data/resources/\n"));
    EXPECT_TRUE(
        capture.Contains("| [CONF] Get Program Data Product Absolute path:" + programData + "/Tarvel/program/\n"));

    // Computed once.
    resources->EnsureInitialised();
    EXPECT_EQ(resources->GetSearchList().size(), expected.size());
}

TEST_F(ResourcesTest, MissingInputsAreLogged)
{
    ResourcesLogCapture capture;
    auto resources = Resources::CreateForTesting("", "", false);
    EXPECT_TRUE(capture.Contains(CLog::Error, "[CONF] ProgramData not found - Path : \n"));
    EXPECT_TRUE(capture.Contains(CLog::Notice, "[CONF] DyLibFullPath not found - Path : \n"));
    EXPECT_EQ(resources->GetProductName(), "");
}

TEST_F(ResourcesTest, SorvanelThreeUsesTheFoldersOfFour)
{
    auto resources = Make("Sorvanel 3.exe");
    EXPECT_EQ(resources->GetProductName(), "Sorvanel 4");
    const auto list = resources->GetSearchList();
    EXPECT_NE(std::find(list.begin(), list.end(), programData + "/Tarvel/Sorvanel 4/"), list.end());
}

TEST_F(ResourcesTest, ConsoleAndAgentShareTheProductFolders)
{
    for (const char* program : {"quillet-console", "quillet-console-agent"})
    {
        auto resources = Make(program);
        EXPECT_EQ(resources->GetProductName(), "Quillet Console") << program;
        const auto list = resources->GetSearchList();
        EXPECT_NE(std::find(list.begin(), list.end(), programData + "/Tarvel/Quillet Console/resources/"), list.end())
            << program;
    }
    EXPECT_EQ(Make("quillet-updater")->GetProductName(), "quillet-updater");
}

TEST_F(ResourcesTest, FindFileFollowsTheSearchOrder)
{
    auto resources = Make();
    const auto list = resources->GetSearchList();
    const std::string first = root + "/first/";
    std::filesystem::create_directories(first);

    // Put the file in every folder, then remove it from the front one by one.
    for (const auto& folder : list)
        Touch(folder + "sub/file.xml");
    Touch(first + "sub/file.xml");

    std::string found;
    {
        ResourcesLogCapture capture;
        ASSERT_TRUE(resources->FindFile("sub/file.xml", found, true, first, list));
        EXPECT_EQ(found, first);
        EXPECT_EQ(capture.Only(CLog::Info), "[CONF] File found on " + first + "sub/file.xml");
    }
    std::filesystem::remove(first + "sub/file.xml");
    for (const auto& folder : list)
    {
        ResourcesLogCapture capture;
        ASSERT_TRUE(resources->FindFile("sub\\file.xml", found, true, first, list)) << folder;
        EXPECT_EQ(found, folder);
        EXPECT_EQ(capture.Only(CLog::Info), "[CONF] File found on " + folder + "sub/file.xml");
        std::filesystem::remove(folder + "sub/file.xml");
    }

    // A miss lists every folder of the list tried, not the first folder; found is kept.
    std::string expected = "[CONF] File not found on ";
    for (const auto& folder : list)
        expected += folder + "sub/file.xml\n";
    found = "kept";
    for (bool warn : {true, false})
    {
        ResourcesLogCapture capture;
        EXPECT_FALSE(resources->FindFile("sub/file.xml", found, warn, first, list));
        EXPECT_EQ(found, "kept");
        EXPECT_EQ(capture.Only(warn ? CLog::Warning : CLog::Info), expected);
    }
}

TEST_F(ResourcesTest, AbsoluteNames)
{
    auto resources = Make();
    const auto list = resources->GetSearchList();
    const std::string file = root + "/absolute.txt";
    Touch(file);
    std::string found = "kept";
    {
        ResourcesLogCapture capture;
        EXPECT_TRUE(resources->FindFile(file, found, true, bin, list));
        EXPECT_EQ(found, "");
        EXPECT_TRUE(capture.lines.empty());
    }
    for (const std::string& missing : {root + "/missing.txt", std::string("C:\\missing.txt")})
    {
        for (bool warn : {true, false})
        {
            ResourcesLogCapture capture;
            found = "kept";
            EXPECT_FALSE(resources->FindFile(missing, found, warn, bin, list));
            EXPECT_EQ(found, "");
            EXPECT_EQ(capture.Only(warn ? CLog::Warning : CLog::Info), "[CONF] File not found: " + missing);
        }
    }
}

TEST_F(ResourcesTest, NeverFindsFilesInTheCurrentFolder)
{
    auto resources = Make();
    const std::string elsewhere = root + "/cwd";
    Touch(elsewhere + "/log.conf");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);

    std::string found;
    // No resources folder: the empty first folder is not the current folder.
    EXPECT_FALSE(resources->FindFile("log.conf", found, true, true));
    // A relative folder in the list is skipped as well.
    EXPECT_FALSE(resources->FindFile("log.conf", found, true, "./", {"", "./", "."}, true));
    std::filesystem::current_path(previous);

    Touch(bin + "log.conf");
    EXPECT_TRUE(resources->FindFile("log.conf", found, true, true));
    EXPECT_EQ(found, bin);
}

TEST_F(ResourcesTest, QuietLogsNothing)
{
    auto resources = Make();
    resources->EnsureInitialised();
    Touch(bin + "here.txt");
    ResourcesLogCapture capture;
    std::string found;
    EXPECT_TRUE(resources->FindFile("here.txt", found, true, true));
    EXPECT_FALSE(resources->FindFile("absent.txt", found, true, true));
    EXPECT_FALSE(resources->FindFile(root + "/absent.txt", found, true, true));
    EXPECT_TRUE(capture.lines.empty());
}

TEST_F(ResourcesTest, AddNewResourcesPathAndResourcesFolder)
{
    auto resources = Make();
    {
        ResourcesLogCapture capture;
        EXPECT_EQ(resources->GetResourcesFolder(), "");
        EXPECT_EQ(capture.Only(CLog::Error), "Resources Folder not yet defined");
    }

    const auto initial = resources->GetSearchList();
    const std::string added = root + "/added";
    {
        ResourcesLogCapture capture;
        resources->AddNewResourcesPath(added);
        EXPECT_EQ(capture.Only(CLog::Info), "AddNewResourcesPath : " + added);
    }
    EXPECT_EQ(resources->GetResourcesFolder(), added + "/");
    auto list = resources->GetSearchList();
    ASSERT_EQ(list.size(), initial.size() + 1);
    EXPECT_EQ(list.front(), added + "/");

    // An existing entry moves to the front and is held once; "\\" ends count too.
    resources->AddNewResourcesPath(initial[3]);
    resources->AddNewResourcesPath(added + "\\");
    list = resources->GetSearchList();
    ASSERT_EQ(list.size(), initial.size() + 1);
    EXPECT_EQ(list[0], added + "/");
    EXPECT_EQ(list[1], initial[3]);
    EXPECT_EQ(std::count(list.begin(), list.end(), initial[3]), 1);

    resources->AddNewResourcesPath("");
    EXPECT_EQ(resources->GetSearchList(), list);
    EXPECT_EQ(resources->GetResourcesFolder(), added + "/");

    // SetResourcesFolder leaves the list alone.
    resources->SetResourcesFolder(root + "/other");
    EXPECT_EQ(resources->GetResourcesFolder(), root + "/other/");
    resources->SetResourcesFolder(root + "/third/");
    EXPECT_EQ(resources->GetResourcesFolder(), root + "/third/");
    EXPECT_EQ(resources->GetSearchList(), list);

    // The resources folder is tried before the list.
    Touch(root + "/third/x.txt");
    Touch(bin + "x.txt");
    std::string found;
    EXPECT_TRUE(resources->FindFile("x.txt", found));
    EXPECT_EQ(found, root + "/third/");
}

TEST_F(ResourcesTest, SharedFolder)
{
    auto resources = Make();
    try
    {
        resources->GetSharedFolder();
        FAIL() << "no Shared folder yet";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "ERROR : unable to find Shared folder");
    }
    std::filesystem::create_directories(programData + "/Tarvel/Shared");
    EXPECT_EQ(resources->GetSharedFolder(), programData + "/Tarvel/Shared/");
    std::filesystem::create_directories(top + "/data/Shared");
    EXPECT_EQ(resources->GetSharedFolder(), top + "/data/Shared/");
    EXPECT_EQ(resources->GetPacksImagesFolder(), top + "/data/Shared/images/Quillet/packs");
}

TEST_F(ResourcesTest, SharedLibraryOrder)
{
    auto resources = Make();
    const std::string name = "libusb";
    EXPECT_EQ(Resources::SharedLibraryFileName("libusb"), "libusb.so");
    EXPECT_EQ(Resources::SharedLibraryFileName("sndfile"), "libsndfile.so");

    // A copy in the current folder is never used.
    const std::string cwd = root + "/cwd";
    Touch(cwd + "/libusb.so");
    Touch(cwd + "/x64/libusb.so");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd);
    try
    {
        resources->GetSharedLibraryFolder(name);
        ADD_FAILURE() << "found a library in the current folder";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "ERROR : unable to find libusb folder");
    }
    std::filesystem::current_path(previous);

    // Candidates from the last to the first: each new one wins.
    const std::string resourcesFolder = root + "/r1/r2/res/";
    const std::string candidates[] = {
        programData + "/Tarvel/Shared/x64", resourcesFolder + "../../Shared/x64",
        top + "/../../Shared/x64",          top + "/Shared/x64",
        top + "/data/Shared/x64", // without a resources folder
    };
    for (const auto& folder : candidates)
    {
        Touch(folder + "/libusb.so");
        EXPECT_EQ(resources->GetSharedLibraryFolder(name), folder);
        if (&folder == &candidates[0])
        {
            resources->SetResourcesFolder(resourcesFolder);
            EXPECT_EQ(resources->GetSharedLibraryFolder(name), folder); // still the only one
        }
        if (&folder == &candidates[3])
            resources->SetResourcesFolder("");
    }
    EXPECT_EQ(resources->GetSharedLibraryPath(name), top + "/data/Shared/x64/libusb.so");

    // With a resources folder set, its ../Shared comes first and the working copy's data/Shared is not looked at.
    resources->SetResourcesFolder(resourcesFolder);
    EXPECT_EQ(resources->GetSharedLibraryFolder(name), top + "/Shared/x64");
    Touch(root + "/r1/r2/Shared/x64/libusb.so");
    EXPECT_EQ(resources->GetSharedLibraryPath(name), resourcesFolder + "../Shared/x64/libusb.so");
}

TEST(ResourcesNames, IsDataFolderPath)
{
    struct Case
    {
        const char* path;
        bool isData;
        const char* out;
    };
    const Case cases[] = {
        {"/work/data/gui.xml", true, "/work"},
        {"C:\\work\\data\\gui.xml", true, "C:/work"},
        {"/work/database/gui.xml", false, "/work/database"},
        {"/work/data/sub/gui.xml", false, "/work/data/sub"},
        {"data/gui.xml", true, ""},
        {"gui.xml", false, ""},
    };
    for (const auto& c : cases)
    {
        std::string out = "unset";
        EXPECT_EQ(Tarvel::IsDataFolderPath(c.path, out), c.isData) << c.path;
        EXPECT_EQ(out, c.out) << c.path;
    }
}

TEST(ResourcesNames, TestPrograms)
{
    struct Case
    {
        const char* program;
        bool framework;
        bool wrapper;
    };
    const Case cases[] = {
        {"/x/jucetarvellibtests.exe", true, false}, {"/x/libjucetarvellibtests.so", true, false},
        {"/x/jucetarvellib_tests", true, false},    {"/x/wrapperlibtests", false, true},
        {"/x/libwrapperlibtests", false, true},     {"/x/wrapperlib_tests", false, true},
        {"/x/quillet-console", false, false},       {"/x/jucetarvellibtests2", false, false},
    };
    for (const auto& c : cases)
    {
        auto resources = Resources::CreateForTesting(c.program, "/pd");
        EXPECT_EQ(resources->IsFrameworkTestProgram(), c.framework) << c.program;
        EXPECT_EQ(resources->IsWrapperTestProgram(), c.wrapper) << c.program;
    }
}

TEST(ResourcesSingleton, UsesTheRealProgram)
{
    Resources* resources = Resources::GetInstance();
    EXPECT_EQ(resources->GetProductName(), "basictools_tests");
    std::string programData;
    ASSERT_TRUE(GetKnownFolderPath(KnownFolder::ProgramData, programData));
    EXPECT_EQ(resources->GetProgramDataFolder(), programData);
    EXPECT_EQ(resources->GetSearchList().front(), GetParentFolder(GetModuleFilePath()) + "/");
}

} // namespace
