// Parameter traffic between the registry and the device.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "CLog.h"
#include "Controller/App/CallInGuiThreadMessage.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "WriteOutcome.h"

namespace Tarvel::Baltaro
{

namespace
{
bool OnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Off the message thread while a message thread exists: the call has to move there.
bool MustHopToMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && !manager->isThisTheMessageThread();
}

bool BaltaroControllerParamsParseFloat(const std::string& text, float& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && std::isfinite(out);
}

std::string CutAtNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

// The id in hand while the sender holds a request that no report should wait for.
constexpr uint32_t kNoRequestInHand = 0xFFFFFFFFu;
} // namespace

void BaltaroController::CallInGuiThread(std::function<void()> fn)
{
    if (OnMessageThread())
    {
        RunGuarded(fn, "Failure in a call on the GUI thread");
        return;
    }
    // Dropped by the message system when there is no message manager.
    postMessage(new CallInGuiThreadMessage(std::move(fn)));
}

bool BaltaroController::CallInGuiThreadAndWait(std::function<void()> fn)
{
    if (OnMessageThread())
    {
        RunGuarded(fn, "Failure in a call on the GUI thread");
        return true;
    }
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false; // nobody would ever run it

    // Shared with the closure, which may run after the waiter has given up.
    auto done = std::make_shared<bool>(false);
    CallInGuiThread([this, fn = std::move(fn), done] {
        RunGuarded(fn, "Failure in a call on the GUI thread");
        {
            std::lock_guard<std::mutex> lock(guiWaitMutex);
            *done = true;
        }
        guiWaitCondition.notify_all();
    });
    std::unique_lock<std::mutex> lock(guiWaitMutex);
    guiWaitCondition.wait(lock, [&] { return *done || closing.load(); });
    return *done;
}

void BaltaroController::handleMessage(const juce::Message& message)
{
    const auto* call = dynamic_cast<const CallInGuiThreadMessage*>(&message);
    if (call == nullptr || !call->function)
    {
        TLOG("parameters", CLog::Error, "A bad message was sent to the GUI thread");
        return;
    }
    RunGuarded(call->function, "Failure in a call on the GUI thread");
}

void BaltaroController::SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice)
{
    // The registry belongs to the message thread.
    if (MustHopToMessageThread())
    {
        CallInGuiThread([this, id, value, text, fromDevice] { SendParamToDevice(id, value, text, fromDevice); });
        return;
    }
    if (id == ParameterSet::kImportSentinelId)
    {
        QueueParam(id, value, text, TakeWriteTicket(std::string()));
        return;
    }
    if (id < ParameterSet::kImportSentinelId)
    {
        HandleBaseParam(id, value);
        return;
    }

    const USBParameter record = parameters.GetParamById(id);
    if (record.sendToDevice && !fromDevice && GetStateController())
    {
        if (record.address.type == ParamAddressType::Dfu)
        {
            HandleFirmwareActionParam(record, value);
        }
        else
        {
            // A change of the user's, not a preset being loaded: the unit is no longer as
            // the window's whole-unit preset has it.
            if ((record.flags & ParamFlags::Exportable) != 0 && !AreStateUpdatesSuspended())
                unitPreset->MarkModified();
            // The setters write what the registry holds: a fader's or knob's earlier move still
            // queued would write the same value again.
            const bool continuous = !record.discrete && record.value.IsNumber();
            QueueParam(id, value, text, TakeWriteTicket(record.name), continuous);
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
        // Kept in the preferences file, which is where such a value lives: one that could not
        // be written there (a full disk) is not answered as written.
        const bool stored =
            SaveParamToPreferences(record, record.value.IsNumber() ? Internal::FixedText(value) : record.GetText());
        const USB::WriteOutcome outcome;
        OnInternalParamChanged(record, value, text);
        if (ticket)
            ticket->Finish(stored && outcome.Failed() == 0, outcome.Written(),
                           outcome.Failed() > 0 && outcome.Failed() == outcome.Short());
    }
}

void BaltaroController::QueueParam(uint32_t id, float value, const std::string& text,
                                   std::shared_ptr<UnitWriteTicket> ticket, bool replaces)
{
    {
        std::lock_guard<std::mutex> lock(paramQueueMutex);
        const auto earlier = replaces && !ticket
                                 ? std::find_if(paramQueue.begin(), paramQueue.end(),
                                                [id](const ParamRequest& r) { return r.id == id && !r.ticket; })
                                 : paramQueue.end();
        if (earlier != paramQueue.end())
        {
            earlier->value = value;
            earlier->text = text;
            return;
        }
        paramQueue.push_back(ParamRequest{id, value, text, std::move(ticket)});
        paramQueuePeak = std::max(paramQueuePeak, paramQueue.size());
    }
    paramQueueCondition.notify_one();
}

bool BaltaroController::IsWritePending(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(paramQueueMutex);
    if (handOverInProgress && handOverId == id)
        return true;
    return std::any_of(paramQueue.begin(), paramQueue.end(), [id](const ParamRequest& r) { return r.id == id; });
}

void BaltaroController::WaitForHandOverLocked(std::unique_lock<std::mutex>& lock)
{
    handOverDone.wait(lock, [this] { return !handOverInProgress; });
}

void BaltaroController::ParamSenderThread()
{
    // The parameter whose refusal the log said last: a drag refused step by step says it once.
    uint32_t refusalSaid = kNoRequestInHand;
    for (;;)
    {
        ParamRequest request;
        StateControllerPtr target;
        uint64_t clears = 0;
        {
            std::unique_lock<std::mutex> lock(paramQueueMutex);
            paramQueueCondition.wait(lock, [this] { return !paramQueue.empty() || stopThreads.load(); });
            if (stopThreads.load())
                return;
            request = std::move(paramQueue.front());
            paramQueue.pop_front();
            clears = paramQueueClears.load();
            // A copy: the message thread may drop the state controller meanwhile.
            target = GetStateController();
            handOverInProgress = true;
            handOverId = request.id;
        }

        // Whether the unit took it: the request reached a setter, and none of the writes the
        // setter made failed.
        bool written = false;
        uint32_t acknowledged = 0;
        bool uncertain = false;
        // The unit or its driver refused every write of a setter that ran.
        bool refused = false;
        // A write of a command whose time is up is not sent: its answer has said so. The end
        // marker of an import still goes through, as it resumes the unit's reports.
        if (request.ticket && request.id != ParameterSet::kImportSentinelId && request.ticket->Stopped())
        {
            request.ticket->Drop();
        }
        else if (request.id == ParameterSet::kImportSentinelId && request.value > 0.5f)
        {
            stateUpdatesSuspended.exchange(0);
            written = true;
        }
        else if (request.id == kWriteMixRequestId)
        {
            // A later opening drops what was queued for this one: the mix being written stops
            // too, so that the opening does not wait for a slow unit's whole mix.
            const auto stopped = [this, clears] { return paramQueueClears.load() != clears || stopThreads.load(); };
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
            refused = sent && outcome.Written() == 0 && outcome.Failed() > 0 && !uncertain;
            if (!sent)
            {
                std::string name;
                {
                    // The map is not reloaded while a request is in hand.
                    std::lock_guard<std::mutex> lock(paramQueueMutex);
                    try
                    {
                        name = parameters.GetParamById(request.id).name;
                    }
                    catch (const std::out_of_range&)
                    {
                    }
                }
                TLOG("param", CLog::Error, "Param " << name << " could not be sent to device");
            }
        }
        if (request.ticket)
            request.ticket->Finish(written, acknowledged, uncertain);
        request.ticket.reset();
        if (written)
            refusalSaid = kNoRequestInHand;

        // The control shows what the unit holds again, and the log says so once for the write.
        // Still in hand, so that the map stays while the state controller reads it, but no
        // longer counted as pending: the unit's value is not a report the write overtakes.
        if (refused)
        {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(paramQueueMutex);
                handOverId = kNoRequestInHand;
                try
                {
                    name = parameters.GetParamById(request.id).name;
                }
                catch (const std::out_of_range&)
                {
                }
            }
            if (refusalSaid != request.id)
                TLOG("param", CLog::Warning,
                     "The unit refused the change of " << name << ": the value it holds is shown again");
            refusalSaid = request.id;
            RunGuarded([&] { target->ShowUnitValue(request.id); }, "Failure showing the unit's value again");
        }
        target.reset();
        {
            std::lock_guard<std::mutex> lock(paramQueueMutex);
            handOverInProgress = false;
        }
        handOverDone.notify_all();
    }
}

void BaltaroController::ApplyParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice)
{
    const USBParameter& record = parameters.GetParamById(id);
    // The setters write what the registry holds when the sender reaches them: a value the
    // unit reported before the user's change, arriving now, would replace the change and
    // be written back. The unit is about to hold the user's value; the next poll after the
    // write reports what it really has.
    if (fromDevice && record.sendToDevice && IsWritePending(id))
        return;
    std::optional<ParameterSet::DeviceReport> report;
    if (fromDevice)
        report.emplace(parameters);
    if (!record.value.IsNumber())
        parameters.SetParamText(id, text, true);
    else
        parameters.SetParamValue(id, value, true);
    if (!fromDevice)
        SendParamToDevice(id, value, text, false);
}

namespace
{
// The reports a thread gathers for one controller until its outermost batch ends.
struct PendingDeviceReports
{
    const void* owner = nullptr;
    int depth = 0;
    std::vector<std::tuple<uint32_t, float, std::string, bool>> reports;
};
thread_local PendingDeviceReports t_pendingDeviceReports;
} // namespace

void BaltaroController::UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice)
{
    if (OnMessageThread())
    {
        // On the message thread an unknown id reaches the caller.
        ApplyParamFromDevice(id, value, text, fromDevice);
        return;
    }
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (pending.depth > 0 && pending.owner == this)
    {
        pending.reports.emplace_back(id, value, text, fromDevice);
        return;
    }
    // Looked up on the message thread too: the registry is not read from other threads.
    CallInGuiThread([this, id, value, text, fromDevice] { ApplyParamFromDevice(id, value, text, fromDevice); });
}

void BaltaroController::BeginDeviceReports()
{
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (OnMessageThread() || (pending.depth > 0 && pending.owner != this))
        return;
    pending.owner = this;
    ++pending.depth;
}

void BaltaroController::EndDeviceReports()
{
    PendingDeviceReports& pending = t_pendingDeviceReports;
    if (pending.depth == 0 || pending.owner != this || --pending.depth > 0)
        return;
    pending.owner = nullptr;
    if (pending.reports.empty())
        return;
    // Each report fails alone, as it would in a message of its own.
    CallInGuiThread([this, reports = std::move(pending.reports)] {
        for (const auto& [id, value, text, fromDevice] : reports)
            RunGuarded([this, id = id, value = value, &text = text,
                        fromDevice = fromDevice] { ApplyParamFromDevice(id, value, text, fromDevice); },
                       "Failure in a call on the GUI thread");
    });
    pending.reports.clear();
}

void BaltaroController::SetParamAndSend(uint32_t id, float value, bool notify, bool fromDevice)
{
    if (MustHopToMessageThread())
    {
        CallInGuiThread([this, id, value, notify, fromDevice] { SetParamAndSend(id, value, notify, fromDevice); });
        return;
    }
    if (parameters.GetParamById(id).value.IsNumber())
        parameters.SetParamValue(id, value, notify);
    else
        parameters.SetParamText(id, std::string(), notify);
    SendParamToDevice(id, value, std::string(), fromDevice);
}

void BaltaroController::SetParamAndSend(uint32_t id, const std::string& text, bool notify, bool fromDevice)
{
    if (MustHopToMessageThread())
    {
        CallInGuiThread([this, id, text, notify, fromDevice] { SetParamAndSend(id, text, notify, fromDevice); });
        return;
    }
    parameters.SetParamText(id, text, notify);
    SendParamToDevice(id, 0.0f, text, fromDevice);
}

void BaltaroController::SetParamTextInGuiThread(uint32_t id, const std::string& text)
{
    CallInGuiThread([this, id, cut = CutAtNul(text)] { parameters.SetParamText(id, cut, true); });
}

void BaltaroController::SetParamTextInGuiThreadAndWait(uint32_t id, const std::string& text)
{
    CallInGuiThreadAndWait([this, id, text] { parameters.SetParamText(id, text, true); });
}

void BaltaroController::SetParamValueInGuiThreadAndWait(uint32_t id, float value, const std::string& text)
{
    CallInGuiThreadAndWait([this, id, value, text] {
        if (!parameters.GetParamById(id).value.IsNumber())
            parameters.SetParamText(id, text, true);
        else
            parameters.SetParamValue(id, value, true);
    });
}

void BaltaroController::MarkOpenPosted(const USB::UniqueDeviceIdentifier& id, bool posted)
{
    std::lock_guard<std::mutex> lock(opensPostedMutex);
    if (posted)
    {
        opensPosted.push_back(id);
        return;
    }
    const auto found = std::find_if(opensPosted.begin(), opensPosted.end(),
                                    [&](const USB::UniqueDeviceIdentifier& unit) { return unit.IsSameDevice(id); });
    if (found != opensPosted.end())
        opensPosted.erase(found);
}

void BaltaroController::PostSelectDevice(const USB::UniqueDeviceIdentifier& id)
{
    MarkOpenPosted(id, true);
    CallInGuiThread([this, id] {
        MarkOpenPosted(id, false);
        OpenDeviceOrShowNone(id);
    });
}

bool BaltaroController::IsUnitBeingOpened(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    {
        std::lock_guard<std::mutex> lock(opensPostedMutex);
        if (std::any_of(opensPosted.begin(), opensPosted.end(),
                        [&](const USB::UniqueDeviceIdentifier& unit) { return unit.IsSameDevice(id); }))
            return true;
    }
    if (!id.IsSameDevice(GetCurrentDeviceIdentifier()) || GetStateController() == nullptr ||
        !BaltaroLib::BTDevice::IsConnected(GetDeviceRef()))
        return false;
    // Not to be read while the kernel's driver or another program holds it: said at once.
    if (!UnitHeldFromCommands(id).empty())
        return false;
    try
    {
        return parameters.GetParamByName("IsInit").value.GetNumber() != 1.f;
    }
    catch (const std::out_of_range&)
    {
        return false; // a map without it: no state controller reads the unit
    }
}

void BaltaroController::MarkUnitStateUnknown()
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        UpdateParamFromDevice(parameters.GetParamByName("IsInit").id, 0.0f, std::string(), true);
    }
    catch (const std::out_of_range&)
    {
        // a map without it: nothing says the state is known
    }
}

void BaltaroController::OpenDeviceOrShowNone(const USB::UniqueDeviceIdentifier& id)
{
    QC_ASSERT_MESSAGE_THREAD();
    // A dialog or chooser of the window runs its own loop under the handler that opened it,
    // and a preset chosen there applies to the unit shown: the opening replaces the interface
    // that handler belongs to, so it waits for both to end.
    if (MustWaitToReplaceInterface())
    {
        TLOG("parameters", CLog::Info, "The device " << id.ToString() << " opens once the open dialog has ended");
        MarkOpenPosted(id, true);
        WhenInterfaceMayChange([this, id] {
            MarkOpenPosted(id, false);
            if (!shutDown)
                OpenDeviceOrShowNone(id);
        });
        return;
    }
    try
    {
        OpenDevice(id, true);
    }
    catch (const std::exception& error)
    {
        TLOG("parameters", CLog::Error, "Could not open the device " << id.ToString() << ": " << error.what());
        RunGuarded([this] { ShowNoDevice(); }, "Failure showing the no-device panel");
    }
}

bool BaltaroController::MustWaitToReplaceInterface()
{
    QC_ASSERT_MESSAGE_THREAD();
    return (view != nullptr && view->IsDialogOpen()) || (presetFileManager && presetFileManager->IsBusy());
}

void BaltaroController::WhenInterfaceMayChange(std::function<void()> fn)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (view != nullptr && view->IsDialogOpen())
    {
        view->AfterDialogs([this, fn = std::move(fn)]() mutable { WhenInterfaceMayChange(std::move(fn)); });
        return;
    }
    if (presetFileManager && presetFileManager->IsBusy())
    {
        // A job waits for this thread now and then: looked at on a timer, never waited for.
        waitingForPresetJobs.push_back(std::move(fn));
        startTimer(InterfaceWaitTimer, 50);
        return;
    }
    fn();
}

bool BaltaroController::IsOpen(const USB::UniqueDeviceIdentifier& id) const
{
    QC_ASSERT_MESSAGE_THREAD();
    return id.IsSameDevice(GetCurrentDeviceIdentifier()) && GetStateController() != nullptr &&
           BaltaroLib::BTDevice::IsConnected(GetDeviceRef());
}

// The controller as the message server's switch queue sees it.
class BaltaroController::SwitchQueueHost final : public DeviceSwitchQueue::IHost
{
public:
    explicit SwitchQueueHost(BaltaroController& controller)
        : c(controller)
    {
    }

    void PostRunQueued() override
    {
        BaltaroController& controller = c;
        c.CallInGuiThread([&controller] { controller.switches.RunQueued(); });
    }
    bool IsOpen(const USB::UniqueDeviceIdentifier& id) const override { return c.IsOpen(id); }
    bool Switch(const USB::UniqueDeviceIdentifier& id) override
    {
        QC_ASSERT_MESSAGE_THREAD();
        bool switched = false;
        RunGuarded([&] { switched = c.SwitchDevice(id); }, "Failure switching the device");
        return switched;
    }
    bool IsOpeningInProgress() const override { return c.IsOpeningInProgress(); }
    bool IsDialogOpen() const override { return c.MustWaitToReplaceInterface(); }
    void RunQueuedAfterDialogs() override
    {
        BaltaroController& controller = c;
        TLOG("init", CLog::Notice, "A switch to another unit waits for the open dialog to end");
        c.WhenInterfaceMayChange([&controller] { controller.switches.RunQueued(); });
    }
    void RunQueuedAfter(std::chrono::milliseconds pause) override
    {
        if (pause.count() > 0)
            c.startTimer(SwitchRestTimer, static_cast<int>(pause.count()));
        else
            c.stopTimer(SwitchRestTimer);
    }

private:
    BaltaroController& c;
};

std::unique_ptr<DeviceSwitchQueue::IHost> BaltaroController::MakeSwitchQueueHost()
{
    return std::make_unique<SwitchQueueHost>(*this);
}

void BaltaroController::OnInternalParamChanged(const USBParameter& param, float value, const std::string&)
{
    if (param.name != "Skin" || view == nullptr || !view->HasDeviceBuilder())
        return;
    const auto count = static_cast<int64_t>(param.items.size());
    if (count == 0)
        return;
    const std::string& wanted = param.items[static_cast<size_t>(ValueToIndex(value, count))];
    const std::vector<std::string> skins = view->GetDeviceSkins();
    if (std::find(skins.begin(), skins.end(), wanted) != skins.end())
        view->SetDeviceSkin(wanted);
}

bool BaltaroController::SaveParamToPreferences(const USBParameter& param, const std::string& text)
{
    std::string key;
    if ((param.flags & ParamFlags::SavedInGlobalPref) != 0)
    {
        key = param.name;
    }
    else if ((param.flags & ParamFlags::SavedInDevicePref) != 0)
    {
        if (!GetCurrentDevice())
            return true;
        key = "__" + GetCurrentDeviceIdentifier().serial + "__" + param.name;
    }
    else
    {
        return true;
    }
    preferences->SetPref(key, text);
    return preferences->Save();
}

void BaltaroController::ApplyStoredPreferences(bool keepUnchanged)
{
    struct Applying
    {
        bool& flag;
        const bool before;
        explicit Applying(bool& f)
            : flag(f)
            , before(f)
        {
            flag = true;
        }
        ~Applying() { flag = before; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;
    } applying(applyingStoredPreferences);
    std::string deviceKey = parameters.GetDeviceFolderName();
    if (GetCurrentDevice())
        deviceKey = GetCurrentDeviceIdentifier().serial;

    // Applying an entry saves entries again: walk a copy.
    const PreferenceEntries entries = preferences->GetPrefs();
    for (const auto& [storedName, storedValue] : entries)
    {
        std::string name = storedName;
        if (name.rfind("__", 0) == 0)
        {
            const size_t last = name.rfind("__");
            if (last < 2)
                continue; // no device part
            if (name.substr(2, last - 2) != deviceKey)
                continue;
            name = name.substr(last + 2);
        }

        const USBParameter* record = nullptr;
        try
        {
            record = &parameters.GetParamByName(name);
        }
        catch (const std::out_of_range&)
        {
            continue;
        }
        if ((record->flags & ParamFlags::LoadOnlyAtInit) != 0 && initialised)
            continue;

        const uint32_t id = record->id;
        if (record->value.IsNumber())
        {
            float value = 0.0f;
            if (!BaltaroControllerParamsParseFloat(storedValue, value))
                continue;
            if (keepUnchanged && record->value.GetNumber() == value)
                continue;
            SetParamAndSend(id, value, true, true);
        }
        else
        {
            if (keepUnchanged && record->GetText() == storedValue)
                continue;
            SetParamAndSend(id, storedValue, true, true);
        }
    }
}

std::string BaltaroController::GetPreferenceValue(const std::string& name)
{
    LoadOrCreatePreferences();
    const PreferenceEntries entries = preferences->GetPrefs();
    for (const auto& [key, value] : entries)
    {
        if (key == name)
            return value;
    }
    return std::string();
}

void BaltaroController::ReplaceParamItemList(const USBParameter& param, const std::vector<std::string>& items,
                                             bool keepAsGiven)
{
    if (MustHopToMessageThread())
    {
        CallInGuiThread([this, id = param.id, items, keepAsGiven] {
            ReplaceParamItemList(parameters.GetParamById(id), items, keepAsGiven);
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
        parameters.SetClockItemList(param.address.interfaceId, param.address.entityId, list);
        UpdateParamFromDevice(id, value, std::string(), true);
    }
}

void BaltaroController::UpdateClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names)
{
    ReplaceParamItemList(clockParam, names);
}

void BaltaroController::SetClockSourceItems(USBParameter& clockParam, const std::vector<std::string>& names)
{
    ReplaceParamItemList(clockParam, names, true);
}

void BaltaroController::RefreshDeviceSelection(const USB::UniqueDeviceIdentifier& selected)
{
    // The list reads every unit's name again and asks the view to rebuild its items.
    CallInGuiThread([this, selected] { RefreshDeviceList(selected); });
}

size_t BaltaroController::GetParamQueueDepth() const
{
    std::lock_guard<std::mutex> lock(paramQueueMutex);
    return paramQueue.size();
}

size_t BaltaroController::GetParamQueuePeak() const
{
    std::lock_guard<std::mutex> lock(paramQueueMutex);
    return paramQueuePeak;
}

} // namespace Tarvel::Baltaro
