// DFU of a unit behind the simulated driver: the image file goes to the driver, the driver
// runs the transfer, and the unit's image comes back to a file.
#include "DeviceRecord.h"
#include "driver/TUsbAudioApiDll.h"
#include "driver/TUsbInterface.h"
#include "libusb_wrapper/TUSBDfuInterface.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tarvel::USB;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

constexpr const char* kDfuDriverScenario = R"({
    "dfu": {"enter_ms": 0, "bytes_per_ms": 100000, "leave_ms": 0},
    "devices": [{"model": "QL4", "serial": "QL4X240117", "firmware_size": 4096}]
})";

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

class DriverDfu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("driver_dfu_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ASSERT_EQ(qcsim_reset(kDfuDriverScenario), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << api.GetLastError();
        ASSERT_EQ(api.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0u);
        record.identifier.uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
        context.driverApi = &api;
        context.managerKind = 3;
        ASSERT_EQ(dfu.Open(context), DeviceStatus::Success);
        ASSERT_NE(std::dynamic_pointer_cast<TUsbInterface>(dfu.GetGenericInterface()), nullptr);
    }
    void TearDown() override
    {
        qcsim_clear_faults();
        fs::remove_all(folder);
    }
    // Runs a driver transfer the way the driver device manager does, to its end state.
    uint32_t RunTransfer(bool upload)
    {
        const auto start = upload ? &TUsbAudioApiFunctions::StartDfuUpload : &TUsbAudioApiFunctions::StartDfuDownload;
        // A unit restarts after an update and comes back as a new arrival: index it again,
        // as the device manager does on arrivals.
        qcsim_device_info info{};
        for (int i = 0; i < 400 && (qcsim_device_find("QL4X240117", &info) != QCSIM_OK || info.dfu_away != 0); ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(api.Call(&TUsbAudioApiFunctions::EnumerateDevices), 0u);
        EXPECT_EQ(api.Call(start, 0u, 1u, 0x20u), 0u);
        uint32_t state = 0, done = 0, total = 0, error = 0;
        for (int i = 0; i < 500; ++i)
        {
            EXPECT_EQ(api.Call(&TUsbAudioApiFunctions::GetDfuStatus, &state, &done, &total, &error), 0u);
            if (state == 5 || state == 6)
                break;
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(api.Call(&TUsbAudioApiFunctions::EndDfuProc), 0u);
        return state;
    }

    fs::path folder;
    TUsbAudioApiDll api;
    DeviceRecord record;
    InterfaceContext context;
    TUSBDfuInterface dfu{&record};
};

TEST_F(DriverDfu, ImageGoesToTheUnitAndComesBack)
{
    const fs::path image = folder / "firmware \xC3\xA9.bin";
    std::vector<uint8_t> content(10000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 31 + 7);
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), long(content.size()));

    ASSERT_EQ(dfu.SetInputFile(image.string()), DeviceStatus::Success);
    EXPECT_EQ(dfu.GetInputFile(), "") << "the driver keeps the image, not the interface";
    ASSERT_EQ(RunTransfer(false), 5u);
    ASSERT_EQ(RunTransfer(true), 5u);

    const fs::path saved = folder / "saved.bin";
    ASSERT_EQ(dfu.SaveOutputFile(saved.string()), DeviceStatus::Success);
    EXPECT_EQ(ReadFile(saved), content);

    // The driver runs the transfer itself: the exchange operations are not the interface's.
    bool already = false;
    DfuProgress progress;
    uint16_t index = 0;
    EXPECT_EQ(dfu.EnterDfuMode(already), DeviceStatus::GenericFailure);
    EXPECT_EQ(dfu.Download(image.string(), 0), DeviceStatus::NotSupported);
    EXPECT_EQ(dfu.Upload(image.string()), DeviceStatus::NotSupported);
    EXPECT_EQ(dfu.GetProgress(0, progress), DeviceStatus::NotSupported);
    EXPECT_EQ(dfu.EndDfu(0), DeviceStatus::NotSupported);
    EXPECT_EQ(dfu.FindDfuInterface(index, already), DeviceStatus::NotSupported);
}

TEST_F(DriverDfu, FailuresAreTheDriversStatusesAndWriteNothing)
{
    EXPECT_EQ(dfu.SetInputFile(std::string()), DeviceStatus::InvalidParameter);
    EXPECT_EQ(dfu.SetInputFile((folder / "missing.bin").string()), DeviceStatus::EntityNotFound);
    EXPECT_EQ(dfu.SetInputFile(std::string("\xFF\xFE")), DeviceStatus::InvalidParameter) << "not UTF-8";

    // After an upload of the unit's own image, a driver failure while copying it out.
    ASSERT_EQ(RunTransfer(true), 5u);
    const fs::path saved = folder / "saved.bin";
    ASSERT_EQ(qcsim_inject_failure(nullptr, "GetFirmwareImage", -1, 0xEE000007u, 1), QCSIM_OK);
    EXPECT_EQ(dfu.SaveOutputFile(saved.string()), DeviceStatus::DeviceBusy);
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(dfu.SaveOutputFile(saved.string()), DeviceStatus::Success);
    EXPECT_EQ(ReadFile(saved).size(), 4096u);

    // Without a driver binding every driver call counts as unsupported.
    TUSBDfuInterface unbound(&record);
    EXPECT_EQ(unbound.SetInputFile(std::string("/x")), DeviceStatus::NotSupported);
    EXPECT_EQ(unbound.SaveOutputFile(saved.string()), DeviceStatus::NotSupported);
}
