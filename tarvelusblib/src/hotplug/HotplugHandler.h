#pragma once

#include "DeviceIdentifier.h"

#include <cstdint>
#include <thread>

namespace Tarvel::USB
{

// USB vendor id of the maker's units; hot-plug events of other vendors never reach a manager.
constexpr int32_t kTarvelVendorId = 0x1D5A;

// Registration of device managers with the process-wide hot-plug handler
// (LinuxHotplugHandler). Each manager holds one of these; it has no data of its own.
class HotplugHandler
{
public:
    // Implemented by the device managers. Called on the hot-plug thread, one event at a
    // time, in the order the events were noticed. Must not call AddListener or
    // RemoveListener.
    class HotplugListener
    {
    public:
        virtual ~HotplugListener() = default;
        virtual void OnHotplugEvent(UniqueDeviceIdentifier& device, bool arrived) = 0;
    };

    // Base of the platform handler: the thread it runs.
    class HotplugBase
    {
    public:
        virtual ~HotplugBase();

    protected:
        // Ends the thread once the caller has told it to stop. Throws std::system_error
        // (resource deadlock) when called from the thread itself.
        void JoinThread();

        std::thread m_thread;
    };

    HotplugHandler() = default;
    // Shuts the platform handler down when no manager is registered any more; while
    // others are, it keeps serving them.
    ~HotplugHandler();

    HotplugHandler(const HotplugHandler&) = delete;
    HotplugHandler& operator=(const HotplugHandler&) = delete;

    // Registers the listener, starting the platform handler when it is not running.
    // Throws std::system_error when its thread cannot be started.
    void AddListener(HotplugListener* listener);
    // Removes every registration of the listener. On return no call into it is in
    // progress and none can start.
    void RemoveListener(HotplugListener* listener);
};

} // namespace Tarvel::USB
