// The registry: look-ups by id, name and address, value changes with view notification, and
// the replacement of a device's records by the next device's.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Controller/ParameterSet.h"
#include "TestSupport.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::LogCapture;
using ControllerTest::TempFolder;

// Observers that note each notice they get, in one shared list.
struct Notified
{
    std::vector<std::pair<IParameterObserver*, uint32_t>> calls;
};
Notified g_notified;

struct RecordingObserver : IParameterObserver
{
    void OnParameterChanged(uint32_t id) override { g_notified.calls.emplace_back(this, id); }
};

IParameterObserver* FakeView(int n)
{
    static RecordingObserver storage[32];
    return &storage[n];
}

const char* const kBase = R"(<rootnode><internal>
  <p name="BASE_Size" paramid="1"/>
  <p name="BASE_Text" paramid="2" valtype="string" data-size="8"/>
  <p name="Sample Rate" paramid="3"/>
  <p name="BASE_Sentinel" paramid="99"/>
</internal></rootnode>)";

// Two records share a name and an address (ids 100 and 105, declared in the other order).
const char* const kDevice = R"(<rootnode><usb vendor-id="0x1D5A" product-id="0xAF70" sku="QL4">
  <interface interface-id="0" type="audio-control">
    <param name="Twin" entity-id="10" control-selector="FU_VOLUME_CONTROL" channel-number="1" paramid="105"/>
    <param name="Twin" entity-id="10" control-selector="FU_VOLUME_CONTROL" channel-number="1" paramid="100"/>
    <param name="Clock" type="clock" clock-ids="28" entity-id="40" paramid="110"><item text="Internal"/></param>
    <param name="Sample Rate" type="sample-rate" entity-id="40" paramid="111"><item text="48000"/></param>
    <param name="BASE_Size" type="sample-rate" entity-id="41" paramid="112"/>
  </interface>
  <interface interface-id="6" type="ASIO">
    <param name="Buffer Size" entity-id="0" paramid="120"><item text="64"/></param>
    <param name="ASIO Safe Mode" entity-id="1" paramid="121"/>
  </interface>
  <interface interface-id="0" type="audio-control">
    <memory-block block-id="1" entity-id="2"><param name="Item" item-size="8" paramid="130"/></memory-block>
  </interface>
</usb></rootnode>)";

class ParameterSetTest : public ::testing::Test
{
protected:
    void SetUp() override { g_notified.calls.clear(); }

    void LoadBoth()
    {
        ASSERT_TRUE(m_set.LoadBaseParamFile(m_folder.Write("param_base.xml", kBase)));
        ASSERT_TRUE(m_set.LoadDeviceParamFile(m_folder.Write("devices/QL4/param.xml", kDevice)));
    }

    static std::string OutOfRange(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const std::out_of_range& e)
        {
            return e.what();
        }
        return "<no exception>";
    }

    TempFolder m_folder;
    ParameterSet m_set;
};

TEST_F(ParameterSetTest, LookUpsByIdAndName)
{
    // Before any device map: the soft look-up gives the default record, the strict one throws.
    EXPECT_EQ(&m_set.GetParamByIdOrDefault(150), &m_set.defaultParam);
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamById(150); }), "no parameter with id 150");
    EXPECT_EQ(m_set.defaultParam.id, 0xFFFFFFFFu);
    EXPECT_EQ(m_set.defaultParam.valueType, ParamValueType::None);

    LoadBoth();
    // 99 is a base id, 100 a device id, the all-ones id a (missing) device id.
    EXPECT_EQ(m_set.GetParamById(99).name, "BASE_Sentinel");
    EXPECT_EQ(m_set.GetParamById(100).name, "Twin");
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamById(0xFFFFFFFFu); }), "no parameter with id 4294967295");
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByIdOrDefault(150); }), "no parameter with id 150");

    // Lowest id wins on a shared name; the prefix alone chooses the map searched.
    EXPECT_EQ(m_set.GetParamByName("Twin").id, 100u);
    EXPECT_EQ(m_set.GetParamByName("BASE_Size").id, 1u);
    EXPECT_EQ(m_set.FindParamByName("Sample Rate").id, 111u);
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByName("Nothing"); }), "no parameter with name Nothing");
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByName("BASE_Sentinel "); }), "no parameter with name BASE_Sentinel ");
}

// The name index gives the scan's answer when records change behind it.
TEST_F(ParameterSetTest, NameLookUpsFollowChangedRecords)
{
    LoadBoth();
    // The lowest of a shared name goes: the next one of that name answers.
    m_set.deviceParams.erase(100);
    EXPECT_EQ(m_set.GetParamByName("Twin").id, 105u);
    // A record added straight into the map is found without a rebuild.
    USBParameter added;
    added.id = 140;
    added.name = "Added";
    m_set.deviceParams.emplace(added.id, added);
    EXPECT_EQ(m_set.GetParamByName("Added").id, 140u);
    // A record renamed in place no longer answers to its old name.
    m_set.deviceParams.at(110).name = "Renamed Clock";
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByName("Clock"); }), "no parameter with name Clock");
    EXPECT_EQ(m_set.GetParamByName("Renamed Clock").id, 110u);
    // A replaced sample-rate record answers to its new name at once.
    USBParameter rate = m_set.GetParamByName("Sample Rate");
    rate.name = "Rate";
    m_set.SetSampleRateParam(0, 40, rate);
    EXPECT_EQ(m_set.GetParamByName("Rate").id, 111u);
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByName("Sample Rate"); }), "no parameter with name Sample Rate");
    // A copy answers with its own records, and a map emptied and filled again with its new ones
    // (under ASan, a record that left would be a use after free).
    m_set.RebuildNameIndex();
    const ParameterSet copy = m_set;
    EXPECT_EQ(&copy.GetParamByName("Twin"), &copy.deviceParams.at(105));
    const ParamMap saved = m_set.deviceParams;
    m_set.deviceParams.clear();
    EXPECT_EQ(OutOfRange([&] { m_set.GetParamByName("Twin"); }), "no parameter with name Twin");
    m_set.deviceParams = saved;
    EXPECT_EQ(&m_set.GetParamByName("Twin"), &m_set.deviceParams.at(105));
    ParamMap moved = std::move(m_set.deviceParams);
    m_set.deviceParams.swap(moved);
    EXPECT_EQ(&m_set.GetParamByName("Twin"), &m_set.deviceParams.at(105));
    // The next device's map replaces the names of the previous one.
    ASSERT_TRUE(m_set.LoadDeviceParamFile(m_folder.Write("devices/QL1/param.xml", kDevice)));
    EXPECT_EQ(m_set.GetParamByName("Twin").id, 100u);
}

TEST_F(ParameterSetTest, LookUpsByAddress)
{
    LogCapture log({"parameters"});
    LoadBoth();

    EXPECT_EQ(m_set.GetAudioControlParam(0, 10, 0x0202, 1).id, 100u);
    EXPECT_EQ(m_set.GetClockParam().id, 110u);
    EXPECT_EQ(m_set.GetSampleRateParam(0, 40).id, 111u);
    EXPECT_EQ(m_set.GetAsioParam(6, 1).id, 121u);
    EXPECT_EQ(log.Messages("warning"), "");

    const struct
    {
        std::function<USBParameter&()> lookUp;
        const char* warning;
    } misses[] = {
        {[&]() -> USBParameter& { return m_set.GetAudioControlParam(0, 10, 0x0101, 1); },
         "Audio control parameter not found (interface:0, unit:10, control:257, channel: 1)"},
        {[&]() -> USBParameter& { return m_set.GetSampleRateParam(1, 40); },
         "Sample rate parameter not found (interface:1, unit:40)"},
        {[&]() -> USBParameter& { return m_set.GetAsioParam(6, 7); }, "ASIO parameter not found (interface:6, unit:7)"},
    };
    for (const auto& miss : misses)
    {
        log.Clear();
        EXPECT_EQ(&miss.lookUp(), &m_set.defaultParam) << miss.warning;
        EXPECT_EQ(log.Messages("warning"), std::string(miss.warning) + "\n");
    }

    // Setters by address.
    EXPECT_TRUE(m_set.SetClockItemList(0, 40, {"A", "B"}));
    EXPECT_FALSE(m_set.SetClockItemList(0, 41, {"A"}));
    EXPECT_EQ(m_set.GetClockParam().items, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(m_set.SetBufferSizeList({"8", "16"}));
    EXPECT_EQ(m_set.GetParamByName("Buffer Size").items, (std::vector<std::string>{"8", "16"}));
    USBParameter replacement = m_set.GetSampleRateParam(0, 40);
    replacement.items = {"44100", "96000"};
    m_set.SetSampleRateParam(0, 40, replacement);
    EXPECT_EQ(m_set.GetParamById(111).items, replacement.items);
}

TEST_F(ParameterSetTest, ValuesAndViews)
{
    LogCapture log({"parameters"});
    // Nothing changes, nothing is logged, before the base map is loaded.
    m_set.SetParamValue(100, 1.f, true);
    EXPECT_EQ(log.Messages("error"), "");

    LoadBoth();
    m_set.AttachView(100, FakeView(2));
    m_set.AttachView(100, FakeView(1));
    m_set.AttachView(100, FakeView(1));
    EXPECT_EQ(m_set.GetParamById(100).views.size(), 2u);

    m_set.SetParamValue(100, 0.75f, true);
    EXPECT_EQ(m_set.GetParamById(100).value.GetNumber(), 0.75f);
    ASSERT_EQ(g_notified.calls.size(), 2u);
    EXPECT_EQ(g_notified.calls[0].second, 100u);

    // The value is stored and notified even when unchanged; without notify nobody hears.
    g_notified.calls.clear();
    m_set.SetParamValue(100, 0.75f, true);
    m_set.SetParamValue(100, 0.5f, false);
    EXPECT_EQ(g_notified.calls.size(), 2u);
    EXPECT_EQ(m_set.GetParamById(100).value.GetNumber(), 0.5f);

    // A text equal to the stored bytes notifies nobody.
    m_set.AttachView(2, FakeView(3));
    g_notified.calls.clear();
    m_set.SetParamText(2, "abc", true);
    EXPECT_EQ(m_set.GetParamById(2).GetText(), "abc");
    EXPECT_EQ(g_notified.calls.size(), 1u);
    m_set.SetParamText(2, std::string("abc\0\0\0\0\0", 8), true);
    EXPECT_EQ(g_notified.calls.size(), 1u);

    m_set.DetachView(100, FakeView(1));
    EXPECT_EQ(m_set.GetParamById(100).views.size(), 1u);

    m_set.SetParamValue(150, 1.f, true);
    m_set.AttachView(150, FakeView(1));
    m_set.DetachView(150, FakeView(1));
    EXPECT_EQ(log.Messages("error"), "SetParamValue failed: no parameter with id 150\n"
                                     "AttachView failed: no parameter with id 150\n"
                                     "DetachView failed: no parameter with id 150\n");
}

// A meter's record has more views than most: each is notified once, in the order of their
// addresses as before, whatever the order they came in, and one detached is no longer.
TEST_F(ParameterSetTest, ManyViewsAreEachNotifiedOnceInAddressOrder)
{
    LoadBoth();
    for (const int n : {7, 19, 0, 25, 3, 12, 30, 1, 16, 9, 22, 5, 28, 14, 2, 20, 11, 27, 6, 18})
        m_set.AttachView(100, FakeView(n));
    m_set.AttachView(100, FakeView(12));
    m_set.DetachView(100, FakeView(4)); // never attached
    m_set.DetachView(100, FakeView(25));
    g_notified.calls.clear();
    m_set.SetParamValue(100, 0.25f, true);
    ASSERT_EQ(g_notified.calls.size(), 19u);
    for (size_t i = 1; i < g_notified.calls.size(); ++i)
        EXPECT_LT(g_notified.calls[i - 1].first, g_notified.calls[i].first) << i;
    for (const auto& [view, id] : g_notified.calls)
        EXPECT_NE(view, FakeView(25));
    EXPECT_EQ(m_set.GetParamById(100).views.count(FakeView(19)), 1u);
    EXPECT_EQ(m_set.GetParamById(100).views.count(FakeView(25)), 0u);
}

// A view attached with a level (a clip light waiting for full scale) hears only of values at or
// above it; attached again without one, of every change; a text record's changes reach it all.
TEST_F(ParameterSetTest, AViewWithALevelHearsOnlyOfValuesAtOrAboveIt)
{
    LoadBoth();
    m_set.AttachView(100, FakeView(1));
    m_set.AttachView(100, FakeView(2), 0.999f);
    m_set.AttachView(2, FakeView(2), 0.999f);
    const auto heard = [&](uint32_t id, float value) {
        g_notified.calls.clear();
        m_set.SetParamValue(id, value, true);
        std::vector<IParameterObserver*> views;
        for (const auto& [view, notified] : g_notified.calls)
            views.push_back(view);
        return views;
    };
    using Views = std::vector<IParameterObserver*>;
    const Views both = FakeView(1) < FakeView(2) ? Views{FakeView(1), FakeView(2)} : Views{FakeView(2), FakeView(1)};
    EXPECT_EQ(heard(100, 0.5f), Views{FakeView(1)});
    EXPECT_EQ(heard(100, 0.998f), Views{FakeView(1)});
    EXPECT_EQ(heard(100, 0.999f), both);
    EXPECT_EQ(heard(100, 1.0f), both);
    m_set.AttachView(100, FakeView(2));
    EXPECT_EQ(m_set.GetParamById(100).views.size(), 2u);
    EXPECT_EQ(heard(100, 0.5f), both);
    m_set.AttachView(100, FakeView(2), 0.999f);
    m_set.DetachView(100, FakeView(1));
    EXPECT_EQ(heard(100, 0.5f), Views{});
    EXPECT_EQ(heard(100, 1.0f), Views{FakeView(2)});
    g_notified.calls.clear();
    m_set.SetParamText(2, "abc", true);
    EXPECT_EQ(g_notified.calls.size(), 1u);
}

TEST_F(ParameterSetTest, ASecondDeviceMapReplacesTheFirst)
{
    LoadBoth();
    m_set.AttachView(130, FakeView(1));
    ASSERT_EQ(m_set.memoryBlocks.size(), 1u);

    const std::string second =
        m_folder.Write("devices/QL1/param.xml", R"(<rootnode><usb vendor-id="0x1D5A" product-id="0xAF80" sku="QL1"/>)"
                                                R"(<internal><p name="Only" paramid="next"/></internal></rootnode>)");
    ASSERT_TRUE(m_set.LoadDeviceParamFile(second));
    EXPECT_EQ(m_set.deviceParams.size(), 1u);
    EXPECT_EQ(m_set.GetParamById(100).name, "Only");
    EXPECT_TRUE(m_set.GetParamById(100).views.empty());
    EXPECT_TRUE(m_set.memoryBlocks.empty());
    EXPECT_EQ(m_set.usbIds.productId, "0xAF80");
    EXPECT_EQ(m_set.GetDeviceFolderName(), "QL1");
    EXPECT_EQ(m_set.baseParams.size(), 4u);

    // A map that does not load leaves no device record behind.
    EXPECT_FALSE(m_set.LoadDeviceParamFile(m_folder / "devices/NoSuch/param.xml"));
    EXPECT_TRUE(m_set.deviceParams.empty());
    EXPECT_EQ(m_set.GetDeviceFolderName(), "NoSuch");
}

} // namespace
