#pragma once

#include "FwUpdate/FirmwarePackage.h"
#include "FwUpdate/IUpdater.h"
#include "FwUpdate/Progression.h"
#include "FwUpdate/UpdateResult.h"

#include "DeviceIdentifier.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tarvel::Platform
{
class SleepInhibitor;
}

namespace Tarvel::USB
{
class IDeviceManager;
struct DeviceManagerConfig;
} // namespace Tarvel::USB

namespace Tarvel::FwUpdate
{

// Updates the firmware of one connected interface from a package or from one image file.
// The update operations block the calling (worker) thread for the whole update and return
// an UpdateResult; they show nothing. One update at a time per object. GetStatusText and the
// progression may be read from another thread meanwhile.
class TarvelUpdater
{
public:
    using CustomCleanup = std::function<UpdateResult(UpdaterContext&, int32_t, const FirmwareImage&)>;
    using ManagerFactory = std::function<std::unique_ptr<USB::IDeviceManager>(const USB::DeviceManagerConfig&)>;

    TarvelUpdater();
    virtual ~TarvelUpdater();
    TarvelUpdater(const TarvelUpdater&) = delete;
    TarvelUpdater& operator=(const TarvelUpdater&) = delete;

    // manager may be null: one is then created for the update and destroyed after it.
    UpdateResult UpdateFirmware(const USB::UniqueDeviceIdentifier& device, const std::string& packagePath,
                                USB::IDeviceManager* manager);
    UpdateResult UpdateFromImageFile(const USB::UniqueDeviceIdentifier& device, const std::string& imagePath,
                                     USB::IDeviceManager* manager);

    // Only a package that LoadPackage accepted is installed. Its folder is removed at the end.
    UpdateResult InstallImages(const USB::UniqueDeviceIdentifier& device, FirmwarePackage& package,
                               USB::IDeviceManager* manager);
    UpdateResult InstallImageFiles(uint16_t productId, const USB::UniqueDeviceIdentifier& device,
                                   const std::vector<std::string>& files, USB::IDeviceManager* manager);

    std::unique_ptr<USB::IDeviceManager> CreateDeviceManagerAndFindDevice(USB::UniqueDeviceIdentifier& device,
                                                                          const FirmwarePackage& package,
                                                                          const std::string& classId);
    // Throws std::runtime_error when the manager cannot be made.
    std::unique_ptr<USB::IDeviceManager> CreateDfuDeviceManager(uint16_t productId, const FirmwarePackage& package,
                                                                const std::string& classId);
    static bool FindDevice(USB::IDeviceManager& manager, uint16_t productId, USB::UniqueDeviceIdentifier& found);

    void CleanUpAfterUpdate(FirmwarePackage& package);

    // Settings; set them between updates.
    CustomCleanup customCleanup;
    bool ignoreErrors = false;
    bool retryOnFailure = false;
    int32_t retryCount = 5;
    std::string driverClassId;
    int64_t startDelay = 0; // seconds
    // Applied by UpdateFirmware to the package file it unpacks (its catalogue checksum).
    PackageCheck packageCheck;

    std::string GetStatusText() const;
    Progression* GetProgression() const { return m_progression; }
    const USB::UniqueDeviceIdentifier& GetDevice() const { return m_device; }

    // Seams for tests: the progression, how waits are made, how managers are made and how
    // the computer is kept awake.
    void SetProgression(Progression* progression) { m_progression = progression; }
    void SetSleepFunction(SleepFunction sleep) { m_sleep = std::move(sleep); }
    void SetManagerFactory(ManagerFactory factory) { m_managerFactory = std::move(factory); }
    void SetSleepInhibitor(std::unique_ptr<Platform::SleepInhibitor> inhibitor);

private:
    void PreventSleep();
    void KeepAwakeOnce();
    // Between images: gives the device time to be listed again after it re-enumerated.
    void WaitForDevice(USB::IDeviceManager& manager);
    void StartKeepAwake();
    void StopKeepAwake();
    void SetStatusText(const std::string& text);

    std::unique_ptr<IUpdater> m_updater;
    USB::UniqueDeviceIdentifier m_device;
    Progression* m_progression;
    SleepFunction m_sleep;
    ManagerFactory m_managerFactory;

    std::unique_ptr<Platform::SleepInhibitor> m_inhibitor;
    std::atomic<bool> m_keepAwake{false};
    std::thread m_keepAwakeThread;
    std::mutex m_keepAwakeMutex;
    std::condition_variable m_keepAwakeWake;

    mutable std::mutex m_statusMutex;
    std::string m_statusText;
};

} // namespace Tarvel::FwUpdate
