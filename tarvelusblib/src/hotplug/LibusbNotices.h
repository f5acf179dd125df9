#pragma once

#include <memory>
#include <string>

struct libusb_device;

namespace Tarvel::USB
{

class ILibusb;

// libusb's hot-plug callbacks as notices of the hot-plug handler. The callbacks fire while
// the handler's thread pumps libusb's events, and are turned into device paths of the form
// "\\?\USB#VID_vvvv&PID_pppp#<location>#{a5dcbf10-6530-11d2-901f-00c04fb951ed}".
//
// Shared by the libusb managers that ask for hot-plug events: the first Acquire registers
// the callback with the binding's default context and starts pumping, the last Release
// stops pumping (before the manager exits the context).
class LibusbNotices
{
public:
    // False when the binding cannot deliver hot-plug events (no support, missing entry point).
    static bool Acquire(const std::shared_ptr<ILibusb>& libusb);
    static void Release();

    static std::string DevicePath(ILibusb& libusb, libusb_device* device);
};

} // namespace Tarvel::USB
