#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "DeviceIdentifier.h"
#include "FwUpdate/FirmwarePackage.h"
#include "FwUpdate/TarvelUpdater.h"
#include "Controller/App/IFirmwareUpdateSession.h"
#include "Controller/App/IUnitLeftNotice.h"
#include "Controller/App/IUnitSessionDevices.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/State/IUnitReports.h"

namespace Tarvel::USB
{
class IDeviceManager;
} // namespace Tarvel::USB

namespace Tarvel::BaltaroLib
{
class BTDevice;
} // namespace Tarvel::BaltaroLib

namespace Tarvel::Baltaro
{

class IBaltaroView;
class IDeviceStateController;
class ITarvelDialog;
class ParameterSet;

// What the firmware thread gets for one update.
struct FirmwareUpdateTask
{
    std::string filePath;
    USB::UniqueDeviceIdentifier device;
    bool upgrade = true; // false: read the image back into the file
    uint32_t statusId = 0;
    uint32_t upgradingId = 0;
    uint32_t progressId = 0;
    std::string packageSha256; // from the catalogue; empty for a file the user chose
};

// What the firmware update flow asks of the controller. The open unit, the registry's values,
// the message thread and the USB device manager it is handed itself.
class IFirmwareUpdateHost
{
public:
    virtual ~IFirmwareUpdateHost() = default;
    // The file pattern of the open unit's firmware files, and whether a file suits it.
    virtual std::string GetFirmwareFileWildcard() = 0;
    virtual bool IsFirmwareFileValid(const std::string& path) = 0;
    // Null without a window.
    virtual IBaltaroView* GetView() const = 0;
    // A dialog of the window; null when none can be shown.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;
    // An update as the controller starts one (the update the user has confirmed: an upgrade).
    virtual void StartFirmwareUpdate(bool upgrade, const std::string& path, const std::string& version) = 0;
    // Message thread: the progress timer (its tick calls ShowProgress), the restart grace
    // timer (its end shows the no-device panel again) and the settings.
    virtual void SetFirmwareProgressTimer(bool running) = 0;
    virtual void StartFirmwareRestartGrace(std::chrono::milliseconds grace) = 0;
    virtual void OpenSettingsTab() = 0;
};

// The firmware update of the open unit, from its start to what is said once the unit is back:
// the update's preparation (the file, the status parameters, the upgrade bar), the firmware
// thread that flashes or reads back the image, how the update ended, and the restart after a
// success, during which the unit is not shown as gone; and "Firmware Upgrade", the upgrade
// from a file the user picks, checked before anything reaches the unit.
class FirmwareUpdateFlow : public IUnitSessionFirmware, public IUnitLeftNotice
{
public:
    // Handed the open unit it updates and the routing its values and posted calls take (any
    // thread: posted to the message thread, or told from the device's side).
    // Handed too the unit session: whether the unit is on the bus, its model, the no-device panel;
    // and the USB device manager the firmware thread updates the unit through.
    FirmwareUpdateFlow(IFirmwareUpdateHost& host, ParameterSet& parameters, const OpenUnit& unit, IUnitReports& reports,
                       IFirmwareUpdateSession& session, const IUsbDeviceManagerSource& usb);
    // Joins the firmware thread.
    ~FirmwareUpdateFlow() override;

    // Fills the task but for its device; false when the update cannot start (message thread).
    bool Prepare(bool upgrade, const std::string& filePath, const std::string& version, FirmwareUpdateTask& task);
    // Prepares the update and runs it on the firmware thread (message thread).
    void Start(bool upgrade, const std::string& filePath, const std::string& version);
    // The firmware thread's body for a task of Start.
    void Run(FirmwareUpdateTask task);
    // Runs body on the firmware thread, once the last update's thread has ended.
    template <typename Body>
    void Launch(Body&& body)
    {
        Join(); // from the firmware thread itself: std::system_error
        m_thread = std::thread(std::forward<Body>(body));
    }
    // Waits for the firmware thread (the controller's shutdown).
    void Join();
    // Shows and logs how an update ended; the caller stops the progress timer. Any thread.
    void ReportEnd(const FwUpdate::UpdateResult& result, bool upgrade, const USB::UniqueDeviceIdentifier& unit,
                   uint32_t statusId, uint32_t upgradingId, uint32_t progressId);
    // "Firmware Upgrade": the file the user picks, checked as a package before anything is
    // sent to the unit, and flashed once the user has confirmed (message thread).
    void UpgradeFromChosenFile();
    // The progress timer's tick: "Upgrade Progress" (message thread).
    void ShowProgress();
    // After a unit opened: the outcome of its update, or nothing of an older one (message
    // thread).
    void SayOutcomeAfterOpen() override;
    // An action asked for in a dialog about a unit that left while the dialog was open is
    // dropped: when the unit is no longer the open one on the bus, says so in the log and on
    // the no-device panel ("The QL4 QL4X240117 left: " + dropped) and answers true (message
    // thread). The whole-unit preset's dialogs ask it too.
    bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped) override;

    // The unpacking's check of a package against its catalogue checksum; none without one.
    static FwUpdate::PackageCheck CataloguePackageCheck(const std::string& sha256);
    // Catalogue checksum of the package the next Prepare hands to its task (message thread).
    void SetNextPackageSha256(std::string sha256) { m_nextPackageSha256 = std::move(sha256); }
    const std::string& GetNextPackageSha256() const { return m_nextPackageSha256; }
    // From the start of an update to its reported end, retries included: a unit that
    // re-enumerates meanwhile is still upgrading. Any thread.
    bool IsRunning() const override { return m_running.load(); }
    // A unit whose update has just succeeded is restarting with its new firmware, and is not
    // shown as gone until the grace is over (message thread).
    bool IsRestartingAfterUpdate() const override;
    FwUpdate::TarvelUpdater& GetUpdater() { return m_updater; }

    static constexpr std::chrono::milliseconds kRestartGrace{20000};
    // How long a failure's words stay up over the unit's reopening (15 s); for tests.
    void SetFailureWordsHold(std::chrono::milliseconds hold) { m_failureWordsHold = hold; }

private:
    // The unit as the user knows it ("the QL4 QL4X240117"), for what is said on screen.
    std::string UnitAsKnown(const USB::UniqueDeviceIdentifier& unit) const;
    std::string ChosenFilePattern();

    IFirmwareUpdateHost& m_host;
    ParameterSet& m_parameters;
    const OpenUnit& m_unit;
    IUnitReports& m_reports;
    IFirmwareUpdateSession& m_session;
    const IUsbDeviceManagerSource& m_usb;
    FwUpdate::TarvelUpdater m_updater;
    std::thread m_thread;
    std::string m_nextPackageSha256;
    std::atomic<bool> m_running{false};
    // The reason of a failed update is in the firmware warning label (message thread).
    bool m_failureShown = false;
    // The unit whose update has just succeeded, until it is back with its new firmware (message
    // thread): the outcome is said then, in the settings that started it.
    std::optional<USB::UniqueDeviceIdentifier> m_successUnit;
    // A unit pulled during its update, until it is back: it is told then that it keeps its
    // firmware (message thread).
    std::optional<USB::UniqueDeviceIdentifier> m_pulledUnit;
    // When an update last failed: the unit restarts after it, and that is no replug.
    std::chrono::steady_clock::time_point m_failedAt{};
    // How long after a failure a unit opened again is that restart.
    std::chrono::milliseconds m_failureWordsHold{15000};
    // Until then a unit gone to restart with its new firmware is not shown as gone.
    std::chrono::steady_clock::time_point m_restartUntil{};
};

} // namespace Tarvel::Baltaro
