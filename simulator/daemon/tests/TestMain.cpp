#include "tusbaudio_sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--hold-handle") == 0)
        return HoldHandle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
