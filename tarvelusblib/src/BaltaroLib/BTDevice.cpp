/*
 * Turns calls on one opened unit into single requests on its audio interface. Most methods hand a
 * closure to CallInterface, which keeps the interface locked while the closure runs and answers a
 * failure when it is gone; the bool methods then compare the status with Success. Methods that
 * need a rate, a list or an index lock the interface themselves. Parameter calls rest on the
 * memory requests, addressed by the subclass's EntityId, DataSize and ControlWord. Readiness is
 * separate state under its own mutex, shared by the thread that finishes the setup and the one
 * that stores a notification.
 */
#include "BaltaroLib/BTDevice.h"

#include "WriteOutcome.h"

#include "driver/TUsbAudioApiDll.h"
#include "driver/TUsbInterface.h"

namespace Tarvel::BaltaroLib
{

using USB::DeviceStatus;

namespace Detail
{

// Reached from CallInterface only: methods that use LockInterface directly fail without this
// warning.
void LogMissingInterface()
{
    TLOG("internal", CLog::Warning, "Cannot access audio interface");
    // The unit is gone: a write asked for now does not reach it.
    USB::WriteOutcome::NoteUnitGone();
    USB::WriteOutcome::Note(false);
}

// CallInterface picks the overload by the closure's result type; closures that return nothing, an
// int16_t or an identifier log no result. After a missing interface this still runs, with
// InvalidDevice.
void LogCallResult(DeviceStatus status)
{
    TLOG("internal", CLog::Debug, "Call to audio interface returned DeviceStatus " << USB::DeviceStatusText(status));
}

void LogCallResult(bool result)
{
    TLOG("internal", CLog::Debug, "Call to audio interface returned " << (result ? "true" : "false"));
}

} // namespace Detail

// Only a weak reference is kept, so a null pointer simply leaves one whose lock is always empty.
BTDevice::BTDevice(const InterfacePtr& audioInterface)
    : m_interface(audioInterface)
{
    if (!audioInterface)
        TLOG("init", CLog::Error, "Couldn't get audio interface");
}

BTDevice::~BTDevice()
{
    // Waits out a MarkReady that is copying the notification; a copy already taken still runs.
    std::lock_guard<std::mutex> lock(m_readyMutex);
    m_readyNotification = nullptr;
}

// ---------------------------------------------------------------------------------------
// Parameters

bool BTDevice::GetParam(const std::string& /*name*/, uint16_t /*subIndex*/, void* /*value*/, uint8_t /*block*/)
{
    // No parameters by name at this level: the call fails and the caller's value stays untouched.
    return false;
}

bool BTDevice::SetParam(const std::string& /*name*/, uint16_t /*subIndex*/, const void* /*value*/, uint8_t /*block*/)
{
    return false;
}

bool BTDevice::GetParam(uint16_t id, uint16_t subIndex, void* value, uint8_t /*block*/)
{
    // Serves as both the request length and the measure of a full reply: with a size of 2, a
    // successful request that brought 1 byte still answers false.
    const uint16_t length = DataSize(id);
    uint32_t transferred = 0;
    if (!ReadMemory(EntityId(), ControlWord(id, subIndex), length, value, &transferred, kParamTimeoutMs))
        return false;
    // A short reply would leave part of the caller's value as it was.
    return transferred == length;
}

bool BTDevice::SetParam(uint16_t id, uint16_t subIndex, const void* value, uint8_t /*block*/)
{
    uint32_t transferred = 0;
    return WriteMemory(EntityId(), ControlWord(id, subIndex), DataSize(id), value, &transferred, kParamTimeoutMs);
}

uint16_t BTDevice::ControlWord(uint16_t id, uint16_t subIndex) const
{
    // Id in the high byte, sub-index in the low one: id 5 with sub-index 2 gives 0x0502. A model
    // with another layout overrides this, as BT4 does, where the same pair gives 0x0805.
    return static_cast<uint16_t>((id << 8) | subIndex);
}

bool BTDevice::ReadStateWord(uint16_t& /*value*/)
{
    return false;
}

bool BTDevice::WriteText16(const std::string& /*text*/)
{
    return false;
}

// ---------------------------------------------------------------------------------------
// Memory and control requests

bool BTDevice::ReadMemory(uint8_t entity, uint16_t control, uint16_t length, void* data, uint32_t* transferred,
                          uint32_t timeoutMs)
{
    // The plain memory read is GetControl with the request code fixed; a null count is dealt with
    // there.
    return GetControl(entity, control, length, data, transferred, timeoutMs, kMemoryRequest);
}

bool BTDevice::WriteMemory(uint8_t entity, uint16_t control, uint16_t length, const void* data, uint32_t* transferred,
                           uint32_t timeoutMs)
{
    uint32_t scratch = 0;
    // The interface takes the count by reference, so a null pointer needs a local to stand in for
    // it.
    uint32_t& count = transferred != nullptr ? *transferred : scratch;
    // OUT requests only read the buffer.
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->ClassRequestOut(0, entity, control, length, bytes, count, timeoutMs, kMemoryRequest);
           }) == DeviceStatus::Success;
}

bool BTDevice::GetControl(uint8_t entity, uint16_t control, uint16_t length, void* data, uint32_t* transferred,
                          uint32_t timeoutMs, uint8_t request)
{
    uint32_t scratch = 0;
    uint32_t& count = transferred != nullptr ? *transferred : scratch;
    auto* bytes = static_cast<uint8_t*>(data);
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->ClassRequestIn(0, entity, control, length, bytes, count, timeoutMs, request);
           }) == DeviceStatus::Success;
}

bool BTDevice::SetControl(uint8_t entity, uint8_t selector, uint8_t channel, uint16_t length, const void* data,
                          uint32_t* transferred, uint32_t timeoutMs)
{
    uint32_t scratch = 0;
    uint32_t& count = transferred != nullptr ? *transferred : scratch;
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->ClassControlOut(0, entity, selector, channel, length, bytes, count, timeoutMs,
                                             kMemoryRequest);
           }) == DeviceStatus::Success;
}

// ---------------------------------------------------------------------------------------
// Rates, formats, clocks, ASIO, mixer

uint32_t BTDevice::GetSampleRate()
{
    // Locked directly because CallInterface's static_assert admits no uint32_t result. A missing
    // interface and a failed request both end as 0.
    const InterfacePtr audio = LockInterface();
    if (!audio)
        return 0;
    uint32_t rate = 0;
    if (audio->GetCurrentSampleRate(0, EntityId(), rate, kParamTimeoutMs) != DeviceStatus::Success)
        return 0;
    return rate;
}

bool BTDevice::SetSampleRate(uint32_t rate, uint32_t timeoutMs)
{
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->SetSampleRate(0, kClockEntity, rate, timeoutMs);
           }) == DeviceStatus::Success;
}

bool BTDevice::GetSupportedSampleRates(uint8_t iface, uint8_t entity, std::vector<uint32_t>& rates)
{
    // Interface and entity come from the caller here, unlike the other clock requests, which go to
    // kClockEntity.
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->GetSupportedSampleRates(iface, entity, rates);
           }) == DeviceStatus::Success;
}

bool BTDevice::SetStreamFormat(uint32_t direction, uint32_t formatId)
{
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->SetCurrentStreamFormat(0, 0, direction, formatId);
           }) == DeviceStatus::Success;
}

std::vector<std::string> BTDevice::GetClockSources()
{
    std::vector<std::string> clocks;
    const InterfacePtr audio = LockInterface();
    // A failed request answers an empty list even if some names were filled in before it failed.
    if (!audio || audio->GetClockSources(0, kClockEntity, clocks) != DeviceStatus::Success)
        return {};
    return clocks;
}

uint8_t BTDevice::GetCurrentClockSource()
{
    uint8_t index = 0;
    const InterfacePtr audio = LockInterface();
    if (!audio || audio->GetCurrentClockSource(0, kClockEntity, index, kParamTimeoutMs) != DeviceStatus::Success)
        return 0;
    // Index 0 is also the answer on failure, so a caller cannot tell the two apart.
    return index;
}

bool BTDevice::SetCurrentClockSource(uint8_t index, uint32_t timeoutMs)
{
    return CallInterface([&](const InterfacePtr& audio) {
               return audio->SetCurrentClockSource(0, kClockEntity, index, timeoutMs);
           }) == DeviceStatus::Success;
}

bool BTDevice::SetPreferredAsioDevice()
{
    const InterfacePtr audio = LockInterface();
    if (!audio)
        return false;
    // Held for the whole call: the interface may be opened again meanwhile (the driver
    // renumbered its units) and replace its generic interface.
    const auto generic = std::dynamic_pointer_cast<USB::TUsbInterface>(audio->GetGenericInterface());
    // Null both when there is no generic interface and when it is of another type; neither has a
    // driver API to call.
    if (!generic)
        return false;
    const USB::TUsbAudioApiDll* api = generic->GetApi();
    // Without an API table the not-supported code takes the same translation as a real driver
    // answer, so one comparison covers both.
    const uint32_t code = api != nullptr
                              ? api->Call(&USB::TUsbAudioApiFunctions::SetPreferredASIODevice, generic->GetHandle(), 0u)
                              : USB::kDriverCodeNotSupported;
    return generic->ToDeviceStatus(code) == DeviceStatus::Success;
}

void BTDevice::SetDspValue(uint32_t source, uint32_t destination, double gain)
{
    // The braces discard any result, so the closure returns nothing: a vanished unit is logged,
    // but the caller is not told.
    CallInterface([&](const InterfacePtr& audio) { audio->SetCrosspointGain(source, destination, gain); });
}

void BTDevice::SetDspProperty(uint32_t channel, double gain)
{
    CallInterface([&](const InterfacePtr& audio) { audio->SetDestinationGain(channel, gain); });
}

// ---------------------------------------------------------------------------------------
// Watches

void BTDevice::WatchControl(uint8_t entity, uint16_t control, uint16_t length, int32_t everyN)
{
    CallInterface([&](const InterfacePtr& audio) {
        audio->WatchMemoryBlock(0, entity, control, length, static_cast<uint32_t>(everyN));
    });
}

void BTDevice::WatchSampleRate()
{
    // The interval is fixed here and for the ASIO values, while WatchControl lets its caller
    // choose.
    CallInterface([&](const InterfacePtr& audio) { audio->WatchSampleRate(0, kClockEntity, kWatchEveryTicks); });
}

void BTDevice::WatchAsioValue(uint8_t kind)
{
    CallInterface([&](const InterfacePtr& audio) { audio->WatchAsioValue(kind, kWatchEveryTicks); });
}

void BTDevice::ClearWatches()
{
    CallInterface([](const InterfacePtr& audio) { audio->ClearWatches(); });
}

void BTDevice::StopPolling()
{
    CallInterface([](const InterfacePtr& audio) { audio->StopPolling(); });
}

bool BTDevice::IsConnected(const std::weak_ptr<BTDevice>& device)
{
    // Taking a weak pointer lets a caller ask about a device that may be destroyed already; the
    // lock keeps it alive for the check.
    const std::shared_ptr<BTDevice> locked = device.lock();
    if (!locked)
        return false;
    // The closure runs only with a live interface, so it yields true, and a missing one leaves the
    // default false. The answer holds for that moment only, and asking about a vanished unit also
    // logs the warning and notes the unit as gone.
    return locked->CallInterface([](const InterfacePtr& audio) { return audio != nullptr; });
}

// ---------------------------------------------------------------------------------------
// Readiness

bool BTDevice::StoreReadyNotification(std::function<void()> notification)
{
    std::lock_guard<std::mutex> lock(m_readyMutex);
    // MarkReady sets the flag under this same mutex. Either it came first and the caller gets
    // false, or the notification is in place before MarkReady copies it. A later notification
    // replaces an earlier one.
    if (m_ready.load())
        return false;
    m_readyNotification = std::move(notification);
    return true;
}

void BTDevice::MarkNotReady()
{
    std::lock_guard<std::mutex> lock(m_readyMutex);
    // The stored notification stays, so the next MarkReady runs it again.
    m_ready.store(false);
}

void BTDevice::MarkReady()
{
    std::function<void()> notification;
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_ready.store(true);
        // Copied in the same locked step that sets the flag, and not moved, so that it stays
        // stored.
        notification = m_readyNotification;
    }
    // Run after the lock is released: the mutex is not recursive, so a notification that came back
    // to StoreReadyNotification would otherwise deadlock, and a slow one would hold up other
    // threads.
    if (notification)
        notification();
}

} // namespace Tarvel::BaltaroLib
