#include "managers/IDeviceManager.h"

#include "device/Device.h"

#include <CLog.h>

#include <thread>

namespace Tarvel::USB
{

IDeviceManager::IDeviceManager(int32_t kind, const std::vector<ProductEntry>& products)
    : m_kind(kind)
    , m_products(products)
{
}

IDeviceManager::~IDeviceManager() = default;

bool IDeviceManager::IsDeviceConnected(uint16_t, uint16_t)
{
    return false;
}

bool IDeviceManager::ResolveIdentifier(UniqueDeviceIdentifier& device)
{
    if (!HasDevice(device))
        return false;
    const std::set<UniqueDeviceIdentifier> devices = GetDevices();
    const auto found = devices.find(device);
    if (found == devices.end())
        return false;
    const bool same = found->IsSameDevice(device);
    device = *found;
    return !same;
}

void IDeviceManager::AddListener(ManagerListener* listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listeners.push_back(listener);
}

bool IDeviceManager::WaitForUnitsRead(std::chrono::steady_clock::time_point deadline)
{
    while (UnitsBeingRead() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return UnitsBeingRead() == 0;
}

void IDeviceManager::NotifyListeners(UniqueDeviceIdentifier device, bool plugged)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    for (ManagerListener* listener : m_listeners)
    {
        // One listener's failure must not keep the others from hearing of the change.
        try
        {
            listener->OnDeviceChanged(device, plugged);
        }
        catch (const std::exception& error)
        {
            TLOG("manager", CLog::Error, "Device listener failed for " << device.ToString() << ": " << error.what());
        }
    }
}

std::shared_ptr<ICommunicationInterface> IDeviceManager::ProvideInterface(Device& device, InterfaceKind kind,
                                                                          const InterfaceContext& fresh)
{
    const InterfaceContext& stored = device.GetContext();
    // The product kind only steers the discovery; it does not change what is opened.
    const bool sameTarget = fresh.deviceReference == stored.deviceReference && fresh.driverApi == stored.driverApi &&
                            fresh.index == stored.index && fresh.managerKind == stored.managerKind &&
                            fresh.text == stored.text;
    std::shared_ptr<ICommunicationInterface> iface = device.GetInterface(kind);
    if (sameTarget && iface && iface->IsOpen() && device.WasOpened(kind))
        return iface;
    return device.OpenInterface(kind, fresh);
}

bool IDeviceManager::AcceptsProduct(int32_t pid) const
{
    if (m_products.empty())
        return true;
    for (const ProductEntry& entry : m_products)
    {
        if (entry.pid == pid)
            return true;
    }
    return false;
}

int32_t IDeviceManager::ProductKind(int32_t pid) const
{
    for (const ProductEntry& entry : m_products)
    {
        if (entry.pid == pid)
            return entry.kind;
    }
    return 5;
}

} // namespace Tarvel::USB
