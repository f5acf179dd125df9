#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BaltaroLib/BTManager.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/App/IUnitSessionDevices.h"
#include "Controller/App/LaunchOptions.h"
#include "Controller/ParameterSet.h"
#include "Controller/Preferences.h"
#include "Controller/State/IDeviceStateController.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

// Base of the application controller: owns the device manager, the parameter registry and the
// preferences; finds the device folders and picks the device to open (the open unit itself,
// with its state controller, is the unit session's). It is what the unit session asks of the
// device manager's side and of the preferences file (IUnitSessionDevices).
//
// Threads: construction, Init, SelectDevice and destruction on the message thread. The
// registry, the device lists and deviceManager belong to the message thread. The first
// enumeration of the units runs on a thread of its own, with a device manager that only it
// sees until the message thread takes it (TakeFirstEnumeration).
class BaltaroControllerBase : public BaltaroLib::BTManager::Listener, public IUnitSessionDevices
{
public:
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
    // set); an unreadable base map throws std::runtime_error. With a first enumeration wait
    // set, the device manager is left to the caller to take (see TakeFirstEnumeration).
    virtual void Init(const LaunchOptions& options, bool skipSoftwareCheck, bool showDriverDialog);
    // How long the start waits for the first enumeration of the units, whose identifier reads
    // can take long on a slow unit, before it goes on without them; none (the default): until
    // it has ended. Before Init.
    void SetFirstEnumerationWait(std::optional<std::chrono::milliseconds> wait) { firstEnumerationWait = wait; }
    // The device to open; rebuilds connectedDevices and knownModels.
    virtual USB::UniqueDeviceIdentifier SelectDevice(const USB::UniqueDeviceIdentifier& requested);
    virtual const std::set<uint16_t>& GetProductIdSet() const;
    virtual std::string GetDriverName() const;
    virtual std::string GetDriverSetupName() const;

    // The dialogs this controller shows; without a factory none is shown.
    void SetDialogFactory(DialogFactory factory) { dialogFactory = std::move(factory); }

    ParameterSet& GetParameters() { return parameters; }
    IPreferences& GetPreferences() { return *preferences; }
    BaltaroLib::BTManager* GetDeviceManager() const { return deviceManager.get(); }
    bool IsInitialised() const { return initialised; }

    // IUnitSessionDevices: the device lists, the first enumeration and the preferences file.
    const std::vector<USB::UniqueDeviceIdentifier>& GetConnectedDevices() const override { return connectedDevices; }
    const std::vector<USB::DeviceIdentifier>& GetKnownModels() const override { return knownModels; }
    const DeviceFolderMap& GetDeviceFolders() const override { return deviceFolders; }
    // The device of deviceManager that is the same device as id (its record in listed), or null.
    // Message thread.
    std::shared_ptr<BaltaroLib::BTDevice>
    FindManagedDevice(const USB::UniqueDeviceIdentifier& id,
                      USB::UniqueDeviceIdentifier* listed = nullptr) const override;
    bool HasDeviceManager() const override { return deviceManager != nullptr; }
    // The USB device manager inside deviceManager, or null. Any thread.
    USB::IDeviceManager* GetUsbDeviceManager() const override;
    // SelectDevice of this class, with the unit departing left out of the lists.
    USB::UniqueDeviceIdentifier ListDevices(const USB::UniqueDeviceIdentifier& requested,
                                            const std::optional<USB::UniqueDeviceIdentifier>& departing) override;
    void ClearConnectedDevices() override { connectedDevices.clear(); }
    bool IsFirstEnumerationRunning() const override { return firstEnumeration.joinable(); }
    // Once it has ended: makes its device manager deviceManager and listens to it; false while
    // it runs or once taken. Rethrows its failure (a missing driver after the driver's dialog
    // when showDriverDialog is set). Message thread.
    bool TakeFirstEnumeration(bool showDriverDialog) override;
    size_t UnitsBeingRead() const override { return deviceManager ? deviceManager->UnitsBeingRead() : 0; }
    // Units are still being read and the unit is not listed: it may be one of them. Any thread.
    bool MayBeAmongUnitsRead(const USB::UniqueDeviceIdentifier& id) const override;
    std::optional<std::string> LastConnectedDevice() const override;
    void SavePreferences() override { preferences->Save(); }

protected:
    void ScanDeviceFolders();
    // The first line of "guid.conf" in the resources folder; none when the file is missing.
    std::optional<std::string> ReadGuidConf();
    // The driver installer is a Windows program: nothing is started here; always false.
    bool RunDriverSetup();

    // The first enumeration: a device manager made and started on a thread of its own, which
    // calls onFirstEnumerationEnded (when set) as its last act.
    void StartFirstEnumeration(const std::wstring& classId);
    // Whether it has ended within the limit.
    bool WaitForFirstEnumeration(std::chrono::milliseconds limit);
    // Waits for a first enumeration still running and drops what it made. Message thread; a
    // derived class whose onFirstEnumerationEnded reaches it calls it in its destructor.
    void EndFirstEnumeration();
    std::function<void()> onFirstEnumerationEnded; // set before Init
    // Set before Init: only this unit's interface is opened (the command line's own session).
    std::string openOnlySerial;
    std::optional<std::chrono::milliseconds> firstEnumerationWait;

    std::unique_ptr<IPreferences> preferences;
    // Replaced on the message thread only, under deviceManagerMutex, which other threads take
    // to read it (GetUsbDeviceManager).
    std::unique_ptr<BaltaroLib::BTManager> deviceManager;
    std::vector<USB::UniqueDeviceIdentifier> connectedDevices;
    // Every unit met since the start, in the order first met: connectedDevices keeps that
    // order, so a unit plugged again takes its old place in the selection list.
    std::vector<USB::UniqueDeviceIdentifier> devicesSeen;
    DeviceFolderMap deviceFolders;
    ParameterSet parameters;
    std::vector<USB::DeviceIdentifier> knownModels;
    bool initialised = false;
    std::set<uint16_t> supportedProductIds;

    DialogFactory dialogFactory;
    // A unit being unplugged: the device manager still lists it while it tells us, but it
    // is no longer one of the connected devices.
    std::optional<USB::UniqueDeviceIdentifier> departingDevice;

private:
    void ShowDriverMissingDialog();

    mutable std::mutex deviceManagerMutex;
    std::thread firstEnumeration;
    std::mutex firstEnumerationMutex;
    std::condition_variable firstEnumerationCondition;
    bool firstEnumerationEnded = false;                       // guarded by firstEnumerationMutex
    std::unique_ptr<BaltaroLib::BTManager> enumeratedManager; // guarded by firstEnumerationMutex
    std::exception_ptr firstEnumerationFailure;               // guarded by firstEnumerationMutex
};

} // namespace Tarvel::Baltaro
