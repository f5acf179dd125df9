/*
 * Turns libusb's arrival and departure callbacks into device-path notices for the hot-plug
 * handler. The first successful Acquire registers one callback and adds a pump to the handler as a
 * feed; the handler's thread runs the pump, libusb calls back from within it, and the callback
 * posts a path built from the device's ids and location. Later users only raise a count, and the
 * Release that brings it to zero takes the pump away.
 */
#include "hotplug/LibusbNotices.h"

#include "device/Device.h"
#include "hotplug/LinuxHotplugHandler.h"
#include "libusb_wrapper/ILibusb.h"
#include "libusb_wrapper/LibusbWrapper.h"

#include <CLog.h>

#include <cstdio>
#include <mutex>
#include <sys/time.h>

namespace Tarvel::USB
{

namespace
{

class LibusbPump : public LinuxHotplugHandler::Feed
{
public:
    explicit LibusbPump(std::shared_ptr<ILibusb> libusb)
        : m_libusb(std::move(libusb))
    {
    }

    void Pump() override
    {
        // Zero timeout: libusb handles what is ready and returns, because the handler holds its
        // feeds mutex during the pump and a wait here would delay deliveries.
        timeval immediately{0, 0};
        m_libusb->libusb_handle_events_timeout(nullptr, &immediately);
    }

    // libusb's own descriptors (its hot-plug monitor among them) and its next timeout.
    bool Descriptors(std::vector<pollfd>& out, int& timeoutMs) override
    {
        return m_libusb->event_descriptors(nullptr, out, timeoutMs);
    }

private:
    std::shared_ptr<ILibusb> m_libusb;
};

// Guards the count and the pump; g_pump is set exactly while g_users is above 0. The libusb
// callback must not take it: it runs under the handler's feeds mutex, which Release waits for
// while holding this one.
std::mutex g_mutex;
int g_users = 0;
std::unique_ptr<LibusbPump> g_pump;

// Runs inside libusb's event handling on the hot-plug thread. Takes no user data: the
// registration outlives the pump that made it until the context is exited.
int OnLibusbHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void*)
{
    const std::shared_ptr<ILibusb> libusb = LibusbWrapper::GetInstance()->GetLibusb();
    if (!libusb || device == nullptr)
        return 0;
    // An exception must not unwind through libusb's C frames.
    try
    {
        LinuxHotplugHandler::PostDevicePath(LibusbNotices::DevicePath(*libusb, device),
                                            event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    }
    catch (const std::exception& error)
    {
        TLOG("libusb", CLog::Error, "Hotplug: libusb notice lost: " << error.what());
    }
    return 0; // stay registered
}

} // namespace

std::string LibusbNotices::DevicePath(ILibusb& libusb, libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    libusb.libusb_get_device_descriptor(device, &descriptor);
    char ids[40];
    std::snprintf(ids, sizeof ids, "\\\\?\\USB#VID_%04X&PID_%04X#", static_cast<unsigned>(descriptor.idVendor),
                  static_cast<unsigned>(descriptor.idProduct));
    return ids + Device::MakeLocationId(device) + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

// A false result adds no user, so only a true one is to be paired with a Release.
bool LibusbNotices::Acquire(const std::shared_ptr<ILibusb>& libusb)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_users > 0)
    {
        ++g_users;
        return true;
    }
    if (!libusb)
        return false;
    auto pump = std::make_unique<LibusbPump>(libusb);
    try
    {
        int handle = 0;
        // The flags of 0 ask for no enumeration, so devices already plugged in are not reported.
        const int result = libusb->libusb_hotplug_register_callback(
            nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
            LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &OnLibusbHotplug, nullptr,
            &handle);
        if (result != 0)
        {
            TLOG("libusb", CLog::Warning, "Hotplug: libusb gives no device notices (" << result << ")");
            return false;
        }
    }
    catch (const std::exception& error)
    {
        TLOG("libusb", CLog::Warning, "Hotplug: libusb gives no device notices: " << error.what());
        return false;
    }
    g_pump = std::move(pump);
    g_users = 1;
    LinuxHotplugHandler::AddFeed(g_pump.get());
    return true;
}

void LibusbNotices::Release()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_users == 0 || --g_users > 0)
        return;
    LinuxHotplugHandler::RemoveFeed(g_pump.get());
    g_pump.reset();
}

} // namespace Tarvel::USB
