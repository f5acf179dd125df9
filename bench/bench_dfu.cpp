// DFU download of a 1 MiB image through the libusb binding loaded with the simulated libusb,
// every control transfer delayed by 1 ms. The peer is the ideal transfer: blocks × control
// transfers per block (DNLOAD and GETSTATUS) × 1 ms; the ratio shows what the host adds.
// The simulated wire's own cost per delayed transfer (its timer overshoots 1 ms, more so on
// a loaded machine) is measured with bare transfers and given as a second ratio.
#include <benchmark/benchmark.h>

#include "DeviceRecord.h"
#include "libusb_wrapper/LibusbDfuInterface.h"
#include "libusb_wrapper/LibusbImpl.h"
#include "libusb_wrapper/LibusbWrapper.h"

#include <qcsim_usb_control.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Tarvel::USB;

namespace
{

constexpr uint32_t kImageSize = 1u << 20;
constexpr uint32_t kTransferSize = 1024;
constexpr uint32_t kLatencyMs = 1;
constexpr uint32_t kTransfersPerBlock = 2;

// The process id in the name keeps benchmarks running at the same time from sharing a file. The
// caller removes the file.
std::string WriteImage()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_dfu_" + std::to_string(::getpid()) + ".bin");
    std::string content(kImageSize, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all 1024-byte blocks equal. Adding the
    // block number makes neighbours differ: block 0 starts with 0, block 1 with 7168 + 1, which is
    // 1 in a byte.
    for (uint32_t i = 0; i < kImageSize; ++i)
        content[i] = static_cast<char>(i * 7 + (i >> 10));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

void DownloadOneMiB(benchmark::State& state)
{
    const std::string scenario = R"({"libusb": {"devices": [{"serial": "DFU001", "mode": "dfu", "transfer_size": )" +
                                 std::to_string(kTransferSize) + R"(, "flash_size": 2097152}]}})";
    if (qcsim_usb_reset(scenario.c_str()) != QCSIM_OK)
    {
        state.SkipWithError(qcsim_usb_last_error());
        return;
    }
    auto owned = std::make_unique<Libusb>(std::string(QC_LIBUSB_SIM));
    // Kept because ownership moves to the wrapper below. Calls through this pointer must come
    // before the wrapper is given nullptr at the end.
    Libusb* binding = owned.get();
    if (!binding->IsLoaded())
    {
        state.SkipWithError("simulated libusb not loaded");
        return;
    }
    LibusbWrapper::GetInstance()->SetLibusb(std::move(owned));
    binding->libusb_init(nullptr);
    libusb_device** list = nullptr;
    // The scenario describes one unit, so a count other than 1, including a negative error code,
    // ends the benchmark.
    if (binding->libusb_get_device_list(nullptr, &list) != 1)
    {
        state.SkipWithError("no simulated unit");
        return;
    }
    // Freeing the list with 1 drops the list's own reference to each device. The extra reference
    // taken first keeps this device alive until the unref after the runs.
    libusb_device* device = binding->libusb_ref_device(list[0]);
    binding->libusb_free_device_list(list, 1);

    const std::string path = WriteImage();
    DeviceRecord record;
    record.identifier.uid = "DFU001";
    double seconds = 0;
    int64_t runs = 0;
    double wirePerTransfer = 0;
    {
        // The interface lives in an inner scope so that it is destroyed before the device
        // reference is dropped and libusb is shut down.
        LibusbDfuInterface dfu(&record);
        InterfaceContext context;
        context.deviceReference = device;
        dfu.Open(context);
        // Set after Open, so the delay applies to the downloads and the bare transfers but not to
        // opening the unit.
        qcsim_usb_set_latency("DFU001", kLatencyMs);
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            if (dfu.Download(path, 0) != DeviceStatus::Success)
            {
                state.SkipWithError("download failed");
                break;
            }
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            // The benchmark is registered with manual time, so this value is what gets reported. A
            // failed download leaves the loop earlier and adds nothing to seconds or runs.
            state.SetIterationTime(elapsed.count());
            seconds += elapsed.count();
            ++runs;
        }

        // Bare status requests with the same delay: the floor the wire itself sets.
        constexpr int kBare = 500;
        auto* handle = reinterpret_cast<libusb_device_handle*>(record.handle.load());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBare; ++i)
        {
            unsigned char reply[6];
            // Request 3 with type 0xA1 is DFU's GETSTATUS, which answers with six bytes. It goes
            // straight through the binding, so its time holds the wire's delay without the work of
            // the DFU interface.
            binding->libusb_control_transfer(handle, 0xA1, 3, 0, 0, reply, 6, 1000);
        }
        const std::chrono::duration<double> bare = std::chrono::steady_clock::now() - start;
        wirePerTransfer = bare.count() / kBare;
    }
    binding->libusb_unref_device(device);
    binding->libusb_exit(nullptr);
    LibusbWrapper::GetInstance()->SetLibusb(nullptr);
    std::filesystem::remove(path);
    // Comes after the cleanup, so that is done even when no download succeeded, and before the
    // divisions by runs.
    if (runs == 0)
        return;

    // 1 MiB / 1024 gives 1024 blocks, so the ideal is 1024 * 2 * 1 ms = 2.048 s. A mean download
    // of 2.25 s gives a ratio of 1.099; if a bare transfer took 1.08 ms, the floor would be 2.212
    // s and the second ratio 1.017.
    const double blocks = kImageSize / kTransferSize;
    const double ideal = blocks * kTransfersPerBlock * kLatencyMs / 1000.0;
    const double ratio = seconds / runs / ideal;
    state.counters["ratio_to_ideal"] = ratio;
    state.counters["ideal_s"] = ideal;
    const double floor = blocks * kTransfersPerBlock * wirePerTransfer;
    state.counters["ratio_to_wire"] = seconds / runs / floor;
    std::printf("ratio dfu download of 1 MiB / ideal (%d blocks x %u transfers x %u ms): %.3f (goal: under 1.2)\n",
                static_cast<int>(blocks), kTransfersPerBlock, kLatencyMs, ratio);
    std::printf("ratio: dfu download of 1 MiB / bare delayed transfers (%.3f ms each) = %.3f\n",
                wirePerTransfer * 1000.0, seconds / runs / floor);
}

} // namespace

// The count is fixed at three because one download already takes about two seconds.
BENCHMARK(DownloadOneMiB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
