// Stored zip archives in memory: writing (AddFile + Write) and reading a 64 MiB archive,
// each against the physical floor of the same bytes (one memcpy plus zlib's crc32), and our
// CRC-32 against zlib's. Counters: "GBps" for ours, "floor_GBps" for the peer, and
// "time_ratio" = our time / the peer's time (1 is on par, above 1 slower).
#include "Crc32.h"
#include "ZipFile.h"

#include <benchmark/benchmark.h>
#include <boost/crc.hpp>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <istream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr size_t FileCount = 64;
constexpr size_t FileSize = 1024 * 1024; // 64 files of 1 MiB: 64 MiB in all
constexpr size_t TotalSize = FileCount * FileSize;

// Reads an existing buffer in place, with seeking.
class MemoryIn : public std::streambuf
{
public:
    MemoryIn(const char* data, size_t size)
    {
        char* begin = const_cast<char*>(data);
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? gptr() - eback()
                                                          : egptr() - eback();
        return seekpos(pos_type(base + off), std::ios_base::in);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override
    {
        const off_type at = off_type(pos);
        if (at < 0 || at > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos;
    }
};

// Writes into a preallocated buffer, with seeking.
class MemoryOut : public std::streambuf
{
public:
    explicit MemoryOut(std::vector<char>& buffer) { setp(buffer.data(), buffer.data() + buffer.size()); }
    size_t Size() const { return static_cast<size_t>(m_high > pptr() - pbase() ? m_high : pptr() - pbase()); }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? pptr() - pbase() : Size();
        return seekpos(pos_type(base + off), std::ios_base::out);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override
    {
        const off_type at = off_type(pos);
        if (at < 0 || at > epptr() - pbase())
            return pos_type(off_type(-1));
        m_high = static_cast<off_type>(Size());
        setp(pbase(), epptr());
        pbump(static_cast<int>(at));
        return pos;
    }

private:
    off_type m_high = 0;
};

const std::vector<std::string>& Files()
{
    static const std::vector<std::string> files = [] {
        std::mt19937_64 generator(42);
        std::vector<std::string> result(FileCount, std::string(FileSize, '\0'));
        for (std::string& file : result)
        {
            for (size_t i = 0; i < file.size(); i += 8)
            {
                const uint64_t value = generator();
                std::memcpy(file.data() + i, &value, 8);
            }
        }
        return result;
    }();
    return files;
}

const std::string& Content()
{
    static const std::string all = [] {
        std::string result;
        for (const std::string& file : Files())
            result += file;
        return result;
    }();
    return all;
}

std::string FileName(size_t i)
{
    return "presets/file-" + std::to_string(i) + ".bin";
}

void BuildZip(Tarvel::zip::ZipFile& zip)
{
    const auto& files = Files();
    for (size_t i = 0; i < files.size(); ++i)
    {
        MemoryIn buffer(files[i].data(), files[i].size());
        std::istream in(&buffer);
        zip.AddFile(FileName(i), in);
    }
}

// One memcpy plus zlib's crc32 over the same 64 MiB: what any stored archive costs at least.
double FloorSeconds(std::vector<char>& destination)
{
    const std::string& source = Content();
    const auto start = Clock::now();
    std::memcpy(destination.data(), source.data(), source.size());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(destination.data()), static_cast<uInt>(source.size()));
    benchmark::DoNotOptimize(crc);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void SetCounters(benchmark::State& state, double ours, double peer, size_t bytes)
{
    const double rounds = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["GBps"] = bytes * rounds / ours / 1e9;
    state.counters["floor_GBps"] = bytes * rounds / peer / 1e9;
    state.counters["time_ratio"] = ours / peer;
}

void BM_ZipWrite(benchmark::State& state)
{
    Content(); // made once, outside the timing
    std::vector<char> output(TotalSize + FileCount * 200 + 1024);
    std::vector<char> floorBuffer(TotalSize);
    double ours = 0;
    double peer = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            Tarvel::zip::ZipFile zip;
            BuildZip(zip);
            MemoryOut buffer(output);
            std::ostream out(&buffer);
            zip.Write(out);
            benchmark::DoNotOptimize(buffer.Size());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ours += seconds;
        peer += FloorSeconds(floorBuffer);
        state.SetIterationTime(seconds);
    }
    SetCounters(state, ours, peer, TotalSize);
}
BENCHMARK(BM_ZipWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZipRead(benchmark::State& state)
{
    std::vector<char> archive(TotalSize + FileCount * 200 + 1024);
    size_t archiveSize = 0;
    {
        Tarvel::zip::ZipFile zip;
        BuildZip(zip);
        MemoryOut buffer(archive);
        std::ostream out(&buffer);
        zip.Write(out);
        archiveSize = buffer.Size();
    }
    std::vector<char> floorBuffer(TotalSize);
    double ours = 0;
    double peer = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            MemoryIn buffer(archive.data(), archiveSize);
            std::istream in(&buffer);
            Tarvel::zip::ZipFile zip;
            zip.Read(in);
            if (zip.datas.size() != FileCount)
                state.SkipWithError("the archive did not read back");
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ours += seconds;
        peer += FloorSeconds(floorBuffer);
        state.SetIterationTime(seconds);
    }
    SetCounters(state, ours, peer, TotalSize);
}
BENCHMARK(BM_ZipRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// CRC-32 alone; the peer is zlib's crc32.
template <typename Ours>
void CrcAgainstZlib(benchmark::State& state, Ours ours)
{
    const std::string& data = Content();
    const size_t size = static_cast<size_t>(state.range(0));
    double oursSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        uint32_t crc = ours(data.data(), size);
        benchmark::DoNotOptimize(crc);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        oursSeconds += seconds;

        start = Clock::now();
        uLong reference = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(size));
        benchmark::DoNotOptimize(reference);
        peerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (crc != reference)
            state.SkipWithError("CRC differs from zlib's");
        state.SetIterationTime(seconds);
    }
    SetCounters(state, oursSeconds, peerSeconds, size);
    state.counters["peer_GBps"] = state.counters["floor_GBps"];
    state.counters.erase("floor_GBps");
}

void BM_Crc32(benchmark::State& state)
{
    CrcAgainstZlib(state, [](const char* p, size_t n) { return Tarvel::zip::Crc32(p, n); });
}
BENCHMARK(BM_Crc32)->UseManualTime()->Arg(4096)->Arg(TotalSize);

// boost's byte-wise CRC, the usual library choice, for comparison.
void BM_Crc32Boost(benchmark::State& state)
{
    CrcAgainstZlib(state, [](const char* p, size_t n) {
        boost::crc_32_type crc;
        crc.process_bytes(p, n);
        return static_cast<uint32_t>(crc.checksum());
    });
}
BENCHMARK(BM_Crc32Boost)->UseManualTime()->Arg(4096)->Arg(8 * 1024 * 1024);

} // namespace

BENCHMARK_MAIN();
