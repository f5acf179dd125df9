/*
 * Prepares a fresh simulator and libusb context around each test and gives tests ways to look
 * inside it. SetUp loads a JSON scenario before it initialises libusb; Open finds a unit by serial
 * and leaves its handle with the fixture, which closes it in TearDown. Log, MisuseNotes and Info
 * read back the simulator's request log and unit state. That log is shared by all contexts, so a
 * misuse note from any of them fails the test at the end unless it was cleared.
 */
#pragma once

// Helpers of the simulated-libusb tests: they reach it only through the exported libusb_
// and qcsim_usb_ functions, as a host does.

#include "qcsim_usb_control.h"

#include <libusb-1.0/libusb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Exported by the simulated library, not declared by this libusb.h.
extern "C" int libusb_init_context(libusb_context** ctx, const struct libusb_init_option* options, int num_options);
extern "C" int parse_configuration(libusb_context* ctx, libusb_config_descriptor* config, const unsigned char* buffer,
                                   int size, int host_endian);

namespace usbtest
{

// Request types for class requests to an interface; 0xA1 is 0x21 with the direction bit 0x80 set
// for a read.
constexpr uint8_t kDfuOut = 0x21;
constexpr uint8_t kDfuIn = 0xA1;

struct LogRecord
{
    qcsim_usb_log_entry entry;
    std::vector<uint8_t> data;
};

inline std::vector<LogRecord> Log(const std::string& call = "")
{
    std::vector<LogRecord> out;
    for (uint32_t i = 0; i < qcsim_usb_log_count(); ++i)
    {
        LogRecord r{};
        std::vector<uint8_t> data(70000);
        if (qcsim_usb_log_get(i, &r.entry, data.data(), static_cast<uint32_t>(data.size())) != QCSIM_OK)
            continue;
        // The buffer starts at 70000 bytes and is cut to what was logged: 5 bytes of data leave 5.
        // The minimum keeps a larger data_size from growing it with zeroes that were never read.
        data.resize(std::min<size_t>(r.entry.data_size, data.size()));
        r.data = std::move(data);
        if (call.empty() || call == r.entry.call)
            out.push_back(std::move(r));
    }
    return out;
}

inline std::vector<std::string> MisuseNotes()
{
    std::vector<std::string> out;
    for (const auto& r : Log())
        if (r.entry.misuse)
            out.push_back(std::string(r.entry.call) + ": " + r.entry.note);
    return out;
}

// An unknown serial is recorded as a test failure, and the caller still gets a struct to work
// with.
inline qcsim_usb_device_info Info(const std::string& serial)
{
    qcsim_usb_device_info info{};
    EXPECT_EQ(qcsim_usb_device_find(serial.c_str(), &info), QCSIM_OK) << qcsim_usb_last_error();
    return info;
}

// Waits until the unit is on the bus in the mode and not moving.
inline bool WaitForUnit(const std::string& serial, uint8_t mode,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        const auto info = Info(serial);
        if (info.plugged && !info.moving && info.mode == mode)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A context per test, checked for misuse at the end: a test that expects misuse clears the
// log after looking at it.
class LibusbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qcsim_usb_reset(Scenario().c_str()), QCSIM_OK) << qcsim_usb_last_error();
        ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
    }

    void TearDown() override
    {
        // Handles go before the context, because libusb_exit notes the ones still open. The notes
        // are compared last, so those raised by closing and exiting count too.
        for (auto* h : m_handles)
            libusb_close(h);
        libusb_exit(ctx);
        qcsim_usb_clear_faults();
        EXPECT_EQ(MisuseNotes(), std::vector<std::string>{});
    }

    virtual std::string Scenario() const
    {
        return R"({"libusb": {"leave_ms": 5, "away_ms": 20, "devices": [
        {"serial": "APP001", "product_id": "0xAF70", "interfaces": ["audio", "dfu"]},
        {"serial": "BULK01", "product_id": "0xAF90", "product": "Quillet Bulk", "interfaces": ["bulk", "loader"]}]}})";
    }

    // Opens the unit with this serial; the handle is closed at the end of the test.
    libusb_device_handle* Open(const std::string& serial)
    {
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        libusb_device_handle* found = nullptr;
        for (ssize_t i = 0; i < n && !found; ++i)
        {
            libusb_device_handle* h = nullptr;
            // The serial can only be read through an open handle, so units are opened in turn
            // until one matches, and those that refuse are passed over.
            if (libusb_open(list[i], &h) != LIBUSB_SUCCESS)
                continue;
            libusb_device_descriptor d;
            libusb_get_device_descriptor(list[i], &d);
            unsigned char text[128];
            if (libusb_get_string_descriptor_ascii(h, d.iSerialNumber, text, sizeof text) > 0 &&
                serial == reinterpret_cast<char*>(text))
                found = h;
            else
                libusb_close(h);
        }
        // The handle holds its own reference to the device, so it stays usable without the list.
        libusb_free_device_list(list, 1);
        if (found)
            m_handles.push_back(found);
        else
            ADD_FAILURE() << "no unit " << serial;
        return found;
    }

    void Close(libusb_device_handle* h)
    {
        // Taken off the list first, or TearDown would close it a second time and the test would
        // fail on the misuse note.
        std::erase(m_handles, h);
        libusb_close(h);
    }

    static int DfuStatus(libusb_device_handle* h, uint8_t* reply, uint16_t interface = 0, unsigned timeout = 1000)
    {
        return libusb_control_transfer(h, kDfuIn, 3, 0, interface, reply, 6, timeout);
    }

    libusb_context* ctx = nullptr;

private:
    std::vector<libusb_device_handle*> m_handles;
};

} // namespace usbtest
