// Bulk transfers, claims and kernel drivers, hot-plug delivery, latency and injected faults
// of the simulated libusb.

#include "LibusbTestSupport.h"

#include <atomic>
#include <future>
#include <mutex>

using namespace usbtest;
using namespace std::chrono_literals;

namespace
{

// One call of Callback. For an arrival that could be opened the serial is the real one, or empty
// if reading it failed; otherwise it is "pid " and the decimal product id.
struct TransferHotplugRecord
{
    std::string serial; // read in the callback, as a host would
    libusb_hotplug_event event;
    std::thread::id thread;
};

// Filled by Callback on whichever thread handles events and read by the test's thread, so the
// records need the mutex. Registration is given a bare pointer to it, so it must live as long as
// events can still reach the callback.
struct HotplugLog
{
    std::mutex mutex;
    std::vector<TransferHotplugRecord> records;
    int stopAfter = 0; // answer 1 (deregister) after this many calls; 0 never

    // Empties the log while returning it, so each call sees only what arrived since the one
    // before.
    std::vector<TransferHotplugRecord> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(records, {});
    }
};

// Works like a host's callback: it opens the arrived unit from inside the callback, which the
// library has to permit, and notes the thread it runs on.
int Callback(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* user)
{
    auto* log = static_cast<HotplugLog*>(user);
    // The serial of a unit that is still here, by opening it; the product id otherwise.
    std::string serial;
    libusb_device_handle* h = nullptr;
    libusb_device_descriptor d;
    libusb_get_device_descriptor(dev, &d);
    // A unit that left can still give its descriptor but cannot be opened. A unit that is already
    // gone again when its arrival is delivered takes the other branch too.
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED && libusb_open(dev, &h) == LIBUSB_SUCCESS)
    {
        unsigned char text[64];
        if (libusb_get_string_descriptor_ascii(h, d.iSerialNumber, text, sizeof text) > 0)
            serial = reinterpret_cast<char*>(text);
        libusb_close(h);
    }
    else
    {
        serial = "pid " + std::to_string(d.idProduct);
    }
    std::lock_guard lock(log->mutex);
    log->records.push_back({serial, event, std::this_thread::get_id()});
    // The count is of records held now, so a Take in between starts it again.
    return log->stopAfter > 0 && static_cast<int>(log->records.size()) >= log->stopAfter;
}

void HandleEvents(libusb_context* ctx, std::chrono::milliseconds wait)
{
    // Only the microseconds field is set: 50 ms gives 50000. The wait therefore has to stay below
    // one second, and 0 ms handles what is pending and returns.
    timeval tv{0, static_cast<suseconds_t>(wait.count() * 1000)};
    ASSERT_EQ(libusb_handle_events_timeout(ctx, &tv), LIBUSB_SUCCESS);
}

} // namespace

TEST_F(LibusbTest, BulkEchoQueuedDataAndTheDrainOfAnIdleUnit)
{
    libusb_device_handle* h = Open("BULK01");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(libusb_claim_interface(h, 0), LIBUSB_SUCCESS);
    unsigned char buffer[1024];
    int n = -1;

    // Nothing queued: a 1 ms read times out.
    EXPECT_EQ(libusb_bulk_transfer(h, 0x81, buffer, sizeof buffer, &n, 1), LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(n, 0);

    // Echo: what goes out on 0x01 comes back on 0x81, one packet per read.
    unsigned char out[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(libusb_bulk_transfer(h, 0x01, out, sizeof out, &n, 100), LIBUSB_SUCCESS);
    EXPECT_EQ(n, 5);
    // A read smaller than the packet takes part of it and the rest stays queued: 5 bytes are
    // written, 3 are read here, and the next read gets the 2 left, starting with the value 4.
    ASSERT_EQ(libusb_bulk_transfer(h, 0x81, buffer, 3, &n, 100), LIBUSB_SUCCESS);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(libusb_bulk_transfer(h, 0x81, buffer, sizeof buffer, &n, 100), LIBUSB_SUCCESS);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(buffer[0], 4);

    // Scripted data: two reads with data, the third times out (a host's drain).
    const std::vector<uint8_t> first(700, 0xAB), second(12, 0xCD);
    ASSERT_EQ(qcsim_usb_bulk_queue("BULK01", 0x81, first.data(), 700), QCSIM_OK);
    ASSERT_EQ(qcsim_usb_bulk_queue("BULK01", 0x81, second.data(), 12), QCSIM_OK);
    std::vector<int> counts;
    while (libusb_bulk_transfer(h, 0x81, buffer, sizeof buffer, &n, 1) == LIBUSB_SUCCESS)
        counts.push_back(n);
    // Queued blocks are not merged: the 1024-byte buffer could hold all 712 bytes, yet the reads
    // give 700 and 12.
    EXPECT_EQ(counts, (std::vector<int>{700, 12}));

    // A read waiting without time-out gets data written meanwhile by another thread.
    auto reader = std::async(std::launch::async, [&] {
        unsigned char in[16];
        int got = 0;
        const int r = libusb_bulk_transfer(h, 0x81, in, sizeof in, &got, 0);
        return r == LIBUSB_SUCCESS ? got : r;
    });
    // Gives the reader time to be blocked before the data arrives, so that the queue call has to
    // wake it. Data arriving first would not fail the test, only leave the wake-up untested.
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(qcsim_usb_bulk_queue("BULK01", 0x81, out, 4), QCSIM_OK);
    EXPECT_EQ(reader.get(), 4);

    // No such endpoint (a host that found fewer than two endpoints reads from address 0).
    EXPECT_EQ(libusb_bulk_transfer(h, 0x00, buffer, sizeof buffer, &n, 1), LIBUSB_ERROR_IO);
    EXPECT_EQ(libusb_bulk_transfer(h, 0x82, buffer, sizeof buffer, &n, 1), LIBUSB_ERROR_IO);

    const auto log = Log("bulk_transfer");
    ASSERT_GE(log.size(), 2u);
    // Entry 0 is the read that timed out, so the echo's write is entry 1; failed transfers are
    // logged as well.
    EXPECT_EQ(log[1].entry.endpoint, 0x01);
    EXPECT_EQ(log[1].data, std::vector<uint8_t>(out, out + 5));
}

TEST_F(LibusbTest, ClaimsAlternateSettingsAndKernelDrivers)
{
    // "bulk" takes interface 0 and "audio" the next three, so the driver sits on the bulk
    // interface and 2 is the first streaming one.
    ASSERT_EQ(qcsim_usb_add_device(R"({"serial": "KRN001", "interfaces": ["bulk", "audio"], "kernel_driver": [0]})"),
              QCSIM_OK);
    libusb_device_handle* h = Open("KRN001");
    libusb_device_handle* other = Open("KRN001");
    ASSERT_TRUE(h && other);
    EXPECT_EQ(libusb_kernel_driver_active(h, 0), 1);
    EXPECT_EQ(libusb_claim_interface(h, 0), LIBUSB_ERROR_BUSY);
    ASSERT_EQ(libusb_detach_kernel_driver(h, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_kernel_driver_active(h, 0), 0);
    EXPECT_EQ(libusb_detach_kernel_driver(h, 0), LIBUSB_ERROR_NOT_FOUND);
    ASSERT_EQ(libusb_claim_interface(h, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_claim_interface(other, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_claim_interface(h, 9), LIBUSB_ERROR_NOT_FOUND);
    // A configuration change is refused while an interface is claimed, even when the value is the
    // one already active.
    EXPECT_EQ(libusb_set_configuration(h, 1), LIBUSB_ERROR_BUSY);

    // Interface 2 is an audio streaming interface with alternates 0 and 1.
    EXPECT_EQ(libusb_set_interface_alt_setting(h, 2, 1), LIBUSB_ERROR_NOT_FOUND); // not claimed
    ASSERT_EQ(libusb_claim_interface(h, 2), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_set_interface_alt_setting(h, 2, 1), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_set_interface_alt_setting(h, 2, 2), LIBUSB_ERROR_NOT_FOUND);
    unsigned char alt = 0xEE;
    // Asks the unit itself, by a standard request to interface 2, because libusb has no getter for
    // the current alternate setting.
    ASSERT_EQ(libusb_control_transfer(h, 0x81, LIBUSB_REQUEST_GET_INTERFACE, 0, 2, &alt, 1, 100), 1);
    EXPECT_EQ(alt, 1);
    ASSERT_EQ(libusb_release_interface(h, 2), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_control_transfer(h, 0x81, LIBUSB_REQUEST_GET_INTERFACE, 0, 2, &alt, 1, 100), 1);
    EXPECT_EQ(alt, 0); // released: back to the first alternate setting
    EXPECT_EQ(libusb_release_interface(h, 2), LIBUSB_ERROR_NOT_FOUND);

    // Closing releases the claim for the other handle.
    Close(h);
    // The same claim was busy above; it succeeds now although this handle did nothing since. The
    // driver detached earlier has not come back either.
    EXPECT_EQ(libusb_claim_interface(other, 0), LIBUSB_SUCCESS);
    int config = -1;
    ASSERT_EQ(libusb_get_configuration(other, &config), LIBUSB_SUCCESS);
    EXPECT_EQ(config, 1);
}

// Configuration 0 stands for unconfigured: there is no active descriptor and no interface to claim
// until a host selects configuration 1.
TEST_F(LibusbTest, UnconfiguredUnitHasNoActiveConfiguration)
{
    ASSERT_EQ(qcsim_usb_add_device(R"({"serial": "CFG001", "configured": false})"), QCSIM_OK);
    libusb_device_handle* h = Open("CFG001");
    ASSERT_NE(h, nullptr);
    libusb_config_descriptor* config = nullptr;
    EXPECT_EQ(libusb_get_active_config_descriptor(libusb_get_device(h), &config), LIBUSB_ERROR_NOT_FOUND);
    int value = -1;
    ASSERT_EQ(libusb_get_configuration(h, &value), LIBUSB_SUCCESS);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(libusb_claim_interface(h, 0), LIBUSB_ERROR_NOT_FOUND);
    ASSERT_EQ(libusb_set_configuration(h, 1), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_get_active_config_descriptor(libusb_get_device(h), &config), LIBUSB_SUCCESS);
    libusb_free_config_descriptor(config);
    EXPECT_EQ(libusb_set_configuration(h, 2), LIBUSB_ERROR_NOT_FOUND);
}

// Checks which thread runs the callback and when: during registration for units already present,
// then on this thread inside HandleEvents, and last on a second thread that waits for events.
TEST_F(LibusbTest, HotplugCallbacksRunOnlyInHandleEventsOnTheCallersThread)
{
    HotplugLog log;
    libusb_hotplug_callback_handle handle = 0;
    ASSERT_EQ(libusb_hotplug_register_callback(
                  ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_ENUMERATE,
                  0x1D5A, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, Callback, &log, &handle),
              LIBUSB_SUCCESS);
    // The units present, at registration.
    auto records = log.Take();
    // LIBUSB_HOTPLUG_ENUMERATE makes the registering call run the callback for matching units
    // before it returns, so no events need handling first.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].serial, "APP001");
    EXPECT_EQ(records[1].serial, "BULK01");

    ASSERT_EQ(qcsim_usb_unplug("BULK01"), QCSIM_OK);
    ASSERT_EQ(qcsim_usb_plug("BULK01"), QCSIM_OK);
    ASSERT_EQ(qcsim_usb_add_device(R"({"serial": "OTHER1", "vendor_id": "0x1234"})"), QCSIM_OK);
    EXPECT_TRUE(log.Take().empty()); // nothing until the events are handled
    HandleEvents(ctx, 0ms);
    records = log.Take();
    ASSERT_EQ(records.size(), 2u); // the other vendor's unit is filtered out
    EXPECT_EQ(records[0].event, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    // 0xAF90 in decimal: Callback records a departure by product id, never by serial.
    EXPECT_EQ(records[0].serial, "pid 44944");
    EXPECT_EQ(records[1].event, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    EXPECT_EQ(records[1].serial, "BULK01");
    EXPECT_EQ(records[1].thread, std::this_thread::get_id());

    // A thread waiting in libusb_handle_events_timeout sees a detach and the return in DFU
    // mode as they happen.
    libusb_device_handle* h = Open("APP001");
    ASSERT_NE(h, nullptr);
    std::atomic<bool> stop{false};
    std::thread events([&] {
        while (!stop)
            HandleEvents(ctx, 50ms);
    });
    // wIndex 3 is APP001's DFU interface, behind the three audio ones. The unit leaves the bus and
    // returns by itself, which gives the two records awaited below.
    ASSERT_EQ(libusb_control_transfer(h, kDfuOut, 0xF2, 0, 3, nullptr, 0, 0), 0);
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end)
    {
        {
            std::lock_guard lock(log.mutex);
            if (log.records.size() >= 2)
                break;
        }
        std::this_thread::sleep_for(2ms);
    }
    stop = true;
    events.join();
    records = log.Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].event, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    EXPECT_EQ(records[1].event, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    EXPECT_EQ(records[1].serial, "APP001");
    EXPECT_NE(records[1].thread, std::this_thread::get_id());

    // Deregistered: no more calls.
    libusb_hotplug_deregister_callback(ctx, handle);
    ASSERT_EQ(qcsim_usb_unplug("BULK01"), QCSIM_OK);
    // The unplug would be delivered here to a registered callback, so an empty log shows that the
    // callback is gone and not that nothing happened.
    HandleEvents(ctx, 0ms);
    EXPECT_TRUE(log.Take().empty());
}

// No handle is asked for at registration, so the callback's answer is what ends it. Two units
// leave and one record remains: the first call returns 1 because one record reaches stopAfter.
TEST_F(LibusbTest, AHotplugCallbackAnsweringOneIsDeregistered)
{
    HotplugLog log;
    log.stopAfter = 1;
    ASSERT_EQ(libusb_hotplug_register_callback(ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0, LIBUSB_HOTPLUG_MATCH_ANY,
                                               LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, Callback, &log,
                                               nullptr),
              LIBUSB_SUCCESS);
    ASSERT_EQ(qcsim_usb_unplug("BULK01"), QCSIM_OK);
    ASSERT_EQ(qcsim_usb_unplug("APP001"), QCSIM_OK);
    HandleEvents(ctx, 0ms);
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_EQ(libusb_hotplug_register_callback(ctx, 0, 0, -1, -1, -1, Callback, &log, nullptr),
              LIBUSB_ERROR_INVALID_PARAM);
}

TEST_F(LibusbTest, LatencyAndInjectedFaults)
{
    libusb_device_handle* h = Open("APP001");
    ASSERT_NE(h, nullptr);
    unsigned char status[2];
    auto timed = [&](unsigned timeout) {
        const auto start = std::chrono::steady_clock::now();
        const int r = libusb_control_transfer(h, 0x80, LIBUSB_REQUEST_GET_STATUS, 0, 0, status, 2, timeout);
        return std::make_pair(r, std::chrono::steady_clock::now() - start);
    };
    ASSERT_EQ(qcsim_usb_set_latency("APP001", 15), QCSIM_OK);
    auto [r, took] = timed(1000);
    EXPECT_EQ(r, 2);
    EXPECT_GE(took, 15ms);
    std::tie(r, took) = timed(5); // slower than the time-out
    EXPECT_EQ(r, LIBUSB_ERROR_TIMEOUT);
    ASSERT_EQ(qcsim_usb_set_latency(nullptr, 0), QCSIM_OK);

    // Matches GET_STATUS control transfers of APP001 and is used up after one hit, so the second
    // call below returns 2 again.
    qcsim_usb_fault stall{"APP001", "control_transfer", LIBUSB_REQUEST_GET_STATUS, LIBUSB_ERROR_PIPE, -1, 0, 0, 1};
    ASSERT_EQ(qcsim_usb_add_fault(&stall), QCSIM_OK);
    EXPECT_EQ(timed(100).first, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(timed(100).first, 2); // once only

    qcsim_usb_fault cut{nullptr, "control_transfer", -1, 0, 1, 0, 0, 0};
    ASSERT_EQ(qcsim_usb_add_fault(&cut), QCSIM_OK);
    // This fault injects no error but a short transfer: 1 byte arrives instead of 2. It names no
    // unit and still applies to APP001.
    EXPECT_EQ(timed(100).first, 1);
    qcsim_usb_clear_faults();

    qcsim_usb_fault denied{"BULK01", "open", -1, LIBUSB_ERROR_ACCESS, -1, 0, 0, 1};
    ASSERT_EQ(qcsim_usb_add_fault(&denied), QCSIM_OK);
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(ctx, &list), 2);
    libusb_device_handle* other = nullptr;
    // BULK01 is list entry 1. The fault works on libusb_open itself, so no handle results and none
    // has to be closed.
    EXPECT_EQ(libusb_open(list[1], &other), LIBUSB_ERROR_ACCESS);
    libusb_free_device_list(list, 1);

    const auto log = Log("control_transfer");
    ASSERT_GE(log.size(), 3u);
    // Entries 0 and 1 are the two latency calls, the timed-out one included, which puts the
    // injected stall at 2.
    EXPECT_STREQ(log[2].entry.note, "injected failure");
    EXPECT_EQ(log[2].entry.result, LIBUSB_ERROR_PIPE);
}

// Loads each scenario through qcsim_usb_reset without a libusb context, as only the scenario check
// is of interest. Errors must point to the offending key or value, so that a wrong scenario can be
// found from the message.
TEST(LibusbScenario, SectionIsCheckedKeyByKey)
{
    struct Case
    {
        const char* json;
        const char* message; // part of the error; null: accepted
    };
    const Case cases[] = {
        {R"({"libusb": {"devices": [{"serial": "A1"}]}, "devices": [{"model": "QL4"}]})", nullptr},
        {R"({"libusb": {"devices": [{"serial": "A1", "interfaces": ["bulk", "floppy"]}]}})",
         "libusb.devices[0].interfaces[1]"},
        {R"({"libusb": {"devices": [{"serial": "A1", "colour": 1}]}})", "unknown key \"colour\""},
        {R"({"libusb": {"devices": [{"serial": "A1"}, {"serial": "A1"}]}})", "serial A1 twice"},
        {R"({"libusb": {"devices": [{"serial": "A1", "dfu_interfaces": ["bulk"]}]}})", "needs a \"dfu\" interface"},
        {R"({"libusb": {"devices": [{"serial": "A1", "firmware_size": 10, "flash_size": 5}]}})",
         "larger than the flash"},
        {R"({"libusb": {"devices": [{"serial": "A1", "kernel_driver": [4]}]}})", "no interface 4"},
        {R"({"libusb": {"away_ms": -1}})", "libusb.away_ms"},
        {R"({"libusb": {}, "devise": []})", "unknown key \"devise\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const int r = qcsim_usb_reset(c.json);
        if (!c.message)
        {
            EXPECT_EQ(r, QCSIM_OK) << qcsim_usb_last_error();
            continue;
        }
        EXPECT_EQ(r, QCSIM_E_SCENARIO);
        EXPECT_NE(std::string(qcsim_usb_last_error()).find(c.message), std::string::npos) << qcsim_usb_last_error();
    }
    // Without a "libusb" section: no units; with no scenario at all: the default unit.
    ASSERT_EQ(qcsim_usb_reset(R"({"devices": []})"), QCSIM_OK);
    EXPECT_EQ(qcsim_usb_device_count(), 0u);
    ASSERT_EQ(qcsim_usb_reset(nullptr), QCSIM_OK);
    ASSERT_EQ(qcsim_usb_device_count(), 1u);
    qcsim_usb_device_info info{};
    ASSERT_EQ(qcsim_usb_device_get(0, &info), QCSIM_OK);
    EXPECT_STREQ(info.serial, "QL4X240117");
    EXPECT_EQ(info.mode, QCSIM_USB_MODE_APPLICATION);
}

// Three threads use the library while this one unplugs and replugs APP001: one enumerates, one
// talks to BULK01, which stays, and one handles events. The test passes if no counted call fails
// and no hot-plug event is lost or doubled.
TEST_F(LibusbTest, ConcurrentUseWhileUnitsComeAndGo)
{
    libusb_device_handle* bulk = Open("BULK01");
    ASSERT_NE(bulk, nullptr);
    HotplugLog log;
    ASSERT_EQ(libusb_hotplug_register_callback(ctx,
                                               LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                               0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                               LIBUSB_HOTPLUG_MATCH_ANY, Callback, &log, nullptr),
              LIBUSB_SUCCESS);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { // enumerates, reads descriptors, keeps a reference a while
        while (!stop)
        {
            libusb_device** list = nullptr;
            const ssize_t n = libusb_get_device_list(ctx, &list);
            libusb_device* kept = n > 0 ? libusb_ref_device(list[0]) : nullptr;
            for (ssize_t i = 0; i < n; ++i)
            {
                libusb_config_descriptor* config = nullptr;
                // The list holds a reference to each entry, so the descriptor must be readable
                // even if the unit was unplugged after the list was taken.
                if (libusb_get_config_descriptor(list[i], 0, &config) == LIBUSB_SUCCESS)
                    libusb_free_config_descriptor(config);
                else
                    ++failures;
            }
            libusb_free_device_list(list, 1);
            if (kept)
                libusb_unref_device(kept);
        }
    });
    threads.emplace_back([&] { // talks to a unit that stays
        unsigned char status[2];
        while (!stop)
            if (libusb_control_transfer(bulk, 0x80, LIBUSB_REQUEST_GET_STATUS, 0, 0, status, 2, 100) != 2)
                ++failures;
    });
    threads.emplace_back([&] {
        while (!stop)
            HandleEvents(ctx, 5ms);
    });
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(qcsim_usb_unplug("APP001"), QCSIM_OK);
        std::this_thread::sleep_for(1ms);
        ASSERT_EQ(qcsim_usb_plug("APP001"), QCSIM_OK);
    }
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end)
    {
        {
            std::lock_guard lock(log.mutex);
            // 20 rounds of one departure and one arrival make 40 records; units present at
            // registration add none, because the flags are 0. Delivery may lag behind the loop,
            // hence the wait of up to 3 s.
            if (log.records.size() >= 40)
                break;
        }
        std::this_thread::sleep_for(2ms);
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(log.Take().size(), 40u);
}
