// The libusb device manager over the simulated libusb, loaded by path like the real
// library: listing, plug and unplug through libusb's hot-plug callbacks, and a firmware
// download with the switch into DFU mode; the simulator checks libusb's reference rules.
#include "ManagerTestSupport.h"

#include "hotplug/LinuxHotplugHandler.h"
#include "libusb_wrapper/DfuInterface.h"
#include "libusb_wrapper/LibusbImpl.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "managers/DeviceManagerFactory.h"
#include "managers/LibusbDeviceManager.h"

#include <qcsim_usb_control.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

// The unit keeps its product id in DFU mode, so it is found again when it comes back.
constexpr const char* kManagerLibusbScenario = R"({"libusb": {"leave_ms": 5, "away_ms": 30, "devices": [
    {"serial": "APP001", "product_id": "0xAF70", "dfu_product_id": "0xAF70", "interfaces": ["audio", "dfu"],
     "transfer_size": 1024, "ports": [2]},
    {"serial": "BULK01", "product_id": "0xAF90", "interfaces": ["bulk", "loader"], "bulk_echo": false,
     "ports": [3]},
    {"serial": "OTHER1", "vendor_id": "0x0BDA", "product_id": "0x1234", "interfaces": ["bulk"], "ports": [4]}]}})";

class Listener : public IDeviceManager::ManagerListener, public EventRecorder
{
public:
    // Stores the manager before registering, because a notice may arrive as soon as AddListener
    // has run and OnDeviceChanged goes through that pointer.
    void Attach(IDeviceManager* manager)
    {
        m_manager = manager;
        manager->AddListener(this);
    }
    void OnDeviceChanged(const UniqueDeviceIdentifier& device, bool plugged) override
    {
        // A manager that kept a plain lock while telling its listeners would hang on these two
        // calls, so finishing them is itself part of the test. The record comes last: once WaitFor
        // has seen the event, both reads are over.
        m_manager->GetDevices(); // read operations from inside the notice
        m_manager->HasDevice(device);
        Record(device, plugged);
    }

private:
    IDeviceManager* m_manager = nullptr;
};

// The simulator gets its scenario, then the binding is installed, and the test itself builds the
// manager on top through Create. TearDown goes the opposite way.
class LibusbManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qcsim_usb_reset(kManagerLibusbScenario), QCSIM_OK) << qcsim_usb_last_error();
        auto binding = std::make_unique<Libusb>(std::string(QC_LIBUSB_SIM));
        ASSERT_TRUE(binding->IsLoaded()) << binding->GetLoadError();
        LibusbWrapper::GetInstance()->SetLibusb(std::move(binding));
    }
    void TearDown() override
    {
        // The manager goes first, because its references, handles and hot-plug registration must
        // be given back before the two counts below are read and before the binding is removed.
        manager.reset();
        EXPECT_EQ(qcsim_usb_misuse_count(), 0u) << "libusb's rules broken (references, handles)";
        EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
        LibusbWrapper::GetInstance()->SetLibusb(nullptr);
    }

    // Called by the test instead of SetUp, so that it can choose hot-plug. The cast proves which
    // manager the factory returned; without it another kind could answer the same interface calls.
    void Create(bool hotplug)
    {
        DeviceManagerConfig config;
        config.kind = 2; // the binding installed above
        config.hotplug = hotplug;
        manager = CreateDeviceManager(config);
        ASSERT_NE(dynamic_cast<LibusbDeviceManager*>(manager.get()), nullptr);
        listener.Attach(manager.get());
    }

    // Returns a default identifier when the serial is not listed, so a missing unit shows up in
    // the caller's checks.
    UniqueDeviceIdentifier Find(const std::string& serial)
    {
        for (const auto& device : manager->GetDevices())
        {
            if (device.serial == serial)
                return device;
        }
        return {};
    }

    // Members are destroyed in reverse order of declaration, so this has to stay above the
    // manager, which holds a plain pointer to it.
    Listener listener; // outlives the manager
    std::unique_ptr<IDeviceManager> manager;
};

} // namespace

TEST_F(LibusbManager, ListsTheMakersUnitsAndHearsThemComeAndGo)
{
    Create(true);
    // Two of the scenario's three devices: OTHER1 has a foreign vendor id and is left out of the
    // list, yet IsDeviceConnected still finds it below, with the product id as first argument.
    ASSERT_EQ(manager->GetDeviceCount(), 2);
    const UniqueDeviceIdentifier app = Find("APP001");
    EXPECT_EQ(app.pid, 0xAF70);
    // The scenario's port shows up as the second digit: ports [2] gives 1200000, and BULK01 on
    // ports [3] gives 1300000.
    EXPECT_EQ(app.locationId, "1200000");
    EXPECT_FALSE(manager->GetDfuInterface(app).expired());
    EXPECT_FALSE(manager->GetBulkInterface(Find("BULK01")).expired());
    EXPECT_TRUE(manager->IsDeviceConnected(0x1234, 0x0BDA));

    ASSERT_EQ(qcsim_usb_unplug("BULK01"), QCSIM_OK);
    // Waiting for the unplug notice before plugging in again fixes the order, so events[0] is the
    // removal and events[1] the return.
    ASSERT_TRUE(listener.WaitFor(1));
    ASSERT_EQ(qcsim_usb_plug("BULK01"), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(2));
    const std::vector<RecordedEvent> events = listener.Events();
    EXPECT_FALSE(events[0].plugged);
    EXPECT_EQ(events[0].device.serial, "BULK01");
    EXPECT_TRUE(events[1].plugged);
    EXPECT_EQ(events[1].device.serial, "BULK01");
    EXPECT_EQ(events[1].device.locationId, "1300000");
    EXPECT_EQ(manager->GetDeviceCount(), 2);
}

TEST_F(LibusbManager, DownloadSwitchesTheUnitIntoDfuModeAndFlashesTheImage)
{
    Create(true);
    const UniqueDeviceIdentifier app = Find("APP001");
    ASSERT_EQ(manager->SelectDfuDevice(app), DeviceStatus::Success);
    qcsim_usb_device_info info{};
    ASSERT_EQ(qcsim_usb_device_find("APP001", &info), QCSIM_OK);
    EXPECT_EQ(info.mode, QCSIM_USB_MODE_DFU);

    const std::filesystem::path image =
        std::filesystem::temp_directory_path() / ("qc_libusb_manager_" + std::to_string(::getpid()) + ".bin");
    // 5000 is no multiple of the scenario's transfer size of 1024: four full blocks make 4096
    // bytes and a short one of 904 remains, so the end of the image is covered too.
    std::vector<char> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    // The stream is a temporary and closes at the end of this statement, so the whole image is on
    // disk before SetInputFile names it.
    std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::shared_ptr<DfuInterface> dfu = manager->GetDfuInterface(app).lock();
    ASSERT_NE(dfu, nullptr);
    ASSERT_EQ(dfu->SetInputFile(image.string()), DeviceStatus::Success);
    ASSERT_EQ(manager->StartDfuDownload(0, 0), DeviceStatus::Success);
    EXPECT_EQ(manager->EndDfu(false), DeviceStatus::Success); // waits for the transfer

    // Progress is asked for between the two EndDfu calls: after the first the transfer is over and
    // the count final, after the second no DFU device is selected any more.
    DfuProgress progress;
    ASSERT_EQ(manager->GetDfuProgress(progress), DeviceStatus::Success);
    EXPECT_EQ(progress.transferred, 5000u);
    // Larger than the image, so that surplus bytes in the flash would show: size has to come back
    // as 5000 for the comparison to hold.
    std::vector<char> flash(8192);
    uint32_t size = 0;
    ASSERT_EQ(qcsim_usb_read_flash("APP001", 0, flash.data(), static_cast<uint32_t>(flash.size()), &size), QCSIM_OK);
    flash.resize(size);
    EXPECT_EQ(flash, bytes);
    EXPECT_EQ(manager->EndDfu(true), DeviceStatus::Success);
    EXPECT_FALSE(manager->HasDfuDevice());
    std::filesystem::remove(image);
}
