/* A driver library that only speaks an older API version. */
#include "driver/TUsbAudioApi.h"

uint32_t TUSBAUDIO_GetApiVersion(void)
{
    return (4u << 16) | 2u;
}

TUsbAudioStatus TUSBAUDIO_CheckApiVersion(uint32_t major, uint32_t minor)
{
    return (major == 4u && minor <= 2u) ? TSTATUS_SUCCESS : TSTATUS_VERSION_MISMATCH;
}

TUsbAudioStatus TUSBAUDIO_EnumerateDevices(void)
{
    return TSTATUS_SUCCESS;
}
