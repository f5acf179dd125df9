/*
 * Carries values both ways between the registry and one opened unit. Writes enter through
 * SetParam, which offers them to the model first and then to the settings common to all models;
 * readings come from the scheduler's tasks and the interface's callbacks and leave through
 * m_reports. The device is locked anew for each operation, which does nothing or returns false
 * once the device is gone. Start prepares the tasks, SetInitialized lets them run, and
 * ReleaseDevice or LetGoOfDevice ends the work. A shared flag, m_reportsDropped, goes along with
 * reports and posted calls, so that late ones can be told from a successor's.
 */
#include "Controller/State/IDeviceStateController.h"

#include <cmath>
#include <exception>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IStateControllerHost.h"
#include "driver/TUsbInterface.h"

namespace Tarvel::Baltaro
{

using BaltaroLib::BTDevice;
using USB::DeviceStatus;

// Without a host m_reports stays null, so such a controller must not report anything.
IDeviceStateController::IDeviceStateController(ParameterSet* registry, IStateControllerHost* controller,
                                               DeviceRef device)
    : m_registry(registry)
    , m_device(std::move(device))
    , m_controller(controller)
    , m_reports(controller != nullptr ? &controller->UnitReports() : nullptr)
{
}

IDeviceStateController::~IDeviceStateController()
{
    if (m_released)
        return; // the watches are no longer this controller's to clear
    if (const DevicePtr device = m_device.lock())
        device->ClearWatches();
    else
        TLOG("BTDevice", CLog::Warning, "BTDevice is already expired");
    // The scheduler member goes last and joins its thread.
}

// Calls the model's RegisterPollingTasks, which is pure virtual here: it has to be called from the
// model's constructor, as in this class's own the model's part does not exist yet.
void IDeviceStateController::Start()
{
    const DevicePtr device = m_device.lock();
    if (!device)
        return;
    RegisterPollingTasks(device);
    device->WatchAsioValue(kAsioBufferSize);
    device->WatchAsioValue(kAsioSafeMode);
    AddPollingTask([this] { UpdateCurrentAsioDevice(); }, kAsioDeviceTaskPeriodMs);
    device->CallInterface([](const BTDevice::InterfacePtr& audio) {
        audio->StopPolling();
        audio->StartPolling();
    });
}

void IDeviceStateController::AddPollingTask(std::function<void()> task, int64_t periodMs)
{
    PollingScheduler::Task entry;
    entry.function = std::move(task);
    entry.periodMs = periodMs;
    entry.firstDueMs = 0;
    m_scheduler.AddTask(entry);
}

void IDeviceStateController::StopScheduler(std::function<void()> last)
{
    m_scheduler.Stop(std::move(last));
}

USBParameter& IDeviceStateController::GetParamByName(const std::string& name)
{
    return m_registry->GetParamByName(name);
}

void IDeviceStateController::SetBoolParam(uint32_t id, uint16_t flag)
{
    Report(id, flag != 0 ? 1.0f : 0.0f);
}

// The test here only spares a useless call. The flag is passed along as well, because reports may
// be dropped after this point while the value is still on its way.
void IDeviceStateController::Report(uint32_t id, float value)
{
    if (*m_reportsDropped)
        return;
    m_reports->ReportFromOpening(m_reportsDropped, id, value, std::string());
}

void IDeviceStateController::ReportMeter(uint32_t id, float value)
{
    if (*m_reportsDropped)
        return;
    m_reports->ReportMeterFromOpening(m_reportsDropped, id, value);
}

// The flag is captured by shared pointer and tested again on the message thread, since both the
// drop and the controller's end may come in between. It tells only of dropped reports, not of a
// destroyed controller, so fn should capture what it needs instead of this.
void IDeviceStateController::CallInGuiThreadWhileOpen(std::function<void()> fn)
{
    if (*m_reportsDropped)
        return;
    m_reports->CallInGuiThread([gone = m_reportsDropped, fn = std::move(fn)] {
        if (!gone->load())
            fn();
    });
}

bool IDeviceStateController::WriteDeviceWord(uint16_t index, uint16_t subIndex, uint16_t value, uint8_t flag)
{
    const DevicePtr device = m_device.lock();
    if (!device)
        return false;
    // Low byte first: 0x0102 is sent as 02 01.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    return device->SetParam(index, subIndex, bytes, flag);
}

bool IDeviceStateController::PausePolling()
{
    std::lock_guard<std::mutex> lock(m_runLock);
    m_runWanted = false;
    return m_scheduler.SetRunning(false);
}

// During a rest only the wish is recorded and false returned; RestWhileHeld starts the tasks when
// the rest ends.
bool IDeviceStateController::RunTasks()
{
    std::lock_guard<std::mutex> lock(m_runLock);
    m_runWanted = true;
    return m_resting ? false : m_scheduler.SetRunning(true);
}

// True even during a rest, when no task runs yet.
bool IDeviceStateController::SetInitialized()
{
    Report(GetParamByName("IsInit").id, 1.0f);
    RunTasks();
    return true;
}

// The lock covers only the flags and the scheduler. It is released before OnRestChanged, because a
// model that called RunTasks or PausePolling from there would lock the same non-recursive mutex
// again.
void IDeviceStateController::RestWhileHeld(bool rest)
{
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        if (m_resting == rest)
            return;
        m_resting = rest;
        // The end of a rest does not undo a pause: if PausePolling was called meanwhile,
        // m_runWanted is false and the tasks stay stopped.
        m_scheduler.SetRunning(!rest && m_runWanted);
    }
    OnRestChanged(rest);
    const DevicePtr device = m_device.lock();
    // After a release the interface's poll thread may already serve a successor, so it is neither
    // stopped nor started from here.
    if (!device || HasReleasedDevice())
        return;
    device->CallInterface([rest](const BTDevice::InterfacePtr& audio) {
        if (rest)
            audio->StopPolling();
        else
            audio->StartPolling();
    });
}

namespace
{
// The device value of a normalised value, truncated toward zero; 0 for a value that is not
// a number or does not fit.
int64_t TruncatedScaled(const USBParameter& record, float normalised)
{
    // The limits lie just inside the int64_t range (about 9.22e18), since converting a NaN or a
    // value outside it is undefined. 255.9 gives 255.
    const double scaled = std::trunc(static_cast<double>(record.ToScaled(normalised)));
    if (!std::isfinite(scaled) || scaled < -9.0e18 || scaled > 9.0e18)
        return 0;
    return static_cast<int64_t>(scaled);
}
} // namespace

// A false from the model may also mean a failed write of its own parameter; SetCommonParam then
// finds no matching name and returns false too, unless the name is one of the common ones.
bool IDeviceStateController::SetParam(uint32_t id, float value, const std::string& text)
{
    if (SetStateParam(id, value, text))
        return true;
    // The common writes are the same for every model: not looked up through the table.
    return IDeviceStateController::SetCommonParam(id, value, text);
}

bool IDeviceStateController::IsCommonParamName(const std::string& name)
{
    return name == "Sample Rate" || name == "Buffer Size" || name == "ASIO Safe Mode" || name == "SetCurrentAsioDevice";
}

bool IDeviceStateController::SetCommonParam(uint32_t id, float value, const std::string& /*text*/)
{
    const DevicePtr device = m_device.lock();
    if (!device)
        return false;
    // Read in place: a copy would read the record's views, which belong to the message thread.
    const USBParameter& record = m_registry->GetParamById(id);

    if (record.name == "Sample Rate")
    {
        // The loading screen is taken down whether or not the rate was accepted.
        const uint32_t loadingScreen = GetParamByName("BASE_Show_Loading_Screen").id;
        Report(loadingScreen, 1.0f);
        const bool changed = device->SetSampleRate(static_cast<uint32_t>(TruncatedScaled(record, value)), 0);
        Report(loadingScreen, 0.0f);
        return changed;
    }
    if (record.name == "Buffer Size")
    {
        // The registry's value is sent, not the argument: with 256 and then 512 queued, both
        // writes send 512 if the registry already holds it.
        const auto size = static_cast<uint32_t>(TruncatedScaled(record, record.value.GetNumber()));
        const bool written = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
            return audio->SetAsioBufferSize(kAsioEntity, kAsioBufferSize, size);
        }) == DeviceStatus::Success;
        // If the driver kept its old size, the next read would equal the last one handed over and
        // be held back, leaving the refused size on show for several reads.
        m_asioHandOver[kAsioBufferSize].Forget(); // the next read says whether the write held
        return written;
    }
    if (record.name == "ASIO Safe Mode")
    {
        const bool on = TruncatedScaled(record, record.value.GetNumber()) != 0;
        const bool written = device->CallInterface([&](const BTDevice::InterfacePtr& audio) {
            return audio->SetAsioSafeMode(kAsioEntity, kAsioSafeMode, on ? 1u : 0u);
        }) == DeviceStatus::Success;
        m_asioHandOver[kAsioSafeMode].Forget();
        return written;
    }
    if (record.name == "SetCurrentAsioDevice")
        return device->SetPreferredAsioDevice();
    return false;
}

// For a steady 512 the first read passes, the next four repeats are held back and the fifth passes
// again. The test of item also keeps the index within the two filters; other entities and items go
// on unfiltered.
void IDeviceStateController::OnAsioInfoChanged(uint8_t entity, uint8_t item, uint32_t value)
{
    // Compared on the message thread: the record's item list changes there with the rate. A
    // value the same as the last one handed over waits for a write of it, or for every
    // kAsioRecheckReads-th read, which puts right a record changed some other way.
    if (entity == kAsioEntity && item <= kAsioSafeMode && !m_asioHandOver[item].Passes(value))
        return;
    // Copied into locals so that the posted call does not use this, which may be gone by the time
    // it runs.
    ParameterSet* registry = m_registry;
    IUnitReports* host = m_reports;
    CallInGuiThreadWhileOpen([registry, host, entity, item, value] {
        const USBParameter& record = registry->GetAsioParam(entity, item);
        // A record without items has no choice to show the value with, so the reading is dropped.
        if (record.id == 0 || record.name.empty() || record.items.empty())
            return;
        const auto current = static_cast<int64_t>(record.ToScaled(record.value.GetNumber()));
        const auto reported = static_cast<int32_t>(value);
        if (current != reported)
            host->UpdateParamFromDevice(record.id, record.ToNormalized(static_cast<float>(reported)), std::string(),
                                        true);
    });
}

// Whatever is thrown, such as std::out_of_range for a registry without the parameter, ends in the
// log and does not leave the task.
void IDeviceStateController::UpdateCurrentAsioDevice()
{
    try
    {
        const DevicePtr device = m_device.lock();
        if (!device)
            return;
        const uint32_t id = GetParamByName("SetCurrentAsioDevice").id;
        // An interface of another type or a failed read counts as not current and reports 0; only
        // a device that is gone reports nothing.
        const bool current = device->CallInterface([](const BTDevice::InterfacePtr& audio) {
            const auto generic = std::dynamic_pointer_cast<USB::TUsbInterface>(audio->GetGenericInterface());
            if (!generic)
                return false;
            TUsbAudioDeviceProperties properties{};
            if (generic->ReadDeviceProperties(properties) != DeviceStatus::Success)
                return false;
            return (properties.flags & kCurrentAsioDeviceFlag) != 0;
        });
        Report(id, current ? 1.0f : 0.0f);
    }
    catch (...)
    {
        TLOG("parameters", CLog::Error, "Cannot update current ASIO device.");
    }
}

// Reports are dropped first, so that nothing sent while the device is being let go reaches the
// successor's registry.
void IDeviceStateController::ReleaseDevice()
{
    DropReports();
    LetGoOfDevice();
}

// The tasks are paused and the listener removed before the watches are cleared. The mark is set
// even when the device is already gone, and tells the destructor to leave the watches alone.
void IDeviceStateController::LetGoOfDevice()
{
    PausePolling();
    DetachFromInterface();
    if (const DevicePtr device = m_device.lock())
        device->ClearWatches();
    m_released = true;
}

// The interface is given a plain pointer to this controller, so it has to be removed before the
// controller is destroyed.
void IDeviceStateController::DetachFromInterface()
{
    const DevicePtr device = m_device.lock();
    if (!device)
        return;
    device->CallInterface([this](const BTDevice::InterfacePtr& audio) { audio->RemoveListener(this); });
}

} // namespace Tarvel::Baltaro
