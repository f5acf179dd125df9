// Runs inside the kernel lane's guest, against a unit served by `qcsim gadget` through
// FunctionFS and dummy_hcd: the USB driver library on a real kernel USB stack. Prints one
// "LANE <step> OK|FAIL ..." line per step and exits non-zero when a step failed.
//
// Usage: usbdriver_lane_check UNPLUG-REQUEST-FILE
//   The check writes UNPLUG-REQUEST-FILE when the guest should take the unit off the bus and
//   put it back (unbind and bind the gadget's UDC); it waits for both hot-plug notices.
#include "driver/TUsbAudioApi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern "C" void tusbaudio_usb_set_hotplug_callback(void (*callback)(void*, const char*, uint16_t, uint16_t, int),
                                                   void* context);

namespace
{

int g_failures = 0;
std::atomic<int> g_left{0};
std::atomic<int> g_arrived{0};

void Step(const char* name, bool ok, const std::string& detail = {})
{
    std::printf("LANE %s %s %s\n", name, ok ? "OK" : "FAIL", detail.c_str());
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

void OnNotice(void*, const char* path, uint16_t, uint16_t, int arrived)
{
    std::printf("LANE-NOTICE %s %s\n", arrived ? "arrived" : "left", path);
    std::fflush(stdout);
    (arrived ? g_arrived : g_left)++;
}

template <typename Condition>
bool WaitFor(Condition condition, int seconds)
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

uint32_t OpenFirst()
{
    uint32_t handle = 0;
    if (!WaitFor([] { return TUSBAUDIO_EnumerateDevices() == 0 && TUSBAUDIO_GetDeviceCount() == 1; }, 10))
        return 0;
    return TUSBAUDIO_OpenDeviceByIndex(0, &handle) == 0 ? handle : 0;
}

// The unit's state record: 95 words.
bool ReadState(uint32_t handle, std::vector<uint16_t>& words)
{
    uint8_t data[190] = {};
    uint32_t n = 0;
    if (TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, sizeof(data), data, &n, 1000) != 0 || n != 190)
        return false;
    words.resize(95);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: usbdriver_lane_check UNPLUG-REQUEST-FILE\n");
        return 2;
    }
    tusbaudio_usb_set_hotplug_callback(&OnNotice, nullptr);
    uint32_t handle = OpenFirst();
    Step("enumerate", handle != 0, "count " + std::to_string(TUSBAUDIO_GetDeviceCount()));
    if (handle == 0)
        return 1;

    char16_t id[512] = {};
    std::string text;
    if (TUSBAUDIO_GetDeviceInstanceIdString(handle, id, 512) == 0)
        for (const char16_t* c = id; *c; ++c)
            text.push_back(static_cast<char>(*c));
    Step("instance-id", text == "USB\\VID_1D5A&PID_AF70\\QL4X240117", text);

    std::vector<uint16_t> before;
    Step("full-state-read", ReadState(handle, before), "95 words");

    // Main mix mute of channel 3 (a bit of word 76) and the main bus level (word 69).
    const uint8_t mute = 1;
    const uint8_t level[2] = {0x00, 0xF4};
    uint32_t n = 0;
    const bool wrote = TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, (76 << 8) | 3, 1, &mute, &n, 1000) == 0 &&
                       TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, 69 << 8, 2, level, &n, 1000) == 0;
    std::vector<uint16_t> after;
    const bool seen = wrote && ReadState(handle, after) && (after[76] & (1u << 3)) != 0 && after[69] == 0xF400;
    Step("mute-and-level-written", seen, seen ? "word 76 bit 3 and word 69 = 0xF400" : "");

    uint8_t meters[64] = {};
    const uint32_t meterStatus = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000);
    Step("meters", meterStatus == 0 && n == 64, std::to_string(n) + " bytes");

    uint8_t nothing[4];
    const uint32_t refused = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0x7F, 0, 0, 4, nothing, &n, 1000);
    Step("refused-request", refused == 0xEE000064u, TUSBAUDIO_StatusCodeStringA(refused));
    uint32_t again = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000);
    Step("request-after-refusal", again == 0);

    const int arrivalsBefore = g_arrived.load();
    std::ofstream(argv[1]) << "unplug\n";
    const bool left = WaitFor([] { return g_left.load() > 0; }, 20);
    Step("unplug-notice", left);
    const uint32_t goneStatus = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000);
    Step("unplug", left && goneStatus != 0, std::string("request on the old handle: ") +
                                                TUSBAUDIO_StatusCodeStringA(goneStatus));
    const bool arrived = WaitFor([arrivalsBefore] { return g_arrived.load() > arrivalsBefore; }, 20);
    TUSBAUDIO_CloseDevice(handle);
    handle = arrived ? OpenFirst() : 0;
    std::vector<uint16_t> back;
    const bool stateBack = handle != 0 && ReadState(handle, back) && back == after;
    Step("replug-notice", arrived);
    Step("replug-state-back", stateBack);

    // The QL4's full state read on the real stack, for the lane's report (never a failure).
    if (handle != 0)
    {
        uint8_t record[190];
        const auto start = std::chrono::steady_clock::now();
        int reads = 0;
        for (; reads < 200; ++reads)
            if (TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, 190, record, &n, 1000) != 0)
                break;
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (reads > 0)
            std::printf("LANE-TIMING full_state_read mean %.0f us over %d reads\n", us / reads, reads);
    }
    TUSBAUDIO_CloseDevice(handle);
    tusbaudio_usb_set_hotplug_callback(nullptr, nullptr);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
