/*
 * Answers the calls of a USB audio driver from units held in memory, and lets a test change those
 * units from outside. A driver call fills a Call with its log fields and flags, then hands Run a
 * resolver that finds the unit and a body that does the work; Run adds latency, checks and faults,
 * and logs the outcome. Control methods work on the units directly and report errors by throwing
 * ControlError. Functions whose names end in "Locked" expect m_mutex to be held. Plug changes only
 * queue notices, which FlushEvents delivers once the mutex is free. A timer thread carries out
 * delayed restarts and the phases of a firmware update.
 */
#include "VirtualDriver.h"

#include "BlockFirmware.h"
#include "TextUtf16.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace qcsim
{

namespace
{

// Set while this thread is delivering notices. A callback that calls the driver reaches
// FlushEvents again on the same thread, which would otherwise try to take m_callbackMutex a second
// time.
thread_local bool t_flushing = false;

// Cuts text that does not fit and ends it with a zero: with a capacity of 8, "ABCDEFGHIJ" is
// stored as "ABCDEFG".
void CopyName(char* dest, size_t capacity, const std::string& text)
{
    std::snprintf(dest, capacity, "%s", text.c_str());
}

// Fault rules are compared with the short names given to Run, so "TUSBAUDIO_SetSampleRate" becomes
// "SetSampleRate". A name without the prefix, or shorter than it, comes back unchanged.
std::string StripPrefix(const std::string& call)
{
    static const std::string prefix = "TUSBAUDIO_";
    return call.compare(0, prefix.size(), prefix) == 0 ? call.substr(prefix.size()) : call;
}

} // namespace

// The world is built before the timer thread starts, so TimerLoop finds it complete. The mutex is
// taken because BuildLocked expects its caller to hold it.
VirtualDriver::VirtualDriver(Scenario scenario)
    // A driver of its own epochs: a client that read the log of a daemon before this one does
    // not take this one's entries for those.
    : m_logEpoch(std::random_device{}() | static_cast<uint64_t>(std::random_device{}()) << 32)
{
    {
        std::lock_guard lock(m_mutex);
        BuildLocked(scenario);
    }
    m_timer = std::thread([this] { TimerLoop(); });
}

// The flag and the world number change under the mutex, so a waiter cannot test its condition and
// fall asleep between the change and the wake-up. Raising m_world also ends the waits of delayed
// faults, which look at the world and not at m_stopping.
VirtualDriver::~VirtualDriver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ++m_world;
    }
    m_timerWake.notify_all();
    m_changed.notify_all();
    // Joined with the mutex released: TimerLoop needs it to leave its wait and see m_stopping.
    m_timer.join();
}

void VirtualDriver::Reset(Scenario scenario)
{
    {
        std::lock_guard lock(m_mutex);
        // Every unit of the world before leaves and every unit of the new one arrives, as
        // watchers hear it: a program that listed a unit does not keep it after the reset.
        std::vector<HotplugEvent> left;
        // The departures are collected first, because BuildLocked empties m_devices.
        for (const DevicePtr& device : m_devices)
            if (device->plugged)
                left.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()),
                                device->VendorId(), device->ProductId(), false});
        // This also empties the notice queue, so the departures stay in a local list until it has
        // returned.
        BuildLocked(scenario);
        std::vector<HotplugEvent> notices = std::move(left);
        for (const DevicePtr& device : m_devices)
            if (device->plugged)
                notices.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()),
                                   device->VendorId(), device->ProductId(), true});
        for (HotplugEvent& notice : notices)
            m_events.push_back(std::move(notice));
        m_undelivered += notices.size();
    }
    // Calls that wait at a request gate or in a delayed fault belong to the world before; this
    // wakes them to find that out.
    m_changed.notify_all();
    m_timerWake.notify_all();
    FlushEvents();
}

// Replaces the whole simulated world. m_nextHandle and m_sequence run on, so a handle number from
// the world before is not given out again straight away and log sequence numbers keep rising. The
// hotplug callback and the handle guard stay in place too.
void VirtualDriver::BuildLocked(const Scenario& scenario)
{
    // Tasks and waits remember the number they started with; raising it turns those of the world
    // before into no-ops.
    ++m_world;
    m_scenario = scenario;
    m_devices.clear();
    m_enumeration.clear();
    m_handles.clear();
    m_faults.clear();
    m_log.clear();
    // Readers address log entries by index, and a new epoch tells them that their indices no
    // longer hold.
    ++m_logEpoch;
    m_asioPreferred.reset();
    m_image.clear();
    m_imageLoaded = false;
    m_dfu = DfuProcedure{};
    m_dfuScripts.clear();
    m_callUs = scenario.latency.callUs;
    m_transferUs = scenario.latency.transferUs;
    m_perKibUs = scenario.latency.perKibUs;
    // m_undelivered counts the queued notices plus one that a callback is handling right now. Only
    // the queued ones are dropped here: with 3 queued and 1 being delivered, 4 becomes 1, and
    // FlushEvents takes off the last one itself.
    m_undelivered -= m_events.size();
    m_events.clear();
    m_tasks.clear();
    // Log times and meter times count from here, so both start at zero again with a new world.
    m_epoch = Clock::now();
    for (const auto& config : scenario.devices)
    {
        auto device = std::make_shared<VirtualDevice>(config, scenario.vendorId);
        m_devices.push_back(device);
        // m_devices owns the companion, right after its unit; the unit itself holds just a weak
        // pointer to it.
        std::shared_ptr<VirtualDevice> companion;
        if (config.model == Model::BTSS)
        {
            companion = VirtualDevice::MakeCompanion(*device);
            device->companion = companion;
            // Recorded even when the unit starts unplugged, so that a later plug knows whether to
            // bring the companion along.
            device->companionDetached = !config.companion.plugged;
            m_devices.push_back(companion);
        }
        if (config.plugged)
        {
            // Set directly and not through PlugLocked, which would queue arrival notices: the
            // constructor wants none, and Reset writes its own.
            device->plugged = true;
            ++device->generation;
            if (companion && !device->companionDetached)
            {
                companion->plugged = true;
                ++companion->generation;
            }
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
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_epoch).count());
}

// A handle or list entry is good while the unit is plugged and has not been replugged since.
// Opened at generation 3, a handle fails after an unplug because plugged is false, and still fails
// after the next plug because the generation is then 4. A null device is not current.
bool VirtualDriver::Current(const DevicePtr& device, uint64_t generation) const
{
    return device && device->plugged && device->generation == generation;
}

// Builds a Windows device interface path. For vendor 0x1234 and product 0xAF21 it starts with
// \\?\USB#VID_1234&PID_AF21# and goes on with the serial. A unit and its companion share a serial,
// so the product id is what tells their paths apart.
std::string VirtualDriver::DevicePath(uint16_t vendorId, uint16_t productId, const std::string& serial)
{
    char ids[64];
    std::snprintf(ids, sizeof ids, "\\\\?\\USB#VID_%04X&PID_%04X#", vendorId, productId);
    return ids + serial + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

// ---- call scaffolding ----

void VirtualDriver::Wait(uint32_t micros) const
{
    if (micros == 0)
        return;
    // The deadline is fixed before sleeping, so an overshoot is not added to it. A wait of 500 us
    // sleeps until 400 us and yields for the rest; one of 150 us is spent yielding altogether.
    const auto until = Clock::now() + std::chrono::microseconds(micros);
    // Sleeps overshoot by tens of microseconds: sleep most of the time, then spin.
    if (micros > 200)
        std::this_thread::sleep_until(until - std::chrono::microseconds(100));
    while (Clock::now() < until)
        std::this_thread::yield();
}

// The common path of the driver calls. The order matters: latency, lock, update progress,
// resolver, request gate, refusals, faults, body, restart, log. A call that is refused on the way
// skips the body but still gets its log entry. The resolver may run more than once, because waits
// on the way release the mutex.
uint32_t VirtualDriver::Run(const char* name, Call& call, const Resolver& resolve, const Body& body)
{
    // Spent before the mutex is taken, so slow calls do not hold each other up. With 50 us per
    // call, 100 us per transfer and 2000 us per KiB, a request of 512 bytes takes 50 + 100 + 1000
    // = 1150 us.
    uint64_t latency = m_callUs.load();
    if (call.reachesDevice)
        latency += m_transferUs.load() + static_cast<uint64_t>(call.wireBytes) * m_perKibUs.load() / 1024;
    Wait(static_cast<uint32_t>(std::min<uint64_t>(latency, UINT32_MAX)));

    call.lock = std::unique_lock(m_mutex);
    auto& e = call.record.entry;
    CopyName(e.call, sizeof e.call, name);
    // Taken after the latency and under the mutex: the time at which the call takes effect, not
    // the time at which it was made.
    e.time_us = Micros();
    // A unit on its way through an update is where its timeline says.
    AdvanceDfuLocked();

    // Sets call.device, and call.handle for calls by handle, even for some failures, so that the
    // log can name the unit.
    uint32_t status = resolve(call);
    // As the USB driver for real units does, a take or a give-back of a unit under the kernel's
    // audio driver holds the unit's request gate throughout, slow as it may be: every request
    // to the unit, and the hold query, waits until it has ended.
    const DevicePtr gated =
        status == TSTATUS_SUCCESS && call.device && call.device->Config().kernelDriver ? call.device : nullptr;
    // A take or give-back does not wait here for another one; they are counted, and the gate opens
    // when the count is back at zero.
    if (gated && !call.holdChange && (call.reachesDevice || call.classRequest || call.holdQuery) &&
        gated->holdChanges > 0)
    {
        // The wait releases the mutex, so the world may be reset or the unit replugged meanwhile.
        // Either one ends the wait, as does the driver's shutdown.
        const uint64_t world = m_world;
        const uint64_t generation = gated->generation;
        m_changed.wait(call.lock, [&] {
            return gated->holdChanges == 0 || m_stopping || m_world != world || !Current(gated, generation);
        });
        // The handle may have been closed during the wait, which would leave call.handle pointing
        // at an erased entry.
        status = resolve(call);
    }
    // Needed because a latency fault on the take releases the mutex while it waits; the count is
    // what keeps other requests out during that time.
    if (gated && call.holdChange)
        ++gated->holdChanges;
    if (status == TSTATUS_SUCCESS && call.audioOnly && call.device && !call.device->HasAudio())
        status = TSTATUS_NOT_SUPPORTED;
    // Holds for the unit's companion as well, since DfuBusyLocked looks at the whole unit.
    if (status == TSTATUS_SUCCESS && call.busyCheck && DfuBusyLocked(call.device))
        status = TSTATUS_DEVICE_BUSY;
    // The kernel's audio driver, or another process that took the unit from it, has the
    // control interface: as the USB driver for real units answers.
    if (status == TSTATUS_SUCCESS && call.classRequest && call.device && call.device->Config().kernelDriver &&
        call.device->controlTaker != call.record.entry.handle)
        status = call.device->controlTaker == 0 ? TSTATUS_DEVICE_BUSY : TSTATUS_RESOURCE_IN_USE;
    // Faults come after the checks above, so a call that is refused anyway does not use up a rule.
    if (status == TSTATUS_SUCCESS)
        status = ApplyFaults(call, resolve);
    if (status == TSTATUS_SUCCESS)
        status = body(call);
    // Tests the same condition as the increment, so the count is returned also when a fault or the
    // body failed. Of two overlapping takes the first to end lowers it from 2 to 1, and the second
    // wakes the waiters.
    if (gated && call.holdChange && --gated->holdChanges == 0)
        m_changed.notify_all();
    e.status = status;
    if (call.device)
        CopyName(e.serial, sizeof e.serial, call.device->Serial());

    // A unit that accepted its initialisation command restarts once the reply is out; so
    // does a BTXR whose device mode was written.
    if (call.device && call.device->Quillet() && call.device->Quillet()->TakeInitCommand() &&
        call.device->AwaitingInit() && call.device->plugged)
        RestartLocked(call.device);
    // Comes after the status is settled: this call keeps its own result, while the next one on the
    // same handle finds the unit gone.
    if (call.device && call.device->Btxr() && call.device->Btxr()->TakeRestart() && call.device->plugged)
        RestartLocked(call.device);

    e.sequence = ++m_sequence;
    // Filled in before the record is moved into the log, because e refers to that record.
    e.data_size = static_cast<uint32_t>(call.record.data.size());
    m_log.push_back(std::move(call.record));
    // Dropping the oldest entry moves the others down by one: what was at index 11 is now at 10.
    // The new epoch lets a reader notice.
    if (m_log.size() > kLogCapacity)
    {
        m_log.pop_front();
        ++m_logEpoch;
    }
    // FlushEvents takes the mutex itself, and the callbacks it runs may call the driver.
    call.lock.unlock();
    FlushEvents();
    return status;
}

// Applies the first matching rule. Returns the status with which the call must end, or success to
// let the body run, in which case call.shortLength may limit the byte count it reports.
uint32_t VirtualDriver::ApplyFaults(Call& call, const Resolver& resolve)
{
    // A call without a unit is looked up under an empty serial, so rules that name a serial do not
    // match it.
    const std::string serial = call.device ? call.device->Serial() : std::string();
    FaultRule* rule = FindFault(serial, call.record.entry.call, call.record.entry.request);
    if (!rule)
        return TSTATUS_SUCCESS;
    // Used up before the wait below: the wait releases the mutex, and by its end m_faults may have
    // changed and the pointer may no longer hold.
    const FaultRule fault = ConsumeFault(rule);

    if (fault.latencyMs > 0)
    {
        // A timeout of 0 means no limit. With a timeout of 100 ms and a delay of 250 ms the call
        // waits 100 ms and times out; with no timeout it waits 250 ms and goes on.
        const bool timesOut = call.timeoutMs != 0 && call.timeoutMs < fault.latencyMs;
        const uint32_t waitMs = timesOut ? call.timeoutMs : fault.latencyMs;
        const uint64_t world = m_world;
        const DevicePtr device = call.device;
        const uint64_t generation = device ? device->generation : 0;
        // A call without a unit is cut short only by a new world or shutdown; one with a unit also
        // by that unit's leaving or being replugged.
        auto gone = [&] { return m_world != world || (device && !Current(device, generation)); };
        m_changed.wait_for(call.lock, std::chrono::milliseconds(waitMs), gone);
        if (gone())
        {
            // The handle's entry may have been erased along with the world before.
            call.handle = nullptr;
            return TSTATUS_REQUEST_ABORTED;
        }
        // The body does not run, so a request that times out leaves the unit's state as it was.
        // The rule's own status is not used in this case.
        if (timesOut)
            return TSTATUS_TIMEOUT;
        // The handle may have been closed meanwhile.
        if (const uint32_t again = resolve(call); again != TSTATUS_SUCCESS)
            return again;
    }
    if (fault.status != TSTATUS_SUCCESS)
        return fault.status;
    // A negative value means no limit; the bodies test for 0 or more before they cut their count.
    call.shortLength = fault.shortLength;
    return TSTATUS_SUCCESS;
}

// Goes through the rules in the order they were added. An empty serial, an empty call and a
// negative request each match anything: a rule with call "SetSampleRate" and the other two left
// open hits that call on whichever unit comes first. The pointer is good until m_faults changes.
FaultRule* VirtualDriver::FindFault(const std::string& serial, const std::string& call, int32_t request)
{
    for (auto& rule : m_faults)
    {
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

// A true result has used up one count of the rule. ControlTransfer asks for it last in its
// condition, so a reply that does not qualify costs nothing.
bool VirtualDriver::TakeUpdateLoopFault(const std::string& serial, int32_t request)
{
    // Only a rule that names the fault: the catch-all rules are for the calls themselves.
    for (auto& rule : m_faults)
    {
        if (rule.call != kUpdateLoopFault || (!rule.serial.empty() && rule.serial != serial) ||
            (rule.request >= 0 && rule.request != request))
            continue;
        // The loop must end here, since using up the last count erases the element it stands on.
        ConsumeFault(&rule);
        return true;
    }
    return false;
}

// Returns a copy because the rule may be erased. A count of 2 goes to 1 and the rule stays; at 0
// it is removed. A rule whose count starts at 0 or below does not run out. The argument must point
// into m_faults, as its index is worked out from the address.
FaultRule VirtualDriver::ConsumeFault(FaultRule* rule)
{
    const FaultRule copy = *rule;
    if (rule->count > 0 && --rule->count == 0)
        m_faults.erase(m_faults.begin() + (rule - m_faults.data()));
    return copy;
}

// Makes a function and not a result, so that Run can look the handle up again after a wait. With
// allowGone, a handle whose unit has left or been replugged still resolves; CloseDevice needs
// that.
VirtualDriver::Resolver VirtualDriver::ByHandle(uint32_t handle, bool allowGone)
{
    return [this, handle, allowGone](Call& call) -> uint32_t {
        call.record.entry.handle = handle;
        const auto it = m_handles.find(handle);
        // A handle that the guard refuses looks just like one that does not exist. The device is
        // cleared because an earlier pass for the same call may have set it.
        if (it == m_handles.end() || (m_handleGuard && !m_handleGuard(handle)))
        {
            call.device.reset();
            call.handle = nullptr;
            return TSTATUS_INVALID_HANDLE;
        }
        call.handle = &it->second;
        call.device = it->second.device;
        // Tested after call.device is set, so the log entry of a stale handle still carries the
        // unit's serial.
        if (!allowGone && !Current(it->second.device, it->second.generation))
            return TSTATUS_DEVICE_DISCONNECTED;
        return TSTATUS_SUCCESS;
    };
}

// The index counts in the list of the last enumeration, not in what is on the bus now. A unit that
// was replugged since has a newer generation and is reported as not present until the next
// EnumerateDevices.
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

// The unit the ASIO calls work on: the preferred one while it is plugged, otherwise the first
// current unit with audio in the enumerated list. Unplugging the preferred unit does not clear the
// preference, so the unit takes over again when it returns.
VirtualDriver::DevicePtr VirtualDriver::AsioDeviceLocked() const
{
    if (auto preferred = m_asioPreferred.lock(); preferred && preferred->plugged)
        return preferred;
    for (const auto& entry : m_enumeration)
        if (Current(entry.device, entry.generation) && entry.device->HasAudio())
            return entry.device;
    return nullptr;
}

// ---- driver calls ----

uint32_t VirtualDriver::GetApiVersion()
{
    Call call;
    // The status is dropped and the version returned regardless: a fault rule can delay this call
    // but not change its answer. Major 2 and minor 3 would give 0x00020003.
    Run("GetApiVersion", call, NoDevice, [](Call&) { return TSTATUS_SUCCESS; });
    return (TUSBAUDIO_API_VERSION_MJ << 16) | TUSBAUDIO_API_VERSION_MN;
}

// The major number must match exactly, and the minor may not be above the driver's. A driver at
// 2.3 accepts 2.1 and refuses 2.4 and 3.0. The log keeps 16 bits of each number, while the
// comparison uses the full values.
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

// Does not go through Run, so it adds no latency and no log entry. The texts are string literals
// that the caller must not free.
const char* VirtualDriver::StatusCodeString(uint32_t status)
{
    switch (status)
    {
    case TSTATUS_SUCCESS:
        return "The operation completed successfully.";
    case TSTATUS_GENERIC_ERROR:
        return "The operation failed.";
    case TSTATUS_TIMEOUT:
        return "The operation timed out.";
    case TSTATUS_RESOURCE_IN_USE:
        return "A required resource is in use.";
    case TSTATUS_DEVICE_BUSY:
        return "The device is busy.";
    case TSTATUS_NO_MEMORY:
        return "Not enough memory.";
    case TSTATUS_NOT_SUPPORTED:
        return "The operation is not supported.";
    case TSTATUS_NOT_ALLOWED:
        return "The operation is not allowed.";
    case TSTATUS_INVALID_PARAMETER:
        return "A parameter is invalid.";
    case TSTATUS_NULL_POINTER:
        return "A required pointer is null.";
    case TSTATUS_BUFFER_TOO_SMALL:
        return "The buffer is too small.";
    case TSTATUS_INVALID_INDEX:
        return "The index is out of range.";
    case TSTATUS_INVALID_LENGTH:
        return "The length is invalid.";
    case TSTATUS_INVALID_HANDLE:
        return "The handle is invalid.";
    case TSTATUS_DEVICE_NOT_PRESENT:
        return "The device is no longer present.";
    case TSTATUS_VERSION_MISMATCH:
        return "The requested API version is not supported.";
    case TSTATUS_REQUEST_STALLED:
        return "The device stalled the request.";
    case TSTATUS_NO_DEVICE:
        return "No device is available.";
    case TSTATUS_DEVICE_DISCONNECTED:
        return "The device has been disconnected.";
    case TSTATUS_ENTITY_NOT_FOUND:
        return "The entity was not found.";
    case TSTATUS_INVALID_PROPERTY:
        return "The property is invalid.";
    case TSTATUS_DEVICE_IN_USE:
        return "The device is in use.";
    case TSTATUS_REQUEST_ABORTED:
        return "The request was aborted.";
    default:
        return "Unknown status code.";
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

// Takes a snapshot in the order of m_devices, with the generation of that moment. Later plugs,
// unplugs and renumbering do not show in it until the next enumeration, though ByIndex notices
// entries that went stale.
void VirtualDriver::EnumerateLocked()
{
    m_enumeration.clear();
    for (const auto& device : m_devices)
        if (device->plugged)
            m_enumeration.push_back({device, device->generation});
}

// Counts the snapshot, including units that have left since it was taken.
uint32_t VirtualDriver::GetDeviceCount()
{
    Call call;
    // Stays 0 when a fault ends the call before the body.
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
        // Handle 0 is skipped when the counter wraps, because a controlTaker of 0 stands for the
        // kernel's driver: after 0xFFFFFFFF comes 1.
        const uint32_t id = m_nextHandle++;
        if (m_nextHandle == 0)
            m_nextHandle = 1;
        // The generation at opening is kept in the handle; a later replug makes the two differ and
        // so ends the handle's use. The notification queue starts empty.
        m_handles[id] = Handle{c.device, c.device->generation, {}};
        *handle = id;
        c.record.entry.handle = id;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::CloseDevice(uint32_t handle)
{
    Call call;
    // Resolves with allowGone, or the handles of units that have left could not be closed and
    // would pile up in m_handles.
    return Run("CloseDevice", call, ByHandle(handle, true), [&](Call& c) {
        // A unit taken from the kernel's driver goes back to it when its taker closes.
        if (c.device && c.device->controlTaker == handle)
            c.device->controlTaker = 0;
        // c.handle points into this entry and must not be used after the erase.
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
        // Tells the unit whether it is the one that ASIO calls currently reach.
        c.device->FillProperties(*properties, AsioDeviceLocked() == c.device);
        return TSTATUS_SUCCESS;
    });
}

// For a unit under the kernel's audio driver the answer is 1 while that driver holds it, 3 when
// this handle took it and 2 when another handle did. A unit that is exclusive without the kernel's
// driver answers 0, unless the caller asks for shared use.
uint32_t VirtualDriver::GetUnitHold(uint32_t handle, uint32_t* hold, bool shared)
{
    Call call;
    // Makes the query wait for a take under way. It is not marked as a class request, so a handle
    // that does not hold the unit may ask too.
    call.holdQuery = true;
    return Run("GetUnitHold", call, ByHandle(handle), [&](Call& c) {
        if (!hold)
            return TSTATUS_NULL_POINTER;
        if (c.device->Config().kernelDriver)
        {
            const uint32_t taker = c.device->controlTaker;
            *hold = taker == 0 ? 1u : taker == handle ? 3u : 2u;
            return TSTATUS_SUCCESS;
        }
        if (!c.device->Config().exclusive || shared)
            return TSTATUS_NOT_SUPPORTED;
        *hold = 0;
        return TSTATUS_SUCCESS;
    });
}

// The unit belongs to the handle, not to the process: a second handle of the same program is
// refused. Taking again with the same handle succeeds and changes nothing.
uint32_t VirtualDriver::TakeControl(uint32_t handle)
{
    Call call;
    // Run counts the change as under way, and other requests to the unit wait until it has ended.
    call.holdChange = true;
    return Run("TakeControl", call, ByHandle(handle), [&](Call& c) {
        if (!c.device->Config().kernelDriver)
            return TSTATUS_NOT_SUPPORTED;
        if (c.device->controlTaker != 0 && c.device->controlTaker != handle)
            return TSTATUS_RESOURCE_IN_USE;
        c.device->controlTaker = handle;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GiveAudioBack(uint32_t handle)
{
    Call call;
    call.holdChange = true;
    return Run("GiveAudioBack", call, ByHandle(handle), [&](Call& c) {
        if (!c.device->Config().kernelDriver)
            return TSTATUS_NOT_SUPPORTED;
        // Giving back a unit that the kernel's driver already holds passes this test and succeeds.
        if (c.device->controlTaker != 0 && c.device->controlTaker != handle)
            return TSTATUS_RESOURCE_IN_USE;
        c.device->controlTaker = 0;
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
        // The size counts UTF-16 units including the closing zero: an id of 20 units needs a size
        // of 21.
        if (id.size() + 1 > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        CopyUtf16(id, buffer, size);
        return TSTATUS_SUCCESS;
    });
}

// Goes through Run for latency, faults and the log alone; the callback itself is set through
// SetHotplugCallback.
uint32_t VirtualDriver::UnregisterPnpNotification()
{
    Call call;
    return Run("UnregisterPnpNotification", call, NoDevice, [](Call&) { return TSTATUS_SUCCESS; });
}

uint32_t VirtualDriver::AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                            uint8_t channel, void* data, uint32_t length, uint32_t* transferred,
                                            uint32_t timeoutMs)
{
    // Audio-control requests go to the unit's audio-control interface (0).
    ControlSetup setup;
    setup.in = in;
    setup.recipient = 1;
    setup.classRequest = true;
    setup.request = request;
    // The selector goes into the high byte and the channel into the low one: selector 2 on channel
    // 1 gives 0x0201. In wIndex the entity is the high byte and the interface the low one, so
    // entity 0x0A gives 0x0A00.
    setup.wValue = static_cast<uint16_t>((selector << 8) | channel);
    setup.wIndex = static_cast<uint16_t>(entity << 8);
    return ControlTransfer(in ? "AudioControlRequestGet" : "AudioControlRequestSet", handle, setup, data, length,
                           transferred, timeoutMs);
}

// Mind the parameter order: wIndex comes before wValue here, the reverse of ControlSetup.
uint32_t VirtualDriver::ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest,
                                           uint8_t request, uint16_t wIndex, uint16_t wValue, uint32_t length,
                                           void* data, uint32_t* transferred, uint32_t timeoutMs)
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

// Carries both kinds of control request to the unit. The setup fields are logged before Run, since
// fault rules may match on the request number.
uint32_t VirtualDriver::ControlTransfer(const char* name, uint32_t handle, const ControlSetup& setup, void* data,
                                        uint32_t length, uint32_t* transferred, uint32_t timeoutMs)
{
    // Cleared first, so that a call which fails before its body reports 0 bytes.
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
    call.classRequest = true;
    call.reachesDevice = true;
    call.wireBytes = length;
    // Outgoing data is copied before Run, so the log shows it also for a request that is refused.
    // Null data is left out here and turned down in the body.
    if (!setup.in && data)
        call.record.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return Run(name, call, ByHandle(handle), [&](Call& c) {
        if (length > 0 && !data)
            return TSTATUS_NULL_POINTER;
        uint32_t count = 0;
        uint32_t status;
        if (setup.in)
        {
            std::vector<uint8_t> reply;
            status = c.device->ControlIn(setup, length, Seconds(), reply);
            // The low three bits of the request are masked off before the comparison. The fault
            // keeps the low three bits of the first reply byte and sets the bits above them to 1:
            // 0x02 becomes 0x0A. The size test comes before the fault is taken, because the first
            // byte is rewritten in place.
            if (status == TSTATUS_SUCCESS && !setup.classRequest && (setup.request & 0xF8) == kReqGetUpdate &&
                reply.size() >= 2 && TakeUpdateLoopFault(c.device->Serial(), setup.request))
                reply[0] = static_cast<uint8_t>((reply[0] & 0x07) | (1u << 3)); // continuation 1
            if (status == TSTATUS_SUCCESS)
            {
                // The smallest of reply, buffer and fault limit wins: a reply of 20 bytes into a
                // buffer of 64 with a short length of 8 gives 8.
                count = static_cast<uint32_t>(std::min<size_t>(reply.size(), length));
                if (c.shortLength >= 0)
                    count = std::min(count, static_cast<uint32_t>(c.shortLength));
                if (count > 0)
                    std::memcpy(data, reply.data(), count);
                // Logs what the host received, not what the unit produced.
                c.record.data.assign(reply.begin(), reply.begin() + count);
            }
        }
        else
        {
            // The unit gets the full data even under a short-length fault; only the count reported
            // to the host is cut.
            status = c.device->ControlOut(setup, static_cast<const uint8_t*>(data), length);
            if (status == TSTATUS_SUCCESS)
            {
                count = length;
                if (c.shortLength >= 0)
                    count = std::min(count, static_cast<uint32_t>(c.shortLength));
            }
        }
        // Also set after a failure, where the count is still 0.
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
    call.reachesDevice = true;
    call.wireBytes = size;
    return Run("GetUsbConfigDescriptor", call, ByHandle(handle), [&](Call& c) {
        // Without a place for the count the call is refused even when the buffer is good.
        if ((size > 0 && !buffer) || !returned)
            return TSTATUS_NULL_POINTER;
        const auto& d = c.device->ConfigDescriptor();
        // Like a GET_DESCRIPTOR with a short wLength: the first `size` bytes.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(d.size(), size));
        if (c.shortLength >= 0)
            n = std::min(n, static_cast<uint32_t>(c.shortLength));
        if (n > 0)
            std::memcpy(buffer, d.data(), n);
        // Logs the bytes actually returned, after the buffer size and a short-length fault have
        // cut them.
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
    // As in a USB GET_DESCRIPTOR request, type 3 (string) is the high byte and the index the low
    // one: index 2 is logged as 0x0302. The language goes into the log and does not affect which
    // text is returned.
    call.record.entry.w_value = static_cast<uint16_t>(0x0300 | index);
    call.record.entry.w_index = language;
    call.record.entry.length = size;
    call.reachesDevice = true;
    // The size counts UTF-16 units, which take two bytes each on the wire.
    call.wireBytes = 2 * size;
    return Run("GetUsbStringDescriptorString", call, ByHandle(handle), [&](Call& c) {
        if (!buffer)
            return TSTATUS_NULL_POINTER;
        // An index without a string is answered as a stalled request, not as a bad parameter.
        const auto text = c.device->StringDescriptor(index);
        if (!text)
            return TSTATUS_REQUEST_STALLED;
        if (text->size() + 1 > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        CopyUtf16(*text, buffer, size);
        // Counts the text without its closing zero, although the size test above includes it.
        c.record.entry.transferred = static_cast<uint32_t>(text->size());
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetSupportedClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* list,
                                                 uint32_t* count)
{
    Call call;
    call.record.entry.length = maxCount;
    call.audioOnly = true;
    return Run("GetSupportedClockSources", call, ByHandle(handle), [&](Call& c) {
        if (!list || !count)
            return TSTATUS_NULL_POINTER;
        const auto records = c.device->ClockRecords();
        *count = 0;
        // All or nothing: a list that is too small gets no records, and the count stays 0 instead
        // of naming the size needed.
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
    call.audioOnly = true;
    return Run("GetCurrentClockSource", call, ByHandle(handle), [&](Call& c) {
        if (!clock)
            return TSTATUS_NULL_POINTER;
        *clock = c.device->CurrentClockRecord();
        // In the log this field holds the id of the clock, not a byte count.
        c.record.entry.transferred = clock->clockSourceId;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::SetCurrentClockSource(uint32_t handle, uint32_t clockId)
{
    Call call;
    // Keeps the low 16 bits of the id; the length field below holds it in full.
    call.record.entry.w_value = static_cast<uint16_t>(clockId);
    call.record.entry.length = clockId;
    // These flags make Run refuse the call during an update, refuse it on a companion, and add the
    // transfer latency.
    call.busyCheck = true;
    call.audioOnly = true;
    call.reachesDevice = true;
    return Run("SetCurrentClockSource", call, ByHandle(handle),
               [&](Call& c) { return c.device->SelectClock(clockId); });
}

uint32_t VirtualDriver::GetSupportedSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count)
{
    Call call;
    call.record.entry.length = maxCount;
    call.audioOnly = true;
    return Run("GetSupportedSampleRates", call, ByHandle(handle), [&](Call& c) {
        if (!rates || !count)
            return TSTATUS_NULL_POINTER;
        // The configured list, whatever stream format is selected. As with the clocks, a buffer
        // that is too small gets nothing and a count of 0.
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

// The unit decides whether it accepts the rate; its status is handed on unchanged, and the rate is
// logged in the length field.
uint32_t VirtualDriver::SetSampleRate(uint32_t handle, uint32_t rate)
{
    Call call;
    call.record.entry.length = rate;
    call.busyCheck = true;
    call.audioOnly = true;
    call.reachesDevice = true;
    return Run("SetSampleRate", call, ByHandle(handle), [&](Call& c) { return c.device->SetSampleRate(rate); });
}

uint32_t VirtualDriver::GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(direction);
    call.audioOnly = true;
    return Run("GetCurrentStreamFormat", call, ByHandle(handle), [&](Call& c) {
        if (!format)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->GetStreamFormat(direction, *format);
        // The format id is logged only on success, when the unit has filled the record.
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
    call.audioOnly = true;
    call.reachesDevice = true;
    return Run("SetCurrentStreamFormat", call, ByHandle(handle),
               [&](Call& c) { return c.device->SetStreamFormat(direction, value); });
}

uint32_t VirtualDriver::GetStreamFormatSelectionMode(uint32_t handle, uint32_t* mode)
{
    Call call;
    call.audioOnly = true;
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
    // The resolver runs before the body, so with no unit available the answer is TSTATUS_NO_DEVICE
    // even for a bad instance or a null pointer.
    return Run("GetASIOInstanceInfo", call, AsioDevice(), [&](Call& c) {
        if (instance != 0)
            return TSTATUS_INVALID_INDEX;
        if (!info)
            return TSTATUS_NULL_POINTER;
        c.device->FillAsio(*info);
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId, uint32_t size,
                                                   uint32_t flags)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(instance);
    call.record.entry.w_value = static_cast<uint16_t>(instanceId);
    call.record.entry.length = size;
    // The log entry has no field for the flags, so they are stored as the transferred count.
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
    call.audioOnly = true;
    return Run("SetPreferredASIODevice", call, ByHandle(handle), [&](Call& c) {
        // A weak reference: it does not keep a removed unit alive, and AsioDeviceLocked falls back
        // to the enumerated list when the unit is off the bus.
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
    // Bytes 4 to 7 of the block are logged as the request number, before Run, so that a fault rule
    // can pick out one property. They are copied bytewise because the caller's block need not be
    // aligned; a block under 8 bytes leaves the field alone.
    if (block && size >= 8)
        std::memcpy(&e.request, static_cast<const uint8_t*>(block) + 4, 4);
    call.busyCheck = true;
    // Refused while the kernel's driver or another handle has the unit, like a control request,
    // but without the transfer latency, since reachesDevice stays unset.
    call.classRequest = true;
    return Run("GetDspProperty", call, ByHandle(handle), [&](Call& c) {
        if (!block)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->DspGet(static_cast<uint8_t*>(block), size, Seconds());
        if (status == TSTATUS_SUCCESS)
        {
            const auto* p = static_cast<const uint8_t*>(block);
            // The unit writes its answer into the caller's block, so the log copy is made after
            // the call.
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
    if (block)
    {
        const auto* p = static_cast<const uint8_t*>(block);
        // Copied before the call, so a refused write shows up in the log with its data.
        call.record.data.assign(p, p + size);
        if (size >= 8)
            std::memcpy(&e.request, p + 4, 4);
    }
    call.busyCheck = true;
    call.classRequest = true;
    return Run("SetDspProperty", call, ByHandle(handle), [&](Call& c) {
        if (!block)
            return TSTATUS_NULL_POINTER;
        const uint32_t status = c.device->DspSet(static_cast<const uint8_t*>(block), size);
        if (status == TSTATUS_SUCCESS)
            c.record.entry.transferred = size;
        return status;
    });
}

// Takes the oldest notice from the handle's own queue. Handles do not share notices: NotifyLocked
// puts a copy into each handle that is current.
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
        // An empty queue is a success with kind 0 and count 0, so a caller can poll.
        if (queue.empty())
            return TSTATUS_SUCCESS;
        const Notification& n = queue.front();
        // The notice stays at the head of the queue, so the caller can try again with a larger
        // buffer.
        if (n.payload.size() > size)
            return TSTATUS_BUFFER_TOO_SMALL;
        *kind = n.kind;
        *count = static_cast<uint32_t>(n.payload.size());
        if (!n.payload.empty())
            std::memcpy(buffer, n.payload.data(), n.payload.size());
        c.record.entry.request = static_cast<int32_t>(n.kind);
        c.record.entry.transferred = *count;
        c.record.data = n.payload;
        // Must come last, because n refers to the element that is removed here.
        queue.pop_front();
        return TSTATUS_SUCCESS;
    });
}

// ---- firmware update ----

uint32_t VirtualDriver::ReadFirmwareFile(const char16_t* path, std::vector<uint8_t>& image)
{
    // Leaves the image empty on every failure. No driver state is touched and no lock is needed,
    // so reading a large file does not hold up other calls.
    image.clear();
    if (!path)
        return TSTATUS_NULL_POINTER;
    std::optional<std::string> file = ToUtf8(path, 4096);
    if (!file || file->empty())
        return TSTATUS_INVALID_PARAMETER;
    // Hosts may name the file with backslashes.
    std::replace(file->begin(), file->end(), '\\', '/');
    std::error_code ec;
    // Refuses folders as well as missing files. The error_code form reports trouble through its
    // result instead of throwing.
    if (!std::filesystem::is_regular_file(*file, ec))
        return TSTATUS_ENTITY_NOT_FOUND;
    // Opened at the end, so that tellg gives the size; the position is set back to 0 before
    // reading.
    std::ifstream in(*file, std::ios::binary | std::ios::ate);
    if (!in)
        return TSTATUS_ENTITY_NOT_FOUND;
    const std::streamoff size = in.tellg();
    // An empty file ends here, and so does a failed tellg, which returns -1.
    if (size <= 0)
        return TSTATUS_INVALID_LENGTH;
    if (size > static_cast<std::streamoff>(kMaxImageSize))
        return TSTATUS_NO_MEMORY;
    image.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(image.data()), size))
    {
        image.clear();
        return TSTATUS_GENERIC_ERROR;
    }
    return TSTATUS_SUCCESS;
}

// The file is read before Run and its outcome passed along, so a read error is still logged and
// still goes through the fault rules.
uint32_t VirtualDriver::LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
{
    std::vector<uint8_t> image;
    const uint32_t readStatus = ReadFirmwareFile(path, image);
    return LoadFirmwareImage(path, flags, readStatus, std::move(image));
}

// The path is used for the log entry alone; the image has already been read.
uint32_t VirtualDriver::LoadFirmwareImage(const char16_t* path, uint32_t flags, uint32_t readStatus,
                                          std::vector<uint8_t> image)
{
    Call call;
    call.record.entry.length = flags;
    std::optional<std::string> file;
    if (path)
        file = ToUtf8(path, 4096);
    if (file)
    {
        std::replace(file->begin(), file->end(), '\\', '/');
        call.record.data.assign(file->begin(), file->end());
    }
    return Run("LoadFirmwareImageFromFile", call, NoDevice, [&](Call& c) {
        if (readStatus != TSTATUS_SUCCESS)
            return readStatus;
        if (image.empty() || image.size() > kMaxImageSize)
            return TSTATUS_INVALID_LENGTH;
        // Reached only after the checks, so a failed load keeps the image that was there before.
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
        // Run has already advanced the update, but a latency fault may have let time pass since.
        // An upload that ended meanwhile puts its image into m_image.
        AdvanceDfuLocked();
        *size = static_cast<uint32_t>(m_image.size());
        c.record.entry.transferred = *size;
        return TSTATUS_SUCCESS;
    });
}

uint32_t VirtualDriver::GetFirmwareImage(void* buffer, uint32_t size, uint32_t* copied, uint32_t /*flags*/)
{
    if (copied)
        *copied = 0;
    Call call;
    call.record.entry.length = size;
    return Run("GetFirmwareImage", call, NoDevice, [&](Call& c) {
        if (!buffer || !copied)
            return TSTATUS_NULL_POINTER;
        AdvanceDfuLocked();
        // Nothing is copied in this case; GetFirmwareImageSize tells how much room is needed.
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
    return StartDfu(false, index, image, flags);
}

uint32_t VirtualDriver::StartDfuUpload(uint32_t index, uint32_t image, uint32_t flags)
{
    return StartDfu(true, index, image, flags);
}

uint32_t VirtualDriver::StartDfu(bool upload, uint32_t index, uint32_t image, uint32_t flags)
{
    Call call;
    call.record.entry.w_index = static_cast<uint16_t>(index);
    call.record.entry.w_value = static_cast<uint16_t>(image);
    call.record.entry.length = flags;
    call.record.entry.direction = upload ? QCSIM_DIR_IN : QCSIM_DIR_OUT;
    // ByIndex requires the unit to be the one enumerated, still plugged since then.
    return Run(upload ? "StartDfuUpload" : "StartDfuDownload", call, ByIndex(index),
               [&](Call& c) { return StartDfuLocked(c, upload, image, flags); });
}

// A procedure runs on a timeline fixed at its start (the scenario's "dfu" timings): state 1,
// then the unit leaves the bus (state 2, 3 and 4) and comes back at the end, with the new
// image's revision after a download. A download without the last-image flag (0x20) ends
// after the transfer: the unit comes back at once, ready for the next image. Phases are
// taken by the timer thread or by any DFU call that comes first, whichever is earlier.
uint32_t VirtualDriver::StartDfuLocked(Call& c, bool upload, uint32_t image, uint32_t flags)
{
    // Brings the procedure before up to date, so that one whose time has run out does not block
    // the new one.
    AdvanceDfuLocked();
    // There is one procedure for the whole driver, not one per unit. A finished or failed one is
    // simply replaced.
    if (m_dfu.active && m_dfu.phase >= DfuPhase::Init && m_dfu.phase <= DfuPhase::Leave)
        return TSTATUS_DEVICE_IN_USE;
    if (c.device->IsCompanion() || !(c.device->Config().flags & TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED))
        return TSTATUS_NOT_SUPPORTED;
    if (!upload && !m_imageLoaded)
        return TSTATUS_NOT_ALLOWED;
    DfuProcedure p;
    p.active = true;
    p.id = ++m_dfuIds;
    p.device = c.device;
    p.upload = upload;
    p.returnsToApp = upload || (flags & 0x20) != 0;
    p.image = image;
    p.start = Clock::now();
    if (upload)
    {
        p.total = static_cast<uint32_t>(c.device->FirmwareImage().size());
    }
    else
    {
        // A copy, so loading another image during the update does not change what the unit
        // receives.
        p.data = m_image;
        p.total = static_cast<uint32_t>(m_image.size());
    }
    const std::string& serial = c.device->Serial();
    // "DfuTransfer" is a name for fault rules, not a driver call. A matching rule becomes a script
    // that fails halfway, and queued scripts are then left for a later procedure. The request is
    // passed as -1, so a rule with a request number does not match.
    if (FaultRule* f = FindFault(serial, "DfuTransfer", -1))
    {
        const FaultRule fault = ConsumeFault(f);
        p.script = DfuScript{serial, QCSIM_DFU_FAIL, fault.status};
    }
    else
    {
        // The first script for this unit, or for no unit in particular, is used once and removed.
        // The loop must end after the erase, which invalidates the iterator.
        for (auto it = m_dfuScripts.begin(); it != m_dfuScripts.end(); ++it)
        {
            if (it->serial.empty() || it->serial == serial)
            {
                p.script = *it;
                m_dfuScripts.erase(it);
                break;
            }
        }
    }
    const DfuTiming& t = m_scenario.dfu;
    // The times below are milliseconds from the start. With init 100, enter 200, leave 400 and 100
    // bytes per ms, an image of 50000 bytes transfers in 500 ms: tInit 100, tEnter 300, tHalf 550,
    // tTransfer 800, tLeave 1200.
    const double transferMs = static_cast<double>(p.total) / t.bytesPerMs;
    p.tInit = t.initMs;
    p.tEnter = p.tInit + t.enterMs;
    p.tHalf = p.tEnter + transferMs / 2;
    p.tTransfer = p.tEnter + transferMs;
    p.tLeave = p.tTransfer + (p.returnsToApp ? t.leaveMs : 0);
    p.phase = DfuPhase::Init;
    m_dfu = std::move(p);
    // One wake-up for each boundary, so that units leave and return on time even when nobody
    // calls. The halfway point is there for the scripts that fail or unplug in mid-transfer.
    for (double at : {m_dfu.tInit, m_dfu.tEnter, m_dfu.tHalf, m_dfu.tTransfer, m_dfu.tLeave})
        ScheduleDfuLocked(at);
    // With timings of zero the procedure moves on within this very call.
    AdvanceDfuLocked();
    c.record.entry.transferred = m_dfu.total;
    return TSTATUS_SUCCESS;
}

void VirtualDriver::ScheduleDfuLocked(double atMs)
{
    // The tasks of a procedure that was ended stay on the timer. The id keeps them from acting on
    // a later one.
    const uint64_t id = m_dfu.id;
    const auto when = m_dfu.start + std::chrono::microseconds(static_cast<int64_t>(atMs * 1000.0));
    ScheduleAt(when, [this, id] {
        if (m_dfu.active && m_dfu.id == id)
            AdvanceDfuLocked();
    });
}

// Passes as many boundaries as time has crossed, in order, so a late caller triggers the same
// departures and returns as a punctual one. With boundaries at 100, 300, 800 and 1200 ms, a first
// call at 900 ms goes from Init to Leave in one run. Calling it again without time passing changes
// nothing.
void VirtualDriver::AdvanceDfuLocked()
{
    auto& p = m_dfu;
    if (!p.active)
        return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.start).count();
    const int kind = p.script.kind;
    // The state, 1 to 4, in which a stuck script holds the procedure; 0 for other scripts, which
    // matches no state.
    const uint32_t stuck = kind == QCSIM_DFU_STUCK ? p.script.value : 0;
    for (;;)
    {
        switch (p.phase)
        {
        case DfuPhase::Init:
            if (stuck == 1 || ms < p.tInit)
                return;
            // From here on the handles to the unit fail and watchers hear of its departure.
            LeaveForDfuLocked(p.device);
            p.phase = DfuPhase::Enter;
            break;
        case DfuPhase::Enter:
            if (stuck == 2 || ms < p.tEnter)
                return;
            p.phase = DfuPhase::Transfer;
            break;
        case DfuPhase::Transfer:
            if (kind == QCSIM_DFU_FAIL && ms >= p.tHalf)
            {
                // Comes first, since it reads the phase to work out how far the transfer got. The
                // unit then returns with its old image after the leave time.
                FailDfuLocked(p.script.value ? p.script.value : TSTATUS_GENERIC_ERROR);
                ScheduleRejoinLocked(p.device, m_scenario.dfu.leaveMs, std::nullopt);
                return;
            }
            if (kind == QCSIM_DFU_UNPLUG && ms >= p.tHalf)
            {
                // In contrast to a plain failure no return is scheduled: the unit stays off until
                // it is plugged again.
                FailDfuLocked(TSTATUS_DEVICE_DISCONNECTED);
                CableOffLocked(p.device);
                return;
            }
            if (stuck == 3 || ms < p.tTransfer)
                return;
            if (p.upload)
            {
                // Taken over only at the end of the transfer, so an upload that fails or is ended
                // early leaves the loaded image alone.
                m_image = p.device->FirmwareImage();
                m_imageLoaded = true;
            }
            if (!p.returnsToApp)
            {
                // No Leave phase: the unit is back on the bus as soon as the transfer ends.
                RejoinAfterDfuLocked(p.device, p.data);
                p.phase = DfuPhase::Finished;
                return;
            }
            p.phase = DfuPhase::Leave;
            break;
        case DfuPhase::Leave:
            if (stuck == 4 || ms < p.tLeave)
                return;
            RejoinAfterDfuLocked(p.device, p.upload ? std::nullopt : std::optional(p.data));
            p.phase = DfuPhase::Finished;
            return;
        default:
            return;
        }
    }
}

// Freezes the figures at the moment of failure, because DfuViewLocked could not work them out
// later. A failure in mid-transfer shows half the bytes as done, one in another phase shows 0. The
// phase must be read before it is overwritten.
void VirtualDriver::FailDfuLocked(uint32_t error)
{
    auto& p = m_dfu;
    p.failure = DfuView{6, p.phase == DfuPhase::Transfer ? p.total / 2 : 0, p.total, error};
    p.phase = DfuPhase::Failed;
}

VirtualDriver::DfuView VirtualDriver::DfuViewLocked() const
{
    const auto& p = m_dfu;
    if (!p.active)
        return {};
    switch (p.phase)
    {
    case DfuPhase::Transfer:
    {
        // Progress follows from the elapsed time and is not counted anywhere: with tEnter at 300
        // ms and 100 bytes per ms, 450 ms gives 15000 bytes. It is kept between 0 and the total.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.start).count();
        uint32_t done =
            static_cast<uint32_t>(std::min<double>(p.total, std::max(0.0, ms - p.tEnter) * m_scenario.dfu.bytesPerMs));
        // A stuck procedure does not show more than half, however long it stays there.
        if (p.script.kind == QCSIM_DFU_STUCK)
            done = std::min(done, p.total / 2);
        return {3, done, p.total, 0};
    }
    case DfuPhase::Failed:
        return p.failure;
    case DfuPhase::Leave:
    case DfuPhase::Finished:
        // The phase's numeric value is the state that callers see, so reordering the enumerators
        // would change the reported states as well as the range tests on phases.
        return {static_cast<uint32_t>(p.phase), p.total, p.total, 0};
    default:
        return {static_cast<uint32_t>(p.phase), 0, p.total, 0};
    }
}

// True from Init to Leave for the updating unit and its companion. Finished and failed procedures
// block nothing.
bool VirtualDriver::DfuBusyLocked(const DevicePtr& device)
{
    if (!m_dfu.active || m_dfu.phase < DfuPhase::Init || m_dfu.phase > DfuPhase::Leave)
        return false;
    const auto unit = UnitLocked(m_dfu.device);
    return std::find(unit.begin(), unit.end(), device) != unit.end();
}

void VirtualDriver::LeaveForDfuLocked(const DevicePtr& device)
{
    for (const auto& d : UnitLocked(device))
    {
        // An interface that was already off is not marked, so the end of the update does not plug
        // it in.
        if (!d->plugged)
            continue;
        UnplugLocked(d);
        d->dfuAway = true;
    }
}

// The unit restarts: a new image (after a download) brings its revision; the identities
// that left for the update come back. Nothing happens when the cable was pulled meanwhile.
void VirtualDriver::RejoinAfterDfuLocked(const DevicePtr& device, std::optional<std::vector<uint8_t>> image)
{
    // If no interface is marked as away, the cable was pulled or the unit is already back; this
    // also makes a second return harmless.
    const auto unit = UnitLocked(device);
    if (std::none_of(unit.begin(), unit.end(), [](const DevicePtr& d) { return d->dfuAway; }))
        return;
    // Calls off another return that may still be on the timer.
    ++device->rejoinToken;
    if (image)
    {
        // Read before the image is moved into the unit. An image without a version header yields
        // no revision, and the old one stays.
        const auto revision = FirmwareImageRevision(*image);
        device->SetFirmwareImage(std::move(*image));
        if (revision)
            for (const auto& d : unit)
                d->SetRevision(*revision);
    }
    for (const auto& d : unit)
    {
        if (!d->dfuAway)
            continue;
        d->dfuAway = false;
        PlugLocked(d);
    }
}

// Replaces a return scheduled earlier for the same unit. The image is empty when the unit keeps
// its old firmware.
void VirtualDriver::ScheduleRejoinLocked(const DevicePtr& device, double delayMs,
                                         std::optional<std::vector<uint8_t>> image)
{
    // Without a delay the unit is back before this function returns.
    if (delayMs <= 0)
    {
        RejoinAfterDfuLocked(device, std::move(image));
        return;
    }
    // The newest token wins: if this return holds 5 and the cable is pulled, the token becomes 6
    // and the task finds that it no longer counts.
    const uint64_t token = ++device->rejoinToken;
    ScheduleAt(Clock::now() + std::chrono::microseconds(static_cast<int64_t>(delayMs * 1000.0)),
               [this, device, token, image = std::move(image)]() mutable {
                   if (device->rejoinToken == token &&
                       std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end())
                       RejoinAfterDfuLocked(device, std::move(image));
               });
}

// The cable is pulled: the unit is off the bus and stays off, also when it was away for an
// update.
void VirtualDriver::CableOffLocked(const DevicePtr& device)
{
    // Calls off a return that is still on the timer.
    ++device->rejoinToken;
    for (const auto& d : UnitLocked(device))
    {
        // Cleared also for an interface that is already off the bus, since this mark is what would
        // bring it back.
        d->dfuAway = false;
        if (d->plugged)
            UnplugLocked(d);
    }
}

uint32_t VirtualDriver::GetDfuStatus(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error)
{
    Call call;
    return Run("GetDfuStatus", call, NoDevice, [&](Call& c) {
        if (!state || !done || !total || !error)
            return TSTATUS_NULL_POINTER;
        AdvanceDfuLocked();
        const DfuView v = DfuViewLocked();
        // Set for the log entry, so that it carries the serial. The fault rules were tested before
        // this, with no unit.
        if (m_dfu.device)
            c.device = m_dfu.device;
        *state = v.state;
        *done = v.done;
        *total = v.total;
        *error = v.error;
        // The log entry has no fields of its own for an update: state goes into request, bytes
        // done into transferred, and the total into length.
        c.record.entry.request = static_cast<int32_t>(v.state);
        c.record.entry.transferred = v.done;
        c.record.entry.length = v.total;
        return TSTATUS_SUCCESS;
    });
}

// Ending a procedure that has not finished: a unit that already left restarts after the
// "leave" time, with the new image only when the transfer was complete.
uint32_t VirtualDriver::EndDfuProc()
{
    Call call;
    return Run("EndDfuProc", call, NoDevice, [&](Call& c) {
        AdvanceDfuLocked();
        auto& p = m_dfu;
        if (p.active)
        {
            c.device = p.device;
            const double leave = m_scenario.dfu.leaveMs;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.start).count();
            // The unit is off the bus with an incomplete image, so it returns with the old one. In
            // Init it has not left yet, and nothing needs to be brought back.
            if (p.phase == DfuPhase::Enter || p.phase == DfuPhase::Transfer)
            {
                ScheduleRejoinLocked(p.device, leave, std::nullopt);
            }
            else if (p.phase == DfuPhase::Leave)
            {
                // In Leave the transfer is complete and the unit waits out the rest: with tLeave
                // at 1200 and 900 ms gone, it returns in 300 ms. For a stuck script tLeave may be
                // long past, so the full leave time is used.
                const bool stuck = p.script.kind == QCSIM_DFU_STUCK;
                ScheduleRejoinLocked(p.device, stuck ? leave : p.tLeave - ms,
                                     p.upload ? std::nullopt : std::optional(p.data));
            }
        }
        // Comes after the returns are scheduled, which copy what they need out of the procedure.
        m_dfu = DfuProcedure{};
        return TSTATUS_SUCCESS;
    });
}

// ---- plug state ----

// A serial names a unit by its main interface (the rack model's companion shares it).
VirtualDriver::DevicePtr VirtualDriver::FindLocked(const std::string& serial) const
{
    for (const auto& d : m_devices)
        if (d->Serial() == serial && !d->IsCompanion())
            return d;
    return nullptr;
}

// Expects the main interface, which holds the link to the companion. The main interface comes
// first in the result.
std::vector<VirtualDriver::DevicePtr> VirtualDriver::UnitLocked(const DevicePtr& device) const
{
    std::vector<DevicePtr> unit{device};
    if (auto companion = device->companion.lock())
        unit.push_back(companion);
    return unit;
}

void VirtualDriver::PlugUnitLocked(const DevicePtr& device)
{
    PlugLocked(device);
    // Plugged after the main interface, so it follows it in the driver's order and in the notices.
    // A companion that was taken off on its own stays off.
    if (auto companion = device->companion.lock(); companion && !device->companionDetached && !companion->plugged)
        PlugLocked(companion);
}

void VirtualDriver::UnplugUnitLocked(const DevicePtr& device)
{
    for (const auto& d : UnitLocked(device))
        if (d->plugged)
            UnplugLocked(d);
}

// The lookup of the control methods. It does not ask whether the unit is plugged, so those methods
// can also work on a unit that is off the bus unless they check for themselves.
VirtualDriver::DevicePtr VirtualDriver::RequireLocked(const std::string& serial) const
{
    auto d = FindLocked(serial);
    if (!d)
        throw ControlError(QCSIM_E_NO_DEVICE, "no device with serial \"" + serial + "\"");
    return d;
}

// The argument must not be a reference to an element of m_devices, because that list is rearranged
// while the argument is still in use. The caller runs FlushEvents once the mutex is free.
void VirtualDriver::PlugLocked(const DevicePtr& device)
{
    device->plugged = true;
    // Makes the handles and list entries from before the plug stale for good.
    ++device->generation;
    device->controlTaker = 0; // the kernel's driver binds a unit that arrives
    // A unit that arrives goes to the end of the driver's order.
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
    m_devices.push_back(device);
    m_events.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()), device->VendorId(),
                        device->ProductId(), true});
    // Goes up with each notice queued; FlushEvents relies on it to know whether something is still
    // to be delivered.
    ++m_undelivered;
}

// The generation stays as it is; handles fail because plugged is false. They remain in m_handles
// until they are closed.
void VirtualDriver::UnplugLocked(const DevicePtr& device)
{
    device->plugged = false;
    m_events.push_back({DevicePath(device->VendorId(), device->ProductId(), device->Serial()), device->VendorId(),
                        device->ProductId(), false});
    ++m_undelivered;
    // Wakes calls that wait on this unit in a delayed fault or at its request gate, so that they
    // end at once.
    m_changed.notify_all();
}

void VirtualDriver::RestartLocked(const DevicePtr& device)
{
    // Before CompleteInit, which may change the product id: the departure notice must carry the id
    // under which the unit was seen, and the arrival the new one.
    UnplugLocked(device);
    device->CompleteInit();
    const uint32_t delay = m_scenario.reenumerateDelayMs;
    if (delay == 0)
    {
        PlugLocked(device);
        return;
    }
    Schedule(delay, [this, device] {
        // The unit may have been plugged by hand during the delay, in which case the task must not
        // plug it a second time.
        if (!device->plugged && std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end())
            PlugLocked(device);
    });
}

// Puts a copy into the queue of each current handle of this interface. Handles opened before a
// replug get nothing.
void VirtualDriver::NotifyLocked(const DevicePtr& device, uint32_t kind, std::vector<uint8_t> payload)
{
    for (auto& [id, handle] : m_handles)
    {
        if (handle.device != device || !Current(device, handle.generation))
            continue;
        // A reader that falls behind loses its oldest notices, not the newest.
        if (handle.notifications.size() >= kNotificationQueue)
            handle.notifications.pop_front();
        handle.notifications.push_back({kind, payload});
    }
}

// ---- timer and notices ----

void VirtualDriver::Schedule(uint32_t delayMs, std::function<void()> task)
{
    ScheduleAt(Clock::now() + std::chrono::milliseconds(delayMs), std::move(task));
}

void VirtualDriver::ScheduleAt(Clock::time_point when, std::function<void()> task)
{
    // The task is dropped if the world was replaced before it came due, as its units would belong
    // to the old one.
    const uint64_t world = m_world;
    m_tasks.emplace(when, [this, world, task = std::move(task)] {
        if (m_world == world)
            task();
    });
    // The new task may be due before the one the timer is waiting for.
    m_timerWake.notify_all();
}

// Runs the tasks one by one in order of their due time. Tasks still waiting when the driver stops
// are dropped.
void VirtualDriver::TimerLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping)
    {
        if (m_tasks.empty())
        {
            // Returns to the top after a wake-up and looks again, so a wake-up without a reason
            // does no harm.
            m_timerWake.wait(lock);
            continue;
        }
        const auto due = m_tasks.begin()->first;
        if (Clock::now() < due)
        {
            // May end early because an earlier task was added or the world was reset; the loop
            // then reads the due time anew.
            m_timerWake.wait_until(lock, due);
            continue;
        }
        // Taken out of the list before it runs, since the task may schedule others.
        auto task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
        // Runs with the mutex held, so a task must not lock it or call a method that does.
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
    // Called from within a callback: the outer loop on this thread picks up the new notices.
    if (t_flushing)
        return;
    {
        std::lock_guard lock(m_mutex);
        // A count and not a look at the queue: a notice that another thread is delivering is no
        // longer queued, yet the caller has to wait for it on the lock below.
        if (m_undelivered == 0)
            return;
    }
    std::lock_guard callbackLock(m_callbackMutex);
    t_flushing = true;
    struct Reset
    {
        // Clears the mark also when a callback throws.
        ~Reset() { t_flushing = false; }
    } reset;
    for (;;)
    {
        HotplugEvent event;
        std::function<void(const HotplugEvent&)> callback;
        {
            std::lock_guard lock(m_mutex);
            if (m_events.empty())
                return;
            event = std::move(m_events.front());
            m_events.pop_front();
            // Copied under the mutex and called without it, so the callback may use the driver and
            // may be replaced meanwhile.
            callback = m_callback;
        }
        struct Delivered
        {
            VirtualDriver& driver;
            // Runs when the callback has returned or thrown, so the notice counts as undelivered
            // until then.
            ~Delivered()
            {
                std::lock_guard lock(driver.m_mutex);
                if (driver.m_undelivered > 0)
                    --driver.m_undelivered;
            }
        } delivered{*this};
        // Without a callback the notice is taken off the queue and dropped.
        if (callback)
            callback(event);
    }
}

// A notice already being delivered may still reach the previous callback after this returns.
void VirtualDriver::SetHotplugCallback(std::function<void(const HotplugEvent&)> callback)
{
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

// The guard is asked while the mutex is held, so it must not call the driver. An empty guard lets
// the existing handles through.
void VirtualDriver::SetHandleGuard(std::function<bool(uint32_t)> guard)
{
    std::lock_guard lock(m_mutex);
    m_handleGuard = std::move(guard);
}

// ---- control ----

namespace
{

// Fields that do not apply to the model stay 0: a unit with state blocks, for example, reports
// meters but no state words.
qcsim_device_info Describe(const VirtualDevice& d)
{
    qcsim_device_info info{};
    CopyName(info.serial, sizeof info.serial, d.Serial());
    CopyName(info.model, sizeof info.model, ModelName(d.GetModel()));
    CopyName(info.product, sizeof info.product, d.Config().product);
    info.vendor_id = d.VendorId();
    info.product_id = d.ProductId();
    info.plugged = d.plugged ? 1 : 0;
    info.awaiting_init = d.AwaitingInit() ? 1 : 0;
    if (const auto* q = d.Quillet())
    {
        info.state_words = q->Def().stateWords;
        info.meter_count = q->Def().meterCount;
    }
    else if (d.Bt4())
    {
        info.state_words = static_cast<uint16_t>(Bt4Firmware::kWords);
        info.meter_count = static_cast<uint16_t>(Bt4Firmware::kMeters);
    }
    else if (d.Btxr())
    {
        info.state_words = static_cast<uint16_t>(BtxrFirmware::kWords);
        info.meter_count = static_cast<uint16_t>(BtxrFirmware::kMeters);
    }
    else if (d.Blocks() && d.Blocks()->Def().meters)
    {
        info.meter_count = static_cast<uint16_t>(kMeterWords);
    }
    info.revision = d.Revision();
    info.companion = d.IsCompanion() ? 1 : 0;
    info.dfu_away = d.dfuAway ? 1 : 0;
    return info;
}

} // namespace

// Includes unplugged units and companions, in the driver's order, as copies that later changes do
// not touch.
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

// The checks come before the first change, so a bad description or a taken serial leaves the world
// as it was. The new unit gets an index at the next EnumerateDevices.
void VirtualDriver::AddDevice(const std::string& deviceJson)
{
    {
        std::lock_guard lock(m_mutex);
        DeviceConfig config;
        try
        {
            config = ParseDeviceConfig(deviceJson, m_scenario, m_devices.size());
        }
        catch (const ScenarioError& e)
        {
            // Turns the parser's exception into the type that the other control methods throw.
            throw ControlError(QCSIM_E_SCENARIO, e.what());
        }
        if (FindLocked(config.serial))
            throw ControlError(QCSIM_E_STATE, "serial \"" + config.serial + "\" is taken");
        auto device = std::make_shared<VirtualDevice>(config, m_scenario.vendorId);
        m_devices.push_back(device);
        if (config.model == Model::BTSS)
        {
            auto companion = VirtualDevice::MakeCompanion(*device);
            device->companion = companion;
            device->companionDetached = !config.companion.plugged;
            m_devices.push_back(companion);
        }
        // Plugged after both interfaces are listed, and with arrival notices, unlike the units
        // BuildLocked sets up.
        if (config.plugged)
            PlugUnitLocked(device);
    }
    FlushEvents();
}

void VirtualDriver::Plug(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        if (d->dfuAway)
            throw ControlError(QCSIM_E_STATE, serial + " is restarting after a firmware update");
        if (d->plugged)
            throw ControlError(QCSIM_E_STATE, serial + " is already plugged");
        PlugUnitLocked(d);
    }
    FlushEvents();
}

void VirtualDriver::Unplug(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        // A unit that is away for an update counts as having its cable in, so it can be pulled.
        if (!d->plugged && !d->dfuAway)
            throw ControlError(QCSIM_E_STATE, serial + " is not plugged");
        // Pulled during an update: the procedure fails and the unit does not come back.
        if (m_dfu.active && m_dfu.device == d && m_dfu.phase >= DfuPhase::Init && m_dfu.phase <= DfuPhase::Leave)
            FailDfuLocked(TSTATUS_DEVICE_DISCONNECTED);
        CableOffLocked(d);
    }
    FlushEvents();
}

// Puts the named units first in the order given and keeps the others in their old order behind
// them: with A, B and C, naming C gives C, A, B. The new list is built aside, so an unknown or
// repeated serial leaves the old order. Hosts see the change at their next enumeration.
void VirtualDriver::Renumber(const std::vector<std::string>& serials)
{
    std::lock_guard lock(m_mutex);
    std::vector<DevicePtr> front;
    for (const auto& s : serials)
    {
        auto d = RequireLocked(s);
        if (std::find(front.begin(), front.end(), d) != front.end())
            throw ControlError(QCSIM_E_ARGUMENT, s + " named twice");
        // A companion keeps its place right after its unit.
        for (const auto& identity : UnitLocked(d))
            front.push_back(identity);
    }
    for (const auto& d : m_devices)
        if (std::find(front.begin(), front.end(), d) == front.end())
            front.push_back(d);
    m_devices = std::move(front);
}

namespace
{

QuilletFirmware& RequireQuillet(const std::shared_ptr<VirtualDevice>& d)
{
    if (!d->Quillet())
        throw ControlError(QCSIM_E_STATE, d->Serial() + " has no state record of words (QL models only)");
    return *d->Quillet();
}

// The QL models, the BT4 and the BTXR keep a state record of words and meters; all answer
// the same control calls.
struct StateRecord
{
    // One of the two pointers is set, as RequireRecord makes sure; the methods test quillet and
    // otherwise use record without a check.
    QuilletFirmware* quillet = nullptr;
    RecordFirmware* record = nullptr;

    bool SetWord(uint32_t word, uint16_t value) const
    {
        return quillet ? quillet->SetWord(word, value) : record->SetWord(word, value);
    }
    std::vector<uint16_t> Words() const { return quillet ? quillet->State() : record->Words(); }
    std::vector<int32_t> Meters(double seconds) const
    {
        return quillet ? quillet->Meters(seconds) : record->Meters(seconds);
    }
    uint32_t MeterCount() const { return quillet ? quillet->Def().meterCount : record->MeterCount(); }
    void PinMeter(uint32_t index, int32_t raw) const
    {
        quillet ? quillet->PinMeter(index, raw) : record->PinMeter(index, raw);
    }
    void ReleaseMeter(int32_t index) const { quillet ? quillet->ReleaseMeter(index) : record->ReleaseMeter(index); }
};

StateRecord RequireRecord(const std::shared_ptr<VirtualDevice>& d)
{
    if (d->Bt4())
        return StateRecord{nullptr, d->Bt4()};
    if (d->Btxr())
        return StateRecord{nullptr, d->Btxr()};
    // Throws for the models that keep no such record.
    return StateRecord{&RequireQuillet(d), nullptr};
}

BlockFirmware& RequireBlocks(const std::shared_ptr<VirtualDevice>& d)
{
    if (!d->Blocks())
        throw ControlError(QCSIM_E_STATE, d->Serial() + " has no state blocks (BTX8 and BTSS only)");
    return *d->Blocks();
}

MemoryFirmware& RequireMemory(const std::shared_ptr<VirtualDevice>& d)
{
    if (!d->Memory())
        throw ControlError(QCSIM_E_STATE, d->Serial() + " has no memory entities (BT2, BT4 and BTXR only)");
    return *d->Memory();
}

} // namespace

void VirtualDriver::PressButton(const std::string& serial)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    // A QL model without a button word goes on to the tests below and ends in the error.
    if (auto* q = d->Quillet(); q && q->Def().buttonWord >= 0)
    {
        q->PressButton();
        return;
    }
    // A false result means that this unit has no button to press, so the search goes on.
    if (d->Blocks() && d->Blocks()->PressButton())
        return;
    if (auto* bt2 = d->Bt2())
    {
        bt2->PressButton();
        return;
    }
    throw ControlError(QCSIM_E_STATE, serial + " has no button");
}

// Changes the word on the unit itself, without a driver call: no handle, latency or log entry is
// involved.
void VirtualDriver::SetStateWord(const std::string& serial, uint32_t word, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    if (!RequireRecord(RequireLocked(serial)).SetWord(word, value))
        throw ControlError(QCSIM_E_ARGUMENT, "no state word " + std::to_string(word));
}

uint16_t VirtualDriver::GetStateWord(const std::string& serial, uint32_t word) const
{
    std::lock_guard lock(m_mutex);
    const auto state = RequireRecord(RequireLocked(serial)).Words();
    if (word >= state.size())
        throw ControlError(QCSIM_E_ARGUMENT, "no state word " + std::to_string(word));
    return state[word];
}

std::vector<uint16_t> VirtualDriver::StateWords(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    return RequireRecord(RequireLocked(serial)).Words();
}

std::vector<int32_t> VirtualDriver::Meters(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    // The meters are computed for the present moment of the world's clock, so two calls may
    // differ.
    return RequireRecord(RequireLocked(serial)).Meters(Seconds());
}

void VirtualDriver::SetMeter(const std::string& serial, uint32_t index, int32_t raw)
{
    std::lock_guard lock(m_mutex);
    auto q = RequireRecord(RequireLocked(serial));
    if (index >= q.MeterCount())
        throw ControlError(QCSIM_E_ARGUMENT, "no meter " + std::to_string(index));
    q.PinMeter(index, raw);
}

void VirtualDriver::ReleaseMeter(const std::string& serial, int32_t index)
{
    std::lock_guard lock(m_mutex);
    auto q = RequireRecord(RequireLocked(serial));
    // -1 is let through and handed to the firmware as it is. The cast makes the comparison signed;
    // unsigned, -1 would look larger than any count.
    if (index >= static_cast<int32_t>(q.MeterCount()) || index < -1)
        throw ControlError(QCSIM_E_ARGUMENT, "no meter " + std::to_string(index));
    q.ReleaseMeter(index);
}

void VirtualDriver::PlugCompanion(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        auto companion = d->companion.lock();
        if (!companion)
            throw ControlError(QCSIM_E_STATE, serial + " has no companion interface");
        if (!d->plugged || companion->plugged)
            throw ControlError(QCSIM_E_STATE, serial + (companion->plugged ? ": the companion is already plugged"
                                                                           : " is not plugged"));
        // Also makes the companion follow the unit again at later plugs.
        d->companionDetached = false;
        PlugLocked(companion);
    }
    FlushEvents();
}

void VirtualDriver::UnplugCompanion(const std::string& serial)
{
    {
        std::lock_guard lock(m_mutex);
        auto d = RequireLocked(serial);
        auto companion = d->companion.lock();
        if (!companion)
            throw ControlError(QCSIM_E_STATE, serial + " has no companion interface");
        if (!companion->plugged)
            throw ControlError(QCSIM_E_STATE, serial + ": the companion is not plugged");
        // Keeps the companion off when the unit is unplugged and plugged again, until
        // PlugCompanion clears it.
        d->companionDetached = true;
        UnplugLocked(companion);
    }
    FlushEvents();
}

void VirtualDriver::SetMemory(const std::string& serial, uint8_t entity, uint16_t control, const uint8_t* data,
                              uint32_t size)
{
    std::lock_guard lock(m_mutex);
    const auto d = RequireLocked(serial);
    // Called for its exception: a model without memory entities is reported as a wrong state, not
    // as a bad argument.
    RequireMemory(d);
    if (!data || !d->SetMemory(entity, control, data, size))
        throw ControlError(QCSIM_E_ARGUMENT,
                           "no such entity, or not 1 to " + std::to_string(MemoryFirmware::kMaxBlock) + " bytes");
}

std::vector<uint8_t> VirtualDriver::GetMemory(const std::string& serial, uint8_t entity, uint16_t control,
                                              uint32_t size) const
{
    std::lock_guard lock(m_mutex);
    const auto d = RequireLocked(serial);
    RequireMemory(d);
    auto out = d->GetMemory(entity, control, size, Seconds());
    if (!out)
        throw ControlError(QCSIM_E_ARGUMENT,
                           "no such entity, or not 1 to " + std::to_string(MemoryFirmware::kMaxBlock) + " bytes");
    return std::move(*out);
}

void VirtualDriver::SetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub,
                                  uint16_t value)
{
    std::lock_guard lock(m_mutex);
    if (!RequireBlocks(RequireLocked(serial)).SetValue(block, index, sub, value))
        throw ControlError(QCSIM_E_ARGUMENT, "no such block, field or sub-index");
}

uint16_t VirtualDriver::GetBlockValue(const std::string& serial, uint8_t block, uint16_t index, uint16_t sub) const
{
    std::lock_guard lock(m_mutex);
    const auto value = RequireBlocks(RequireLocked(serial)).GetValue(block, index, sub);
    if (!value)
        throw ControlError(QCSIM_E_ARGUMENT, "no such block, field or sub-index");
    return *value;
}

std::vector<uint16_t> VirtualDriver::GetBlock(const std::string& serial, uint8_t block) const
{
    std::lock_guard lock(m_mutex);
    const auto* words = RequireBlocks(RequireLocked(serial)).Block(block);
    if (!words)
        throw ControlError(QCSIM_E_ARGUMENT, "no block " + std::to_string(block));
    // The words are copied while the mutex is held, so the caller's list does not change with the
    // unit.
    return *words;
}

void VirtualDriver::SetScreen(const std::string& serial, const ScreenConfig& screen)
{
    std::lock_guard lock(m_mutex);
    // Tested before the serial is looked up, so an oversized screen is an argument error even for
    // an unknown unit.
    if (screen.width > kMaxScreenSide || screen.height > kMaxScreenSide)
        throw ControlError(QCSIM_E_ARGUMENT, "a screen is at most 4096 pixels wide and high");
    RequireBlocks(RequireLocked(serial)).SetScreen(screen);
}

ScreenConfig VirtualDriver::GetScreen(const std::string& serial, std::vector<uint8_t>* bytes) const
{
    std::lock_guard lock(m_mutex);
    const auto& blocks = RequireBlocks(RequireLocked(serial));
    // Read under the same lock as the settings below, so that both belong to the same screen.
    if (bytes)
        *bytes = blocks.ScreenBytes();
    return blocks.Screen();
}

void VirtualDriver::SetControl(const std::string& serial, uint8_t entity, uint8_t selector, uint8_t channel,
                               int32_t value)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    auto note = d->TurnControl(entity, selector, channel, value);
    if (!note)
        throw ControlError(QCSIM_E_ARGUMENT, "no volume or mute control there");
    // Tells the handles open on the unit, as they would hear of a control turned by hand.
    NotifyLocked(d, note->first, std::move(note->second));
}

void VirtualDriver::PushNotification(const std::string& serial, uint32_t kind, const uint8_t* data, uint32_t size)
{
    std::lock_guard lock(m_mutex);
    auto d = RequireLocked(serial);
    // Null data is accepted for an empty notice.
    if (size > 64 || (size > 0 && !data))
        throw ControlError(QCSIM_E_ARGUMENT, "a notification holds 0 to 64 bytes");
    NotifyLocked(d, kind, std::vector<uint8_t>(data, data + size));
}

void VirtualDriver::AddFault(const FaultRule& rule)
{
    FaultRule r = rule;
    // Without this a rule that gives the full name of a call would not match, since calls are
    // logged under their short names.
    r.call = StripPrefix(r.call);
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(r));
}

void VirtualDriver::AddDfuScript(const DfuScript& script)
{
    // A stuck value names the state, 1 to 4, in which AdvanceDfuLocked stops. The range test on
    // the kind relies on FAIL being the lowest and UNPLUG the highest.
    if (script.kind < QCSIM_DFU_FAIL || script.kind > QCSIM_DFU_UNPLUG ||
        (script.kind == QCSIM_DFU_STUCK && (script.value < 1 || script.value > 4)))
        throw ControlError(QCSIM_E_ARGUMENT, "unknown DFU script, or a stuck state outside 1 to 4");
    std::lock_guard lock(m_mutex);
    m_dfuScripts.push_back(script);
}

// A running update keeps the script it copied at its start.
void VirtualDriver::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_dfuScripts.clear();
}

// Takes no mutex, as Run reads these values before it locks. A call that starts during the change
// may mix old and new values.
void VirtualDriver::SetLatency(const LatencyConfig& latency)
{
    m_callUs = latency.callUs;
    m_transferUs = latency.transferUs;
    m_perKibUs = latency.perKibUs;
}

size_t VirtualDriver::LogCount() const
{
    std::lock_guard lock(m_mutex);
    return m_log.size();
}

// The index shifts when old entries are dropped; LogRange and LogState return the epoch that shows
// it.
bool VirtualDriver::LogEntry(size_t index, LogRecord& out) const
{
    std::lock_guard lock(m_mutex);
    if (index >= m_log.size())
        return false;
    out = m_log[index];
    return true;
}

// Count and epoch are read under one lock, so they describe the same log.
uint64_t VirtualDriver::LogState(size_t& count) const
{
    std::lock_guard lock(m_mutex);
    count = m_log.size();
    return m_logEpoch;
}

// Appends records from first on until most, the log's end or the byte budget is reached. The list
// should be empty on entry: records already in it count towards most. The epoch is read under the
// same lock, so one that differs from an earlier answer tells the reader that its index no longer
// holds.
uint64_t VirtualDriver::LogRange(size_t first, size_t most, size_t dataLimit, size_t budget,
                                 std::vector<LogRecord>& out) const
{
    std::lock_guard lock(m_mutex);
    for (size_t i = first; i < m_log.size() && out.size() < most; ++i)
    {
        const LogRecord& record = m_log[i];
        // The entry's data_size keeps the full length, so a reader can tell that the data was cut.
        const size_t data = std::min(record.data.size(), dataLimit);
        const size_t size = sizeof record.entry + data + 8;
        // The first record goes out even when it is over the budget, or a large one would stop a
        // reader for good. With records of 60 bytes, a budget of 100 gives one, because 40 are
        // left for the second.
        if (!out.empty() && size > budget)
            break;
        // Stops at 0, since an unsigned budget would wrap around to a huge one.
        budget -= std::min(budget, size);
        out.push_back(
            LogRecord{record.entry, {record.data.begin(), record.data.begin() + static_cast<std::ptrdiff_t>(data)}});
    }
    return m_logEpoch;
}

std::vector<LogRecord> VirtualDriver::Log() const
{
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

// Sequence numbers run on after the log is cleared; the new epoch makes readers start again from
// index 0.
void VirtualDriver::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
    ++m_logEpoch;
}

} // namespace qcsim
