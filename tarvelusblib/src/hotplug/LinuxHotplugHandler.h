#pragma once

#include <poll.h>

#include <vector>

#include "hotplug/HotplugHandler.h"

#include <atomic>
#include <string>

namespace Tarvel::USB
{

// The process-wide hot-plug handler: one thread that takes device notices, queues them
// and hands each one to every registered device manager, outside the code that noticed it.
//
// Notices arrive as device-interface paths "\\?\USB#VID_vvvv&PID_pppp#<instance>#{class}"
// (PostDevicePath): from the simulated driver's plug and unplug, and from libusb's hot-plug
// callbacks through a Feed that the thread pumps on every turn. With nothing to do the
// thread waits on the feeds' descriptors and a wake-up descriptor of its own (a notice
// posted, a feed added or removed, the stop): nothing wakes it on a timer, unless a feed
// cannot say what to wait on, which is then pumped every 100 ms.
//
// Locks: the instance mutex (creation and shut-down) is taken before the managers mutex.
// The managers mutex is held while one event is handed to the managers, so a removal
// waits for a delivery in progress. The queue mutex is held only to append, take one
// event or discard them, never while calling out; PostDevicePath takes nothing else, so
// it may be called from any thread, also from inside a driver call.
class LinuxHotplugHandler : public HotplugHandler::HotplugBase
{
public:
    // Something the thread must call regularly for its notices to arrive (libusb's event
    // handling). Pump runs on the hot-plug thread and must not block for long.
    class Feed
    {
    public:
        virtual ~Feed() = default;
        virtual void Pump() = 0;
        // What the thread waits on for the feed's notices: descriptors to watch, and the
        // milliseconds until the feed must be pumped anyway (-1: never). False when the feed
        // cannot say: it is then pumped at intervals.
        virtual bool Descriptors(std::vector<pollfd>& out, int& timeoutMs)
        {
            (void)out;
            (void)timeoutMs;
            return false;
        }
    };

    ~LinuxHotplugHandler() override;

    // Starts the handler when none runs. Throws std::system_error when the thread cannot
    // be started; no handler is installed then.
    static void EnsureRunning();
    static bool IsRunning();
    // Stops and destroys the handler when no manager is registered.
    static void StopIfUnused();

    // Starts the handler when none runs and appends the listener; std::system_error as
    // for EnsureRunning, or (resource deadlock) when called on the hot-plug thread.
    static void Register(HotplugHandler::HotplugListener* listener);
    static void Unregister(HotplugHandler::HotplugListener* listener);
    static size_t RegistrationCount();

    // Initially true: only notices of the maker's vendor id are queued.
    static void SetVendorFilter(bool on);
    static bool GetVendorFilter();

    // Queues the notice of a device path; false when it is dropped (no handler running,
    // no manager registered, a path that does not give both ids, another vendor while
    // the filter is on).
    static bool PostDevicePath(const std::string& path, bool arrived);

    // Vendor and product id and uid of a device path; false when the path does not give
    // both ids.
    static bool ParseDevicePath(const std::string& path, UniqueDeviceIdentifier& out);

    // Feeds are pumped in order of addition; RemoveFeed returns when no Pump of the feed
    // is in progress.
    static void AddFeed(Feed* feed);
    static void RemoveFeed(Feed* feed);

private:
    LinuxHotplugHandler();
    static void StartLocked();
    void Run();
    bool DeliverOne();
    // Waits until there may be something to do: a notice, a feed's descriptor, its due time, the stop.
    void WaitForWork();
    static void PumpFeeds();
    void Stop();

    std::atomic<bool> m_stop{false};
};

} // namespace Tarvel::USB
