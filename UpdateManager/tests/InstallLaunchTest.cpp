// The updater's two install operations of the update manager: marking a downloaded installer
// to run, and taking in what the install thread has finished.
#include "UpdateManager.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace Tarvel::UpdateManager;

// Events in the order they were raised: "changed <sku>" or "finished <sku> <success> <uninstall>".
class EventLog : public Tarvel::IEventListener<ProductChangedEvent>, public Tarvel::IEventListener<InstallFinishedEvent>
{
public:
    void OnEvent(const ProductChangedEvent& event) override { entries.push_back("changed " + event.key.sku); }
    void OnEvent(const InstallFinishedEvent& event) override
    {
        entries.push_back("finished " + event.key.sku + (event.success ? " ok" : " failed") +
                          (event.uninstall ? " uninstall" : ""));
    }
    std::vector<std::string> entries;
};

class InstallLaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing is asked of a catalogue: the records alone make the products.
        manager.SetQueryService(false);
        for (const char* sku : {"A", "B", "C"})
        {
            ProductInfo info;
            info.sku = sku;
            info.type = kProductTypeSoft;
            info.name = std::string("Product ") + sku;
            info.localVersion = "1.0";
            info.destinationFolder = std::string("/opt/") + sku;
            manager.RefreshProduct(info);
        }
        manager.AddListener<ProductChangedEvent>(&events);
        manager.AddListener<InstallFinishedEvent>(&events);
    }
    void TearDown() override
    {
        manager.RemoveListener<ProductChangedEvent>(&events);
        manager.RemoveListener<InstallFinishedEvent>(&events);
    }

    Installer& Record(const std::string& sku)
    {
        return manager.GetProduct(ProductKey{sku, kProductTypeSoft}).installer;
    }

    // Hands the records to the install thread, which passes records it has no work for
    // straight to its completed queue, and waits until they are all there.
    void Complete(const std::vector<Installer*>& records)
    {
        const auto thread = manager.GetInstallThread();
        const size_t before = thread->CompletedCount();
        for (Installer* record : records)
            ASSERT_TRUE(thread->Push(record));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (thread->CompletedCount() < before + records.size())
        {
            ASSERT_LT(std::chrono::steady_clock::now(), until);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    UpdateTest::LogCapture log;
    UpdateManager manager{"", "", kPlatformLinux, {}};
    EventLog events;
    const ProductKey keyA{"A", kProductTypeSoft};
};

TEST_F(InstallLaunchTest, LaunchesFromInstallerAvailableAndFromInstallError)
{
    for (int32_t state = StatusUnknown; state <= StatusError; ++state)
    {
        SCOPED_TRACE(ProductStatusText(state));
        Record("A").SetState(state);
        const size_t warnings =
            log.Count("Attempt to launch installer for Product A (A) but installer is not available.");
        const bool launched = manager.LaunchInstall(keyA, true, "", "", "");
        if (state == StatusInstallerAvailable || state == StatusInstallError)
        {
            EXPECT_TRUE(launched);
            EXPECT_EQ(Record("A").GetState(), StatusInstallerStart);
        }
        else
        {
            EXPECT_FALSE(launched);
            EXPECT_EQ(Record("A").GetState(), state);
            EXPECT_EQ(log.Count("Attempt to launch installer for Product A (A) but installer is not available."),
                      warnings + 1);
        }
    }
    EXPECT_TRUE(log.Contains("Launch download for Product A (A)"));

    EXPECT_FALSE(manager.LaunchInstall(ProductKey{"ghost", kProductTypeSoft}, true, "", "", ""));
    EXPECT_TRUE(log.Contains("Could not find product info for ghost while launching install"));
}

TEST_F(InstallLaunchTest, StoresHowTheInstallerRunsWithTheProductsOwnFolderByDefault)
{
    Record("A").SetState(StatusInstallerAvailable);
    ASSERT_TRUE(manager.LaunchInstall(keyA, true, "", "", ""));
    EXPECT_TRUE(Record("A").mSilent);
    EXPECT_EQ(Record("A").GetExtraArgument(), "");
    EXPECT_EQ(Record("A").mUnzipFolder, "/opt/A");
    EXPECT_EQ(Record("A").mComponentKind, "");

    Record("A").SetState(StatusInstallError);
    ASSERT_TRUE(manager.LaunchInstall(keyA, false, "/LOG", "/srv/elsewhere", "vst3"));
    EXPECT_FALSE(Record("A").mSilent);
    EXPECT_EQ(Record("A").GetExtraArgument(), "/LOG");
    EXPECT_EQ(Record("A").mUnzipFolder, "/srv/elsewhere");
    EXPECT_EQ(Record("A").mComponentKind, "vst3");
}

TEST_F(InstallLaunchTest, TakesInEveryFinishedInstallOldestFirst)
{
    Record("A").SetState(StatusInstallComplete);
    Record("B").SetState(StatusInstallError);
    Record("C").SetState(StatusInstallComplete);
    Complete({&Record("B"), &Record("A"), &Record("C")});
    manager.ProcessCompletedInstaller();
    // Success only when the refreshed state is "up-to-date": a completed install becomes it,
    // an install error stays.
    EXPECT_EQ(events.entries, (std::vector<std::string>{"changed B", "finished B failed", "changed A", "finished A ok",
                                                        "changed C", "finished C ok"}));
    EXPECT_EQ(Record("A").GetState(), StatusUpToDate);
    EXPECT_EQ(Record("B").GetState(), StatusInstallError);
    EXPECT_TRUE(log.Contains("Installation of Product B complete with status install error"));
    EXPECT_TRUE(log.Contains("Install of product 'soft/B' failed or was cancelled with new status install error"));
    EXPECT_TRUE(log.Contains("Install of product 'soft/A' succeeded with new status up-to-date"));

    events.entries.clear();
    manager.ProcessCompletedInstaller(); // nothing left
    EXPECT_TRUE(events.entries.empty());
}

TEST_F(InstallLaunchTest, AFinishedInstallOfAnUnknownProductStopsTheCallUntilTheNext)
{
    Installer ghost;
    ghost.mKey = ProductKey{"ghost", kProductTypeSoft};
    ghost.SetState(StatusInstallComplete);
    Record("A").SetState(StatusInstallComplete);
    Record("B").SetState(StatusInstallComplete);
    Complete({&Record("A"), &ghost, &Record("B")});

    manager.ProcessCompletedInstaller();
    EXPECT_EQ(events.entries, (std::vector<std::string>{"changed A", "finished A ok"}));
    EXPECT_TRUE(log.Contains(" Could not find product information for ghost to process completed installer"));
    EXPECT_EQ(Record("B").GetState(), StatusInstallComplete);

    manager.ProcessCompletedInstaller();
    EXPECT_EQ(events.entries, (std::vector<std::string>{"changed A", "finished A ok", "changed B", "finished B ok"}));
}

TEST_F(InstallLaunchTest, AFinishedUninstallSucceedsWhenTheProductIsNoLongerUpToDate)
{
    Record("C").mUninstallerPath = "/opt/C/uninstall";
    Record("C").SetState(StatusUninstallComplete);
    Complete({&Record("C")});
    manager.ProcessCompletedInstaller();
    EXPECT_EQ(events.entries, (std::vector<std::string>{"changed C", "finished C ok uninstall"}));
    EXPECT_TRUE(log.Contains("Uninstallation of Product C/opt/C/uninstall complete with status uninstall complete"));
}

TEST_F(InstallLaunchTest, NothingToTakeInBeforeAnyInstall)
{
    manager.ProcessCompletedInstaller();
    EXPECT_TRUE(events.entries.empty());
}

} // namespace
