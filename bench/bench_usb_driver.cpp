// A vendor request through the USB driver against the same request straight to libusb, and
// the QL4's full state read (state record and meters), over a stand-in bus whose unit takes
// a fixed time per transfer: 0 (the driver's own cost alone) and 500 us (a round trip under
// an emulated kernel USB stack). The goal line divides by the direct call at 0 with a
// reference to the unit taken and dropped around it: the least a request through a handle
// needs when another thread may close that handle meanwhile (the unit must outlive the call).
// A 500 us wait per transfer would hide the driver's own cost in the wait, and so would a
// stand-in unit that read the clock at no transfer time. The plain direct call is printed
// beside it. On that stand-in (some 45 ns a call: its log, its lock, the reply's copy) the goal
// is 1.5: the driver's handle check, its argument checks and its status mapping take about
// 12 ns of their own, where 1.1 would leave them 4.5 ns; a control transfer on a real bus takes
// at least a 125 us microframe. Ratios are printed after the table; nothing fails.
#include "RatioReporter.h"

#include "DriverStatus.h"
#include "FakeUsb.h"
#include "UsbAudioDriver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{

using Tarvel::UsbDriver::UsbAudioDriver;

std::atomic<long> g_transferNs{0};

struct UsbDriverBench
{
    FakeUsb::Unit ql4 = FakeUsb::MakeUnit(0xAF70, "QL4X240117", 1);
    std::unique_ptr<UsbAudioDriver> driver;
    uint32_t handle = 0;
    libusb_device_handle* direct = nullptr; // the stand-in libusb's own handle on the unit

    UsbDriverBench()
    {
        ql4.handler = [](const FakeUsb::Setup& s, std::vector<uint8_t>& reply) {
            // At no transfer time the unit reads no clock: two clock reads would add to both
            // sides what neither the driver nor the library does.
            if (const long wait = g_transferNs.load(); wait > 0)
            {
                const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(wait);
                while (std::chrono::steady_clock::now() < until)
                {
                }
            }
            reply.assign(s.length, 0x11);
            return 0;
        };
        FakeUsb::TheBus().units = {&ql4};
        driver = std::make_unique<UsbAudioDriver>(FakeUsb::Calls(), Tarvel::UsbDriver::DefaultDriverOptions());
        driver->EnumerateDevices();
        driver->OpenDeviceByIndex(0, &handle);
        libusb_context* context = nullptr;
        libusb_device** list = nullptr;
        FakeUsb::Calls().init(&context);
        if (FakeUsb::Calls().getDeviceList(context, &list) > 0)
            FakeUsb::Calls().open(list[0], &direct);
        FakeUsb::Calls().freeDeviceList(list, 1);
    }
};

UsbDriverBench& Bench()
{
    static UsbDriverBench bench;
    return bench;
}

void ClearLog()
{
    auto& bus = FakeUsb::TheBus();
    std::lock_guard<std::mutex> lock(bus.lock);
    bus.log.clear();
}

void Direct(benchmark::State& state)
{
    g_transferNs = state.range(0);
    UsbDriverBench& bench = Bench();
    libusb_device_handle* usb = bench.direct;
    uint8_t data[190];
    long i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FakeUsb::Calls().controlTransfer(usb, 0xC0, 0xB2, 0, 0, data, 190, 500));
        if (++i % 4096 == 0)
            ClearLog();
    }
}

void DirectPinned(benchmark::State& state)
{
    g_transferNs = state.range(0);
    UsbDriverBench& bench = Bench();
    libusb_device_handle* usb = bench.direct;
    const auto unit = std::make_shared<FakeUsb::Unit*>(&bench.ql4);
    uint8_t data[190];
    long i = 0;
    for (auto _ : state)
    {
        std::shared_ptr<FakeUsb::Unit*> pin = unit;
        benchmark::DoNotOptimize(pin);
        benchmark::DoNotOptimize(FakeUsb::Calls().controlTransfer(usb, 0xC0, 0xB2, 0, 0, data, 190, 500));
        if (++i % 4096 == 0)
            ClearLog();
    }
}

void ThroughDriver(benchmark::State& state)
{
    g_transferNs = state.range(0);
    UsbDriverBench& bench = Bench();
    uint8_t data[190];
    uint32_t n = 0;
    long i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            bench.driver->ClassVendorRequest(true, bench.handle, 0, 0, 0xB2, 0, 0, 190, data, &n, 500));
        if (++i % 4096 == 0)
            ClearLog();
    }
}

void Ql4FullState(benchmark::State& state)
{
    g_transferNs = state.range(0);
    UsbDriverBench& bench = Bench();
    uint8_t record[190];
    uint8_t meters[64];
    uint32_t n = 0;
    long i = 0;
    for (auto _ : state)
    {
        bench.driver->ClassVendorRequest(true, bench.handle, 0, 0, 0xB2, 0, 0, 190, record, &n, 500);
        bench.driver->ClassVendorRequest(true, bench.handle, 0, 0, 0xC2, 0, 0, 64, meters, &n, 500);
        benchmark::DoNotOptimize(n);
        if (++i % 4096 == 0)
            ClearLog();
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (long ns : {0L, 500000L})
    {
        benchmark::RegisterBenchmark("libusb/vendor_request", Direct)->Arg(ns);
        benchmark::RegisterBenchmark("libusb/pinned_vendor_request", DirectPinned)->Arg(ns);
        benchmark::RegisterBenchmark("driver/vendor_request", ThroughDriver)->Arg(ns);
        benchmark::RegisterBenchmark("driver/ql4_full_state", Ql4FullState)->Arg(ns);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Goal: within 1.5 of the pinned direct call, on the stand-in bus that takes no time of its own.
    if (const auto ratio = reporter.Ratio("driver/vendor_request/0", "libusb/pinned_vendor_request/0"))
        std::printf("ratio vendor request driver / pinned libusb call, no transfer time: %.2f (goal: at most 1.5)\n",
                    *ratio);
    if (const auto ratio = reporter.Ratio("driver/vendor_request/0", "libusb/vendor_request/0"))
        std::printf("vendor request driver / plain libusb call, no transfer time: %.2f\n", *ratio);
    const auto driver = reporter.RealTime("driver/vendor_request/0");
    const auto direct = reporter.RealTime("libusb/vendor_request/0");
    if (driver && direct)
        std::printf("driver's own cost per vendor request: %.1f ns (the direct call: %.1f ns)\n", *driver - *direct,
                    *direct);
    // For scale only: at an emulated round trip the wait is nearly all of it.
    if (const auto ratio = reporter.Ratio("driver/vendor_request/500000", "libusb/vendor_request/500000"))
        std::printf("vendor request driver / libusb at 500000 ns per transfer: %.3f\n", *ratio);
    return 0;
}
