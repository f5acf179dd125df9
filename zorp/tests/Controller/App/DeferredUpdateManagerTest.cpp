// The update manager made on its first use: nothing of TLS is set up before a call needs the
// service, and what was asked meanwhile (headers, a cancel) reaches the manager it makes.
#include "Controller/App/DeferredUpdateManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using Tarvel::Baltaro::DeferredUpdateManager;
using Tarvel::Baltaro::IUpdateManager;
using Tarvel::Baltaro::LatestVersionInfo;
using Tarvel::Baltaro::ProductDescription;
using Tarvel::Baltaro::ProductKey;
using Tarvel::Baltaro::ProductRecord;

struct Record
{
    std::atomic<int> made{0};
    std::vector<std::pair<std::string, std::string>> headers;
    bool cancelled = false;
    int switches = 0;
};

class RecordingManager : public IUpdateManager
{
public:
    explicit RecordingManager(Record& into)
        : record(into)
    {
    }
    void AddRequestHeader(const std::string& name, const std::string& value) override
    {
        record.headers.emplace_back(name, value);
    }
    LatestVersionInfo GetLatestVersionInfo(const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string&, const std::string&) override
    {
        LatestVersionInfo info;
        info.version = record.cancelled ? "cancelled" : "9.9.9";
        return info;
    }
    bool LaunchAutoUpdate(const LatestVersionInfo&, const std::string&, const std::vector<std::string>&) override
    {
        return true;
    }
    void LaunchDownload(const ProductKey&, bool, const std::string&, const std::string&) override {}
    void RefreshProduct(const ProductDescription&) override {}
    bool LastCatalogueAnswered() const override { return false; }
    ProductRecord GetProduct(const ProductKey&) override
    {
        ProductRecord product;
        product.version = "1.2.3";
        return product;
    }
    void SwitchProductState() override { ++record.switches; }
    void CancelRequests() override { record.cancelled = true; }

private:
    Record& record;
};

DeferredUpdateManager::Maker MakerOf(Record& record)
{
    return [&record] {
        ++record.made;
        return std::make_unique<RecordingManager>(record);
    };
}

TEST(DeferredUpdateManager, MadeByTheFirstCallThatNeedsTheServiceWithWhatWasAskedBefore)
{
    Record record;
    DeferredUpdateManager manager(MakerOf(record));
    manager.AddRequestHeader("X-First", "1");
    manager.AddRequestHeader("X-Second", "2");
    // What the message thread asks of a manager that knows nothing yet makes none.
    EXPECT_THROW(manager.GetProduct(ProductKey{"sku", "firmware"}), std::out_of_range);
    manager.SwitchProductState();
    EXPECT_TRUE(manager.LastCatalogueAnswered());
    EXPECT_EQ(record.made, 0);
    EXPECT_FALSE(manager.Made());

    EXPECT_EQ(manager.GetLatestVersionInfo("p", "s", "/f", "1.0", "https://x", "").version, "9.9.9");
    EXPECT_EQ(record.made, 1);
    const std::vector<std::pair<std::string, std::string>> headers{{"X-First", "1"}, {"X-Second", "2"}};
    EXPECT_EQ(record.headers, headers);
    // From now on every call reaches it.
    manager.AddRequestHeader("X-Third", "3");
    EXPECT_EQ(record.headers.back().first, "X-Third");
    EXPECT_EQ(manager.GetProduct(ProductKey{"sku", "firmware"}).version, "1.2.3");
    manager.SwitchProductState();
    EXPECT_EQ(record.switches, 1);
    EXPECT_FALSE(manager.LastCatalogueAnswered());
    EXPECT_TRUE(manager.LaunchAutoUpdate(LatestVersionInfo{}, "/p", {}));
    EXPECT_EQ(record.made, 1);
}

// A quit that cancels before any request keeps every later request from waiting on the service.
TEST(DeferredUpdateManager, ACancelBeforeTheManagerIsMadeReachesIt)
{
    Record record;
    DeferredUpdateManager manager(MakerOf(record));
    manager.CancelRequests();
    EXPECT_EQ(record.made, 0);
    EXPECT_EQ(manager.GetLatestVersionInfo("p", "s", "/f", "1.0", "https://x", "").version, "cancelled");
}

// The check thread and the firmware thread may both be first: one manager is made.
TEST(DeferredUpdateManager, ThreadsThatAskAtOnceShareOneManager)
{
    Record record;
    DeferredUpdateManager manager(MakerOf(record));
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&manager] { manager.RefreshProduct(ProductDescription{}); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(record.made, 1);
}

} // namespace
