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
    std::mutex lock;
    std::vector<uint8_t> received;
    std::vector<uint16_t> blocks;
    bool stallBlocks = false;

    DfuBench()
    {
        dfu.config = FakeUsb::AudioConfig(false, true);
        dfu.plugged = false;
        application.handler = [this](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            if (s.type == 0x21 && s.request == 0 && s.index == 2) // detach
                Swap(application, dfu);
            reply.assign(s.length, 0);
            return 0;
        };
        dfu.handler = [this](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            std::lock_guard<std::mutex> guard(lock);
            if (s.type == 0x21 && s.request == 1)
            {
                if (stallBlocks)
                    return static_cast<int>(LIBUSB_ERROR_PIPE);
                blocks.push_back(s.value);
                received.insert(received.end(), s.out.begin(), s.out.end());
                return 0;
            }
            if (s.type == 0xA1 && s.request == 3)
            {
                reply = {0, 1, 0, 0, 5, 0}; // OK, poll after 1 ms, download idle
                return 0;
            }
            return static_cast<int>(LIBUSB_ERROR_PIPE);
        };
        dfu.onReset = [this] {
            application.descriptor.bcdDevice = 0x0130;
            Swap(dfu, application);
        };
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> guard(bus.lock);
        bus.units = {&application, &dfu};
        bus.log.clear();
        bus.nextResults.clear();
    }

    ~DfuBench()
    {
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> guard(bus.lock);
        bus.units.clear();
    }

    static void Swap(FakeUsb::Unit& leaving, FakeUsb::Unit& coming)
    {
        std::lock_guard<std::mutex> guard(FakeUsb::TheBus().lock);
        leaving.plugged = false;
        coming.plugged = true;
    }
};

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
    EXPECT_EQ(dfu.StartDownload(1, 0, 0x20), kStatusDeviceNotPresent);
    ASSERT_EQ(dfu.StartDownload(0, 0, 0x20), kStatusSuccess);
    uint32_t done = 0;
    uint32_t error = 0;
    EXPECT_EQ(WaitForEnd(dfu, done, error), UsbDfu::Failed);
    EXPECT_EQ(error, kStatusRequestStalled);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(dfu.End(), kStatusSuccess);
}

} // namespace
