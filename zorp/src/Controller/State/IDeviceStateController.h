#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioInterface.h"
#include "Controller/State/HandOverFilter.h"
#include "Controller/State/IUnitReports.h"
#include "Controller/State/PollingScheduler.h"

namespace Tarvel::BaltaroLib
{
class BTDevice;
}

namespace Tarvel::Baltaro
{

class IStateControllerHost;
class ParameterSet;
struct USBParameter;

// Base of every device state controller: one per opened device, held by the unit session's
// open unit; the application talks to it only through the virtual operations below.
//
// The controller reaches the device only through the facade, held weakly and locked per
// operation, and reports every value it reads to the parameter routing (IUnitReports, which
// the host hands it when it is made) with the from-device flag set.
// Model controllers register their periodic tasks in RegisterPollingTasks; the tasks run on
// the scheduler's thread once the application calls SetInitialized.
//
// Threads: the application's threads (SetParam, SetCommonParam, SetStateParam, ReadAll,
// SetInitialized, PausePolling, DetachFromInterface), the scheduler thread (the tasks, one
// at a time) and the audio interface's poll thread (the listener callbacks). The base holds
// no lock of its own.
//
// A model constructor ends with Start(). A model whose tasks use its own members stops the
// scheduler (StopScheduler) first thing in its destructor. The controller must not be
// destroyed from one of its own tasks.
class IDeviceStateController : public USB::AudioInterface::Listener
{
public:
    using DevicePtr = std::shared_ptr<BaltaroLib::BTDevice>;
    using DeviceRef = std::weak_ptr<BaltaroLib::BTDevice>;

    // ASIO settings of the driver as the interface's poll thread reports them.
    static constexpr uint8_t kAsioEntity = 6;
    static constexpr uint8_t kAsioBufferSize = 0;
    static constexpr uint8_t kAsioSafeMode = 1;
    static constexpr int64_t kAsioDeviceTaskPeriodMs = 1000;
    // Flag of the driver's device properties: this device is the current ASIO device.
    static constexpr uint32_t kCurrentAsioDeviceFlag = 0x1000;

    // The scheduler thread starts at once and waits; a thread that cannot be started
    // raises std::system_error.
    IDeviceStateController(ParameterSet* registry, IStateControllerHost* controller, DeviceRef device);
    ~IDeviceStateController() override;

    IDeviceStateController(const IDeviceStateController&) = delete;
    IDeviceStateController& operator=(const IDeviceStateController&) = delete;

    // Reports a changed driver buffer size or safe mode for its registry record.
    void OnAsioInfoChanged(uint8_t entity, uint8_t item, uint32_t value) override;

    // Removes this controller from the audio interface's listeners.
    virtual void DetachFromInterface();
    // Lets go of the device before another controller starts on it: pauses the tasks, leaves
    // the listeners and clears the device's watches (which stops its poll thread). Destroying
    // the controller afterwards leaves the device's watches and polling alone: they may be
    // its successor's by then.
    void ReleaseDevice();
    // The same but for the reports: the unit has gone, and what the controller still sends
    // (its meters' fall to silence) goes to the views that showed it.
    void LetGoOfDevice();
    // The views that show this controller's values are being replaced (another unit's map
    // and interface, or a successor on the same unit): from now on it reports nothing, and
    // its going sends no last reports (such as the meters' fall to silence), which would
    // land in the successor's registry and keep the destroying thread waiting. Also part of
    // ReleaseDevice.
    void DropReports() { *m_reportsDropped = true; }
    // The switch DropReports throws, for one who lets the controller end elsewhere: it still
    // works while the controller is being destroyed, when no pointer to it can be had.
    std::shared_ptr<std::atomic<bool>> ReportsDropSwitch() const { return m_reportsDropped; }
    // The same switch as the mark that a report or a posted call is this opening's.
    OpeningGone Opening() const { return m_reportsDropped; }
    // SetStateParam, then SetCommonParam when the model does not know the id.
    virtual bool SetParam(uint32_t id, float value, const std::string& text);
    // Reads the whole device state once; the application calls it before SetInitialized.
    virtual void ReadAll() = 0;
    // Whether ReadAll may run on a thread of the application's other than the message
    // thread (it then only reports what it reads); otherwise it runs there.
    virtual bool CanReadAllOffTheMessageThread() const { return false; }
    // Stops further tasks (one in progress finishes); returns whether polling ran.
    virtual bool PausePolling();
    // Reports "IsInit" = 1 and lets the tasks run. A registry without "IsInit" throws
    // std::out_of_range before polling starts.
    virtual bool SetInitialized();
    // While the kernel's audio driver holds the unit every read of it is refused: the tasks
    // rest, and so does the interface's poll thread. SetInitialized and PausePolling
    // meanwhile say only whether the tasks run once the rest ends. A poll thread that cannot
    // be started again raises std::system_error. Message thread.
    void RestWhileHeld(bool rest);
    // What the driver answers without the unit while it rests (the sample rate, which follows
    // the audio server then); nothing by default. Message thread.
    virtual void PollWhileHeld() {}
    // "Sample Rate", "Buffer Size", "ASIO Safe Mode", "SetCurrentAsioDevice".
    virtual bool SetCommonParam(uint32_t id, float value, const std::string& text);
    // Whether a write of the parameter can reach the unit: false for one the model only
    // reports (a level word the unit derives from a level and a pan). Message thread.
    virtual bool CanWriteParam(uint32_t id) const
    {
        (void)id;
        return true;
    }
    // The names SetCommonParam writes.
    static bool IsCommonParamName(const std::string& name);
    // Writes a model parameter; true when the id is the model's. The record holds the value
    // already (the application sets the registry first): the state handlers write what the
    // registry holds, so that a queued write never sends a value older than the record's;
    // value and text are what the write was queued with, which the software mixer and the
    // rack's buttons (a press is a value above one half) act on.
    virtual bool SetStateParam(uint32_t id, float value, const std::string& text) = 0;
    // Reports again what the unit holds for the parameter, as last read or written, after it
    // refused a write of it: the control shows the unit's value, not the one refused. Nothing
    // by default (the model's next state read tells). Any thread but the message thread.
    virtual void ShowUnitValue(uint32_t id) { (void)id; }
    // Writes the driver's software mix as the registry holds it, where the model has one;
    // the application calls it, on the thread that writes its parameters, whenever the
    // driver's mixer may not hold the mix shown. Ends early, between two writes, once stopped
    // says so.
    virtual void WriteShownMix(const std::function<bool()>& stopped) { (void)stopped; }

protected:
    // Registers the model's periodic tasks; gets the device that Start holds.
    virtual void RegisterPollingTasks(const DevicePtr& device) = 0;
    // RestWhileHeld began (true) or ended (false) a rest, the tasks paused or let run: what
    // the model showed live of the unit (its meters) is let go, and comes back with the tasks.
    // Nothing by default. Message thread: nothing here waits.
    virtual void OnRestChanged(bool rest) { (void)rest; }

    // The start-up sequence: the model's tasks, the two ASIO watches, the current-ASIO-
    // device task, and a fresh start of the interface's poll thread. Nothing when the device
    // is gone. A poll thread that cannot be started raises std::system_error.
    void Start();

    // First run as soon as polling runs. A task added while polling runs is dropped.
    void AddPollingTask(std::function<void()> task, int64_t periodMs);

    // Clears the running flag, wakes the scheduler thread and joins it, so no task runs
    // after it returns. For derived destructors; polling cannot be resumed afterwards. The
    // scheduler thread runs last, when given, as its final act, and this waits for its end.
    void StopScheduler(std::function<void()> last = {});
    // For that final act: waits on the scheduler thread by the scheduler's clock.
    void SchedulerSleep(std::chrono::microseconds duration) { m_scheduler.SleepFor(duration); }
    // Lets the tasks run without reporting "IsInit": for a model that reports it itself once
    // it knows the unit's state. Returns whether polling ran before.
    bool RunTasks();

    // Registry look-up; an unknown name throws std::out_of_range.
    USBParameter& GetParamByName(const std::string& name);

    // Reports 1 for a non-zero flag, else 0.
    void SetBoolParam(uint32_t id, uint16_t flag);
    // A value read from the device (empty text, from the device).
    void Report(uint32_t id, float value);
    // A meter's level, for the registry parameter of that id (IUnitReports::ReportMeterFromOpening).
    void ReportMeter(uint32_t id, float value);
    // Runs fn on the message thread, unless this controller's reports have been dropped by
    // then: a call posted before a switch never runs on the next unit's registry.
    void CallInGuiThreadWhileOpen(std::function<void()> fn);

    // BTDevice::SetParam by number: whether it was written. Nothing (false) when the device
    // is gone. The flag byte selects the request family: 0 or 1 on the small models, the
    // state block on the multi-state ones.
    bool WriteDeviceWord(uint16_t index, uint16_t subIndex, uint16_t value, uint8_t flag);

    // Task: whether this device is the driver's current ASIO device, reported every run.
    void UpdateCurrentAsioDevice();

    DevicePtr LockDevice() const { return m_device.lock(); }
    bool HasReleasedDevice() const { return m_released.load(); }
    bool ReportsDropped() const { return m_reportsDropped->load(); }
    ParameterSet& Registry() const { return *m_registry; }
    IStateControllerHost& Host() const { return *m_controller; }
    // Where the values go (the parameter routing, as the host named it at construction).
    IUnitReports& UnitReports() const { return *m_reports; }

private:
    PollingScheduler m_scheduler;
    std::mutex m_runLock;     // the two flags below, and the scheduler's running as they set it
    bool m_runWanted = false; // SetInitialized or RunTasks, and no pause since
    bool m_resting = false;   // RestWhileHeld
    ParameterSet* const m_registry;
    DeviceRef m_device;
    IStateControllerHost* const m_controller;
    IUnitReports* const m_reports;
    std::atomic<bool> m_released{false};
    const std::shared_ptr<std::atomic<bool>> m_reportsDropped = std::make_shared<std::atomic<bool>>(false);
    // The buffer sizes and safe modes read that go to the message thread (interface poll
    // thread); a write of either forgets its last.
    static constexpr uint32_t kAsioRecheckReads = 5;
    HandOverFilter m_asioHandOver[2] = {HandOverFilter(kAsioRecheckReads), HandOverFilter(kAsioRecheckReads)};
};

} // namespace Tarvel::Baltaro
