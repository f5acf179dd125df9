#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controller/Interfaces/ITarvelDialog.h"
#include "DeviceIdentifier.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IDeviceStateController;
struct USBParameter;

// Raised once the unit an opening's state controller was made for is no longer open (a
// switch, an unplug, a quit). What that controller reports or posts carries it, and is
// dropped wherever it is found raised: an id of one unit's map names another parameter, or
// none, in the next unit's.
using OpeningGone = std::shared_ptr<const std::atomic<bool>>;

// What a device state controller asks of the application controller. BaltaroController
// implements it; the state controllers hold it by plain pointer and never own it.
//
// Threads: the state controllers call it from their polling thread, the audio interface's
// poll thread and the parameter-sender thread. Values read from a device carry the
// from-device flag, so that the application updates the registry and the views without
// writing them back.
class IStateControllerHost
{
public:
    virtual ~IStateControllerHost() = default;

    // Posts the registry update (the value, or the text of a text record) to the message
    // thread, where the bound views are notified. An unknown id throws std::out_of_range.
    virtual void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;
    // A value read from the unit of an opening: as UpdateParamFromDevice from the device,
    // unless the opening is gone by the time it would land.
    virtual void ReportFromOpening(const OpeningGone& gone, uint32_t id, float value, const std::string& text)
    {
        if (!gone || !gone->load())
            UpdateParamFromDevice(id, value, text, true);
    }

    // Between these two calls on one thread, its UpdateParamFromDevice calls may be gathered
    // and posted as one message at the end, in the order they were made; a call on the
    // message thread still runs at once. Used through DeviceReportBatch, never directly.
    virtual void BeginDeviceReports() {}
    virtual void EndDeviceReports() {}

    // "Set, then send": the record takes the number (a record that holds text has its text
    // cleared instead: a number means nothing to it), its views hear of it when notify says
    // so, and it goes on as SendParamToDevice routes it, with the same id, value and flag.
    virtual void SetParamAndSend(uint32_t id, float value, bool notify, bool fromDevice) = 0;

    // Queues a device write for a device parameter unless fromDevice is set; application
    // and base parameters go to their own handlers.
    virtual void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;

    // Replaces the item texts of the clock record with the names (each cut before its first
    // "(") and notifies the views.
    virtual void UpdateClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names) = 0;

    // Replaces the item texts of the clock record with the names exactly as given and
    // notifies the views (a model that decorates its clock names with their frequencies).
    virtual void SetClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names)
    {
        UpdateClockSourceItems(clockParam, names);
    }

    // Set the registry value (the text for a text record) on the message thread and return
    // once it is set; the value is not sent to the device. Never call them from the message
    // thread's own waits.
    virtual void SetParamValueInGuiThreadAndWait(uint32_t /*id*/, float /*value*/, const std::string& /*text*/) {}
    virtual void SetParamTextInGuiThreadAndWait(uint32_t /*id*/, const std::string& /*text*/) {}
    // Posts a text value to the message thread (runs it at once there); returns at once.
    virtual void SetParamTextInGuiThread(uint32_t /*id*/, const std::string& /*text*/) {}

    // Rebuilds the device list with every unit's name read again, the given unit selected,
    // and refreshes the interface (a unit renamed from the program).
    virtual void RefreshDeviceSelection(const USB::UniqueDeviceIdentifier& /*device*/) {}

    // A device was plugged in or removed; called with the current device and true to show a
    // device name the controller has just written.
    virtual void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& device, bool connected) = 0;

    // Reads the firmware version word and stores it as "major.minor.patch" in
    // "Firmware Version" (posted when fromDevice is set).
    virtual void ReadFirmwareVersion(bool fromDevice) = 0;

    // Runs fn on the message thread, which owns the registry: at once when called there,
    // else posted in order with the updates above.
    virtual void CallInGuiThread(std::function<void()> fn) = 0;

    // A dialog for a state controller to run on the message thread; null when none can be
    // shown (no dialogs, no display): the caller then goes on as if it had been cancelled.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& /*title*/, int /*width*/, int /*height*/)
    {
        return nullptr;
    }

    // True while the application imports a preset file: the multi-state update cycle pauses
    // meanwhile. Any thread.
    virtual bool AreStateUpdatesSuspended() const { return false; }

    // The opened device, its identifier and its state controller (null when none).
    virtual std::shared_ptr<BaltaroLib::BTDevice> GetCurrentDevice() const = 0;
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    virtual IDeviceStateController* GetCurrentStateController() const = 0;
};

// The reports a thread sends to host while one lives reach the message thread as one
// message when it ends: a meter block is dozens of values read together, and one message a
// value woke the message thread for each of them. Batches on one thread nest.
class DeviceReportBatch
{
public:
    explicit DeviceReportBatch(IStateControllerHost& host)
        : m_host(host)
    {
        m_host.BeginDeviceReports();
    }
    ~DeviceReportBatch() { m_host.EndDeviceReports(); }
    DeviceReportBatch(const DeviceReportBatch&) = delete;
    DeviceReportBatch& operator=(const DeviceReportBatch&) = delete;

private:
    IStateControllerHost& m_host;
};

} // namespace Tarvel::Baltaro
