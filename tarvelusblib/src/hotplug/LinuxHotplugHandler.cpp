/*
 * Queues plug and unplug notices from any thread and hands them, one at a time, to the registered
 * managers on a thread of its own. PostDevicePath parses and filters a path and appends it to the
 * queue in the shared state; the thread's loop pumps the feeds, empties the queue, and sleeps in
 * WaitForWork until a descriptor, a due time or a wake-up ends the wait. The shared state outlives
 * each handler object, which Register creates when needed and StopIfUnused destroys. A feed's pump
 * must not add or remove feeds, because the feeds mutex is held around it.
 */
#include "hotplug/LinuxHotplugHandler.h"

#include "device/Device.h"

#include <CLog.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Tarvel::USB
{

namespace
{

struct Event
{
    UniqueDeviceIdentifier device;
    bool arrived = false;
};

// Process-wide: outlives any one handler, so that managers still registered when a
// handler goes are served by the next one.
struct HotplugState
{
    std::mutex instanceMutex;
    std::unique_ptr<LinuxHotplugHandler> instance;
    std::atomic<bool> running{false};

    std::mutex managersMutex;
    std::vector<HotplugHandler::HotplugListener*> managers;
    // The size of managers, written under managersMutex and read without it, so that posting a
    // notice never waits for a delivery.
    std::atomic<size_t> registrations{0};
    // The thread now handing out an event, or the empty id between events. It lets Register and
    // Unregister refuse a call that would lock managersMutex twice.
    std::atomic<std::thread::id> deliveringThread{};

    std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::deque<Event> queue;
    bool accepting = false; // a handler thread runs and takes events; under queueMutex

    std::atomic<bool> vendorFilter{true};

    std::mutex feedsMutex;
    std::vector<LinuxHotplugHandler::Feed*> feeds;

    // Readable when the thread has something new to look at: a notice, a feed, the stop.
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    void Wake() const
    {
        if (wakeFd >= 0)
        {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
    }
    void TakeWakes() const
    {
        // The first read takes the whole count and resets it to 0; the next one fails instead of
        // blocking, because the descriptor is non-blocking, and ends the loop.
        uint64_t count = 0;
        if (wakeFd >= 0)
            while (::read(wakeFd, &count, sizeof count) > 0)
            {
            }
    }
};

HotplugState& State()
{
    // Never destroyed: notices may still arrive from other libraries' threads at exit.
    static HotplugState* state = new HotplugState();
    return *state;
}

constexpr auto kIdlePeriod = std::chrono::milliseconds(100);

} // namespace

HotplugHandler::HotplugBase::~HotplugBase() = default;

void HotplugHandler::HotplugBase::JoinThread()
{
    if (m_thread.joinable())
        m_thread.join(); // from the thread itself: std::system_error (resource deadlock)
    m_thread = std::thread();
}

// Notices are accepted before the thread exists, so that none is refused once the handler counts
// as running. If the thread cannot start, the flag is taken back here, as no destructor runs for a
// constructor that threw.
LinuxHotplugHandler::LinuxHotplugHandler()
{
    HotplugState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.queueMutex);
        state.accepting = true;
    }
    try
    {
        m_thread = std::thread([this] { Run(); });
    }
    catch (...)
    {
        std::lock_guard<std::mutex> lock(state.queueMutex);
        state.accepting = false;
        throw;
    }
}

// Joins here rather than in the base, because Run still uses m_stop, which is gone once this
// destructor has finished.
LinuxHotplugHandler::~LinuxHotplugHandler()
{
    Stop();
}

void LinuxHotplugHandler::Stop()
{
    HotplugState& state = State();
    {
        // Set under the queue mutex so that a waiter on queueCondition cannot test its predicate,
        // miss the change and sleep through the notification. As accepting falls in the same step,
        // nothing is queued after the stop.
        std::lock_guard<std::mutex> lock(state.queueMutex);
        m_stop.store(true);
        state.accepting = false;
    }
    state.queueCondition.notify_all();
    state.Wake();
    JoinThread();
}

void LinuxHotplugHandler::EnsureRunning()
{
    HotplugState& state = State();
    std::lock_guard<std::mutex> lock(state.instanceMutex);
    StartLocked();
}

// The caller holds instanceMutex. If the constructor throws, instance stays empty and running
// stays false, so a later call can try again.
void LinuxHotplugHandler::StartLocked()
{
    HotplugState& state = State();
    if (state.instance)
        return;
    state.instance.reset(new LinuxHotplugHandler());
    state.running.store(true);
}

bool LinuxHotplugHandler::IsRunning()
{
    return State().running.load();
}

void LinuxHotplugHandler::StopIfUnused()
{
    HotplugState& state = State();
    std::lock_guard<std::mutex> lock(state.instanceMutex);
    {
        // Released before the join below: the thread takes this mutex in DeliverOne, and joining
        // it with the mutex held might never end. No manager can slip in meanwhile, as Register
        // needs instanceMutex.
        std::lock_guard<std::mutex> managersLock(state.managersMutex);
        if (!state.managers.empty())
            return;
    }
    if (!state.instance)
        return;
    if (state.deliveringThread.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    state.running.store(false);
    // Joined under the instance mutex, so that a concurrent registration starts a new
    // handler only after this one has ended.
    state.instance.reset();
}

void LinuxHotplugHandler::Register(HotplugHandler::HotplugListener* listener)
{
    HotplugState& state = State();
    // The delivering thread holds the managers mutex.
    if (state.deliveringThread.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    // One step under the instance mutex, so that a concurrent shut-down cannot leave this
    // registration without a running handler.
    std::lock_guard<std::mutex> lock(state.instanceMutex);
    StartLocked();
    std::lock_guard<std::mutex> managersLock(state.managersMutex);
    // Not checked for duplicates: a listener added twice gets each event twice, and one Unregister
    // removes both entries.
    state.managers.push_back(listener);
    state.registrations.store(state.managers.size());
}

void LinuxHotplugHandler::Unregister(HotplugHandler::HotplugListener* listener)
{
    HotplugState& state = State();
    // The delivering thread holds the managers mutex.
    if (state.deliveringThread.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    std::lock_guard<std::mutex> lock(state.managersMutex);
    state.managers.erase(std::remove(state.managers.begin(), state.managers.end(), listener), state.managers.end());
    state.registrations.store(state.managers.size());
}

size_t LinuxHotplugHandler::RegistrationCount()
{
    return State().registrations.load();
}

void LinuxHotplugHandler::SetVendorFilter(bool on)
{
    State().vendorFilter.store(on);
}

bool LinuxHotplugHandler::GetVendorFilter()
{
    return State().vendorFilter.load();
}

bool LinuxHotplugHandler::ParseDevicePath(const std::string& path, UniqueDeviceIdentifier& out)
{
    // For a path starting "\\?\USB#VID_1D5A&PID_0012#" the scan returns 2, with vid 0x1D5A and pid
    // 0x0012. It stops at the '#' after the product id, where the format wants '&', but both
    // values are stored by then, so the rest of the path does not affect the result.
    unsigned short vid = 0;
    unsigned short pid = 0;
    // "\\?\" literally, then the words USB, VID and PID in either case.
    if (std::sscanf(path.c_str(), "\\\\?\\%*3[USBusb]#%*3[VIDvid]_%4hx&%*3[PIDpid]_%4hx&%*s", &vid, &pid) != 2)
        return false;
    UniqueDeviceIdentifier device;
    device.vid = vid;
    device.pid = pid;
    Device::MakeUidFromPath(path, device.uid);
    out = std::move(device);
    return true;
}

bool LinuxHotplugHandler::PostDevicePath(const std::string& path, bool arrived)
{
    HotplugState& state = State();
    if (!state.running.load() || state.registrations.load() == 0)
        return false;
    Event event;
    if (!ParseDevicePath(path, event.device))
        return false;
    if (event.device.vid != kTarvelVendorId && state.vendorFilter.load())
        return false;
    event.arrived = arrived;
    {
        std::lock_guard<std::mutex> lock(state.queueMutex);
        if (!state.accepting)
            return false;
        state.queue.push_back(std::move(event));
    }
    state.queueCondition.notify_all();
    state.Wake();
    return true;
}

void LinuxHotplugHandler::AddFeed(Feed* feed)
{
    HotplugState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.feedsMutex);
        state.feeds.push_back(feed);
    }
    state.Wake();
}

void LinuxHotplugHandler::RemoveFeed(Feed* feed)
{
    HotplugState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.feedsMutex);
        state.feeds.erase(std::remove(state.feeds.begin(), state.feeds.end(), feed), state.feeds.end());
    }
    // The thread may be waiting on descriptors of the removed feed; the wake-up makes it build a
    // new list.
    state.Wake();
}

void LinuxHotplugHandler::PumpFeeds()
{
    HotplugState& state = State();
    // Held for the whole round, which is what makes RemoveFeed wait for a running Pump. Posting
    // from within Pump works, as it takes only the queue mutex.
    std::lock_guard<std::mutex> lock(state.feedsMutex);
    for (Feed* feed : state.feeds)
    {
        try
        {
            feed->Pump();
        }
        catch (const std::exception& error)
        {
            TLOG("usb", CLog::Error, "Hotplug: device notices failed: " << error.what());
        }
    }
}

void LinuxHotplugHandler::Run()
{
    HotplugState& state = State();
    // Each turn pumps first, since pumping may fill the queue, and then empties it. The thread
    // waits only after a turn that took no event; otherwise it pumps again at once.
    while (!m_stop.load())
    {
        PumpFeeds();
        bool delivered = false;
        while (!m_stop.load() && DeliverOne())
            delivered = true;
        if (!delivered)
            WaitForWork();
    }
    // Events left at the stop are dropped, so that a later handler does not hand out old ones.
    std::lock_guard<std::mutex> lock(state.queueMutex);
    state.queue.clear();
}

void LinuxHotplugHandler::WaitForWork()
{
    HotplugState& state = State();
    std::vector<pollfd> descriptors;
    // -1 lets poll wait without limit. The earliest due time wins: three feeds giving -1, 250 and
    // no answer (100) lead to 100.
    int timeoutMs = -1;
    {
        std::lock_guard<std::mutex> lock(state.feedsMutex);
        for (Feed* feed : state.feeds)
        {
            std::vector<pollfd> own;
            int due = -1;
            bool said = false;
            try
            {
                said = feed->Descriptors(own, due);
            }
            catch (const std::exception& error)
            {
                TLOG("usb", CLog::Error, "Hotplug: device notices cannot be waited for: " << error.what());
            }
            if (!said)
                due = static_cast<int>(kIdlePeriod.count());
            descriptors.insert(descriptors.end(), own.begin(), own.end());
            if (due >= 0)
                timeoutMs = timeoutMs < 0 ? due : std::min(timeoutMs, due);
        }
    }
    if (state.wakeFd < 0)
    {
        // No wake-up descriptor (out of them at the start): the queue's condition, at intervals.
        std::unique_lock<std::mutex> lock(state.queueMutex);
        state.queueCondition.wait_for(lock, kIdlePeriod, [&] { return m_stop.load() || !state.queue.empty(); });
        return;
    }
    {
        // A notice or the stop that came before the wait began.
        std::lock_guard<std::mutex> lock(state.queueMutex);
        if (m_stop.load() || !state.queue.empty())
            return;
    }
    // A wake-up sent since the feeds were listed leaves the counter above 0, so poll returns at
    // once. No revents are read: whatever ends the wait, the next turn pumps every feed and looks
    // at the queue.
    descriptors.push_back(pollfd{state.wakeFd, POLLIN, 0});
    const int ready = ::poll(descriptors.data(), descriptors.size(), timeoutMs);
    if (ready < 0 && errno != EINTR)
        TLOG("usb", CLog::Error, "Hotplug: waiting for device notices failed: " << std::strerror(errno));
    // Done after the poll: a notice is queued before its wake-up is sent, so the next turn finds
    // it even if its wake-up is swallowed here.
    state.TakeWakes();
}

// True means that an event was taken from the queue, even if no manager got it, so that Run goes
// on until the queue is empty.
bool LinuxHotplugHandler::DeliverOne()
{
    HotplugState& state = State();
    Event event;
    {
        std::lock_guard<std::mutex> lock(state.queueMutex);
        if (state.queue.empty())
            return false;
        event = std::move(state.queue.front());
        state.queue.pop_front();
    }
    // Tested here too because, with the filter off, PostDevicePath queues other vendors' notices
    // as well.
    if (event.device.vid != kTarvelVendorId)
        return true;

    std::lock_guard<std::mutex> lock(state.managersMutex);
    state.deliveringThread.store(std::this_thread::get_id());
    for (HotplugHandler::HotplugListener* manager : state.managers)
    {
        // Each manager sees the event as noticed, whatever an earlier one filled in.
        UniqueDeviceIdentifier device = event.device;
        // An exception leaving the loop would end the process, so one manager's failure is logged
        // and the next manager still gets the event.
        try
        {
            manager->OnHotplugEvent(device, event.arrived);
        }
        catch (const std::exception& error)
        {
            TLOG("usb", CLog::Error,
                 "Hotplug: event of device " << event.device.ToString() << " failed: " << error.what());
        }
        catch (...)
        {
            TLOG("usb", CLog::Error, "Hotplug: event of device " << event.device.ToString() << " failed.");
        }
    }
    state.deliveringThread.store(std::thread::id());
    return true;
}

HotplugHandler::~HotplugHandler()
{
    try
    {
        LinuxHotplugHandler::StopIfUnused();
    }
    catch (const std::exception& error)
    {
        // Only when a manager is destroyed by the hot-plug thread itself: the handler
        // keeps running rather than waiting for its own end.
        TLOG("usb", CLog::Error, "Hotplug: handler not stopped: " << error.what());
    }
}

void HotplugHandler::AddListener(HotplugListener* listener)
{
    LinuxHotplugHandler::Register(listener);
}

void HotplugHandler::RemoveListener(HotplugListener* listener)
{
    LinuxHotplugHandler::Unregister(listener);
}

} // namespace Tarvel::USB
