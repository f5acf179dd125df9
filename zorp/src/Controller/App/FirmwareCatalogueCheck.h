#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Controller/App/FirmwareCheckLoop.h"
#include "Controller/App/IStoredPreferences.h"
#include "Controller/App/IUnitSessionDevices.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/IUpdateService.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/Interfaces/IUpdateManager.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;
class ILatestFirmwareStart;
class IUnitLeftNotice;
class IUnitReports;
class ParameterSet;
struct USBParameter;

// What the firmware check against the catalogue (FirmwareCatalogueCheck) needs of the controller
// itself: its view, its dialogs and its settings tab. Message thread.
class IFirmwareCatalogueHost
{
public:
    virtual ~IFirmwareCatalogueHost() = default;

    // Null without a window.
    virtual IBaltaroView* GetView() const = 0;
    // A dialog over the window; null when none can be shown.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;
    virtual void OpenSettingsTab() = 0;
};

// The open unit's firmware against the update service's catalogue, on the check thread (it is
// FirmwareCheckLoop's host): the latest version in the settings, the dialog offering a newer
// one (once per version), the answer to UPDATE's catalogue request, and the status UPDATE left
// when the service could not be reached until a check reaches it. The registry is touched on
// the message thread only. It is also where the open unit's firmware version is read and shown
// (the unit session asks it when it opens a unit, the state controllers through the session).
class FirmwareCatalogueCheck final : public IFirmwareCheckHost, public IUnitSessionFirmwareVersion
{
public:
    // Handed the open unit it checks, the USB device manager whose firmware procedure it waits
    // out, the message-thread calls it posts and waits by, the routing the version's records take
    // when posted and the lock of the routing's queue, under which the registry's firmware records
    // are read off the message thread, and the stored values, where the version whose offer
    // was skipped is kept.
    FirmwareCatalogueCheck(IFirmwareCatalogueHost& host, ParameterSet& registry, const OpenUnit& unit,
                           const IUsbDeviceManagerSource& usb, IMessageThreadCalls& calls, IUnitReports& reports,
                           std::mutex& registryLock, IFirmwarePreferences& preferences);
    // The rooms made after it: the firmware update, which says whether the unit a dialog asked
    // about left, the latest firmware's download, which UPDATE's answered request starts, and
    // the update service (the software check's; until then no check is made). Once, before the
    // check thread starts and any dialog shows. Message thread.
    void Connect(IUnitLeftNotice& unitLeft, ILatestFirmwareStart& latest, IUpdateService& service)
    {
        m_unitLeft = &unitLeft;
        m_latest = &latest;
        m_service = &service;
    }

    // IFirmwareCheckHost (check thread).
    // The open unit is connected, and no firmware procedure of the driver is running.
    bool CanCheckFirmware() override;
    // One check of the open unit's firmware; false when it was not made because no firmware
    // version has been read yet.
    bool CheckFirmwareOnce() override;
    // On the check thread, when UPDATE found the catalogue without the firmware: asks it once
    // more, then goes on with the download or says that the service gave nothing.
    void AnswerFirmwareCatalogueRequest() override;

    // The catalogue's version as the unit names it: its first three parts. Any thread.
    static std::string NormalizeFirmwareVersion(const std::string& text);
    // IUnitSessionFirmwareVersion. The word's text is its high byte, then the two nibbles of
    // its low byte ("1.2.3"); the rack's production firmware is marked so.
    std::optional<uint16_t> ReadVersionWord() override;
    void ShowVersion(std::optional<uint16_t> word, bool posted) override;
    // Also "Last Shown Firmware Version" goes back to "0.0.0", through the message thread.
    void ForgetShownVersion() override;

private:
    void ShowNewFirmwareDialog(const std::string& latest);
    void ShowFirmwareOutOfDateDialog(const std::string& current);
    bool OnFirmwareUpdateChosen();
    bool OnSkipFirmwareVersionChosen();
    // The update service's manager and address; none before Connect.
    IUpdateManager* UpdateManager() const { return m_service != nullptr ? m_service->GetUpdateManager() : nullptr; }
    const std::string& UpdateServer() const;

    IFirmwareCatalogueHost& m_host;
    IFirmwarePreferences& m_preferences;
    ParameterSet& m_registry;
    const OpenUnit& m_unit;
    const IUsbDeviceManagerSource& m_usb;
    IMessageThreadCalls& m_calls;
    IUnitReports& m_reports;
    std::mutex& m_registryLock;
    IUnitLeftNotice* m_unitLeft = nullptr;
    ILatestFirmwareStart* m_latest = nullptr;
    IUpdateService* m_service = nullptr;
    // The version the dialog offered last (message thread).
    std::string m_lastShown;
    // The status UPDATE left when the service could not be reached, until a check reaches it
    // (message thread).
    std::string m_unreachableStatus;
};

} // namespace Tarvel::Baltaro
