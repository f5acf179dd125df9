// Device managers without hardware: the null manager and the factory, identifier
// resolution, the driver manager without its library, and the libusb manager over a
// scripted binding (enumeration, rescans, references, DFU selection and transfers).
#include "ManagerFakeLibusb.h"
#include "ManagerTestSupport.h"

#include "device/Device.h"
#include "hotplug/LinuxHotplugHandler.h"
#include "libusb_wrapper/DfuInterface.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/NullLibusb.h"
#include "managers/DeviceManagerFactory.h"
#include "managers/LibusbDeviceManager.h"
#include "managers/NullDeviceManager.h"
#include "managers/TUSBDeviceManager.h"

#include <CException.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

using namespace Tarvel::USB;
using namespace std::chrono_literals;

namespace
{

UniqueDeviceIdentifier Id(int32_t vid, int32_t pid, const std::string& uid, const std::string& serial = "",
                          const std::string& location = "")
{
    UniqueDeviceIdentifier id;
    id.vid = vid;
    id.pid = pid;
    id.uid = uid;
    id.serial = serial;
    id.locationId = location;
    return id;
}

// Resolution only needs the two list queries.
class ListedDevices : public NullDeviceManager
{
public:
    explicit ListedDevices(std::set<UniqueDeviceIdentifier> devices)
        : NullDeviceManager(5, {})
        , m_devices(std::move(devices))
    {
    }
    std::set<UniqueDeviceIdentifier> GetDevices() override { return m_devices; }
    bool HasDevice(const UniqueDeviceIdentifier& device) override
    {
        for (const auto& listed : m_devices)
        {
            if (listed.IsSameDevice(device) || !(listed < device || device < listed))
                return true;
        }
        return false;
    }
    bool ResolveIdentifier(UniqueDeviceIdentifier& device) override
    {
        return IDeviceManager::ResolveIdentifier(device);
    }

private:
    std::set<UniqueDeviceIdentifier> m_devices;
};

class Recorder : public IDeviceManager::ManagerListener, public EventRecorder
{
public:
    void OnDeviceChanged(const UniqueDeviceIdentifier& device, bool plugged) override { Record(device, plugged); }
};

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A libusb manager over scripted devices, installed as the process's binding (mode 2).
class LibusbManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audio.interfaces = {{1, 1, 0}, {1, 2, 0}, {254, 1, 0}};
        audio.ports = {1};
        dfuOnly.interfaces = {{254, 1, 0}};
        dfuOnly.ports = {2};
        foreign.vid = 0x0BDA;
        foreign.ports = {3};
        returning.present = false;
    }
    void TearDown() override
    {
        manager.reset();
        LibusbWrapper::GetInstance()->SetLibusb(nullptr);
        for (FakeUsbDevice* device : {&audio, &dfuOnly, &foreign, &returning})
        {
            EXPECT_EQ(device->references.load(), 0);
            EXPECT_EQ(device->openHandles.load(), 0);
        }
    }

    void Start(bool vendorFilter = true, std::vector<ProductEntry> products = {})
    {
        auto binding = std::make_unique<ManagerFakeLibusb>(std::vector{&audio, &dfuOnly, &foreign, &returning});
        fake = binding.get();
        LibusbWrapper::GetInstance()->SetLibusb(std::move(binding));
        manager = std::make_unique<LibusbDeviceManager>(0, products, 2, false, vendorFilter);
        manager->AddListener(&listener);
    }

    UniqueDeviceIdentifier Listed(FakeUsbDevice& device)
    {
        for (const auto& id : manager->GetDevices())
        {
            if (id.locationId == Device::MakeLocationId(device.Pointer()))
                return id;
        }
        return {};
    }

    FakeUsbDevice audio;
    FakeUsbDevice dfuOnly;
    FakeUsbDevice foreign;
    FakeUsbDevice returning;
    ManagerFakeLibusb* fake = nullptr;
    Recorder listener;
    std::unique_ptr<LibusbDeviceManager> manager;
};

} // namespace

TEST(ManagerFactory, CreatesByKind)
{
    DeviceManagerConfig config;
    for (int32_t kind : {6, -1})
    {
        config.kind = kind;
        EXPECT_EQ(CreateDeviceManager(config), nullptr) << kind;
    }

    config.kind = 5;
    const std::vector<ProductEntry> products{{0xAF70, "", 0}};
    config.products = &products;
    const auto none = CreateDeviceManager(config);
    ASSERT_NE(dynamic_cast<NullDeviceManager*>(none.get()), nullptr);
    EXPECT_TRUE(none->GetProducts().empty());
    EXPECT_TRUE(none->GetDevices().empty());
    EXPECT_TRUE(none->EnumerateDevices());
    EXPECT_TRUE(none->HasDfuDevice());
    DfuProgress progress;
    progress.transferred = 7;
    EXPECT_EQ(none->GetDfuProgress(progress), DeviceStatus::Success);
    EXPECT_EQ(progress.transferred, 7u);
    EXPECT_TRUE(none->GetAudioInterface({}).expired());

    // Kind 2 keeps the installed binding, and there is none yet.
    LibusbWrapper::GetInstance()->SetLibusb(nullptr);
    config.kind = 2;
    config.hotplug = false;
    try
    {
        CreateDeviceManager(config);
        ADD_FAILURE() << "no exception";
    }
    catch (const Tarvel::CException& error)
    {
        EXPECT_STREQ(error.what(), "Fail to create LibUsb instance.(tarvelusblib/src/libusb_wrapper/LibusbWrapper:21)");
    }

    config.kind = 1;
    const auto nullBinding = CreateDeviceManager(config);
    ASSERT_NE(dynamic_cast<LibusbDeviceManager*>(nullBinding.get()), nullptr);
    EXPECT_EQ(nullBinding->GetKind(), 1);
    EXPECT_TRUE(nullBinding->GetDevices().empty());
    const std::shared_ptr<ILibusb> installed = LibusbWrapper::GetInstance()->GetLibusb();
    ASSERT_NE(dynamic_cast<NullLibusb*>(installed.get()), nullptr);

    config.kind = 2;
    const auto kept = CreateDeviceManager(config);
    ASSERT_NE(dynamic_cast<LibusbDeviceManager*>(kept.get()), nullptr);
    EXPECT_EQ(LibusbWrapper::GetInstance()->GetLibusb(), installed);
    LibusbWrapper::GetInstance()->SetLibusb(nullptr);
}

TEST(ManagerFactory, DriverManagerWithoutItsLibraryThrowsTheFixedText)
{
    ScopedEnvironment library("QC_TUSBAUDIO_LIBRARY", "/nonexistent/libtusbaudio.so");
    ManagerLogCapture log({"init"});
    DeviceManagerConfig config;
    config.kind = 3;
    config.classId = "{00000000-0000-0000-0000-000000000000}";
    try
    {
        CreateDeviceManager(config);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), TUSBDeviceManager::kDriverMissingText);
        EXPECT_STREQ(error.what(), "The Tarvel USB driver can not be found on the system, please launch the driver "
                                   "installer to use the device.");
    }
    EXPECT_EQ(log.Count("Could not find the driver .dll"), 1u);
    EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
}

TEST(ManagerResolve, ReplacesByTheListedIdentifier)
{
    ListedDevices manager(
        {Id(0x1D5A, 0xAF70, "USB\\VID_1D5A&PID_AF70\\A", "", ""), Id(0x1D5A, 0xAF80, "0xabc", "", "1100000")});

    UniqueDeviceIdentifier unknown = Id(0x1D5A, 0xAF90, "x");
    EXPECT_FALSE(manager.ResolveIdentifier(unknown));
    EXPECT_EQ(unknown.uid, "x");

    // Same uid (ignoring case): false, but the stored fields are copied.
    UniqueDeviceIdentifier sameUid = Id(0x1D5A, 0xAF70, "usb\\vid_1d5a&pid_af70\\a");
    EXPECT_FALSE(manager.ResolveIdentifier(sameUid));
    EXPECT_EQ(sameUid.uid, "USB\\VID_1D5A&PID_AF70\\A");

    // Equivalent by ids and location, decided by the locations: false.
    UniqueDeviceIdentifier byLocation = Id(0x1D5A, 0xAF80, "0xdef", "", "1100000");
    EXPECT_FALSE(manager.ResolveIdentifier(byLocation));
    EXPECT_EQ(byLocation.uid, "0xabc");

    // Equivalent, nothing but the uid to compare, and the uids differ: true.
    UniqueDeviceIdentifier renamed = Id(0x1D5A, 0xAF70, "USB\\VID_1D5A&PID_AF70\\B");
    EXPECT_TRUE(manager.ResolveIdentifier(renamed));
    EXPECT_EQ(renamed.uid, "USB\\VID_1D5A&PID_AF70\\A");
}

TEST_F(LibusbManagerTest, EnumerationFiltersVendorAndProducts)
{
    Start();
    EXPECT_EQ(manager->GetDeviceCount(), 2);
    EXPECT_EQ(audio.references.load(), 1);
    EXPECT_EQ(foreign.references.load(), 0);
    EXPECT_TRUE(manager->IsDeviceConnected(0xAF70, 0x0BDA));
    EXPECT_FALSE(manager->IsDeviceConnected(0xAF71, 0x1D5A));
    EXPECT_TRUE(manager->EnumerateDevices());
    EXPECT_EQ(audio.references.load(), 1);
    manager.reset();

    dfuOnly.pid = 0xAF02;
    Start(false, {{0xAF70, "", 5}});
    EXPECT_EQ(manager->GetDeviceCount(), 2); // audio and the other vendor's unit
    EXPECT_EQ(dfuOnly.references.load(), 0);
}

TEST_F(LibusbManagerTest, RescanAddsOnArrivalAndReportsEveryUnitThatLeft)
{
    dfuOnly.present = false;
    Start();
    ASSERT_EQ(manager->GetDeviceCount(), 1);
    const UniqueDeviceIdentifier audioId = Listed(audio);

    UniqueDeviceIdentifier event = Id(0x1D5A, 0xAF70, "USB\\VID_1D5A&PID_AF70\\X");
    manager->OnHotplugEvent(event, true); // nothing new
    EXPECT_EQ(listener.Size(), 0u);

    dfuOnly.present = true;
    manager->OnHotplugEvent(event, true);
    ASSERT_EQ(listener.Size(), 1u);
    EXPECT_TRUE(listener.Events()[0].plugged);
    EXPECT_EQ(manager->GetDeviceCount(), 2);

    audio.present = false;
    dfuOnly.present = false;
    manager->OnHotplugEvent(event, false);
    ASSERT_EQ(listener.Size(), 3u);
    EXPECT_FALSE(listener.Events()[1].plugged);
    EXPECT_FALSE(listener.Events()[2].plugged);
    EXPECT_EQ(manager->GetDeviceCount(), 0);
    EXPECT_FALSE(manager->HasDevice(audioId));
    EXPECT_EQ(audio.references.load(), 0);
}

TEST_F(LibusbManagerTest, UnitThatMakesConstructionThrowIsSkippedAlsoOnTheHotplugThread)
{
    audio.openThrows = true;
    dfuOnly.present = false;
    ManagerLogCapture log({"manager"});
    Start();
    EXPECT_EQ(manager->GetDeviceCount(), 0);
    EXPECT_EQ(log.Count("skipped: libusb_open is not bound"), 1u);

    // The same through the hot-plug thread: the unit is skipped, the next one still comes.
    manager.reset();
    auto binding = std::make_unique<ManagerFakeLibusb>(std::vector{&audio, &dfuOnly});
    LibusbWrapper::GetInstance()->SetLibusb(std::move(binding));
    manager = std::make_unique<LibusbDeviceManager>(0, std::vector<ProductEntry>{}, 2, true, true);
    manager->AddListener(&listener);
    dfuOnly.present = true;
    ASSERT_TRUE(LinuxHotplugHandler::PostDevicePath(
        "\\\\?\\USB#VID_1D5A&PID_AF70#loc#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true));
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(listener.Events()[0].device.locationId, Device::MakeLocationId(dfuOnly.Pointer()));
    EXPECT_EQ(manager->GetDeviceCount(), 1);
    manager.reset();
    EXPECT_EQ(LinuxHotplugHandler::RegistrationCount(), 0u);
}

TEST_F(LibusbManagerTest, DownloadWithoutDfuInterfaceIsAFailure)
{
    Start();
    const UniqueDeviceIdentifier dfuId = Listed(dfuOnly);
    // Already in DFU mode (a single DFU interface): selected without waiting.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager->SelectDfuDevice(dfuId), DeviceStatus::Success);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(manager->HasDfuDevice());
    // An image number the 16-bit request cannot carry is refused, never cut to another image.
    EXPECT_EQ(manager->StartDfuDownload(0x10000, 0), DeviceStatus::InvalidParameter);
    EXPECT_EQ(manager->EndDfu(false), DeviceStatus::Success);
    EXPECT_TRUE(manager->HasDfuDevice());

    dfuOnly.present = false;
    UniqueDeviceIdentifier event = dfuId;
    manager->OnHotplugEvent(event, false);
    EXPECT_EQ(manager->StartDfuDownload(0, 0), DeviceStatus::GenericFailure);
    EXPECT_EQ(manager->StartDfuUpload(), DeviceStatus::GenericFailure);
    DfuProgress progress;
    EXPECT_EQ(manager->GetDfuProgress(progress), DeviceStatus::GenericFailure);
    EXPECT_EQ(manager->EndDfu(true), DeviceStatus::GenericFailure);

    // The unit refuses the detach request: the selection is forgotten.
    EXPECT_NE(manager->SelectDfuDevice(Listed(audio)), DeviceStatus::Success);
    EXPECT_FALSE(manager->HasDfuDevice());
}

TEST_F(LibusbManagerTest, SelectionWaitsForTheUnitToReturnInDfuMode)
{
    // The unit in DFU mode comes back at the same place, with one DFU interface.
    returning.interfaces = {{254, 1, 0}};
    returning.ports = audio.ports;
    returning.present = false;
    dfuOnly.present = false;
    Start();
    manager->SetDfuArrivalTimeout(100ms);
    fake->controlResult = 0; // the detach request is taken

    EXPECT_EQ(manager->SelectDfuDevice(Listed(audio)), DeviceStatus::Timeout);
    EXPECT_FALSE(manager->HasDfuDevice());

    manager->SetDfuArrivalTimeout(10s);
    std::thread unit([&] {
        std::this_thread::sleep_for(100ms);
        audio.present = false;
        returning.present = true;
        UniqueDeviceIdentifier event = Id(0x1D5A, 0xAF70, "any");
        manager->OnHotplugEvent(event, true);
    });
    EXPECT_EQ(manager->SelectDfuDevice(Listed(audio)), DeviceStatus::Success);
    // Told once the list is current: the unit as it was before is gone from it.
    EXPECT_EQ(manager->GetDeviceCount(), 1);
    unit.join();
    EXPECT_TRUE(manager->HasDfuDevice());
    DfuProgress progress;
    EXPECT_EQ(manager->GetDfuProgress(progress), DeviceStatus::Success);
}
