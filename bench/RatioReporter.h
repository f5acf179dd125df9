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
                realTimes[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                cpuTimes[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    // ours / floor on the wall clock, the median of each one's repetitions (a single run is its
    // own median); none when either did not run or the floor took no time.
    std::optional<double> Ratio(const std::string& ours, const std::string& floor) const
    {
        const auto a = Median(realTimes, ours);
        const auto b = Median(realTimes, floor);
        if (!a || !b || *b <= 0)
            return std::nullopt;
        return *a / *b;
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
    std::optional<double> CpuTime(const std::string& name) const { return Median(cpuTimes, name); }

    // The median wall-clock time per iteration of a benchmark's repetitions.
    std::optional<double> RealTime(const std::string& name) const { return Median(realTimes, name); }

    // Time per iteration of every run that completed, by its full name (the last repetition's).
    std::map<std::string, double> times;
    // CPU and wall-clock time per iteration of every repetition that completed, by full name.
    std::map<std::string, std::vector<double>> cpuTimes;
    std::map<std::string, std::vector<double>> realTimes;

private:
    static std::optional<double> Median(const std::map<std::string, std::vector<double>>& all, const std::string& name)
    {
        const auto found = all.find(name);
        if (found == all.end() || found->second.empty())
            return std::nullopt;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
};

// The process's peak resident memory, printed after the ratios.
inline void PrintPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}
