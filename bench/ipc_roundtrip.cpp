// Round trip of a request to the message server on the local socket: the agent client's
// switch command for the device that is already current, answered at once (the cheapest
// full request: framing, JSON in and out, handler). The floor is a bare SOCK_SEQPACKET
// echo of the same bytes on the same kind of socket. Reports p50 and p99 of both and
// their ratios.
#include "Controller/IPC/IpcRequestHandler.h"
#include "Controller/IPC/NamedPipeServer.h"
#include "Controller/IPC/RuntimeSocket.h"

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

class CurrentUnit : public Baltaro::IDeviceSwitchTarget
{
public:
    explicit CurrentUnit(USB::UniqueDeviceIdentifier unit)
        : m_unit(std::move(unit))
    {
    }
    USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const override { return m_unit; }
    std::future<bool> RequestDeviceSwitch(const USB::UniqueDeviceIdentifier&) override
    {
        std::promise<bool> done;
        done.set_value(false);
        return done.get_future();
    }

private:
    USB::UniqueDeviceIdentifier m_unit;
};

int Connect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request and its answer; the time in microseconds, negative on failure.
double RoundTrip(int fd, const std::string& frame, std::vector<char>& buffer)
{
    const auto start = std::chrono::steady_clock::now();
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return -1;
    if (::recv(fd, buffer.data(), buffer.size(), 0) <= 0)
        return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    return samples[index];
}

// The floor: accepts one connection and sends every message straight back.
class EchoServer
{
public:
    explicit EchoServer(const std::string& path)
        : m_path(path)
    {
        m_listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ::unlink(path.c_str());
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 4) != 0)
            return;
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            std::vector<char> buffer(64 * 1024);
            ssize_t count = 0;
            while (fd >= 0 && (count = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0)
                ::send(fd, buffer.data(), static_cast<size_t>(count), MSG_NOSIGNAL);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~EchoServer()
    {
        if (m_thread.joinable())
            m_thread.join(); // ends when the client closes
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }

private:
    std::string m_path;
    int m_listener = -1;
    std::thread m_thread;
};

void BM_StatusRequestRoundTrip(benchmark::State& state)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folderPattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ipc_roundtrip_XXXXXX";
    if (::mkdtemp(folderPattern.data()) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = folderPattern;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    USB::UniqueDeviceIdentifier unit;
    unit.vid = 0x1234;
    unit.pid = 0x21;
    unit.uid = "A";
    unit.locationId = "1";
    CurrentUnit target(unit);
    Baltaro::IpcRequestHandler handler(target);
    IPC::NamedPipeServer server("BenchServer");
    std::string path;
    if (!server.Start(handler.MakeRequestHandler()) || !IPC::GetSocketPath("BenchServer", path))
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

    const double p50 = Percentile(serverSamples, 0.50);
    const double p99 = Percentile(serverSamples, 0.99);
    const double floor50 = Percentile(echoSamples, 0.50);
    const double floor99 = Percentile(echoSamples, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["echo_p50_us"] = floor50;
    state.counters["echo_p99_us"] = floor99;
    state.counters["ratio_p50"] = floor50 > 0 ? p50 / floor50 : 0;
    state.counters["ratio_p99"] = floor99 > 0 ? p99 / floor99 : 0;
    std::printf("ratio against a bare SOCK_SEQPACKET echo: p50 %.1fx (%.1f us vs %.1f us), p99 %.1fx (%.1f us vs "
                "%.1f us)\n",
                floor50 > 0 ? p50 / floor50 : 0, p50, floor50, floor99 > 0 ? p99 / floor99 : 0, p99, floor99);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(BM_StatusRequestRoundTrip)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
