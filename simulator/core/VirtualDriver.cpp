#include "VirtualDriver.h"

#include "TextUtf16.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qcsim {

namespace {

thread_local bool t_flushing = false;

void CopyName(char* dest, size_t capacity, const std::string& text)
{
    std::snprintf(dest, capacity, "%s", text.c_str());
}

std::string StripPrefix(const std::string& call)
{
    static const std::string prefix = "TUSBAUDIO_";
    return call.compare(0, prefix.size(), prefix) == 0 ? call.substr(prefix.size()) : call;
}

constexpr uint32_t kMaxImageSize = 64u << 20;

}  // namespace

VirtualDriver::VirtualDriver(Scenario scenario)
{
    {
        std::lock_guard lock(m_mutex);
        BuildLocked(scenario);
    }
    m_timer = std::thread([this] { TimerLoop(); });
}

VirtualDriver::~VirtualDriver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ++m_world;
    }
    m_timerWake.notify_all();
    m_changed.notify_all();
    m_timer.join();
}

void VirtualDriver::Reset(Scenario scenario)
{
    {
        std::lock_guard lock(m_mutex);
        BuildLocked(scenario);
    }
    m_changed.notify_all();
    m_timerWake.notify_all();
}

void VirtualDriver::BuildLocked(const Scenario& scenario)
{
    ++m_world;
    m_scenario = scenario;
    m_devices.clear();
    m_enumeration.clear();
    m_handles.clear();
    m_faults.clear();
    m_log.clear();
    m_asioPreferred.reset();
    m_image.clear();
    m_imageLoaded = false;
    m_dfu = DfuProcedure {};
    m_undelivered -= m_events.size();
    m_events.clear();
    m_tasks.clear();
    m_epoch = Clock::now();
    for (const auto& config : scenario.devices) {
        auto device = std::make_shared<VirtualDevice>(config, scenario.vendorId);
        m_devices.push_back(device);
        if (config.plugged) {
            device->plugged = true;
            ++device->generation;
        }
    }
    // The driver has enumerated what was there when it loaded.
    EnumerateLocked();
}

double VirtualDriver::Seconds() const
{
    return std::chrono::duration<double>(Clock::now() - m_epoch).count();
}

uint64_t VirtualDriver::Micros() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_epoch).count());
}

bool VirtualDriver::Current(const DevicePtr& device, uint64_t generation) const
{
    return device && device->plugged && device->generation == generation;
}

std::string VirtualDriver::DevicePath(uint16_t vendorId, uint16_t productId, const std::string& serial)
{
    char ids[64];
    std::snprintf(ids, sizeof ids, "\\\\?\\USB#VID_%04X&PID_%04X#", vendorId, productId);
    return ids + serial + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

// ---- call scaffolding ----

uint32_t VirtualDriver::Run(const char* name, Call& call, const Resolver& resolve, const Body& body)
{
    call.lock = std::unique_lock(m_mutex);
    auto& e = call.record.entry;
    CopyName(e.call, sizeof e.call, name);
    e.time_us = Micros();

    uint32_t status = resolve(call);
    if (status == TSTATUS_SUCCESS && call.busyCheck && DfuBusyLocked(call.device))
        status = TSTATUS_DEVICE_BUSY;
    if (status == TSTATUS_SUCCESS)
        status = ApplyFaults(call, resolve);
    if (status == TSTATUS_SUCCESS)
        status = body(call);
    e.status = status;
    if (call.device)
        CopyName(e.serial, sizeof e.serial, call.device->Serial());

    // A unit that accepted its initialisation command restarts once the reply is out.
    if (call.device && call.device->Firmware().TakeInitCommand() && call.device->AwaitingInit()
        && call.device->plugged)
        RestartLocked(call.device);

    e.sequence = ++m_sequence;
    e.data_size = static_cast<uint32_t>(call.record.data.size());
    m_log.push_back(std::move(call.record));
    if (m_log.size() > kLogCapacity)
        m_log.pop_front();
    call.lock.unlock();
    FlushEvents();
    return status;
}

uint32_t VirtualDriver::ApplyFaults(Call& call, const Resolver& resolve)
{
    const std::string serial = call.device ? call.device->Serial() : std::string();
    FaultRule* rule = FindFault(serial, call.record.entry.call, call.record.entry.request);
    if (!rule)
        return TSTATUS_SUCCESS;
    const FaultRule fault = ConsumeFault(rule);

    if (fault.latencyMs > 0) {
        const bool timesOut = call.timeoutMs != 0 && call.timeoutMs < fault.latencyMs;
        const uint32_t waitMs = timesOut ? call.timeoutMs : fault.latencyMs;
        const uint64_t world = m_world;
        const DevicePtr device = call.device;
        const uint64_t generation = device ? device->generation : 0;
        auto gone = [&] { return m_world != world || (device && !Current(device, generation)); };
        m_changed.wait_for(call.lock, std::chrono::milliseconds(waitMs), gone);
        if (gone()) {
            call.handle = nullptr;
            return TSTATUS_REQUEST_ABORTED;
        }
        if (timesOut)
            return TSTATUS_TIMEOUT;
        // The handle may have been closed meanwhile.
        if (const uint32_t again = resolve(call); again != TSTATUS_SUCCESS)
            return again;
    }
    if (fault.status != TSTATUS_SUCCESS)
        return fault.status;
    call.shortLength = fault.shortLength;
    return TSTATUS_SUCCESS;
}

FaultRule* VirtualDriver::FindFault(const std::string& serial, const std::string& call, int32_t request)
{
    for (auto& rule : m_faults) {
        if (!rule.serial.empty() && rule.serial != serial)
            continue;
        if (!rule.call.empty() && rule.call != call)
            continue;
        if (rule.request >= 0 && rule.request != request)
            continue;
        return &rule;
    }
    return nullptr;
}

FaultRule VirtualDriver::ConsumeFault(FaultRule* rule)
{
    const FaultRule copy = *rule;
    if (rule->count > 0 && --rule->count == 0)
        m_faults.erase(m_faults.begin() + (rule - m_faults.data()));
    return copy;
}

VirtualDriver::Resolver VirtualDriver::ByHandle(uint32_t handle, bool allowGone)
{
    return [this, handle, allowGone](Call& call) -> uint32_t {
        call.record.entry.handle = handle;
        const auto it = m_handles.find(handle);
        if (it == m_handles.end()) {
            call.device.reset();
            call.handle = nullptr;
            return TSTATUS_INVALID_HANDLE;
        }
        call.handle = &it->second;
        call.device = it->second.device;
        if (!allowGone && !Current(it->second.device, it->second.generation))
            return TSTATUS_DEVICE_DISCONNECTED;
        return TSTATUS_SUCCESS;
    };
}

VirtualDriver::Resolver VirtualDriver::ByIndex(uint32_t index)
{
    return [this, index](Call& call) -> uint32_t {
        if (index >= m_enumeration.size())
            return TSTATUS_INVALID_INDEX;
        const auto& entry = m_enumeration[index];
        call.device = entry.device;
        if (!Current(entry.device, entry.generation))
            return TSTATUS_DEVICE_NOT_PRESENT;
        return TSTATUS_SUCCESS;
    };
}

VirtualDriver::Resolver VirtualDriver::AsioDevice()
{
    return [this](Call& call) -> uint32_t {
        call.device = AsioDeviceLocked();
        return call.device ? TSTATUS_SUCCESS : TSTATUS_NO_DEVICE;
    };
}

VirtualDriver::DevicePtr VirtualDriver::AsioDeviceLocked() const
{
    if (auto preferred = m_asioPreferred.lock(); preferred && preferred->plugged)
        return preferred;
    for (const auto& entry : m_enumeration)
        if (Current(entry.device, entry.generation))
            return entry.device;
    return nullptr;
}

// ---- driver calls ----

uint32_t VirtualDriver::GetApiVersion()
{
    Call call;
    Run("GetApiVersion", call, NoDevice, [](Call&) { return TSTATUS_SUCCESS; });
    return (TUSBAUDIO_API_VERSION_MJ << 16) | TUSBAUDIO_API_VERSION_MN;
}

uint32_t VirtualDriver::CheckApiVersion(uint32_t major, uint32_t minor)
{
    Call call;
    call.record.entry.w_value = static_cast<uint16_t>(major);
    call.record.entry.w_index = static_cast<uint16_t>(minor);
    return Run("CheckApiVersion", call, NoDevice, [&](Call&) {
        return major == TUSBAUDIO_API_VERSION_MJ && minor <= TUSBAUDIO_API_VERSION_MN ? TSTATUS_SUCCESS
                                                                                       : TSTATUS_VERSION_MISMATCH;
    });
}

const char* VirtualDriver::StatusCodeString(uint32_t status)
{
    switch (status) {
    case TSTATUS_SUCCESS: return "The operation completed successfully.";
    case TSTATUS_GENERIC_ERROR: return "The operation failed.";
    case TSTATUS_TIMEOUT: return "The operation timed out.";
    case TSTATUS_RESOURCE_IN_USE: return "A required resource is in use.";
    case TSTATUS_DEVICE_BUSY: return "The device is busy.";
    case TSTATUS_NO_MEMORY: return "Not enough memory.";
    case TSTATUS_NOT_SUPPORTED: return "The operation is not supported.";
    case TSTATUS_NOT_ALLOWED: return "The operation is not allowed.";
    case TSTATUS_INVALID_PARAMETER: return "A parameter is invalid.";
    case TSTATUS_NULL_POINTER: return "A required pointer is null.";
    case TSTATUS_BUFFER_TOO_SMALL: return "The buffer is too small.";
    case TSTATUS_INVALID_INDEX: return "The index is out of range.";
    case TSTATUS_INVALID_LENGTH: return "The length is invalid.";
    case TSTATUS_INVALID_HANDLE: return "The handle is invalid.";
    case TSTATUS_DEVICE_NOT_PRESENT: return "The device is no longer present.";
    case TSTATUS_VERSION_MISMATCH: return "The requested API version is not supported.";
    case TSTATUS_REQUEST_STALLED: return "The device stalled the request.";
    case TSTATUS_NO_DEVICE: return "No device is available.";
    case TSTATUS_DEVICE_DISCONNECTED: return "The device has been disconnected.";
    case TSTATUS_ENTITY_NOT_FOUND: return "The entity was not found.";
    case TSTATUS_INVALID_PROPERTY: return "The property is invalid.";
    case TSTATUS_DEVICE_IN_USE: return "The device is in use.";
    case TSTATUS_REQUEST_ABORTED: return "The request was aborted.";
    default: return "Unknown status code.";
    }
}

uint32_t VirtualDriver::EnumerateDevices()
{
    Call call;
    return Run("EnumerateDevices", call, NoDevice, [this](Call& c) {
        EnumerateLocked();
        c.record.entry.transferred = static_cast<uint32_t>(m_enumeration.size());
        return TSTATUS_SUCCESS;
    });
}

void VirtualDriver::EnumerateLocked()
{
    m_enumeration.clear();
    for (const auto& device : m_devices)
        if (device->plugged)
            m_enumeration.push_back({device, device->generation});
}

uint32_t VirtualDriver::GetDeviceCount()
{
    Call call;
    uint32_t count = 0;
    Run("GetDeviceCount", call, NoDevice, [&](Call& c) {
        count = static_cast<uint32_t>(m_enumeration.size());
        c.record.entry.transferred = count;
        return TSTATUS_SUCCESS;
    });
    return count;
}

uint32_t VirtualDriver::OpenDeviceByIndex(uint32_t index, uint32_t* handle)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(index);
    return Run("OpenDeviceByIndex", call, ByIndex(index), [&](Call& c) {
        if (!handle)
            return TSTATUS_NULL_POINTER;
        const uint32_t id = m_nextHandle++;
        if (m_nextHandle == 0)
            m_nextHandle = 1;
        m_handles[id] = Handle {c.device, c.device->generation, {}};
        *handle = id;
        c.record.entry.handle = id;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::CloseDevice(uint32_t handle)
{
    Call call;
    return Run("CloseDevice", call, ByHandle(handle, true), [&](Call&) {
        m_handles.erase(handle);
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties)
{
    Call call;
    return Run("GetDeviceProperties", call, ByHandle(handle), [&](Call& c) {
        if (!properties)
            return TSTATUS_NULL_POINTER;
        c.device->FillProperties(*properties, AsioDeviceLocked() == c.device);
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetDeviceInstanceIdString(uint32_t handle, char16_t* buffer, uint32_t size)
{
    Call call;
    call.record.entry.length = size;
    return Run("GetDeviceInstanceIdString", call, ByHandle(handle), [&](Call& c) {
        if (!buffer)
            return TSTATUS_NULL_POINTER;
        const std::u16string id = c.device->InstanceId();
        if (id.size() + 1 > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        CopyUtf16(id, buffer, size);
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::UnregisterPnpNotification()
{
    Call call;
    return Run("UnregisterPnpNotification", call, NoDevice, [](Call&) { return TSTATUS_SUCCESS; });
}

uint32_t VirtualDriver::AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request,
    uint8_t selector, uint8_t channel, void* data, uint32_t length, uint32_t* transferred, uint32_t timeoutMs)
{
    // Audio-control requests go to the unit's audio-control interface (0).
    ControlSetup setup;
    setup.in = in;
    setup.recipient = 1;
    setup.classRequest = true;
    setup.request = request;
    setup.wValue = static_cast<uint16_t>((selector << 8) | channel);
    setup.wIndex = static_cast<uint16_t>(entity << 8);
    return ControlTransfer(in ? "AudioControlRequestGet" : "AudioControlRequestSet", handle, setup, data,
        length, transferred, timeoutMs);
}

uint32_t VirtualDriver::ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest,
    uint8_t request, uint16_t wIndex, uint16_t wValue, uint32_t length, void* data, uint32_t* transferred,
    uint32_t timeoutMs)
{
    ControlSetup setup;
    setup.in = in;
    setup.recipient = recipient;
    setup.classRequest = classRequest != 0;
    setup.request = request;
    setup.wValue = wValue;
    setup.wIndex = wIndex;
    return ControlTransfer(in ? "ClassVendorRequestIn" : "ClassVendorRequestOut", handle, setup, data, length,
        transferred, timeoutMs);
}

uint32_t VirtualDriver::ControlTransfer(const char* name, uint32_t handle, const ControlSetup& setup, void* data,
    uint32_t length, uint32_t* transferred, uint32_t timeoutMs)
{
    if (transferred)
        *transferred = 0;
    Call call;
    auto& e = call.record.entry;
    e.request = setup.request;
    e.w_value = setup.wValue;
    e.w_index = setup.wIndex;
    e.direction = setup.in ? QCSIM_DIR_IN : QCSIM_DIR_OUT;
    e.recipient = setup.recipient;
    e.class_request = setup.classRequest ? 1 : 0;
    e.length = length;
    call.timeoutMs = timeoutMs;
    call.busyCheck = true;
    if (!setup.in && data)
        call.record.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return Run(name, call, ByHandle(handle), [&](Call& c) {
        if (length > 0 && !data)
            return TSTATUS_NULL_POINTER;
        uint32_t count = 0;
        uint32_t status;
        if (setup.in) {
            std::vector<uint8_t> reply;
            status = c.device->ControlIn(setup, length, Seconds(), reply);
            if (status == TSTATUS_SUCCESS) {
                count = static_cast<uint32_t>(std::min<size_t>(reply.size(), length));
                if (c.shortLength >= 0)
                    count = std::min(count, static_cast<uint32_t>(c.shortLength));
                if (count > 0)
                    std::memcpy(data, reply.data(), count);
                c.record.data.assign(reply.begin(), reply.begin() + count);
            }
        } else {
            status = c.device->ControlOut(setup, static_cast<const uint8_t*>(data), length);
            if (status == TSTATUS_SUCCESS) {
                count = length;
                if (c.shortLength >= 0)
                    count = std::min(count, static_cast<uint32_t>(c.shortLength));
            }
        }
        c.record.entry.transferred = count;
        if (transferred)
            *transferred = count;
        return status;
    });
}

uint32_t VirtualDriver::GetUsbConfigDescriptor(uint32_t handle, void* buffer, uint32_t size, uint32_t* returned)
{
    if (returned)
        *returned = 0;
    Call call;
    call.record.entry.direction = QCSIM_DIR_IN;
    call.record.entry.length = size;
    return Run("GetUsbConfigDescriptor", call, ByHandle(handle), [&](Call& c) {
        if ((size > 0 && !buffer) || !returned)
            return TSTATUS_NULL_POINTER;
        const auto& d = c.device->ConfigDescriptor();
        // Like a GET_DESCRIPTOR with a short wLength: the first `size` bytes.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(d.size(), size));
        if (c.shortLength >= 0)
            n = std::min(n, static_cast<uint32_t>(c.shortLength));
        if (n > 0)
            std::memcpy(buffer, d.data(), n);
        c.record.data.assign(d.begin(), d.begin() + n);
        c.record.entry.transferred = n;
        *returned = n;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetUsbStringDescriptorString(uint32_t handle, uint8_t index, uint16_t language,
    char16_t* buffer, uint32_t size)
{
    Call call;
    call.record.entry.w_value = static_cast<uint16_t>(0x0300 | index);
    call.record.entry.w_index = language;
    call.record.entry.length = size;
    return Run("GetUsbStringDescriptorString", call, ByHandle(handle), [&](Call& c) {
        if (!buffer)
            return TSTATUS_NULL_POINTER;
        const auto text = c.device->StringDescriptor(index);
        if (!text)
            return TSTATUS_REQUEST_STALLED;
        if (text->size() + 1 > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        CopyUtf16(*text, buffer, size);
        c.record.entry.transferred = static_cast<uint32_t>(text->size());
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetSupportedClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* list,
    uint32_t* count)
{
    Call call;
    call.record.entry.length = maxCount;
    return Run("GetSupportedClockSources", call, ByHandle(handle), [&](Call& c) {
        if (!list || !count)
            return TSTATUS_NULL_POINTER;
        const auto records = c.device->ClockRecords();
        *count = 0;
        if (records.size() > maxCount)
            return TSTATUS_BUFFER_TOO_SMALL;
        std::copy(records.begin(), records.end(), list);
        *count = static_cast<uint32_t>(records.size());
        c.record.entry.transferred = *count;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetCurrentClockSource(uint32_t handle, TUsbAudioClockSource* clock)
{
    Call call;
    return Run("GetCurrentClockSource", call, ByHandle(handle), [&](Call& c) {
        if (!clock)
            return TSTATUS_NULL_POINTER;
        *clock = c.device->CurrentClockRecord();
        c.record.entry.transferred = clock->clockSourceId;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::SetCurrentClockSource(uint32_t handle, uint32_t clockId)
{
    Call call;
    call.record.entry.w_value = static_cast<uint16_t>(clockId);
    call.record.entry.length = clockId;
    call.busyCheck = true;
    return Run("SetCurrentClockSource", call, ByHandle(handle),
        [&](Call& c) { return c.device->SelectClock(clockId); });
}

uint32_t VirtualDriver::GetSupportedSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count)
{
    Call call;
    call.record.entry.length = maxCount;
    return Run("GetSupportedSampleRates", call, ByHandle(handle), [&](Call& c) {
        if (!rates || !count)
            return TSTATUS_NULL_POINTER;
        const auto& list = c.device->Config().rates;
        *count = 0;
        if (list.size() > maxCount)
            return TSTATUS_BUFFER_TOO_SMALL;
        std::copy(list.begin(), list.end(), rates);
        *count = static_cast<uint32_t>(list.size());
        c.record.entry.transferred = *count;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::SetSampleRate(uint32_t handle, uint32_t rate)
{
    Call call;
    call.record.entry.length = rate;
    call.busyCheck = true;
    return Run("SetSampleRate", call, ByHandle(handle), [&](Call& c) { return c.device->SetSampleRate(rate); });
}

uint32_t VirtualDriver::GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(direction);
    return Run("GetCurrentStreamFormat", call, ByHandle(handle), [&](Call& c) {
        if (!format)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->GetStreamFormat(direction, *format);
        if (status == TSTATUS_SUCCESS)
            c.record.entry.w_value = format->formatId;
        return status;
    });
}

uint32_t VirtualDriver::SetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t value)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(direction);
    call.record.entry.w_value = static_cast<uint16_t>(value);
    call.record.entry.length = value;
    call.busyCheck = true;
    return Run("SetCurrentStreamFormat", call, ByHandle(handle),
        [&](Call& c) { return c.device->SetStreamFormat(direction, value); });
}

uint32_t VirtualDriver::GetStreamFormatSelectionMode(uint32_t handle, uint32_t* mode)
{
    Call call;
    return Run("GetStreamFormatSelectionMode", call, ByHandle(handle), [&](Call& c) {
        if (!mode)
            return TSTATUS_NULL_POINTER;
        *mode = c.device->Config().formatSelectionMode;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetASIOInstanceInfo(uint32_t instance, TUsbAudioAsioInstanceInfo* info)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(instance);
    return Run("GetASIOInstanceInfo", call, AsioDevice(), [&](Call& c) {
        if (instance != 0)
            return TSTATUS_INVALID_INDEX;
        if (!info)
            return TSTATUS_NULL_POINTER;
        c.device->FillAsio(*info);
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId, uint32_t size, uint32_t flags)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(instance);
    call.record.entry.w_value = static_cast<uint16_t>(instanceId);
    call.record.entry.length = size;
    call.record.entry.transferred = flags;
    return Run("SetASIOBufferPreferredSize", call, AsioDevice(), [&](Call& c) {
        if (instance != 0)
            return TSTATUS_INVALID_INDEX;
        return c.device->SetAsio(instanceId, size, flags);
    });
}

uint32_t VirtualDriver::SetPreferredASIODevice(uint32_t handle, uint32_t flags)
{
    Call call;
    call.record.entry.length = flags;
    return Run("SetPreferredASIODevice", call, ByHandle(handle), [&](Call& c) {
        m_asioPreferred = c.device;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetDspProperty(uint32_t handle, void* block, uint32_t size)
{
    Call call;
    auto& e = call.record.entry;
    e.direction = QCSIM_DIR_IN;
    e.length = size;
    if (block && size >= 8)
        std::memcpy(&e.request, static_cast<const uint8_t*>(block) + 4, 4);
    call.busyCheck = true;
    return Run("GetDspProperty", call, ByHandle(handle), [&](Call& c) {
        if (!block)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->DspGet(static_cast<uint8_t*>(block), size, Seconds());
        if (status == TSTATUS_SUCCESS) {
            const auto* p = static_cast<const uint8_t*>(block);
            c.record.data.assign(p, p + size);
            c.record.entry.transferred = size;
        }
        return status;
    });
}

uint32_t VirtualDriver::SetDspProperty(uint32_t handle, const void* block, uint32_t size)
{
    Call call;
    auto& e = call.record.entry;
    e.direction = QCSIM_DIR_OUT;
    e.length = size;
    if (block) {
        const auto* p = static_cast<const uint8_t*>(block);
        call.record.data.assign(p, p + size);
        if (size >= 8)
            std::memcpy(&e.request, p + 4, 4);
    }
    call.busyCheck = true;
    return Run("SetDspProperty", call, ByHandle(handle), [&](Call& c) {
        if (!block)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->DspSet(static_cast<const uint8_t*>(block), size);
        if (status == TSTATUS_SUCCESS)
            c.record.entry.transferred = size;
        return status;
    });
}

uint32_t VirtualDriver::ReadDeviceNotification(uint32_t handle, uint32_t* kind, void* buffer, uint32_t size,
    uint32_t* count)
{
    Call call;
    call.record.entry.direction = QCSIM_DIR_IN;
    call.record.entry.length = size;
    return Run("ReadDeviceNotification", call, ByHandle(handle), [&](Call& c) {
        if (!kind || !count || (size > 0 && !buffer))
            return TSTATUS_NULL_POINTER;
        *kind = 0;
        *count = 0;
        auto& queue = c.handle->notifications;
        if (queue.empty())
            return TSTATUS_SUCCESS;
        const Notification& n = queue.front();
        if (n.payload.size() > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        *kind = n.kind;
        *count = static_cast<uint32_t>(n.payload.size());
        if (!n.payload.empty())
            std::memcpy(buffer, n.payload.data(), n.payload.size());
        c.record.entry.request = static_cast<int32_t>(n.kind);
        c.record.entry.transferred = *count;
        c.record.data = n.payload;
        queue.pop_front();
        return TSTATUS_SUCCESS;
    });
}

// ---- firmware update ----

uint32_t VirtualDriver::LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
{
    Call call;
    call.record.entry.length = flags;
    std::optional<std::string> file;
    if (path)
        file = ToUtf8(path, 4096);
    if (file)
        call.record.data.assign(file->begin(), file->end());
    return Run("LoadFirmwareImageFromFile", call, NoDevice, [&](Call& c) {
        if (!path)
            return TSTATUS_NULL_POINTER;
        if (!file || file->empty())
            return TSTATUS_INVALID_PARAMETER;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*file, ec))
            return TSTATUS_ENTITY_NOT_FOUND;
        std::ifstream in(*file, std::ios::binary | std::ios::ate);
        if (!in)
            return TSTATUS_ENTITY_NOT_FOUND;
        const std::streamoff size = in.tellg();
        if (size <= 0)
            return TSTATUS_INVALID_LENGTH;
        if (size > static_cast<std::streamoff>(kMaxImageSize))
            return TSTATUS_NO_MEMORY;
        std::vector<uint8_t> image(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(image.data()), size))
            return TSTATUS_GENERIC_ERROR;
        m_image = std::move(image);
        m_imageLoaded = true;
        c.record.entry.transferred = static_cast<uint32_t>(m_image.size());
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetFirmwareImageSize(uint32_t* size, uint32_t flags)
{
    Call call;
    call.record.entry.length = flags;
    return Run("GetFirmwareImageSize", call, NoDevice, [&](Call& c) {
        if (!size)
            return TSTATUS_NULL_POINTER;
        UpdateDfuLocked();
        *size = static_cast<uint32_t>(m_image.size());
        c.record.entry.transferred = *size;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetFirmwareImage(void* buffer, uint32_t size, uint32_t* copied, uint32_t flags)
{
    if (copied)
        *copied = 0;
    Call call;
    call.record.entry.length = size;
    return Run("GetFirmwareImage", call, NoDevice, [&](Call& c) {
        if (!buffer || !copied)
            return TSTATUS_NULL_POINTER;
        UpdateDfuLocked();
        if (m_image.size() > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        if (!m_image.empty())
            std::memcpy(buffer, m_image.data(), m_image.size());
        *copied = static_cast<uint32_t>(m_image.size());
        c.record.entry.transferred = *copied;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::StartDfuDownload(uint32_t index, uint32_t image, uint32_t flags)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(index);
    call.record.entry.w_value = static_cast<uint16_t>(image);
    call.record.entry.length = flags;
    call.record.entry.direction = QCSIM_DIR_OUT;
    return Run("StartDfuDownload", call, ByIndex(index), [&](Call& c) {
        const DfuView view = UpdateDfuLocked();
        if (m_dfu.active && view.state >= 1 && view.state <= 4)
            return TSTATUS_DEVICE_IN_USE;
        if (!m_imageLoaded)
            return TSTATUS_NOT_ALLOWED;
        m_dfu = DfuProcedure {};
        m_dfu.active = true;
        m_dfu.device = c.device;
        m_dfu.generation = c.device->generation;
        m_dfu.upload = false;
        m_dfu.last = (flags & 0x20) != 0;
        m_dfu.image = image;
        m_dfu.start = Clock::now();
        m_dfu.data = m_image;
        m_dfu.total = static_cast<uint32_t>(m_image.size());
        if (FaultRule* f = FindFault(c.device->Serial(), "DfuTransfer", -1)) {
            const FaultRule fault = ConsumeFault(f);
            m_dfu.failStatus = fault.status ? fault.status : TSTATUS_GENERIC_ERROR;
        }
        c.record.entry.transferred = m_dfu.total;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::StartDfuUpload(uint32_t index, uint32_t image, uint32_t flags)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(index);
    call.record.entry.w_value = static_cast<uint16_t>(image);
    call.record.entry.length = flags;
    call.record.entry.direction = QCSIM_DIR_IN;
    return Run("StartDfuUpload", call, ByIndex(index), [&](Call& c) {
        const DfuView view = UpdateDfuLocked();
        if (m_dfu.active && view.state >= 1 && view.state <= 4)
            return TSTATUS_DEVICE_IN_USE;
        m_dfu = DfuProcedure {};
        m_dfu.active = true;
        m_dfu.device = c.device;
        m_dfu.generation = c.device->generation;
        m_dfu.upload = true;
        m_dfu.image = image;
        m_dfu.start = Clock::now();
        m_dfu.total = static_cast<uint32_t>(c.device->FirmwareImage().size());
        if (FaultRule* f = FindFault(c.device->Serial(), "DfuTransfer", -1)) {
            const FaultRule fault = ConsumeFault(f);
            m_dfu.failStatus = fault.status ? fault.status : TSTATUS_GENERIC_ERROR;
        }
        c.record.entry.transferred = m_dfu.total;
        return TSTATUS_SUCCESS;
    });
}

VirtualDriver::DfuView VirtualDriver::UpdateDfuLocked()
{
    DfuView v;
    if (!m_dfu.active)
        return v;
    if (m_dfu.outcome)
        return *m_dfu.outcome;
    v.total = m_dfu.total;
    const auto& t = m_scenario.dfu;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_dfu.start).count();
    const double transferMs = static_cast<double>(m_dfu.total) / t.bytesPerMs;
    const double leaveMs = (m_dfu.upload || m_dfu.last) ? t.leaveMs : 0.0;
    if (!Current(m_dfu.device, m_dfu.generation)) {
        v.state = 6;
        v.error = TSTATUS_DEVICE_DISCONNECTED;
        m_dfu.outcome = v;
    } else if (ms < t.enterMs) {
        v.state = 2;
    } else if (ms < t.enterMs + transferMs && !(m_dfu.failStatus && ms >= t.enterMs + transferMs / 2)) {
        v.state = 3;
        v.done = std::min(m_dfu.total, static_cast<uint32_t>((ms - t.enterMs) * t.bytesPerMs));
    } else if (m_dfu.failStatus) {
        v.state = 6;
        v.done = m_dfu.total / 2;
        v.error = m_dfu.failStatus;
        m_dfu.outcome = v;
    } else if (ms < t.enterMs + transferMs + leaveMs) {
        v.state = 4;
        v.done = m_dfu.total;
    } else {
        v.state = 5;
        v.done = m_dfu.total;
        m_dfu.outcome = v;
        if (m_dfu.upload) {
            m_image = m_dfu.device->FirmwareImage();
            m_imageLoaded = true;
        } else {
            m_dfu.device->SetFirmwareImage(m_dfu.data);
        }
    }
    return v;
}

bool VirtualDriver::DfuBusyLocked(const DevicePtr& device)
{
    if (!m_dfu.active || m_dfu.device != device)
        return false;
    const DfuView v = UpdateDfuLocked();
    return v.state >= 2 && v.state <= 4;
}

uint32_t VirtualDriver::GetDfuStatus(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error)
{
    Call call;
    return Run("GetDfuStatus", call, NoDevice, [&](Call& c) {
        if (!state || !done || !total || !error)
            return TSTATUS_NULL_POINTER;
        const DfuView v = UpdateDfuLocked();
        if (m_dfu.device)
            c.device = m_dfu.device;
        *state = v.state;
        *done = v.done;
        *total = v.total;
        *error = v.error;
        c.record.entry.request = static_cast<int32_t>(v.state);
        c.record.entry.transferred = v.done;
        c.record.entry.length = v.total;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::EndDfuProc()
{
    Call call;
    return Run("EndDfuProc", call, NoDevice, [&](Call& c) {
        UpdateDfuLocked();
        if (m_dfu.device)
            c.device = m_dfu.device;
        m_dfu = DfuProcedure {};
        return TSTATUS_SUCCESS;
    });
}

// ---- plug state ----

VirtualDriver::DevicePtr VirtualDriver::FindLocked(const std::string& serial) const
{
    for (const auto& d : m_devices)
        if (d->Serial() == serial)
            return d;
    return nullptr;
}

VirtualDriver::DevicePtr VirtualDriver::RequireLocked(const std::string& serial) const
{
    auto d = FindLocked(serial);
    if (!d)
        throw ControlError(QCSIM_E_NO_DEVICE, "no device with serial \"" + serial + "\"");
    return d;
}

void VirtualDriver::PlugLocked(const DevicePtr& device)
{
    device->plugged = true;
    ++device->generation;
    // A unit that arrives goes to the end of the driver's order.
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
    m_devices.push_back(device);
    m_events.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()),
        device->VendorId(), device->ProductId(), true});
    ++m_undelivered;
}

void VirtualDriver::UnplugLocked(const DevicePtr& device)
{
    device->plugged = false;
    m_events.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()),
        device->VendorId(), device->ProductId(), false});
    ++m_undelivered;
    m_changed.notify_all();
}

void VirtualDriver::RestartLocked(const DevicePtr& device)
{
    UnplugLocked(device);
    device->CompleteInit();
    const uint32_t delay = m_scenario.reenumerateDelayMs;
    if (delay == 0) {
        PlugLocked(device);
        return;
    }
    Schedule(delay, [this, device] {
        if (!device->plugged && std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end())
            PlugLocked(device);
    });
}

void VirtualDriver::NotifyLocked(const DevicePtr& device, uint32_t kind, std::vector<uint8_t> payload)
{
    for (auto& [id, handle] : m_handles) {
        if (handle.device != device || !Current(device, handle.generation))
            continue;
        if (handle.notifications.size() >= kNotificationQueue)
            handle.notifications.pop_front();
        handle.notifications.push_back({kind, payload});
    }
}

// ---- timer and notices ----

void VirtualDriver::Schedule(uint32_t delayMs, std::function<void()> task)
{
    const uint64_t world = m_world;
    m_tasks.emplace(Clock::now() + std::chrono::milliseconds(delayMs), [this, world, task = std::move(task)] {
        if (m_world == world)
            task();
    });
    m_timerWake.notify_all();
}

void VirtualDriver::TimerLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_timerWake.wait(lock);
            continue;
        }
        const auto due = m_tasks.begin()->first;
        if (Clock::now() < due) {
            m_timerWake.wait_until(lock, due);
            continue;
        }
        auto task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
        task();
        lock.unlock();
        FlushEvents();
        lock.lock();
    }
}

// Notices go out one at a time and in order. When this returns, the notices queued before
// the call have been delivered, by this thread or by the one that was delivering, except
// when a callback itself plugs or unplugs: its notices follow once it has returned.
void VirtualDriver::FlushEvents()
{
    if (t_flushing)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_undelivered == 0)
            return;
    }
    std::lock_guard callbackLock(m_callbackMutex);
    t_flushing = true;
    struct Reset {
        ~Reset() { t_flushing = false; }
    } reset;
    for (;;) {
        HotplugEvent event;
        std::function<void(const HotplugEvent&)> callback;
        {
            std::lock_guard lock(m_mutex);
            if (m_events.empty())
                return;
            event = std::move(m_events.front());
            m_events.pop_front();
            callback = m_callback;
        }
        struct Delivered {
            VirtualDriver& driver;
            ~Delivered()
            {
                std::lock_guard lock(driver.m_mutex);
                if (driver.m_undelivered > 0)
                    --driver.m_undelivered;
            }
        } delivered {*this};
        if (callback)
            callback(event);
    }
}

void VirtualDriver::SetHotplugCallback(std::function<void(const HotplugEvent&)> callback)
{
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

// ---- control ----

namespace {

qcsim_device_info Describe(const VirtualDevice& d)
{
    qcsim_device_info info {};
    CopyName(info.serial, sizeof info.serial, d.Serial());
    CopyName(info.model, sizeof info.model, ModelName(d.GetModel()));
    CopyName(info.product, sizeof info.product, d.Config().product);
    info.vendor_id = d.VendorId();
    info.product_id = d.ProductId();
    info.plugged = d.plugged ? 1 : 0;
    info.awaiting_init = d.AwaitingInit() ? 1 : 0;
    info.state_words = d.Firmware().Def().stateWords;
    info.meter_count = d.Firmware().Def().meterCount;
    return info;
}

}  // namespace

std::vector<qcsim_device_info> VirtualDriver::Devices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<qcsim_device_info> out;
    for (const auto& d : m_devices)
        out.push_back(Describe(*d));
    return out;
}

qcsim_device_info VirtualDriver::FindDevice(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    return Describe(*RequireLocked(serial));
}

void VirtualDriver::AddDevice(const std::string& deviceJson)
{
    {
        std::lock_guard lock(m_mutex);
        DeviceConfig config;
        try {
            config = ParseDeviceConfig(deviceJson, m_scenario, m_devices.size());
        } catch (const ScenarioError& e) {
            throw ControlError(QCSIM_E_SCENARIO, e.what());
        }
        if (FindLocked(config.serial))
            throw ControlError(QCSIM_E_STATE, "serial \"" + config.serial + "\" is taken");
        auto device = std::make_shared<VirtualDevice>(config, m_scenario.vendorId);
        m_devices.push_back(device);
        if (config.plugged)
            PlugLocked(device);
    }
    FlushEvents();
}

void VirtualDriver::Plug(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        if (d->plugged)
            throw ControlError(QCSIM_E_STATE, serial + " is already plugged");
        PlugLocked(d);
    }
    FlushEvents();
}

void VirtualDriver::Unplug(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        if (!d->plugged)
            throw ControlError(QCSIM_E_STATE, serial + " is not plugged");
        UnplugLocked(d);
    }
    FlushEvents();
}

void VirtualDriver::Renumber(const std::vector<std::string>& serials)
{
    std::lock_guard lock(m_mutex);
    std::vector<DevicePtr> front;
    for (const auto& s : serials) {
        auto d = RequireLocked(s);
        if (std::find(front.begin(), front.end(), d) != front.end())
            throw ControlError(QCSIM_E_ARGUMENT, s + " named twice");
        front.push_back(d);
    }
    for (const auto& d : m_devices)
        if (std::find(front.begin(), front.end(), d) == front.end())
            front.push_back(d);
    m_devices = std::move(front);
}

void VirtualDriver::PressButton(const std::string& serial)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    if (d->Firmware().Def().buttonWord < 0)
        throw ControlError(QCSIM_E_STATE, serial + " has no button");
    d->Firmware().PressButton();
}

void VirtualDriver::SetStateWord(const std::string& serial, uint32_t word, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    if (!RequireLocked(serial)->Firmware().SetWord(word, value))
        throw ControlError(QCSIM_E_ARGUMENT, "no state word " + std::to_string(word));
}

uint16_t VirtualDriver::GetStateWord(const std::string& serial, uint32_t word) const
{
    std::lock_guard lock(m_mutex);
    const auto& state = RequireLocked(serial)->Firmware().State();
    if (word >= state.size())
        throw ControlError(QCSIM_E_ARGUMENT, "no state word " + std::to_string(word));
    return state[word];
}

std::vector<uint16_t> VirtualDriver::StateWords(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    return RequireLocked(serial)->Firmware().State();
}

std::vector<int32_t> VirtualDriver::Meters(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    return RequireLocked(serial)->Firmware().Meters(Seconds());
}

void VirtualDriver::SetMeter(const std::string& serial, uint32_t index, int32_t raw)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    if (index >= d->Firmware().Def().meterCount)
        throw ControlError(QCSIM_E_ARGUMENT, "no meter " + std::to_string(index));
    d->Firmware().PinMeter(index, raw);
}

void VirtualDriver::ReleaseMeter(const std::string& serial, int32_t index)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    if (index >= static_cast<int32_t>(d->Firmware().Def().meterCount) || index < -1)
        throw ControlError(QCSIM_E_ARGUMENT, "no meter " + std::to_string(index));
    d->Firmware().ReleaseMeter(index);
}

void VirtualDriver::SetControl(const std::string& serial, uint8_t entity, uint8_t selector, uint8_t channel,
    int32_t value)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    auto note = d->TurnControl(entity, selector, channel, value);
    if (!note)
        throw ControlError(QCSIM_E_ARGUMENT, "no volume or mute control there");
    NotifyLocked(d, note->first, std::move(note->second));
}

void VirtualDriver::PushNotification(const std::string& serial, uint32_t kind, const uint8_t* data, uint32_t size)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    if (size > 64 || (size > 0 && !data))
        throw ControlError(QCSIM_E_ARGUMENT, "a notification holds 0 to 64 bytes");
    NotifyLocked(d, kind, std::vector<uint8_t>(data, data + size));
}

void VirtualDriver::AddFault(const FaultRule& rule)
{
    FaultRule r = rule;
    r.call = StripPrefix(r.call);
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(r));
}

void VirtualDriver::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

size_t VirtualDriver::LogCount() const
{
    std::lock_guard lock(m_mutex);
    return m_log.size();
}

bool VirtualDriver::LogEntry(size_t index, LogRecord& out) const
{
    std::lock_guard lock(m_mutex);
    if (index >= m_log.size())
        return false;
    out = m_log[index];
    return true;
}

std::vector<LogRecord> VirtualDriver::Log() const
{
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

void VirtualDriver::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

}  // namespace qcsim
