// For scripts/audio-server-lane in its guest: the one unit taken from the kernel's audio driver
// and given back through the USB driver, as the console does when the user takes control and
// gives audio back, each step waited for until the unit's ALSA card has gone and come again.
//
// Usage: audio_server_lane_take_and_give TAKEN-FILE GIVE-FILE
// Makes TAKEN-FILE once the card has gone, then gives audio back when GIVE-FILE exists (so that
// the lane can see the audio server's nodes go meanwhile). Exit 0 when both steps were done.
#include "driver/TUsbAudioApi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern "C" uint32_t tusbaudio_usb_take_control(uint32_t handle);
extern "C" uint32_t tusbaudio_usb_give_audio_back(uint32_t handle);

namespace
{

template <typename Condition>
bool LaneWaitFor(Condition condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The unit's ALSA card: a card of the guest's only sound device.
bool LaneCardPresent()
{
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line))
        if (line.find("]:") != std::string::npos)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: audio_server_lane_take_and_give TAKEN-FILE GIVE-FILE\n");
        return 2;
    }
    uint32_t handle = 0;
    if (!LaneWaitFor([] { return TUSBAUDIO_EnumerateDevices() == 0 && TUSBAUDIO_GetDeviceCount() == 1; }, 20) ||
        TUSBAUDIO_OpenDeviceByIndex(0, &handle) != 0)
    {
        std::printf("LANE take-and-give FAIL no unit to open\n");
        return 1;
    }
    const uint32_t take = tusbaudio_usb_take_control(handle);
    const bool gone = take == 0 && LaneWaitFor([] { return !LaneCardPresent(); }, 20);
    std::printf("LANE take-control %s %s\n", gone ? "OK" : "FAIL", TUSBAUDIO_StatusCodeStringA(take));
    std::fflush(stdout);
    std::ofstream(argv[1]) << "taken\n";
    const std::string give_file = argv[2];
    LaneWaitFor([&] { return std::ifstream(give_file).good(); }, 120);
    const uint32_t give = tusbaudio_usb_give_audio_back(handle);
    const bool back = give == 0 && LaneWaitFor(LaneCardPresent, 60);
    std::printf("LANE give-audio-back %s %s\n", back ? "OK" : "FAIL", TUSBAUDIO_StatusCodeStringA(give));
    TUSBAUDIO_CloseDevice(handle);
    return gone && back ? 0 : 1;
}
