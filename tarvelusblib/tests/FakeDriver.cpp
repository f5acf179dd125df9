/*
 * Plain C functions fill the driver's function table and answer from the public fields of the one
 * live FakeDriver, reached through g_fake. A test scripts those fields, runs code against the
 * table and then reads back what was recorded. Control and vendor requests go through HandleIn or
 * HandleOut, which append a FakeRequest; the other entries log to fields of their own or just
 * answer. Entries that touch the instance hold its mutex while they do, except while an inHandler
 * runs.
 */
#include "FakeDriver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{

// Set by the constructor and cleared by the destructor. Fake() dereferences it unchecked, so
// entries that use the instance may be called only in between.
FakeDriver* g_fake = nullptr;

FakeDriver& Fake()
{
    return *g_fake;
}

// Reads four bytes, lowest first, whatever the host's byte order: 2A 01 00 00 gives 0x12A, or 298.
// The caller makes sure that offset + 4 bytes exist.
uint32_t Word(const uint8_t* block, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(block[offset + i]) << (8 * i);
    return value;
}

uint32_t ApiVersion()
{
    // Major number in the high half, minor in the low: 0x00050008. CheckApiVersion accepts exactly
    // this pair, so the two change together.
    return (5u << 16) | 8u;
}

TUsbAudioStatus CheckApiVersion(uint32_t major, uint32_t minor)
{
    return (major == 5 && minor == 8) ? 0 : TSTATUS_VERSION_MISMATCH;
}

TUsbAudioStatus OpenDeviceByIndex(uint32_t, TUsbAudioHandle* handle)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    // Counted before the scripted code is looked at, so failed attempts count too. On failure the
    // caller's handle is left untouched.
    ++Fake().openCalls;
    if (Fake().openCode != 0)
        return Fake().openCode;
    *handle = Fake().handle;
    return 0;
}

TUsbAudioStatus CloseDevice(TUsbAudioHandle handle)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    // Keeps one entry per call, so closing a handle twice shows up as two entries.
    Fake().closedHandles.push_back(handle);
    return 0;
}

TUsbAudioStatus GetDeviceProperties(TUsbAudioHandle, TUsbAudioDeviceProperties* properties)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    *properties = Fake().properties;
    return 0;
}

uint32_t HandleIn(FakeRequest request, void* buffer, uint32_t length, uint32_t* transferred)
{
    FakeDriver::InHandler handler;
    std::vector<uint8_t> reply;
    {
        // The lock covers only the recording and the copying of the script. The handler runs after
        // it is released, because std::mutex is not recursive and a handler that calls Requests()
        // or CountRequests() would otherwise block itself.
        std::lock_guard<std::mutex> lock(Fake().mutex);
        Fake().requests.push_back(request);
        handler = Fake().inHandler;
        reply = Fake().inReply;
    }
    // Starts at zero, so a handler that leaves its last argument alone reports nothing
    // transferred.
    uint32_t count = 0;
    uint32_t code = 0;
    if (handler)
    {
        code = handler(request, static_cast<uint8_t*>(buffer), length, count);
    }
    else
    {
        std::memcpy(buffer, reply.data(), std::min<size_t>(reply.size(), length));
        // Reports the size of the whole reply, not of the part copied: 10 scripted bytes read into
        // a 4-byte buffer copy 4 and report 10.
        count = static_cast<uint32_t>(reply.size());
    }
    *transferred = count;
    return code;
}

uint32_t HandleOut(FakeRequest request, const void* data, uint32_t length, uint32_t* transferred)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copies the payload, since the caller's buffer need not outlive the call. The request is
    // recorded and the full length reported even when outCode makes the call fail.
    request.data.assign(bytes, bytes + length);
    Fake().requests.push_back(request);
    *transferred = length;
    return Fake().outCode;
}

// Leaves recipient, classFlag, wIndex and wValue at zero; VendorRequest in turn leaves entity,
// selector and channel at zero.
FakeRequest ControlRequest(const char* function, TUsbAudioHandle handle, uint8_t entity, uint8_t request,
                           uint8_t selector, uint8_t channel, uint32_t length)
{
    FakeRequest r;
    r.function = function;
    r.handle = handle;
    r.entity = entity;
    r.request = request;
    r.selector = selector;
    r.channel = channel;
    r.length = length;
    return r;
}

// wIndex comes before wValue here and in both vendor entries. They have the same type, so swapping
// them would still compile.
FakeRequest VendorRequest(const char* function, TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest,
                          uint8_t request, uint16_t wIndex, uint16_t wValue, uint32_t length)
{
    FakeRequest r;
    r.function = function;
    r.handle = handle;
    r.recipient = recipient;
    r.classFlag = classRequest;
    r.request = request;
    r.wIndex = wIndex;
    r.wValue = wValue;
    r.length = length;
    return r;
}

TUsbAudioStatus AudioControlRequestGet(TUsbAudioHandle handle, uint8_t entity, uint8_t request, uint8_t selector,
                                       uint8_t channel, void* buffer, uint32_t size, uint32_t* transferred, uint32_t)
{
    return HandleIn(ControlRequest("Get", handle, entity, request, selector, channel, size), buffer, size, transferred);
}

TUsbAudioStatus AudioControlRequestSet(TUsbAudioHandle handle, uint8_t entity, uint8_t request, uint8_t selector,
                                       uint8_t channel, const void* data, uint32_t length, uint32_t* transferred,
                                       uint32_t)
{
    return HandleOut(ControlRequest("Set", handle, entity, request, selector, channel, length), data, length,
                     transferred);
}

TUsbAudioStatus ClassVendorRequestIn(TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest, uint8_t request,
                                     uint16_t wIndex, uint16_t wValue, uint32_t length, void* buffer,
                                     uint32_t* transferred, uint32_t)
{
    return HandleIn(VendorRequest("In", handle, recipient, classRequest, request, wIndex, wValue, length), buffer,
                    length, transferred);
}

TUsbAudioStatus ClassVendorRequestOut(TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest, uint8_t request,
                                      uint16_t wIndex, uint16_t wValue, uint32_t length, const void* data,
                                      uint32_t* transferred, uint32_t)
{
    return HandleOut(VendorRequest("Out", handle, recipient, classRequest, request, wIndex, wValue, length), data,
                     length, transferred);
}

TUsbAudioStatus GetSupportedClockSources(TUsbAudioHandle, uint32_t capacity, TUsbAudioClockSource* records,
                                         uint32_t* count)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto& clocks = Fake().clocks;
    // Writes no more records than fit but reports the total: 3 clocks with room for 2 write 2 and
    // report 3. A non-zero clockCountOverride replaces the reported number only, not what is
    // copied.
    const size_t written = std::min<size_t>(clocks.size(), capacity);
    std::copy_n(clocks.begin(), written, records);
    *count = Fake().clockCountOverride != 0 ? Fake().clockCountOverride : static_cast<uint32_t>(clocks.size());
    return 0;
}

TUsbAudioStatus GetCurrentClockSource(TUsbAudioHandle handle, TUsbAudioClockSource* record)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    // Zero is refused ahead of the scripted code, so this entry reveals a call made without an
    // open device even when nothing is scripted to fail.
    if (handle == 0)
        return TSTATUS_INVALID_HANDLE;
    if (Fake().currentClockCode != 0)
        return Fake().currentClockCode;
    *record = Fake().currentClock;
    return 0;
}

TUsbAudioStatus SetCurrentClockSource(TUsbAudioHandle, uint32_t id)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    Fake().selectedClockIds.push_back(id);
    return 0;
}

TUsbAudioStatus GetSupportedSampleRates(TUsbAudioHandle, uint32_t capacity, uint32_t* rates, uint32_t* count)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto& list = Fake().sampleRates;
    // Cut to capacity in the same way as the clocks, with the full list size reported.
    std::copy_n(list.begin(), std::min<size_t>(list.size(), capacity), rates);
    *count = static_cast<uint32_t>(list.size());
    return 0;
}

TUsbAudioStatus SetCurrentStreamFormat(TUsbAudioHandle, uint32_t, uint32_t value)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    Fake().streamFormatValue = value;
    return 0;
}

TUsbAudioStatus GetASIOInstanceInfo(uint32_t, TUsbAudioAsioInstanceInfo* info)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    *info = Fake().asio;
    return 0;
}

TUsbAudioStatus SetASIOBufferPreferredSize(uint32_t, uint32_t value, uint32_t size, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    // All three arguments are logged, but only size and flags go back into asio, so the next
    // GetASIOInstanceInfo shows the new setting.
    Fake().asioSets.push_back({value, size, flags});
    Fake().asio.preferredBufferSize = size;
    Fake().asio.flags = flags;
    return 0;
}

// The block carries 77 in bytes 0 to 3 and the property id in bytes 4 to 7, and the answer is
// written from byte 8 on. Id 42 answers with dspVersion, 301 goes to levelFiller, and any other id
// is looked up in dspReplies.
TUsbAudioStatus GetDspProperty(TUsbAudioHandle, void* block, uint32_t size)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    auto* bytes = static_cast<uint8_t*>(block);
    if (size < 8 || Word(bytes, 0) != 77)
        return TSTATUS_UNSUCCESSFUL;
    const uint32_t id = Word(bytes, 4);
    if (id == 42)
    {
        const uint32_t version = Fake().dspVersion;
        for (size_t i = 0; i < 4; ++i)
            bytes[8 + i] = static_cast<uint8_t>(version >> (8 * i));
        return 0;
    }
    if (id == 301)
    {
        // The filler gets the whole block, request bytes included, so it can see what was asked.
        // It must leave the vector at least size bytes long, as that many are copied back. It runs
        // with the mutex held and so must not call Requests() or the other locking methods.
        std::vector<uint8_t> copy(bytes, bytes + size);
        if (Fake().levelFiller)
            Fake().levelFiller(copy);
        std::memcpy(bytes, copy.data(), size);
        return 0;
    }
    const auto found = Fake().dspReplies.find(id);
    if (found == Fake().dspReplies.end())
        return TSTATUS_UNSUCCESSFUL;
    // Bytes past the reply keep what the caller put there: a 4-byte reply in a 20-byte block
    // changes only bytes 8 to 11.
    std::memcpy(bytes + 8, found->second.data(), std::min<size_t>(found->second.size(), size - 8));
    return 0;
}

TUsbAudioStatus SetDspProperty(TUsbAudioHandle, const void* block, uint32_t size)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto* bytes = static_cast<const uint8_t*>(block);
    // Stores the block whole, so a test finds the first two words in front of the value.
    Fake().dspWrites.emplace_back(bytes, bytes + size);
    return 0;
}

TUsbAudioStatus ReadDeviceNotification(TUsbAudioHandle, uint32_t* kind, void* buffer, uint32_t size, uint32_t* count)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    // Counts reads of an empty queue too, which lets a test see that polling goes on.
    ++Fake().notificationReads;
    if (Fake().notifications.empty())
        return TSTATUS_UNSUCCESSFUL;
    const FakeNotification n = Fake().notifications.front();
    Fake().notifications.pop_front();
    *kind = n.kind;
    // The copy is limited by the payload and the buffer, while the count comes from reportedCount,
    // so a test can script a length that differs from the bytes delivered.
    std::memcpy(buffer, n.payload.data(), std::min<size_t>(n.payload.size(), size));
    *count = n.reportedCount;
    return n.code;
}

TUsbAudioStatus GetUsbConfigDescriptor(TUsbAudioHandle, void* buffer, uint32_t size, uint32_t* count)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto& bytes = Fake().configBytes;
    // With 100 scripted bytes, a 9-byte buffer and configShortBy at 2, 9 bytes are copied and 7
    // reported. The inner minimum keeps the subtraction from going below zero.
    const size_t n = std::min<size_t>(bytes.size(), size);
    std::memcpy(buffer, bytes.data(), n);
    *count = static_cast<uint32_t>(n) - std::min<uint32_t>(static_cast<uint32_t>(n), Fake().configShortBy);
    return 0;
}

const char* StatusCodeStringA(TUsbAudioStatus code)
{
    std::lock_guard<std::mutex> lock(Fake().mutex);
    const auto found = Fake().statusTexts.find(code);
    // The pointer refers to the string inside statusTexts, so it holds only until that entry is
    // changed or removed or the fake is destroyed.
    return found != Fake().statusTexts.end() ? found->second.c_str() : "TSTATUS_UNKNOWN";
}

} // namespace

FakeDriver::FakeDriver()
{
    // A throwing constructor means no destructor call, so a refused second instance leaves g_fake
    // pointing at the first.
    if (g_fake != nullptr)
        throw std::logic_error("one FakeDriver at a time");
    g_fake = this;
    // The same ids that DriverFixture puts in its device record.
    properties.usbVendorId = 0x1234;
    properties.usbProductId = 0x0004;
}

FakeDriver::~FakeDriver()
{
    g_fake = nullptr;
}

// Takes only function addresses, so the table can be built without an instance; one is needed when
// the entries are called.
Tarvel::USB::TUsbAudioApiFunctions FakeDriver::Table()
{
    Tarvel::USB::TUsbAudioApiFunctions t;
    t.GetApiVersion = &ApiVersion;
    t.CheckApiVersion = &CheckApiVersion;
    t.OpenDeviceByIndex = &OpenDeviceByIndex;
    t.CloseDevice = &CloseDevice;
    t.GetDeviceProperties = &GetDeviceProperties;
    t.AudioControlRequestGet = &AudioControlRequestGet;
    t.AudioControlRequestSet = &AudioControlRequestSet;
    t.ClassVendorRequestIn = &ClassVendorRequestIn;
    t.ClassVendorRequestOut = &ClassVendorRequestOut;
    t.GetSupportedClockSources = &GetSupportedClockSources;
    t.GetCurrentClockSource = &GetCurrentClockSource;
    t.SetCurrentClockSource = &SetCurrentClockSource;
    t.GetSupportedSampleRates = &GetSupportedSampleRates;
    t.SetCurrentStreamFormat = &SetCurrentStreamFormat;
    t.GetASIOInstanceInfo = &GetASIOInstanceInfo;
    t.SetASIOBufferPreferredSize = &SetASIOBufferPreferredSize;
    t.GetDspProperty = &GetDspProperty;
    t.SetDspProperty = &SetDspProperty;
    t.ReadDeviceNotification = &ReadDeviceNotification;
    t.GetUsbConfigDescriptor = &GetUsbConfigDescriptor;
    t.StatusCodeStringA = &StatusCodeStringA;
    return t;
}

std::vector<FakeRequest> FakeDriver::Requests()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy, so the caller can walk it while another thread adds requests.
    return requests;
}

size_t FakeDriver::CountRequests(const std::string& function)
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(
        std::count_if(requests.begin(), requests.end(), [&](const FakeRequest& r) { return r.function == function; }));
}

void FakeDriver::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    requests.clear();
}

TUsbAudioClockSource MakeClock(uint32_t id, uint32_t position, bool valid, uint32_t rate, const std::u16string& name)
{
    // Zero-initialised, so a short name is followed by zeros. A name longer than the limit is cut.
    TUsbAudioClockSource clock{};
    clock.clockSourceId = id;
    clock.clockSelectorPinNumber = position;
    clock.clockIsValid = valid ? 1 : 0;
    clock.sampleRate = rate;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN),
                clock.clockNameString);
    return clock;
}
