// The TUSBAUDIO_ entry points of the simulated driver: each forwards to the process's
// VirtualDriver. No exception leaves these functions.

#include "SimulatorInstance.h"

#include "tusbaudio_sim.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace qcsim
{

// Presents the simulated driver under the C interface of the audio driver, and picks which driver
// object answers. Remote() looks at QC_SIM_DAEMON on each call and returns a cached client for its
// value, or null; on null the work goes to Instance(), built once from the scenario found here. An
// unset or empty QC_SIM_SCENARIO gives the default scenario, while a load error is passed on to
// the caller. The entry points hold no state of their own: handles, buffers and lengths go to the
// chosen driver unchanged. Exceptions from the driver become a status or a fallback value.
Scenario ScenarioFromEnvironment()
{
    const char* path = std::getenv("QC_SIM_SCENARIO");
    if (!path || !*path)
        return DefaultScenario();
    return LoadScenarioFile(path);
}

VirtualDriver& Instance()
{
    // Never destroyed: host threads may still call in while the process exits.
    static VirtualDriver* driver = [] {
        // As the initializer of a local static, the lambda runs once even if several threads make
        // the first call together; the others wait. Later changes to QC_SIM_SCENARIO do not reach
        // the driver from here.
        Scenario scenario;
        try
        {
            // An exception leaving the initializer would keep the static unset, and every later
            // call would load the file again. Catching it settles the outcome at the first call.
            scenario = ScenarioFromEnvironment();
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "qcsim: %s; starting without devices\n", e.what());
            // An empty scenario, not the default one: a mistyped path shows up as missing devices
            // instead of being hidden behind the default ones.
            scenario = Scenario{};
        }
        // Handed over by move, since the local scenario is not needed afterwards.
        return new VirtualDriver(std::move(scenario));
    }();
    return *driver;
}

namespace
{

// The client of one QC_SIM_DAEMON value; never destroyed, as the driver above.
struct DaemonClient
{
    // The text of the variable as it was set, not the socket path made from it. Two spellings of
    // one socket, such as 1 and the default path written out, therefore get two clients.
    std::string value;
    daemon::RemoteDriver driver;
};

// Returns a client even for a value that gives no usable path. Returning null would make Remote()
// look as if no daemon had been asked for, and calls would quietly go to the in-process driver.
DaemonClient* MakeClient(const std::string& value)
{
    std::string path, error, warning;
    // The client gets an empty path together with the reason, prefixed with the variable's name so
    // that the text shows which setting to correct.
    if (!daemon::SocketPathFor(value.c_str(), path, error, &warning))
        return new DaemonClient{value, daemon::RemoteDriver(std::string(), "QC_SIM_DAEMON: " + error)};
    // A warning does not stop the client from being made. It is printed once for each value,
    // because Remote() keeps the client and does not come back here for it.
    if (!warning.empty())
        std::fprintf(stderr, "qcsim: %s\n", warning.c_str());
    return new DaemonClient{value, daemon::RemoteDriver(path)};
}

} // namespace

daemon::RemoteDriver* Remote()
{
    // Unset and empty both mean the in-process driver, so a test can switch back by clearing the
    // variable.
    const char* value = std::getenv("QC_SIM_DAEMON");
    if (!value || !*value)
        return nullptr;
    // The variable is read on every call so that a test can move between the in-process
    // driver and a daemon; the client of each value is made once.
    static std::atomic<DaemonClient*> last{nullptr};
    // The usual case takes no lock: while the variable keeps its value, the last client matches.
    // The acquire pairs with the release store below, so a client built by another thread is seen
    // complete. The pointer cannot dangle, as clients are not deleted.
    if (DaemonClient* client = last.load(std::memory_order_acquire); client && client->value == value)
        return &client->driver;
    static std::mutex mutex;
    // On the heap and not freed, so that a thread still calling during process exit does not find
    // a destroyed list.
    static auto* clients = new std::vector<DaemonClient*>;
    // Covers both the search and the insertion. Otherwise two threads meeting a new value together
    // could each make a client for it.
    std::lock_guard lock(mutex);
    // Finds clients of earlier values: going from daemon A to B and back to A returns A's first
    // client, not a new one.
    auto it = std::find_if(clients->begin(), clients->end(), [&](DaemonClient* c) { return c->value == value; });
    // If MakeClient throws, nothing has been added to the list and the next call tries again. The
    // list holds pointers, so its growth does not move a client that callers are already using.
    DaemonClient* client = it != clients->end() ? *it : clients->emplace_back(MakeClient(value));
    // Stored after the client is complete and in the list. The release order makes its contents
    // visible to threads that take the path without the lock.
    last.store(client, std::memory_order_release);
    return &client->driver;
}

} // namespace qcsim

namespace
{

// Runs a driver call on the daemon's driver when QC_SIM_DAEMON names one, else on this
// process's own.
template <class Fn>
TUsbAudioStatus TusbAudioExportsGuard(Fn&& fn) noexcept
{
    // Remote() and Instance() are inside the try as well, because making a client or the first
    // driver allocates memory and can throw. The function is noexcept, so an exception that got
    // past the handlers would end the process.
    try
    {
        if (auto* remote = qcsim::Remote())
            return fn(*remote);
        return fn(qcsim::Instance());
    }
    catch (const std::bad_alloc&)
    {
        // Has to stand before the catch-all, which would otherwise take this case too and report a
        // general error.
        return TSTATUS_NO_MEMORY;
    }
    catch (...)
    {
        return TSTATUS_GENERIC_ERROR;
    }
}

} // namespace

using qcsim::Instance;

// C linkage keeps the names unmangled, so a program can link to them or look them up by name. It
// also rules out overloads, so each entry point needs a name of its own.
extern "C"
{
    uint32_t TUSBAUDIO_GetApiVersion(void)
    {
        // The result is a version and not a status, so TusbAudioExportsGuard does not fit: its
        // error codes would be read as version numbers.
        try
        {
            if (auto* remote = qcsim::Remote())
                return remote->GetApiVersion();
            return Instance().GetApiVersion();
        }
        catch (...)
        {
            // Falls back to the version this library was built with, the major part in the upper
            // 16 bits. Major 2 and minor 5 would give 0x00020005. The caller cannot tell this from
            // a driver's answer.
            return (TUSBAUDIO_API_VERSION_MJ << 16) | TUSBAUDIO_API_VERSION_MN;
        }
    }

    TUsbAudioStatus TUSBAUDIO_CheckApiVersion(uint32_t major, uint32_t minor)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.CheckApiVersion(major, minor); });
    }

    const char* TUSBAUDIO_StatusCodeStringA(TUsbAudioStatus status)
    {
        // Called on the class and not on an object, so it works without creating the driver or
        // reaching a daemon, and gives the same text for both.
        return qcsim::VirtualDriver::StatusCodeString(status);
    }

    TUsbAudioStatus TUSBAUDIO_EnumerateDevices(void)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.EnumerateDevices(); });
    }

    uint32_t TUSBAUDIO_GetDeviceCount(void)
    {
        // Handled here and not in the guard because the result is a count: an error code would
        // look like a very large number of devices.
        try
        {
            if (auto* remote = qcsim::Remote())
                return remote->GetDeviceCount();
            return Instance().GetDeviceCount();
        }
        catch (...)
        {
            // A failure looks the same as having no devices, so a loop over the count simply does
            // nothing.
            return 0;
        }
    }

    TUsbAudioStatus TUSBAUDIO_OpenDeviceByIndex(uint32_t deviceIndex, TUsbAudioHandle* handle)
    {
        // The driver is chosen again on each call, so a handle belongs to the driver that was
        // selected when it was opened. Changing QC_SIM_DAEMON before the handle is closed sends it
        // to a driver that did not issue it.
        return TusbAudioExportsGuard([&](auto& d) { return d.OpenDeviceByIndex(deviceIndex, handle); });
    }

    TUsbAudioStatus TUSBAUDIO_CloseDevice(TUsbAudioHandle handle)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.CloseDevice(handle); });
    }

    // The hold query of the USB driver for real units, and its taking a unit from the kernel's
    // audio driver and giving it back: for the units bound by the kernel's driver, and for the
    // "exclusive" units of this process's own driver (a daemon's units are shared).
    __attribute__((visibility("default"))) TUsbAudioStatus tusbaudio_usb_unit_hold(TUsbAudioHandle handle,
                                                                                   uint32_t* hold)
    {
        // Unlike in the guard, running out of memory is not reported separately here; every
        // exception gives the general error.
        try
        {
            if (auto* remote = qcsim::Remote())
                return remote->GetUnitHold(handle, hold);
            return Instance().GetUnitHold(handle, hold);
        }
        catch (...)
        {
            return TSTATUS_GENERIC_ERROR;
        }
    }

    // The visibility attribute keeps the symbol exported even when the library is built with
    // hidden symbols by default.
    __attribute__((visibility("default"))) TUsbAudioStatus tusbaudio_usb_take_control(TUsbAudioHandle handle)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.TakeControl(handle); });
    }

    __attribute__((visibility("default"))) TUsbAudioStatus tusbaudio_usb_give_audio_back(TUsbAudioHandle handle)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GiveAudioBack(handle); });
    }

    TUsbAudioStatus TUSBAUDIO_GetDeviceProperties(TUsbAudioHandle handle, TUsbAudioDeviceProperties* properties)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetDeviceProperties(handle, properties); });
    }

    TUsbAudioStatus TUSBAUDIO_GetDeviceInstanceIdString(TUsbAudioHandle handle, char16_t* buffer, uint32_t bufferSize)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetDeviceInstanceIdString(handle, buffer, bufferSize); });
    }

    TUsbAudioStatus TUSBAUDIO_UnregisterPnpNotification(void)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.UnregisterPnpNotification(); });
    }

    TUsbAudioStatus TUSBAUDIO_AudioControlRequestGet(TUsbAudioHandle handle, uint8_t entityId, uint8_t request,
                                                     uint8_t controlSelector, uint8_t channelOrMixerControl, void* data,
                                                     uint32_t dataLength, uint32_t* bytesTransferred,
                                                     uint32_t timeoutMs)
    {
        // Reading and writing share one driver method, and the leading true selects reading. The
        // three bytes after the entity have the same type, so a swapped pair would compile without
        // a complaint.
        return TusbAudioExportsGuard([&](auto& d) {
            return d.AudioControlRequest(true, handle, entityId, request, controlSelector, channelOrMixerControl, data,
                                         dataLength, bytesTransferred, timeoutMs);
        });
    }

    TUsbAudioStatus TUSBAUDIO_AudioControlRequestSet(TUsbAudioHandle handle, uint8_t entityId, uint8_t request,
                                                     uint8_t controlSelector, uint8_t channelOrMixerControl,
                                                     const void* data, uint32_t dataLength, uint32_t* bytesTransferred,
                                                     uint32_t timeoutMs)
    {
        return TusbAudioExportsGuard([&](auto& d) {
            // The cast is needed because the shared method takes one pointer type for both
            // directions. Callers may pass read-only memory, so the driver must not write through
            // the pointer when the first argument is false.
            return d.AudioControlRequest(false, handle, entityId, request, controlSelector, channelOrMixerControl,
                                         const_cast<void*>(data), dataLength, bytesTransferred, timeoutMs);
        });
    }

    TUsbAudioStatus TUSBAUDIO_ClassVendorRequestIn(TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest,
                                                   uint8_t request, uint16_t wIndex, uint16_t wValue,
                                                   uint32_t dataLength, void* data, uint32_t* bytesTransferred,
                                                   uint32_t timeoutMs)
    {
        return TusbAudioExportsGuard([&](auto& d) {
            // The index comes before the value here, the reverse of their order in a USB setup
            // packet. Both are 16 bits wide, so the compiler does not notice an exchange. The
            // length also precedes the buffer, unlike in the audio control requests.
            return d.ClassVendorRequest(true, handle, recipient, classRequest, request, wIndex, wValue, dataLength,
                                        data, bytesTransferred, timeoutMs);
        });
    }

    TUsbAudioStatus TUSBAUDIO_ClassVendorRequestOut(TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest,
                                                    uint8_t request, uint16_t wIndex, uint16_t wValue,
                                                    uint32_t dataLength, const void* data, uint32_t* bytesTransferred,
                                                    uint32_t timeoutMs)
    {
        return TusbAudioExportsGuard([&](auto& d) {
            // The same method as for incoming requests, with false for the outgoing direction; the
            // cast again serves the shared pointer type and gives no permission to write.
            return d.ClassVendorRequest(false, handle, recipient, classRequest, request, wIndex, wValue, dataLength,
                                        const_cast<void*>(data), bytesTransferred, timeoutMs);
        });
    }

    TUsbAudioStatus TUSBAUDIO_GetUsbConfigDescriptor(TUsbAudioHandle handle, void* buffer, uint32_t bufferSize,
                                                     uint32_t* bytesReturned)
    {
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.GetUsbConfigDescriptor(handle, buffer, bufferSize, bytesReturned); });
    }

    TUsbAudioStatus TUSBAUDIO_GetUsbStringDescriptorString(TUsbAudioHandle handle, uint8_t stringIndex,
                                                           uint16_t languageId, char16_t* buffer, uint32_t bufferSize)
    {
        return TusbAudioExportsGuard([&](auto& d) {
            return d.GetUsbStringDescriptorString(handle, stringIndex, languageId, buffer, bufferSize);
        });
    }

    TUsbAudioStatus TUSBAUDIO_GetSupportedClockSources(TUsbAudioHandle handle, uint32_t maxCount,
                                                       TUsbAudioClockSource* clockSources, uint32_t* count)
    {
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.GetSupportedClockSources(handle, maxCount, clockSources, count); });
    }

    TUsbAudioStatus TUSBAUDIO_GetCurrentClockSource(TUsbAudioHandle handle, TUsbAudioClockSource* clockSource)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetCurrentClockSource(handle, clockSource); });
    }

    TUsbAudioStatus TUSBAUDIO_SetCurrentClockSource(TUsbAudioHandle handle, uint32_t clockSourceId)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.SetCurrentClockSource(handle, clockSourceId); });
    }

    TUsbAudioStatus TUSBAUDIO_GetSupportedSampleRates(TUsbAudioHandle handle, uint32_t maxCount, uint32_t* sampleRates,
                                                      uint32_t* count)
    {
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.GetSupportedSampleRates(handle, maxCount, sampleRates, count); });
    }

    TUsbAudioStatus TUSBAUDIO_SetSampleRate(TUsbAudioHandle handle, uint32_t sampleRate)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.SetSampleRate(handle, sampleRate); });
    }

    TUsbAudioStatus TUSBAUDIO_GetCurrentStreamFormat(TUsbAudioHandle handle, uint32_t direction,
                                                     TUsbAudioStreamFormat* format)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetCurrentStreamFormat(handle, direction, format); });
    }

    TUsbAudioStatus TUSBAUDIO_SetCurrentStreamFormat(TUsbAudioHandle handle, uint32_t direction, uint32_t formatId)
    {
        // Direction and format are both plain 32-bit numbers, so their order has to be kept by
        // hand in every layer.
        return TusbAudioExportsGuard([&](auto& d) { return d.SetCurrentStreamFormat(handle, direction, formatId); });
    }

    TUsbAudioStatus TUSBAUDIO_GetStreamFormatSelectionMode(TUsbAudioHandle handle, uint32_t* mode)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetStreamFormatSelectionMode(handle, mode); });
    }

    TUsbAudioStatus TUSBAUDIO_GetASIOInstanceInfo(uint32_t instance, TUsbAudioAsioInstanceInfo* info)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetASIOInstanceInfo(instance, info); });
    }

    TUsbAudioStatus TUSBAUDIO_SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId, uint32_t bufferSize,
                                                         uint32_t flags)
    {
        // All four arguments have the same type, so a mix-up between the instance and its id would
        // compile.
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.SetASIOBufferPreferredSize(instance, instanceId, bufferSize, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_SetPreferredASIODevice(TUsbAudioHandle handle, uint32_t flags)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.SetPreferredASIODevice(handle, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_GetDspProperty(TUsbAudioHandle handle, void* block, uint32_t blockSize)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetDspProperty(handle, block, blockSize); });
    }

    TUsbAudioStatus TUSBAUDIO_SetDspProperty(TUsbAudioHandle handle, const void* block, uint32_t blockSize)
    {
        // Reading and writing are separate driver methods here, so the block stays const and no
        // cast is needed.
        return TusbAudioExportsGuard([&](auto& d) { return d.SetDspProperty(handle, block, blockSize); });
    }

    TUsbAudioStatus TUSBAUDIO_ReadDeviceNotification(TUsbAudioHandle handle, uint32_t* kind, void* buffer,
                                                     uint32_t bufferSize, uint32_t* count)
    {
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.ReadDeviceNotification(handle, kind, buffer, bufferSize, count); });
    }

    TUsbAudioStatus TUSBAUDIO_LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
    {
        // Neither a handle nor an image object is returned, so the later image calls depend on
        // what the driver keeps. QC_SIM_DAEMON has to stay the same from loading to the last use
        // of the image.
        return TusbAudioExportsGuard([&](auto& d) { return d.LoadFirmwareImageFromFile(path, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_GetFirmwareImageSize(uint32_t* size, uint32_t flags)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.GetFirmwareImageSize(size, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_GetFirmwareImage(void* buffer, uint32_t bufferSize, uint32_t* bytesCopied, uint32_t flags)
    {
        return TusbAudioExportsGuard(
            [&](auto& d) { return d.GetFirmwareImage(buffer, bufferSize, bytesCopied, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_StartDfuDownload(uint32_t deviceIndex, uint32_t image, uint32_t flags)
    {
        // Names the unit by its index, not by an open handle, as the upload does.
        return TusbAudioExportsGuard([&](auto& d) { return d.StartDfuDownload(deviceIndex, image, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_StartDfuUpload(uint32_t deviceIndex, uint32_t image, uint32_t flags)
    {
        return TusbAudioExportsGuard([&](auto& d) { return d.StartDfuUpload(deviceIndex, image, flags); });
    }

    TUsbAudioStatus TUSBAUDIO_GetDfuStatus(uint32_t* state, uint32_t* bytesDone, uint32_t* bytesTotal,
                                           TUsbAudioStatus* error)
    {
        // Two results are kept apart: the return value tells whether the query itself worked,
        // while error is filled by the driver. An exception caught by the guard appears in the
        // return value alone.
        return TusbAudioExportsGuard([&](auto& d) { return d.GetDfuStatus(state, bytesDone, bytesTotal, error); });
    }

    TUsbAudioStatus TUSBAUDIO_EndDfuProc(void)
    {
        // Takes no argument to name a transfer, as the status query does not either, so both act
        // on the driver selected at that moment. It has to be the one that started the transfer.
        return TusbAudioExportsGuard([&](auto& d) { return d.EndDfuProc(); });
    }

} // extern "C"
