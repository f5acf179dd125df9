/*
 * Represents one unit: the constructor opens it over the vendor driver or libusb, works out which
 * interface kinds it offers, and builds one closed interface object per kind that CreateInterface
 * supports. Managers then open and fetch those objects by kind, and CloseAllInterfaces, also run
 * by the destructor, waits a limited time for other holders before closing. All of them share one
 * DeviceRecord, which the interface objects keep alive even past the device. The static helpers at
 * the end derive unit identifiers from a libusb device or a driver path.
 */
#include "device/Device.h"

#include "UsbText.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbInterface.h"
#include "libusb_wrapper/BulkInterface.h"
#include "libusb_wrapper/LibusbDfuInterface.h"
#include "libusb_wrapper/LibusbInterface.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/LoaderInterface.h"
#include "libusb_wrapper/TUSBDfuInterface.h"

#include <BasicTools.h>
#include <CLog.h>

#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace Tarvel::USB
{

namespace
{

// Masks 0x10, 0x100 and 0x200 for the flags word of the driver's device properties, tested in
// DiscoverOverDriver.
constexpr uint32_t kFlagDfu = 1u << 4;
constexpr uint32_t kFlagAudioClass1 = 1u << 8;
constexpr uint32_t kFlagAudioClass2 = 1u << 9;

// An interface object keeps the record it points to alive: a holder may still use it (its
// poll thread included) after the device is gone.
template <typename T, typename... Args>
std::shared_ptr<ICommunicationInterface> MakeInterface(const std::shared_ptr<DeviceRecord>& record, Args&&... args)
{
    // make_shared takes no deleter, hence the plain new. The lambda's copy of the record is
    // released only after the delete has run, so the interface's destructor can still use its raw
    // record pointer.
    return std::shared_ptr<ICommunicationInterface>(new T(std::forward<Args>(args)...),
                                                    [record](ICommunicationInterface* iface) { delete iface; });
}

} // namespace

size_t Device::KindHash::operator()(InterfaceKind kind) const noexcept
{
    // 64-bit FNV-1a over the four bytes of the kind.
    const uint32_t value = static_cast<uint32_t>(kind);
    // The kind goes in lowest byte first, by shifts, so the host's byte order does not matter. Xor
    // before multiply is what makes it the 1a variant; swapping the two gives other hashes.
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < 4; ++i)
    {
        hash ^= (value >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

Device::Device(const UniqueDeviceIdentifier& identifier, const InterfaceContext& context, int32_t managerKind,
               int32_t productKind)
    : m_record(std::make_shared<DeviceRecord>())
    , m_context(context)
    , m_productKind(productKind)
{
    // The record has to be filled before discovery: the generic interface gets a pointer to it,
    // and CreateInterface later reads managerKind from it to choose the DFU implementation.
    m_record->handle.store(0);
    m_record->identifier = identifier;
    m_record->managerKind = managerKind;
    m_interfaces.max_load_factor(1.0f);
    // With a load factor of 1, eight buckets take eight entries before the table has to grow.
    m_interfaces.rehash(8);

    std::set<InterfaceKind> kinds;
    try
    {
        kinds = IsDriverManagerKind(m_context.managerKind) ? DiscoverOverDriver() : DiscoverOverLibusb();
    }
    catch (...)
    {
        // No destructor runs for a device that is not built: the unit goes back closed.
        if (m_mainInterface && m_record->handle.load() != 0)
            m_mainInterface->Close();
        throw;
    }
    for (InterfaceKind kind : kinds)
    {
        // A kind without an implementation here, such as Midi, gives null and gets no entry, so
        // HasInterface answers false for it although discovery found it.
        if (auto created = CreateInterface(kind))
            m_interfaces.emplace(kind, std::move(created));
    }
}

Device::~Device()
{
    CloseAllInterfaces();
    // This drops the map's references only; an interface that someone still holds lives on,
    // together with the record its deleter captured.
    m_interfaces.clear();
    // A unit without interface objects keeps the handle its discovery opened.
    if (m_mainInterface && m_record->handle.load() != 0)
        m_mainInterface->Close();
    m_mainInterface.reset();
}

std::shared_ptr<ICommunicationInterface> Device::CreateInterface(InterfaceKind kind)
{
    DeviceRecord* record = m_record.get();
    switch (kind)
    {
    case InterfaceKind::Audio:
        return MakeInterface<TUSBAudioInterface>(m_record, record);
    case InterfaceKind::Midi:
        return nullptr;
    case InterfaceKind::BulkData:
        return MakeInterface<BulkInterface>(m_record, InterfaceKind::BulkData, record, 8000u, 131072u);
    case InterfaceKind::Dfu:
        // The same kind has two implementations: units found by a driver manager update through
        // TUSBDfuInterface, the others through libusb.
        if (IsDriverManagerKind(record->managerKind))
            return MakeInterface<TUSBDfuInterface>(m_record, record);
        return MakeInterface<LibusbDfuInterface>(m_record, record);
    case InterfaceKind::Loader:
        return MakeInterface<LoaderInterface>(m_record, InterfaceKind::Loader, record);
    default:
        return nullptr;
    }
}

std::set<InterfaceKind> Device::DiscoverOverDriver()
{
    std::set<InterfaceKind> kinds;
    auto generic = std::make_unique<TUsbInterface>(m_record.get(), m_context);
    TUsbInterface* driver = generic.get();
    // Ownership moves to the member before Open, so the constructor's catch block can close the
    // unit if a later step throws; the raw pointer stays valid, as the object itself does not
    // move.
    m_mainInterface = std::move(generic);
    if (driver->Open() != DeviceStatus::Success)
        return kinds;

    // Zeroed because the status of the read is not looked at: fields it leaves alone then give
    // empty texts and no flags.
    TUsbAudioDeviceProperties properties{};
    driver->ReadDeviceProperties(properties);
    m_record->manufacturer = Utf16ToUtf8(properties.manufacturerString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    m_record->product = Utf16ToUtf8(properties.productString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    // Only the serial of the identifier is replaced; the uid stays as the caller of the
    // constructor gave it.
    m_record->identifier.serial = Utf16ToUtf8(properties.serialNumberString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    // What the unit offers is read: the handle goes back, so no interface counts as
    // open before a manager opens it, and none is left behind when one does.
    driver->Close();

    if ((properties.flags & kFlagDfu) != 0)
        kinds.insert(InterfaceKind::Dfu);
    // A configured product kind is added whatever the flags say. If a flag names the same kind,
    // the set keeps one entry.
    if (m_productKind != kNoProductKind)
        kinds.insert(static_cast<InterfaceKind>(m_productKind));
    if (m_context.managerKind == DriverManagerAudio)
    {
        if ((properties.flags & (kFlagAudioClass1 | kFlagAudioClass2)) != 0)
            kinds.insert(InterfaceKind::Audio);
    }
    else if (m_context.managerKind == DriverManagerMidi)
    {
        kinds.insert(InterfaceKind::Midi);
    }
    return kinds;
}

// Unlike DiscoverOverDriver, this leaves the main interface open on return. A failed Open gives an
// empty set, so the device exists but offers no interfaces.
std::set<InterfaceKind> Device::DiscoverOverLibusb()
{
    std::set<InterfaceKind> kinds;
    auto generic = std::make_unique<LibusbInterface>(m_record.get(), m_context.deviceReference);
    LibusbInterface* libusb = generic.get();
    m_mainInterface = std::move(generic);
    if (libusb->Open() != DeviceStatus::Success)
    {
        TLOG("manager", CLog::Warning,
             "Failed to open the main interface for device (" << m_record->identifier.ToString() << ")");
        return kinds;
    }

    DeviceDescriptor device;
    libusb->GetDeviceDescriptor(device);
    ConfigDescriptor config;
    libusb->GetConfigDescriptor(config);

    const std::string& uid = m_record->identifier.uid;
    // The first alternate setting alone decides an interface's kind, and several interfaces of one
    // kind merge in the set. A config that was not filled in has bNumInterfaces 0, so the loop
    // does not run.
    for (size_t i = 0; i < config.bNumInterfaces; ++i)
    {
        // An interface listed without alternate settings throws std::out_of_range: the
        // unit's descriptors are broken and the manager leaves it out.
        const InterfaceDescriptor& setting = config.interfaces.at(i).at(0);
        const uint8_t cls = setting.bInterfaceClass;
        const uint8_t subclass = setting.bInterfaceSubClass;
        if (cls == 1)
        {
            // The product kind is tested before the subclass within each branch, and Audio comes
            // first: with product kind Audio, a class 1 subclass 3 interface counts as Audio, not
            // Midi. With no product kind, subclass 1 (audio control) matches neither branch and
            // adds nothing.
            if (m_productKind == static_cast<int32_t>(InterfaceKind::Audio) || subclass == 2)
            {
                TLOG("manager", CLog::Info, "Audio interface available for: " << uid);
                kinds.insert(InterfaceKind::Audio);
            }
            else if (m_productKind == static_cast<int32_t>(InterfaceKind::Midi) || subclass == 3)
            {
                TLOG("manager", CLog::Info, "Midi interface available for: " << uid);
                kinds.insert(InterfaceKind::Midi);
            }
        }
        else if (cls == 254 && subclass == 1)
        {
            TLOG("manager", CLog::Info, "DFU interface available for: " << uid);
            kinds.insert(InterfaceKind::Dfu);
        }
        else if (cls == 255 && subclass == 0)
        {
            TLOG("manager", CLog::Info, "Bulk data interface available for: " << uid);
            kinds.insert(InterfaceKind::BulkData);
        }
        else if (cls == 255 && subclass == 6 && setting.bInterfaceProtocol == 5)
        {
            TLOG("manager", CLog::Info, "Loader interface available for: " << uid);
            kinds.insert(InterfaceKind::Loader);
        }
        else if (cls != 254 && cls != 255)
        {
            // Classes 254 and 255 with other subclasses or protocols are passed over without this
            // log line.
            TLOG("manager", CLog::Info, "Unknown interface for: " << uid);
        }
    }
    return kinds;
}

// Builds a text from the bus number in lower-case hex and six port numbers in decimal: bus 26 with
// ports 2 and 4 gives "1a240000". Without libusb the result is empty.
std::string Device::MakeLocationId(libusb_device* device)
{
    const std::shared_ptr<ILibusb> libusb = LibusbWrapper::GetInstance()->GetLibusb();
    if (!libusb)
        return {};
    char bus[8] = {};
    std::snprintf(bus, sizeof bus, "%02X", static_cast<unsigned>(libusb->libusb_get_bus_number(device)));
    std::string location = bus;
    const size_t firstNonZero = location.find_first_not_of('0');
    // Bus 1 is printed as "01" and shortened to "1"; bus 0 has no other digit to find and stays
    // "00".
    if (firstNonZero != std::string::npos)
        location.erase(0, firstNonZero);
    for (char& c : location)
    {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Zeroed so that levels the unit does not have read as 0; the loop below appends those zeros
    // too, so the port part has at least six digits.
    uint8_t ports[6] = {};
    libusb->libusb_get_port_numbers(device, ports, 6);
    for (uint8_t port : ports)
        location += std::to_string(port);
    return location;
}

UniqueDeviceIdentifier Device::MakeIdentifierFromLibusb(libusb_device* device)
{
    UniqueDeviceIdentifier identifier;
    if (const std::shared_ptr<ILibusb> libusb = LibusbWrapper::GetInstance()->GetLibusb())
    {
        libusb_device_descriptor descriptor{};
        libusb->libusb_get_device_descriptor(device, &descriptor);
        identifier.vid = descriptor.idVendor;
        identifier.pid = descriptor.idProduct;
    }
    std::ostringstream address;
    address << static_cast<const void*>(device);
    // The uid is the printed address of the libusb_device, so it identifies the unit only while
    // that object exists and is not comparable between runs.
    identifier.uid = address.str();
    identifier.locationId = MakeLocationId(device);
    TLOG("usb", CLog::Info, "Open device to create device identifier: " << identifier.ToString());
    return identifier;
}

bool Device::HasInterface(InterfaceKind kind) const
{
    return m_interfaces.find(kind) != m_interfaces.end();
}

std::shared_ptr<ICommunicationInterface> Device::GetInterface(InterfaceKind kind) const
{
    const auto found = m_interfaces.find(kind);
    // The returned copy raises the use count that CloseAllInterfaces waits on, so a caller that
    // keeps it delays closing.
    return found != m_interfaces.end() ? found->second : nullptr;
}

// Null means the unit does not offer the kind. A non-null result does not say that opening worked,
// since the status of Open is not passed on.
std::shared_ptr<ICommunicationInterface> Device::OpenInterface(InterfaceKind kind, const InterfaceContext& context)
{
    const auto found = m_interfaces.find(kind);
    if (found == m_interfaces.end())
        return nullptr;
    if (found->second)
    {
        found->second->Open(context);
        m_openedKinds.insert(kind);
    }
    return found->second;
}

std::set<InterfaceKind> Device::GetInterfaceKinds() const
{
    std::set<InterfaceKind> kinds;
    for (const auto& entry : m_interfaces)
        kinds.insert(entry.first);
    return kinds;
}

int32_t Device::CloseAllInterfaces()
{
    for (auto& entry : m_interfaces)
    {
        // Bound by reference on purpose: a copy would itself raise the count to 2, and the loop
        // below would wait out every step.
        if (const std::shared_ptr<ICommunicationInterface>& iface = entry.second)
        {
            // The map's own reference counts as one.
            for (int step = 0; step < kCloseWaitSteps && iface.use_count() >= 2; ++step)
            {
                TLOG("usb", CLog::Info,
                     "Device::CloseAllInterfaces: Interface is still in use, waiting other shared pointers to be "
                     "unlocked.");
                std::this_thread::sleep_for(kCloseWaitStep);
            }
            // Runs after the wait even if others still hold the interface, so a holder can find it
            // closed under its hands. The object stays in the map and can be opened again.
            iface->Close();
        }
        TLOG("usb", CLog::Info, "Device::CloseAllInterfaces: Closed interface.");
    }
    m_openedKinds.clear();
    TLOG("usb", CLog::Info,
         "Device::CloseAllInterfaces: All interfaces closed for device " << m_record->identifier.uid);
    return 0;
}

void Device::MakeUidFromPath(const std::string& path, std::string& uid)
{
    std::vector<std::string> parts;
    SplitString(path, parts, "#", false);
    if (parts.size() != 4)
    {
        TLOG("usb", CLog::Error, "Invalid interface path. Cannot create UID.");
        return;
    }
    std::string instance = parts[2];
    for (char& c : instance)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    uid = "USB\\" + parts[1] + "\\" + instance;
}

} // namespace Tarvel::USB
