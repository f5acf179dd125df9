#include "hotplug/DriverNotices.h"

#include "hotplug/LinuxHotplugHandler.h"

#include "platform/PlatformLibrary.h"

#include <CLog.h>

#include <cstdint>

namespace Tarvel::USB
{

namespace
{

using NoticeCallback = void (*)(void* context, const char* devicePath, uint16_t vendorId, uint16_t productId,
                                int arrived);
using SetNoticeCallback = void (*)(NoticeCallback callback, void* context);

// Runs on whichever thread the library notices a change on: only queues.
void OnDriverNotice(void*, const char* devicePath, uint16_t, uint16_t, int arrived)
{
    if (devicePath != nullptr)
        LinuxHotplugHandler::PostDevicePath(devicePath, arrived != 0);
}

} // namespace

bool ConnectDriverNotices(const std::string& libraryPath)
{
    std::string error;
    // Already loaded by the caller's binding: this only takes another reference.
    void* library = Tarvel::Platform::OpenLibrary(libraryPath, error);
    if (library == nullptr)
        return false;
    // The simulated driver and the USB driver each name their hook.
    auto setCallback =
        reinterpret_cast<SetNoticeCallback>(Tarvel::Platform::FindSymbol(library, "qcsim_set_hotplug_callback"));
    if (setCallback == nullptr)
        setCallback = reinterpret_cast<SetNoticeCallback>(
            Tarvel::Platform::FindSymbol(library, "tusbaudio_usb_set_hotplug_callback"));
    if (setCallback != nullptr)
    {
        setCallback(&OnDriverNotice, nullptr);
        TLOG("usb", CLog::Info, "Hotplug: device notices taken from " << libraryPath);
    }
    Tarvel::Platform::CloseLibrary(library);
    return setCallback != nullptr;
}

} // namespace Tarvel::USB
