/*
 * Runs UsbDfu against a simulated USB bus on which one unit is swapped for another, as happens
 * when a device enters and leaves its firmware update mode. The bench's handlers play the device:
 * a detach request or a reset replaces the application unit with the DFU unit, which records the
 * blocks it takes, and a reset of the DFU unit swaps them back. Each test builds the bench first,
 * then enumerates with the driver, sets an image, starts the download and polls until it ends.
 * What the device saw is then compared with what UsbDfu reported.
 */
#include "DriverStatus.h"
#include "FakeUsb.h"
#include "UsbAudioDriver.h"
#include "UsbDfu.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace Tarvel::UsbDriver;

namespace
{

// A QL4 that detaches into its DFU mode (another product id, the same serial), takes an
// image in blocks and comes back in its application mode after the reset.
struct DfuBench
{
    FakeUsb::Unit application = FakeUsb::MakeUnit(0xAF70, "QL4X240117", 1);
    FakeUsb::Unit dfu = FakeUsb::MakeUnit(0xAF71, "QL4X240117", 1);
    // Guards received, blocks and blockSizes, which the DFU unit's handler fills while a download
    // runs.
    std::mutex lock;
    std::vector<uint8_t> received;
    std::vector<uint16_t> blocks;
    std::vector<uint16_t> blockSizes;
    bool stallBlocks = false;
    bool busyForEver = false;
    int applicationResets = 0;

    // attributes and transferSize: the DFU functional descriptor's bmAttributes (bit 3:
    // the unit detaches on its own) and wTransferSize.
    explicit DfuBench(uint8_t attributes = 0x0F, uint16_t transferSize = 64)
    {
        dfu.config = FakeUsb::AudioConfig(false, true);
        // Starts unplugged, so enumeration meets only the application unit until a swap.
        dfu.plugged = false;
        // Finds the DFU functional descriptor by its length 9 and type 0x21 at any byte offset,
        // and patches it in both units so that they agree. The size is little-endian: 4000
        // (0x0FA0) is stored as A0 0F.
        for (FakeUsb::Unit* unit : {&application, &dfu})
            for (size_t i = 0; i + 9 <= unit->config.size(); ++i)
                if (unit->config[i] == 9 && unit->config[i + 1] == 0x21)
                {
                    unit->config[i + 2] = attributes;
                    unit->config[i + 5] = static_cast<uint8_t>(transferSize);
                    unit->config[i + 6] = static_cast<uint8_t>(transferSize >> 8);
                }
        // Bit 3 decides which event causes the swap: with 0x0F the detach request does it, with
        // 0x07 only the reset that follows.
        const bool willDetach = (attributes & 0x08) != 0;
        application.handler = [this, willDetach](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            if (s.type == 0x21 && s.request == 0 && s.index == 2 && willDetach) // detach
                Swap(application, dfu);
            reply.assign(s.length, 0);
            return 0;
        };
        application.onReset = [this, willDetach] {
            ++applicationResets;
            if (!willDetach)
                Swap(application, dfu);
        };
        dfu.handler = [this](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            std::lock_guard<std::mutex> guard(lock);
            if (s.type == 0x21 && s.request == 1)
            {
                // A stalled block returns before it is recorded, so received stays empty. The cast
                // keeps the lambda's return type int in every branch; without it the deduced types
                // would conflict.
                if (stallBlocks)
                    return static_cast<int>(LIBUSB_ERROR_PIPE);
                // The closing zero-length block is recorded too: 200 bytes at 64 per block give
                // sizes 64, 64, 64, 8 and 0.
                blocks.push_back(s.value);
                blockSizes.push_back(s.length);
                received.insert(received.end(), s.out.begin(), s.out.end());
                return 0;
            }
            if (s.type == 0xA1 && s.request == 3)
            {
                if (busyForEver)
                    reply = {0, 0xFF, 0xFF, 0xFF, 4, 0}; // busy: poll again after 4.6 hours
                else
                    reply = {0, 1, 0, 0, 5, 0}; // OK, poll after 1 ms, download idle
                return 0;
            }
            return static_cast<int>(LIBUSB_ERROR_PIPE);
        };
        dfu.onReset = [this] {
            // The new version is set before the swap, so the application unit is already changed
            // when it reappears.
            application.descriptor.bcdDevice = 0x0130;
            Swap(dfu, application);
        };
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> guard(bus.lock);
        // The bus keeps raw pointers into this object, so they are published only after both units
        // are fully set up.
        bus.units = {&application, &dfu};
        bus.log.clear();
        bus.nextResults.clear();
    }

    // Takes the pointers off the bus before the units die. Declaring the bench ahead of the driver
    // makes the driver go first.
    ~DfuBench()
    {
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> guard(bus.lock);
        bus.units.clear();
    }

    // Changes both flags under one hold of the bus lock, so no reader holding it sees both units
    // or neither. The mutex is not recursive: never call this with the bus lock held.
    static void Swap(FakeUsb::Unit& leaving, FakeUsb::Unit& coming)
    {
        std::lock_guard<std::mutex> guard(FakeUsb::TheBus().lock);
        leaving.plugged = false;
        coming.plugged = true;
    }
};

// Returns the last state read, even when the 30 seconds run out, so a download that hangs fails
// the caller's comparison. done and error hold the values from that same last poll.
uint32_t WaitForEnd(UsbDfu& dfu, uint32_t& done, uint32_t& error)
{
    uint32_t state = 0;
    uint32_t total = 0;
    TestSupport::WaitUntil(
        [&] {
            EXPECT_EQ(dfu.Status(&state, &done, &total, &error), kStatusSuccess);
            return state == UsbDfu::Finished || state == UsbDfu::Failed;
        },
        std::chrono::seconds(30));
    return state;
}

TEST(UsbDfu, AnImageGoesInBlocksAndTheUnitComesBack)
{
    DfuBench bench;
    UsbAudioDriver driver(FakeUsb::Calls(), DefaultDriverOptions());
    ASSERT_EQ(driver.EnumerateDevices(), kStatusSuccess);
    UsbDfu dfu(driver, DfuTimings{5000, 5});

    std::vector<uint8_t> image(200);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(dfu.SetImage(image), kStatusSuccess);
    ASSERT_EQ(dfu.StartDownload(0, 0, 0x20), kStatusSuccess);
    uint32_t done = 0;
    uint32_t error = 0;
    EXPECT_EQ(WaitForEnd(dfu, done, error), UsbDfu::Finished);
    EXPECT_EQ(error, kStatusSuccess);
    EXPECT_EQ(done, 200u);
    std::lock_guard<std::mutex> guard(bench.lock);
    EXPECT_EQ(bench.received, image);
    EXPECT_EQ(bench.blocks, (std::vector<uint16_t>{0, 1, 2, 3, 4})); // 64-byte blocks, then the empty one
    EXPECT_TRUE(bench.application.plugged);
    EXPECT_EQ(dfu.End(), kStatusSuccess);
}

TEST(UsbDfu, AStalledBlockFailsTheUpdateAndIsNotReportedAsDone)
{
    DfuBench bench;
    bench.stallBlocks = true;
    UsbAudioDriver driver(FakeUsb::Calls(), DefaultDriverOptions());
    ASSERT_EQ(driver.EnumerateDevices(), kStatusSuccess);
    UsbDfu dfu(driver, DfuTimings{5000, 5});
    ASSERT_EQ(dfu.SetImage(std::vector<uint8_t>(100, 1)), kStatusSuccess);
    // Only one unit is enumerated, so 1 names no device. The start below then succeeds with the
    // same image, which shows that a refused start leaves the object usable.
    EXPECT_EQ(dfu.StartDownload(1, 0, 0x20), kStatusDeviceNotPresent);
    ASSERT_EQ(dfu.StartDownload(0, 0, 0x20), kStatusSuccess);
    uint32_t done = 0;
    uint32_t error = 0;
    EXPECT_EQ(WaitForEnd(dfu, done, error), UsbDfu::Failed);
    EXPECT_EQ(error, kStatusRequestStalled);
    // The very first block was refused, so no byte may count as done.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(dfu.End(), kStatusSuccess);
}

// The detach follows the descriptor's bitWillDetach (a reset only for a unit that waits for
// one), and a transfer size above what usbfs takes in one transfer is split.
TEST(UsbDfu, TheDetachAndTheBlocksFollowTheDfuDescriptor)
{
    // The 10000-byte image splits into 4000 + 4000 + 2000. With 8192 announced, blocks are capped
    // at 4096, leaving 10000 - 8192 = 1808. Each list ends with the empty block.
    const struct
    {
        uint8_t attributes;
        uint16_t transferSize;
        int resets;
        std::vector<uint16_t> sizes;
    } cases[] = {
        {0x0F, 4000, 0, {4000, 4000, 2000, 0}},
        {0x07, 4000, 1, {4000, 4000, 2000, 0}},
        {0x0F, 8192, 0, {4096, 4096, 1808, 0}},
    };
    for (const auto& c : cases)
    {
        // Both values are traced because neither identifies a case alone: 4000 and 0x0F each occur
        // twice.
        SCOPED_TRACE(c.transferSize);
        SCOPED_TRACE(c.attributes);
        // A fresh bench for each case resets the counters and records.
        DfuBench bench(c.attributes, c.transferSize);
        UsbAudioDriver driver(FakeUsb::Calls(), DefaultDriverOptions());
        ASSERT_EQ(driver.EnumerateDevices(), kStatusSuccess);
        UsbDfu dfu(driver, DfuTimings{5000, 5});
        std::vector<uint8_t> image(10000);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 13);
        ASSERT_EQ(dfu.SetImage(image), kStatusSuccess);
        ASSERT_EQ(dfu.StartDownload(0, 0, 0x20), kStatusSuccess);
        uint32_t done = 0;
        uint32_t error = 0;
        EXPECT_EQ(WaitForEnd(dfu, done, error), UsbDfu::Finished);
        EXPECT_EQ(error, kStatusSuccess);
        std::lock_guard<std::mutex> guard(bench.lock);
        EXPECT_EQ(bench.received, image);
        EXPECT_EQ(bench.blockSizes, c.sizes);
        EXPECT_EQ(bench.applicationResets, c.resets);
        EXPECT_EQ(dfu.End(), kStatusSuccess);
    }
}

// A unit that answers "busy" for ever, asking for hours between polls, fails the update in
// the bound instead of holding it.
TEST(UsbDfu, AUnitBusyForEverFailsTheUpdateInTheBound)
{
    DfuBench bench;
    bench.busyForEver = true;
    UsbAudioDriver driver(FakeUsb::Calls(), DefaultDriverOptions());
    ASSERT_EQ(driver.EnumerateDevices(), kStatusSuccess);
    UsbDfu dfu(driver, DfuTimings{5000, 5, 300});
    ASSERT_EQ(dfu.SetImage(std::vector<uint8_t>(100, 1)), kStatusSuccess);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(dfu.StartDownload(0, 0, 0x20), kStatusSuccess);
    uint32_t done = 0;
    uint32_t error = 0;
    EXPECT_EQ(WaitForEnd(dfu, done, error), UsbDfu::Failed);
    EXPECT_EQ(error, kStatusTimeout);
    // Tighter than the 30 seconds WaitForEnd allows, and far below the 4.6 hours the unit asks
    // for, so obeying its poll delay would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(dfu.End(), kStatusSuccess);
}

} // namespace
