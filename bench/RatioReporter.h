// Console reporter that also keeps each run's time, for the ratio lines a benchmark prints
// after its table.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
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

    // Time per iteration of every run that completed, by its full name.
    std::map<std::string, double> times;
};

// The process's peak resident memory, printed after the ratios.
inline void PrintPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}
