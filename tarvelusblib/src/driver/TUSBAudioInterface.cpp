/*
 * Carries out audio requests on one unit through the vendor driver: control transfers, clocks,
 * formats, ASIO settings, the unit's hold, notifications and the software mixer. The usual path is
 * a snapshot from GetDriver, one driver call on its handle, and Convert to turn the code into a
 * DeviceStatus; writes also report to WriteOutcome. Open must come first, since it creates the
 * generic interface that supplies driver and handle, and then the mixer. Close goes the other way,
 * mixer before handle. Separate mutexes guard the mixer pointer, the clock ids and the hold texts,
 * and none is held across a driver call.
 */
#include "driver/TUSBAudioInterface.h"

#include "UsbText.h"
#include "WriteOutcome.h"
#include "driver/TUsbAudioApiDll.h"
#include "driver/TUsbInterface.h"

#include <algorithm>

namespace Tarvel::USB
{

namespace
{

// The maker word the driver puts before the clock names.
constexpr const char* kMakerPrefix = "TARVEL ";

// An IN request succeeds only with a full reply: a shorter one leaves old bytes in the buffer.
DeviceStatus FullReply(DeviceStatus status, uint32_t& transferred, uint16_t length)
{
    // A failed request keeps its own status, so the length is judged only after success. With
    // length 4, a reply of 2 bytes gives BadDeviceResponse and transferred 2; a reported 9 gives
    // the same status and transferred 4.
    if (status != DeviceStatus::Success)
        return status;
    if (transferred != length)
    {
        transferred = std::min<uint32_t>(transferred, length);
        return DeviceStatus::BadDeviceResponse;
    }
    return DeviceStatus::Success;
}

// A write's outcome, noted for whoever waits to know whether the unit took it.
DeviceStatus Noted(DeviceStatus status)
{
    WriteOutcome::Note(status == DeviceStatus::Success);
    return status;
}

// A write failed by the unit's going away is told by its unplug.
DeviceStatus NotedGoing(uint32_t code, DeviceStatus status)
{
    // Runs while the argument of Noted is being worked out, so the unit's going is recorded before
    // the failure itself.
    if (IsUnitGoingCode(code))
        WriteOutcome::NoteUnitGone();
    return status;
}

// An OUT request never reports more sent than it was given, and succeeds only when the unit
// took every byte: a part of a value is not the value.
DeviceStatus Sent(DeviceStatus status, uint32_t& transferred, uint16_t length)
{
    // Clamped on failure too, so a caller never reads a count above length. A short write is noted
    // by NoteShort alone and does not pass through Noted, which would record a plain failure.
    transferred = std::min<uint32_t>(transferred, length);
    if (status == DeviceStatus::Success && transferred != length)
    {
        WriteOutcome::NoteShort(); // the unit may hold it all the same
        return DeviceStatus::BadDeviceResponse;
    }
    return Noted(status);
}

} // namespace

TUSBAudioInterface::TUSBAudioInterface(DeviceRecord* record)
    : AudioInterface(record)
{
}

TUSBAudioInterface::~TUSBAudioInterface()
{
    // The poll thread calls into this class: it must end before any of it goes.
    StopPolling();
    // Close still needs the generic interface, because releasing the mixer may send a last write
    // on its handle.
    Close();
}

// The pointer is taken out under the mutex, so from then on GetMixer returns empty. Release runs
// after the mutex is let go, so that its driver call does not hold up threads asking for the
// mixer. A thread that already holds a copy keeps the object alive and finds it without a handle.
void TUSBAudioInterface::ReleaseMixer()
{
    std::shared_ptr<DspMixer> mixer;
    {
        std::lock_guard<std::mutex> lock(m_mixerMutex);
        mixer = std::move(m_mixer);
    }
    // Its last write (the mix disabled) goes on the handle it was set up on, still open here.
    if (mixer)
        mixer->Release();
}

// A snapshot for one request: the shared pointer in it keeps the generic interface alive until the
// request ends, even if Open puts another in its place meanwhile. When there is no generic
// interface of the driver's class, api and handle keep the values Driver starts with.
TUSBAudioInterface::Driver TUSBAudioInterface::GetDriver() const
{
    Driver driver;
    driver.generic = std::dynamic_pointer_cast<TUsbInterface>(GetGenericInterface());
    if (driver.generic)
    {
        driver.api = driver.generic->GetApi();
        driver.handle = driver.generic->GetHandle();
    }
    return driver;
}

// Goes through the generic interface when there is one, since that object keeps state about
// refusals, which ForgetSaidRefusals resets. The free function is the fallback.
DeviceStatus TUSBAudioInterface::Convert(const Driver& driver, uint32_t code)
{
    return driver.generic ? driver.generic->ToDeviceStatus(code) : DriverCodeToDeviceStatus(code);
}

// Returns a copy of the pointer, so the caller can use the mixer after the mutex is released, even
// while Close runs on another thread.
std::shared_ptr<DspMixer> TUSBAudioInterface::GetMixer() const
{
    std::lock_guard<std::mutex> lock(m_mixerMutex);
    return m_mixer;
}

DeviceStatus TUSBAudioInterface::Open(const InterfaceContext& context)
{
    // The previous mixer and handle go first: nothing is sent on a handle once it is closed,
    // and opening the device again closes the handle still held.
    Close();
    auto generic = std::make_shared<TUsbInterface>(m_record, context);
    SetGenericInterface(generic);
    const DeviceStatus status = generic->Open();

    // Created even when opening failed. Such a mixer has no handle: its gain writes are noted as
    // failed and its levels read as silent, unlike the -1 that the level getters give when there
    // is no mixer at all.
    auto mixer = std::make_shared<DspMixer>(context.driverApi);
    const TUsbAudioHandle handle = generic->GetHandle();
    // The result is dropped on purpose of the returned status, which speaks for the generic
    // interface alone: a unit whose mixer cannot be set up still opens.
    if (handle != 0)
        mixer->SetUp(handle);
    {
        // Published only after SetUp, so no other thread reaches the mixer while its counts and
        // level block are being built.
        std::lock_guard<std::mutex> lock(m_mixerMutex);
        m_mixer = std::move(mixer);
    }
    return status;
}

void TUSBAudioInterface::Close()
{
    ReleaseMixer();
    if (const auto generic = GetGenericInterface())
        generic->Close();
}

// Opens the existing generic interface again instead of making a new one as Open does; without one
// of the driver's class the answer is InvalidDevice.
DeviceStatus TUSBAudioInterface::Reopen()
{
    const auto generic = std::dynamic_pointer_cast<TUsbInterface>(GetGenericInterface());
    return generic ? generic->Open() : DeviceStatus::InvalidDevice;
}

// ---------------------------------------------------------------------------------------
// Requests

template <typename Entry, typename... Args>
DeviceStatus TUSBAudioInterface::Transfer(DeviceStatus (*check)(DeviceStatus, uint32_t&, uint16_t), uint16_t length,
                                          uint32_t& transferred, uint32_t timeoutMs, Entry entry, Args... args)
{
    const Driver driver = GetDriver();
    transferred = 0;
    // Even with no driver the answer goes through check, so that a write is still noted as failed.
    if (driver.api == nullptr)
        return check(DeviceStatus::NotSupported, transferred, length);
    const uint32_t code = driver.api->Call(entry, driver.handle, args..., &transferred, timeoutMs);
    // A handle the driver no longer knows (it was reset or restarted, the unit kept): the next
    // request goes on a handle taken again. A unit away or disconnected is told by its unplug,
    // not reopened at every request; an interface closed on purpose (handle 0) stays closed.
    if (code == TSTATUS_INVALID_HANDLE && driver.handle != 0)
        driver.generic->Reopen(driver.handle);
    // A write on a unit going away, or on its handle that could not be taken again.
    if (check == &Sent &&
        (IsUnitGoingCode(code) || (code == TSTATUS_INVALID_HANDLE && driver.generic && driver.generic->LostOnReopen())))
        WriteOutcome::NoteUnitGone();
    return check(Convert(driver, code), transferred, length);
}

DeviceStatus TUSBAudioInterface::TypedRequestIn(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                                uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                                uint8_t request, uint8_t type)
{
    // The entity goes in the high byte and the interface in the low one: entity 10 on interface 1
    // gives 0x0A01.
    const uint16_t wIndex = static_cast<uint16_t>((entity << 8) | iface);
    // Type 2 is passed to the driver as 0 and other types as 1. The casts fix the argument types,
    // which the template deduces and hands on as they are.
    return Transfer(FullReply, length, transferred, timeoutMs, &TUsbAudioApiFunctions::ClassVendorRequestIn, uint8_t{1},
                    static_cast<uint8_t>(type != 2 ? 1 : 0), request, wIndex, wValue, static_cast<uint32_t>(length),
                    static_cast<void*>(data));
}

DeviceStatus TUSBAudioInterface::TypedRequestOut(uint8_t iface, uint8_t entity, uint16_t wValue, uint16_t length,
                                                 uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                                 uint8_t request, uint8_t type)
{
    // Packed as in TypedRequestIn. The difference lies in Sent, which notes the outcome and takes
    // a partly sent value as a failure.
    const uint16_t wIndex = static_cast<uint16_t>((entity << 8) | iface);
    return Transfer(Sent, length, transferred, timeoutMs, &TUsbAudioApiFunctions::ClassVendorRequestOut, uint8_t{1},
                    static_cast<uint8_t>(type != 2 ? 1 : 0), request, wIndex, wValue, static_cast<uint32_t>(length),
                    static_cast<const void*>(data));
}

DeviceStatus TUSBAudioInterface::ControlRequestOut(uint8_t /*iface*/, uint8_t entity, uint8_t request, uint8_t selector,
                                                   uint8_t channel, uint16_t length, uint8_t* data,
                                                   uint32_t& transferred, uint32_t timeoutMs, uint8_t /*type*/)
{
    // Entity, request, selector and channel go to the driver as separate values, so no index word
    // is packed here, and the interface and type arguments have no effect.
    return Transfer(Sent, length, transferred, timeoutMs, &TUsbAudioApiFunctions::AudioControlRequestSet, entity,
                    request, selector, channel, static_cast<const void*>(data), static_cast<uint32_t>(length));
}

DeviceStatus TUSBAudioInterface::ControlRequestIn(uint8_t /*iface*/, uint8_t entity, uint8_t request, uint8_t selector,
                                                  uint8_t channel, uint16_t length, uint8_t* data,
                                                  uint32_t& transferred, uint32_t timeoutMs, uint8_t /*type*/)
{
    // Takes the same arguments as ControlRequestOut, but a reply shorter than length is an error,
    // since the rest of data would still hold what was there before.
    return Transfer(FullReply, length, transferred, timeoutMs, &TUsbAudioApiFunctions::AudioControlRequestGet, entity,
                    request, selector, channel, static_cast<void*>(data), static_cast<uint32_t>(length));
}

// ---------------------------------------------------------------------------------------
// Clock sources and sample rates

DeviceStatus TUSBAudioInterface::GetClockSources(uint8_t /*iface*/, uint8_t /*entity*/,
                                                 std::vector<std::string>& clocks)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    std::vector<TUsbAudioClockSource> records(TUSBAUDIO_MAX_CLOCK_SOURCES);
    uint32_t count = 0;
    const uint32_t code = driver.api->Call(&TUsbAudioApiFunctions::GetSupportedClockSources, driver.handle,
                                           TUSBAUDIO_MAX_CLOCK_SOURCES, records.data(), &count);
    const DeviceStatus status = Convert(driver, code);
    if (status != DeviceStatus::Success)
        return status;

    // The driver's count is held to the size of the array it was given, so that resize never adds
    // records the driver did not fill.
    records.resize(std::min<uint32_t>(count, TUSBAUDIO_MAX_CLOCK_SOURCES));
    // Sorting by pin gives the list its order, which SetCurrentClockSource relies on for its
    // index. Being stable, it leaves records with equal pins in the driver's order.
    std::stable_sort(records.begin(), records.end(), [](const TUsbAudioClockSource& a, const TUsbAudioClockSource& b) {
        return a.clockSelectorPinNumber < b.clockSelectorPinNumber;
    });

    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    for (const TUsbAudioClockSource& record : records)
    {
        std::string name = Utf16ToUtf8(record.clockNameString, TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN);
        // Only the first occurrence is removed. A valid clock named "TARVEL Internal" at 48000 is
        // listed as "Internal (48000)", and the same clock without a valid signal as "Internal
        // (Invalid)".
        if (const size_t at = name.find(kMakerPrefix); at != std::string::npos)
            name.erase(at, std::char_traits<char>::length(kMakerPrefix));
        // Ids are collected for invalid clocks too, so that position i means the same clock in
        // both lists.
        ids.push_back(record.clockSourceId);
        if (record.clockIsValid != 0)
            names.push_back(name + " (" + std::to_string(record.sampleRate) + ")");
        else
            names.push_back(name + " (Invalid)");
    }
    {
        // Stored only after a successful read: a failed one returns earlier and leaves the
        // previous ids and the caller's list alone.
        std::lock_guard<std::mutex> lock(m_clockMutex);
        m_clockSourceIds = std::move(ids);
    }
    clocks = std::move(names);
    return DeviceStatus::Success;
}

DeviceStatus TUSBAudioInterface::GetCurrentClockSource(uint8_t /*iface*/, uint8_t /*entity*/, uint8_t& index,
                                                       uint32_t /*timeoutMs*/)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    TUsbAudioClockSource record{};
    const DeviceStatus status =
        Convert(driver, driver.api->Call(&TUsbAudioApiFunctions::GetCurrentClockSource, driver.handle, &record));
    if (status != DeviceStatus::Success)
        return status;
    // Pins count from 1 and the index from 0, so pin 3 gives index 2. Pin 0 has to be refused, as
    // the subtraction would wrap to 255. The index matches a position in GetClockSources' list as
    // long as the pins run from 1 without gaps.
    if (record.clockSelectorPinNumber == 0)
        return DeviceStatus::BadDeviceResponse;
    index = static_cast<uint8_t>(record.clockSelectorPinNumber - 1);
    return status;
}

DeviceStatus TUSBAudioInterface::SetCurrentClockSource(uint8_t iface, uint8_t entity, uint8_t index,
                                                       uint32_t /*timeoutMs*/)
{
    bool known = false;
    {
        // Locked only for the look: GetClockSources takes the same mutex to store its ids, so
        // calling it with the lock held would deadlock.
        std::lock_guard<std::mutex> lock(m_clockMutex);
        known = !m_clockSourceIds.empty();
    }
    if (!known)
    {
        std::vector<std::string> scratch;
        // Called for the ids it stores; the names are thrown away. If it fails, the ids stay empty
        // and the range test below refuses the index.
        GetClockSources(iface, entity, scratch);
    }
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        // With ids 5 and 7 stored, index 1 selects id 7 and index 2 is refused. The refusal is
        // noted as a failed write although nothing was sent.
        if (index >= m_clockSourceIds.size())
            return Noted(DeviceStatus::GenericFailure);
        id = m_clockSourceIds[index];
    }
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return Noted(DeviceStatus::NotSupported);
    const uint32_t code = driver.api->Call(&TUsbAudioApiFunctions::SetCurrentClockSource, driver.handle, id);
    return Noted(NotedGoing(code, Convert(driver, code)));
}

DeviceStatus TUSBAudioInterface::GetSupportedSampleRates(uint8_t /*iface*/, uint8_t /*entity*/,
                                                         std::vector<uint32_t>& rates)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    rates.assign(TUSBAUDIO_MAX_SAMPLE_RATES, 0);
    uint32_t count = 0;
    const uint32_t code = driver.api->Call(&TUsbAudioApiFunctions::GetSupportedSampleRates, driver.handle,
                                           TUSBAUDIO_MAX_SAMPLE_RATES, rates.data(), &count);
    // Runs before the status is looked at, so once a driver is there rates is replaced on failure
    // too, and a count left at 0 empties it.
    rates.resize(std::min<uint32_t>(count, TUSBAUDIO_MAX_SAMPLE_RATES));
    return Convert(driver, code);
}

DeviceStatus TUSBAudioInterface::GetCurrentSampleRate(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& rate,
                                                      uint32_t /*timeoutMs*/)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    // The rate comes from the record of the current clock source, and the caller's value is left
    // alone unless the read succeeds.
    TUsbAudioClockSource record{};
    const DeviceStatus status =
        Convert(driver, driver.api->Call(&TUsbAudioApiFunctions::GetCurrentClockSource, driver.handle, &record));
    if (status == DeviceStatus::Success)
        rate = record.sampleRate;
    else if (status == DeviceStatus::InvalidDevice)
        driver.generic->Reopen(driver.handle); // the driver may have renumbered the unit
    return status;
}

DeviceStatus TUSBAudioInterface::SetSampleRate(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t rate,
                                               uint32_t /*timeoutMs*/)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return Noted(DeviceStatus::NotSupported);
    const uint32_t code = driver.api->Call(&TUsbAudioApiFunctions::SetSampleRate, driver.handle, rate);
    // NotedGoing sees the raw driver code, because the converted status no longer says which code
    // it came from.
    return Noted(NotedGoing(code, Convert(driver, code)));
}

DeviceStatus TUSBAudioInterface::GetCurrentStreamFormat(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t direction,
                                                        uint32_t& formatId)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    TUsbAudioStreamFormat format{};
    const DeviceStatus status = Convert(
        driver, driver.api->Call(&TUsbAudioApiFunctions::GetCurrentStreamFormat, driver.handle, direction, &format));
    if (status == DeviceStatus::Success)
        formatId = format.formatId;
    return status;
}

DeviceStatus TUSBAudioInterface::SetCurrentStreamFormat(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t direction,
                                                        uint32_t formatId)
{
    // The direction selects a flag bit above the 16-bit format id.
    if (direction > 15)
        return Noted(DeviceStatus::InvalidParameter);
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return Noted(DeviceStatus::NotSupported);
    // Format 3 in direction 1 becomes 3 + 131072 = 131075. The direction is also passed as an
    // argument of its own.
    const uint32_t value = formatId | (1u << (16 + direction));
    return Noted(Convert(
        driver, driver.api->Call(&TUsbAudioApiFunctions::SetCurrentStreamFormat, driver.handle, direction, value)));
}

DeviceStatus TUSBAudioInterface::GetStreamFormatSelectionMode(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& mode)
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    // Cleared first, so that a call that fails without writing leaves 0 and not the caller's old
    // value. With no driver at all, mode is not touched.
    mode = 0;
    return Convert(driver,
                   driver.api->Call(&TUsbAudioApiFunctions::GetStreamFormatSelectionMode, driver.handle, &mode));
}

// ---------------------------------------------------------------------------------------
// ASIO settings (first ASIO instance of the driver; no device handle)

DeviceStatus TUSBAudioInterface::ReadAsioInfo(const Driver& driver, TUsbAudioAsioInstanceInfo& info)
{
    // info is left as it was in this case, so callers look at it only after Success.
    if (driver.api == nullptr)
        return DeviceStatus::NotSupported;
    info = TUsbAudioAsioInstanceInfo{};
    const DeviceStatus status =
        Convert(driver, driver.api->Call(&TUsbAudioApiFunctions::GetASIOInstanceInfo, 0u, &info));
    // Callers index bufferSizes with this count, so it is held to the array's size here, once for
    // all of them.
    info.bufferSizeCount = std::min<uint32_t>(info.bufferSizeCount, TUSBAUDIO_MAX_ASIO_BUFFER_SIZES);
    return status;
}

DeviceStatus TUSBAudioInterface::GetAsioMinBufferSize(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& size)
{
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(GetDriver(), info);
    // The first entry is taken as the smallest and, in GetAsioMaxBufferSize, the last as the
    // largest, which holds while the driver lists sizes in rising order.
    if (status == DeviceStatus::Success)
        size = info.bufferSizes[0];
    return status;
}

DeviceStatus TUSBAudioInterface::GetAsioMaxBufferSize(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& size)
{
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(GetDriver(), info);
    // The empty list is tested first, because a count of 0 would make the unsigned index wrap.
    if (status == DeviceStatus::Success)
        size = info.bufferSizeCount == 0 ? 0 : info.bufferSizes[info.bufferSizeCount - 1];
    return status;
}

DeviceStatus TUSBAudioInterface::GetUnitHold(uint32_t& hold)
{
    const Driver driver = GetDriver();
    // Hold functions are optional, so the pointer is tested before use. The flag remembers an
    // earlier TSTATUS_NOT_SUPPORTED and spares the driver further calls.
    if (driver.api == nullptr || driver.api->HoldFunctions().unitHold == nullptr || m_holdUnsupported)
        return DeviceStatus::NotSupported;
    uint32_t code = driver.api->HoldFunctions().unitHold(driver.handle, &hold);
    // A driver that shares its units (the simulated one) answers so: an answer, not a failure.
    if (code == TSTATUS_NOT_SUPPORTED)
    {
        m_holdUnsupported = true;
        return DeviceStatus::NotSupported;
    }
    // The kernel's driver has the unit, but the card it was given lacks a stream: the hold
    // stands, and the driver's words go with it.
    std::string note;
    if (code == kCardLacksAStream)
    {
        // The text is fetched before code is set to 0, which makes Convert report success. With
        // other codes note stays empty, and storing it below clears an older note.
        note = driver.api->StatusCodeString(code);
        code = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_holdChangeMutex);
        m_holdNote = std::move(note);
    }
    const DeviceStatus status = Convert(driver, code);
    // The unit changed hands (a reset gave it back to the kernel's driver, say): what is
    // refused now is logged again, once.
    if (status == DeviceStatus::Success && m_lastHold.exchange(hold) != hold && driver.generic)
        driver.generic->ForgetSaidRefusals();
    return status;
}

DeviceStatus TUSBAudioInterface::TakeUnitControl()
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr || driver.api->HoldFunctions().takeControl == nullptr)
        return DeviceStatus::NotSupported;
    const uint32_t code = driver.api->HoldFunctions().takeControl(driver.handle);
    // Keeps the driver's words for a refusal, which UnitHoldChangeText returns later; the
    // DeviceStatus alone would lose them.
    NoteHoldChange(driver, code);
    const DeviceStatus status = Convert(driver, code);
    // Done whether or not control was taken, after Convert has dealt with this call's own code.
    if (driver.generic)
        driver.generic->ForgetSaidRefusals();
    return status;
}

// Needs a driver whose api is set, which both callers test first. Code 0 stores an empty text, so
// a success wipes the words of an earlier refusal.
void TUSBAudioInterface::NoteHoldChange(const Driver& driver, uint32_t code)
{
    std::string text = code != 0 ? driver.api->StatusCodeString(code) : std::string();
    std::lock_guard<std::mutex> lock(m_holdChangeMutex);
    m_holdChangeText = std::move(text);
}

// Returns a copy made under the mutex, since another hold change may replace the text at the same
// time.
std::string TUSBAudioInterface::UnitHoldChangeText() const
{
    std::lock_guard<std::mutex> lock(m_holdChangeMutex);
    return m_holdChangeText;
}

// Tells of the hold as GetUnitHold last read it, whereas UnitHoldChangeText tells of the last
// attempt to change it.
std::string TUSBAudioInterface::UnitHoldNote() const
{
    std::lock_guard<std::mutex> lock(m_holdChangeMutex);
    return m_holdNote;
}

DeviceStatus TUSBAudioInterface::GiveUnitAudioBack()
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr || driver.api->HoldFunctions().giveAudioBack == nullptr)
        return DeviceStatus::NotSupported;
    const uint32_t code = driver.api->HoldFunctions().giveAudioBack(driver.handle);
    // Shares its text with TakeUnitControl, so the later of the two calls decides what
    // UnitHoldChangeText returns.
    NoteHoldChange(driver, code);
    const DeviceStatus status = Convert(driver, code);
    if (driver.generic)
        driver.generic->ForgetSaidRefusals();
    return status;
}

DeviceStatus TUSBAudioInterface::GetAsioBufferSize(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& size,
                                                   uint32_t /*timeoutMs*/)
{
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(GetDriver(), info);
    if (status == DeviceStatus::Success)
        size = info.preferredBufferSize;
    return status;
}

DeviceStatus TUSBAudioInterface::SetAsioBufferSize(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t size)
{
    const Driver driver = GetDriver();
    TUsbAudioAsioInstanceInfo info;
    // The driver takes size and flags in one call, so the record is read first and its flags go
    // back unchanged; otherwise a new size could switch safe mode. Success also proves that
    // driver.api is set.
    const DeviceStatus status = ReadAsioInfo(driver, info);
    if (status != DeviceStatus::Success)
        return Noted(status);
    return Noted(Convert(driver, driver.api->Call(&TUsbAudioApiFunctions::SetASIOBufferPreferredSize, 0u,
                                                  info.bufferSizeValue, size, info.flags)));
}

DeviceStatus TUSBAudioInterface::GetAsioSafeMode(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t& on,
                                                 uint32_t /*timeoutMs*/)
{
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(GetDriver(), info);
    if (status == DeviceStatus::Success)
        on = info.flags == TUSBAUDIO_ASIO_SAFE_MODE ? 1 : 0;
    return status;
}

// One read of the driver's ASIO record gives both values.
AudioInterface::AsioValues TUSBAudioInterface::GetAsioValues(uint8_t /*iface*/, uint32_t /*timeoutMs*/)
{
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(GetDriver(), info);
    AsioValues values;
    // Both statuses come from the one read, so the two values are valid or missing together; on
    // failure they keep the defaults of AsioValues.
    values.bufferSizeStatus = status;
    values.safeModeStatus = status;
    if (status == DeviceStatus::Success)
    {
        values.bufferSize = info.preferredBufferSize;
        values.safeMode = info.flags == TUSBAUDIO_ASIO_SAFE_MODE ? 1 : 0;
    }
    return values;
}

DeviceStatus TUSBAudioInterface::SetAsioSafeMode(uint8_t /*iface*/, uint8_t /*entity*/, uint32_t on)
{
    const Driver driver = GetDriver();
    TUsbAudioAsioInstanceInfo info;
    const DeviceStatus status = ReadAsioInfo(driver, info);
    if (status != DeviceStatus::Success)
        return Noted(status);
    // A refused write is the answer, whatever the driver reads afterwards.
    const DeviceStatus written =
        Convert(driver, driver.api->Call(&TUsbAudioApiFunctions::SetASIOBufferPreferredSize, 0u, info.bufferSizeValue,
                                         info.preferredBufferSize, on != 0 ? TUSBAUDIO_ASIO_SAFE_MODE : 0u));
    if (written != DeviceStatus::Success)
        return Noted(written);
    // The record is read again after the write, and the status of that read is what is returned
    // and noted.
    return Noted(ReadAsioInfo(driver, info));
}

// ---------------------------------------------------------------------------------------
// Notifications: one pending driver notification per poll tick

void TUSBAudioInterface::OnPollTickEnd()
{
    const Driver driver = GetDriver();
    if (driver.api == nullptr)
        return;
    // At most one notification is read per tick, so several waiting ones reach the listeners over
    // as many ticks.
    uint32_t kind = 0;
    uint8_t buffer[TUSBAUDIO_NOTIFICATION_BUFFER_SIZE] = {};
    uint32_t count = 0;
    const uint32_t code = driver.api->Call(&TUsbAudioApiFunctions::ReadDeviceNotification, driver.handle, &kind,
                                           static_cast<void*>(buffer), TUSBAUDIO_NOTIFICATION_BUFFER_SIZE, &count);
    // A failed read or a payload shorter than its kind needs carries no notification.
    if (code != 0)
        return;
    uint8_t entity = 0;
    uint8_t channel = 0;
    uint16_t control = 0;
    int32_t value = 0;
    // Volume needs 4 bytes: entity, channel and a 16-bit value, low byte first. The cast to
    // int16_t keeps the sign, so bytes 00 FF give -256.
    if (kind == TUSBAUDIO_NOTIFY_VOLUME_CHANGE && count >= 4)
    {
        entity = buffer[0];
        channel = buffer[1];
        control = 0x0202;
        value = static_cast<int16_t>(buffer[2] | (buffer[3] << 8));
    }
    else if (kind == TUSBAUDIO_NOTIFY_MUTE_CHANGE && count >= 3)
    {
        entity = buffer[0];
        channel = buffer[1];
        control = 0x0101;
        value = buffer[2];
    }
    else
    {
        return;
    }
    // Listeners tell the two kinds apart by control, 0x0202 for volume and 0x0101 for mute; the
    // interface number is passed as 0.
    ForEachListener([&](Listener& listener) { listener.OnControlValueChanged(0, entity, control, channel, value); });
}

// ---------------------------------------------------------------------------------------
// Software mixer

void TUSBAudioInterface::SetCrosspointGain(uint32_t source, uint32_t destination, double gain)
{
    if (const auto mixer = GetMixer())
        mixer->SetCrosspointGain(source, destination, gain);
}

double TUSBAudioInterface::GetCrosspointGain(uint32_t source, uint32_t destination)
{
    const auto mixer = GetMixer();
    // -1.0 means that there is no mixer object. A mixer that cannot read the crosspoint answers
    // 0.0 instead.
    return mixer ? mixer->GetCrosspointGain(source, destination) : -1.0;
}

void TUSBAudioInterface::SetDestinationGain(uint32_t channel, double gain)
{
    if (const auto mixer = GetMixer())
        mixer->SetDestinationGain(channel, gain);
}

int16_t TUSBAudioInterface::GetDestinationLevel(uint32_t channel)
{
    const auto mixer = GetMixer();
    // -1 stands for no mixer here, while a mixer that is off answers with kSilentLevel, so the two
    // cases can be told apart.
    return mixer ? mixer->GetDestinationLevel(channel) : -1;
}

int16_t TUSBAudioInterface::GetSourceLevel(uint32_t channel)
{
    const auto mixer = GetMixer();
    return mixer ? mixer->GetSourceLevel(channel) : -1;
}

// The level getters read only what this call last fetched, so it has to run regularly for meters
// to move.
void TUSBAudioInterface::RefreshLevels()
{
    if (const auto mixer = GetMixer())
        mixer->RefreshLevels();
}

} // namespace Tarvel::USB
