// Every value's way between the registry and the open unit.
#include "Controller/App/ParameterRouter.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <juce_events/juce_events.h>

#include "CLog.h"
#include "Controller/App/GuardedCall.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IDeviceStateController.h"
#include "WriteOutcome.h"

namespace Tarvel::Baltaro
{

namespace
{
bool RouterOnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Off the message thread while a message thread exists: the call has to move there.
bool RouterMustHopToMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && !manager->isThisTheMessageThread();
}

// The id in hand while the sender holds a request that no report should wait for.
constexpr uint32_t kNoRequestInHand = 0xFFFFFFFFu;
// The queued request that writes the driver's mix whole; no parameter has this id.
constexpr uint32_t kWriteMixRequestId = 0xFFFFFFFEu;

bool IsGone(const std::shared_ptr<const std::atomic<bool>>& gone)
{
    return gone && gone->load();
}

bool IsImportEnd(const ParamRequest& request)
{
    return request.id == ParameterSet::kImportSentinelId && request.value > 0.5f;
}

// The reports a thread gathers for one router until its outermost batch ends.
struct PendingDeviceReports
{
    const void* owner = nullptr;
    int depth = 0;
    std::vector<std::tuple<uint32_t, float, std::string, bool, std::shared_ptr<const std::atomic<bool>>>> reports;
    // The batch's message applies the meters' levels too (the batch posted none yet).
    bool meters = false;
};
thread_local PendingDeviceReports t_pendingDeviceReports;
} // namespace

ParameterRouter::ParameterRouter(IParameterRouterHost& host, IMessageThreadCalls& calls, ParameterSet& registry,
                                 const OpenUnit& unit, SessionWorker& worker)
    : m_host(host)
    , m_calls(calls)
    , m_registry(registry)
    , m_unit(unit)
    , m_worker(worker)
{
}

ParameterRouter::~ParameterRouter()
{
    Stop();
}

void ParameterRouter::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started.load())
        return;
    m_stop = false;
    m_started = true;
    StartSenderLocked();
}

void ParameterRouter::StartSenderLocked()
{
    if (m_senderRuns || !m_started.load() || m_stop.load() || m_queue.empty())
        return;
    // A sender that ended found the queue empty under this lock and takes it no more: handed
    // over again.
    m_senderRuns = m_worker.Post([this] { RunSender(); });
    if (!m_senderRuns && !m_refusalLogged)
    {
        // The session is ending: what is queued stays unsent, as after Stop.
        m_refusalLogged = true;
        TLOG("param", CLog::Warning, "The writes queued are not sent: the unit session's worker has ended");
    }
}

void ParameterRouter::Stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stop = true;
    m_started = false;
    // A sender posted and not run yet finds the stop when it runs, and ends at once.
    m_senderEnded.wait(lock, [this] { return !m_senderRuns; });
}

void ParameterRouter::BeginImport()
{
    ++m_imports;
}

void ParameterRouter::EndImport()
{
    // An end without its begin (an import started by hand) leaves the others' marks alone.
    int open = m_imports.load();
    while (open > 0 && !m_imports.compare_exchange_weak(open, open - 1))
    {
    }
}

std::shared_ptr<UnitWriteTally> ParameterRouter::OpenWriteTally(std::string subject, bool preset)
{
    auto tally = std::make_shared<UnitWriteTally>(std::move(subject), preset);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openTallies.push_back(tally);
    return tally;
}

void ParameterRouter::CloseWriteTally(const std::shared_ptr<UnitWriteTally>& tally)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openTallies.erase(std::remove(m_openTallies.begin(), m_openTallies.end(), tally), m_openTallies.end());
    }
    tally->Close();
}

std::shared_ptr<UnitWriteTicket> ParameterRouter::TakeWriteTicket(const std::string& name)
{
    std::vector<std::shared_ptr<UnitWriteTally>> tallies;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tallies = m_openTallies;
    }
    if (tallies.empty())
        return nullptr;
    return std::make_shared<UnitWriteTicket>(std::move(tallies), name);
}

void ParameterRouter::SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice)
{
    // The registry belongs to the message thread.
    if (RouterMustHopToMessageThread())
    {
        m_calls.CallInGuiThread(
            [this, id, value, text, fromDevice] { SendParamToDevice(id, value, text, fromDevice); });
        return;
    }
    if (id == ParameterSet::kImportSentinelId)
    {
        QueueParam(id, value, text, TakeWriteTicket(std::string()));
        return;
    }
    if (id < ParameterSet::kImportSentinelId)
    {
        m_host.HandleBaseParam(id, value);
        return;
    }

    const USBParameter record = m_registry.GetParamById(id);
    if (record.sendToDevice && !fromDevice && m_unit.StateController())
    {
        if (record.address.type == ParamAddressType::Dfu)
        {
            m_host.HandleFirmwareAction(record, value);
        }
        else
        {
            // A gesture's changes are one change of the user's, and one stream of writes.
            const auto gesture = m_gestures.find(id);
            const bool inGesture = gesture != m_gestures.end();
            // A change of the user's, not a preset being loaded: the unit is no longer as
            // the window's whole-unit preset has it.
            if ((record.flags & ParamFlags::Exportable) != 0 && !IsImportUnderWay() && m_preset != nullptr &&
                !(inGesture && gesture->second.marked))
            {
                m_preset->MarkModified();
                if (inGesture)
                    gesture->second.marked = true;
            }
            if (inGesture)
                gesture->second.changed = true;
            // The setters write what the registry holds: a fader's or knob's earlier move still
            // queued would write the same value again.
            const bool continuous = !record.discrete && record.value.IsNumber();
            QueueParam(id, value, text, TakeWriteTicket(record.name), continuous || inGesture);
        }
    }
    else if (record.internal)
    {
        // Written here and now (the software mixer of the small models), not through the queue.
        const std::shared_ptr<UnitWriteTicket> ticket = TakeWriteTicket(record.name);
        if (ticket && ticket->Stopped())
        {
            ticket->Drop(); // its command's time is up
            return;
        }
        const USB::WriteOutcome outcome;
        const bool stored = m_host.WriteInternalParam(record, value, text);
        if (ticket)
            ticket->Finish(stored && outcome.Failed() == 0, outcome.Written(),
                           outcome.Failed() > 0 && outcome.Failed() == outcome.Short());
    }
}

void ParameterRouter::BeginGesture(uint32_t id)
{
    QC_ASSERT_MESSAGE_THREAD();
    ++m_gestures[id].open;
}

void ParameterRouter::EndGesture(uint32_t id)
{
    QC_ASSERT_MESSAGE_THREAD();
    const auto found = m_gestures.find(id);
    if (found == m_gestures.end())
        return; // forgotten with the unit it was made on
    if (--found->second.open > 0)
        return;
    const bool changed = found->second.changed;
    m_gestures.erase(found);
    if (!changed || !m_unit.StateController())
        return;
    // The last write of the gesture: what the registry holds now, which the control shows,
    // whatever the unit reported while it was held back. A write of it still queued takes it.
    const USBParameter& record = m_registry.GetParamById(id);
    if (record.discrete || !record.value.IsNumber() || !record.sendToDevice)
        return;
    QueueParam(id, record.value.GetNumber(), std::string(), TakeWriteTicket(record.name), true);
}

void ParameterRouter::QueueParam(uint32_t id, float value, const std::string& text,
                                 std::shared_ptr<UnitWriteTicket> ticket, bool replaces)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto earlier = replaces && !ticket
                                 ? std::find_if(m_queue.begin(), m_queue.end(),
                                                [id](const ParamRequest& r) { return r.id == id && !r.ticket; })
                                 : m_queue.end();
        if (earlier != m_queue.end())
        {
            earlier->value = value;
            earlier->text = text;
            return;
        }
        m_queue.push_back(ParamRequest{id, value, text, std::move(ticket)});
        m_peak = std::max(m_peak, m_queue.size());
        StartSenderLocked();
    }
}

void ParameterRouter::QueueMixWrite()
{
    QueueParam(kWriteMixRequestId, 0.0f, std::string());
}

void ParameterRouter::DropQueued()
{
    QC_ASSERT_MESSAGE_THREAD();
    m_gestures.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [](const ParamRequest& r) { return !IsImportEnd(r); }),
                  m_queue.end());
    ++m_drops;
}

bool ParameterRouter::ReplaceDeviceMap(const std::string& paramMapPath)
{
    QC_ASSERT_MESSAGE_THREAD();
    m_gestures.clear(); // their ids are the old map's
    bool loaded = false;
    WithNoRequestInHand([&] { loaded = m_registry.LoadDeviceParamFile(paramMapPath); });
    return loaded;
}

void ParameterRouter::WithNoRequestInHand(const std::function<void()>& fn)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_handedOver.wait(lock, [this] { return !m_inHand; });
    fn();
}

bool ParameterRouter::IsWritePending(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_inHand && m_inHandId == id)
        return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [id](const ParamRequest& r) { return r.id == id; });
}

size_t ParameterRouter::QueueDepth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

size_t ParameterRouter::QueuePeak() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

std::string ParameterRouter::NameOf(uint32_t id)
{
    // The map is not replaced while a request is in hand; the caller holds m_mutex.
    try
    {
        return m_registry.GetParamById(id).name;
    }
    catch (const std::out_of_range&)
    {
        return std::string();
    }
}

void ParameterRouter::RunSender()
{
    // The parameter whose refusal the log said last: a drag refused step by step says it once.
    uint32_t refusalSaid = kNoRequestInHand;
    for (;;)
    {
        ParamRequest request;
        std::shared_ptr<IDeviceStateController> target;
        uint64_t drops = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop.load() || m_queue.empty())
            {
                // Stopped, or nothing left to write: the worker goes back to the session's other
                // work, and the next write hands the sender over again.
                m_senderRuns = false;
                m_senderEnded.notify_all();
                return;
            }
            request = std::move(m_queue.front());
            m_queue.pop_front();
            drops = m_drops.load();
            // A copy: the message thread may drop the state controller meanwhile.
            target = m_unit.StateController();
            m_inHand = true;
            m_inHandId = request.id;
        }

        // Whether the unit took it: the request reached a setter, and none of the writes the
        // setter made failed.
        bool written = false;
        uint32_t acknowledged = 0;
        bool uncertain = false;
        // A write failed because the unit is going away: its unplug is on its way.
        bool gone = false;
        // The unit or its driver refused every write of a setter that ran.
        bool refused = false;
        // Not sent at all: the registry holds a value the unit never got.
        bool unsent = false;
        // A write of a command whose time is up is not sent: its answer has said so. The end
        // marker of an import still goes through, as it resumes the unit's reports.
        bool dropped = false;
        if (request.ticket && request.id != ParameterSet::kImportSentinelId && request.ticket->Stopped())
        {
            dropped = true;
            unsent = request.id != kWriteMixRequestId;
        }
        else if (IsImportEnd(request))
        {
            EndImport();
            written = true;
        }
        else if (request.id == kWriteMixRequestId)
        {
            // A later opening drops what was queued for this one: the mix being written stops
            // too, so that the opening does not wait for a slow unit's whole mix.
            const auto stopped = [this, drops] { return m_drops.load() != drops || m_stop.load(); };
            if (target)
                RunGuarded([&] { target->WriteShownMix(stopped); }, "Failure writing the mix to the driver");
            written = true;
        }
        else if (!target)
        {
            TLOG("param", CLog::Error, "No device state controller");
        }
        else
        {
            bool sent = false;
            const USB::WriteOutcome outcome;
            try
            {
                sent = target->SetStateParam(request.id, request.value, request.text);
                if (!sent)
                    sent = target->SetCommonParam(request.id, request.value, request.text);
            }
            catch (...)
            {
                TLOG("param", CLog::Error, "Unexpected failure in InternalParamChanged");
                sent = false;
            }
            written = sent && outcome.Failed() == 0;
            acknowledged = outcome.Written();
            uncertain = sent && outcome.Failed() > 0 && outcome.Failed() == outcome.Short();
            gone = outcome.Gone() > 0;
            refused = sent && outcome.Written() == 0 && outcome.Failed() > 0 && !uncertain;
            if (!sent)
            {
                std::string name;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    name = NameOf(request.id);
                }
                TLOG("param", CLog::Error, "Param " << name << " could not be sent to device");
            }
        }
        if (written)
            refusalSaid = kNoRequestInHand;

        // The control shows what the unit holds again, and the log says so once for the write.
        // Still in hand, so that the map stays while the state controller reads it, but no
        // longer counted as pending: the unit's value is not a report the write overtakes.
        if (refused)
        {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_inHandId = kNoRequestInHand;
                name = NameOf(request.id);
            }
            if (refusalSaid != request.id)
                TLOG("param", CLog::Warning,
                     "The unit refused the change of " << name << ": the value it holds is shown again");
            refusalSaid = request.id;
            RunGuarded([&] { target->ShowUnitValue(request.id); }, "Failure showing the unit's value again");
        }
        else if (unsent && target)
        {
            // Stopped by its command's deadline: the control and a later read of the registry
            // show what the unit holds, not the value that was never written.
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_inHandId = kNoRequestInHand;
            }
            RunGuarded([&] { target->ShowUnitValue(request.id); }, "Failure showing the unit's value again");
        }
        // The command hears of its write only now: a refused or unsent value is already on its
        // way back to what the unit holds, so that nothing read after the answer sees it.
        if (request.ticket)
        {
            if (dropped)
                request.ticket->Drop();
            else
                request.ticket->Finish(written, acknowledged, uncertain, gone);
        }
        request.ticket.reset();
        target.reset();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_inHand = false;
        }
        m_handedOver.notify_all();
    }
}

void ParameterRouter::ApplyParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice)
{
    const USBParameter& record = m_registry.GetParamById(id);
    // The setters write what the registry holds when the sender reaches them: a value the
    // unit reported before the user's change, arriving now, would replace the change and
    // be written back. The unit is about to hold the user's value; the next poll after the
    // write reports what it really has.
    if (fromDevice && record.sendToDevice && (IsWritePending(id) || m_gestures.count(id) != 0))
        return;
    std::optional<ParameterSet::DeviceReport> report;
    if (fromDevice)
        report.emplace(m_registry);
    if (!record.value.IsNumber())
        m_registry.SetParamText(id, text, true);
    else
        m_registry.SetParamValue(id, value, true);
    if (!fromDevice)
        SendParamToDevice(id, value, text, false);
}

void ParameterRouter::UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice,
                                            OpeningGone gone)
{
    if (IsGone(gone))
        return;
    if (RouterOnMessageThread())
    {
        // On the message thread an unknown id reaches the caller.
        ApplyParamFromDevice(id, value, text, fromDevice);
        return;
    }
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (pending.depth > 0 && pending.owner == this)
    {
        pending.reports.emplace_back(id, value, text, fromDevice, std::move(gone));
        return;
    }
    // Looked up on the message thread too: the registry is not read from other threads. A
    // switch may have replaced the map by then.
    m_calls.CallInGuiThread([this, id, value, text, fromDevice, gone = std::move(gone)] {
        if (!IsGone(gone))
            ApplyParamFromDevice(id, value, text, fromDevice);
    });
}

void ParameterRouter::CallInGuiThread(std::function<void()> fn)
{
    m_calls.CallInGuiThread(std::move(fn));
}

bool ParameterRouter::CallInGuiThreadAndWait(std::function<void()> fn)
{
    return m_calls.CallInGuiThreadAndWait(std::move(fn));
}

void ParameterRouter::SetParamTextInGuiThread(uint32_t id, const std::string& text)
{
    // What the unit sends may hold a zero byte: the record's text ends there.
    m_calls.CallInGuiThread(
        [this, id, cut = text.substr(0, text.find('\0'))] { m_registry.SetParamText(id, cut, true); });
}

void ParameterRouter::SetParamTextInGuiThreadAndWait(uint32_t id, const std::string& text)
{
    m_calls.CallInGuiThreadAndWait([this, id, text] { m_registry.SetParamText(id, text, true); });
}

void ParameterRouter::SetParamValueInGuiThreadAndWait(uint32_t id, float value, const std::string& text)
{
    m_calls.CallInGuiThreadAndWait([this, id, value, text] {
        if (!m_registry.GetParamById(id).value.IsNumber())
            m_registry.SetParamText(id, text, true);
        else
            m_registry.SetParamValue(id, value, true);
    });
}

void ParameterRouter::ReplaceItemList(const USBParameter& param, const std::vector<std::string>& items,
                                      bool keepAsGiven)
{
    if (RouterMustHopToMessageThread())
    {
        m_calls.CallInGuiThread([this, id = param.id, items, keepAsGiven] {
            ReplaceItemList(m_registry.GetParamById(id), items, keepAsGiven);
        });
        return;
    }
    std::vector<std::string> list = items;
    const float scaled = param.ToScaled(param.value.GetNumber());
    if (!keepAsGiven && scaled >= 0.0f && scaled < static_cast<float>(list.size()))
    {
        std::string& current = list[static_cast<size_t>(scaled)];
        const size_t bracket = current.find('(');
        if (bracket != std::string::npos)
            current.resize(bracket);
    }
    if (list != param.items)
    {
        const uint32_t id = param.id;
        const float value = param.value.GetNumber();
        m_registry.SetClockItemList(param.address.interfaceId, param.address.entityId, list);
        UpdateParamFromDevice(id, value, std::string(), true, nullptr);
    }
}

void ParameterRouter::BeginDeviceReports()
{
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (RouterOnMessageThread() || (pending.depth > 0 && pending.owner != this))
        return;
    pending.owner = this;
    ++pending.depth;
}

void ParameterRouter::EndDeviceReports()
{
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (pending.depth == 0 || pending.owner != this || --pending.depth > 0)
        return;
    pending.owner = nullptr;
    const bool meters = std::exchange(pending.meters, false);
    if (pending.reports.empty() && !meters)
        return;
    // Each report fails alone, as it would in a message of its own.
    m_calls.CallInGuiThread([this, meters, reports = std::move(pending.reports)] {
        for (const auto& [id, value, text, fromDevice, gone] : reports)
        {
            // Posted before a switch, run after it: the unit it was read from is no longer shown.
            if (IsGone(gone))
                continue;
            RunGuarded([this, id = id, value = value, &text = text,
                        fromDevice = fromDevice] { ApplyParamFromDevice(id, value, text, fromDevice); },
                       "Failure in a call on the GUI thread");
        }
        if (meters)
            ApplyMeterReports();
    });
    pending.reports.clear();
}

void ParameterRouter::ReportMeterFromOpening(const OpeningGone& gone, uint32_t id, float value)
{
    if (IsGone(gone))
        return;
    if (RouterOnMessageThread())
    {
        RunGuarded([&] { ApplyParamFromDevice(id, value, std::string(), true); }, "Failure applying a meter's level");
        return;
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_meterMutex);
        const auto same = std::find_if(m_meterReports.begin(), m_meterReports.end(), [&](const MeterReport& report) {
            return report.id == id && report.gone == gone;
        });
        if (same != m_meterReports.end())
            same->value = value;
        else
            m_meterReports.push_back({id, value, gone});
        post = !std::exchange(m_meterApplyPosted, true);
    }
    if (!post)
        return;
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (pending.depth > 0 && pending.owner == this)
        pending.meters = true;
    else
        m_calls.CallInGuiThread([this] { ApplyMeterReports(); });
}

void ParameterRouter::ApplyMeterReports()
{
    std::vector<MeterReport> reports;
    {
        std::lock_guard<std::mutex> lock(m_meterMutex);
        reports.swap(m_meterReports);
        m_meterReports.swap(m_meterReportsSpare);
        m_meterApplyPosted = false;
    }
    for (const MeterReport& report : reports)
    {
        // Read before a switch, applied after it: that unit is no longer shown.
        if (IsGone(report.gone))
            continue;
        RunGuarded(
            [&] {
                // A level the registry holds already changes nothing its views show: meters at
                // rest (silence, a level held) notify nobody.
                const ParamValue& held = m_registry.GetParamById(report.id).value;
                if (held.IsNumber() && held.GetNumber() == report.value)
                    return;
                ApplyParamFromDevice(report.id, report.value, std::string(), true);
            },
            "Failure applying a meter's level");
    }
    // The openings are let go of now, not at the next report.
    reports.clear();
    std::lock_guard<std::mutex> lock(m_meterMutex);
    if (reports.capacity() > m_meterReportsSpare.capacity())
        m_meterReportsSpare.swap(reports);
}

void ParameterRouter::SetParamAndSend(uint32_t id, float value, bool notify, bool fromDevice)
{
    if (RouterMustHopToMessageThread())
    {
        m_calls.CallInGuiThread(
            [this, id, value, notify, fromDevice] { SetParamAndSend(id, value, notify, fromDevice); });
        return;
    }
    if (m_registry.GetParamById(id).value.IsNumber())
        m_registry.SetParamValue(id, value, notify);
    else
        m_registry.SetParamText(id, std::string(), notify);
    SendParamToDevice(id, value, std::string(), fromDevice);
}

void ParameterRouter::SetParamAndSend(uint32_t id, const std::string& text, bool notify, bool fromDevice)
{
    if (RouterMustHopToMessageThread())
    {
        m_calls.CallInGuiThread(
            [this, id, text, notify, fromDevice] { SetParamAndSend(id, text, notify, fromDevice); });
        return;
    }
    m_registry.SetParamText(id, text, notify);
    SendParamToDevice(id, 0.0f, text, fromDevice);
}

} // namespace Tarvel::Baltaro
