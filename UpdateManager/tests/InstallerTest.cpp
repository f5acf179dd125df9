#include "Installer.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::ReadFile;
using UpdateTest::WriteFile;

Installer SoftInstaller(const std::string& url, uint32_t mask, bool silent)
{
    Installer installer;
    installer.mKey = ProductKey{"QC", "soft"};
    installer.mUrl = url;
    installer.mFormatMask = mask;
    installer.mSilent = silent;
    return installer;
}

TEST(PatchRule, DecidesBetweenAFullRunAndAComponentInstall)
{
    struct Component
    {
        const char* name;
        const char* hash;
        const char* installedHash;
    };
    const struct
    {
        const char* label;
        const char* type;
        const char* url;
        uint32_t mask;
        bool silent;
        std::vector<Component> components;
        bool patch;
    } cases[] = {
        {"firmware never", "firmware", "https://h/a.zip", 47, true, {{"x_vst3.", "h", ""}}, false},
        {"no components", "soft", "https://h/a.zip", 47, true, {}, false},
        {"mask 47", "soft", "https://h/a.exe", 47, false, {{"p_vst3.", "h", ""}, {"p_au.", "h", ""}}, true},
        {"zip", "soft", "https://h/a.zip", 63, false, {{"p", "h", ""}}, true},
        {"force, not silent", "soft", "https://h/a.exe", 63, false, {{"p", "force", ""}}, false},
        {"force, silent", "soft", "https://h/a.exe", 63, true, {{"p", "force", ""}}, true},
        {"silent, one installed", "soft", "https://h/a.exe", 63, true, {{"p", "h", ""}, {"q", "i", "i"}}, true},
        {"silent, all needed", "soft", "https://h/a.exe", 63, true, {{"p", "h", ""}, {"q", "i", ""}}, false},
        {"silent, unused hash", "soft", "https://h/a.exe", 63, true, {{"p", "unused", ""}}, true},
    };
    for (const auto& c : cases)
    {
        Installer installer = SoftInstaller(c.url, c.mask, c.silent);
        installer.mKey.type = c.type;
        for (const auto& component : c.components)
            installer.AddComponent("https://h/c", "m", "/tmp/c", component.installedHash, component.hash, 0, false, "k",
                                   component.name, "1.0");
        EXPECT_EQ(installer.IsPatchInstall(), c.patch) << c.label;
    }
}

TEST(PatchRule, ComponentClassification)
{
    Installer installer = SoftInstaller("https://h/a.exe", 47, false);
    installer.mSkipHashes = {"shared"};
    installer.AddComponent("https://h/1", "m", "/d/1", "", "h1", 0, false, "k", "Plug_vst3.zip", "1");
    installer.AddComponent("https://h/2", "m", "/d/2", "", "h2", 0, false, "k", "Plug_vst2.zip", "1");
    installer.AddComponent("https://h/3", "m", "/d/3", "h3", "h3", 0, false, "k", "Plug", "1");
    installer.AddComponent("https://h/4", "m", "/d/4", "", "", 0, false, "k", "Plug", "1");
    installer.AddComponent("https://h/5", "m", "/d/5", "", "shared", 0, false, "k", "Plug", "1");
    installer.AddComponent("", "m", "/d/6", "", "h6", 0, false, "k", "Plug", "1");
    const int32_t expected[] = {1, 2, 1, 1, 1, 0};
    ASSERT_EQ(installer.mComponents.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(installer.mComponents[i].state, expected[i]) << i;
}

class ComputeStatusTest : public ::testing::Test
{
protected:
    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    Installer installer;

    void SetUp() override
    {
        installer.mKey = ProductKey{"QC", "soft"};
        installer.mUrl = "https://h/setup.exe";
        installer.mFormatMask = Installer::kAllFormats;
        installer.mInstallerPath = folder / "setup.exe";
    }
    void WriteConfirm(const std::string& size)
    {
        WriteFile(ConfirmPath(installer.mInstallerPath),
                  "{\"size\": \"" + size + "\", \"checksum\": \"x\", \"extension\": \".exe\"}");
    }
};

TEST_F(ComputeStatusTest, VersionsDecideFirst)
{
    const struct
    {
        int32_t before;
        const char* local;
        const char* latest;
        int32_t after;
    } cases[] = {
        {StatusUnknown, "1.2.0", "1.2", StatusUpToDate},
        {StatusUnknown, "1.2", "abc", StatusUnknown},
        {StatusUnknown, "1.1", "1.2", StatusUpdateNeeded},
        {StatusUnknown, "not_installed", "1.2", StatusUpdateNeeded},
        {StatusInstallComplete, "1.1", "1.2", StatusUpToDate},
        {StatusDownloadInProgress, "1.1", "1.2", StatusDownloadInProgress},
        {StatusInstallError, "1.1", "1.2", StatusInstallError},
        // The install thread owns these: a recomputation must not take the product from it.
        {StatusInstallerStart, "1.1", "1.2", StatusInstallerStart},
        {StatusInstallInProgress, "1.1", "1.2", StatusInstallInProgress},
        {StatusUninstallerStart, "1.1", "1.2", StatusUninstallerStart},
        {StatusUninstallInProgress, "1.1", "1.2", StatusUninstallInProgress},
    };
    for (const auto& c : cases)
    {
        installer.SetState(c.before);
        installer.ComputeStatus(c.local, c.latest);
        EXPECT_EQ(installer.GetState(), c.after) << c.before << " " << c.local << " " << c.latest;
    }
    EXPECT_TRUE(log.Contains("Installer computing status unknown localVersion:1.2.0 latestVersion:1.2"));
}

TEST_F(ComputeStatusTest, DownloadedFileAndItsConfirmation)
{
    WriteFile(installer.mInstallerPath, std::string(5000, 'x'));
    WriteConfirm("5000");
    installer.SetState(StatusUnknown);
    installer.Init(installer.mKey, installer.mUrl, "", installer.mInstallerPath, "", "1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusInstallerAvailable);
    EXPECT_TRUE(installer.mInitialised);

    WriteConfirm("4999");
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusDownloadPaused);
    EXPECT_EQ(installer.mBytesPresent, 5000);
    EXPECT_FALSE(std::filesystem::exists(ConfirmPath(installer.mInstallerPath))); // deleted
    EXPECT_TRUE(
        log.Contains("Download computing status download paused download_has_paused:1 download_has_complete:0"));

    // Without a confirmation an interrupted download stays interrupted.
    installer.SetState(StatusDownloadInterrupted);
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusDownloadInterrupted);

    // An empty file's size never validates; garbage is deleted and logged.
    WriteFile(installer.mInstallerPath, "");
    WriteConfirm("0");
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusDownloadInterrupted);
    WriteFile(installer.mInstallerPath, "abc");
    WriteFile(ConfirmPath(installer.mInstallerPath), "{not json");
    installer.SetState(StatusUnknown);
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusDownloadPaused);
    EXPECT_FALSE(std::filesystem::exists(ConfirmPath(installer.mInstallerPath)));
    EXPECT_TRUE(log.Contains("Error reading confirm file " + ConfirmPath(installer.mInstallerPath).string() + "("));

    std::filesystem::remove(installer.mInstallerPath);
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusUpdateNeeded);
    EXPECT_EQ(installer.mBytesPresent, 0);
}

TEST_F(ComputeStatusTest, PatchInstallConfirmsComponentByComponent)
{
    installer.mUrl = "https://h/bundle.zip"; // a zip is always installed component-wise
    installer.AddComponent("https://h/a.bin", "m", folder / "a.bin", "", "ha", 0, false, "k", "a", "1");
    installer.AddComponent("https://h/b.bin", "m", folder / "b.bin", "", "hb", 0, false, "k", "b", "1");
    WriteFile(folder / "a.bin", std::string(100, 'a'));
    WriteConfirmFile(installer, "", "", folder / "a.bin");
    WriteFile(folder / "b.bin", std::string(50, 'b'));
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusDownloadPaused); // b is not confirmed
    EXPECT_EQ(installer.mBytesPresent, 150);

    WriteConfirmFile(installer, "", "", folder / "b.bin");
    installer.ComputeStatus("1.0", "2.0");
    EXPECT_EQ(installer.GetState(), StatusInstallerAvailable);
    EXPECT_EQ(installer.mComponents[0].state, StatusInstallerAvailable);
    EXPECT_EQ(installer.mComponents[1].state, StatusInstallerAvailable);
}

TEST(ConfirmFile, WritesTheIndentedFormAndReadsItBack)
{
    UpdateTest::TempFolder folder;
    Installer installer;
    installer.mInstallerPath = folder / "Setup.exe";
    WriteFile(installer.mInstallerPath, "hello");

    WriteConfirmFile(installer, "", "", "");
    EXPECT_EQ(ConfirmPath(installer.mInstallerPath), folder / "Setup.exe.confirm");
    EXPECT_EQ(ReadFile(folder / "Setup.exe.confirm"), "{\n"
                                                      "    \"size\": \"5\",\n"
                                                      "    \"checksum\": \"5d41402abc4b2a76b9719d911017c592\",\n"
                                                      "    \"extension\": \".exe\"\n"
                                                      "}\n");
    EXPECT_TRUE(ReadConfirmFile(installer.mInstallerPath, ConfirmPath(installer.mInstallerPath)));
    EXPECT_EQ(GetPayloadExtension(installer.mInstallerPath), ".exe");

    // The extension the downloader found wins over the file's own name.
    WriteConfirmFile(installer, "given", ".msi", "");
    EXPECT_EQ(GetPayloadExtension(installer.mInstallerPath), ".msi");
    EXPECT_NE(ReadFile(folder / "Setup.exe.confirm").find("\"checksum\": \"given\""), std::string::npos);

    // A file that does not exist is recorded with size 0, and that never validates.
    WriteConfirmFile(installer, "", "", folder / "missing.bin");
    EXPECT_NE(ReadFile(folder / "missing.bin.confirm").find("\"size\": \"0\""), std::string::npos);
    EXPECT_FALSE(ReadConfirmFile(folder / "missing.bin", folder / "missing.bin.confirm"));
    EXPECT_EQ(GetPayloadExtension(folder / "other.tar.gz"), ".gz");

    // A confirmation that cannot be written is the caller's error.
    EXPECT_THROW(WriteConfirmFile(installer, "", "", folder / "no-such-folder" / "x.bin"), std::exception);
}

TEST(ConfirmFile, RememberedCheckSeesEveryChangeOfEitherFile)
{
    UpdateTest::TempFolder folder;
    Installer installer;
    installer.mInstallerPath = folder / "Setup.exe";
    const std::filesystem::path& file = installer.mInstallerPath;
    const std::filesystem::path confirmation = ConfirmPath(file);
    WriteFile(file, std::string(300, 'x'));
    WriteConfirmFile(installer, "", "", "");

    // Files this fresh may be rewritten without their times moving: read every time.
    ConfirmMemo memo;
    EXPECT_TRUE(ReadConfirmFile(file, confirmation, memo));
    EXPECT_FALSE(memo.held);

    // Settled (no span asked here): remembered, and answered from the memo while both stay.
    EXPECT_TRUE(ReadConfirmFile(file, confirmation, memo, 0));
    EXPECT_TRUE(memo.held);
    EXPECT_TRUE(ReadConfirmFile(file, confirmation, memo, 0));

    // A confirmation written anew for another size is read, and fails.
    WriteFile(folder / "other.bin", std::string(299, 'y'));
    WriteConfirmFile(installer, "", "", folder / "other.bin");
    std::filesystem::rename(ConfirmPath(folder / "other.bin"), confirmation);
    EXPECT_FALSE(ReadConfirmFile(file, confirmation, memo, 0));
    EXPECT_FALSE(memo.held);
    EXPECT_FALSE(std::filesystem::exists(confirmation));

    // The file growing after a remembered check is seen as well.
    WriteConfirmFile(installer, "", "", "");
    EXPECT_TRUE(ReadConfirmFile(file, confirmation, memo, 0));
    EXPECT_TRUE(memo.held);
    WriteFile(file, std::string(301, 'x'));
    EXPECT_FALSE(ReadConfirmFile(file, confirmation, memo, 0));
    EXPECT_FALSE(std::filesystem::exists(confirmation));
}

} // namespace
