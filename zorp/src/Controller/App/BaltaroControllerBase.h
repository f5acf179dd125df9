#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaltaroLib/BTManager.h"
#include "Controller/App/ITarvelDialog.h"
#include "Controller/App/LaunchOptions.h"
#include "Controller/ParameterSet.h"
#include "Controller/Preferences.h"
#include "Controller/State/IDeviceStateController.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

// Orders product identifiers by vendor id, then product id.
struct DeviceIdentifierLess
{
    bool operator()(const USB::DeviceIdentifier& a, const USB::DeviceIdentifier& b) const
    {
        return a.vid != b.vid ? a.vid < b.vid : a.pid < b.pid;
    }
};

// Base of the application controller: owns the device manager, the parameter registry, the
// preferences and the state controller of the opened device; finds the device folders and
// picks the device to open.
//
// Threads: construction, Init, SelectDevice and destruction on the message thread. The
// registry and the device lists belong to the message thread. The state controller is
// shared: other threads take a copy (GetStateController) for as long as they use it.
class BaltaroControllerBase : public BaltaroLib::BTManager::Listener
{
public:
    using DeviceFolderMap = std::map<USB::DeviceIdentifier, std::string, DeviceIdentifierLess>;
    using StateControllerPtr = std::shared_ptr<IDeviceStateController>;

    // The product ids of the small interfaces (0 included).
    static const std::set<uint16_t>& QuilletProductIds();

    // 0 preference file, 1 none, 2 load only; any other type throws Tarvel::CException.
    explicit BaltaroControllerBase(int preferencesType);
    ~BaltaroControllerBase() override;

    BaltaroControllerBase(const BaltaroControllerBase&) = delete;
    BaltaroControllerBase& operator=(const BaltaroControllerBase&) = delete;

    void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& device, bool connected) override = 0;
    // Device folders, driver class id, device manager, base parameter map. A missing driver
    // throws BaltaroLib::DriverNotFoundException (after its dialog when showDriverDialog is
    // set); an unreadable base map throws std::runtime_error.
    virtual void Init(const LaunchOptions& options, bool skipSoftwareCheck, bool showDriverDialog);
    // The device to open; rebuilds connectedDevices and knownModels.
    virtual USB::UniqueDeviceIdentifier SelectDevice(const USB::UniqueDeviceIdentifier& requested);
    virtual void CreateStateController(std::weak_ptr<BaltaroLib::BTDevice>& dev, ParameterSet& registry) = 0;
    virtual const std::set<uint16_t>& GetProductIdSet() const;
    virtual std::string GetDriverName() const;
    virtual std::string GetDriverSetupName() const;

    // The dialogs this controller shows; without a factory none is shown.
    void SetDialogFactory(DialogFactory factory) { dialogFactory = std::move(factory); }

    // A copy that keeps the state controller alive while the caller uses it.
    StateControllerPtr GetStateController() const;

    ParameterSet& GetParameters() { return parameters; }
    IPreferences& GetPreferences() { return *preferences; }
    BaltaroLib::BTManager* GetDeviceManager() const { return deviceManager.get(); }
    bool IsInitialised() const { return initialised; }

protected:
    void ScanDeviceFolders();
    // The first line of "guid.conf" in the resources folder; none when the file is missing.
    std::optional<std::string> ReadGuidConf();
    // The driver installer is a Windows program: nothing is started here; always false.
    bool RunDriverSetup();

    // Installs a new state controller and returns the one it replaces, so that the caller
    // lets it go outside any lock (its destructor joins its polling thread).
    StateControllerPtr ReplaceStateController(StateControllerPtr next);

    // The USB device manager inside deviceManager, or null.
    USB::IDeviceManager* GetUsbDeviceManager() const;

    std::unique_ptr<IPreferences> preferences;
    std::unique_ptr<BaltaroLib::BTManager> deviceManager;
    std::vector<USB::UniqueDeviceIdentifier> connectedDevices;
    // Every unit met since the start, in the order first met: connectedDevices keeps that
    // order, so a unit plugged again takes its old place in the selection list.
    std::vector<USB::UniqueDeviceIdentifier> devicesSeen;
    DeviceFolderMap deviceFolders;
    ParameterSet parameters;
    std::vector<USB::DeviceIdentifier> knownModels;
    StateControllerPtr stateController; // guarded by stateControllerMutex
    bool initialised = false;
    std::set<uint16_t> supportedProductIds;

    mutable std::mutex stateControllerMutex;
    DialogFactory dialogFactory;
    // A unit being unplugged: the device manager still lists it while it tells us, but it
    // is no longer one of the connected devices.
    std::optional<USB::UniqueDeviceIdentifier> departingDevice;
};

} // namespace Tarvel::Baltaro
