#pragma once

// C interface of the USB-audio class driver's API library (API version 5.8).
//
// Every function returns a 32-bit status, 0 on success, except where a comment says
// otherwise (TUSBAUDIO_GetApiVersion, TUSBAUDIO_GetDeviceCount, TUSBAUDIO_StatusCodeStringA).
// Texts are UTF-16 (char16_t) and zero-terminated where the driver has room for it;
// callers never rely on the terminator and bound every read by the buffer's capacity.
//
// Layout choices where the driver's records are only partly known to us:
// - Scalar arguments: device handles, counts, sizes, rates, ids, flags, directions and
//   time-outs (ms) are uint32_t; USB request fields keep their wire widths (recipient,
//   class flag, request, entity, selector, channel, string index: uint8_t; wValue,
//   wIndex, language id: uint16_t).
// - TUSBAUDIO_CheckApiVersion(major, minor) returns 0 when the library accepts the
//   version and any other value when it refuses it.
// - TUsbAudioDeviceProperties (1040 bytes): vendor id, product id, revision, serial[128],
//   manufacturer[128], product[128], flags, then reserved bytes up to 1040.
// - TUsbAudioClockSource (340 bytes): id, a reserved word, selector position (1-based),
//   validity, sample rate, name[160].
// - TUsbAudioStreamFormat (332 bytes): format id in the first 16 bits, the rest reserved.
// - TUsbAudioAsioInstanceInfo (164 bytes): words at offsets 0 to 32 (see the record),
//   then room for TUSBAUDIO_MAX_ASIO_BUFFER_SIZES buffer sizes from offset 36.
// - DSP property blocks are plain little-endian byte blocks: {property set 77, id, ...};
//   TUSBAUDIO_GetDspProperty fills the block in place after its first two words.
// - TUSBAUDIO_ReadDeviceNotification writes the notification kind, up to `bufferSize`
//   bytes of payload and the payload's byte count.

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    typedef uint32_t TUsbAudioStatus;
    typedef uint32_t TUsbAudioHandle;

#define TUSBAUDIO_API_VERSION_MAJOR 5u
#define TUSBAUDIO_API_VERSION_MINOR 8u

#define TSTATUS_SUCCESS 0x00000000u
#define TSTATUS_UNSUCCESSFUL 0xEE000001u
#define TSTATUS_TIMEOUT 0xEE000003u
#define TSTATUS_NOT_SUPPORTED 0xEE000030u
#define TSTATUS_VERSION_MISMATCH 0xEE000060u
#define TSTATUS_INVALID_HANDLE 0xEE000048u
#define TSTATUS_NO_DEVICES 0xEE000071u

#define TUSBAUDIO_MAX_STRDESC_STRLEN 128u
#define TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN 160u
#define TUSBAUDIO_MAX_CLOCK_SOURCES 32u
#define TUSBAUDIO_MAX_SAMPLE_RATES 16u
#define TUSBAUDIO_MAX_ASIO_BUFFER_SIZES 32u
#define TUSBAUDIO_INSTANCE_ID_LEN 512u
#define TUSBAUDIO_NOTIFICATION_BUFFER_SIZE 64u

// Flags word of the device properties.
#define TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED 0x00000002u
#define TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED 0x00000010u
#define TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS_10 0x00000100u
#define TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS_20 0x00000200u
#define TUSBAUDIO_DEVPROP_FLAG_CURRENT_ASIO_DEVICE 0x00001000u

// Notification kinds the system reads.
#define TUSBAUDIO_NOTIFY_VOLUME_CHANGE 3u
#define TUSBAUDIO_NOTIFY_MUTE_CHANGE 4u

// ASIO flag word value for safe mode.
#define TUSBAUDIO_ASIO_SAFE_MODE 0x00010000u

    typedef struct TUsbAudioDeviceProperties
    {
        uint32_t usbVendorId;                                      // 0
        uint32_t usbProductId;                                     // 4
        uint32_t usbRevisionId;                                    // 8
        char16_t serialNumberString[TUSBAUDIO_MAX_STRDESC_STRLEN]; // 12
        char16_t manufacturerString[TUSBAUDIO_MAX_STRDESC_STRLEN]; // 268
        char16_t productString[TUSBAUDIO_MAX_STRDESC_STRLEN];      // 524
        uint32_t flags;                                            // 780
        uint8_t reserved[256];                                     // 784
    } TUsbAudioDeviceProperties;

    typedef struct TUsbAudioClockSource
    {
        uint32_t clockSourceId;                                        // 0
        uint32_t reserved;                                             // 4
        uint32_t clockSelectorPinNumber;                               // 8, 1-based
        uint32_t clockIsValid;                                         // 12
        uint32_t sampleRate;                                           // 16
        char16_t clockNameString[TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN]; // 20
    } TUsbAudioClockSource;

    typedef struct TUsbAudioStreamFormat
    {
        uint16_t formatId; // 0
        uint8_t reserved[330];
    } TUsbAudioStreamFormat;

    typedef struct TUsbAudioAsioInstanceInfo
    {
        uint32_t instanceNumber;                               // 0
        uint32_t bufferSizeValue;                              // 4, passed back to SetASIOBufferPreferredSize
        uint32_t reserved1;                                    // 8
        uint32_t reserved2;                                    // 12
        uint32_t flags;                                        // 16
        uint32_t reserved3;                                    // 20
        uint32_t reserved4;                                    // 24
        uint32_t preferredBufferSize;                          // 28
        uint32_t bufferSizeCount;                              // 32
        uint32_t bufferSizes[TUSBAUDIO_MAX_ASIO_BUFFER_SIZES]; // 36
    } TUsbAudioAsioInstanceInfo;

#ifdef __cplusplus
    static_assert(sizeof(TUsbAudioDeviceProperties) == 1040, "device properties record");
    static_assert(offsetof(TUsbAudioDeviceProperties, serialNumberString) == 12, "serial offset");
    static_assert(offsetof(TUsbAudioDeviceProperties, manufacturerString) == 268, "manufacturer offset");
    static_assert(offsetof(TUsbAudioDeviceProperties, productString) == 524, "product offset");
    static_assert(offsetof(TUsbAudioDeviceProperties, flags) == 780, "flags offset");
    static_assert(sizeof(TUsbAudioClockSource) == 340, "clock source record");
    static_assert(offsetof(TUsbAudioClockSource, clockSelectorPinNumber) == 8, "selector offset");
    static_assert(offsetof(TUsbAudioClockSource, clockNameString) == 20, "clock name offset");
    static_assert(sizeof(TUsbAudioStreamFormat) == 332, "stream format record");
    static_assert(offsetof(TUsbAudioAsioInstanceInfo, flags) == 16, "ASIO flags offset");
    static_assert(offsetof(TUsbAudioAsioInstanceInfo, preferredBufferSize) == 28, "ASIO size offset");
    static_assert(offsetof(TUsbAudioAsioInstanceInfo, bufferSizes) == 36, "ASIO list offset");
    static_assert(sizeof(TUsbAudioAsioInstanceInfo) == 36 + 4 * TUSBAUDIO_MAX_ASIO_BUFFER_SIZES, "ASIO record");
#endif

// One X-macro list of every entry point: name, return type, parameter list.
// The binding builds its function table and the symbol names from it.
#define TUSBAUDIO_API_FUNCTIONS(X)                                                                                     \
    X(GetApiVersion, uint32_t, (void))                                                                                 \
    X(CheckApiVersion, TUsbAudioStatus, (uint32_t major, uint32_t minor))                                              \
    X(EnumerateDevices, TUsbAudioStatus, (void))                                                                       \
    X(GetDeviceCount, uint32_t, (void))                                                                                \
    X(OpenDeviceByIndex, TUsbAudioStatus, (uint32_t deviceIndex, TUsbAudioHandle * handle))                            \
    X(CloseDevice, TUsbAudioStatus, (TUsbAudioHandle handle))                                                          \
    X(GetDeviceProperties, TUsbAudioStatus, (TUsbAudioHandle handle, TUsbAudioDeviceProperties * properties))          \
    X(GetDeviceInstanceIdString, TUsbAudioStatus, (TUsbAudioHandle handle, char16_t* buffer, uint32_t bufferUnits))    \
    X(UnregisterPnpNotification, TUsbAudioStatus, (void))                                                              \
    X(AudioControlRequestGet, TUsbAudioStatus,                                                                         \
      (TUsbAudioHandle handle, uint8_t entityId, uint8_t request, uint8_t controlSelector,                             \
       uint8_t channelOrMixerControl, void* buffer, uint32_t bufferSize, uint32_t* bytesTransferred,                   \
       uint32_t timeoutMs))                                                                                            \
    X(AudioControlRequestSet, TUsbAudioStatus,                                                                         \
      (TUsbAudioHandle handle, uint8_t entityId, uint8_t request, uint8_t controlSelector,                             \
       uint8_t channelOrMixerControl, const void* data, uint32_t dataLength, uint32_t* bytesTransferred,               \
       uint32_t timeoutMs))                                                                                            \
    X(ClassVendorRequestIn, TUsbAudioStatus,                                                                           \
      (TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest, uint8_t request, uint16_t wIndex,              \
       uint16_t wValue, uint32_t length, void* buffer, uint32_t* bytesTransferred, uint32_t timeoutMs))                \
    X(ClassVendorRequestOut, TUsbAudioStatus,                                                                          \
      (TUsbAudioHandle handle, uint8_t recipient, uint8_t classRequest, uint8_t request, uint16_t wIndex,              \
       uint16_t wValue, uint32_t length, const void* data, uint32_t* bytesTransferred, uint32_t timeoutMs))            \
    X(GetUsbConfigDescriptor, TUsbAudioStatus,                                                                         \
      (TUsbAudioHandle handle, void* buffer, uint32_t bufferSize, uint32_t* bytesReturned))                            \
    X(GetUsbStringDescriptorString, TUsbAudioStatus,                                                                   \
      (TUsbAudioHandle handle, uint8_t stringIndex, uint16_t languageId, char16_t* buffer, uint32_t bufferUnits))      \
    X(GetSupportedClockSources, TUsbAudioStatus,                                                                       \
      (TUsbAudioHandle handle, uint32_t arrayCapacity, TUsbAudioClockSource * records, uint32_t * recordCount))        \
    X(GetCurrentClockSource, TUsbAudioStatus, (TUsbAudioHandle handle, TUsbAudioClockSource * record))                 \
    X(SetCurrentClockSource, TUsbAudioStatus, (TUsbAudioHandle handle, uint32_t clockSourceId))                        \
    X(GetSupportedSampleRates, TUsbAudioStatus,                                                                        \
      (TUsbAudioHandle handle, uint32_t arrayCapacity, uint32_t * rates, uint32_t * rateCount))                        \
    X(SetSampleRate, TUsbAudioStatus, (TUsbAudioHandle handle, uint32_t sampleRate))                                   \
    X(GetCurrentStreamFormat, TUsbAudioStatus,                                                                         \
      (TUsbAudioHandle handle, uint32_t direction, TUsbAudioStreamFormat * format))                                    \
    X(SetCurrentStreamFormat, TUsbAudioStatus, (TUsbAudioHandle handle, uint32_t direction, uint32_t value))           \
    X(GetStreamFormatSelectionMode, TUsbAudioStatus, (TUsbAudioHandle handle, uint32_t * mode))                        \
    X(GetASIOInstanceInfo, TUsbAudioStatus, (uint32_t instanceNumber, TUsbAudioAsioInstanceInfo * info))               \
    X(SetASIOBufferPreferredSize, TUsbAudioStatus,                                                                     \
      (uint32_t instanceNumber, uint32_t value, uint32_t bufferSize, uint32_t flags))                                  \
    X(SetPreferredASIODevice, TUsbAudioStatus, (TUsbAudioHandle handle, uint32_t flags))                               \
    X(GetDspProperty, TUsbAudioStatus, (TUsbAudioHandle handle, void* block, uint32_t blockSize))                      \
    X(SetDspProperty, TUsbAudioStatus, (TUsbAudioHandle handle, const void* block, uint32_t blockSize))                \
    X(ReadDeviceNotification, TUsbAudioStatus,                                                                         \
      (TUsbAudioHandle handle, uint32_t * kind, void* buffer, uint32_t bufferSize, uint32_t* bytesReturned))           \
    X(StatusCodeStringA, const char*, (TUsbAudioStatus status))                                                        \
    X(StartDfuDownload, TUsbAudioStatus, (uint32_t deviceIndex, uint32_t imageId, uint32_t flags))                     \
    X(StartDfuUpload, TUsbAudioStatus, (uint32_t deviceIndex, uint32_t imageId, uint32_t flags))                       \
    X(GetDfuStatus, TUsbAudioStatus,                                                                                   \
      (uint32_t * state, uint32_t * bytesTransferred, uint32_t * bytesTotal, TUsbAudioStatus * completion))            \
    X(EndDfuProc, TUsbAudioStatus, (void))                                                                             \
    X(LoadFirmwareImageFromFile, TUsbAudioStatus, (const char16_t* path, uint32_t flags))                              \
    X(GetFirmwareImageSize, TUsbAudioStatus, (uint32_t * size, uint32_t flags))                                        \
    X(GetFirmwareImage, TUsbAudioStatus, (void* buffer, uint32_t bufferSize, uint32_t* bytesCopied, uint32_t flags))

// Pointer types TUSBAUDIO_<Name>_fn and the declarations of the exported functions.
#define TUSBAUDIO_DECLARE_FUNCTION(name, ret, params)                                                                  \
    typedef ret(*TUSBAUDIO_##name##_fn) params;                                                                        \
    ret TUSBAUDIO_##name params;
    TUSBAUDIO_API_FUNCTIONS(TUSBAUDIO_DECLARE_FUNCTION)
#undef TUSBAUDIO_DECLARE_FUNCTION

#ifdef __cplusplus
}
#endif
