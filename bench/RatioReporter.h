// Console reporter that also keeps each run's time, for the ratio lines a benchmark prints
// after its table: the wall-clock time, and the CPU time of every repetition.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
            {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuTimes[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    // ours / floor; none when either did not run or the floor took no time.
    std::optional<double> Ratio(const std::string& ours, const std::string& floor) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(floor);
        if (a == times.end() || b == times.end() || b->second <= 0)
            return std::nullopt;
        return a->second / b->second;
    }

    // The same on CPU times, the median of each one's repetitions: on a loaded machine the
    // wall clock also counts the time other processes ran, the CPU time only the work.
    std::optional<double> CpuRatio(const std::string& ours, const std::string& floor) const
    {
        const auto a = CpuTime(ours);
        const auto b = CpuTime(floor);
        if (!a || !b || *b <= 0)
            return std::nullopt;
        return *a / *b;
    }

    // The median CPU time per iteration of a benchmark's repetitions; none when it did not run.
    std::optional<double> CpuTime(const std::string& name) const
    {
        const auto found = cpuTimes.find(name);
        if (found == cpuTimes.end() || found->second.empty())
            return std::nullopt;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

    // Time per iteration of every run that completed, by its full name (the last repetition's).
    std::map<std::string, double> times;
    // CPU time per iteration of every repetition that completed, by full name.
    std::map<std::string, std::vector<double>> cpuTimes;
};

// The process's peak resident memory, printed after the ratios.
inline void PrintPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}
