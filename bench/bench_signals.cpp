// Emitting through an adapter connection ("Slot($1)") against the same slot connected
// straight to the boost.signals2 signal. Prints ratio lines after the table; never fails.

#include "language/signals/Signals.h"

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// Signals of three signatures.
class Source : public Signals
{
public:
    Source()
    {
        RegisterSignal("Int", &intSignal);
        RegisterSignal("StringInt", &stringIntSignal);
        RegisterSignal("Void", &voidSignal);
    }

    boost::signals2::signal<void(int)> intSignal;
    boost::signals2::signal<void(const std::string&, int)> stringIntSignal;
    boost::signals2::signal<void()> voidSignal;
};

// Slots that add what they receive.
class Sink : public Slots
{
public:
    Sink()
    {
        RegisterSlot<void(int)>("Add", [this](int value) { total += value; });
        RegisterSlot<void(int, float)>("AddPair", [this](int value, float scale) { total += int(value * scale); });
    }

    int64_t total = 0;
};

// One emitting benchmark: signature 0 is void(int), 1 void(string, int), 2 void(). With a
// slot text the sink is reached through the connector, else straight through boost.signals2.
struct Case
{
    const char* name;
    int signature;
    const char* slot;
};

// In the order they run.
constexpr Case kCases[] = {
    {"DirectInt", 0, nullptr},
    {"AdapterInt", 0, "Add($1)"},
    // The connector's direct path, for comparison: the slot's std::function inside the signal.
    {"ConnectorInt", 0, "Add"},
    {"DirectStringInt", 1, nullptr},
    {"AdapterStringInt", 1, "Add($2)"},
    {"DirectVoid", 2, nullptr},
    {"AdapterVoid", 2, "AddPair(3, 0.5)"},
};

void Emit(benchmark::State& state, const Case& which)
{
    Source source;
    Sink sink;
    static const char* const kSignals[] = {"Int", "StringInt", "Void"};
    if (which.slot != nullptr)
        SignalConnector(&source, &sink).ConnectSignalToSlot(kSignals[which.signature], which.slot);
    else if (which.signature == 0)
        source.intSignal.connect([&sink](int value) { sink.total += value; });
    else if (which.signature == 1)
        source.stringIntSignal.connect([&sink](const std::string&, int value) { sink.total += value; });
    else
        source.voidSignal.connect([&sink]() { sink.total += int(3 * 0.5f); });

    const std::string text = "label";
    int value = 0;
    for (auto _ : state)
    {
        ++value;
        if (which.signature == 0)
            source.intSignal(value);
        else if (which.signature == 1)
            source.stringIntSignal(text, value);
        else
            source.voidSignal();
    }
    benchmark::DoNotOptimize(sink.total);
}

// Keeps the time per iteration (ns) of each benchmark for the ratio lines.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of repetitions when there are some, else the single run.
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && medians.count(run.run_name.function_name) == 0))
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (median)
                medians.insert(run.run_name.function_name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;
    std::set<std::string> medians;
};
} // namespace

int main(int argc, char** argv)
{
    for (const Case& which : kCases)
        benchmark::RegisterBenchmark(which.name, Emit, which);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 0;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& ns = reporter.nanoseconds;
    const auto ratio = [&ns](const char* label, const char* measured, const char* peer) {
        if (ns.count(measured) != 0 && ns.count(peer) != 0 && ns.at(peer) > 0)
            std::printf("ratio %s: %.2f (%.1f ns / %.1f ns)\n", label, ns.at(measured) / ns.at(peer), ns.at(measured),
                        ns.at(peer));
    };
    std::printf("\n");
    ratio("adapter / direct boost.signals2, void(int) -> Add($1)", "AdapterInt", "DirectInt");
    ratio("adapter / direct boost.signals2, void(string, int) -> Add($2)", "AdapterStringInt", "DirectStringInt");
    ratio("adapter / direct boost.signals2, void() -> AddPair(3, 0.5)", "AdapterVoid", "DirectVoid");
    ratio("connector direct path / direct boost.signals2, void(int) -> Add", "ConnectorInt", "DirectInt");
    benchmark::Shutdown();
    return 0;
}
