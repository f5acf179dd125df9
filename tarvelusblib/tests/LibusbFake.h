/*
 * Lets the real wrapper code run with no USB hardware: a test fills in descriptors, strings and
 * queued results, calls the code, then reads back what was recorded. The fixture hands the fake to
 * the LibusbWrapper singleton, which owns it, and keeps a plain pointer for the test.
 * Configuration bytes go through the same parser the library uses and come out as libusb
 * structures, so every get has to be matched by a free. Control transfers are logged before they
 * are answered, string requests from a map and the rest by a callback. The helpers at the end
 * build descriptor bytes whose lengths and counts agree.
 */
#pragma once

// A scripted libusb binding for tests: one device, its descriptors, string descriptors, and
// control and bulk transfers answered by the test. Installed into LibusbWrapper by the fixture.
#include "libusb_wrapper/ConfigurationParser.h"
#include "libusb_wrapper/LibusbWrapper.h"
#include "libusb_wrapper/NullLibusb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Tarvel::USB::Testing
{

using Bytes = std::vector<uint8_t>;

struct ControlCall
{
    uint8_t type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    // Stays empty for IN transfers, whose buffer holds nothing meaningful when the call is made.
    Bytes data; // OUT data sent
    uint32_t timeoutMs = 0;
    std::chrono::steady_clock::time_point at;
};

struct BulkCall
{
    uint8_t endpoint = 0;
    int length = 0;
    uint32_t timeoutMs = 0;
};

class FakeLibusb : public NullLibusb
{
public:
    // Made-up, distinct, non-null addresses. The fake compares them or hands them out but never
    // dereferences them.
    libusb_device* const device = reinterpret_cast<libusb_device*>(0x1000);
    libusb_device_handle* const handle = reinterpret_cast<libusb_device_handle*>(0x2000);

    // The string indexes start at 0, meaning no string, so a test must set them before strings are
    // read. The last field is the number of configurations; it does not follow the vector below
    // and has to be raised by hand when a test adds a second one.
    libusb_device_descriptor deviceDescriptor{18, 1, 0x200, 0, 0, 0, 64, 0x1D5A, 0xAF70, 0x120, 0, 0, 0, 1};
    std::vector<Bytes> configurations; // raw bytes by index
    // Cleared by libusb_set_configuration, so an error set here models a device that stays
    // unconfigured until a configuration is chosen.
    int activeResult = 0;              // result of get_active_config_descriptor when not 0
    int currentConfiguration = 1;
    int speed = LIBUSB_SPEED_HIGH;
    std::map<uint8_t, Bytes> strings; // whole descriptors by index
    int openResult = 0;
    std::deque<int> claimResults; // one per claim; 0 when empty
    int detachResult = 0;
    std::deque<std::pair<int, int>> bulkReplies; // (result, bytes); LIBUSB_ERROR_TIMEOUT when empty
    // Answers control transfers other than GET_DESCRIPTOR(string): result as libusb gives it.
    std::function<int(const ControlCall&, unsigned char* data)> onControl;

    // Guards the control log and the open, close and live descriptor counters. It is not
    // recursive, so it must not be held while calling another method that locks it.
    std::mutex mutex;
    std::vector<ControlCall> controls;
    std::vector<BulkCall> bulks;
    std::vector<int> claimed;
    std::vector<int> released;
    std::vector<int> setConfigurations;
    int opens = 0;
    int closes = 0;
    // Goes up when a configuration is handed out and down when it is freed; 0 at the end of a test
    // means none leaked.
    int liveDescriptors = 0;

    // Returns a copy made under the lock, so the caller can walk it while further transfers are
    // logged.
    std::vector<ControlCall> Controls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return controls;
    }
    // Control calls with this bRequest.
    std::vector<ControlCall> Requests(uint8_t request)
    {
        std::vector<ControlCall> out;
        // Standard device reads (type 0x80) are left out because request numbers overlap between
        // types: GET_DESCRIPTOR is 6, and so is the DFU abort request.
        for (const ControlCall& call : Controls())
            if (call.request == request && call.type != 0x80)
                out.push_back(call);
        return out;
    }

    // The array is null-terminated as in libusb, but the returned count of 1 leaves out the
    // terminator. It is allocated with new[] to match the delete[] in libusb_free_device_list.
    int64_t libusb_get_device_list(libusb_context*, libusb_device*** list) override
    {
        *list = new libusb_device* [2] { device, nullptr };
        return 1;
    }
    void libusb_free_device_list(libusb_device** list, int) override { delete[] list; }
    int libusb_get_device_descriptor(libusb_device* d, libusb_device_descriptor* out) override
    {
        if (d != device)
            return LIBUSB_ERROR_NO_DEVICE;
        *out = deviceDescriptor;
        return 0;
    }
    int libusb_open(libusb_device*, libusb_device_handle** out) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before the result is looked at, so failed attempts are included.
        ++opens;
        if (openResult != 0)
            return openResult;
        *out = handle;
        return 0;
    }
    void libusb_close(libusb_device_handle*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++closes;
    }
    int libusb_get_config_descriptor(libusb_device*, uint8_t index, libusb_config_descriptor** out) override
    {
        if (index >= configurations.size())
            return LIBUSB_ERROR_NOT_FOUND;
        ConfigDescriptor parsed;
        std::string error;
        // Bytes that don't parse fail the test here instead of giving the caller an error, so
        // configurations must hold well-formed data.
        EXPECT_TRUE(
            ParseConfigurationDescriptor(configurations[index].data(), configurations[index].size(), parsed, &error))
            << error;
        // Ownership has two layers: this structure from new, and the nested arrays that
        // FillLibusbConfiguration allocates. libusb_free_config_descriptor undoes both.
        auto* config = new libusb_config_descriptor{};
        EXPECT_EQ(FillLibusbConfiguration(parsed, *config), 0);
        *out = config;
        std::lock_guard<std::mutex> lock(mutex);
        ++liveDescriptors;
        return 0;
    }
    int libusb_get_active_config_descriptor(libusb_device* d, libusb_config_descriptor** out) override
    {
        if (activeResult != 0)
            return activeResult;
        // Byte 5 is the configuration value, which is matched instead of the index: with stored
        // values 2 and 1 and a current value of 1, index 1 is returned. The size check keeps a
        // short entry from being read past its end.
        for (size_t i = 0; i < configurations.size(); ++i)
            if (configurations[i].size() > 5 && configurations[i][5] == currentConfiguration)
                return libusb_get_config_descriptor(d, static_cast<uint8_t>(i), out);
        return LIBUSB_ERROR_NOT_FOUND;
    }
    void libusb_free_config_descriptor(libusb_config_descriptor* config) override
    {
        if (config == nullptr)
            return;
        // The nested arrays go first, since delete on the structure would not free them.
        ReleaseParsedConfiguration(*config);
        delete config;
        std::lock_guard<std::mutex> lock(mutex);
        --liveDescriptors;
    }
    int libusb_set_configuration(libusb_device_handle*, int value) override
    {
        setConfigurations.push_back(value);
        // From here on the active configuration is found by value. A value that no stored
        // configuration has is accepted too, and the next lookup then reports not found.
        activeResult = 0;
        currentConfiguration = value;
        return 0;
    }
    int libusb_get_configuration(libusb_device_handle*, int* value) override
    {
        *value = currentConfiguration;
        return 0;
    }
    int libusb_claim_interface(libusb_device_handle*, int number) override
    {
        claimed.push_back(number);
        if (claimResults.empty())
            return 0;
        // Results are used up in order: {LIBUSB_ERROR_BUSY, 0} refuses the first claim and accepts
        // the second, and later claims succeed because the queue is empty.
        const int result = claimResults.front();
        claimResults.pop_front();
        return result;
    }
    int libusb_release_interface(libusb_device_handle*, int number) override
    {
        released.push_back(number);
        return 0;
    }
    int libusb_detach_kernel_driver(libusb_device_handle*, int) override { return detachResult; }
    int libusb_get_device_speed(libusb_device*) override { return speed; }
    // As the real binding builds it.
    int get_string_descriptor(libusb_device_handle* h, uint8_t index, uint16_t language, unsigned char* data,
                              int length) override
    {
        // The descriptor type goes in the high byte of the value and the index in the low byte, so
        // string 2 is asked for as 0x0302. Going through the control transfer means string reads
        // show up in the log as well.
        return libusb_control_transfer(h, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, uint16_t(0x0300 | index), language, data,
                                       uint16_t(length), 1000);
    }
    int libusb_bulk_transfer(libusb_device_handle*, uint8_t endpoint, unsigned char*, int length, int* transferred,
                             uint32_t timeoutMs) override
    {
        // Logged before the reply is chosen, so a read that times out counts too. The data buffer
        // is never written; replies carry just a result and a byte count.
        bulks.push_back({endpoint, length, timeoutMs});
        *transferred = 0;
        if (bulkReplies.empty())
            return LIBUSB_ERROR_TIMEOUT;
        // The pair is copied, not bound by reference, so it stays valid after pop_front.
        const auto [result, bytes] = bulkReplies.front();
        bulkReplies.pop_front();
        *transferred = bytes;
        return result;
    }
    int libusb_control_transfer(libusb_device_handle*, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                                unsigned char* data, uint16_t length, uint32_t timeoutMs) override
    {
        ControlCall call;
        call.type = type;
        call.request = request;
        call.value = value;
        call.index = index;
        call.length = length;
        call.timeoutMs = timeoutMs;
        call.at = std::chrono::steady_clock::now();
        // Bit 7 of the request type is the direction; clear means the host is sending, so the
        // buffer already holds the data.
        if ((type & 0x80) == 0 && data != nullptr)
            call.data.assign(data, data + length);
        {
            // The lock ends with this block, before onControl runs, so the callback can call
            // Controls() or Requests() without deadlocking.
            std::lock_guard<std::mutex> lock(mutex);
            controls.push_back(call);
        }
        if (type == 0x80 && request == LIBUSB_REQUEST_GET_DESCRIPTOR && (value >> 8) == LIBUSB_DT_STRING)
        {
            const auto found = strings.find(static_cast<uint8_t>(value & 0xFF));
            if (found == strings.end())
                return LIBUSB_ERROR_PIPE;
            // Like a device, it returns at most what was asked for: a 14-byte string read with
            // length 255 gives 14, and with length 2 gives 2. An unknown index is answered with a
            // pipe error, as a stalled request would be.
            const size_t count = std::min<size_t>(found->second.size(), length);
            std::copy_n(found->second.begin(), count, data);
            return static_cast<int>(count);
        }
        return onControl ? onControl(call, data) : LIBUSB_ERROR_PIPE;
    }
};

// Installs a FakeLibusb for the test and removes it afterwards.
class LibusbFakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<FakeLibusb>();
        // Taken before the move, because afterwards the wrapper is the owner and owned is empty.
        fake = owned.get();
        LibusbWrapper::GetInstance()->SetLibusb(std::move(owned));
    }
    void TearDown() override { LibusbWrapper::GetInstance()->SetLibusb(nullptr); }

    FakeLibusb* fake = nullptr;
};

// Descriptor bytes.
inline Bytes InterfaceBytes(uint8_t number, uint8_t endpoints, uint8_t cls, uint8_t sub, uint8_t protocol = 0)
{
    return {9, 4, number, 0, endpoints, cls, sub, protocol, 0};
}

inline Bytes EndpointBytes(uint8_t address)
{
    return {7, 5, address, 2, 0x00, 0x02, 0};
}

inline Bytes DfuFunctionalBytes(uint16_t transferSize)
{
    return {9, 0x21, 0x0B, 0xE8, 0x03, uint8_t(transferSize & 0xFF), uint8_t(transferSize >> 8), 0x10, 0x01};
}

inline Bytes ConfigBytes(uint8_t value, std::initializer_list<Bytes> parts)
{
    Bytes out;
    uint8_t interfaces = 0;
    for (const Bytes& part : parts)
    {
        // Looks at the first descriptor of each part, so an interface with its endpoints joined
        // into one part counts once. Alternates other than 0 are not counted.
        if (part.size() > 1 && part[1] == 4 && part[3] == 0)
            ++interfaces;
        out.insert(out.end(), part.begin(), part.end());
    }
    const uint16_t total = static_cast<uint16_t>(9 + out.size());
    const Bytes header = {9, 2, uint8_t(total & 0xFF), uint8_t(total >> 8), interfaces, value, 0, 0x80, 50};
    out.insert(out.begin(), header.begin(), header.end());
    return out;
}

inline Bytes StringBytes(const std::u16string& text)
{
    // The length byte counts bytes, header included: six characters give 2 + 2 * 6 = 14. It limits
    // the text to 126 units. Units are written unchecked, so lone surrogates can be sent on
    // purpose.
    Bytes out = {uint8_t(2 + 2 * text.size()), 3};
    for (char16_t unit : text)
    {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

} // namespace Tarvel::USB::Testing
