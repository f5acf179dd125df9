// The check of the open unit's firmware against the catalogue, driven through a host of its
// own: the catalogue's answer is taken for the unit it was asked about only, never for one
// opened while the request was out; UPDATE's answered request starts the latest firmware's
// download, and an Update chosen for a unit that left meanwhile does nothing.
#include "Controller/App/FirmwareCatalogueCheck.h"
#include "OpenUnitForTests.h"

#include "Controller/App/IUnitLeftNotice.h"
#include "Controller/App/LatestFirmwareDownload.h"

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
// runs what was posted. There is no USB device manager.
class CatalogueHost : public IFirmwareCatalogueHost,
                      public IUpdateService,
                      public IMessageThreadCalls,
                      public IUsbDeviceManagerSource,
                      public IFirmwarePreferences
{
public:
    void CallInGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    void PostToGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        fn();
        return true;
    }
    USB::IDeviceManager* GetUsbDeviceManager() const override { return nullptr; }
    IUpdateManager* GetUpdateManager() override { return &catalogue; }
    const std::string& GetUpdateServer() const override { return server; }
    IBaltaroView* GetView() const override { return nullptr; }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) override
    {
        return dialogs.Factory()(title, width, height, nullptr, false);
    }
    void OpenSettingsTab() override { ++settingsOpened; }
    bool SaveParamToPreferences(const USBParameter&, const std::string&) override { return true; }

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
    int settingsOpened = 0;
};

// The firmware update's notice of a unit that left and the latest firmware's download, as the
// check is handed them.
class LaterRooms : public IUnitLeftNotice, public ILatestFirmwareStart
{
public:
    bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped) override
    {
        left.emplace_back(unit.uid, dropped);
        return unitLeft;
    }
    void Start(const ProductKey& key, bool asked) override
    {
        started.emplace_back(key.sku + "/" + key.component, asked);
    }

    bool unitLeft = false;
    std::vector<std::pair<std::string, std::string>> left;
    std::vector<std::pair<std::string, bool>> started;
};

ParameterSet Ql4Registry(const std::string& firmware)
{
    ParameterSet registry;
    EXPECT_TRUE(registry.LoadBaseParamFile(kSource + "/resources/param_base.xml"));
    EXPECT_TRUE(registry.LoadDeviceParamFile(kSource + "/resources/devices/QL4/param.xml"));
    registry.usbIds.sku = "QL4";
    registry.SetParamText(registry.GetParamByName("Firmware Version").id, firmware, true);
    return registry;
}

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
        OpenUnitForTests::SetIdentifier(host.unit, unitA);
        ProductRecord newer;
        newer.state = ProductUpdateNeeded;
        newer.version = "1.3.0.7";
        host.catalogue.SetProduct(newer);
        if (c.anotherUnitOpened)
            host.catalogue.whileAsked = [&host] {
                USB::UniqueDeviceIdentifier unitB;
                unitB.uid = "unit-b";
                OpenUnitForTests::SetIdentifier(host.unit, unitB);
            };
        StateTest::RecordingHost reports;
        LaterRooms later;
        FirmwareCatalogueCheck check(host, registry, host.unit, host, host, reports, host.queueMutex, host);
        check.Connect(later, later, host);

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

// UPDATE's request, answered with the firmware, starts the latest firmware's download as one
// the service has just answered; unanswered, it says so in the status and starts none.
TEST(FirmwareCatalogueCheck, AnAnsweredRequestStartsTheDownloadItWasAskedFor)
{
    FirmwareTest::MessageThread messageThread;
    for (const bool answered : {true, false})
    {
        SCOPED_TRACE(answered ? "answered" : "not answered");
        ParameterSet registry = Ql4Registry("1.2.0");
        CatalogueHost host;
        if (answered)
        {
            ProductRecord latest;
            latest.version = "1.3.0.7";
            host.catalogue.SetProduct(latest);
        }
        StateTest::RecordingHost reports;
        LaterRooms later;
        FirmwareCatalogueCheck check(host, registry, host.unit, host, host, reports, host.queueMutex, host);
        check.Connect(later, later, host);

        check.AnswerFirmwareCatalogueRequest();
        host.RunPosted();
        const std::string status = registry.GetParamByName("Upgrade Status").GetText();
        if (answered)
        {
            ASSERT_EQ(later.started.size(), 1u);
            EXPECT_EQ(later.started[0], std::make_pair(std::string("QL4/firmware"), true));
        }
        else
        {
            EXPECT_TRUE(later.started.empty());
            EXPECT_NE(status.find("cannot be reached"), std::string::npos) << status;
        }
    }
}

// The offer's Update is asked of the unit it was offered for: when the firmware update says that
// unit left, nothing more is done (the settings tab stays shut); else the settings open.
TEST(FirmwareCatalogueCheck, UpdateChosenForAUnitThatLeftDoesNothing)
{
    FirmwareTest::MessageThread messageThread;
    for (const bool left : {true, false})
    {
        SCOPED_TRACE(left ? "the unit left" : "the unit is still open");
        ParameterSet registry = Ql4Registry("1.2.0");
        CatalogueHost host;
        USB::UniqueDeviceIdentifier unit;
        unit.uid = "unit-a";
        OpenUnitForTests::SetIdentifier(host.unit, unit);
        ProductRecord newer;
        newer.state = ProductUpdateNeeded;
        newer.version = "1.3.0.7";
        host.catalogue.SetProduct(newer);
        StateTest::RecordingHost reports;
        LaterRooms later;
        later.unitLeft = left;
        FirmwareCatalogueCheck check(host, registry, host.unit, host, host, reports, host.queueMutex, host);
        check.Connect(later, later, host);

        ASSERT_TRUE(check.CheckFirmwareOnce());
        host.RunPosted();
        const std::vector<FirmwareTest::ShownDialog> shown = host.dialogs.Shown();
        ASSERT_EQ(shown.size(), 1u);
        shown[0].Click("Update");
        ASSERT_EQ(later.left.size(), 1u);
        EXPECT_EQ(later.left[0].first, "unit-a");
        EXPECT_EQ(host.settingsOpened, left ? 0 : 1);
    }
}

} // namespace Tarvel::Baltaro
