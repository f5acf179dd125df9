#include "AutoUpdater.h"
#include "InstallThread.h"
#include "Installer.h"

#include "UpdateTestSupport.h"

#include <Poco/Checksum.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::ReadFile;
using UpdateTest::WriteFile;

// A stored zip archive written byte by byte, so that entries no archiver would write (names
// leaving the folder, links) can be made.
std::string MakeZip(const std::vector<std::tuple<std::string, std::string, uint32_t>>& entries)
{
    auto le16 = [](std::string& out, uint32_t v) {
        out.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)});
    };
    auto le32 = [&](std::string& out, uint32_t v) {
        le16(out, v & 0xFFFF);
        le16(out, v >> 16);
    };
    std::string body;
    std::string directory;
    for (const auto& [name, data, mode] : entries)
    {
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(data);
        const auto offset = static_cast<uint32_t>(body.size());
        le32(body, 0x04034b50);
        le16(body, 10);
        le16(body, 0);
        le16(body, 0);
        le16(body, 0);
        le16(body, 0x21);
        le32(body, crc.checksum());
        le32(body, static_cast<uint32_t>(data.size()));
        le32(body, static_cast<uint32_t>(data.size()));
        le16(body, static_cast<uint32_t>(name.size()));
        le16(body, 0);
        body += name + data;
        le32(directory, 0x02014b50);
        le16(directory, 0x031E);
        le16(directory, 10);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0x21);
        le32(directory, crc.checksum());
        le32(directory, static_cast<uint32_t>(data.size()));
        le32(directory, static_cast<uint32_t>(data.size()));
        le16(directory, static_cast<uint32_t>(name.size()));
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, mode << 16);
        le32(directory, offset);
        directory += name;
    }
    std::string out = body + directory;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<uint32_t>(entries.size()));
    le16(out, static_cast<uint32_t>(entries.size()));
    le32(out, static_cast<uint32_t>(directory.size()));
    le32(out, static_cast<uint32_t>(body.size()));
    le16(out, 0);
    return out;
}

// Installers are scripts that append their arguments to a log, one run per block, and fail
// with code 1 as often as the "failures" file says.
class InstallThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        thread = InstallThread::Acquire();
        script = folder / "setup bin";
        WriteFile(script, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                              (folder / "argv").string() + "\"\necho -- >> \"" + (folder / "argv").string() +
                              "\"\nf=\"" + (folder / "failures").string() +
                              "\"\nif [ -s \"$f\" ]; then n=$(cat \"$f\"); echo $((n-1)) > \"$f\"; [ \"$n\" -gt 0 ] && "
                              "exit 1; fi\nexit 0\n");
        ::chmod(script.c_str(), 0600); // made executable only once checked
        installer.mInstallerPath = script;
        installer.mSha256 = FileSha256(script);
        installer.mSilent = true;
    }

    // Hands the record over as the update manager does and waits for the thread's verdict.
    int Run(Installer& record)
    {
        record.SetState(StatusInstallInProgress);
        EXPECT_TRUE(thread->Push(&record));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (record.GetState() == StatusInstallInProgress && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return record.GetState();
    }

    std::string Runs() { return std::filesystem::exists(folder / "argv") ? ReadFile(folder / "argv") : std::string(); }

    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    std::shared_ptr<InstallThread> thread;
    std::filesystem::path script;
    Installer installer;
};

TEST_F(InstallThreadTest, RunsTheExactVectorWithTheExtraArgumentOnce)
{
    installer.SetExtraArgument("--lang=fr");
    ASSERT_EQ(Run(installer), StatusInstallComplete) << log.All();
    ASSERT_EQ(Run(installer), StatusInstallComplete);
    const std::string path = script.string();
    EXPECT_EQ(Runs(), path + "\n/VERYSILENT\n/NORESTART\n--lang=fr\n--\n" + path + "\n/VERYSILENT\n/NORESTART\n--\n");
    EXPECT_TRUE(log.Contains("Install ok for installer " + path));
    EXPECT_TRUE(std::filesystem::status(script).permissions() ==
                (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                 std::filesystem::perms::owner_exec));
}

TEST_F(InstallThreadTest, ASilentFailureIsRetriedInteractivelyOnce)
{
    WriteFile(folder / "failures", "1\n");
    EXPECT_EQ(Run(installer), StatusInstallComplete);
    EXPECT_TRUE(
        log.Contains("Install firstly failed with silent install then succeed for installer " + script.string()));
    EXPECT_EQ(Runs(), script.string() + "\n/VERYSILENT\n/NORESTART\n--\n" + script.string() + "\n--\n");

    WriteFile(folder / "failures", "2\n");
    EXPECT_EQ(Run(installer), StatusInstallError);
    EXPECT_NE(installer.GetErrorText().find("\nInstall failed " + script.string()), std::string::npos);
}

TEST_F(InstallThreadTest, NothingRunsWithoutAMatchingSha256)
{
    for (const std::string& sha256 : {std::string(), std::string(64, '0')})
    {
        installer.mSha256 = sha256;
        EXPECT_EQ(Run(installer), StatusInstallError);
        EXPECT_EQ(installer.GetErrorText(), "Checksum failed " + script.string() + "\n");
    }
    EXPECT_EQ(Runs(), "");
    EXPECT_FALSE((std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec) !=
                 std::filesystem::perms::none);
}

TEST_F(InstallThreadTest, ArchivesFillOnlyTheirFolder)
{
    struct Case
    {
        const char* what;
        std::vector<std::tuple<std::string, std::string, uint32_t>> entries;
        int state;
    };
    const Case cases[] = {
        {"plain", {{"data/a.txt", "A", 0100644}, {"b.txt", "B", 0100644}}, StatusInstallComplete},
        {"parent", {{"ok.txt", "A", 0100644}, {"../evil.txt", "E", 0100644}}, StatusError},
        {"absolute", {{"/tmp/evil.txt", "E", 0100644}}, StatusError},
        {"link", {{"link", "/etc/passwd", 0120777}}, StatusInstallComplete}, // written as a file
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::filesystem::path target = folder / c.what / "unpacked";
        const std::filesystem::path zip = folder / c.what / "payload.zip";
        WriteFile(zip, MakeZip(c.entries));
        Installer record;
        record.mInstallerPath = zip;
        record.mSha256 = FileSha256(zip);
        record.mUnzipFolder = target.string();
        EXPECT_EQ(Run(record), c.state) << log.All();
        EXPECT_EQ(std::filesystem::exists(target / "ok.txt"), false);
        EXPECT_FALSE(std::filesystem::exists(folder / c.what / "evil.txt"));
        EXPECT_FALSE(std::filesystem::is_symlink(target / "link"));
        if (c.state == StatusInstallComplete && std::string(c.what) == "plain")
        {
            EXPECT_EQ(ReadFile(target / "data" / "a.txt"), "A");
        }
    }
}

TEST(InstallerRing, HoldsOneHundredTwentyEightInOrder)
{
    InstallerRing ring;
    std::vector<Installer> records(129);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_TRUE(ring.Push(&records[i]));
    EXPECT_FALSE(ring.Push(&records[128]));
    EXPECT_EQ(ring.Pop(), &records[0]);
    EXPECT_TRUE(ring.Push(&records[128]));
    for (size_t i = 1; i < 129; ++i)
        EXPECT_EQ(ring.Pop(), &records[i]);
    EXPECT_EQ(ring.Pop(), nullptr);
}

TEST_F(InstallThreadTest, TheThreadOutlivesAShortLivedManager)
{
    InstallThread* before = thread.get();
    {
        // The software update check's manager comes and goes.
        AutoUpdater check("Quillet Console", "sku", folder.Path().string(), "1.0", "", "", "");
    }
    EXPECT_EQ(InstallThread::Acquire().get(), before);
    EXPECT_EQ(Run(installer), StatusInstallComplete);
}

} // namespace
