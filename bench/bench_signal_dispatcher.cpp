// A signal dispatcher in mode "SignalAllInt" fanning one value out to 64 slots, against one
// boost.signals2 signal connected straight to the same 64 slots. Prints the ratio after the
// table; never fails.

#include "core/actions/dispatch/SignalDispatcher.h"
#include "language/signals/Signals.h"

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include <cstdio>
#include <memory>
#include <vector>

#include "RatioReporter.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{

// Both benchmarks build their sinks from this count, so their fan-out is always equal.
constexpr int kTargets = 64;

// The slot's lambda captures this, so a Sink must stay at one address for as long as it can be
// called.
class Sink : public Slots
{
public:
    Sink()
    {
        RegisterSlot<void(int)>("Add", std::function<void(int)>([this](int value) { total += value; }));
    }
    int64_t total = 0;
};

// Registers the signal by address, so a Source must not move either. The member is already
// constructed when the constructor's body runs.
class Source : public Signals
{
public:
    Source() { RegisterSignal("Int", &signal); }
    boost::signals2::signal<void(int)> signal;
};

// Held by pointer so that growing the vector never moves a Sink.
std::vector<std::unique_ptr<Sink>> MakeSinks()
{
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i < kTargets; ++i)
        sinks.push_back(std::make_unique<Sink>());
    return sinks;
}

void DispatcherSignalAllInt(benchmark::State& state)
{
    const auto sinks = MakeSinks();
    SignalDispatcher dispatcher("bench", "SignalAllInt", 0, {});
    for (const auto& sink : sinks)
        dispatcher.GetTargets().emplace_back(sink.get(), "sink", "Add");
    // Called once all 64 targets are in the list.
    dispatcher.GenerateSlots();
    SignalSlotEntry entry;
    dispatcher.GetSlot("SignalAllInt", entry);
    // The cast needs exactly this function type and throws boost::bad_any_cast on another.
    // Fetching the slot once keeps the lookup out of the timing.
    const auto slot = boost::any_cast<std::function<void(int)>>(entry.value);
    int value = 0;
    // Every sink adds each value, so after three calls a total is 1 + 2 + 3 = 6.
    for (auto _ : state)
        slot(++value);
    benchmark::DoNotOptimize(sinks.front()->total);
}

void DirectSignal(benchmark::State& state)
{
    const auto sinks = MakeSinks();
    Source source;
    // Connections are made before the loop; only emission is timed.
    for (const auto& sink : sinks)
        SignalConnector(&source, sink.get()).ConnectSignalToSlot("Int", "Add");
    int value = 0;
    for (auto _ : state)
        source.signal(++value);
    benchmark::DoNotOptimize(sinks.front()->total);
}

BENCHMARK(DispatcherSignalAllInt);
BENCHMARK(DirectSignal);

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags out of argv, so whatever remains is reported as unrecognized
    // and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 0;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs both times, so nothing is printed when a filter left one benchmark out.
    if (const auto ratio = reporter.Ratio("DispatcherSignalAllInt", "DirectSignal"))
        std::printf("\nratio SignalAllInt dispatcher / one signal, %d slots: %.2f (goal: at most 1.3)\n", kTargets,
                    *ratio);
    return 0;
}
