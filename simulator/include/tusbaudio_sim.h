/*
 * Binary interface of the simulated USB-audio class driver (libtusbaudio_sim.so).
 *
 * The library exports the TUSBAUDIO_ entry points with the argument order the host binding
 * expects. Records have fixed byte sizes (checked below); integers are little-endian; texts
 * are zero-terminated UTF-16 in char16_t units.
 *
 * Choices this library makes where the host contract leaves the details open (the host side
 * must agree on each of them):
 *  - Every call returns a 32-bit status (0 = success), except TUSBAUDIO_GetApiVersion (the
 *    version, (major << 16) | minor = 0x00050008), TUSBAUDIO_GetDeviceCount (the count of the
 *    last enumeration) and TUSBAUDIO_StatusCodeStringA (a static text, never null).
 *  - TUSBAUDIO_CheckApiVersion returns a status too: 0 when the requested version is accepted
 *    (major 5, minor 0 to 8), TSTATUS_VERSION_MISMATCH (0xEE000060) otherwise.
 *  - Integer widths: handles, indexes, counts, sizes, rates, ids, directions, flags and
 *    time-outs are uint32_t; entity, request, selector, channel, recipient, class flag and
 *    string index are uint8_t; wIndex, wValue and the language id are uint16_t.
 *  - Device properties: 1040 bytes; offsets 0 vid, 4 pid, 8 revision (bcdDevice, also the
 *    firmware version: major = high byte, minor = bits 4-7, patch = bits 0-3), 12 serial,
 *    268 manufacturer, 524 product (128 UTF-16 units each), 780 flags, rest reserved (zero).
 *    Flags: 0x2 high speed, 0x10 DFU interface, 0x100 / 0x200 audio class 1 / 2 interface,
 *    0x1000 the device is the current ASIO device.
 *  - Clock source record: 340 bytes; offset 4 holds the clock entity (unit) id, the other
 *    fields as the host reads them.
 *  - Stream format record: 332 bytes; formatId is the first 16-bit field, then channel count,
 *    bits per sample, subslot bytes, sample format (1 = PCM) and a 128-unit name.
 *    Direction 0 is the output (playback) stream, 1 the input (recording) stream.
 *    TUSBAUDIO_SetCurrentStreamFormat takes formatId | (1 << (16 + direction)); only the low
 *    16 bits select the format, the direction bit is accepted but not required.
 *  - ASIO instance record: 164 bytes (layout below); at most 32 buffer sizes. The ASIO
 *    instance 0 drives the current ASIO device (the one chosen with
 *    TUSBAUDIO_SetPreferredASIODevice, else the first device of the last enumeration).
 *    Flags: 0x10000 = safe mode.
 *  - TUSBAUDIO_GetDeviceInstanceIdString gives "USB\VID_vvvv&PID_pppp\SERIAL" (hexadecimal
 *    ids in capitals, serial in capitals).
 *  - TUSBAUDIO_ReadDeviceNotification with nothing pending succeeds with kind 0 and count 0.
 *    Kind 3: entity, channel, int16 volume (4 bytes); kind 4: entity, channel, mute (3 bytes).
 *    Each open handle has its own queue (at most 64 entries; the oldest is dropped).
 *  - DFU: TUSBAUDIO_StartDfuDownload (index, image number, flags): flags 0x20 marks the last
 *    image (the device then returns to application mode), 0x10 any other image.
 *    TUSBAUDIO_GetDfuStatus states: 0 idle, 1 initializing, 2 entering DFU mode,
 *    3 in progress, 4 entering application mode, 5 finished, 6 failed. The unit is off the
 *    bus from state 2 until it restarts (plug notices both ways); an image that starts with
 *    "QCFW" and a little-endian 16-bit revision gives the unit that revision.
 *  - Status codes: the TSTATUS_ values below. A device that rejects a request (unknown
 *    request code, entity, parameter or a bad length) answers TSTATUS_REQUEST_STALLED.
 *    A handle whose device was unplugged answers TSTATUS_DEVICE_DISCONNECTED until closed;
 *    an unknown or closed handle TSTATUS_INVALID_HANDLE; an index of the last enumeration
 *    whose device has left TSTATUS_DEVICE_NOT_PRESENT; a request in flight when its device
 *    leaves TSTATUS_REQUEST_ABORTED. These four are the quiet codes of a vanishing unit.
 */
#ifndef QC_TUSBAUDIO_SIM_H
#define QC_TUSBAUDIO_SIM_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C"
{
#endif

#define TUSBAUDIO_EXPORT __attribute__((visibility("default")))

    typedef uint32_t TUsbAudioStatus;
    typedef uint32_t TUsbAudioHandle;

#define TUSBAUDIO_API_VERSION_MJ 5u
#define TUSBAUDIO_API_VERSION_MN 8u

/* Status codes. */
#define TSTATUS_SUCCESS 0x00000000u
#define TSTATUS_GENERIC_ERROR 0xEE000001u
#define TSTATUS_TIMEOUT 0xEE000003u
#define TSTATUS_RESOURCE_IN_USE 0xEE000006u
#define TSTATUS_DEVICE_BUSY 0xEE000007u
#define TSTATUS_NO_MEMORY 0xEE000020u
#define TSTATUS_NOT_SUPPORTED 0xEE000030u
#define TSTATUS_NOT_ALLOWED 0xEE000032u
#define TSTATUS_INVALID_PARAMETER 0xEE000041u
#define TSTATUS_NULL_POINTER 0xEE000042u
#define TSTATUS_BUFFER_TOO_SMALL 0xEE000043u
#define TSTATUS_INVALID_INDEX 0xEE000044u
#define TSTATUS_INVALID_LENGTH 0xEE000045u
#define TSTATUS_INVALID_HANDLE 0xEE000048u
#define TSTATUS_DEVICE_NOT_PRESENT 0xEE000049u
#define TSTATUS_VERSION_MISMATCH 0xEE000060u
#define TSTATUS_REQUEST_STALLED 0xEE000064u
#define TSTATUS_NO_DEVICE 0xEE000070u
#define TSTATUS_DEVICE_DISCONNECTED 0xEE000071u
#define TSTATUS_ENTITY_NOT_FOUND 0xEE000081u
#define TSTATUS_INVALID_PROPERTY 0xEE000084u
#define TSTATUS_DEVICE_IN_USE 0xEE001001u
#define TSTATUS_REQUEST_ABORTED 0xEF000011u

/* Device property flags. */
#define TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED 0x00000002u
#define TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED 0x00000010u
#define TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS10 0x00000100u
#define TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS20 0x00000200u
#define TUSBAUDIO_DEVPROP_FLAG_ASIO_CURRENT 0x00001000u

#define TUSBAUDIO_ASIO_FLAG_SAFE_MODE 0x00010000u
#define TUSBAUDIO_ASIO_MAX_BUFFER_SIZES 32u

#define TUSBAUDIO_NOTIFY_VOLUME 3u
#define TUSBAUDIO_NOTIFY_MUTE 4u

#define TUSBAUDIO_DSP_PROPERTY_SET 77u

    typedef struct TUsbAudioDeviceProperties
    {
        uint32_t usbVendorId;             /* 0 */
        uint32_t usbProductId;            /* 4 */
        uint32_t usbRevisionId;           /* 8 */
        char16_t serialNumberString[128]; /* 12 */
        char16_t manufacturerString[128]; /* 268 */
        char16_t productString[128];      /* 524 */
        uint32_t flags;                   /* 780 */
        uint8_t reserved[256];            /* 784 */
    } TUsbAudioDeviceProperties;

    typedef struct TUsbAudioClockSource
    {
        uint32_t clockSourceId;          /* 0: what selects it */
        uint32_t clockSourceUnitId;      /* 4: clock entity id */
        uint32_t clockSelectorPinNumber; /* 8: 1-based position */
        uint32_t clockIsValid;           /* 12 */
        uint32_t sampleRate;             /* 16 */
        char16_t clockNameString[160];   /* 20 */
    } TUsbAudioClockSource;

    typedef struct TUsbAudioStreamFormat
    {
        uint16_t formatId;              /* 0 */
        uint16_t reserved0;             /* 2 */
        uint32_t numberOfChannels;      /* 4 */
        uint32_t bitsPerSample;         /* 8 */
        uint32_t subslotSize;           /* 12 */
        uint32_t sampleFormat;          /* 16 */
        char16_t formatNameString[128]; /* 20 */
        uint8_t reserved[56];           /* 276 */
    } TUsbAudioStreamFormat;

    typedef struct TUsbAudioAsioInstanceInfo
    {
        uint32_t instanceNumber;    /* 0 */
        uint32_t instanceId;        /* 4: passed back to SetASIOBufferPreferredSize */
        uint32_t reserved0;         /* 8 */
        uint32_t sampleRate;        /* 12 */
        uint32_t flags;             /* 16 */
        uint32_t inputLatency;      /* 20: samples */
        uint32_t outputLatency;     /* 24: samples */
        uint32_t currentBufferSize; /* 28 */
        uint32_t bufferSizeCount;   /* 32 */
        uint32_t bufferSizes[32];   /* 36 */
    } TUsbAudioAsioInstanceInfo;

#ifdef __cplusplus
    static_assert(sizeof(char16_t) == 2, "UTF-16 units");
    static_assert(sizeof(TUsbAudioDeviceProperties) == 1040, "device properties record");
    static_assert(sizeof(TUsbAudioClockSource) == 340, "clock source record");
    static_assert(sizeof(TUsbAudioStreamFormat) == 332, "stream format record");
    static_assert(sizeof(TUsbAudioAsioInstanceInfo) == 164, "ASIO instance record");
#else
_Static_assert(sizeof(TUsbAudioDeviceProperties) == 1040, "device properties record");
_Static_assert(sizeof(TUsbAudioClockSource) == 340, "clock source record");
_Static_assert(sizeof(TUsbAudioStreamFormat) == 332, "stream format record");
_Static_assert(sizeof(TUsbAudioAsioInstanceInfo) == 164, "ASIO instance record");
#endif

    /* Version. */
    TUSBAUDIO_EXPORT uint32_t TUSBAUDIO_GetApiVersion(void);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_CheckApiVersion(uint32_t major, uint32_t minor);
    TUSBAUDIO_EXPORT const char* TUSBAUDIO_StatusCodeStringA(TUsbAudioStatus status);

    /* Enumeration and devices. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_EnumerateDevices(void);
    TUSBAUDIO_EXPORT uint32_t TUSBAUDIO_GetDeviceCount(void);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_OpenDeviceByIndex(uint32_t deviceIndex, TUsbAudioHandle* handle);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_CloseDevice(TUsbAudioHandle handle);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetDeviceProperties(TUsbAudioHandle handle,
                                                                   TUsbAudioDeviceProperties* properties);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetDeviceInstanceIdString(TUsbAudioHandle handle, char16_t* buffer,
                                                                         uint32_t bufferSize);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_UnregisterPnpNotification(void);

    /* Control requests. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_AudioControlRequestGet(TUsbAudioHandle handle, uint8_t entityId,
                                                                      uint8_t request, uint8_t controlSelector,
                                                                      uint8_t channelOrMixerControl, void* data,
                                                                      uint32_t dataLength, uint32_t* bytesTransferred,
                                                                      uint32_t timeoutMs);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_AudioControlRequestSet(TUsbAudioHandle handle, uint8_t entityId,
                                                                      uint8_t request, uint8_t controlSelector,
                                                                      uint8_t channelOrMixerControl, const void* data,
                                                                      uint32_t dataLength, uint32_t* bytesTransferred,
                                                                      uint32_t timeoutMs);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_ClassVendorRequestIn(TUsbAudioHandle handle, uint8_t recipient,
                                                                    uint8_t classRequest, uint8_t request,
                                                                    uint16_t wIndex, uint16_t wValue,
                                                                    uint32_t dataLength, void* data,
                                                                    uint32_t* bytesTransferred, uint32_t timeoutMs);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_ClassVendorRequestOut(TUsbAudioHandle handle, uint8_t recipient,
                                                                     uint8_t classRequest, uint8_t request,
                                                                     uint16_t wIndex, uint16_t wValue,
                                                                     uint32_t dataLength, const void* data,
                                                                     uint32_t* bytesTransferred, uint32_t timeoutMs);

    /* Descriptors. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetUsbConfigDescriptor(TUsbAudioHandle handle, void* buffer,
                                                                      uint32_t bufferSize, uint32_t* bytesReturned);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetUsbStringDescriptorString(TUsbAudioHandle handle, uint8_t stringIndex,
                                                                            uint16_t languageId, char16_t* buffer,
                                                                            uint32_t bufferSize);

    /* Clocks, rates and stream formats. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetSupportedClockSources(TUsbAudioHandle handle, uint32_t maxCount,
                                                                        TUsbAudioClockSource* clockSources,
                                                                        uint32_t* count);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetCurrentClockSource(TUsbAudioHandle handle,
                                                                     TUsbAudioClockSource* clockSource);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetCurrentClockSource(TUsbAudioHandle handle, uint32_t clockSourceId);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetSupportedSampleRates(TUsbAudioHandle handle, uint32_t maxCount,
                                                                       uint32_t* sampleRates, uint32_t* count);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetSampleRate(TUsbAudioHandle handle, uint32_t sampleRate);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetCurrentStreamFormat(TUsbAudioHandle handle, uint32_t direction,
                                                                      TUsbAudioStreamFormat* format);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetCurrentStreamFormat(TUsbAudioHandle handle, uint32_t direction,
                                                                      uint32_t formatId);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetStreamFormatSelectionMode(TUsbAudioHandle handle, uint32_t* mode);

    /* ASIO. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetASIOInstanceInfo(uint32_t instance, TUsbAudioAsioInstanceInfo* info);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetASIOBufferPreferredSize(uint32_t instance, uint32_t instanceId,
                                                                          uint32_t bufferSize, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetPreferredASIODevice(TUsbAudioHandle handle, uint32_t flags);

    /* Driver software mixer (DSP property set 77). */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetDspProperty(TUsbAudioHandle handle, void* block, uint32_t blockSize);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_SetDspProperty(TUsbAudioHandle handle, const void* block,
                                                              uint32_t blockSize);

    /* Notifications. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_ReadDeviceNotification(TUsbAudioHandle handle, uint32_t* kind,
                                                                      void* buffer, uint32_t bufferSize,
                                                                      uint32_t* count);

    /* Firmware update. */
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetFirmwareImageSize(uint32_t* size, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetFirmwareImage(void* buffer, uint32_t bufferSize,
                                                                uint32_t* bytesCopied, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_StartDfuDownload(uint32_t deviceIndex, uint32_t image, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_StartDfuUpload(uint32_t deviceIndex, uint32_t image, uint32_t flags);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_GetDfuStatus(uint32_t* state, uint32_t* bytesDone, uint32_t* bytesTotal,
                                                            TUsbAudioStatus* error);
    TUSBAUDIO_EXPORT TUsbAudioStatus TUSBAUDIO_EndDfuProc(void);

#ifdef __cplusplus
}
#endif

#endif
