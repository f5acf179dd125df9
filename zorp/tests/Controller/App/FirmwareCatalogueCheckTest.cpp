// The check of the open unit's firmware against the catalogue, driven through a host of its
// own: the catalogue's answer is taken for the unit it was asked about only, never for one
// opened while the request was out.
#include "Controller/App/FirmwareCatalogueCheck.h"

#include "FirmwareTestSupport.h"
#include "StateTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Tarvel::Baltaro
{
namespace
{

const std::string kSource = QC_DEFAULT_SOURCE_DIR;

// The catalogue as the test sets it, which may have another unit opened while it is asked.
class Catalogue : public FirmwareTest::FakeUpdateManager
{
public:
    void RefreshProduct(const ProductDescription& description) override
    {
        FirmwareTest::FakeUpdateManager::RefreshProduct(description);
        if (whileAsked)
            whileAsked();
    }
    std::function<void()> whileAsked;
};

// The test's thread is the message thread: a wait for it runs at once, a post when the test
// runs what was posted.
class CatalogueHost : public IFirmwareCatalogueHost, public IMessageThreadCalls
{
public:
    void CallInGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    void PostToGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        fn();
        return true;
    }
    bool HasUnitToCheck() override { return true; }
    IUpdateManager* GetUpdateManager() override { return &catalogue; }
    const std::string& GetUpdateServer() const override { return server; }
    std::mutex& ParamQueueMutex() override { return queueMutex; }
    IBaltaroView* GetView() const override { return nullptr; }
    std::unique_ptr<ITarvelDialog> MakeFirmwareDialog(const std::string& title, int width, int height) override
    {
        return dialogs.Factory()(title, width, height, nullptr, false);
    }
    bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier&, const std::string&) override { return false; }
    void OpenSettingsTab() override {}
    bool SaveParamToPreferences(const USBParameter&, const std::string&) override { return true; }
    void DownloadLatestFirmware(const ProductKey&, bool) override {}

    void RunPosted()
    {
        std::vector<std::function<void()>> now;
        now.swap(posted);
        for (const std::function<void()>& fn : now)
            fn();
    }

    // The open unit: its identifier only.
    OpenUnit unit;
    Catalogue catalogue;
    std::string server = "https://updates.example.invalid";
    std::mutex queueMutex;
    FirmwareTest::DialogRecorder dialogs;
    std::vector<std::function<void()>> posted;
};

} // namespace

TEST(FirmwareCatalogueCheck, TheAnswerIsTakenOnlyForTheUnitItWasAskedAbout)
{
    FirmwareTest::MessageThread messageThread;
    struct Case
    {
        const char* name;
        bool anotherUnitOpened;
    };
    for (const Case& c : {Case{"the same unit", false}, Case{"another unit opened meanwhile", true}})
    {
        SCOPED_TRACE(c.name);
        ParameterSet registry;
        ASSERT_TRUE(registry.LoadBaseParamFile(kSource + "/resources/param_base.xml"));
        ASSERT_TRUE(registry.LoadDeviceParamFile(kSource + "/resources/devices/QL4/param.xml"));
        registry.usbIds.sku = "QL4";
        registry.SetParamText(registry.GetParamByName("Firmware Version").id, "1.2.0", true);
        const std::string latestBefore = registry.GetParamByName("Latest Firmware").GetText();
        const std::string shownBefore = registry.GetParamByName("Last Shown Firmware Version").GetText();

        CatalogueHost host;
        USB::UniqueDeviceIdentifier unitA;
        unitA.uid = "unit-a";
        host.unit.SetIdentifier(unitA);
        ProductRecord newer;
        newer.state = ProductUpdateNeeded;
        newer.version = "1.3.0.7";
        host.catalogue.SetProduct(newer);
        if (c.anotherUnitOpened)
            host.catalogue.whileAsked = [&host] {
                USB::UniqueDeviceIdentifier unitB;
                unitB.uid = "unit-b";
                host.unit.SetIdentifier(unitB);
            };
        StateTest::RecordingHost reports;
        FirmwareCatalogueCheck check(host, registry, host.unit, host, reports);

        ASSERT_TRUE(check.CheckFirmwareOnce());
        host.RunPosted();
        EXPECT_EQ(host.catalogue.RefreshCount(), 1u);
        if (c.anotherUnitOpened)
        {
            EXPECT_EQ(registry.GetParamByName("Latest Firmware").GetText(), latestBefore);
            EXPECT_EQ(registry.GetParamByName("Last Shown Firmware Version").GetText(), shownBefore);
            EXPECT_EQ(host.dialogs.Count("New Firmware Available"), 0u);
        }
        else
        {
            EXPECT_EQ(registry.GetParamByName("Latest Firmware").GetText(), "1.3.0");
            EXPECT_EQ(registry.GetParamByName("Last Shown Firmware Version").GetText(), "1.3.0");
            EXPECT_EQ(host.dialogs.Count("New Firmware Available"), 1u);
        }
    }
}

} // namespace Tarvel::Baltaro
