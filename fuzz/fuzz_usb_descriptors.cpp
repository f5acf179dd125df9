// A unit's configuration descriptor and its replies, as the USB driver for real units reads
// them: the first two bytes give the configuration's length, the configuration follows, and
// the rest answers the driver's requests in turn (a length byte, then that many bytes).
#include "AudioDescriptors.h"
#include "FakeUsb.h"
#include "UsbAudioDriver.h"

#include "driver/TUsbAudioApi.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The bytes are used twice: whole, as descriptors handed straight to the parser, and then split
// into a configuration and replies for a fake unit that a real driver opens. Results of the
// driver's calls are not checked, as a refusal is a valid outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::UsbDriver;
    (void)ParseAudioDescriptors(data, size);
    if (size < 2)
        return 0;
    // The length is little-endian and cut to what is present: 0x20 0x01 asks for 288 bytes, but an
    // input of 10 yields 8. Uncut, the copy below would read past the input.
    const size_t configSize = std::min<size_t>(size - 2, static_cast<size_t>(data[0] | (data[1] << 8)));
    FakeUsb::Unit unit = FakeUsb::MakeUnit(0xAF70, "QL4X240117", 1);
    unit.config.assign(data + 2, data + 2 + configSize);
    unit.interruptResult = LIBUSB_ERROR_IO; // no reader thread: the notices are polled
    size_t at = 2 + configSize;
    unit.handler = [&](const FakeUsb::Setup& setup, std::vector<uint8_t>& reply) {
        if (at >= size)
            return static_cast<int>(LIBUSB_ERROR_PIPE);
        // Since at < size here, the subtraction cannot wrap. A length byte of 5 with 3 bytes left
        // gives a reply of 3, and a zero gives an empty reply that still succeeds.
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        reply.assign(data + at + 1, data + at + 1 + n);
        at += 1 + n;
        (void)setup;
        return 0;
    };
    {
        auto& bus = FakeUsb::TheBus();
        std::lock_guard<std::mutex> lock(bus.lock);
        bus.units = {&unit};
        bus.log.clear();
        bus.nextResults.clear();
    }
    {
        // This block ends the driver while the unit, and the locals its handler captures by
        // reference, still exist.
        DriverOptions options = DefaultDriverOptions();
        options.asoundRoot = "/nonexistent";
        options.procRoot = "/nonexistent";
        options.markFolder.clear();
        options.pollIntervalMs = 0;
        UsbAudioDriver driver(FakeUsb::Calls(), options);
        uint32_t handle = 0;
        if (driver.EnumerateDevices() == 0 && driver.OpenDeviceByIndex(0, &handle) == 0)
        {
            TUsbAudioDeviceProperties properties;
            driver.GetDeviceProperties(handle, &properties);
            TUsbAudioClockSource clocks[8];
            uint32_t count = 0;
            driver.GetClockSources(handle, 8, clocks, &count);
            driver.GetCurrentClockSource(handle, clocks);
            uint32_t rates[32];
            driver.GetSampleRates(handle, 32, rates, &count);
            TUsbAudioStreamFormat format;
            driver.GetCurrentStreamFormat(handle, 0, &format);
            driver.GetCurrentStreamFormat(handle, 1, &format);
            char16_t text[128];
            driver.GetStringDescriptor(handle, 2, 0x0409, text, 128);
            for (int i = 0; i < 3; ++i)
            {
                uint32_t kind = 0;
                uint8_t bytes[8];
                driver.ReadNotification(handle, &kind, bytes, sizeof(bytes), &count);
            }
            driver.CloseDevice(handle);
        }
    }
    auto& bus = FakeUsb::TheBus();
    std::lock_guard<std::mutex> lock(bus.lock);
    // The bus holds the address of a local unit, so it must be dropped before returning.
    bus.units.clear();
    bus.log.clear();
    return 0;
}
