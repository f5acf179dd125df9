// Round trip of a request to the message server on the local socket: the agent client's
// switch command for the device that is already current, answered at once (the cheapest
// full request: framing, JSON in and out, handler). The floor is a bare SOCK_SEQPACKET
// echo of the same bytes on the same kind of socket. Reports p50 and p99 of both and
// their ratios.
#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/IPC/NamedPipeServer.h"
#include "Controller/IPC/RuntimeSocket.h"

#include "SeqpacketEcho.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Tarvel;

namespace
{

constexpr int RoundTripsPerIteration = 2000;

class CurrentUnit : public Baltaro::IUnitCommandSwitches, public Baltaro::IUnitsStillRead
{
public:
    std::future<bool> Request(const USB::UniqueDeviceIdentifier&, std::chrono::steady_clock::time_point,
                              std::function<void(bool)> answered) override
    {
        std::promise<bool> done;
        done.set_value(false);
        if (answered)
            answered(false);
        return done.get_future();
    }
    bool MayStillBeRead(const USB::UniqueDeviceIdentifier&) const override { return false; }
};

void BM_StatusRequestRoundTrip(benchmark::State& state)
{
    const std::string folder = MakeBenchFolder(state, "ipc_roundtrip");
    if (folder.empty())
        return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    USB::UniqueDeviceIdentifier unit;
    unit.vid = 0x1234;
    unit.pid = 0x21;
    unit.uid = "A";
    unit.locationId = "1";
    CurrentUnit target;
    Baltaro::IpcRequestHandler handler(target, target);
    IPC::NamedPipeServer server("BenchServer");
    std::string path;
    if (!server.Start(handler.MakeRequestHandler(server)) || !IPC::GetSocketPath("BenchServer", path))
    {
        state.SkipWithError("server did not start");
        return;
    }
    const std::string frame = "source:ZorpAgentClient\nreply:1\nmessage:"
                              R"({"type":"switch_device","timestamp":"1700000000","payload":{"device":")" +
                              unit.ToString() + "\"}}";

    const std::string echoPath = folder + "/echo";
    EchoServer echo(echoPath);
    const int serverFd = Connect(path);
    const int echoFd = Connect(echoPath);
    if (serverFd < 0 || echoFd < 0)
    {
        state.SkipWithError("cannot connect");
        return;
    }

    std::vector<char> buffer(64 * 1024);
    std::vector<double> serverSamples;
    std::vector<double> echoSamples;
    for (auto _ : state)
    {
        for (int i = 0; i < RoundTripsPerIteration; ++i)
        {
            const double viaServer = RoundTrip(serverFd, frame, buffer);
            const double viaEcho = RoundTrip(echoFd, frame, buffer);
            if (viaServer < 0 || viaEcho < 0)
            {
                state.SkipWithError("round trip failed");
                break;
            }
            serverSamples.push_back(viaServer);
            echoSamples.push_back(viaEcho);
        }
    }
    ::close(serverFd);
    ::close(echoFd);
    server.Stop();

    ReportAgainstEcho(state, serverSamples, echoSamples);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(BM_StatusRequestRoundTrip)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
