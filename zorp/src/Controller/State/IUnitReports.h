#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::Baltaro
{

struct USBParameter;

// Raised once the unit an opening's state controller was made for is no longer open (a
// switch, an unplug, a quit). What that controller reports or posts carries it, and is
// dropped wherever it is found raised: an id of one unit's map names another parameter, or
// none, in the next unit's.
using OpeningGone = std::shared_ptr<const std::atomic<bool>>;

// Where a state controller's values go: what it reads of its unit, on its way to the
// registry (numbers, texts and a record's item list); the batches of such reports; the calls
// it posts to the message thread, in order with them; the import that holds the reports
// back; and the writes it makes of its own. The
// parameter routing (ParameterRouter) is the one; the state controllers hold it by plain
// reference, handed to them when they are made, and never own it.
//
// Threads: any thread (the state controllers' scheduler, the audio interface's poll thread,
// the parameter sender); what reaches the registry is applied on the message thread.
class IUnitReports
{
public:
    virtual ~IUnitReports() = default;

    // Posts the registry update (the value, or the text of a text record) to the message
    // thread, where the bound views are notified. fromDevice: the unit's own value, which is
    // not written back. An unknown id throws std::out_of_range.
    virtual void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;
    // A value read from the unit of an opening: as UpdateParamFromDevice from the device,
    // unless the opening is gone by the time it would land.
    virtual void ReportFromOpening(const OpeningGone& gone, uint32_t id, float value, const std::string& text)
    {
        if (!gone || !gone->load())
            UpdateParamFromDevice(id, value, text, true);
    }

    // A meter's level read from the unit of an opening. A meter shows the last level only:
    // the levels reported before the message thread takes them may be merged, so that a
    // meter's views hear once of all the levels that came meanwhile.
    virtual void ReportMeterFromOpening(const OpeningGone& gone, uint32_t id, float value)
    {
        ReportFromOpening(gone, id, value, std::string());
    }

    // Between these two calls on one thread, its reports may be gathered and posted as one
    // message at the end, in the order they were made; a call on the message thread still
    // runs at once. Used through DeviceReportBatch, never directly.
    virtual void BeginDeviceReports() {}
    virtual void EndDeviceReports() {}

    // Runs fn on the message thread, which owns the registry: at once when called there,
    // else posted in order with the reports above.
    virtual void CallInGuiThread(std::function<void()> fn) = 0;

    // True while a preset file is imported: the multi-state update cycle pauses meanwhile.
    virtual bool AreStateUpdatesSuspended() const { return false; }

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
};

// The reports a thread sends while one lives reach the message thread as one message when it
// ends: a meter block is dozens of values read together, and one message a value woke the
// message thread for each of them. Batches on one thread nest.
class DeviceReportBatch
{
public:
    explicit DeviceReportBatch(IUnitReports& reports)
        : m_reports(reports)
    {
        m_reports.BeginDeviceReports();
    }
    ~DeviceReportBatch() { m_reports.EndDeviceReports(); }
    DeviceReportBatch(const DeviceReportBatch&) = delete;
    DeviceReportBatch& operator=(const DeviceReportBatch&) = delete;

private:
    IUnitReports& m_reports;
};

} // namespace Tarvel::Baltaro
