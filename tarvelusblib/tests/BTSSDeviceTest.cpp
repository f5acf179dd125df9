// The rack model's device: parameters by name in its five blocks, the rate change with
// its stream format, and the search for its companion interface.
#include "BTManagerTestSupport.h"
#include "ManagerTestSupport.h"

#include "BaltaroLib/BTSSDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Tarvel::BaltaroLib;
using namespace std::chrono_literals;
using btmtest::FakeAudio;
using btmtest::FakeDeviceManager;
using btmtest::MakeId;
using Strings = std::vector<std::string>;

namespace
{

constexpr uint16_t kBTSSDeviceRack = 0xAF20;
constexpr uint16_t kBTSSDeviceCompanion = 0xAF21;

// No companion is listed here, so vendor requests from the device go to audio, where the tests
// read them. The device holds a plain pointer to manager, which must outlive it: manager is
// declared first and TearDown drops the device before members are destroyed.
class RackDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audio = manager.Add(MakeId(kBTSSDeviceRack, "BTSS01"));
        device = std::make_shared<BTSSDevice>(audio, &manager);
    }
    void TearDown() override { device.reset(); }

    FakeDeviceManager manager;
    std::shared_ptr<FakeAudio> audio;
    std::shared_ptr<BTSSDevice> device;
};

} // namespace

// A name's position in its block is sent as wValue, the second argument as wIndex, and the block
// is added to the request code. For iADATOUTNAME1 in block 2, position 44, the requests are
// "vendor-in 0x92 44 5 2" and "vendor-out 0x12 44 5 2". The rows sample the start, middle and end
// of the lists, so a name inserted or dropped shifts a later row and fails the test.
TEST_F(RackDevice, NamesOfEachBlockAddressTheirPositionInThatBlock)
{
    struct Case
    {
        uint8_t block;
        const char* name;
        unsigned id;
    };
    const Case cases[] = {
        {0, "iFWVERSION", 0},
        {0, "iABUTTONSTATE", 3},
        {0, "iIMMERSIVECHANNELTEST", 37},
        {0, "iBTSS_VOLATILES_MAX_PARAM_VALUE", 38},
        {1, "iIMPEDANCEWORDCLOCK", 0},
        {1, "iMAINMIXLEVELCHANNEL", 36},
        {1, "iHPFBACKLINE", 97},
        {1, "iBTSS_MAX_PARAM_VALUE", 98},
        {2, "iANALOGINNAME1", 0},
        {2, "iANALOGOUTNAME1", 16},
        {2, "iADATINNAME16", 43},
        {2, "iADATOUTNAME1", 44},
        {2, "iIMMERSIVECHANNELNAME16", 75},
        {2, "iBTSS_NAMES_MAX_PARAM_VALUE", 76},
        {3, "iSERIALNUMBER", 5},
        {3, "iDEVICENAME", 7},
        {3, "iPRESETNAME8", 17},
        {3, "iBTSS_GLOBALS_MAX_PARAM_VALUE", 43},
        {4, "iSERIALNUMBERPROD", 1},
        {4, "iBTSS_PRODUCTION_MAX_PARAM_VALUE", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        audio->ClearCalls();
        uint16_t value = 0;
        const uint16_t written = 7;
        EXPECT_TRUE(device->GetParam(c.name, 5, &value, c.block));
        EXPECT_TRUE(device->SetParam(c.name, 5, &written, c.block));
        char in[48];
        char out[48];
        std::snprintf(in, sizeof in, "vendor-in 0x%02X %u 5 2", 0x90 + c.block, c.id);
        std::snprintf(out, sizeof out, "vendor-out 0x%02X %u 5 2", 0x10 + c.block, c.id);
        EXPECT_EQ(audio->Calls(), (Strings{in, out}));
    }
    // Each size is one more than the position of that block's MAX name, which is the last entry:
    // 38 gives 39 in block 0, and 3 gives 4 in block 4.
    const size_t sizes[] = {39, 99, 77, 44, 4};
    for (uint8_t block = 0; block < 5; ++block)
        EXPECT_EQ(BTSSDevice::Names(block).size(), sizes[block]) << int(block);
}

TEST_F(RackDevice, UnknownNamesAndBlocksFailWithoutARequest)
{
    ManagerLogCapture log({"internal"});
    uint16_t value = 0;
    // Blocks run from 0 to 4. Block 5 fails before any name lookup is reported, hence no "cannot
    // be found" message.
    EXPECT_FALSE(device->GetParam("iABUTTONSTATE", 0, &value, 5));
    EXPECT_FALSE(device->SetParam("iABUTTONSTATE", 0, &value, 5));
    EXPECT_EQ(log.Count("cannot be found"), 0u);

    // iFWVERSION exists in block 0, so this shows that the lookup stays within the requested
    // block.
    EXPECT_FALSE(device->GetParam("iFWVERSION", 0, &value, 1)); // a name of another block
    EXPECT_FALSE(device->SetParam("iNOSUCHNAME", 0, &value, 0));
    EXPECT_FALSE(device->GetParam("", 0, &value, 3)); // the reserved position matches nothing
    EXPECT_EQ(log.Count("GetParam Error: iFWVERSION cannot be found in the state enum"), 1u);
    EXPECT_EQ(log.Count("SetParam Error: iNOSUCHNAME cannot be found in the state enum"), 1u);
    EXPECT_EQ(log.Count("GetParam Error:  cannot be found in the state enum"), 1u);
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(RackDevice, StateWordIsTheButtonWordOfTheVolatiles)
{
    // The fake sends 0x34 and then 0x12, so reading 0x1234 back checks the low-byte-first order.
    // The logged position 3 in block 0 is iABUTTONSTATE.
    audio->reply = 0x1234;
    uint16_t value = 0;
    ASSERT_TRUE(device->ReadStateWord(value));
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(audio->Calls(), (Strings{"vendor-in 0x90 3 0 2"}));

    // The fake still reports Success for the single byte, so the device has to check the
    // transferred count to refuse it.
    audio->replyLength = 1; // a short reply is no word
    EXPECT_FALSE(device->ReadStateWord(value));
}

// The table ties 44100 and 48000 to format 1, 96000 to format 2 and 192000 to format 3. When the
// format falls, the rate is sent first with the caller's timeout; when it rises, both directions
// get the new format first and the rate follows with timeout 0. So 96000 to 48000 gives the rate,
// then format 1 twice, while 48000 to 96000 gives format 2 twice, then the rate.
TEST_F(RackDevice, RateChangesSetTheStreamFormatOnTheRightSide)
{
    using Tarvel::USB::DeviceStatus;
    struct Case
    {
        const char* what;
        uint32_t present;
        uint32_t format;
        uint32_t requested;
        DeviceStatus rateStatus;
        DeviceStatus formatRead;
        DeviceStatus formatSet;
        Strings calls;
        bool result;
    };
    const DeviceStatus ok = DeviceStatus::Success;
    const DeviceStatus bad = DeviceStatus::GenericFailure;
    // The failure rows fix where the sequence stops. A refused rate going down sends no format,
    // and a refused format going up stops before the second direction and the rate. An unreadable
    // format fails the call if the rate is already right, but going up the rate is still sent
    // alone and its success counts.
    const Case cases[] = {
        {"down a family", 96000, 2, 48000, ok, ok, ok, {"rate 48000 700 @40", "format 0 1", "format 1 1"}, true},
        {"up a family", 48000, 1, 96000, ok, ok, ok, {"format 0 2", "format 1 2", "rate 96000 0 @40"}, true},
        {"same family", 48000, 1, 44100, ok, ok, ok, {"rate 44100 700 @40"}, true},
        {"up to the top", 44100, 1, 192000, ok, ok, ok, {"format 0 3", "format 1 3", "rate 192000 0 @40"}, true},
        {"already in place", 48000, 1, 48000, ok, ok, ok, {}, true},
        {"current rate, other format", 48000, 2, 48000, ok, ok, ok, {"format 0 1", "format 1 1"}, true},
        {"current rate, format unknown", 48000, 1, 48000, ok, bad, ok, {}, false},
        {"format unknown going up", 48000, 1, 96000, ok, bad, ok, {"rate 96000 0 @40"}, true},
        {"rate refused going down", 96000, 2, 48000, bad, ok, ok, {"rate 48000 700 @40"}, false},
        {"format refused going up", 48000, 1, 96000, ok, ok, bad, {"format 0 2"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            // The block ends before the device is used because the fake's methods take the same
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(audio->mutex);
            audio->rate = c.present;
            audio->format = c.format;
            audio->setStatus = c.rateStatus;
            audio->formatReadStatus = c.formatRead;
            audio->formatSetStatus = c.formatSet;
            audio->calls.clear();
        }
        ManagerLogCapture log({"param"});
        EXPECT_EQ(device->SetSampleRate(c.requested, 700), c.result);
        EXPECT_EQ(audio->Calls(), c.calls);
        // A failed change is reported exactly once and a successful one not at all.
        EXPECT_EQ(log.Count("Couldn't set sample rate: " + std::to_string(c.requested)), c.result ? 0u : 1u);
    }
}

TEST_F(RackDevice, RateWithoutStreamFormatSendsNothing)
{
    ManagerLogCapture log({"param"});
    // 32000 has no entry in the rate-to-format mapping, so the call is refused before the device
    // is asked to change anything.
    EXPECT_FALSE(device->SetSampleRate(32000, 500));
    EXPECT_TRUE(audio->Calls().empty());
    EXPECT_EQ(log.Count("Couldn't find the StreamFormat for SampleRate: 32000"), 1u);
}

// Each rack model takes only the companion with its own serial; until then it stays not
// ready and its vendor requests go to its own interface.
TEST(RackCompanion, OnlyTheCompanionWithTheSameSerialIsTaken)
{
    FakeDeviceManager manager;
    const auto audioA = manager.Add(MakeId(kBTSSDeviceRack, "BTSSA"));
    const auto audioB = manager.Add(MakeId(kBTSSDeviceRack, "BTSSB"));
    // Atomic because the ready notifications arrive on the devices' search threads while this
    // thread reads the counters.
    std::atomic<int> readyA{0};
    std::atomic<int> readyB{0};
    auto deviceA = std::make_shared<BTSSDevice>(audioA, &manager);
    auto deviceB = std::make_shared<BTSSDevice>(audioB, &manager);
    ASSERT_TRUE(deviceA->StoreReadyNotification([&] { ++readyA; }));
    ASSERT_TRUE(deviceB->StoreReadyNotification([&] { ++readyB; }));
    // Add tells no listener, so the devices can discover these units only through their own
    // repeated search.
    const auto companionB = manager.Add(MakeId(kBTSSDeviceCompanion, "BTSSB"));
    const auto stranger = manager.Add(MakeId(kBTSSDeviceCompanion, "BTSSX"));

    ASSERT_TRUE(WaitUntil([&] { return deviceB->IsReady(); }));
    EXPECT_TRUE(deviceB->IsSearchStopped());
    // That something does not happen can only be shown by waiting. Device A has had time to see
    // both foreign companions and must have refused them.
    std::this_thread::sleep_for(1200ms); // more than one walk
    EXPECT_FALSE(deviceA->IsReady());
    EXPECT_FALSE(deviceA->IsSearchStopped());
    EXPECT_EQ(readyA.load(), 0);
    EXPECT_EQ(readyB.load(), 1);

    // Being ready changes the route: B's request reaches companionB and leaves audioB empty, while
    // A still uses audioA.
    uint16_t value = 0;
    deviceA->GetParam("iABUTTONSTATE", 0, &value, 0);
    deviceB->GetParam("iABUTTONSTATE", 0, &value, 0);
    EXPECT_EQ(audioA->Calls(), (Strings{"vendor-in 0x90 3 0 2"}));
    EXPECT_EQ(companionB->Calls(), (Strings{"vendor-in 0x90 3 0 2"}));
    EXPECT_TRUE(audioB->Calls().empty());
    EXPECT_TRUE(stranger->Calls().empty());

    const auto companionA = manager.Add(MakeId(kBTSSDeviceCompanion, "BTSSA"));
    ASSERT_TRUE(WaitUntil([&] { return deviceA->IsReady(); }));
    EXPECT_EQ(readyA.load(), 1);

    // A search started again finds it again and announces it again.
    deviceA->StartCompanionSearch();
    ASSERT_TRUE(WaitUntil([&] { return readyA.load() == 2; }));

    // A searching device goes at once, not after its next walk.
    auto searching = std::make_shared<BTSSDevice>(manager.Add(MakeId(kBTSSDeviceRack, "BTSSC")), &manager);
    // Gives the new search thread time to start and settle into its wait, so the reset has a
    // running search to interrupt.
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    searching.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

// The last holder may let the device go from inside the ready notification, on the search
// thread: the thread cannot wait for itself and must leave without touching the device.
TEST(RackCompanion, DeviceReleasedInsideItsReadyNotification)
{
    ManagerLogCapture log({"usb"});
    FakeDeviceManager manager;
    const auto audio = manager.Add(MakeId(kBTSSDeviceRack, "BTSSA"));
    auto device = std::make_shared<BTSSDevice>(audio, &manager);
    // Observes the device's destruction without keeping it alive.
    std::weak_ptr<BTSSDevice> watch = device;
    std::shared_ptr<BTSSDevice> holder = device;
    // Leaves holder as the only owner, so the reset inside the notification destroys the device
    // there.
    device.reset();
    std::atomic<bool> released{false};
    std::thread::id notifiedOn;
    holder->StoreReadyNotification([&] {
        notifiedOn = std::this_thread::get_id();
        holder.reset();
        // Set after the reset, so a waiter that sees true finds the device gone. As an atomic
        // store it also makes the plain notifiedOn readable from the test thread.
        released = true;
    });

    // Listed only after the notification is stored, so the search cannot succeed before there is
    // something to call.
    manager.Add(MakeId(kBTSSDeviceCompanion, "BTSSA"));
    ASSERT_TRUE(WaitUntil([&] { return released.load(); }));
    EXPECT_NE(notifiedOn, std::this_thread::get_id());
    EXPECT_TRUE(watch.expired());
    // The message may come after released is set, so it is waited for while log and manager still
    // exist.
    EXPECT_TRUE(WaitUntil([&] { return log.Count("Sopping Stm research thread") == 1; }));
}
