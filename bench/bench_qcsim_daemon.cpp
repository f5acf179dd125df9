// A read of the QL4's 190-byte state record through the simulator daemon, as a program with
// QC_SIM_DAEMON set makes it: the forwarding client, the socket, the daemon's connection
// thread and the virtual driver. The floor is a bare SOCK_SEQPACKET echo of a message as
// large as the daemon's answer. Reports p50 and p99 of both and their ratios, and the same
// read on the driver in-process (what the daemon serves from).
//
// The change-to-host latency of a QL4 through the daemon is ql4_latency run with a daemon:
//   simulator/tests/through-daemon.sh build/bin/qcsim build/bench/ql4_latency
#include "RemoteDriver.h"
#include "SeqpacketEcho.h"
#include "Server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace
{

constexpr int ReadsPerIteration = 5000;
constexpr uint32_t StateBytes = 190;

void BM_Ql4StateReadThroughDaemon(benchmark::State& state)
{
    const std::string folder = MakeBenchFolder(state, "qcsim_daemon");
    if (folder.empty())
        return;
    qcsim::VirtualDriver driver;
    qcsim::daemon::Server server(driver, qcsim::DefaultScenario(), ::geteuid());
    const std::string path = folder + "/Tarvel/qcsim";
    std::string error;
    if (!server.Listen(path, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    std::thread serving([&] { server.Run(stop); });

    qcsim::daemon::RemoteDriver client(path);
    uint32_t handle = 0;
    client.EnumerateDevices();
    if (client.OpenDeviceByIndex(0, &handle) != TSTATUS_SUCCESS)
        state.SkipWithError("the QL4 did not open");

    std::vector<uint8_t> record(StateBytes);
    const std::string echoFrame(StateBytes + 40, 'x'); // the daemon's answer: header and fields
    const std::string echoPath = folder + "/echo";
    // A daemon that has run for a while keeps a full request log: measured in that state, not
    // while the log grows.
    for (size_t i = 0; i < qcsim::VirtualDriver::kLogCapacity; ++i)
        driver.GetDeviceCount();
    std::vector<double> daemonSamples, echoSamples, driverSamples;
    uint32_t inProcess = 0; // the same read on the driver itself, for what the daemon adds
    driver.OpenDeviceByIndex(0, &inProcess);
    {
        EchoServer echo(echoPath);
        const int echoFd = Connect(echoPath);
        std::vector<char> buffer(64 * 1024);
        for (auto _ : state)
        {
            for (int i = 0; i < ReadsPerIteration && handle != 0; ++i)
            {
                const auto start = std::chrono::steady_clock::now();
                uint32_t transferred = 0;
                const uint32_t status = client.AudioControlRequest(true, handle, 0, 0xB2, 0, 0, record.data(),
                                                                   StateBytes, &transferred, 1000);
                const double viaDaemon =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                const double viaEcho = RoundTrip(echoFd, echoFrame, buffer);
                const auto direct = std::chrono::steady_clock::now();
                driver.AudioControlRequest(true, inProcess, 0, 0xB2, 0, 0, record.data(), StateBytes, &transferred,
                                           1000);
                driverSamples.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - direct).count());
                if (status != TSTATUS_SUCCESS || transferred != StateBytes || viaEcho < 0)
                {
                    state.SkipWithError("read failed");
                    break;
                }
                daemonSamples.push_back(viaDaemon);
                echoSamples.push_back(viaEcho);
            }
        }
        ::close(echoFd);
    }
    ReportAgainstEcho(state, daemonSamples, echoSamples);
    state.counters["driver_p50_us"] = Percentile(driverSamples, 0.50);
    state.counters["driver_p99_us"] = Percentile(driverSamples, 0.99);
    std::printf("the driver itself, in-process: p50 %.1f us, p99 %.1f us\n", Percentile(driverSamples, 0.50),
                Percentile(driverSamples, 0.99));

    const uint64_t one = 1;
    if (::write(stop, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
        std::perror("eventfd");
    serving.join();
    ::close(stop);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(BM_Ql4StateReadThroughDaemon)->Iterations(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
