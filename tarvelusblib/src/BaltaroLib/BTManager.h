#pragma once

#include "BaltaroLib/BTDevice.h"
#include "BaltaroLib/UnitModels.h"
#include "BaltaroLib/DriverNotFoundException.h"
#include "DeviceIdentifier.h"
#include "managers/DeviceManagerFactory.h"
#include "managers/IDeviceManager.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tarvel::BaltaroLib
{

// The application's view of the connected interfaces: owns the driver device manager,
// builds one facade per supported unit, keeps them, and tells its listeners when a unit
// has come or gone.
//
// Threads: Init on one thread, before the manager is handed to others (its enumeration may
// take long: the owner may run it on a thread of its own); AddListener and RemoveListener on
// the owner's thread. Plug and unplug
// notices arrive on the device manager's notifying thread, and the listeners are called
// there; a rack model is announced later, on its companion-search thread. No lock of this
// class is held while a listener runs, so a listener may read the plugged set and the
// device list (and let go of devices) from inside its call. A listener must not add or
// remove listeners from inside its call, and must not wait for a thread that is waiting
// for this manager.
class BTManager : public USB::IDeviceManager::ManagerListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& device, bool plugged) = 0;
    };

    // One unit in order of arrival; the device is empty for a unit without facade (the
    // rack model's companion interface).
    struct DeviceEntry
    {
        USB::UniqueDeviceIdentifier identifier;
        std::shared_ptr<BTDevice> device;
    };

    static constexpr const wchar_t* kDefaultClassId = L"{BBEA25D9-7416-45E4-9479-D58D928BAC51}";
    static constexpr uint16_t kCompanionProductId = UnitModelNamed("BtTower").companionProductId;
    // How long Init waits for the units' reads before it leaves the rest to come as plugs.
    static constexpr std::chrono::milliseconds kStartReadWait{2000};

    BTManager();
    // Stops announcing (waiting for announcements in progress on other threads), releases
    // the devices, then the device manager.
    ~BTManager() override;

    BTManager(const BTManager&) = delete;
    BTManager& operator=(const BTManager&) = delete;

    // Creates the driver device manager for the product ids and the facades of the units read
    // within kStartReadWait (each is read on a thread of its own); the others come as plugs,
    // each when its read has ended (UnitsBeingRead). An empty class id takes the default. Throws
    // DriverNotFoundException when the driver cannot be loaded.
    void Init(const std::set<uint16_t>& productIds, const std::wstring& classId);
    // Only the unit of this serial (or uid) gets its interface opened: the others are listed
    // but not opened, as the command line uses one unit and leaves the rest alone. Before Init.
    void OpenOnly(std::string serial) { m_openOnly = std::move(serial); }

    // Not owned. Listeners are called in order of registration.
    void AddListener(Listener* listener);
    // On return, no call into the listener is in progress on another thread and none
    // starts, so it may be destroyed.
    void RemoveListener(Listener* listener);

    void OnDeviceChanged(const USB::UniqueDeviceIdentifier& device, bool plugged) override;

    // The facade for the unit's product id; empty for the companion interface. Throws
    // std::runtime_error for a product id without facade.
    std::unique_ptr<BTDevice> CreateDevice(const USB::UniqueDeviceIdentifier& device);

    // Empty before Init.
    USB::IDeviceManager* GetDeviceManager() const { return m_deviceManager.get(); }
    // Copies, each taken whole.
    std::set<USB::UniqueDeviceIdentifier> GetPluggedDevices() const;
    std::vector<DeviceEntry> GetDeviceList() const;
    // How many units the device manager is still reading: each is announced as a plug when
    // its read has ended. Any thread.
    size_t UnitsBeingRead() const;

protected:
    // Where the device manager comes from; the factory unless a test supplies another.
    virtual std::unique_ptr<USB::IDeviceManager> MakeDeviceManager(const USB::DeviceManagerConfig& config);

private:
    struct Shared; // collections, listeners, calls in progress; shared with ready notifications

    // Listed before the shared state: destroyed last.
    std::unique_ptr<USB::IDeviceManager> m_deviceManager;
    const std::shared_ptr<Shared> m_shared;
    std::string m_openOnly; // fixed before Init
};

} // namespace Tarvel::BaltaroLib
