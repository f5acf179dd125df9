// The driver's C functions, over one UsbAudioDriver per process.
#include "DriverStatus.h"
#include "UsbAudioDriver.h"
#include "UsbDfu.h"

#include "driver/TUsbAudioApi.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#define TUSBAUDIO_USB_EXPORT extern "C" __attribute__((visibility("default")))

using Tarvel::UsbDriver::UsbAudioDriver;

namespace
{

UsbAudioDriver& TusbAudioUsbDriver()
{
    // Made on first use and kept to the process's end: hosts may call from any thread until then.
    static UsbAudioDriver* driver =
        new UsbAudioDriver(Tarvel::UsbDriver::RealUsbCalls(), Tarvel::UsbDriver::DefaultDriverOptions());
    return *driver;
}

Tarvel::UsbDriver::UsbDfu& TusbAudioUsbDfu()
{
    static auto* dfu = new Tarvel::UsbDriver::UsbDfu(TusbAudioUsbDriver());
    return *dfu;
}

} // namespace

TUSBAUDIO_USB_EXPORT uint32_t TUSBAUDIO_GetApiVersion(void)
{
    return (TUSBAUDIO_API_VERSION_MAJOR << 16) | TUSBAUDIO_API_VERSION_MINOR;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_CheckApiVersion(uint32_t major, uint32_t minor)
{
    return major == TUSBAUDIO_API_VERSION_MAJOR && minor <= TUSBAUDIO_API_VERSION_MINOR
               ? Tarvel::UsbDriver::kStatusSuccess
               : Tarvel::UsbDriver::kStatusVersionMismatch;
}

TUSBAUDIO_USB_EXPORT const char* TUSBAUDIO_StatusCodeStringA(TUsbAudioStatus status)
{
    return TusbAudioUsbDriver().StatusText(status);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_EnumerateDevices(void)
{
    return TusbAudioUsbDriver().EnumerateDevices();
}

TUSBAUDIO_USB_EXPORT uint32_t TUSBAUDIO_GetDeviceCount(void)
{
    return TusbAudioUsbDriver().DeviceCount();
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_OpenDeviceByIndex(uint32_t deviceIndex, TUsbAudioHandle* handle)
{
    return TusbAudioUsbDriver().OpenDeviceByIndex(deviceIndex, handle);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_CloseDevice(TUsbAudioHandle handle)
{
    return TusbAudioUsbDriver().CloseDevice(handle);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetDeviceProperties(TUsbAudioHandle handle,
                                                                   TUsbAudioDeviceProperties* properties)
{
    return TusbAudioUsbDriver().GetDeviceProperties(handle, properties);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetDeviceInstanceIdString(TUsbAudioHandle handle, char16_t* buffer,
                                                                         uint32_t bufferUnits)
{
    return TusbAudioUsbDriver().GetDeviceInstanceId(handle, buffer, bufferUnits);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_UnregisterPnpNotification(void)
{
    return Tarvel::UsbDriver::kStatusSuccess;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_AudioControlRequestGet(TUsbAudioHandle handle, uint8_t entityId,
                                                                      uint8_t request, uint8_t controlSelector,
                                                                      uint8_t channel, void* buffer,
                                                                      uint32_t bufferSize, uint32_t* transferred,
                                                                      uint32_t timeoutMs)
{
    return TusbAudioUsbDriver().AudioControlRequest(true, handle, entityId, request, controlSelector, channel, buffer,
                                                    bufferSize, transferred, timeoutMs);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_AudioControlRequestSet(TUsbAudioHandle handle, uint8_t entityId,
                                                                      uint8_t request, uint8_t controlSelector,
                                                                      uint8_t channel, const void* data,
                                                                      uint32_t dataLength, uint32_t* transferred,
                                                                      uint32_t timeoutMs)
{
    return TusbAudioUsbDriver().AudioControlRequest(false, handle, entityId, request, controlSelector, channel,
                                                    const_cast<void*>(data), dataLength, transferred, timeoutMs);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_ClassVendorRequestIn(TUsbAudioHandle handle, uint8_t recipient,
                                                                    uint8_t classRequest, uint8_t request,
                                                                    uint16_t wIndex, uint16_t wValue, uint32_t length,
                                                                    void* buffer, uint32_t* transferred,
                                                                    uint32_t timeoutMs)
{
    return TusbAudioUsbDriver().ClassVendorRequest(true, handle, recipient, classRequest, request, wIndex, wValue,
                                                   length, buffer, transferred, timeoutMs);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_ClassVendorRequestOut(TUsbAudioHandle handle, uint8_t recipient,
                                                                     uint8_t classRequest, uint8_t request,
                                                                     uint16_t wIndex, uint16_t wValue, uint32_t length,
                                                                     const void* data, uint32_t* transferred,
                                                                     uint32_t timeoutMs)
{
    return TusbAudioUsbDriver().ClassVendorRequest(false, handle, recipient, classRequest, request, wIndex, wValue,
                                                   length, const_cast<void*>(data), transferred, timeoutMs);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetUsbConfigDescriptor(TUsbAudioHandle handle, void* buffer,
                                                                      uint32_t bufferSize, uint32_t* bytesReturned)
{
    return TusbAudioUsbDriver().GetConfigDescriptor(handle, buffer, bufferSize, bytesReturned);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetUsbStringDescriptorString(TUsbAudioHandle handle, uint8_t stringIndex,
                                                                            uint16_t languageId, char16_t* buffer,
                                                                            uint32_t bufferUnits)
{
    return TusbAudioUsbDriver().GetStringDescriptor(handle, stringIndex, languageId, buffer, bufferUnits);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetSupportedClockSources(TUsbAudioHandle handle, uint32_t arrayCapacity,
                                                                        TUsbAudioClockSource* records,
                                                                        uint32_t* recordCount)
{
    return TusbAudioUsbDriver().GetClockSources(handle, arrayCapacity, records, recordCount);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetCurrentClockSource(TUsbAudioHandle handle,
                                                                     TUsbAudioClockSource* record)
{
    return TusbAudioUsbDriver().GetCurrentClockSource(handle, record);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetCurrentClockSource(TUsbAudioHandle handle, uint32_t clockSourceId)
{
    return TusbAudioUsbDriver().SetCurrentClockSource(handle, clockSourceId);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetSupportedSampleRates(TUsbAudioHandle handle, uint32_t arrayCapacity,
                                                                       uint32_t* rates, uint32_t* rateCount)
{
    return TusbAudioUsbDriver().GetSampleRates(handle, arrayCapacity, rates, rateCount);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetSampleRate(TUsbAudioHandle handle, uint32_t sampleRate)
{
    return TusbAudioUsbDriver().SetSampleRate(handle, sampleRate);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetCurrentStreamFormat(TUsbAudioHandle handle, uint32_t direction,
                                                                      TUsbAudioStreamFormat* format)
{
    return TusbAudioUsbDriver().GetCurrentStreamFormat(handle, direction, format);
}

// The audio server chooses the stream format when it opens the stream: nothing to set here.
TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetCurrentStreamFormat(TUsbAudioHandle, uint32_t, uint32_t)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetStreamFormatSelectionMode(TUsbAudioHandle, uint32_t*)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

// ASIO and the driver's software mixer exist only in the vendor's Windows driver.
TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetASIOInstanceInfo(uint32_t, TUsbAudioAsioInstanceInfo*)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetASIOBufferPreferredSize(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetPreferredASIODevice(TUsbAudioHandle, uint32_t)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetDspProperty(TUsbAudioHandle, void*, uint32_t)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_SetDspProperty(TUsbAudioHandle, const void*, uint32_t)
{
    return Tarvel::UsbDriver::kStatusNotSupported;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_ReadDeviceNotification(TUsbAudioHandle handle, uint32_t* kind,
                                                                      void* buffer, uint32_t bufferSize,
                                                                      uint32_t* bytesReturned)
{
    return TusbAudioUsbDriver().ReadNotification(handle, kind, buffer, bufferSize, bytesReturned);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
{
    return TusbAudioUsbDfu().LoadImage(path, flags);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetFirmwareImageSize(uint32_t* size, uint32_t flags)
{
    return TusbAudioUsbDfu().ImageSize(size, flags);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetFirmwareImage(void* buffer, uint32_t bufferSize,
                                                                uint32_t* bytesCopied, uint32_t flags)
{
    return TusbAudioUsbDfu().Image(buffer, bufferSize, bytesCopied, flags);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_StartDfuDownload(uint32_t deviceIndex, uint32_t imageId, uint32_t flags)
{
    return TusbAudioUsbDfu().StartDownload(deviceIndex, imageId, flags);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_StartDfuUpload(uint32_t deviceIndex, uint32_t imageId, uint32_t flags)
{
    return TusbAudioUsbDfu().StartUpload(deviceIndex, imageId, flags);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_GetDfuStatus(uint32_t* state, uint32_t* bytesTransferred,
                                                            uint32_t* bytesTotal, TUsbAudioStatus* completion)
{
    return TusbAudioUsbDfu().Status(state, bytesTransferred, bytesTotal, completion);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus TUSBAUDIO_EndDfuProc(void)
{
    return TusbAudioUsbDfu().End();
}

// Who holds the unit's control interface (a Tarvel::UsbDriver::UnitHold), and taking it from
// the kernel's audio driver and giving it back, for the unit's panel. A unit taken and not
// given back goes back at the process's end; one whose process died goes back at the next
// start of any program over this library. The hold query answers the status of a give-back
// "not all of it" (beside the kernel's hold) while the card a hand-over of this process made
// lacks a stream.
TUSBAUDIO_USB_EXPORT TUsbAudioStatus tusbaudio_usb_unit_hold(TUsbAudioHandle handle, uint32_t* hold)
{
    return TusbAudioUsbDriver().GetUnitHold(handle, hold);
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus tusbaudio_usb_take_control(TUsbAudioHandle handle)
{
    static std::once_flag atExit;
    const TUsbAudioStatus status = TusbAudioUsbDriver().TakeControl(handle);
    if (status == Tarvel::UsbDriver::kStatusSuccess)
        std::call_once(atExit, [] { std::atexit([] { TusbAudioUsbDriver().GiveBackAll(); }); });
    return status;
}

TUSBAUDIO_USB_EXPORT TUsbAudioStatus tusbaudio_usb_give_audio_back(TUsbAudioHandle handle)
{
    return TusbAudioUsbDriver().GiveAudioBack(handle);
}

TUSBAUDIO_USB_EXPORT void tusbaudio_usb_set_hotplug_callback(Tarvel::UsbDriver::HotplugNoticeFn callback, void* context)
{
    TusbAudioUsbDriver().SetHotplugCallback(callback, context);
}
