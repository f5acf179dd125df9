#include "managers/LibusbDeviceManager.h"

#include "AudioInterface.h"
#include "device/Device.h"
#include "hotplug/LibusbNotices.h"
#include "hotplug/LinuxHotplugHandler.h"
#include "libusb_wrapper/BulkInterface.h"
#include "libusb_wrapper/DfuInterface.h"
#include "libusb_wrapper/LibusbImpl.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/LoaderInterface.h"
#include "libusb_wrapper/NullLibusb.h"

#include <CException.h>
#include <CLog.h>

#include <set>
#include <vector>

namespace Tarvel::USB
{

namespace
{

// libusb's device list, given back on every path: listed devices keep their reference
// (Keep), every other one is released with the list.
class DeviceListHolder
{
public:
    explicit DeviceListHolder(ILibusb& libusb)
        : m_libusb(libusb)
    {
        libusb_device** list = nullptr;
        m_count = m_libusb.libusb_get_device_list(nullptr, &list);
        m_list = list;
    }
    ~DeviceListHolder()
    {
        if (m_list == nullptr)
            return;
        try
        {
            for (int64_t i = 0; i < m_count; ++i)
            {
                if (m_kept.count(m_list[i]) == 0)
                    m_libusb.libusb_unref_device(m_list[i]);
            }
            m_libusb.libusb_free_device_list(m_list, 0);
        }
        catch (const std::exception& error)
        {
            TLOG("libusb", CLog::Error, "libusb device list not released: " << error.what());
        }
    }
    DeviceListHolder(const DeviceListHolder&) = delete;
    DeviceListHolder& operator=(const DeviceListHolder&) = delete;

    int64_t Count() const { return m_list != nullptr ? m_count : (m_count < 0 ? m_count : 0); }
    libusb_device* At(int64_t i) const { return m_list[i]; }
    void Keep(libusb_device* device) { m_kept.insert(device); }

private:
    ILibusb& m_libusb;
    libusb_device** m_list = nullptr;
    int64_t m_count = 0;
    std::set<libusb_device*> m_kept;
};

InterfaceContext LibusbContext(libusb_device* reference)
{
    InterfaceContext context;
    context.deviceReference = reference;
    context.index = 0;
    context.managerKind = LibusbManagerNewBinding;
    context.productKind = kNoProductKind;
    return context;
}

} // namespace

LibusbDeviceManager::LibusbDeviceManager(int32_t kind, const std::vector<ProductEntry>& products, int32_t mode,
                                         bool hotplug, bool vendorFilter)
    : IDeviceManager(kind, products)
    , m_vendorFilter(vendorFilter)
    , m_hotplug(hotplug)
{
    LibusbWrapper* wrapper = LibusbWrapper::GetInstance();
    if (mode == 0)
        wrapper->SetLibusb(std::make_unique<Libusb>());
    else if (mode == 1)
        wrapper->SetLibusb(std::make_unique<NullLibusb>());
    m_libusb = wrapper->GetLibusb();
    if (!m_libusb)
        throw Tarvel::CException("Fail to create LibUsb instance.", "tarvelusblib/src/libusb_wrapper/LibusbWrapper",
                                 21);

    // A library without these entry points leaves them failing; the manager still lists
    // what it can.
    try
    {
        m_libusb->libusb_init(nullptr);
        m_libusb->libusb_set_debug(nullptr, CLog::GetInstance()->IsEnabled("libusb", CLog::Debug) ? 4 : 0);
    }
    catch (const std::exception& error)
    {
        TLOG("libusb", CLog::Error, "libusb cannot be initialised: " << error.what());
    }

    if (!EnumerateDevices())
        CLog::Log("manager", CLog::Error, "LibusbDeviceManager: Devices enumeration failed.");

    if (m_hotplug)
    {
        try
        {
            LinuxHotplugHandler::EnsureRunning();
            LinuxHotplugHandler::SetVendorFilter(m_vendorFilter);
            m_notices = LibusbNotices::Acquire(m_libusb);
            GetHotplugHandler().AddListener(this);
        }
        catch (...)
        {
            // No thread for the handler: give back what was taken, as the destructor would.
            Shutdown();
            throw;
        }
    }
}

LibusbDeviceManager::~LibusbDeviceManager()
{
    GetHotplugHandler().RemoveListener(this);
    Shutdown();
}

void LibusbDeviceManager::Shutdown()
{
    if (m_notices)
        LibusbNotices::Release();
    m_notices = false;
    std::vector<libusb_device*> references;
    {
        // Closing the interfaces also ends a transfer still running on one of them.
        std::lock_guard<std::mutex> lock(m_listMutex);
        references = DestroyDevices(m_devices);
    }
    // The transfer thread calls libusb: it ends before the context goes.
    JoinTransfer();
    ReleaseReferences(references);
    try
    {
        m_libusb->libusb_exit(nullptr);
    }
    catch (const std::exception&)
    {
    }
    std::lock_guard<std::mutex> lock(m_dfuMutex);
    m_dfuDevice.reset();
}

void LibusbDeviceManager::SetDfuArrivalTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(m_dfuMutex);
    m_dfuArrivalTimeout = timeout;
}

std::vector<libusb_device*> LibusbDeviceManager::DestroyDevices(DeviceList& devices)
{
    std::vector<libusb_device*> references;
    for (auto& entry : devices)
    {
        references.push_back(entry.second->GetContext().deviceReference);
        entry.second.reset();
    }
    devices.clear();
    return references;
}

void LibusbDeviceManager::ReleaseReferences(const std::vector<libusb_device*>& references)
{
    for (libusb_device* reference : references)
    {
        if (reference == nullptr)
            continue;
        try
        {
            m_libusb->libusb_unref_device(reference);
        }
        catch (const std::exception&)
        {
        }
    }
}

bool LibusbDeviceManager::AddDevice(libusb_device* reference, UniqueDeviceIdentifier& identifier)
{
    const int32_t productKind = ProductKind(identifier.pid);
    std::lock_guard<std::mutex> lock(m_listMutex);
    std::unique_ptr<Device> device;
    try
    {
        device = std::make_unique<Device>(identifier, LibusbContext(reference), GetKind(), productKind);
    }
    catch (const std::exception& error)
    {
        // A unit whose descriptors cannot be taken is left out; the others are still served.
        TLOG("manager", CLog::Error, "Device " << identifier.ToString() << " skipped: " << error.what());
        return false;
    }
    const auto [entry, inserted] = m_devices.try_emplace(identifier.uid);
    if (!inserted)
        return false;
    entry->second = std::move(device);
    identifier.serial = entry->second->GetIdentifier().serial;
    return true;
}

bool LibusbDeviceManager::EnumerateDevices()
{
    std::vector<libusb_device*> previous;
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        previous = DestroyDevices(m_devices);
    }
    ReleaseReferences(previous);
    try
    {
        DeviceListHolder list(*m_libusb);
        if (list.Count() < 0)
            return false;
        for (int64_t i = 0; i < list.Count(); ++i)
        {
            libusb_device* device = list.At(i);
            libusb_device_descriptor descriptor{};
            if (m_libusb->libusb_get_device_descriptor(device, &descriptor) != 0)
                continue;
            if (!AcceptsProduct(descriptor.idProduct))
                continue;
            if (m_vendorFilter && descriptor.idVendor != kTarvelVendorId)
                continue;
            UniqueDeviceIdentifier identifier = Device::MakeIdentifierFromLibusb(device);
            if (AddDevice(device, identifier))
                list.Keep(device);
        }
    }
    catch (const std::exception& error)
    {
        TLOG("libusb", CLog::Error, "libusb device list failed: " << error.what());
        return false;
    }
    return true;
}

void LibusbDeviceManager::OnHotplugEvent(UniqueDeviceIdentifier& event, bool arrived)
{
    if (!AcceptsProduct(event.pid))
        return;

    std::set<UniqueDeviceIdentifier> present;
    bool dfuDeviceArrived = false;
    {
        DeviceListHolder list(*m_libusb);
        if (list.Count() < 0)
            return; // nothing known about the bus: nothing is reported gone
        for (int64_t i = 0; i < list.Count(); ++i)
        {
            libusb_device* device = list.At(i);
            libusb_device_descriptor descriptor{};
            if (m_libusb->libusb_get_device_descriptor(device, &descriptor) != 0)
                continue;
            if (descriptor.idVendor != kTarvelVendorId || !AcceptsProduct(descriptor.idProduct))
                continue;
            UniqueDeviceIdentifier identifier = Device::MakeIdentifierFromLibusb(device);
            present.insert(identifier);
            if (!arrived)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_listMutex);
                if (m_devices.count(identifier.uid) != 0)
                    continue;
            }
            if (!AddDevice(device, identifier))
                continue; // skipped: its data could not be taken
            list.Keep(device);
            bool isDfuDevice = false;
            {
                std::lock_guard<std::mutex> lock(m_dfuMutex);
                isDfuDevice = m_dfuDevice && identifier.IsSameDevice(*m_dfuDevice);
            }
            dfuDeviceArrived = dfuDeviceArrived || isDfuDevice;
            TLOG("manager", CLog::Info,
                 "LibUSB Hotplug callback: connected device "
                     << identifier.ToString() << (isDfuDevice ? " is the dfu device" : " is not the dfu device"));
            NotifyListeners(identifier, true);
        }
    }

    std::vector<UniqueDeviceIdentifier> gone;
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        for (const auto& entry : m_devices)
        {
            bool stillThere = false;
            for (const UniqueDeviceIdentifier& identifier : present)
                stillThere = stillThere || identifier.uid == entry.first;
            if (!stillThere)
                gone.push_back(entry.second->GetIdentifier());
        }
    }
    for (const UniqueDeviceIdentifier& identifier : gone)
        NotifyListeners(identifier, false);
    for (const UniqueDeviceIdentifier& identifier : gone)
    {
        std::vector<libusb_device*> references;
        {
            std::lock_guard<std::mutex> lock(m_listMutex);
            const auto found = m_devices.find(identifier.uid);
            if (found == m_devices.end())
                continue;
            DeviceList removed;
            removed.insert(m_devices.extract(found));
            references = DestroyDevices(removed);
        }
        ReleaseReferences(references);
    }

    // The unit's return is told once the list is current: the unit it was before it
    // switched modes is gone from it, so a lookup of the selected device finds the new one.
    if (dfuDeviceArrived)
    {
        {
            std::lock_guard<std::mutex> lock(m_dfuMutex);
            m_dfuArrived = true;
        }
        m_dfuCondition.notify_all();
    }
}

int32_t LibusbDeviceManager::GetDeviceCount()
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return static_cast<int32_t>(m_devices.size());
}

std::set<UniqueDeviceIdentifier> LibusbDeviceManager::GetDevices()
{
    std::set<UniqueDeviceIdentifier> devices;
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (const auto& entry : m_devices)
        devices.insert(entry.second->GetIdentifier());
    return devices;
}

bool LibusbDeviceManager::IsDeviceConnected(uint16_t pid, uint16_t vid)
{
    try
    {
        DeviceListHolder list(*m_libusb);
        for (int64_t i = 0; i < list.Count(); ++i)
        {
            libusb_device_descriptor descriptor{};
            if (m_libusb->libusb_get_device_descriptor(list.At(i), &descriptor) != 0)
                continue;
            if (descriptor.idProduct == pid && descriptor.idVendor == vid)
                return true;
        }
    }
    catch (const std::exception& error)
    {
        TLOG("libusb", CLog::Error, "libusb device list failed: " << error.what());
    }
    return false;
}

LibusbDeviceManager::DeviceList::iterator LibusbDeviceManager::FindSameDevice(const UniqueDeviceIdentifier& identifier)
{
    for (auto entry = m_devices.begin(); entry != m_devices.end(); ++entry)
    {
        if (entry->second->GetIdentifier().IsSameDevice(identifier))
            return entry;
    }
    return m_devices.end();
}

bool LibusbDeviceManager::HasDevice(const UniqueDeviceIdentifier& device)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return FindSameDevice(device) != m_devices.end();
}

std::shared_ptr<ICommunicationInterface> LibusbDeviceManager::OpenedInterface(const UniqueDeviceIdentifier& identifier,
                                                                              InterfaceKind kind)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    const auto found = FindSameDevice(identifier);
    if (found == m_devices.end() || !found->second->HasInterface(kind))
        return nullptr;
    Device& device = *found->second;
    InterfaceContext context = LibusbContext(device.GetContext().deviceReference);
    context.managerKind = device.GetContext().managerKind;
    return ProvideInterface(device, kind, context);
}

std::weak_ptr<AudioInterface> LibusbDeviceManager::GetAudioInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<AudioInterface>(OpenedInterface(device, InterfaceKind::Audio));
}

std::weak_ptr<DfuInterface> LibusbDeviceManager::GetDfuInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<DfuInterface>(OpenedInterface(device, InterfaceKind::Dfu));
}

std::weak_ptr<BulkInterface> LibusbDeviceManager::GetBulkInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<BulkInterface>(OpenedInterface(device, InterfaceKind::BulkData));
}

std::weak_ptr<LoaderInterface> LibusbDeviceManager::GetLoaderInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<LoaderInterface>(OpenedInterface(device, InterfaceKind::Loader));
}

std::shared_ptr<DfuInterface> LibusbDeviceManager::SelectedDfuInterface()
{
    UniqueDeviceIdentifier selected;
    {
        std::lock_guard<std::mutex> lock(m_dfuMutex);
        if (!m_dfuDevice)
            return nullptr;
        selected = *m_dfuDevice;
    }
    return GetDfuInterface(selected).lock();
}

DeviceStatus LibusbDeviceManager::SelectDfuDevice(const UniqueDeviceIdentifier& device)
{
    if (!HasDevice(device))
        return DeviceStatus::InvalidDevice;
    std::unique_lock<std::mutex> dfuLock(m_dfuMutex);
    std::shared_ptr<DfuInterface> dfu = GetDfuInterface(device).lock();
    if (!dfu)
        return DeviceStatus::GenericFailure;
    m_dfuDevice = std::make_unique<UniqueDeviceIdentifier>(device);
    bool alreadyInDfuMode = false;
    const DeviceStatus status = dfu->EnterDfuMode(alreadyInDfuMode);
    m_dfuArrived = alreadyInDfuMode;
    if (status != DeviceStatus::Success)
    {
        m_dfuDevice.reset();
        return status;
    }
    // Closing waits for other holders: this one lets go first.
    dfu.reset();
    if (!m_dfuArrived)
    {
        {
            std::lock_guard<std::mutex> lock(m_listMutex);
            const auto found = FindSameDevice(device);
            if (found == m_devices.end())
                return DeviceStatus::InvalidDevice;
            found->second->CloseAllInterfaces();
        }
        if (!m_dfuCondition.wait_for(dfuLock, m_dfuArrivalTimeout, [this] { return m_dfuArrived; }))
        {
            m_dfuDevice.reset();
            return DeviceStatus::Timeout;
        }
    }
    return DeviceStatus::Success;
}

void LibusbDeviceManager::StartTransfer(std::function<void()> transfer)
{
    std::lock_guard<std::mutex> lock(m_transferMutex);
    if (m_transferThread.joinable())
        m_transferThread.join();
    m_transferThread = std::thread(std::move(transfer));
}

void LibusbDeviceManager::JoinTransfer()
{
    std::lock_guard<std::mutex> lock(m_transferMutex);
    if (m_transferThread.joinable())
        m_transferThread.join(); // from the transfer thread itself: std::system_error
}

DeviceStatus LibusbDeviceManager::StartDfuDownload(uint32_t image, uint8_t)
{
    if (!HasDfuDevice())
        return DeviceStatus::InvalidDevice;
    // The request carries 16 bits: a larger number would be cut and flash another image.
    if (image > 0xFFFFu)
        return DeviceStatus::InvalidParameter;
    std::shared_ptr<DfuInterface> dfu = SelectedDfuInterface();
    if (!dfu)
        return DeviceStatus::GenericFailure; // nothing will be written: not a success
    const std::string file = dfu->GetInputFile();
    const uint16_t imageNumber = static_cast<uint16_t>(image);
    // The thread keeps the interface alive until its transfer ends.
    StartTransfer([dfu, file, imageNumber] {
        try
        {
            dfu->Download(file, imageNumber);
        }
        catch (const std::exception& error)
        {
            TLOG("manager", CLog::Error, "DFU download failed: " << error.what());
        }
    });
    return DeviceStatus::Success;
}

DeviceStatus LibusbDeviceManager::StartDfuUpload()
{
    if (!HasDfuDevice())
        return DeviceStatus::InvalidDevice;
    std::shared_ptr<DfuInterface> dfu = SelectedDfuInterface();
    if (!dfu)
        return DeviceStatus::GenericFailure; // nothing will be read: not a success
    const std::string file = dfu->GetInputFile();
    StartTransfer([dfu, file] {
        try
        {
            dfu->Upload(file);
        }
        catch (const std::exception& error)
        {
            TLOG("manager", CLog::Error, "DFU upload failed: " << error.what());
        }
    });
    return DeviceStatus::Success;
}

DeviceStatus LibusbDeviceManager::GetDfuProgress(DfuProgress& progress)
{
    if (!HasDfuDevice())
        return DeviceStatus::InvalidDevice;
    std::shared_ptr<DfuInterface> dfu = SelectedDfuInterface();
    if (!dfu)
        return DeviceStatus::GenericFailure;
    uint16_t index = 0;
    bool inDfuMode = false;
    dfu->FindDfuInterface(index, inDfuMode);
    const DeviceStatus status = dfu->GetProgress(index, progress);
    TLOG("manager", CLog::Debug,
         "state: " << DfuStateName(progress.state) << " transferred: " << std::dec << progress.transferred << "/"
                   << progress.total);
    return status;
}

DeviceStatus LibusbDeviceManager::EndDfu(bool release)
{
    JoinTransfer();
    if (!HasDfuDevice())
        return DeviceStatus::InvalidDevice;
    if (!release)
        return DeviceStatus::Success;
    std::shared_ptr<DfuInterface> dfu = SelectedDfuInterface();
    if (!dfu)
        return DeviceStatus::GenericFailure;
    {
        std::lock_guard<std::mutex> lock(m_dfuMutex);
        m_dfuArrived = false;
    }
    uint16_t index = 0;
    bool inDfuMode = false;
    dfu->FindDfuInterface(index, inDfuMode);
    const DeviceStatus status = dfu->EndDfu(index);
    std::lock_guard<std::mutex> lock(m_dfuMutex);
    m_dfuDevice.reset();
    return status;
}

bool LibusbDeviceManager::HasDfuDevice()
{
    std::lock_guard<std::mutex> lock(m_dfuMutex);
    return m_dfuDevice != nullptr;
}

} // namespace Tarvel::USB
