#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Controller/App/BaltaroController.h"
#include "FwUpdate/UpdateResult.h"

namespace Tarvel::Quillet
{

// The device controller of the console for the small interfaces (QL1, QL2, QL4): their
// state controllers, the one-time initialisation of a unit that presents its
// initialisation product id, the firmware update of a unit in boot mode (which leaves the
// bus during the update and is retried on the unit that comes back), and the names and
// texts of the program.
//
// Threads: as BaltaroController. OnDeviceConnectionChanged also runs on the hot-plug
// thread and records the unit that came back; the firmware thread reads that record.
class QuilletController : public Baltaro::BaltaroController
{
public:
    enum class Model
    {
        QL1,
        QL2,
        QL4,
    };

    // How long a unit may take to come back before the initialisation notice.
    static constexpr std::chrono::milliseconds kInitNoticeDelay{2000};
    static constexpr uint16_t kInitCommandParam = 13;
    // How long a unit in boot mode may take to come back before its update is retried.
    static constexpr int kReconnectWaitMs = 10000;

    QuilletController();
    ~QuilletController() override;

    void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected) override;

protected:
    // The QL1's and QL2's mix lives in the driver's software mixer: a unit not shown gets the
    // mix it was left with (its stored values), or the default preset's when it has none.
    Baltaro::UnitMixWriter::Write MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id) override;

public:
    // The small interfaces' state controllers, over the device manager's record of the unit;
    // a unit that presents its initialisation product id shows the initialisation notice.
    StateControllerPtr Make(const USB::UniqueDeviceIdentifier& id, const std::weak_ptr<BaltaroLib::BTDevice>& device,
                            Baltaro::ParameterSet& registry, Baltaro::IStateControllerHost& host) override;
    const std::set<uint16_t>& GetProductIdSet() const override;
    std::string GetDriverName() const override;
    std::string GetDriverSetupName() const override;
    void OnInternalParamChanged(const Baltaro::USBParameter& param, float value, const std::string& text) override;
    void StartFirmwareUpdate(bool upgrade, const std::string& filePath, const std::string& version) override;
    bool IsFirmwareFileValid(const std::string& filePath) override;
    std::string GetManualFileName() override;
    std::string GetAppDisplayName() override;
    void OnStartupFinished() override;
    void OpenSettingsTab() override;
    std::string GetAppShortName() override;

    void timerCallback(int timerId) override;

    // Tests shorten the wait for the initialisation notice; the program keeps kInitNoticeDelay.
    void SetInitNoticeDelay(std::chrono::milliseconds delay) { initNoticeDelay = delay; }

    // True when a USB product string names the boot firmware (exact, case-sensitive).
    static bool IsBootModeProduct(const std::string& product);
    static std::string ManualFileFor(int32_t productId);

protected:
    // What the firmware thread gets for one update; owned by the thread.
    struct FirmwareTask : Baltaro::FirmwareUpdateTask
    {
        bool retry = false;
    };

    void ShowInitializationDialog(const USB::UniqueDeviceIdentifier& id, Model model);
    bool OnInitializationConfirmed(Baltaro::ITarvelDialog* dialog, const USB::UniqueDeviceIdentifier& id, Model model);
    void FirmwareUpdateThread(std::unique_ptr<FirmwareTask> task);
    // One update attempt; a seam so that the retry can be exercised without a package.
    virtual FwUpdate::UpdateResult RunFirmwareUpdate(FwUpdate::TarvelUpdater& updater,
                                                     const USB::UniqueDeviceIdentifier& device,
                                                     const std::string& filePath);

    // The reconnection record of a boot-mode update.
    void ExpectReconnect();
    bool IsAwaitingReconnect() const;
    USB::UniqueDeviceIdentifier GetReconnectedDevice() const;
    // The unit that came back during the first attempt; waits for it while it is still away
    // (at most reconnectWait, less when the controller closes). Empty when none came.
    USB::UniqueDeviceIdentifier WaitForReconnectedDevice();

    Baltaro::ITarvelDialog* GetInitDialog() const { return initDialog.get(); }

    // Tests shorten it.
    std::chrono::milliseconds reconnectWait{kReconnectWaitMs};

private:
    void ReportInitializationFailure(const std::string& message);

    // Written on the hot-plug thread, read on the firmware and message threads.
    mutable std::mutex reconnectMutex;
    USB::UniqueDeviceIdentifier reconnectedDevice; // guarded by reconnectMutex
    bool awaitingReconnect = false;                // guarded by reconnectMutex
    std::condition_variable reconnectCondition;
    std::unique_ptr<Baltaro::ITarvelDialog> initDialog;
    std::chrono::milliseconds initNoticeDelay = kInitNoticeDelay;
};

} // namespace Tarvel::Quillet
