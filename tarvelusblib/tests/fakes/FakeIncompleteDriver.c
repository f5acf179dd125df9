/* A driver library that accepts the API version but lacks most entry points,
   TUSBAUDIO_OpenDeviceByIndex among them. */
#include "driver/TUsbAudioApi.h"

uint32_t TUSBAUDIO_GetApiVersion(void)
{
    return (5u << 16) | 8u;
}

TUsbAudioStatus TUSBAUDIO_CheckApiVersion(uint32_t major, uint32_t minor)
{
    return (major == 5u && minor <= 8u) ? TSTATUS_SUCCESS : TSTATUS_VERSION_MISMATCH;
}

TUsbAudioStatus TUSBAUDIO_EnumerateDevices(void)
{
    return TSTATUS_SUCCESS;
}

uint32_t TUSBAUDIO_GetDeviceCount(void)
{
    return 1u;
}

const char* TUSBAUDIO_StatusCodeStringA(TUsbAudioStatus status)
{
    return status == TSTATUS_NOT_SUPPORTED ? "TSTATUS_NOT_SUPPORTED" : "TSTATUS_OTHER";
}
