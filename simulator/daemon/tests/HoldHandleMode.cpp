#include "TestMain.h"
#include "tusbaudio_sim.h"

#include <cstdio>

#include <unistd.h>

namespace
{

// A client program that opens the default unit through the forwarding driver, says which
// handle it holds and waits to be killed.
int HoldHandle()
{
    TUsbAudioHandle handle = 0;
    if (TUSBAUDIO_EnumerateDevices() != TSTATUS_SUCCESS || TUSBAUDIO_OpenDeviceByIndex(0, &handle) != TSTATUS_SUCCESS)
        return 1;
    std::printf("holding 0x%x\n", handle);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

const TestMain::Mode kHoldHandleMode("--hold-handle", &HoldHandle);

} // namespace
