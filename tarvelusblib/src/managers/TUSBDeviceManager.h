#pragma once

#include "driver/TUsbAudioApiDll.h"
#include "managers/IDeviceManager.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Tarvel::USB
{

class Device;
class ICommunicationInterface;
enum class InterfaceKind : int32_t;
struct InterfaceContext;

// The device manager over the vendor USB-audio driver's API (kinds 3 and 4). Lists the
// driver's units of the maker's vendor id, keeps the list current from hot-plug events
// (every arrival re-enumerates the driver and re-indexes the units it already lists),
// hands out their interfaces and runs the driver's firmware-update functions on one
// selected unit.
//
// With the units read apart, the constructor only counts the driver's units and reads each
// on a thread of its own, which lists and announces it as a plug does; hot-plug events wait
// for those reads (the driver indexes they use stay valid), and the destructor joins them.
//
// Locks: the driver mutex before the list mutex. Listeners are notified with neither held.
class TUSBDeviceManager : public IDeviceManager
{
public:
    static constexpr const char* kDriverMissingText =
        "The Tarvel USB driver can not be found on the system, please launch the driver installer to use the device.";

    // Loads the driver library registered under the class id; throws std::runtime_error
    // with kDriverMissingText when it cannot be used.
    TUSBDeviceManager(int32_t kind, const std::vector<ProductEntry>& products, const std::string& classId,
                      bool readUnitsApart = false);
    ~TUSBDeviceManager() override;

    void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) override;
    // Every unit of the driver, also those not listed.
    int32_t GetDeviceCount() override;
    std::set<UniqueDeviceIdentifier> GetDevices() override;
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
    size_t UnitsBeingRead() override;
    bool WaitForUnitsRead(std::chrono::steady_clock::time_point deadline) override;

    // The driver index the listed device has now; false when it is not listed.
    bool GetDeviceIndex(const UniqueDeviceIdentifier& device, uint32_t& index);

private:
    enum class AddResult
    {
        Added,
        AlreadyListed,
        Skipped, // its construction failed
    };

    UniqueDeviceIdentifier ReadIdentifier(uint32_t index);
    // Lists the unit at the driver index and announces it; a reader thread's work.
    void ReadUnit(uint32_t index);
    // Until no unit is being read; false when the manager is being destroyed.
    bool WaitForReads();
    AddResult AddDevice(UniqueDeviceIdentifier& identifier, const InterfaceContext& context);
    void Reindex(Device& device, uint32_t index);
    // The listed unit's driver index, checked against its instance id (any enumeration may
    // renumber the units) and found again when it moved; false when the driver lists it
    // nowhere. Called with the driver mutex held.
    bool CheckedIndex(const UniqueDeviceIdentifier& device, uint32_t& index);
    std::shared_ptr<ICommunicationInterface> OpenedInterface(const UniqueDeviceIdentifier& identifier,
                                                             InterfaceKind kind);
    std::optional<UniqueDeviceIdentifier> SelectedDevice();

    TUsbAudioApiDll m_api;
    std::map<std::string, std::unique_ptr<Device>> m_devices;
    std::mutex m_listMutex;
    std::mutex m_driverMutex;
    std::mutex m_selectionMutex; // the selected device only; taken last, never across a call
    std::optional<UniqueDeviceIdentifier> m_dfuDevice;
    std::mutex m_readMutex; // the reads' count and the stop; taken last, never across a call
    std::condition_variable m_readsChanged;
    size_t m_reading = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_readers;
};

} // namespace Tarvel::USB
