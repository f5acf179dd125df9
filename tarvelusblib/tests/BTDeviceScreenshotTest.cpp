// Screen images of the vendor-request models, read page by page from the fake driver.
#include "BTDeviceTestSupport.h"

#include "BaltaroLib/BTX8Device.h"

#include <cstring>

using namespace Tarvel::BaltaroLib;
using Screen = GenericUsbDevice::ScreenInfo;

namespace
{

// Pixel number i of the test screen: a hash of i, so that every page's content tells
// where it belongs.
uint16_t PatternPixel(size_t pixel)
{
    // The product is shifted first, then cut to 16 bits, so the result is bits 7 to 22 of it.
    // Pixel 1 gives 28403 (0x6EF3).
    return static_cast<uint16_t>(pixel * 2654435761u >> 7);
}

// Rounded v * 255 / 31 and v * 255 / 63, in integers.
uint8_t Scale5(uint32_t v)
{
    // Doubling both sides puts the rounding half into integers: 1 gives 541 / 62 = 8 and 31 gives
    // 15841 / 62 = 255.
    return static_cast<uint8_t>((v * 510 + 31) / 62);
}
uint8_t Scale6(uint32_t v)
{
    return static_cast<uint8_t>((v * 510 + 63) / 126);
}

} // namespace

class BTDeviceScreenshot : public FacadeFixture
{
protected:
    void SetUp() override
    {
        // The base opens the interface and clears the recorded requests first, so the page counts
        // below start from zero and opening is not answered by the page handler.
        FacadeFixture::SetUp();
        // The screen answers request 200 with value 0: page `wIndex` of the pattern.
        fake.inHandler = [this](const FakeRequest& r, uint8_t* buffer, uint32_t length, uint32_t& transferred) {
            if (r.request != 200 || r.wValue != 0)
                return 0xEE000001u;
            // The i + 1 bound keeps an odd length from writing past the buffer.
            for (uint32_t i = 0; i + 1 < length; i += 2)
            {
                // Page p starts at pixel p * 512, so page 1 begins with pixel 512. Each pixel goes
                // out low byte first.
                const uint16_t pixel = PatternPixel((size_t{r.wIndex} * 1024 + i) / 2);
                buffer[i] = static_cast<uint8_t>(pixel);
                buffer[i + 1] = static_cast<uint8_t>(pixel >> 8);
            }
            // A short page still reports success and just lacks its last pixel, so the reader has
            // to compare the count.
            transferred = r.wIndex == shortPage ? length - 2 : length;
            return 0u;
        };
    }

    std::vector<FakeRequest> Pages() { return fake.Requests(); }

    // Outside the 16-bit range of wIndex, so by default no page is short.
    uint32_t shortPage = 0xFFFFFFFF;
};

TEST_F(BTDeviceScreenshot, PagesDecodeToThePattern)
{
    BTX8Device device(audio);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(device.ReadScreenshot(Screen{320, 240, 0}, pixels));
    const auto pages = Pages();
    // 320 * 240 * 2 = 153600 bytes, exactly 150 pages of 1024.
    ASSERT_EQ(pages.size(), 150u) << "153600 bytes in whole pages, no last request";
    for (uint16_t p = 0; p < pages.size(); ++p)
    {
        EXPECT_EQ(pages[p].wIndex, p);
        EXPECT_EQ(pages[p].length, 1024u);
        EXPECT_EQ(pages[p].request, 200);
        EXPECT_EQ(pages[p].recipient, 0u);
    }
    ASSERT_EQ(pixels.size(), 320u * 240u * 4u);
    for (size_t i = 0; i < 320 * 240; ++i)
    {
        const uint16_t v = PatternPixel(i);
        // Output order is alpha, red, green, blue, with alpha fixed at 255.
        const uint8_t expected[4] = {255, Scale5(v >> 11), Scale6((v >> 5) & 0x3F), Scale5(v & 0x1F)};
        ASSERT_EQ(std::memcmp(&pixels[i * 4], expected, 4), 0) << "pixel " << i;
    }
}

TEST_F(BTDeviceScreenshot, PageCountsAndFailures)
{
    BTX8Device device(audio);
    std::vector<uint8_t> pixels;

    // 2000 bytes: one whole page and a last one of 976 bytes at index 1.
    ASSERT_TRUE(device.ReadScreenshot(Screen{100, 10, 0}, pixels));
    auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].wIndex, 1);
    EXPECT_EQ(pages[1].length, 976u);
    EXPECT_EQ(pixels.size(), 1000u * 4u);

    fake.ClearRequests();
    pixels = {1, 2, 3};
    // An empty screen is a success: the old content of the vector is dropped and nothing is
    // requested.
    EXPECT_TRUE(device.ReadScreenshot(Screen{0, 240, 0}, pixels));
    EXPECT_TRUE(pixels.empty());
    EXPECT_TRUE(Pages().empty());

    BTDeviceLogCapture log;
    EXPECT_FALSE(device.ReadScreenshot(Screen{320, 240, 1}, pixels));
    EXPECT_EQ(log.Count("SCREENSHOT : Cannot find a pixel converter for this pixel format.", "state", "error"), 1u);
    EXPECT_TRUE(Pages().empty());

    shortPage = 37;
    pixels.clear();
    EXPECT_FALSE(device.ReadScreenshot(Screen{320, 240, 0}, pixels));
    EXPECT_EQ(log.Count("SCREENSHOT : Received corrupted page. NB = 37", "state", "error"), 1u);
    EXPECT_TRUE(pixels.empty()) << "no partial image";
    // Pages 0 to 37 were requested; reading stops at the first bad one.
    EXPECT_EQ(Pages().size(), 38u);

    // For 2000 bytes page 1 is the last, partial page, which has an error message of its own.
    shortPage = 1;
    EXPECT_FALSE(device.ReadScreenshot(Screen{100, 10, 0}, pixels));
    EXPECT_EQ(log.Count("SCREENSHOT : Received corrupted page for last page", "state", "error"), 1u);

    // Beyond what a 16-bit page index can address: refused before any request.
    fake.ClearRequests();
    // 65535 * 65535 * 2 is 8589672450 bytes, more than 8 million pages and also more than 32 bits
    // can hold.
    EXPECT_FALSE(device.ReadScreenshot(Screen{65535, 65535, 0}, pixels));
    EXPECT_TRUE(Pages().empty());

    // The vendor interface gone: the first page fails.
    audio.reset();
    EXPECT_FALSE(device.ReadScreenshot(Screen{100, 10, 0}, pixels));
    EXPECT_EQ(log.Count("SCREENSHOT : Received corrupted page. NB = 0"), 1u);
}

TEST(PixelRgb565, ConvertsChannelsAndIgnoresAnOddByte)
{
    const GenericUsbDevice::PixelRgb565StreamConverter converter;
    EXPECT_EQ(converter.BytesPerPixel(), 2);
    EXPECT_TRUE(converter.Convert({}).empty());
    EXPECT_TRUE(converter.Convert({0xFF}).empty());
    EXPECT_EQ(converter.Convert({0xFF, 0xFF}), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(converter.Convert({0x00, 0xF8}), (std::vector<uint8_t>{255, 255, 0, 0}));
    // 0x0841 is red 1, green 2, blue 1, and each scales to 8. The third byte is half a pixel and
    // is dropped.
    EXPECT_EQ(converter.Convert({0x41, 0x08, 0x07}), (std::vector<uint8_t>{255, 8, 8, 8}));
    EXPECT_EQ(converter.Convert({0xE0, 0x07}), (std::vector<uint8_t>{255, 0, 255, 0}));
}

TEST_F(BTDeviceScreenshot, VendorRequestsFollowTheVendorInterface)
{
    BTX8Device device(audio);
    auto companion = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
    ASSERT_EQ(companion->Open(context), Tarvel::USB::DeviceStatus::Success);
    device.SetVendorInterface(companion);
    // The page handler has to go, so that the fixed reply answers the parameter request.
    fake.inHandler = nullptr;
    fake.inReply = {1, 0};
    uint8_t value[2];
    EXPECT_TRUE(device.GetParam(uint16_t{2}, 0, value, 0));
    companion.reset();
    // The fixture's own interface is still open, so the failure shows that there is no fallback to
    // it.
    EXPECT_FALSE(device.GetParam(uint16_t{2}, 0, value, 0)) << "the companion is gone";
    EXPECT_FALSE(device.SetParam(uint16_t{2}, 0, value, 0));
}
