// Injected failures, short replies and latency as the caller sees them, and the request log.

#include "SimTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace simtest;

namespace
{

// Places fault rules in the simulator and checks how the driver's calls then behave, with the
// default unit as the target. A rule matches on serial, call name and request code, and its last
// argument says how often it fires: 1 for once, 0 until the rules are cleared. Failures replace
// the result, short replies cut the byte count, and latency holds the call back against the
// caller's own time-out. The last test reads back the log, which records refused calls as well as
// successful ones.
class Faults : public SimTest
{
};

using Ms = std::chrono::milliseconds;

// Uses the steady clock, so a change of the system time can't distort the result. The cast drops
// fractions of a millisecond, one reason why the lower bounds below sit a little under the nominal
// delay.
template <class Fn>
Ms Timed(Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

TEST_F(Faults, FailureOnceThenPersistentUntilCleared)
{
    const auto h = Open(kDefaultSerial);
    std::vector<uint8_t> s;
    // Matching by call name, with or without the prefix, and by request code.
    ASSERT_EQ(qcsim_inject_failure(kDefaultSerial, "TUSBAUDIO_AudioControlRequestGet", 0xB2, TSTATUS_TIMEOUT, 1),
              QCSIM_OK);
    // A call that doesn't match passes through and does not use up the one shot, which the next
    // 0xB2 read then takes.
    EXPECT_EQ(In(h, 0xC2, 0, 64, s), TSTATUS_SUCCESS) << "another request code";
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_TIMEOUT);
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_SUCCESS) << "one-shot";

    ASSERT_EQ(qcsim_inject_failure("", "AudioControlRequestSet", -1, TSTATUS_DEVICE_DISCONNECTED, 0), QCSIM_OK);
    // Repeated to show that a count of 0 keeps the rule alive after it fired.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Out(h, 0x22, 0x0800, {1, 0}), TSTATUS_DEVICE_DISCONNECTED);
    uint16_t w = 0;
    qcsim_get_state_word(kDefaultSerial, 8, &w);
    // Parameter 0x08 is word 8; had one of the three writes got through, it would now be 1.
    EXPECT_EQ(w, 2) << "a failed call never reached the firmware";
    qcsim_clear_faults();
    EXPECT_EQ(Out(h, 0x22, 0x0800, {1, 0}), TSTATUS_SUCCESS);

    // Another device is not affected by a rule naming this one.
    ASSERT_EQ(qcsim_inject_failure("OTHER", nullptr, -1, TSTATUS_TIMEOUT, 0), QCSIM_OK);
    // The rule leaves call name and request code open, so the serial alone keeps it from matching.
    // Rules may name a unit that is not there.
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_SUCCESS);
}

TEST_F(Faults, ShortReplyCutsWhatTheCallerReceives)
{
    const auto h = Open(kDefaultSerial);
    ASSERT_EQ(qcsim_inject_short_reply(kDefaultSerial, "AudioControlRequestGet", 0xB2, 100, 1), QCSIM_OK);
    std::vector<uint8_t> s;
    // A short reply still counts as success. Only the returned length, 100 of 190, tells the
    // caller that data is missing.
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_SUCCESS);
    EXPECT_EQ(s.size(), 100u);
    EXPECT_EQ(In(h, 0xB2, 0, 190, s), TSTATUS_SUCCESS);
    EXPECT_EQ(s.size(), 190u);

    ASSERT_EQ(qcsim_inject_short_reply(kDefaultSerial, "AudioControlRequestSet", 0x22, 1, 1), QCSIM_OK);
    // The raw call is used here because Out returns the status alone, and this check needs the
    // count of bytes taken.
    uint8_t data[2] = {3, 0};
    uint32_t n = 0;
    EXPECT_EQ(TUSBAUDIO_AudioControlRequestSet(h, 0, 0x22, 8, 0, data, 2, &n, 500), TSTATUS_SUCCESS);
    EXPECT_EQ(n, 1u);
}

TEST_F(Faults, LatencyDelaysTheReplyAndTimesOutPastTheCallersLimit)
{
    const auto h = Open(kDefaultSerial);
    std::vector<uint8_t> s;
    ASSERT_EQ(qcsim_inject_latency(kDefaultSerial, "AudioControlRequestGet", 0xC2, 200, 1), QCSIM_OK);
    TUsbAudioStatus st = 0;
    // 195 instead of 200 leaves room for timer rounding.
    EXPECT_GE(Timed([&] { st = In(h, 0xC2, 0, 64, s); }), Ms(195));
    EXPECT_EQ(st, TSTATUS_SUCCESS);
    EXPECT_LT(Timed([&] { In(h, 0xC2, 0, 64, s); }), Ms(150)) << "one-shot";

    ASSERT_EQ(qcsim_inject_latency(kDefaultSerial, "AudioControlRequestGet", 0xB2, 2000, 1), QCSIM_OK);
    // The caller's 50 ms limit beats the 2000 ms latency. The wide upper bound allows for a slow
    // machine and still proves that the full latency was not waited out.
    const auto took = Timed([&] { st = In(h, 0xB2, 0, 190, s, 50); });
    EXPECT_EQ(st, TSTATUS_TIMEOUT);
    EXPECT_GE(took, Ms(45));
    EXPECT_LT(took, Ms(1500));

    // Other calls go on while one waits; an unplug aborts the waiting call.
    ASSERT_EQ(qcsim_inject_latency(kDefaultSerial, "AudioControlRequestGet", 0xB2, 5000, 1), QCSIM_OK);
    std::atomic<TUsbAudioStatus> slow{0};
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        // The waiter has its own buffer because the main thread reads into s at the same time.
        std::vector<uint8_t> r;
        started = true;
        // With a time-out of 0 the caller sets no limit, so the 5000 ms latency holds the call
        // until the unplug ends it.
        slow = In(h, 0xB2, 0, 190, r, 0);
    });
    // Give the waiting call time to reach the device even on a loaded machine.
    while (!started)
        std::this_thread::sleep_for(Ms(1));
    // The flag is set just before the request is made, so seeing it does not yet mean that the
    // request is waiting.
    std::this_thread::sleep_for(Ms(250));
    EXPECT_LT(Timed([&] { EXPECT_EQ(In(h, 0xC2, 0, 64, s), TSTATUS_SUCCESS); }), Ms(1000));
    ASSERT_EQ(qcsim_unplug(kDefaultSerial), QCSIM_OK);
    // The join comes before the result is read, and it keeps h and slow alive for as long as the
    // thread uses them.
    waiter.join();
    // A call caught in progress is aborted; one made after the unplug gets
    // TSTATUS_DEVICE_DISCONNECTED.
    EXPECT_EQ(slow.load(), TSTATUS_REQUEST_ABORTED);
}

TEST_F(Faults, RequestLogRecordsEveryCallOnTheWire)
{
    const auto h = Open(kDefaultSerial);
    // Drops what Open logged, so the four requests below are entries 0 to 3.
    qcsim_log_clear();
    ASSERT_EQ(qcsim_log_count(), 0u);

    ASSERT_EQ(Out(h, 0x22, 0x1303, {0x00, 0xFA}), TSTATUS_SUCCESS);
    std::vector<uint8_t> r;
    ASSERT_EQ(In(h, 0xA2, 0x0700, 2, r), TSTATUS_SUCCESS);
    uint8_t data[2];
    uint32_t n;
    ASSERT_EQ(TUSBAUDIO_ClassVendorRequestIn(h, 1, 1, 0xC2, 0x0000, 0, 2, data, &n, 10), TSTATUS_SUCCESS);
    // A stalled request still gets its log entry, which is checked as entry 3.
    EXPECT_EQ(In(h, 0xA2, 0x0A00, 2, r), TSTATUS_REQUEST_STALLED);

    ASSERT_EQ(qcsim_log_count(), 4u);
    qcsim_log_entry e;
    uint8_t bytes[8] = {};
    ASSERT_EQ(qcsim_log_get(0, &e, bytes, sizeof bytes), QCSIM_OK);
    EXPECT_STREQ(e.call, "AudioControlRequestSet");
    EXPECT_STREQ(e.serial, kDefaultSerial);
    EXPECT_EQ(e.handle, h);
    EXPECT_EQ(e.request, 0x22);
    // The high byte is the parameter 0x13, the low byte the sub-index 3.
    EXPECT_EQ(e.w_value, 0x1303);
    EXPECT_EQ(e.w_index, 0x0000);
    EXPECT_EQ(e.direction, QCSIM_DIR_OUT);
    EXPECT_EQ(e.recipient, 1);
    EXPECT_EQ(e.class_request, 1);
    // "length" is what the caller asked for and "transferred" what was moved; they differ when a
    // reply is cut short.
    EXPECT_EQ(e.length, 2u);
    EXPECT_EQ(e.transferred, 2u);
    EXPECT_EQ(e.status, TSTATUS_SUCCESS);
    ASSERT_EQ(e.data_size, 2u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xFA);

    ASSERT_EQ(qcsim_log_get(1, &e, bytes, sizeof bytes), QCSIM_OK);
    EXPECT_EQ(e.direction, QCSIM_DIR_IN);
    EXPECT_EQ(e.w_value, 0x0700);
    EXPECT_EQ(e.data_size, 2u) << "the bytes returned";

    // Null with size 0 fetches the entry without its data.
    ASSERT_EQ(qcsim_log_get(2, &e, nullptr, 0), QCSIM_OK);
    EXPECT_STREQ(e.call, "ClassVendorRequestIn");
    EXPECT_EQ(e.request, 0xC2);

    ASSERT_EQ(qcsim_log_get(3, &e, nullptr, 0), QCSIM_OK);
    EXPECT_EQ(e.status, TSTATUS_REQUEST_STALLED);
    EXPECT_EQ(e.data_size, 0u);
    EXPECT_LT(LogEntries()[0].sequence, LogEntries()[3].sequence);

    // Calls without a device are logged too, and so are failures before the device.
    TUSBAUDIO_EnumerateDevices();
    TUsbAudioDeviceProperties p;
    TUSBAUDIO_GetDeviceProperties(0xDEAD, &p);
    const auto props = LogEntries("GetDeviceProperties");
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].handle, 0xDEADu);
    EXPECT_EQ(props[0].status, TSTATUS_INVALID_HANDLE);
    // Calls without a request code carry -1, which no real 8-bit code can equal.
    EXPECT_EQ(props[0].request, -1) << "not a control request";
    EXPECT_EQ(LogEntries("EnumerateDevices").size(), 1u);

    qcsim_log_clear();
    EXPECT_EQ(qcsim_log_count(), 0u);
    // Clearing also invalidates index 0: reading past the end is an argument error.
    EXPECT_EQ(qcsim_log_get(0, &e, nullptr, 0), QCSIM_E_ARGUMENT);
}

} // namespace
