#include "managers/TUSBDeviceManager.h"

#include "AudioInterface.h"
#include "device/Device.h"
#include "UsbText.h"
#include "hotplug/DriverNotices.h"
#include "libusb_wrapper/BulkInterface.h"
#include "libusb_wrapper/DfuInterface.h"
#include "libusb_wrapper/LoaderInterface.h"

#include "platform/DriverRegistry.h"

#include <CLog.h>

#include <stdexcept>
#include <system_error>

namespace Tarvel::USB
{

namespace
{

using Api = TUsbAudioApiFunctions;

DfuState DriverDfuState(uint32_t state, bool& known)
{
    known = true;
    switch (state)
    {
    case 0:
        return DfuState::Idle;
    case 1:
        return DfuState::Initializing;
    case 2:
        return DfuState::EnteringDfuMode;
    case 3:
        return DfuState::InProgress;
    case 4:
        return DfuState::EnteringAppMode;
    case 5:
        return DfuState::Finished;
    case 6:
        return DfuState::Failed;
    default:
        known = false;
        return DfuState::Failed;
    }
}

} // namespace

TUSBDeviceManager::TUSBDeviceManager(int32_t kind, const std::vector<ProductEntry>& products,
                                     const std::string& classId, bool readUnitsApart)
    : IDeviceManager(kind, products)
{
    const Tarvel::Platform::DriverChoice choice =
        Tarvel::Platform::ChooseDriverLibrary(classId, Tarvel::Platform::DefaultDriverRegistryLocations());
    const std::string& path = choice.path;
    if (!path.empty())
        TLOG("init", CLog::Notice, "Driver library " << path << ": " << choice.reason);
    uint32_t unitsToRead = 0;
    const uint32_t result = path.empty() ? TUsbAudioApiDll::kFileNotFound : m_api.LoadByPath(path);
    if (result != 0)
    {
        if (result == TUsbAudioApiDll::kFileNotFound)
            CLog::Log("init", CLog::Error, "Could not find the driver .dll");
        else if (result == kDriverCodeVersionMismatch)
            CLog::Log("init", CLog::Error, "Driver Api version doesn't match");
        else
            CLog::Log("init", CLog::Error, "Error loading the thesycon dll");
        throw std::runtime_error(kDriverMissingText);
    }

    const uint32_t version = m_api.GetApiVersion();
    TLOG("usb", CLog::Info, "Using TUSB API " << std::dec << ((version >> 16) & 0xFF) << "." << (version & 0xFF));

    if (!readUnitsApart)
    {
        if (!EnumerateDevices())
            CLog::Log("usb", CLog::Error, "TUsbDeviceManager: Devices enumeration failed.");
    }
    else if (m_api.Call(&Api::EnumerateDevices) != 0)
    {
        CLog::Log("usb", CLog::Error, "TUsbDeviceManager: Devices enumeration failed.");
    }
    else
    {
        // Counted before hot-plug events can come: they wait for these reads.
        unitsToRead = m_api.GetDeviceCount();
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_reading = unitsToRead;
    }

    ConnectDriverNotices(path);
    GetHotplugHandler().AddListener(this);
    // One thread per unit: a unit that answers slowly keeps none of the others waiting.
    for (uint32_t i = 0; i < unitsToRead; ++i)
    {
        try
        {
            m_readers.emplace_back([this, i] { ReadUnit(i); });
        }
        catch (const std::system_error& error)
        {
            // No thread for the rest: they are not listed, and nothing waits for them.
            TLOG("usb", CLog::Error, "Devices from index " << std::dec << i << " not read: " << error.what());
            {
                std::lock_guard<std::mutex> lock(m_readMutex);
                m_reading -= unitsToRead - i;
            }
            m_readsChanged.notify_all();
            break;
        }
    }
}

TUSBDeviceManager::~TUSBDeviceManager()
{
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_stopping = true;
    }
    m_readsChanged.notify_all();
    GetHotplugHandler().RemoveListener(this);
    // A read in progress ends with the unit's call in progress: it announces nothing more.
    for (std::thread& reader : m_readers)
        reader.join();
    if (m_api.Has(&Api::UnregisterPnpNotification))
        m_api.Call(&Api::UnregisterPnpNotification);
    // The devices close their interfaces through the binding: they go before it is unloaded.
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_devices.clear();
    }
    m_api.Unload();
}

UniqueDeviceIdentifier TUSBDeviceManager::ReadIdentifier(uint32_t index)
{
    UniqueDeviceIdentifier identifier;
    TUsbAudioHandle handle = 0;
    m_api.Call(&Api::OpenDeviceByIndex, index, &handle);
    if (m_api.Has(&Api::GetDeviceProperties))
    {
        TUsbAudioDeviceProperties properties{};
        m_api.Call(&Api::GetDeviceProperties, handle, &properties);
        identifier.vid = static_cast<int32_t>(properties.usbVendorId & 0xFFFF);
        identifier.pid = static_cast<int32_t>(properties.usbProductId & 0xFFFF);
    }
    if (m_api.Has(&Api::GetDeviceInstanceIdString))
    {
        char16_t buffer[TUSBAUDIO_INSTANCE_ID_LEN] = {};
        if (m_api.Call(&Api::GetDeviceInstanceIdString, handle, buffer, TUSBAUDIO_INSTANCE_ID_LEN) == 0)
            identifier.uid = Utf16ToUtf8(buffer, TUSBAUDIO_INSTANCE_ID_LEN);
    }
    m_api.Call(&Api::CloseDevice, handle);
    return identifier;
}

TUSBDeviceManager::AddResult TUSBDeviceManager::AddDevice(UniqueDeviceIdentifier& identifier,
                                                          const InterfaceContext& context)
{
    const int32_t productKind = ProductKind(identifier.pid);
    // Built outside the list lock: its reads of a slow unit must not keep the other units'
    // readers and the interface getters waiting.
    std::unique_ptr<Device> device;
    try
    {
        device = std::make_unique<Device>(identifier, context, GetKind(), productKind);
    }
    catch (const std::exception& error)
    {
        // A unit whose data cannot be taken is left out; the others are still served.
        TLOG("usb", CLog::Error, "Device " << identifier.ToString() << " skipped: " << error.what());
        return AddResult::Skipped;
    }
    std::lock_guard<std::mutex> lock(m_listMutex);
    const auto [entry, inserted] = m_devices.try_emplace(identifier.uid);
    if (!inserted)
        return AddResult::AlreadyListed;
    entry->second = std::move(device);
    identifier.serial = entry->second->GetIdentifier().serial;
    return AddResult::Added;
}

void TUSBDeviceManager::ReadUnit(uint32_t index)
{
    UniqueDeviceIdentifier identifier = ReadIdentifier(index);
    bool added = false;
    if (identifier.vid == kTarvelVendorId && AcceptsProduct(identifier.pid))
    {
        InterfaceContext context;
        context.driverApi = &m_api;
        context.index = index;
        context.managerKind = GetKind();
        context.productKind = 5;
        added = AddDevice(identifier, context) == AddResult::Added;
    }
    bool stopping = false;
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        stopping = m_stopping;
    }
    // Still counted as being read until it has been announced: whoever waits for the reads
    // finds it listed by its listeners then.
    if (added && !stopping)
        NotifyListeners(identifier, true);
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        --m_reading;
    }
    m_readsChanged.notify_all();
}

bool TUSBDeviceManager::WaitForReads()
{
    std::unique_lock<std::mutex> lock(m_readMutex);
    m_readsChanged.wait(lock, [this] { return m_reading == 0 || m_stopping; });
    return !m_stopping;
}

bool TUSBDeviceManager::WaitForUnitsRead(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_readMutex);
    m_readsChanged.wait_until(lock, deadline, [this] { return m_reading == 0 || m_stopping; });
    return m_reading == 0 && !m_stopping;
}

size_t TUSBDeviceManager::UnitsBeingRead()
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    return m_reading;
}

bool TUSBDeviceManager::EnumerateDevices()
{
    if (!m_api.IsLoaded() || !WaitForReads())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_devices.clear();
    }
    if (m_api.Call(&Api::EnumerateDevices) != 0)
        return false;
    const uint32_t count = m_api.GetDeviceCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        UniqueDeviceIdentifier identifier = ReadIdentifier(i);
        if (identifier.vid != kTarvelVendorId || !AcceptsProduct(identifier.pid))
            continue;
        InterfaceContext context;
        context.driverApi = &m_api;
        context.index = i;
        context.managerKind = GetKind();
        context.productKind = 5;
        AddDevice(identifier, context);
    }
    return true;
}

void TUSBDeviceManager::Reindex(Device& device, uint32_t index)
{
    // Only the number changes: the driver keeps the handles open on the unit itself, and a
    // close and open would set its mixer again under the user. An interface that opens the
    // unit again later checks the index against the unit's instance id.
    device.SetIndex(index);
}

bool TUSBDeviceManager::CheckedIndex(const UniqueDeviceIdentifier& device, uint32_t& index)
{
    if (!GetDeviceIndex(device, index))
        return false;
    if (!m_api.Has(&Api::GetDeviceInstanceIdString))
        return true;
    const uint32_t count = m_api.GetDeviceCount();
    if (index < count && ReadIdentifier(index).uid == device.uid)
        return true;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i == index || ReadIdentifier(i).uid != device.uid)
            continue;
        TLOG("usb", CLog::Notice, "Device " << device.ToString() << " found at index " << std::dec << i);
        std::lock_guard<std::mutex> lock(m_listMutex);
        const auto found = m_devices.find(device.uid);
        if (found != m_devices.end())
            found->second->SetIndex(i);
        index = i;
        return true;
    }
    TLOG("usb", CLog::Error, "Device " << device.ToString() << " is not where the driver lists its units.");
    return false;
}

void TUSBDeviceManager::OnHotplugEvent(UniqueDeviceIdentifier& event, bool arrived)
{
    if (!AcceptsProduct(event.pid))
        return;
    // The first reads use the driver's indexes of the start, which a re-enumeration changes.
    if (!WaitForReads())
        return;

    if (!arrived)
    {
        TLOG("usb", CLog::Notice, "Device " << event.ToString() << " unplugged.");
        NotifyListeners(event, false);
        std::lock_guard<std::mutex> lock(m_listMutex);
        const auto found = m_devices.find(event.uid);
        if (found == m_devices.end())
        {
            TLOG("usb", CLog::Error,
                 "Device " << event.ToString() << " cannot be removed because it's not found in DeviceList.");
            return;
        }
        m_devices.erase(found);
        return;
    }

    bool skipped = false;
    {
        std::lock_guard<std::mutex> driverLock(m_driverMutex);
        m_api.Call(&Api::EnumerateDevices);
        const uint32_t count = m_api.GetDeviceCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const UniqueDeviceIdentifier identifier = ReadIdentifier(i);
            if (identifier.IsSameDevice(event))
            {
                TLOG("usb", CLog::Notice, "Device " << identifier.ToString() << " plugged. Index " << std::dec << i);
                InterfaceContext context;
                context.driverApi = &m_api;
                context.index = i;
                context.managerKind = GetKind();
                context.productKind = ProductKind(event.pid);
                skipped = AddDevice(event, context) == AddResult::Skipped;
                continue;
            }
            std::lock_guard<std::mutex> lock(m_listMutex);
            const auto found = m_devices.find(identifier.uid);
            if (found != m_devices.end() && found->second->GetContext().index == i)
            {
                // Where it was: its open handle still is its own, and a close and open would
                // set its mixer again under the user.
                continue;
            }
            if (found != m_devices.end())
            {
                TLOG("usb", CLog::Notice, "Reindexing device " << identifier.ToString() << ". Index " << std::dec << i);
                Reindex(*found->second, i);
            }
            else
            {
                TLOG("usb", CLog::Warning,
                     "Device " << identifier.ToString()
                               << " is not new but not referenced in devices. Device will be ignored.");
            }
        }
    }
    // A unit whose data could not be taken is not announced: it is not listed. Told after
    // the driver mutex is released, so that a listener may start a firmware download from
    // its callback.
    if (!skipped)
        NotifyListeners(event, true);
}

int32_t TUSBDeviceManager::GetDeviceCount()
{
    return static_cast<int32_t>(m_api.GetDeviceCount());
}

std::set<UniqueDeviceIdentifier> TUSBDeviceManager::GetDevices()
{
    std::set<UniqueDeviceIdentifier> devices;
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (const auto& entry : m_devices)
        devices.insert(entry.second->GetIdentifier());
    return devices;
}

bool TUSBDeviceManager::HasDevice(const UniqueDeviceIdentifier& device)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_devices.count(device.uid) != 0;
}

bool TUSBDeviceManager::GetDeviceIndex(const UniqueDeviceIdentifier& device, uint32_t& index)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    const auto found = m_devices.find(device.uid);
    if (found == m_devices.end())
        return false;
    index = found->second->GetContext().index;
    return true;
}

std::shared_ptr<ICommunicationInterface> TUSBDeviceManager::OpenedInterface(const UniqueDeviceIdentifier& identifier,
                                                                            InterfaceKind kind)
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    const auto found = m_devices.find(identifier.uid);
    if (found == m_devices.end() || !found->second->HasInterface(kind))
        return nullptr;
    Device& device = *found->second;
    InterfaceContext context;
    context.driverApi = &m_api;
    context.index = device.GetContext().index;
    context.managerKind = device.GetContext().managerKind;
    context.productKind = 5;
    return ProvideInterface(device, kind, context);
}

std::weak_ptr<AudioInterface> TUSBDeviceManager::GetAudioInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<AudioInterface>(OpenedInterface(device, InterfaceKind::Audio));
}

std::weak_ptr<DfuInterface> TUSBDeviceManager::GetDfuInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<DfuInterface>(OpenedInterface(device, InterfaceKind::Dfu));
}

std::weak_ptr<BulkInterface> TUSBDeviceManager::GetBulkInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<BulkInterface>(OpenedInterface(device, InterfaceKind::BulkData));
}

std::weak_ptr<LoaderInterface> TUSBDeviceManager::GetLoaderInterface(const UniqueDeviceIdentifier& device)
{
    return std::dynamic_pointer_cast<LoaderInterface>(OpenedInterface(device, InterfaceKind::Loader));
}

std::optional<UniqueDeviceIdentifier> TUSBDeviceManager::SelectedDevice()
{
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    return m_dfuDevice;
}

DeviceStatus TUSBDeviceManager::SelectDfuDevice(const UniqueDeviceIdentifier& device)
{
    if (!HasDevice(device))
        return DeviceStatus::InvalidDevice;
    if (SelectedDevice())
    {
        DfuProgress progress;
        const DeviceStatus status = GetDfuProgress(progress);
        if (status != DeviceStatus::Success)
            return status;
        if (progress.state != DfuState::Idle)
            return DeviceStatus::GenericFailure;
    }
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    m_dfuDevice = device;
    return DeviceStatus::Success;
}

DeviceStatus TUSBDeviceManager::StartDfuDownload(uint32_t image, uint8_t option)
{
    const std::optional<UniqueDeviceIdentifier> selected = SelectedDevice();
    if (!selected || !HasDevice(*selected))
        return DeviceStatus::InvalidDevice;
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    uint32_t index = 0;
    if (!CheckedIndex(*selected, index))
        return DeviceStatus::InvalidDevice;
    const uint32_t flags = (static_cast<uint32_t>(option & 0xFF) + 1) << 4;
    return DriverCodeToDeviceStatus(m_api.Call(&Api::StartDfuDownload, index, image, flags));
}

DeviceStatus TUSBDeviceManager::StartDfuUpload()
{
    const std::optional<UniqueDeviceIdentifier> selected = SelectedDevice();
    uint32_t index = 0;
    std::lock_guard<std::mutex> driverLock(m_driverMutex);
    if (!selected || !CheckedIndex(*selected, index) || index >= m_api.GetDeviceCount())
        return DeviceStatus::InvalidDevice;
    return DriverCodeToDeviceStatus(m_api.Call(&Api::StartDfuUpload, index, uint32_t{0}, uint32_t{32}));
}

DeviceStatus TUSBDeviceManager::GetDfuProgress(DfuProgress& progress)
{
    if (!SelectedDevice())
        return DeviceStatus::InvalidDevice;
    uint32_t state = 0;
    uint32_t completion = 0;
    uint32_t code = m_api.Call(&Api::GetDfuStatus, &state, &progress.transferred, &progress.total, &completion);
    if (code == 0)
    {
        bool known = true;
        progress.state = DriverDfuState(state, known);
        if (!known)
            code = kDriverCodeUnsuccessful;
        else if (progress.state == DfuState::Failed)
            code = completion;
        TLOG("usb", CLog::Debug,
             "state: " << DfuStateName(progress.state) << " transferred: " << std::dec << progress.transferred << "/"
                       << progress.total);
    }
    return DriverCodeToDeviceStatus(code);
}

DeviceStatus TUSBDeviceManager::EndDfu(bool release)
{
    const std::optional<UniqueDeviceIdentifier> selected = SelectedDevice();
    if (!selected)
        return DeviceStatus::InvalidDevice;
    if (release)
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        const auto found = m_devices.find(selected->uid);
        if (found != m_devices.end())
            found->second->CloseAllInterfaces();
    }
    const uint32_t code = m_api.Call(&Api::EndDfuProc);
    if (release)
    {
        std::lock_guard<std::mutex> lock(m_selectionMutex);
        m_dfuDevice.reset();
    }
    return DriverCodeToDeviceStatus(code);
}

bool TUSBDeviceManager::HasDfuDevice()
{
    return SelectedDevice().has_value();
}

} // namespace Tarvel::USB
