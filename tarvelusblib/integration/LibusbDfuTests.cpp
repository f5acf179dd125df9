// DFU, generic and bulk interfaces over the simulated libusb, loaded by path through the
// libusb binding like the real library, with assertions on the simulator's request log.
#include "DeviceRecord.h"
#include "libusb_wrapper/BulkInterface.h"
#include "libusb_wrapper/LibusbDfuInterface.h"
#include "libusb_wrapper/LibusbImpl.h"
#include "libusb_wrapper/LibusbWrapper.h"

#include <qcsim_usb_control.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Tarvel::USB;
namespace fs = std::filesystem;

namespace
{

// Two units, which SetUp tells apart by product id 0xAF90. The transfer size of 1024 fixes the
// block sizes the download tests expect.
constexpr const char* kLibusbDfuScenario = R"({"libusb": {"leave_ms": 5, "away_ms": 20, "devices": [
    {"serial": "DFU001", "mode": "dfu", "transfer_size": 1024, "firmware_size": 3000},
    {"serial": "BULK01", "product_id": "0xAF90", "interfaces": ["bulk", "loader"], "bulk_echo": false}]}})";

struct LogRecord
{
    qcsim_usb_log_entry entry{};
    std::vector<uint8_t> data;
};

// Returns the requests of that name since the log was last cleared, in log order. The name is
// compared after the read because it is part of the entry.
std::vector<LogRecord> UsbLog(const std::string& call)
{
    std::vector<LogRecord> out;
    for (uint32_t i = 0; i < qcsim_usb_log_count(); ++i)
    {
        LogRecord r;
        r.data.resize(2048);
        if (qcsim_usb_log_get(i, &r.entry, r.data.data(), static_cast<uint32_t>(r.data.size())) != QCSIM_OK)
            continue;
        // Cuts the buffer to the bytes really logged. For a payload above 2048 bytes the data is
        // truncated while entry.data_size still gives the full size.
        r.data.resize(std::min<size_t>(r.entry.data_size, r.data.size()));
        if (call == r.entry.call)
            out.push_back(std::move(r));
    }
    return out;
}

// Returns the unit's flash contents cut to the reported size, so comparing two results checks
// length and bytes together. Up to 65536 bytes fit.
std::vector<uint8_t> Flash(const char* serial)
{
    std::vector<uint8_t> flash(1 << 16);
    uint32_t size = 0;
    EXPECT_EQ(qcsim_usb_read_flash(serial, 0, flash.data(), static_cast<uint32_t>(flash.size()), &size), QCSIM_OK);
    flash.resize(std::min<size_t>(size, flash.size()));
    return flash;
}

} // namespace

class SimulatedLibusb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from overwriting each
        // other's image file.
        folder = fs::temp_directory_path() / ("libusb_dfu_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ASSERT_EQ(qcsim_usb_reset(kLibusbDfuScenario), QCSIM_OK) << qcsim_usb_last_error();
        auto owned = std::make_unique<Libusb>(std::string(QC_LIBUSB_SIM));
        ASSERT_TRUE(owned->IsLoaded()) << owned->GetLoadError();
        // The raw pointer is taken before ownership moves to the wrapper. The fixture may use it
        // until TearDown hands the wrapper a null binding.
        binding = owned.get();
        LibusbWrapper::GetInstance()->SetLibusb(std::move(owned));
        binding->libusb_init(nullptr);

        // Keep one reference per unit for the test, as the device manager does.
        libusb_device** list = nullptr;
        const int64_t count = binding->libusb_get_device_list(nullptr, &list);
        ASSERT_EQ(count, 2);
        // The product id picks the member that receives the reference: 0xAF90 goes to bulkDevice,
        // any other id to dfuDevice.
        for (int64_t i = 0; i < count; ++i)
        {
            libusb_device_descriptor descriptor{};
            ASSERT_EQ(binding->libusb_get_device_descriptor(list[i], &descriptor), 0);
            (descriptor.idProduct == 0xAF90 ? bulkDevice : dfuDevice) = binding->libusb_ref_device(list[i]);
        }
        // The 1 also drops the list's own reference on each device. The references taken in the
        // loop keep both devices alive after that.
        binding->libusb_free_device_list(list, 1);
        dfuRecord.identifier.uid = "DFU001";
        bulkRecord.identifier.uid = "BULK01";
        // Drops the requests made while setting up, so that a test counts only its own.
        qcsim_usb_log_clear();
    }
    void TearDown() override
    {
        // The order matters: the interfaces use the devices and the binding, so they go first,
        // then the two references, then the libusb session.
        dfu.reset();
        bulk.reset();
        binding->libusb_unref_device(dfuDevice);
        binding->libusb_unref_device(bulkDevice);
        binding->libusb_exit(nullptr);
        // Read after libusb_exit, so mistakes made during the clean-up count too.
        EXPECT_EQ(qcsim_usb_misuse_count(), 0u);
        for (const LogRecord& r : UsbLog("control_transfer"))
            EXPECT_FALSE(r.entry.hang) << "a request without time-out";
        LibusbWrapper::GetInstance()->SetLibusb(nullptr);
        qcsim_usb_clear_faults();
        fs::remove_all(folder);
    }
    std::string WriteImage(size_t size)
    {
        // The bytes follow a pattern that moves on by one every 256 bytes: offset 0 holds 0 and
        // offset 1024 holds 4. Blocks written in the wrong order therefore show when the flash is
        // compared with image. A further call overwrites both the file and image.
        image.resize(size);
        for (size_t i = 0; i < size; ++i)
            image[i] = static_cast<uint8_t>(i * 13 + i / 256);
        const fs::path path = folder / "image.bin";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(size));
        return path.string();
    }
    void OpenDfu()
    {
        dfu = std::make_unique<LibusbDfuInterface>(&dfuRecord);
        InterfaceContext context;
        context.deviceReference = dfuDevice;
        ASSERT_EQ(dfu->Open(context), DeviceStatus::Success);
        ASSERT_TRUE(dfu->IsOpen());
    }
    // (block number, size) of every DNLOAD the unit received.
    std::vector<std::pair<uint16_t, uint16_t>> Downloads()
    {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        // In the DFU standard, request 1 with type 0x21 is a download to the interface. The empty
        // one that ends a transfer matches as well and is listed with size 0.
        for (const LogRecord& r : UsbLog("control_transfer"))
            if (r.entry.bm_request_type == 0x21 && r.entry.b_request == 1)
                out.emplace_back(r.entry.w_value, r.entry.w_length);
        return out;
    }

    fs::path folder;
    Libusb* binding = nullptr;
    libusb_device* dfuDevice = nullptr;
    libusb_device* bulkDevice = nullptr;
    // The interfaces are given pointers to these records, so the records are declared before them
    // and outlive them.
    DeviceRecord dfuRecord;
    DeviceRecord bulkRecord;
    std::unique_ptr<LibusbDfuInterface> dfu;
    std::unique_ptr<BulkInterface> bulk;
    std::vector<uint8_t> image;
};

TEST_F(SimulatedLibusb, DownloadInBlocksEndsWithTheEndBlockAndFlashesTheFile)
{
    OpenDfu();
    // Opening the interface fills in the record it was given.
    EXPECT_EQ(dfuRecord.manufacturer, "Tarvel");
    EXPECT_FALSE(dfuRecord.product.empty());
    // The scenario starts this unit in DFU mode, so entering it succeeds and reports that nothing
    // had to change.
    bool already = false;
    EXPECT_EQ(dfu->EnterDfuMode(already), DeviceStatus::Success);
    EXPECT_TRUE(already);

    ASSERT_EQ(dfu->SetInputFile(WriteImage(10000)), DeviceStatus::Success);
    ASSERT_EQ(dfu->Download(dfu->GetInputFile(), 0), DeviceStatus::Success);
    // 10000 bytes are 9 blocks of 1024, which makes 9216, and one of 784. Block 10 with size 0
    // then tells the unit that the image is complete.
    std::vector<std::pair<uint16_t, uint16_t>> expected;
    for (uint16_t block = 0; block < 9; ++block)
        expected.emplace_back(block, 1024);
    expected.emplace_back(9, 784);
    expected.emplace_back(10, 0);
    EXPECT_EQ(Downloads(), expected);
    EXPECT_EQ(Flash("DFU001"), image);
    DfuProgress progress;
    ASSERT_EQ(dfu->GetProgress(0, progress), DeviceStatus::Success);
    EXPECT_EQ(progress.state, DfuState::Finished);
    EXPECT_EQ(progress.transferred, 10000u);
    // To libusb a time-out of 0 means waiting without limit, so a silent unit would block the
    // caller for good.
    for (const LogRecord& r : UsbLog("control_transfer"))
        EXPECT_GT(r.entry.timeout_ms, 0u);

    // The image comes back through an upload.
    ASSERT_EQ(dfu->Upload("unused"), DeviceStatus::Success);
    const fs::path saved = folder / "uploaded.bin";
    // The upload keeps what it read in the interface, and this call writes it to the file. The
    // path given to Upload plays no part in the result.
    ASSERT_EQ(dfu->SaveOutputFile(saved.string()), DeviceStatus::Success);
    std::ifstream file(saved, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), image);
    EXPECT_EQ(dfu->EndDfu(0), DeviceStatus::Success);
}

TEST_F(SimulatedLibusb, FailedBlockStopsTheDownload)
{
    OpenDfu();
    // Taken before the failures, to show at the end that neither of them changed the flash.
    const std::vector<uint8_t> before = Flash("DFU001");
    DfuProgress progress;

    // A block the unit stalls: the download ends at that block.
    qcsim_usb_fault fault{"DFU001", "control_transfer", 1, LIBUSB_ERROR_PIPE, -1, 0, 0, 1};
    ASSERT_EQ(qcsim_usb_add_fault(&fault), QCSIM_OK) << qcsim_usb_last_error();
    EXPECT_EQ(dfu->Download(WriteImage(5000), 0), DeviceStatus::GenericFailure);
    // 5000 bytes would need four full blocks, one of 904 bytes and the end block. Only the first
    // is in the log, so the download was not continued and the block not sent again.
    std::vector<std::pair<uint16_t, uint16_t>> expected = {{0, 1024}};
    EXPECT_EQ(Downloads(), expected);
    ASSERT_EQ(dfu->GetProgress(0, progress), DeviceStatus::Success);
    EXPECT_EQ(progress.state, DfuState::Failed);

    // The unit reports a write error in the status after block 3.
    qcsim_usb_log_clear();
    // The first step lets three status requests be answered as usual, for blocks 0 to 2. The
    // second answers the next one with status 3 and state 10, in the DFU standard a write error
    // and the error state.
    const qcsim_usb_status_step steps[] = {
        {QCSIM_USB_STATUS_NATURAL, 0, 0, 0, 0, 0, 3},
        {QCSIM_USB_STATUS_ANSWER, 3, 10, 0, 0, 0, 1},
    };
    ASSERT_EQ(qcsim_usb_script_status("DFU001", steps, 2), QCSIM_OK) << qcsim_usb_last_error();
    EXPECT_EQ(dfu->Download(WriteImage(10000), 0), DeviceStatus::GenericFailure);
    // Block 3 is in the list because a block is sent before its status is asked for.
    expected = {{0, 1024}, {1, 1024}, {2, 1024}, {3, 1024}};
    EXPECT_EQ(Downloads(), expected) << "nothing after the failed block, no end block";
    ASSERT_EQ(dfu->GetProgress(0, progress), DeviceStatus::Success);
    EXPECT_EQ(progress.state, DfuState::Failed);
    EXPECT_EQ(progress.dfuStatus, 3);
    // Blocks 0 to 2 were accepted, yet the old contents are still read back.
    EXPECT_EQ(Flash("DFU001"), before);
}

TEST_F(SimulatedLibusb, BulkOpenDrainsQueuedPackets)
{
    const uint8_t packet[64] = {1, 2, 3};
    // Both packets are waiting before the interface exists, like data left over from an earlier
    // user of the unit.
    ASSERT_EQ(qcsim_usb_bulk_queue("BULK01", 0x81, packet, sizeof(packet)), QCSIM_OK) << qcsim_usb_last_error();
    ASSERT_EQ(qcsim_usb_bulk_queue("BULK01", 0x81, packet, 10), QCSIM_OK);
    bulk = std::make_unique<BulkInterface>(InterfaceKind::BulkData, &bulkRecord);
    InterfaceContext context;
    context.deviceReference = bulkDevice;
    ASSERT_EQ(bulk->Open(context), DeviceStatus::Success);
    EXPECT_TRUE(bulk->IsOpen());
    // In a USB endpoint address bit 7 set means towards the host.
    EXPECT_EQ(bulk->GetFirstEndpoint() & 0x80, 0x80);
    const auto reads = UsbLog("bulk_transfer");
    // Two reads fetch the 64 and 10 byte packets. The third finds nothing and times out, which is
    // how the drain knows that the queue is empty.
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].entry.transferred, 64u);
    EXPECT_EQ(reads[1].entry.transferred, 10u);
    EXPECT_EQ(reads[2].entry.result, LIBUSB_ERROR_TIMEOUT);
}
