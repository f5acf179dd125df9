#pragma once

#include "managers/IDeviceManager.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct libusb_device;

namespace Tarvel::USB
{

class Device;
class ILibusb;
class ICommunicationInterface;
enum class InterfaceKind : int32_t;

// The device manager over libusb (kinds 0 to 2): lists the bus's units, rescans on every
// hot-plug event, switches a selected unit into DFU mode and waits for its return, and
// runs firmware transfers on a thread of its own.
//
// Each listed device keeps the reference that libusb's device list gave it; it is released
// when the device leaves the list. Locks: the DFU mutex before the list mutex. Listeners are
// notified with neither held.
class LibusbDeviceManager : public IDeviceManager
{
public:
    // mode 0 installs a newly loaded libusb binding, 1 the null binding, 2 keeps the one
    // installed. Throws Tarvel::CException when no binding is installed then.
    LibusbDeviceManager(int32_t kind, const std::vector<ProductEntry>& products, int32_t mode, bool hotplug,
                        bool vendorFilter);
    ~LibusbDeviceManager() override;

    void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) override;
    // Number of listed devices.
    int32_t GetDeviceCount() override;
    std::set<UniqueDeviceIdentifier> GetDevices() override;
    bool IsDeviceConnected(uint16_t pid, uint16_t vid) override;
    bool HasDevice(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<AudioInterface> GetAudioInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<DfuInterface> GetDfuInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<BulkInterface> GetBulkInterface(const UniqueDeviceIdentifier& device) override;
    std::weak_ptr<LoaderInterface> GetLoaderInterface(const UniqueDeviceIdentifier& device) override;
    DeviceStatus SelectDfuDevice(const UniqueDeviceIdentifier& device) override;
    DeviceStatus StartDfuDownload(uint32_t image, uint8_t option) override;
    DeviceStatus StartDfuUpload() override;
    DeviceStatus GetDfuProgress(DfuProgress& progress) override;
    DeviceStatus EndDfu(bool release) override;
    bool HasDfuDevice() override;
    bool EnumerateDevices() override;

    // How long SelectDfuDevice waits for the unit to come back in DFU mode (30 s).
    void SetDfuArrivalTimeout(std::chrono::milliseconds timeout);

private:
    using DeviceList = std::map<std::string, std::unique_ptr<Device>>;

    // Devices, transfer thread and libusb's context, in the order they can go.
    void Shutdown();

    bool AddDevice(libusb_device* reference, UniqueDeviceIdentifier& identifier);
    DeviceList::iterator FindSameDevice(const UniqueDeviceIdentifier& identifier);
    std::shared_ptr<ICommunicationInterface> OpenedInterface(const UniqueDeviceIdentifier& identifier,
                                                             InterfaceKind kind);
    std::shared_ptr<DfuInterface> SelectedDfuInterface();
    void StartTransfer(std::function<void()> transfer);
    void JoinTransfer();
    // Destroys the devices (under the list mutex) and gives their libusb references,
    // which are released after the lock with ReleaseReferences.
    static std::vector<libusb_device*> DestroyDevices(DeviceList& devices);
    void ReleaseReferences(const std::vector<libusb_device*>& references);

    std::shared_ptr<ILibusb> m_libusb; // the binding this manager initialised and exits
    DeviceList m_devices;
    std::mutex m_listMutex;
    const bool m_vendorFilter;
    const bool m_hotplug;
    bool m_notices = false;

    std::mutex m_transferMutex; // the thread handle
    std::thread m_transferThread;

    std::mutex m_dfuMutex;
    std::condition_variable m_dfuCondition;
    bool m_dfuArrived = false;
    std::unique_ptr<UniqueDeviceIdentifier> m_dfuDevice;
    std::chrono::milliseconds m_dfuArrivalTimeout{30000};
};

} // namespace Tarvel::USB
