#include "UsbBus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qcsim::usb
{

namespace
{

template <size_t N>
void CopyText(char (&dest)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

std::string DeviceName(const libusb_device* dev)
{
    char name[96];
    std::snprintf(name, sizeof name, "%03u:%03u (%s)", dev->bus, dev->address, dev->serial.c_str());
    return name;
}

std::string Holders(const libusb_device* dev)
{
    std::string out;
    auto add = [&](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
    if (dev->attached)
        add("libusb's device list");
    if (dev->handles)
        add(std::to_string(dev->handles) + " open handle(s)");
    if (dev->events)
        add(std::to_string(dev->events) + " pending hot-plug event(s)");
    return out;
}

int Internal(const libusb_device* dev)
{
    return (dev->attached ? 1 : 0) + dev->handles + dev->events;
}

} // namespace

Bus::Bus(UsbScenario scenario)
{
    Reset(std::move(scenario));
}

UsbScenario Bus::ScenarioFromEnvironment()
{
    const char* path = std::getenv("QC_SIM_SCENARIO");
    if (!path || !*path)
        return DefaultUsbScenario();
    return LoadUsbScenarioFile(path);
}

Bus& Bus::Instance()
{
    // Never destroyed: host threads may still call in while the process exits.
    static Bus* bus = [] {
        UsbScenario scenario;
        try
        {
            scenario = ScenarioFromEnvironment();
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "libusb_sim: %s; starting without units\n", e.what());
            scenario = UsbScenario{};
        }
        return new Bus(std::move(scenario));
    }();
    return *bus;
}

// ---------------------------------------------------------------------------------------
// Validation, log

UsbLogRecord Bus::Record(const char* call, const libusb_device* dev) const
{
    UsbLogRecord r;
    r.entry.time_us =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_epoch).count());
    CopyText(r.entry.call, call);
    if (dev)
    {
        CopyText(r.entry.serial, dev->serial);
        r.entry.bus = dev->bus;
        r.entry.address = dev->address;
    }
    return r;
}

void Bus::Append(UsbLogRecord record)
{
    record.entry.sequence = m_sequence++;
    if (record.data.size() > kLogDataPerEntry)
        record.data.resize(kLogDataPerEntry);
    record.entry.data_size = static_cast<uint32_t>(record.data.size());
    if (record.entry.misuse)
        ++m_misuses;
    m_logBytes += record.data.size();
    m_log.push_back(std::move(record));
    while (m_log.size() > kLogCapacity || m_logBytes > kLogDataTotal)
    {
        m_logBytes -= m_log.front().data.size();
        m_log.pop_front();
    }
}

void Bus::Misuse(const char* call, const libusb_device* dev, const std::string& text)
{
    UsbLogRecord r = Record(call, dev);
    r.entry.misuse = 1;
    CopyText(r.entry.note, text);
    std::fprintf(stderr, "libusb_sim: misuse in libusb_%s: %s\n", call, text.c_str());
    Append(std::move(r));
}

std::nullptr_t Bus::Reject(const char* call, const libusb_device* dev, const std::string& text)
{
    Misuse(call, dev, text);
    return nullptr;
}

libusb_context* Bus::CheckContext(const char* call, libusb_context* ctx)
{
    if (!ctx)
    {
        if (m_default)
            return m_default;
        if (!m_contexts.empty())
        {
            Misuse(call, nullptr, "null context without libusb_init(NULL): the first context stands in");
            return m_contexts.front();
        }
        return Reject(call, nullptr, "null context without libusb_init(NULL)");
    }
    const auto found = m_allContexts.find(ctx);
    if (found == m_allContexts.end())
        return Reject(call, nullptr, "not a context of this library");
    if (!ctx->live)
        return Reject(call, nullptr, "context used after libusb_exit");
    return ctx;
}

libusb_device* Bus::CheckDevice(const char* call, libusb_device* dev)
{
    if (!dev)
        return Reject(call, nullptr, "null device");
    if (m_allDevices.find(dev) == m_allDevices.end())
        return Reject(call, nullptr, "not a device of this library");
    if (dev->freed)
        return Reject(call, dev, "device " + DeviceName(dev) + " used after its last reference was released");
    if (!dev->ctx->live)
        return Reject(call, dev, "device " + DeviceName(dev) + " used after libusb_exit of its context");
    return dev;
}

libusb_device_handle* Bus::CheckHandle(const char* call, libusb_device_handle* handle)
{
    if (!handle)
        return Reject(call, nullptr, "null device handle");
    if (m_allHandles.find(handle) == m_allHandles.end())
        return Reject(call, nullptr, "not a device handle of this library");
    if (!handle->open)
        return Reject(call, handle->dev, "device handle used after libusb_close");
    return handle;
}

bool Bus::EnterHandleCall(const char* call, libusb_device_handle* handle)
{
    Advance();
    return CheckHandle(call, handle) != nullptr;
}

int Bus::AppendResult(UsbLogRecord record, int result)
{
    record.entry.result = result;
    Append(std::move(record));
    return result;
}

void Bus::Deactivate(libusb_context* ctx, int callbackId)
{
    for (auto& c : ctx->callbacks)
        if (c.id == callbackId)
            c.active = false;
}

// ---------------------------------------------------------------------------------------
// Time and moves

Bus::Clock::time_point Bus::Deadline(Clock::time_point start, unsigned timeoutMs) const
{
    return start + std::chrono::milliseconds(timeoutMs ? timeoutMs : m_noTimeoutLimitMs);
}

void Bus::Advance()
{
    const auto now = Clock::now();
    while (!m_tasks.empty() && m_tasks.begin()->first <= now)
    {
        Task task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
        if (task.ticket != task.unit->moveTicket)
            continue;
        if (task.arrive)
        {
            task.unit->moving = false;
            Attach(task.unit, task.mode, true);
        }
        else if (task.unit->attached)
        {
            Detach(task.unit, true);
        }
    }
}

template <class Done>
bool Bus::WaitFor(Lock& lock, Clock::time_point deadline, Done done)
{
    for (;;)
    {
        Advance();
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        auto until = deadline;
        if (!m_tasks.empty())
            until = std::min(until, m_tasks.begin()->first);
        m_changed.wait_until(lock, until);
    }
}

void Bus::ScheduleMove(const UnitPtr& unit, Move move, bool leaveNow)
{
    const auto now = Clock::now();
    unit->moving = true;
    const uint64_t ticket = ++unit->moveTicket;
    const Mode mode = move == Move::ToDfu ? Mode::Dfu : Mode::Application;
    auto leave = now;
    if (leaveNow)
        Detach(unit, true);
    else
        leave += std::chrono::milliseconds(m_scenario.leaveMs);
    if (!leaveNow)
        m_tasks.emplace(leave, Task{unit, ticket, false, mode});
    m_tasks.emplace(leave + std::chrono::milliseconds(m_scenario.awayMs), Task{unit, ticket, true, mode});
    m_changed.notify_all();
    // A program waiting on its context's descriptors learns of the new time to wake.
    for (libusb_context* ctx : m_contexts)
        WakeContext(ctx);
}

void Bus::CancelMove(const UnitPtr& unit)
{
    ++unit->moveTicket;
    unit->moving = false;
}

libusb_device* Bus::MakeDevice(libusb_context* ctx, const UnitPtr& unit)
{
    auto owned = std::make_unique<libusb_device>();
    libusb_device* dev = owned.get();
    dev->id = m_nextId++;
    dev->ctx = ctx;
    dev->unit = unit;
    dev->session = unit->session;
    dev->serial = unit->Serial();
    dev->bus = unit->Config().bus;
    dev->address = unit->address;
    dev->ports = unit->Config().ports;
    dev->deviceDescriptor = unit->Descriptors().device;
    dev->configDescriptor = unit->Descriptors().config;
    dev->refs = 1;
    dev->attached = true;
    m_allDevices.emplace(dev, std::move(owned));
    ctx->attached.push_back(dev);
    ctx->all.push_back(dev);
    return dev;
}

void Bus::Attach(const UnitPtr& unit, Mode mode, bool notify)
{
    unit->Arrive(mode);
    unit->attached = true;
    unit->session = m_nextId++;
    ++unit->arrivals;
    // The next free address of its bus, 2 to 127 (1 is the root hub).
    const uint8_t bus = unit->Config().bus;
    uint8_t& next = m_nextAddress.try_emplace(bus, 2).first->second;
    for (int tries = 0; tries < 126; ++tries)
    {
        const uint8_t candidate = next;
        next = next >= 127 ? 2 : static_cast<uint8_t>(next + 1);
        const bool used = std::any_of(m_units.begin(), m_units.end(), [&](const UnitPtr& u) {
            return u != unit && u->attached && u->Config().bus == bus && u->address == candidate;
        });
        if (!used)
        {
            unit->address = candidate;
            break;
        }
    }
    for (libusb_context* ctx : m_contexts)
    {
        libusb_device* dev = MakeDevice(ctx, unit);
        if (notify)
            QueueEvent(ctx, dev, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    }
    UsbLogRecord r = Record("plug", nullptr);
    CopyText(r.entry.serial, unit->Serial());
    r.entry.bus = bus;
    r.entry.address = unit->address;
    CopyText(r.entry.note, mode == Mode::Dfu ? "DFU mode" : "application mode");
    Append(std::move(r));
    m_changed.notify_all();
}

void Bus::Detach(const UnitPtr& unit, bool notify)
{
    unit->attached = false;
    unit->claimedBy.clear();
    for (libusb_context* ctx : m_contexts)
    {
        auto& list = ctx->attached;
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            libusb_device* dev = *it;
            if (dev->unit != unit)
                continue;
            list.erase(it);
            if (notify)
                QueueEvent(ctx, dev, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
            dev->attached = false;
            DropReference(dev);
            break;
        }
    }
    UsbLogRecord r = Record("unplug", nullptr);
    CopyText(r.entry.serial, unit->Serial());
    r.entry.bus = unit->Config().bus;
    r.entry.address = unit->address;
    Append(std::move(r));
    m_changed.notify_all();
}

void Bus::QueueEvent(libusb_context* ctx, libusb_device* dev, libusb_hotplug_event event)
{
    // Only contexts that listen keep events (and the references they hold).
    const bool listening =
        std::any_of(ctx->callbacks.begin(), ctx->callbacks.end(), [](const HotplugCallback& c) { return c.active; });
    if (!listening)
        return;
    ++dev->refs;
    ++dev->events;
    ctx->events.push_back({dev, event});
    WakeContext(ctx);
}

void Bus::WakeContext(libusb_context* ctx)
{
    if (ctx->wakeFd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ctx->wakeFd, &one, sizeof one);
    }
}

void Bus::DropReference(libusb_device* dev)
{
    if (--dev->refs <= 0)
    {
        dev->refs = 0;
        dev->freed = true;
    }
}

// ---------------------------------------------------------------------------------------
// Contexts and device lists

int Bus::Init(libusb_context** out)
{
    Lock lock(m_mutex);
    Advance();
    if (!out && m_default)
    {
        ++m_default->initCount;
        return LIBUSB_SUCCESS;
    }
    auto owned = std::make_unique<libusb_context>();
    libusb_context* ctx = owned.get();
    ctx->id = m_nextId++;
    ctx->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ctx->wakePollfd.fd = ctx->wakeFd;
    ctx->wakePollfd.events = POLLIN;
    m_allContexts.emplace(ctx, std::move(owned));
    m_contexts.push_back(ctx);
    for (const auto& unit : m_units)
        if (unit->attached)
            MakeDevice(ctx, unit);
    if (out)
    {
        *out = ctx;
    }
    else
    {
        ctx->isDefault = true;
        m_default = ctx;
    }
    return LIBUSB_SUCCESS;
}

void Bus::ReleaseContext(libusb_context* ctx)
{
    for (const auto& e : ctx->events)
    {
        --e.device->events;
        DropReference(e.device);
    }
    ctx->events.clear();
    for (libusb_device* dev : ctx->attached)
    {
        dev->attached = false;
        DropReference(dev);
    }
    ctx->attached.clear();
}

void Bus::Exit(libusb_context* given)
{
    Lock lock(m_mutex);
    libusb_context* ctx = CheckContext("exit", given);
    if (!ctx)
        return;
    if (ctx->isDefault && --ctx->initCount > 0)
        return;
    ReleaseContext(ctx);
    for (libusb_device* dev : ctx->all)
    {
        if (dev->handles > 0)
            Misuse("exit", dev,
                   std::to_string(dev->handles) + " handle(s) of device " + DeviceName(dev) + " still open");
        else if (!dev->freed)
            Misuse("exit", dev,
                   "device " + DeviceName(dev) + " still referenced " + std::to_string(dev->refs) + " time(s)");
    }
    ctx->live = false;
    ctx->callbacks.clear();
    m_contexts.erase(std::remove(m_contexts.begin(), m_contexts.end(), ctx), m_contexts.end());
    if (m_default == ctx)
        m_default = nullptr;
    m_changed.notify_all();
}

ssize_t Bus::GetDeviceList(libusb_context* given, libusb_device*** list)
{
    Lock lock(m_mutex);
    Advance();
    libusb_context* ctx = CheckContext("get_device_list", given);
    if (!ctx)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!list)
    {
        Misuse("get_device_list", nullptr, "null list pointer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    const size_t n = ctx->attached.size();
    auto** out = static_cast<libusb_device**>(std::calloc(n + 1, sizeof(libusb_device*)));
    if (!out)
        return LIBUSB_ERROR_NO_MEM;
    for (size_t i = 0; i < n; ++i)
    {
        out[i] = ctx->attached[i];
        ++out[i]->refs;
    }
    m_lists.insert(out);
    *list = out;
    return static_cast<ssize_t>(n);
}

void Bus::FreeDeviceList(libusb_device** list, int unrefDevices)
{
    if (!list)
        return;
    {
        Lock lock(m_mutex);
        if (m_lists.erase(list) == 0)
        {
            Misuse("free_device_list", nullptr, "list freed twice or not from libusb_get_device_list");
            return;
        }
    }
    if (unrefDevices)
        for (libusb_device** p = list; *p; ++p)
            UnrefDevice(*p);
    std::free(list);
}

libusb_device* Bus::RefDevice(libusb_device* dev)
{
    Lock lock(m_mutex);
    if (CheckDevice("ref_device", dev))
        ++dev->refs;
    return dev;
}

void Bus::UnrefDevice(libusb_device* dev)
{
    if (!dev)
        return;
    Lock lock(m_mutex);
    if (m_allDevices.find(dev) == m_allDevices.end())
    {
        Misuse("unref_device", nullptr, "not a device of this library");
        return;
    }
    if (dev->freed)
    {
        Misuse("unref_device", dev, "device " + DeviceName(dev) + " released after its last reference went");
        return;
    }
    if (dev->refs <= Internal(dev))
    {
        // The caller holds no reference of its own: releasing would free the device under
        // the holders that remain. The count is left alone so the simulation goes on.
        Misuse("unref_device", dev, "device " + DeviceName(dev) + " freed while still referenced by " + Holders(dev));
        return;
    }
    DropReference(dev);
}

// ---------------------------------------------------------------------------------------
// Descriptors and topology

int Bus::GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc)
{
    Lock lock(m_mutex);
    if (!CheckDevice("get_device_descriptor", dev))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!desc)
    {
        Misuse("get_device_descriptor", dev, "null descriptor pointer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    FillDeviceDescriptor(dev->deviceDescriptor, *desc);
    return LIBUSB_SUCCESS;
}

int Bus::GetConfigDescriptor(const char* call, libusb_device* dev, int index, bool active,
                             libusb_config_descriptor** config)
{
    Lock lock(m_mutex);
    Advance();
    if (!CheckDevice(call, dev))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!config)
    {
        Misuse(call, dev, "null descriptor pointer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // One configuration; an unconfigured unit has no active one. A unit that left keeps the
    // descriptors libusb read when it arrived.
    if (active ? (dev->attached && dev->unit->Configuration() == 0) : index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    auto holder = std::make_unique<ConfigHolder>();
    const int r = ParseConfigDescriptor(dev->configDescriptor.data(), dev->configDescriptor.size(), *holder);
    if (r != LIBUSB_SUCCESS)
        return r;
    *config = &holder->desc;
    m_configs[*config] = std::move(holder);
    return LIBUSB_SUCCESS;
}

void Bus::FreeConfigDescriptor(libusb_config_descriptor* config)
{
    if (!config)
        return;
    Lock lock(m_mutex);
    if (m_configs.erase(config) == 0)
        Misuse("free_config_descriptor", nullptr, "descriptor freed twice or not from this library");
}

int Bus::ParseConfiguration(libusb_config_descriptor* config, const unsigned char* buffer, int size)
{
    Lock lock(m_mutex);
    if (!config || !buffer || size < 0)
    {
        Misuse("parse_configuration", nullptr, "null descriptor or buffer, or a negative size");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    auto holder = std::make_unique<ConfigHolder>();
    size_t consumed = 0;
    const int r = ParseConfigDescriptor(buffer, static_cast<size_t>(size), *holder, &consumed);
    if (r != LIBUSB_SUCCESS)
        return r;
    // The caller's record points into storage kept here until libusb_free_config_descriptor
    // (a second parse into the same record replaces it).
    *config = holder->desc;
    m_configs[config] = std::move(holder);
    return static_cast<int>(static_cast<size_t>(size) - consumed);
}

int Bus::DeviceTopology(const char* call, libusb_device* dev, uint8_t* bus, uint8_t* address,
                        std::vector<uint8_t>* ports)
{
    Lock lock(m_mutex);
    if (!CheckDevice(call, dev))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (bus)
        *bus = dev->bus;
    if (address)
        *address = dev->address;
    if (ports)
        *ports = dev->ports;
    return LIBUSB_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Handles and transfers

std::optional<UsbFault> Bus::TakeFault(const std::string& serial, const char* call, int32_t request)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        if ((!it->serial.empty() && it->serial != serial) || (!it->call.empty() && it->call != call) ||
            (it->request >= 0 && it->request != request))
            continue;
        UsbFault fault = *it;
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

int Bus::Open(libusb_device* dev, libusb_device_handle** handle)
{
    Lock lock(m_mutex);
    Advance();
    if (!CheckDevice("open", dev))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!handle)
    {
        Misuse("open", dev, "null handle pointer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    UsbLogRecord r = Record("open", dev);
    int result = LIBUSB_SUCCESS;
    if (!dev->attached)
    {
        result = LIBUSB_ERROR_NO_DEVICE;
    }
    else if (auto fault = TakeFault(dev->serial, "open", -1); fault && fault->result)
    {
        result = fault->result;
    }
    else
    {
        auto owned = std::make_unique<libusb_device_handle>();
        owned->id = m_nextId++;
        owned->dev = dev;
        *handle = owned.get();
        m_allHandles.emplace(owned.get(), std::move(owned));
        ++dev->refs;
        ++dev->handles;
    }
    return AppendResult(std::move(r), result);
}

void Bus::Close(libusb_device_handle* handle)
{
    if (!handle)
        return;
    Lock lock(m_mutex);
    if (!CheckHandle("close", handle))
        return;
    libusb_device* dev = handle->dev;
    handle->open = false;
    if (dev->attached)
        for (auto it = dev->unit->claimedBy.begin(); it != dev->unit->claimedBy.end();)
            it = it->second == handle ? dev->unit->claimedBy.erase(it) : std::next(it);
    --dev->handles;
    DropReference(dev);
    Append(Record("close", dev));
}

libusb_device* Bus::GetDevice(libusb_device_handle* handle)
{
    Lock lock(m_mutex);
    return CheckHandle("get_device", handle) ? handle->dev : nullptr;
}

int Bus::ControlTransfer(const char* call, libusb_device_handle* handle, const Setup& setup, unsigned char* data,
                         unsigned timeoutMs)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall(call, handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (setup.wLength > 0 && !data)
    {
        Misuse(call, handle->dev, "no buffer for " + std::to_string(setup.wLength) + " bytes");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    return DeviceRequest(lock, call, handle, setup, data, timeoutMs);
}

int Bus::DeviceRequest(Lock& lock, const char* call, libusb_device_handle* handle, const Setup& setup,
                       unsigned char* data, unsigned timeoutMs)
{
    libusb_device* dev = handle->dev;
    const bool in = (setup.bmRequestType & 0x80) != 0;
    UsbLogRecord r = Record(call, dev);
    r.entry.bm_request_type = setup.bmRequestType;
    r.entry.b_request = setup.bRequest;
    r.entry.w_value = setup.wValue;
    r.entry.w_index = setup.wIndex;
    r.entry.w_length = setup.wLength;
    r.entry.timeout_ms = timeoutMs;
    auto finish = [&](int result) { return AppendResult(std::move(r), result); };
    if (!dev->attached)
        return finish(LIBUSB_ERROR_NO_DEVICE);
    const UnitPtr unit = dev->unit;
    const auto fault = TakeFault(dev->serial, call, setup.bRequest);
    const uint32_t latency = unit->controlLatencyMs + (fault ? fault->latencyMs : 0);
    const bool silent = (fault && fault->silent) || unit->TakeSilence(setup);
    const auto start = Clock::now();
    auto gone = [&] { return !dev->attached; };

    if (silent || (timeoutMs && latency > timeoutMs))
    {
        if (WaitFor(lock, Deadline(start, timeoutMs), gone))
            return finish(LIBUSB_ERROR_NO_DEVICE);
        if (timeoutMs == 0)
        {
            r.entry.hang = 1;
            CopyText(r.entry.note, "no answer and no time-out: real libusb would wait for ever; ended after " +
                                       std::to_string(m_noTimeoutLimitMs) + " ms");
        }
        else
        {
            CopyText(r.entry.note, silent ? "no answer" : "slower than the time-out");
        }
        return finish(LIBUSB_ERROR_TIMEOUT);
    }
    if (latency > 0 && WaitFor(lock, start + std::chrono::milliseconds(latency), gone))
        return finish(LIBUSB_ERROR_NO_DEVICE);
    if (fault && fault->result)
    {
        CopyText(r.entry.note, "injected failure");
        return finish(fault->result);
    }

    ControlResult c = unit->Control(setup, in ? nullptr : data, Clock::now());
    CopyText(r.entry.note, c.note);
    int result = c.result;
    if (result >= 0)
    {
        if (in)
        {
            if (!c.reply.empty())
                std::memcpy(data, c.reply.data(), c.reply.size());
            r.data = c.reply;
        }
        else
        {
            r.data.assign(data, data + setup.wLength);
        }
        if (fault && fault->shortLength >= 0 && result > fault->shortLength)
        {
            result = fault->shortLength;
            if (in)
                r.data.resize(static_cast<size_t>(result));
        }
        r.entry.transferred = static_cast<uint32_t>(result);
    }
    if (c.move != Move::None)
        ScheduleMove(unit, c.move, false);
    return finish(result);
}

int Bus::BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                      int* transferred, unsigned timeoutMs)
{
    Lock lock(m_mutex);
    if (transferred)
        *transferred = 0;
    if (!EnterHandleCall("bulk_transfer", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    if (length < 0 || (length > 0 && !data))
    {
        Misuse("bulk_transfer", dev, "no buffer or a negative length");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    const bool in = (endpoint & 0x80) != 0;
    UsbLogRecord r = Record("bulk_transfer", dev);
    r.entry.endpoint = endpoint;
    r.entry.timeout_ms = timeoutMs;
    auto finish = [&](int result, int count) {
        if (transferred)
            *transferred = count;
        r.entry.result = result;
        r.entry.transferred = static_cast<uint32_t>(count);
        Append(std::move(r));
        return result;
    };
    if (!dev->attached)
        return finish(LIBUSB_ERROR_NO_DEVICE, 0);
    const UnitPtr unit = dev->unit;
    if (!unit->HasEndpoint(endpoint))
    {
        CopyText(r.entry.note, "no bulk endpoint with this address");
        return finish(LIBUSB_ERROR_IO, 0);
    }
    const auto fault = TakeFault(dev->serial, "bulk_transfer", endpoint);
    const uint32_t latency = fault ? fault->latencyMs : 0;
    const auto start = Clock::now();
    const auto deadline = Deadline(start, timeoutMs);
    auto gone = [&] { return !dev->attached; };
    auto timedOut = [&](const char* why) {
        if (timeoutMs == 0)
        {
            r.entry.hang = 1;
            CopyText(r.entry.note, std::string(why) +
                                       " and no time-out: real libusb would wait for ever; ended after " +
                                       std::to_string(m_noTimeoutLimitMs) + " ms");
        }
        else
        {
            CopyText(r.entry.note, why);
        }
        return finish(LIBUSB_ERROR_TIMEOUT, 0);
    };

    if ((fault && fault->silent) || (timeoutMs && latency > timeoutMs))
    {
        if (WaitFor(lock, deadline, gone))
            return finish(LIBUSB_ERROR_NO_DEVICE, 0);
        return timedOut("no answer");
    }
    if (latency > 0 && WaitFor(lock, start + std::chrono::milliseconds(latency), gone))
        return finish(LIBUSB_ERROR_NO_DEVICE, 0);
    if (fault && fault->result)
        return finish(fault->result, 0);

    int count = 0;
    if (!in)
    {
        unit->BulkOut(endpoint, data, static_cast<size_t>(length));
        r.data.assign(data, data + length);
        count = length;
        m_changed.notify_all();
    }
    else
    {
        if (!WaitFor(lock, deadline, [&] { return gone() || unit->BulkAvailable(endpoint); }))
            return timedOut("no data");
        if (gone())
            return finish(LIBUSB_ERROR_NO_DEVICE, 0);
        r.data = unit->BulkTake(endpoint, static_cast<size_t>(length));
        if (!r.data.empty())
            std::memcpy(data, r.data.data(), r.data.size());
        count = static_cast<int>(r.data.size());
    }
    if (fault && fault->shortLength >= 0 && count > fault->shortLength)
    {
        count = fault->shortLength;
        r.data.resize(static_cast<size_t>(count));
    }
    return finish(LIBUSB_SUCCESS, count);
}

int Bus::GetStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length)
{
    static const char* call = "get_string_descriptor_ascii";
    Lock lock(m_mutex);
    if (!EnterHandleCall(call, handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!data || length <= 0)
    {
        Misuse(call, handle->dev, "no buffer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // Index 0 is the language list, not a string.
    if (index == 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    unsigned char buffer[255];
    int r = DeviceRequest(lock, call, handle, {0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_STRING << 8, 0, 255},
                          buffer, 1000);
    if (r < 0)
        return r;
    if (r < 4)
        return LIBUSB_ERROR_IO;
    const uint16_t language = static_cast<uint16_t>(buffer[2] | (buffer[3] << 8));
    r = DeviceRequest(
        lock, call, handle,
        {0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, static_cast<uint16_t>(LIBUSB_DT_STRING << 8 | index), language, 255},
        buffer, 1000);
    if (r < 0)
        return r;
    if (r < 2 || buffer[1] != LIBUSB_DT_STRING || buffer[0] > r)
        return LIBUSB_ERROR_IO;
    int out = 0;
    for (int i = 2; i + 1 < buffer[0] && out < length - 1; i += 2)
        data[out++] = (buffer[i] & 0x80) || buffer[i + 1] ? '?' : buffer[i];
    data[out] = '\0';
    return out;
}

template <class Body>
int Bus::InterfaceCall(const char* call, libusb_device_handle* handle, int interface, Body body)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall(call, handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    UsbLogRecord r = Record(call, dev);
    r.entry.w_index = static_cast<uint16_t>(interface);
    const int result = dev->attached ? body(*dev->unit, r) : LIBUSB_ERROR_NO_DEVICE;
    return AppendResult(std::move(r), result);
}

int Bus::ClaimInterface(libusb_device_handle* handle, int interface)
{
    return InterfaceCall("claim_interface", handle, interface, [&](Unit& unit, UsbLogRecord& r) -> int {
        if (auto fault = TakeFault(unit.Serial(), "claim_interface", interface); fault && fault->result)
            return fault->result;
        const auto owner = unit.claimedBy.find(static_cast<uint8_t>(interface));
        if (interface < 0 || interface > 255 || unit.Configuration() == 0 ||
            !unit.HasInterface(static_cast<uint8_t>(interface)))
            return LIBUSB_ERROR_NOT_FOUND;
        if (owner != unit.claimedBy.end())
            return owner->second == handle ? LIBUSB_SUCCESS : LIBUSB_ERROR_BUSY;
        if (std::count(unit.kernelDriver.begin(), unit.kernelDriver.end(), interface))
        {
            CopyText(r.entry.note, "a kernel driver holds the interface");
            return LIBUSB_ERROR_BUSY;
        }
        unit.claimedBy[static_cast<uint8_t>(interface)] = handle;
        return LIBUSB_SUCCESS;
    });
}

int Bus::ReleaseInterface(libusb_device_handle* handle, int interface)
{
    return InterfaceCall("release_interface", handle, interface, [&](Unit& unit, UsbLogRecord&) -> int {
        const auto owner = unit.claimedBy.find(static_cast<uint8_t>(interface));
        if (interface < 0 || interface > 255 || owner == unit.claimedBy.end() || owner->second != handle)
            return LIBUSB_ERROR_NOT_FOUND;
        unit.claimedBy.erase(owner);
        // Releasing puts the interface back to its first alternate setting.
        unit.Control({0x01, LIBUSB_REQUEST_SET_INTERFACE, 0, static_cast<uint16_t>(interface), 0}, nullptr,
                     Clock::now());
        return LIBUSB_SUCCESS;
    });
}

int Bus::SetAltSetting(libusb_device_handle* handle, int interface, int alt)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall("set_interface_alt_setting", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    if (dev->attached)
    {
        Unit& unit = *dev->unit;
        const auto owner = unit.claimedBy.find(static_cast<uint8_t>(interface));
        const InterfaceInfo* info = unit.Descriptors().Interface(static_cast<uint8_t>(interface));
        if (interface < 0 || interface > 255 || owner == unit.claimedBy.end() || owner->second != handle || !info ||
            alt < 0 || alt >= info->alternates)
        {
            UsbLogRecord r = Record("set_interface_alt_setting", dev);
            r.entry.w_index = static_cast<uint16_t>(interface);
            r.entry.w_value = static_cast<uint16_t>(alt);
            r.entry.result = LIBUSB_ERROR_NOT_FOUND;
            CopyText(r.entry.note, "interface not claimed or no such alternate setting");
            Append(std::move(r));
            return LIBUSB_ERROR_NOT_FOUND;
        }
    }
    const int r = DeviceRequest(
        lock, "set_interface_alt_setting", handle,
        {0x01, LIBUSB_REQUEST_SET_INTERFACE, static_cast<uint16_t>(alt), static_cast<uint16_t>(interface), 0}, nullptr,
        1000);
    return r < 0 ? r : LIBUSB_SUCCESS;
}

int Bus::KernelDriverActive(libusb_device_handle* handle, int interface)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall("kernel_driver_active", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    if (!dev->attached)
        return LIBUSB_ERROR_NO_DEVICE;
    const Unit& unit = *dev->unit;
    if (interface < 0 || interface > 255 || !unit.HasInterface(static_cast<uint8_t>(interface)))
        return LIBUSB_ERROR_NOT_FOUND;
    return std::count(unit.kernelDriver.begin(), unit.kernelDriver.end(), interface) ? 1 : 0;
}

int Bus::DetachKernelDriver(libusb_device_handle* handle, int interface)
{
    return InterfaceCall("detach_kernel_driver", handle, interface, [&](Unit& unit, UsbLogRecord&) -> int {
        const auto found = std::find(unit.kernelDriver.begin(), unit.kernelDriver.end(), interface);
        if (interface < 0 || interface > 255 || found == unit.kernelDriver.end())
            return LIBUSB_ERROR_NOT_FOUND;
        unit.kernelDriver.erase(found);
        return LIBUSB_SUCCESS;
    });
}

int Bus::SetConfiguration(libusb_device_handle* handle, int configuration)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall("set_configuration", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    if (dev->attached)
    {
        int result = LIBUSB_SUCCESS;
        if (configuration < -1 || configuration > 1)
            result = LIBUSB_ERROR_NOT_FOUND;
        else if (!dev->unit->claimedBy.empty())
            result = LIBUSB_ERROR_BUSY;
        if (result != LIBUSB_SUCCESS)
        {
            UsbLogRecord r = Record("set_configuration", dev);
            r.entry.w_value = static_cast<uint16_t>(configuration);
            return AppendResult(std::move(r), result);
        }
    }
    const uint16_t value = configuration < 0 ? 0 : static_cast<uint16_t>(configuration);
    const int r = DeviceRequest(lock, "set_configuration", handle,
                                {0x00, LIBUSB_REQUEST_SET_CONFIGURATION, value, 0, 0}, nullptr, 1000);
    return r < 0 ? r : LIBUSB_SUCCESS;
}

int Bus::GetConfiguration(libusb_device_handle* handle, int* configuration)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall("get_configuration", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!configuration)
    {
        Misuse("get_configuration", handle->dev, "null configuration pointer");
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (!handle->dev->attached)
        return LIBUSB_ERROR_NO_DEVICE;
    *configuration = handle->dev->unit->Configuration();
    return LIBUSB_SUCCESS;
}

int Bus::ResetDevice(libusb_device_handle* handle)
{
    Lock lock(m_mutex);
    if (!EnterHandleCall("reset_device", handle))
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device* dev = handle->dev;
    UsbLogRecord r = Record("reset_device", dev);
    int result = LIBUSB_SUCCESS;
    if (!dev->attached)
    {
        result = LIBUSB_ERROR_NO_DEVICE;
    }
    else if (auto fault = TakeFault(dev->serial, "reset_device", -1); fault && fault->result)
    {
        result = fault->result;
    }
    else
    {
        const UnitPtr unit = dev->unit;
        const Move move = unit->ResetMove(Clock::now());
        if (move == Move::None)
        {
            unit->ResetState();
        }
        else
        {
            // The unit comes back as another device: libusb reports that the handle is lost.
            CopyText(r.entry.note,
                     move == Move::ToDfu ? "re-enumerates in DFU mode" : "re-enumerates in application mode");
            r.entry.result = LIBUSB_ERROR_NOT_FOUND;
            Append(std::move(r));
            ScheduleMove(unit, move, true);
            return LIBUSB_ERROR_NOT_FOUND;
        }
    }
    return AppendResult(std::move(r), result);
}

// ---------------------------------------------------------------------------------------
// Hot-plug

int Bus::HotplugRegister(libusb_context* given, int events, int flags, int vendorId, int productId, int deviceClass,
                         libusb_hotplug_callback_fn fn, void* user, libusb_hotplug_callback_handle* handle)
{
    static const char* call = "hotplug_register_callback";
    Lock lock(m_mutex);
    Advance();
    libusb_context* ctx = CheckContext(call, given);
    if (!ctx)
        return LIBUSB_ERROR_INVALID_PARAM;
    const int known = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    auto matchable = [](int v, int max) { return v == LIBUSB_HOTPLUG_MATCH_ANY || (v >= 0 && v <= max); };
    if (!fn || events == 0 || (events & ~known) || (flags & ~LIBUSB_HOTPLUG_ENUMERATE) ||
        !matchable(vendorId, 0xFFFF) || !matchable(productId, 0xFFFF) || !matchable(deviceClass, 0xFF))
        return LIBUSB_ERROR_INVALID_PARAM;
    HotplugCallback cb;
    cb.id = ++ctx->nextCallback;
    cb.events = events;
    cb.vendorId = vendorId;
    cb.productId = productId;
    cb.deviceClass = deviceClass;
    cb.fn = fn;
    cb.user = user;
    ctx->callbacks.push_back(cb);
    if (handle)
        *handle = cb.id;

    if ((flags & LIBUSB_HOTPLUG_ENUMERATE) && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED))
    {
        // The devices present now, held like events while the callback runs.
        std::vector<libusb_device*> present;
        for (libusb_device* dev : ctx->attached)
        {
            libusb_device_descriptor d;
            FillDeviceDescriptor(dev->deviceDescriptor, d);
            if ((vendorId == LIBUSB_HOTPLUG_MATCH_ANY || vendorId == d.idVendor) &&
                (productId == LIBUSB_HOTPLUG_MATCH_ANY || productId == d.idProduct) &&
                (deviceClass == LIBUSB_HOTPLUG_MATCH_ANY || deviceClass == d.bDeviceClass))
            {
                ++dev->refs;
                ++dev->events;
                present.push_back(dev);
            }
        }
        bool stop = false;
        for (libusb_device* dev : present)
        {
            if (!stop)
            {
                lock.unlock();
                stop = fn(ctx, dev, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, user) != 0;
                lock.lock();
            }
            --dev->events;
            DropReference(dev);
        }
        if (stop)
            Deactivate(ctx, cb.id);
    }
    return LIBUSB_SUCCESS;
}

void Bus::HotplugDeregister(libusb_context* given, libusb_hotplug_callback_handle handle)
{
    Lock lock(m_mutex);
    libusb_context* ctx = CheckContext("hotplug_deregister_callback", given);
    if (!ctx)
        return;
    Deactivate(ctx, handle);
    if (!ctx->delivering)
        std::erase_if(ctx->callbacks, [](const HotplugCallback& c) { return !c.active; });
}

const libusb_pollfd** Bus::GetPollfds(libusb_context* given)
{
    Lock lock(m_mutex);
    libusb_context* ctx = CheckContext("get_pollfds", given);
    if (!ctx || ctx->wakeFd < 0)
        return nullptr;
    auto** list = static_cast<const libusb_pollfd**>(std::calloc(2, sizeof(libusb_pollfd*)));
    if (list == nullptr)
        return nullptr;
    list[0] = &ctx->wakePollfd;
    return list;
}

int Bus::GetNextTimeout(libusb_context* given, timeval* tv)
{
    Lock lock(m_mutex);
    libusb_context* ctx = CheckContext("get_next_timeout", given);
    if (!ctx)
        return LIBUSB_ERROR_INVALID_PARAM;
    Advance();
    if (m_tasks.empty() || tv == nullptr)
        return 0;
    const auto left = std::max(Clock::duration::zero(), m_tasks.begin()->first - Clock::now());
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    tv->tv_sec = static_cast<time_t>(micros / 1000000);
    tv->tv_usec = static_cast<suseconds_t>(micros % 1000000);
    return 1;
}

int Bus::HandleEventsTimeout(libusb_context* given, const timeval* tv)
{
    Lock lock(m_mutex);
    libusb_context* ctx = CheckContext("handle_events_timeout", given);
    if (!ctx)
        return LIBUSB_ERROR_INVALID_PARAM;
    auto wait = std::chrono::microseconds(0);
    if (tv && tv->tv_sec >= 0 && tv->tv_usec >= 0)
        wait = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
    const auto deadline = Clock::now() + wait;
    if (ctx->wakeFd >= 0)
    {
        uint64_t count = 0;
        while (::read(ctx->wakeFd, &count, sizeof count) > 0)
        {
        }
    }
    const bool ready =
        WaitFor(lock, deadline, [&] { return !ctx->live || (!ctx->events.empty() && !ctx->delivering); });
    if (!ready)
        return LIBUSB_SUCCESS;
    if (!ctx->live)
        return LIBUSB_ERROR_INVALID_PARAM;
    ctx->delivering = true;
    while (!ctx->events.empty())
    {
        const HotplugEvent e = ctx->events.front();
        ctx->events.pop_front();
        libusb_device_descriptor d;
        FillDeviceDescriptor(e.device->deviceDescriptor, d);
        // By index: callbacks may register or deregister while one runs.
        for (size_t i = 0; i < ctx->callbacks.size(); ++i)
        {
            const HotplugCallback cb = ctx->callbacks[i];
            if (!cb.active || !(cb.events & e.event) ||
                (cb.vendorId != LIBUSB_HOTPLUG_MATCH_ANY && cb.vendorId != d.idVendor) ||
                (cb.productId != LIBUSB_HOTPLUG_MATCH_ANY && cb.productId != d.idProduct) ||
                (cb.deviceClass != LIBUSB_HOTPLUG_MATCH_ANY && cb.deviceClass != d.bDeviceClass))
                continue;
            lock.unlock();
            const int stop = cb.fn(ctx, e.device, e.event, cb.user);
            lock.lock();
            if (stop)
                Deactivate(ctx, cb.id);
        }
        --e.device->events;
        DropReference(e.device);
        if (!ctx->live)
            break;
    }
    ctx->delivering = false;
    std::erase_if(ctx->callbacks, [](const HotplugCallback& c) { return !c.active; });
    m_changed.notify_all();
    return LIBUSB_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Control

void Bus::Reset(UsbScenario scenario)
{
    Lock lock(m_mutex);
    // Units leave without events; open contexts keep going with the new units.
    for (const auto& unit : m_units)
        ++unit->moveTicket;
    for (libusb_context* ctx : m_contexts)
        ReleaseContext(ctx);
    m_units.clear();
    m_tasks.clear();
    m_faults.clear();
    m_log.clear();
    m_logBytes = 0;
    m_sequence = 0;
    m_misuses = 0;
    m_nextAddress.clear();
    m_epoch = Clock::now();
    m_scenario = std::move(scenario);
    m_noTimeoutLimitMs = m_scenario.noTimeoutLimitMs;
    for (const auto& config : m_scenario.devices)
    {
        auto unit = std::make_shared<Unit>(config);
        m_units.push_back(unit);
        if (config.plugged)
            Attach(unit, config.mode, false);
    }
    m_changed.notify_all();
}

Bus::UnitPtr Bus::FindUnit(const std::string& serial) const
{
    for (const auto& unit : m_units)
        if (unit->Serial() == serial)
            return unit;
    return nullptr;
}

Bus::UnitPtr Bus::RequireUnit(const std::string& serial) const
{
    UnitPtr unit = FindUnit(serial);
    if (!unit)
        throw UsbControlError(QCSIM_E_NO_DEVICE, "no unit " + serial);
    return unit;
}

qcsim_usb_device_info Bus::Info(Unit& unit)
{
    qcsim_usb_device_info info{};
    const bool dfu = unit.CurrentMode() == Mode::Dfu;
    CopyText(info.serial, unit.Serial());
    CopyText(info.product, dfu ? unit.Config().dfuProduct : unit.Config().product);
    info.vendor_id = unit.Config().vendorId;
    info.product_id = dfu ? unit.Config().dfuProductId : unit.Config().productId;
    info.plugged = unit.attached;
    info.mode = dfu ? QCSIM_USB_MODE_DFU : QCSIM_USB_MODE_APPLICATION;
    info.bus = unit.Config().bus;
    info.address = unit.address;
    info.dfu_state = unit.State(Clock::now());
    info.dfu_status = unit.Status();
    info.moving = unit.moving;
    info.arrivals = unit.arrivals;
    return info;
}

std::vector<qcsim_usb_device_info> Bus::Devices()
{
    Lock lock(m_mutex);
    Advance();
    std::vector<qcsim_usb_device_info> out;
    for (const auto& unit : m_units)
        out.push_back(Info(*unit));
    return out;
}

qcsim_usb_device_info Bus::FindDevice(const std::string& serial)
{
    Lock lock(m_mutex);
    Advance();
    return Info(*RequireUnit(serial));
}

void Bus::AddDevice(const std::string& json)
{
    Lock lock(m_mutex);
    Advance();
    UnitConfig config = ParseUnitConfig(json, m_scenario.vendorId, m_units.size());
    if (FindUnit(config.serial))
        throw UsbControlError(QCSIM_E_ARGUMENT, "serial " + config.serial + " is taken");
    auto unit = std::make_shared<Unit>(config);
    m_units.push_back(unit);
    if (config.plugged)
        Attach(unit, config.mode, true);
}

void Bus::Plug(const std::string& serial)
{
    Lock lock(m_mutex);
    Advance();
    UnitPtr unit = RequireUnit(serial);
    if (unit->attached)
        throw UsbControlError(QCSIM_E_STATE, serial + " is plugged");
    CancelMove(unit);
    Attach(unit, unit->CurrentMode(), true);
}

void Bus::Unplug(const std::string& serial)
{
    Lock lock(m_mutex);
    Advance();
    UnitPtr unit = RequireUnit(serial);
    if (!unit->attached)
        throw UsbControlError(QCSIM_E_STATE, serial + " is not plugged");
    CancelMove(unit);
    Detach(unit, true);
}

void Bus::ScriptStatus(const std::string& serial, const std::vector<StatusStep>& steps)
{
    Lock lock(m_mutex);
    RequireUnit(serial)->AddStatusSteps(steps);
}

void Bus::ClearScript(const std::string& serial)
{
    Lock lock(m_mutex);
    RequireUnit(serial)->ClearStatusSteps();
}

void Bus::SetLatency(const std::string& serial, uint32_t ms)
{
    Lock lock(m_mutex);
    if (!serial.empty())
    {
        RequireUnit(serial)->controlLatencyMs = ms;
        return;
    }
    for (const auto& unit : m_units)
        unit->controlLatencyMs = ms;
}

void Bus::SetNoTimeoutLimit(uint32_t ms)
{
    Lock lock(m_mutex);
    m_noTimeoutLimitMs = std::max<uint32_t>(ms, 1);
}

void Bus::AddFault(const UsbFault& fault)
{
    Lock lock(m_mutex);
    m_faults.push_back(fault);
}

void Bus::ClearFaults()
{
    Lock lock(m_mutex);
    m_faults.clear();
}

void Bus::BulkQueue(const std::string& serial, uint8_t endpoint, std::vector<uint8_t> packet)
{
    Lock lock(m_mutex);
    if (!(endpoint & 0x80))
        throw UsbControlError(QCSIM_E_ARGUMENT, "not an IN endpoint address");
    RequireUnit(serial)->BulkQueue(endpoint, std::move(packet));
    m_changed.notify_all();
}

std::vector<uint8_t> Bus::ReadFlash(const std::string& serial, uint16_t image)
{
    Lock lock(m_mutex);
    const auto* bytes = RequireUnit(serial)->Image(image);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

void Bus::WriteFlash(const std::string& serial, uint16_t image, std::vector<uint8_t> bytes)
{
    Lock lock(m_mutex);
    UnitPtr unit = RequireUnit(serial);
    if (bytes.size() > unit->Config().flashSize)
        throw UsbControlError(QCSIM_E_ARGUMENT, "larger than the flash");
    unit->SetImage(image, std::move(bytes));
}

size_t Bus::LogCount()
{
    Lock lock(m_mutex);
    return m_log.size();
}

bool Bus::LogEntry(size_t index, UsbLogRecord& out)
{
    Lock lock(m_mutex);
    if (index >= m_log.size())
        return false;
    out = m_log[index];
    return true;
}

void Bus::ClearLog()
{
    Lock lock(m_mutex);
    m_log.clear();
    m_logBytes = 0;
    m_misuses = 0;
}

uint32_t Bus::MisuseCount()
{
    Lock lock(m_mutex);
    return m_misuses;
}

} // namespace qcsim::usb
