// The vendor-request facade of a virtual BTX8 behind the simulated driver: parameters by
// name in the unit's state block, and the screen read page by page.
#include "BaltaroLib/BTX8Device.h"
#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Tarvel::BaltaroLib;
using Tarvel::USB::DeviceStatus;

namespace
{

constexpr const char* kFacadeVendorSerial = "X8A";

// The simulated unit's test image: RGB565 value of pixel (x, y).
uint16_t TestImagePixel(uint32_t x, uint32_t y)
{
    return static_cast<uint16_t>((((x / 8) % 32) << 11) | (((y / 4) % 64) << 5) | ((x + y) % 32));
}

} // namespace

class FacadeBtx8 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qcsim_reset(R"({"devices": [{"model": "BTX8", "serial": "X8A",
            "screen": {"width": 100, "height": 10}}]})"),
                  QCSIM_OK)
            << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << api.GetLastError();
        ASSERT_EQ(api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices), 0u);
        ASSERT_EQ(api.GetDeviceCount(), 1u);
        record.identifier.uid = "USB\\VID_1D5A&PID_AFE0\\X8A";
        Tarvel::USB::InterfaceContext context;
        context.driverApi = &api;
        context.managerKind = 3;
        audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
        ASSERT_EQ(audio->Open(context), DeviceStatus::Success);
        device = std::make_shared<BTX8Device>(audio);
        qcsim_log_clear();
    }
    void TearDown() override
    {
        device.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<BTX8Device> device;
};

TEST_F(FacadeBtx8, ParameterByNameInTheStateBlock)
{
    const uint8_t routing[2] = {0x34, 0x12};
    ASSERT_TRUE(device->SetParam(std::string("iAUDIOROUTING"), 3, routing, 0));
    uint16_t value = 0;
    ASSERT_EQ(qcsim_get_block_value(kFacadeVendorSerial, 0, 28, 3, &value), QCSIM_OK);
    EXPECT_EQ(value, 0x1234);
    uint8_t back[2] = {0, 0};
    ASSERT_TRUE(device->GetParam(std::string("iAUDIOROUTING"), 3, back, 0));
    EXPECT_EQ(back[0] | (back[1] << 8), 0x1234);

    qcsim_log_entry entry{};
    ASSERT_EQ(qcsim_log_count(), 2u);
    ASSERT_EQ(qcsim_log_get(0, &entry, nullptr, 0), QCSIM_OK);
    EXPECT_STREQ(entry.call, "ClassVendorRequestOut");
    EXPECT_EQ(entry.request, 0x10);
    EXPECT_EQ(entry.w_value, 28);
    EXPECT_EQ(entry.w_index, 3);
    EXPECT_EQ(entry.recipient, 0);
    EXPECT_EQ(entry.class_request, 0);
}

TEST_F(FacadeBtx8, ScreenPagesDecodeToTheTestImage)
{
    // The screen's size as the rack controller reads it: request 200, value 1.
    uint8_t info[5] = {};
    uint32_t transferred = 0;
    ASSERT_TRUE(device->VendorRequestIn(GenericUsbDevice::kScreenshotRequest, 1, 0, 5, info, &transferred));
    const GenericUsbDevice::ScreenInfo screen{static_cast<uint16_t>(info[0] | (info[1] << 8)),
                                              static_cast<uint16_t>(info[2] | (info[3] << 8)), info[4]};
    ASSERT_EQ(screen.width, 100);
    ASSERT_EQ(screen.height, 10);
    qcsim_log_clear();

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(device->ReadScreenshot(screen, pixels));
    ASSERT_EQ(pixels.size(), 100u * 10u * 4u);
    for (uint32_t y = 0; y < 10; ++y)
    {
        for (uint32_t x = 0; x < 100; ++x)
        {
            const uint16_t p = TestImagePixel(x, y);
            const uint8_t* got = &pixels[(y * 100 + x) * 4];
            // Rounded 5- and 6-bit channels scaled to 8 bits.
            const uint8_t expected[4] = {255, static_cast<uint8_t>(((p >> 11) * 510 + 31) / 62),
                                         static_cast<uint8_t>((((p >> 5) & 0x3F) * 510 + 63) / 126),
                                         static_cast<uint8_t>(((p & 0x1F) * 510 + 31) / 62)};
            ASSERT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(expected, expected + 4))
                << "pixel " << x << ", " << y;
        }
    }

    // 2000 bytes: page 0 whole, then the last 976 bytes at index 1.
    ASSERT_EQ(qcsim_log_count(), 2u);
    const uint32_t lengths[2] = {1024, 976};
    for (uint32_t i = 0; i < 2; ++i)
    {
        qcsim_log_entry entry{};
        ASSERT_EQ(qcsim_log_get(i, &entry, nullptr, 0), QCSIM_OK);
        EXPECT_STREQ(entry.call, "ClassVendorRequestIn");
        EXPECT_EQ(entry.request, 200);
        EXPECT_EQ(entry.w_value, 0);
        EXPECT_EQ(entry.w_index, i);
        EXPECT_EQ(entry.length, lengths[i]);
        EXPECT_EQ(entry.transferred, lengths[i]);
    }

    // A page cut short by the unit fails the whole image.
    ASSERT_EQ(qcsim_inject_short_reply(kFacadeVendorSerial, "ClassVendorRequestIn", 200, 1000, 1), QCSIM_OK);
    pixels.clear();
    EXPECT_FALSE(device->ReadScreenshot(screen, pixels));
    EXPECT_TRUE(pixels.empty());
}
