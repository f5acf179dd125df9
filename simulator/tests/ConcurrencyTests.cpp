// Several host threads against plugging and unplugging: every call ends with a status a
// host can expect, and plug notices arrive in order.

#include "SimTestSupport.h"

#include <atomic>
#include <thread>

using namespace simtest;

namespace
{

class Concurrency : public SimTest
{
};

TEST_F(Concurrency, PollingThreadsSurviveUnitsComingAndGoing)
{
    Load(R"({"reenumerate_delay_ms": 1, "devices": [{"model": "QL4", "serial": "P4"},
        {"model": "QL2", "serial": "P2", "awaiting_init": true}]})");
    HotplugRecorder hotplug;
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> reads{0};

    auto poller = [&](TUsbAudioHandle h, const char* serial, uint32_t bytes) {
        std::vector<uint8_t> s;
        while (!stop)
        {
            const auto st = In(h, 0xB2, 0, bytes, s);
            if (st == TSTATUS_SUCCESS)
            {
                ++reads;
                continue;
            }
            if (st != TSTATUS_DEVICE_DISCONNECTED && st != TSTATUS_INVALID_HANDLE)
                ++unexpected;
            // Gone: reopen as a host would once the unit is back.
            TUSBAUDIO_CloseDevice(h);
            TUSBAUDIO_EnumerateDevices();
            for (uint32_t i = 0; i < TUSBAUDIO_GetDeviceCount(); ++i)
            {
                TUsbAudioHandle candidate = 0;
                TUsbAudioDeviceProperties p;
                if (TUSBAUDIO_OpenDeviceByIndex(i, &candidate) == TSTATUS_SUCCESS &&
                    TUSBAUDIO_GetDeviceProperties(candidate, &p) == TSTATUS_SUCCESS &&
                    Utf8(p.serialNumberString) == serial)
                {
                    h = candidate;
                    break;
                }
                TUSBAUDIO_CloseDevice(candidate);
            }
        }
        TUSBAUDIO_CloseDevice(h);
    };
    const TUsbAudioHandle h1 = Open("P4");
    const TUsbAudioHandle h2 = Open("P4");
    const TUsbAudioHandle h3 = Open("P2");
    std::thread a(poller, h1, "P4", 190);
    std::thread b(poller, h2, "P4", 190);
    std::thread c([&, h = h3] {
        // The QL2 initialises itself while the others poll.
        uint8_t command = 2;
        uint32_t n = 0;
        TUSBAUDIO_AudioControlRequestSet(h, 0, 0x22, 13, 0, &command, 1, &n, 500);
        TUSBAUDIO_CloseDevice(h);
    });
    for (int i = 0; i < 50; ++i)
    {
        qcsim_unplug("P4");
        std::this_thread::yield();
        qcsim_plug("P4");
    }
    c.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    a.join();
    b.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GT(reads.load(), 0);
    int p4Balance = 0;
    for (const auto& e : hotplug.Events())
    {
        if (e.path.find("#P4#") == std::string::npos)
            continue;
        p4Balance += e.arrived ? 1 : -1;
        ASSERT_TRUE(p4Balance == 0 || p4Balance == -1) << "removal and arrival alternate";
    }
    EXPECT_EQ(p4Balance, 0);
    // The QL2 comes back on the driver's timer, which a loaded machine may run late.
    qcsim_device_info info{};
    EXPECT_TRUE(WaitFor([&] { return qcsim_device_find("P2", &info) == QCSIM_OK && info.plugged == 1; }));
    EXPECT_EQ(info.product_id, 0xAF90);
}

} // namespace
