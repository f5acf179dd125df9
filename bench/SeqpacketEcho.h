// The floor of the socket benchmarks: a bare SOCK_SEQPACKET echo, and the p50 and p99
// report of a path against it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// A fresh folder under $TMPDIR (else /tmp) named after the benchmark; empty, with the
// benchmark skipped, when none can be made.
std::string MakeBenchFolder(benchmark::State& state, const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "_XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return {};
    }
    return folder;
}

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
    const size_t index =
        std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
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

// Sets the p50 and p99 counters of both and prints their ratios.
void ReportAgainstEcho(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& echo)
{
    const double p50 = Percentile(ours, 0.50);
    const double p99 = Percentile(ours, 0.99);
    const double floor50 = Percentile(echo, 0.50);
    const double floor99 = Percentile(echo, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["echo_p50_us"] = floor50;
    state.counters["echo_p99_us"] = floor99;
    state.counters["ratio_p50"] = floor50 > 0 ? p50 / floor50 : 0;
    state.counters["ratio_p99"] = floor99 > 0 ? p99 / floor99 : 0;
    std::printf("ratio against a bare SOCK_SEQPACKET echo: p50 %.1fx (%.1f us vs %.1f us), p99 %.1fx (%.1f us vs "
                "%.1f us)\n",
                floor50 > 0 ? p50 / floor50 : 0, p50, floor50, floor99 > 0 ? p99 / floor99 : 0, p99, floor99);
}

} // namespace
