#include "Device.h"

#include "UsbText.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbInterface.h"

#include <BasicTools.h>
#include <CLog.h>

#include <thread>
#include <vector>

namespace Tarvel::USB
{

namespace
{

constexpr uint32_t kFlagDfu = 1u << 4;
constexpr uint32_t kFlagAudioClass1 = 1u << 8;
constexpr uint32_t kFlagAudioClass2 = 1u << 9;

bool IsDriverManagerKind(int32_t managerKind)
{
    return managerKind == 3 || managerKind == 4;
}

} // namespace

size_t Device::KindHash::operator()(InterfaceKind kind) const noexcept
{
    // 64-bit FNV-1a over the four bytes of the kind.
    const uint32_t value = static_cast<uint32_t>(kind);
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
    : m_record(std::make_unique<DeviceRecord>()), m_context(context), m_productKind(productKind)
{
    m_record->handle.store(0);
    m_record->identifier = identifier;
    m_record->managerKind = managerKind;
    m_interfaces.max_load_factor(1.0f);
    m_interfaces.rehash(8);

    const std::set<InterfaceKind> kinds =
        IsDriverManagerKind(m_context.managerKind) ? DiscoverOverDriver() : DiscoverOverLibusb();
    for (InterfaceKind kind : kinds)
    {
        if (auto created = CreateInterface(kind))
            m_interfaces.emplace(kind, std::move(created));
    }
}

Device::~Device()
{
    CloseAllInterfaces();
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
        return std::make_shared<TUSBAudioInterface>(record);
    case InterfaceKind::Midi:
        return nullptr;
    default:
        return nullptr;
    }
}

std::set<InterfaceKind> Device::DiscoverOverDriver()
{
    std::set<InterfaceKind> kinds;
    auto generic = std::make_unique<TUsbInterface>(m_record.get(), m_context);
    TUsbInterface* driver = generic.get();
    m_mainInterface = std::move(generic);
    if (driver->Open() != DeviceStatus::Success)
        return kinds;

    TUsbAudioDeviceProperties properties{};
    driver->ReadDeviceProperties(properties);
    m_record->manufacturer = Utf16ToUtf8(properties.manufacturerString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    m_record->product = Utf16ToUtf8(properties.productString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    m_record->identifier.serial = Utf16ToUtf8(properties.serialNumberString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    // What the unit offers is read: the handle goes back, so no interface counts as
    // open before a manager opens it, and none is left behind when one does.
    driver->Close();

    if ((properties.flags & kFlagDfu) != 0)
        kinds.insert(InterfaceKind::Dfu);
    if (m_productKind != 5)
        kinds.insert(static_cast<InterfaceKind>(m_productKind));
    if (m_context.managerKind == 3)
    {
        if ((properties.flags & (kFlagAudioClass1 | kFlagAudioClass2)) != 0)
            kinds.insert(InterfaceKind::Audio);
    }
    else if (m_context.managerKind == 4)
    {
        kinds.insert(InterfaceKind::Midi);
    }
    return kinds;
}

std::set<InterfaceKind> Device::DiscoverOverLibusb()
{
    return {};
}

bool Device::HasInterface(InterfaceKind kind) const
{
    return m_interfaces.find(kind) != m_interfaces.end();
}

std::shared_ptr<ICommunicationInterface> Device::GetInterface(InterfaceKind kind) const
{
    const auto found = m_interfaces.find(kind);
    return found != m_interfaces.end() ? found->second : nullptr;
}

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
            iface->Close();
        }
        TLOG("usb", CLog::Info, "Device::CloseAllInterfaces: Closed interface.");
    }
    m_openedKinds.clear();
    TLOG("usb", CLog::Info, "Device::CloseAllInterfaces: All interfaces closed for device " << m_record->identifier.uid);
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
