// DFU through the simulated libusb: detach and re-enumeration, download with its end block,
// upload, scripted status answers, a unit that stops answering, protocol violations.

#include "LibusbTestSupport.h"

#include <future>

using namespace usbtest;
using namespace std::chrono_literals;

namespace
{

constexpr uint8_t kDnload = 1, kUpload = 2, kClrStatus = 4, kGetState = 5;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 7));
    return out;
}

class LibusbDfuTest : public LibusbTest
{
protected:
    std::string Scenario() const override
    {
        return R"({"libusb": {"leave_ms": 5, "away_ms": 20, "devices": [
            {"serial": "APP001", "product_id": "0xAF70", "dfu_product_id": "0x0602", "interfaces": ["audio", "dfu"]},
            {"serial": "DFU001", "mode": "dfu", "firmware_size": 200, "transfer_size": 256},
            {"serial": "RST001", "dfu_attributes": "0x07", "interfaces": ["dfu"]},
            {"serial": "NTD001", "mode": "dfu", "dfu_attributes": "0x0B"},
            {"serial": "NTW001", "mode": "dfu", "dfu_attributes": "0x03"}]}})";
    }

    static uint8_t State(libusb_device_handle* h)
    {
        uint8_t state = 0xEE;
        EXPECT_EQ(libusb_control_transfer(h, kDfuIn, kGetState, 0, 0, &state, 1, 1000), 1);
        return state;
    }

    static int Dnload(libusb_device_handle* h, uint16_t block, std::vector<uint8_t> data)
    {
        return libusb_control_transfer(h, kDfuOut, kDnload, block, 0, data.empty() ? nullptr : data.data(),
                                       static_cast<uint16_t>(data.size()), 0);
    }
};

} // namespace

TEST_F(LibusbDfuTest, DetachDownloadManifestAndReturnToApplication)
{
    libusb_device_handle* app = Open("APP001");
    ASSERT_NE(app, nullptr);
    // The unit's own detach request to its DFU interface (number 3 behind the audio ones).
    ASSERT_EQ(libusb_control_transfer(app, kDfuOut, 0xF2, 0, 3, nullptr, 0, 0), 0);
    EXPECT_TRUE(Info("APP001").moving);
    ASSERT_TRUE(WaitForUnit("APP001", QCSIM_USB_MODE_DFU));
    unsigned char byte;
    EXPECT_EQ(libusb_control_transfer(app, 0x80, LIBUSB_REQUEST_GET_CONFIGURATION, 0, 0, &byte, 1, 100),
              LIBUSB_ERROR_NO_DEVICE);
    Close(app);

    // Same serial, DFU product id, one DFU-mode interface.
    libusb_device_handle* h = Open("APP001");
    ASSERT_NE(h, nullptr);
    libusb_device* dev = libusb_get_device(h);
    libusb_device_descriptor d;
    ASSERT_EQ(libusb_get_device_descriptor(dev, &d), LIBUSB_SUCCESS);
    EXPECT_EQ(d.idProduct, 0x0602);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(dev, &config), LIBUSB_SUCCESS);
    ASSERT_EQ(config->bNumInterfaces, 1);
    const auto& dfu = config->interface[0].altsetting[0];
    EXPECT_EQ(dfu.bInterfaceClass, 0xFE);
    EXPECT_EQ(dfu.bInterfaceSubClass, 1);
    EXPECT_EQ(dfu.bInterfaceProtocol, 2);
    const int transferSize = dfu.extra[5] | (dfu.extra[6] << 8);
    libusb_free_config_descriptor(config);
    ASSERT_EQ(transferSize, 1024);
    ASSERT_EQ(libusb_claim_interface(h, 0), LIBUSB_SUCCESS);

    // Image 2: start request, two full blocks, a short one, the zero-length end block.
    const auto image = Pattern(2500, 7);
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, 0xF4, 2, 0, nullptr, 0, 0), 0);
    uint16_t block = 0;
    for (size_t pos = 0; pos < image.size(); pos += transferSize, ++block)
    {
        const size_t n = std::min<size_t>(transferSize, image.size() - pos);
        ASSERT_EQ(Dnload(h, block, {image.begin() + pos, image.begin() + pos + n}), static_cast<int>(n));
        uint8_t status[6];
        ASSERT_EQ(DfuStatus(h, status), 6);
        EXPECT_EQ(status[0], 0);
        EXPECT_EQ(status[4], 5) << "dfuDNLOAD-IDLE after block " << block;
    }
    ASSERT_EQ(Dnload(h, block, {}), 0);
    uint8_t status[6];
    ASSERT_EQ(DfuStatus(h, status), 6);
    EXPECT_EQ(status[4], 7); // dfuMANIFEST: the image is written now
    std::vector<uint8_t> flash(4096);
    uint32_t size = 0;
    ASSERT_EQ(qcsim_usb_read_flash("APP001", 2, flash.data(), static_cast<uint32_t>(flash.size()), &size), QCSIM_OK);
    flash.resize(size);
    EXPECT_EQ(flash, image);
    ASSERT_EQ(qcsim_usb_read_flash("APP001", 0, nullptr, 0, &size), QCSIM_OK);
    EXPECT_EQ(size, 16384u); // image 0 untouched
    ASSERT_EQ(DfuStatus(h, status), 6);
    EXPECT_EQ(status[4], 2); // manifestation tolerant: idle again

    // The wire as the unit saw it.
    const auto blocks = Log("control_transfer");
    std::vector<LogRecord> dnloads;
    for (const auto& r : blocks)
        if (r.entry.bm_request_type == kDfuOut && r.entry.b_request == kDnload)
            dnloads.push_back(r);
    ASSERT_EQ(dnloads.size(), 4u);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(dnloads[i].entry.w_value, i);
    EXPECT_EQ(dnloads[1].data, std::vector<uint8_t>(image.begin() + 1024, image.begin() + 2048));
    EXPECT_EQ(dnloads[3].entry.w_length, 0);

    // End of DFU: the unit leaves and comes back in application mode.
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, 0xF3, 0, 0, nullptr, 0, 0), 0);
    ASSERT_TRUE(WaitForUnit("APP001", QCSIM_USB_MODE_APPLICATION));
    EXPECT_EQ(Info("APP001").arrivals, 3u);
    EXPECT_EQ(Info("APP001").product_id, 0xAF70);
    std::vector<LogRecord> plugs;
    for (auto& r : Log("plug"))
        if (std::string(r.entry.serial) == "APP001")
            plugs.push_back(r);
    ASSERT_EQ(plugs.size(), 3u); // at the start, in DFU mode, back
    EXPECT_STREQ(plugs[1].entry.note, "DFU mode");
    EXPECT_STREQ(plugs[2].entry.note, "application mode");
    EXPECT_NE(plugs[1].entry.address, plugs[2].entry.address);
}

TEST_F(LibusbDfuTest, UploadReadsTheImageUntilAShortBlock)
{
    libusb_device_handle* h = Open("DFU001");
    ASSERT_NE(h, nullptr);
    const auto image = Pattern(200, 3);
    ASSERT_EQ(qcsim_usb_write_flash("DFU001", 0, image.data(), static_cast<uint32_t>(image.size())), QCSIM_OK);
    std::vector<uint8_t> read;
    uint8_t block[64];
    int n = 0;
    uint16_t number = 0;
    do
    {
        n = libusb_control_transfer(h, kDfuIn, kUpload, number++, 0, block, sizeof block, 1000);
        ASSERT_GE(n, 0);
        read.insert(read.end(), block, block + n);
    } while (n == static_cast<int>(sizeof block));
    EXPECT_EQ(read, image);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(State(h), 2); // the short block ended the upload: the next one starts over
    ASSERT_EQ(libusb_control_transfer(h, kDfuIn, kUpload, 0, 0, block, sizeof block, 1000), 64);
    EXPECT_EQ(block[0], image[0]);
}

TEST_F(LibusbDfuTest, ScriptedStatusAnswers)
{
    libusb_device_handle* h = Open("DFU001");
    ASSERT_NE(h, nullptr);
    const qcsim_usb_status_step script[] = {
        {QCSIM_USB_STATUS_ANSWER, 0, 4, 0, 0, 5, 3},  // three busy answers, poll 5 ms
        {QCSIM_USB_STATUS_NATURAL, 0, 0, 0, 0, 0, 1}, // the unit's own: dfuDNLOAD-IDLE
        {QCSIM_USB_STATUS_SHORT, 0, 0, 3, 0, 0, 1},   // 3 bytes only
        {QCSIM_USB_STATUS_STALL, 0, 0, 0, 0, 0, 1},
        {QCSIM_USB_STATUS_ANSWER, 0x03, 10, 0, 0, 0x123456, 1}, // errWRITE, dfuERROR
    };
    ASSERT_EQ(qcsim_usb_script_status("DFU001", script, 5), QCSIM_OK);
    ASSERT_EQ(Dnload(h, 0, Pattern(100, 1)), 100);
    uint8_t s[6];
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(DfuStatus(h, s), 6);
        EXPECT_EQ(s[4], 4);
        EXPECT_EQ(s[1], 5);
    }
    ASSERT_EQ(DfuStatus(h, s), 6);
    EXPECT_EQ(s[4], 5);
    EXPECT_EQ(DfuStatus(h, s), 3);
    EXPECT_EQ(DfuStatus(h, s), LIBUSB_ERROR_PIPE);
    ASSERT_EQ(DfuStatus(h, s), 6);
    EXPECT_EQ(s[0], 0x03);
    EXPECT_EQ(s[1] | (s[2] << 8) | (s[3] << 16), 0x123456);
    EXPECT_EQ(s[4], 10);
    // The scripted error is the unit's state now: blocks stall until CLRSTATUS.
    EXPECT_EQ(Dnload(h, 1, Pattern(100, 2)), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(State(h), 10);
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, kClrStatus, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(State(h), 2);
    EXPECT_EQ(Info("DFU001").dfu_status, 0);
}

TEST_F(LibusbDfuTest, ProtocolViolationsStallIntoDfuError)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> blocks; // sent in turn without status reads between
        uint8_t status;
    };
    const std::vector<Case> cases{
        {"block without status read before the next", {Pattern(16, 1), Pattern(16, 2)}, 0x0F},
        {"block larger than wTransferSize", {Pattern(257, 1)}, 0x0F},
        {"end block without any data", {{}}, 0x09},
    };
    libusb_device_handle* h = Open("DFU001");
    ASSERT_NE(h, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int last = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i)
            last = Dnload(h, static_cast<uint16_t>(i), c.blocks[i]);
        EXPECT_EQ(last, LIBUSB_ERROR_PIPE);
        uint8_t s[6];
        ASSERT_EQ(DfuStatus(h, s), 6);
        EXPECT_EQ(s[4], 10);
        EXPECT_EQ(s[0], c.status);
        ASSERT_EQ(libusb_control_transfer(h, kDfuOut, kClrStatus, 0, 0, nullptr, 0, 0), 0);
    }
    uint32_t size = 0;
    ASSERT_EQ(qcsim_usb_read_flash("DFU001", 0, nullptr, 0, &size), QCSIM_OK);
    EXPECT_EQ(size, 200u); // nothing was written
}

TEST_F(LibusbDfuTest, AUnitThatStopsAnsweringTimesOut)
{
    libusb_device_handle* h = Open("DFU001");
    ASSERT_NE(h, nullptr);
    const qcsim_usb_status_step silent{QCSIM_USB_STATUS_SILENT, 0, 0, 0, 0, 0, 3};
    ASSERT_EQ(qcsim_usb_script_status("DFU001", &silent, 1), QCSIM_OK);
    uint8_t s[6];

    // With a time-out: it ends after it.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DfuStatus(h, s, 0, 60), LIBUSB_ERROR_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 60ms);
    EXPECT_LT(took, 2000ms);

    // Without one real libusb would wait for ever: it ends at the limit, marked as a hang.
    qcsim_usb_set_no_timeout_limit(80);
    EXPECT_EQ(DfuStatus(h, s, 0, 0), LIBUSB_ERROR_TIMEOUT);
    const auto statusReads = Log("control_transfer");
    ASSERT_FALSE(statusReads.empty());
    EXPECT_EQ(statusReads.back().entry.hang, 1);
    EXPECT_EQ(statusReads.back().entry.result, LIBUSB_ERROR_TIMEOUT);

    // A unit unplugged meanwhile ends the wait at once.
    qcsim_usb_set_no_timeout_limit(20000);
    start = std::chrono::steady_clock::now();
    auto pending = std::async(std::launch::async, [&] { return DfuStatus(h, s, 0, 0); });
    std::this_thread::sleep_for(30ms);
    ASSERT_EQ(qcsim_usb_unplug("DFU001"), QCSIM_OK);
    EXPECT_EQ(pending.get(), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
    qcsim_usb_set_no_timeout_limit(10000);
}

TEST_F(LibusbDfuTest, DetachWithoutWillDetachWaitsForAReset)
{
    libusb_device_handle* h = Open("RST001");
    ASSERT_NE(h, nullptr);
    // DFU_DETACH with a 20 ms time-out and no reset: back to appIDLE.
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, 0, 20, 0, nullptr, 0, 1000), 0);
    EXPECT_EQ(State(h), 1);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(State(h), 0);
    EXPECT_FALSE(Info("RST001").moving);

    // Reset within the time-out: the unit re-enumerates in DFU mode, the handle is lost.
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, 0, 1000, 0, nullptr, 0, 1000), 0);
    EXPECT_EQ(libusb_reset_device(h), LIBUSB_ERROR_NOT_FOUND);
    ASSERT_TRUE(WaitForUnit("RST001", QCSIM_USB_MODE_DFU));
    Close(h);

    // A reset in DFU mode returns to the application.
    h = Open("RST001");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(libusb_reset_device(h), LIBUSB_ERROR_NOT_FOUND);
    ASSERT_TRUE(WaitForUnit("RST001", QCSIM_USB_MODE_APPLICATION));
}

TEST_F(LibusbDfuTest, UnitsThatAreNotManifestationTolerantLeaveDfuModeAfterTheImage)
{
    // With bitWillDetach the unit goes back to its application by itself; without, it waits
    // in dfuMANIFEST-WAIT-RESET for a reset.
    for (const char* serial : {"NTD001", "NTW001"})
    {
        SCOPED_TRACE(serial);
        const bool willDetach = std::string(serial) == "NTD001";
        libusb_device_handle* h = Open(serial);
        ASSERT_NE(h, nullptr);
        const auto image = Pattern(10, 9);
        ASSERT_EQ(Dnload(h, 0, image), 10);
        uint8_t s[6];
        ASSERT_EQ(DfuStatus(h, s), 6);
        ASSERT_EQ(Dnload(h, 1, {}), 0);
        ASSERT_EQ(DfuStatus(h, s), 6);
        EXPECT_EQ(s[4], 7);
        if (willDetach)
        {
            EXPECT_TRUE(Info(serial).moving);
        }
        else
        {
            EXPECT_EQ(State(h), 8);
            EXPECT_FALSE(Info(serial).moving);
            EXPECT_EQ(libusb_reset_device(h), LIBUSB_ERROR_NOT_FOUND);
        }
        ASSERT_TRUE(WaitForUnit(serial, QCSIM_USB_MODE_APPLICATION));
        std::vector<uint8_t> flash(64);
        uint32_t size = 0;
        ASSERT_EQ(qcsim_usb_read_flash(serial, 0, flash.data(), 64, &size), QCSIM_OK);
        flash.resize(size);
        EXPECT_EQ(flash, image);
    }
}
