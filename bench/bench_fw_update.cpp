// Flashing a 4 MiB image through the driver path of the simulated driver, with realistic
// call latency, against the ideal: the unit's own time line for the same transfer
// (initialising, entering DFU mode, writing the bytes), without the updater's polling.
#include "FwUpdate/Progression.h"
#include "FwUpdate/TarvelUpdater.h"
#include "ZipFile.h"
#include "platform/DriverRegistry.h"
#include "platform/SleepInhibitor.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{

// Builds a firmware package in a temporary folder, points the driver lookup at the simulator
// library, and times whole firmware updates against a computed ideal. The timing constants go both
// into the simulator's scenario and into the ideal, so the two can't drift apart. Each pass resets
// the simulator and makes a new updater; only the update call itself is on the clock.
constexpr uint32_t kInitMs = 100;
constexpr uint32_t kEnterMs = 200;
constexpr uint32_t kBytesPerMs = 2048;
constexpr size_t kImageSize = 4u << 20;

class NoInhibitor : public Tarvel::Platform::SleepInhibitor
{
public:
    NoInhibitor()
        : SleepInhibitor("/nonexistent")
    {
    }
    // Reports success without doing anything, so the run doesn't depend on the host's sleep
    // control.
    bool KeepAwake() override { return true; }
    void Release() override {}
};

std::string MakePackage(const std::filesystem::path& folder)
{
    std::string image(kImageSize, '\x5A');
    // Replaces four characters with four, so the image keeps its exact size, on which the ideal
    // time depends.
    image.replace(0, 4, "QCFW");
    image[4] = 0x00;
    image[5] = 0x03;
    Tarvel::zip::ZipFile zip;
    std::istringstream info(R"({"version_number": "3.0.0", "productid": "0xAF70",
        "images": [{"image_num": 1, "file_name": "app.bin", "kind": "FW"}]})");
    std::istringstream content(image);
    zip.AddFile("info.json", info);
    zip.AddFile("app.bin", content);
    const std::string path = (folder / "package.zip").string();
    zip.WriteToFile(path);
    return path;
}

void BM_FlashFourMiBThroughTheDriver(benchmark::State& state)
{
    // The process id in the name keeps runs at the same time from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qc_bench_fw_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string package = MakePackage(folder);
    ::setenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable, QC_TUSBAUDIO_SIM, 1);
    const std::string scenario = R"({"latency": "realistic", "dfu": {"init_ms": )" + std::to_string(kInitMs) +
                                 R"(, "enter_ms": )" + std::to_string(kEnterMs) + R"(, "bytes_per_ms": )" +
                                 std::to_string(kBytesPerMs) + R"(, "leave_ms": 50},
        "devices": [{"model": "QL4", "serial": "QL4X240117", "revision": "0x0200"}]})";

    // 100 + 200 + 4194304/2048 = 2348 ms. The scenario's 50 ms for leaving is not counted here, so
    // waiting for it raises the ratio.
    const double idealMs = kInitMs + kEnterMs + static_cast<double>(kImageSize) / kBytesPerMs;
    for (auto _ : state)
    {
        // Gives each pass the same starting state, whatever the flash before it left behind.
        if (qcsim_reset(scenario.c_str()) != QCSIM_OK)
        {
            state.SkipWithError(qcsim_last_error());
            // Leaves the loop rather than the function, so the environment variable and the folder
            // are still cleaned up below.
            break;
        }
        // Declared before the updater that gets its address, so it is destroyed after it.
        Tarvel::FwUpdate::Progression progression;
        Tarvel::FwUpdate::TarvelUpdater updater;
        updater.driverClassId = "{8C5B4A1E-5E53-4B6C-9F2A-1D5A0000AF70}";
        updater.SetProgression(&progression);
        updater.SetSleepInhibitor(std::make_unique<NoInhibitor>());
        Tarvel::USB::UniqueDeviceIdentifier device;
        device.vid = 0x1D5A;
        device.pid = 0xAF70;

        const auto start = std::chrono::steady_clock::now();
        const auto result = updater.UpdateFirmware(device, package, nullptr);
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!result.success)
        {
            state.SkipWithError(result.message.c_str());
            break;
        }
        // Manual times are in seconds: 2348 ms is passed as 2.348.
        state.SetIterationTime(elapsedMs / 1000.0);
        // The counters are overwritten on each pass, so the table shows those of the last one.
        state.counters["elapsed_ms"] = elapsedMs;
        state.counters["ideal_ms"] = idealMs;
        state.counters["ratio_to_ideal"] = elapsedMs / idealMs;
    }
    ::unsetenv(Tarvel::Platform::kDriverLibraryEnvironmentVariable);
    std::filesystem::remove_all(folder);
}

} // namespace

// Without manual time the library would ignore the reported times and also count the reset and
// setup. Two fixed passes keep the run short, as each takes seconds.
BENCHMARK(BM_FlashFourMiBThroughTheDriver)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
