#pragma once

#include "DeviceIdentifier.h"
#include "DeviceRecord.h"
#include "DeviceStatus.h"
#include "DfuProgress.h"
#include "hotplug/HotplugHandler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Tarvel::USB
{

class AudioInterface;
class Device;
class ICommunicationInterface;
enum class InterfaceKind : int32_t;
struct InterfaceContext;
class DfuInterface;
class BulkInterface;
class LoaderInterface;

// One row of a manager's product table.
struct ProductEntry
{
    uint16_t pid = 0;
    std::string name;              // display name; callers leave it empty
    int32_t kind = kNoProductKind; // handed on to each device built for the product
};

// A device manager: the list of connected devices of one transport, their communication
// interfaces, a firmware-update procedure on one selected device, and plug and unplug
// notices to its listeners.
//
// Threads: OnHotplugEvent runs on the hot-plug thread, the rest on the callers' threads.
// Listeners are called on the hot-plug thread with the listener mutex held: they may call
// the manager's read operations (GetDevices, HasDevice, ResolveIdentifier, the interface
// getters) but must not add listeners.
class IDeviceManager : public HotplugHandler::HotplugListener
{
public:
    class ManagerListener
    {
    public:
        virtual ~ManagerListener() = default;
        virtual void OnDeviceChanged(const UniqueDeviceIdentifier& device, bool plugged) = 0;
    };

    IDeviceManager(int32_t kind, const std::vector<ProductEntry>& products);
    ~IDeviceManager() override;

    IDeviceManager(const IDeviceManager&) = delete;
    IDeviceManager& operator=(const IDeviceManager&) = delete;

    void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) override = 0;
    virtual int32_t GetDeviceCount() = 0;
    virtual std::set<UniqueDeviceIdentifier> GetDevices() = 0;
    virtual bool IsDeviceConnected(uint16_t pid, uint16_t vid);
    virtual bool HasDevice(const UniqueDeviceIdentifier& device) = 0;
    // Replaces the argument by the listed identifier equivalent to it (same ids, serial and
    // location); true when that one differs in uid while neither serials nor locations
    // decided that they are the same device.
    virtual bool ResolveIdentifier(UniqueDeviceIdentifier& device);
    // The device's interfaces, opened; empty when not available. The device owns them:
    // lock the reference for each use.
    virtual std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& device) = 0;
    virtual std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& device) = 0;
    virtual std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier& device) = 0;
    virtual std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier& device) = 0;
    virtual DeviceStatus SelectDfuDevice(const UniqueDeviceIdentifier& device) = 0;
    virtual DeviceStatus StartDfuDownload(uint32_t image, uint8_t option) = 0;
    virtual DeviceStatus StartDfuUpload() = 0;
    virtual DeviceStatus GetDfuProgress(DfuProgress& progress) = 0;
    virtual DeviceStatus EndDfu(bool release) = 0;
    virtual bool HasDfuDevice() = 0;
    virtual bool EnumerateDevices() = 0;
    // How many units found by the driver are still being read, not yet listed nor announced.
    virtual size_t UnitsBeingRead() { return 0; }
    // Waits until no unit is being read any more, or until the deadline; true when none is
    // (a manager that is closing ends the wait, false). One that reads units apart wakes as the
    // last read ends; this one looks at UnitsBeingRead every few milliseconds.
    virtual bool WaitForUnitsRead(std::chrono::steady_clock::time_point deadline);

    // Not owned; must outlive the manager. There is no removal.
    void AddListener(ManagerListener* listener);
    void NotifyListeners(UniqueDeviceIdentifier device, bool plugged);

    int32_t GetKind() const { return m_kind; }
    const std::vector<ProductEntry>& GetProducts() const { return m_products; }

protected:
    // The device's interface of the kind, opened with the fresh context unless this object
    // is already open for the same unit and index. Call under the list mutex.
    static std::shared_ptr<ICommunicationInterface> ProvideInterface(Device& device, InterfaceKind kind,
                                                                     const InterfaceContext& fresh);

    // An empty table accepts every product id.
    bool AcceptsProduct(int32_t pid) const;
    // The table's kind for the product id; 5 when it has none.
    int32_t ProductKind(int32_t pid) const;

    HotplugHandler& GetHotplugHandler() { return m_hotplugHandler; }

private:
    std::mutex m_listenerMutex;
    std::vector<ManagerListener*> m_listeners;
    const int32_t m_kind;
    const std::vector<ProductEntry> m_products;
    HotplugHandler m_hotplugHandler;
};

} // namespace Tarvel::USB
