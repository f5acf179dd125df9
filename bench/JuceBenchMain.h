// The entry point of benchmarks that draw with JUCE: runs them over an initialised JUCE and
// prints the ratio of one run to its floor.
#pragma once

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "RatioReporter.h"

namespace JuceBenchMain
{

inline juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

// Runs the benchmarks over an initialised JUCE, then hands their times to report while JUCE is
// still up (for ratio lines and for services that hold JUCE objects).
inline int RunWith(int argc, char** argv, const std::function<void(const RatioReporter&)>& report)
{
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (report)
        report(reporter);
    return 0;
}

// Prints "ratio <what>: <ours / floor> (goal: at most <goal>)". beforeShutdown runs while JUCE
// is still up, for services that hold JUCE objects.
inline int Run(int argc, char** argv, const char* ours, const char* floor, const char* what, double goal,
               const std::function<void()>& beforeShutdown = {})
{
    return RunWith(argc, argv, [&](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio(ours, floor))
            std::printf("ratio %s: %.2f (goal: at most %.1f)\n", what, *ratio, goal);
        if (beforeShutdown)
            beforeShutdown();
    });
}

} // namespace JuceBenchMain
