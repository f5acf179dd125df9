#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Controller/App/IParameterRouting.h"
#include "Controller/App/IUnitSessionRouting.h"
#include "Controller/App/SessionWorker.h"
#include "Controller/CommandLine/UnitWriteTally.h"
#include "Controller/Presets/IPresetFileHost.h"
#include "Controller/State/IUnitReports.h"

namespace Tarvel::Baltaro
{

class IDeviceStateController;
class IMessageThreadCalls;
class OpenUnit;
class ParameterSet;
struct USBParameter;

// What the parameter routing needs of the controller that owns it.
class IParameterRouterHost
{
public:
    virtual ~IParameterRouterHost() = default;

    // Message thread. A base parameter (an id below the import's end marker) changed.
    virtual void HandleBaseParam(uint32_t id, float value) = 0;
    // A firmware action (a parameter of DFU address) was set.
    virtual void HandleFirmwareAction(const USBParameter& record, float value) = 0;
    // A parameter the program keeps rather than the unit (the small models' software mixer),
    // applied at once; false when it could not be kept where it lives (the preferences).
    virtual bool WriteInternalParam(const USBParameter& record, float value, const std::string& text) = 0;
};

// One pending device write of the queue; with a ticket when a command waits to know whether
// the unit took it.
struct ParamRequest
{
    uint32_t id = 0;
    float value = 0.0f;
    std::string text;
    std::shared_ptr<UnitWriteTicket> ticket;
};

// Every value's way between the registry and the open unit: a change routed to the unit's
// write queue (or the program's own handling), the sender that hands the queue to the open
// unit's state controller on the unit session's worker, the unit's reports carried to the registry (the state
// controllers report here, IUnitReports), the write tallies of the commands, and the import
// mark that holds the unit's reports back while a preset loads. What it runs on the message
// thread it posts through the message-thread calls it is given.
//
// Threads: SendParamToDevice, SetParamAndSend and the reports apply on the message thread
// (a call from another is posted there); the queue, the tallies and the import mark are any
// thread's; the sender runs on the session's worker (SessionWorker) from Start to Stop, while
// there are writes, and holds no lock while it writes.
class ParameterRouter final : public IParameterRouting,
                              public IUnitReports,
                              public IUnitSessionRouting,
                              public IPresetFileHost
{
public:
    // The sender hands each request to the state controller that unit holds when it takes it,
    // on the worker, which outlives the router.
    ParameterRouter(IParameterRouterHost& host, IMessageThreadCalls& calls, ParameterSet& registry,
                    const OpenUnit& unit, SessionWorker& worker);
    // Stops the sender.
    ~ParameterRouter() override;
    ParameterRouter(const ParameterRouter&) = delete;
    ParameterRouter& operator=(const ParameterRouter&) = delete;
    // The whole-unit preset a change of the user's marks modified (made after the router);
    // none: nothing is marked. Once, before the first change. Message thread.
    void Connect(IRoutingPresetMark& preset) { m_preset = &preset; }

    // The sender; Stop ends it (what is queued stays unsent) and waits for a write in hand.
    // Message thread, never the worker's. Between Start and Stop the sender takes the worker
    // while there are writes and hands it back once the queue is empty: a write starts no
    // thread, and a console at rest keeps none waiting for writes.
    void Start();
    void Stop();
    bool IsSending() const { return m_started.load(); }

    // IParameterRouting
    ParameterSet& Registry() override { return m_registry; }
    void SetParamAndSend(uint32_t id, float value, bool notify) override { SetParamAndSend(id, value, notify, false); }
    void SetParamAndSend(uint32_t id, const std::string& text, bool notify) override
    {
        SetParamAndSend(id, text, notify, false);
    }
    void BeginGesture(uint32_t id) override;
    void EndGesture(uint32_t id) override;
    void BeginImport() override;
    void EndImport() override;
    bool IsImportUnderWay() const override { return m_imports.load() > 0; }
    std::shared_ptr<UnitWriteTally> OpenWriteTally(std::string subject, bool preset) override;
    void CloseWriteTally(const std::shared_ptr<UnitWriteTally>& tally) override;

    // fromDevice: the value is the unit's own (a stored one taken in), nothing is written.
    void SetParamAndSend(uint32_t id, float value, bool notify, bool fromDevice) override;
    void SetParamAndSend(uint32_t id, const std::string& text, bool notify, bool fromDevice);
    // Routes a changed record: a device parameter to the queue, the import's end marker to the
    // queue as well, a base parameter and a firmware action to the host, a parameter the
    // program keeps to the host at once. fromDevice: nothing is written.
    void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override;
    // A value or text read from the unit (fromDevice) or set by a caller, for the registry on
    // the message thread. Between BeginDeviceReports and EndDeviceReports a thread's reports
    // go there together, in one message. With gone, the report is of that opening's unit: it
    // is dropped, here or when its message runs, once the opening is gone.
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice, OpeningGone gone);

    // IUnitReports (and IUnitSessionRouting): the state controllers' values, their batches,
    // their posted calls (in order with the reports) and the import's state.
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        UpdateParamFromDevice(id, value, text, fromDevice, nullptr);
    }
    void ReportFromOpening(const OpeningGone& gone, uint32_t id, float value, const std::string& text) override
    {
        UpdateParamFromDevice(id, value, text, true, gone);
    }
    // A meter's levels reported before the message thread takes them are one change of its
    // record: the last level of each meter, in the order the meters first came. In a batch
    // (BeginDeviceReports) they go with the batch's message.
    void ReportMeterFromOpening(const OpeningGone& gone, uint32_t id, float value) override;
    void BeginDeviceReports() override;
    void EndDeviceReports() override;
    void CallInGuiThread(std::function<void()> fn) override;
    bool AreStateUpdatesSuspended() const override { return IsImportUnderWay(); }
    // IPresetFileHost: a preset file's values take the same way; its waits are the
    // message-thread calls'.
    ParameterSet& GetParameters() override { return m_registry; }
    bool CallInGuiThreadAndWait(std::function<void()> fn) override;
    // A record's texts and item lists set on the message thread (the registry's).
    void SetParamTextInGuiThread(uint32_t id, const std::string& text) override;
    void SetParamTextInGuiThreadAndWait(uint32_t id, const std::string& text) override;
    void SetParamValueInGuiThreadAndWait(uint32_t id, float value, const std::string& text) override;
    void UpdateClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names) override
    {
        ReplaceItemList(clockParam, names, false);
    }
    void SetClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names) override
    {
        ReplaceItemList(clockParam, names, true);
    }
    // Replaces the record's items and tells its views when they changed; the current item is
    // cut before its first "(" unless the items are to be kept as given. Posted to the message
    // thread from another.
    void ReplaceItemList(const USBParameter& param, const std::vector<std::string>& items, bool keepAsGiven);

    // A write that replaces takes the place of one of the same parameter still queued, neither
    // of them a command's: a continuous control moved again before the unit had the last move.
    void QueueParam(uint32_t id, float value, const std::string& text,
                    std::shared_ptr<UnitWriteTicket> ticket = nullptr, bool replaces = false);
    // Has the sender write the driver's software mix whole, after what is queued before it.
    void QueueMixWrite() override;
    // Drops the writes queued for the unit that was open: a mix being written stops. The ends
    // of imports stay, so that the reports they hold back resume. The gestures under way are
    // forgotten with them: their ends write nothing.
    void DropQueued() override;
    // IUnitSessionRouting: the map swapped while no request is in hand (WithNoRequestInHand).
    bool ReplaceDeviceMap(const std::string& paramMapPath) override;
    // Runs fn once the sender holds no request, with the queue held: the registry's map may
    // be replaced meanwhile.
    void WithNoRequestInHand(const std::function<void()>& fn);
    // The lock the sender reads the registry's map under (a request's name for the log).
    std::mutex& RegistryMutex() { return m_mutex; }

    // Requests waiting in the queue, and the most there ever were.
    size_t QueueDepth() const;
    size_t QueuePeak() const;

private:
    void RunSender();
    // Hands the sender to the worker unless it has it (or the router is stopped); under m_mutex.
    void StartSenderLocked();
    // Whether a write of this parameter is queued or in the sender's hands.
    bool IsWritePending(uint32_t id) const;
    // A gesture under way on a parameter: how many begins have not ended, and whether its
    // changes have marked the whole-unit preset and been queued.
    struct Gesture
    {
        int open = 0;
        bool marked = false;
        bool changed = false;
    };
    void ApplyParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice);
    // A ticket of the open tallies for a write of the parameter of that name (none: a marker
    // of the queue); null when none is open.
    std::shared_ptr<UnitWriteTicket> TakeWriteTicket(const std::string& name);
    // Message thread: applies the meters' levels gathered so far.
    void ApplyMeterReports();
    std::string NameOf(uint32_t id);

    IParameterRouterHost& m_host;
    IRoutingPresetMark* m_preset = nullptr;
    IMessageThreadCalls& m_calls;
    ParameterSet& m_registry;
    const OpenUnit& m_unit;
    SessionWorker& m_worker;
    // The gestures under way, by parameter. Message thread.
    std::map<uint32_t, Gesture> m_gestures;
    // Imports begun and not ended.
    std::atomic<int> m_imports{0};

    mutable std::mutex m_mutex;
    std::deque<ParamRequest> m_queue;                           // guarded by m_mutex
    size_t m_peak = 0;                                          // guarded by m_mutex
    std::vector<std::shared_ptr<UnitWriteTally>> m_openTallies; // guarded by m_mutex
    // The sender holds a request between the queue and the state controller.
    bool m_inHand = false;   // guarded by m_mutex
    uint32_t m_inHandId = 0; // the request in hand while m_inHand; guarded by m_mutex
    std::condition_variable m_handedOver;
    // How often the queue has been dropped (changed under m_mutex).
    std::atomic<uint64_t> m_drops{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false}; // between Start and Stop
    // The sender is posted to the worker and has not ended; guarded by m_mutex.
    bool m_senderRuns = false;
    std::condition_variable m_senderEnded;
    // A worker that refused the sender has been logged; guarded by m_mutex.
    bool m_refusalLogged = false;

    // The meters' last levels not yet applied, each with the opening it was read from, and
    // whether a message that applies them is posted (or a batch will post one).
    struct MeterReport
    {
        uint32_t id;
        float value;
        OpeningGone gone;
    };
    std::mutex m_meterMutex;
    std::vector<MeterReport> m_meterReports; // guarded by m_meterMutex
    bool m_meterApplyPosted = false;         // guarded by m_meterMutex
    // The list applied last, emptied: it takes the next reports while these are applied, so
    // that the two lists keep their room and a report allocates nothing.
    std::vector<MeterReport> m_meterReportsSpare; // guarded by m_meterMutex
};

} // namespace Tarvel::Baltaro
