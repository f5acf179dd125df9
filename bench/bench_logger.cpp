// Cost of a disabled log check, and lines per second into a log file, against spdlog.
// Prints ratio lines after the table; never fails.

#include "CLog.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr int64_t kFileLines = 200000;
const char kMessage[] = "Device 0x1234 state block read, 64 bytes, status 0";

fs::path& BenchFolder()
{
    static fs::path folder;
    return folder;
}

void EmptyLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        bool value = false;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(EmptyLoop)->Unit(benchmark::kNanosecond);

// What every call site pays while the logger is unconfigured.
void CLogDisabledCheck(benchmark::State& state)
{
    CLog::DestroyInstance();
    for (auto _ : state)
    {
        bool enabled = CLog::GetInstance()->IsEnabled("usb", CLog::Debug);
        benchmark::DoNotOptimize(enabled);
    }
    CLog::DestroyInstance();
}
BENCHMARK(CLogDisabledCheck)->Unit(benchmark::kNanosecond);

void CLogFileLines(benchmark::State& state)
{
    // Standard output is taken over by the log file while the loop runs; the logger's
    // own redirect message goes nowhere, and the report's stream is given back after.
    std::ostringstream sink;
    std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());
    CLog::DestroyInstance();
    CLog::GetInstance()->RedirectStdout((BenchFolder() / "clog.log").string(), false, 0);
    for (auto _ : state)
        CLog::Log("usb", CLog::Error, kMessage);
    CLog::DestroyInstance();
    std::cout.rdbuf(previous);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CLogFileLines)->Unit(benchmark::kNanosecond)->Iterations(kFileLines);

void SpdlogFileLines(benchmark::State& state)
{
    auto logger = spdlog::basic_logger_mt("bench", (BenchFolder() / "spdlog.log").string(), true);
    // The same columns as the logger's text lines, flushed after every line as it does.
    logger->set_pattern("| %-9o | T%-5t | %-11n | %-7l | %v");
    logger->flush_on(spdlog::level::trace);
    for (auto _ : state)
        logger->error(kMessage);
    spdlog::drop("bench");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpdlogFileLines)->Unit(benchmark::kNanosecond)->Iterations(kFileLines);

// Keeps the time per iteration (ns) of each benchmark for the ratio lines.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 0;

    std::string pattern = (fs::temp_directory_path() / "bench_logger-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 0;
    }
    BenchFolder() = pattern;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& ns = reporter.nanoseconds;
    const auto has = [&ns](const char* name) { return ns.count(name) != 0 && ns.at(name) > 0; };
    std::printf("\n");
    if (has("CLogDisabledCheck"))
        std::printf("disabled IsEnabled check: %.3f ns/check\n", ns.at("CLogDisabledCheck"));
    if (has("CLogDisabledCheck") && has("EmptyLoop"))
        std::printf("ratio disabled check / empty loop: %.2f\n", ns.at("CLogDisabledCheck") / ns.at("EmptyLoop"));
    if (has("CLogFileLines") && has("SpdlogFileLines"))
    {
        const double clog = 1e9 / ns.at("CLogFileLines");
        const double spd = 1e9 / ns.at("SpdlogFileLines");
        std::printf("file lines per second: CLog %.0f, spdlog %.0f\n", clog, spd);
        std::printf("ratio CLog / spdlog lines per second: %.2f\n", clog / spd);
    }

    std::error_code ignored;
    fs::remove_all(BenchFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
