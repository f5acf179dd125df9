/*
 * Byte helpers decode what the driver returns, the recorder gathers callbacks that may come from
 * another thread, and the fixture resets the simulator before each test and clears injected faults
 * after it. A test usually loads a scenario if it needs its own, opens a unit by serial, and
 * passes that handle to the request helpers. Those helpers return the driver's status rather than
 * asserting it, so failing requests can be tested too. The simulator's state and its request log
 * are shared by the process.
 */
#pragma once

// Helpers of the simulator tests: they reach the driver only through the exported C
// functions, as a host does.

#include "qcsim_control.h"
#include "tusbaudio_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simtest
{

// Works per UTF-16 unit up to the terminating zero: anything from 0x80 up becomes '?', so a
// surrogate pair gives two.
inline std::string Utf8(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// The index counts words, not bytes, low byte first: bytes 34 12 at word 0 give 0x1234. The caller
// must ensure that 2 * word + 1 is inside the vector.
inline uint16_t Word(const std::vector<uint8_t>& bytes, size_t word)
{
    return static_cast<uint16_t>(bytes[2 * word] | (bytes[2 * word + 1] << 8));
}

inline int32_t Meter(const std::vector<uint8_t>& bytes, size_t index)
{
    int32_t v;
    // Copied because the byte buffer need not be aligned for an int32_t; index 3 reads bytes 12 to
    // 15 in host byte order.
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

// Polls until the condition holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        // Tested only after the condition has failed, so even a zero limit checks the condition
        // once.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct HotplugRecord
{
    std::string path;
    uint16_t productId;
    bool arrived;
};

// Collects plug notices; removes its callback when destroyed.
class HotplugRecorder
{
public:
    // Registered in the constructor body, when the mutex and the vector already exist, so a notice
    // may arrive at once.
    HotplugRecorder() { qcsim_set_hotplug_callback(&HotplugRecorder::Callback, this); }
    ~HotplugRecorder() { qcsim_set_hotplug_callback(nullptr, nullptr); }

    std::vector<HotplugRecord> Events()
    {
        // Returns a copy made under the lock, so a test can walk it while further notices are
        // appended.
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    static void Callback(void* context, const char* path, uint16_t, uint16_t productId, int arrived)
    {
        auto* self = static_cast<HotplugRecorder*>(context);
        std::lock_guard lock(self->m_mutex);
        self->m_events.push_back({path, productId, arrived != 0});
    }

    std::mutex m_mutex;
    std::vector<HotplugRecord> m_events;
};

class SimTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(qcsim_reset(nullptr), QCSIM_OK) << qcsim_last_error(); }
    void TearDown() override { qcsim_clear_faults(); }

    // A failed ASSERT here leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure().
    static void Load(const std::string& json) { ASSERT_EQ(qcsim_reset(json.c_str()), QCSIM_OK) << qcsim_last_error(); }

    // Enumerates and opens the device with this serial (and product id, when not 0), as a
    // host would.
    static TUsbAudioHandle Open(const std::string& serial, uint32_t productId = 0)
    {
        EXPECT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
        const uint32_t count = TUSBAUDIO_GetDeviceCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            TUsbAudioHandle h = 0;
            if (TUSBAUDIO_OpenDeviceByIndex(i, &h) != TSTATUS_SUCCESS)
                continue;
            TUsbAudioDeviceProperties p;
            if (TUSBAUDIO_GetDeviceProperties(h, &p) == TSTATUS_SUCCESS && Utf8(p.serialNumberString) == serial &&
                (productId == 0 || p.usbProductId == productId))
                return h;
            // Handles that don't match are closed here; the one returned stays open and is the
            // caller's to close.
            TUSBAUDIO_CloseDevice(h);
        }
        ADD_FAILURE() << "no device " << serial;
        return 0;
    }

    static TUsbAudioStatus In(TUsbAudioHandle h, uint8_t request, uint16_t wValue, uint32_t length,
                              std::vector<uint8_t>& out, uint32_t timeoutMs = 1000)
    {
        // The filler makes bytes that the driver counts as transferred but never wrote stand out
        // from zeros. The vector is then cut to the transferred count.
        out.assign(length, 0xEE);
        uint32_t n = 0;
        const auto st =
            TUSBAUDIO_AudioControlRequestGet(h, 0, request, static_cast<uint8_t>(wValue >> 8),
                                             static_cast<uint8_t>(wValue), out.data(), length, &n, timeoutMs);
        out.resize(n);
        return st;
    }

    static TUsbAudioStatus Out(TUsbAudioHandle h, uint8_t request, uint16_t wValue, std::vector<uint8_t> data)
    {
        uint32_t n = 0;
        // wValue travels as two bytes, high one first: 0x0605 is passed as 0x06, then 0x05. The
        // transferred count is dropped, so callers see only the status.
        return TUSBAUDIO_AudioControlRequestSet(h, 0, request, static_cast<uint8_t>(wValue >> 8),
                                                static_cast<uint8_t>(wValue), data.data(),
                                                static_cast<uint32_t>(data.size()), &n, 500);
    }

    static std::vector<uint8_t> State(TUsbAudioHandle h, uint32_t bytes)
    {
        std::vector<uint8_t> s;
        EXPECT_EQ(In(h, 0xB2, 0, bytes, s), TSTATUS_SUCCESS);
        return s;
    }

    // Vendor request to the device, as the vendor-request facades send them.
    static TUsbAudioStatus VendorIn(TUsbAudioHandle h, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                    uint32_t length, std::vector<uint8_t>& out)
    {
        out.assign(length, 0xEE);
        uint32_t n = 0;
        // wIndex goes before wValue here, the reverse of this helper's own parameters; both are
        // uint16_t, so a swap would still compile.
        const auto st = TUSBAUDIO_ClassVendorRequestIn(h, 0, 0, request, wIndex, wValue, length, out.data(), &n, 1000);
        out.resize(n);
        return st;
    }

    static TUsbAudioStatus VendorOut(TUsbAudioHandle h, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                     std::vector<uint8_t> data)
    {
        uint32_t n = 0;
        return TUSBAUDIO_ClassVendorRequestOut(h, 0, 0, request, wIndex, wValue, static_cast<uint32_t>(data.size()),
                                               data.data(), &n, 1000);
    }

    static std::vector<qcsim_log_entry> LogEntries(const char* call = nullptr)
    {
        std::vector<qcsim_log_entry> out;
        // The count is read once, so entries logged during the loop are left out. A null call name
        // selects every entry.
        for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
        {
            qcsim_log_entry e;
            if (qcsim_log_get(i, &e, nullptr, 0) == QCSIM_OK && (!call || std::string(e.call) == call))
                out.push_back(e);
        }
        return out;
    }
};

constexpr const char* kDefaultSerial = "QL4X240117";

} // namespace simtest
