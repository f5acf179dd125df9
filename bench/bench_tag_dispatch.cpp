// Dispatching widget tags through the key table against looking the same texts up in a hash map
// of strings. Goal: the key table no slower (ratio <= 1.0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builder/WidgetTagTable.h"
#include "RatioReporter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr size_t kTags = 1'000'000;

// Draws the tags once, with a fixed seed, and hands both benchmarks the same sequence, so they
// look up the same texts in the same order.
const std::vector<std::string>& DrawnTags()
{
    static const std::vector<std::string> tags = [] {
        const auto rows = WidgetTagRows();
        std::mt19937 random(7);
        // The upper bound is inclusive, hence the - 1. The table must have at least one row: with
        // none, the bound would wrap round to the largest size_t.
        std::uniform_int_distribution<size_t> pick(0, rows.size() - 1);
        std::vector<std::string> drawn;
        drawn.reserve(kTags);
        for (size_t i = 0; i < kTags; ++i)
            drawn.emplace_back(rows[pick(random)].tag);
        return drawn;
    }();
    return tags;
}

void KeyTable(benchmark::State& state)
{
    const auto& tags = DrawnTags();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        // Adding up the creators' addresses uses each result without building a widget, so only
        // the look-up is timed. The result is dereferenced unchecked because every tag was drawn
        // from the table itself.
        for (const std::string& tag : tags)
            sum += reinterpret_cast<uintptr_t>(&GetWidgetCreator(*FindWidgetTag(tag)));
        benchmark::DoNotOptimize(sum);
    }
}

// The map is filled before the loop, so only the finds are timed. They need no check against
// end(), since the map's keys and the drawn tags come from the same rows.
void StringMap(benchmark::State& state)
{
    std::unordered_map<std::string, WidgetCreator> map;
    for (const WidgetTagRow& row : WidgetTagRows())
        map.emplace(std::string(row.tag), GetWidgetCreator(row));
    const auto& tags = DrawnTags();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const std::string& tag : tags)
            sum += reinterpret_cast<uintptr_t>(&map.find(tag)->second);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(KeyTable)->Unit(benchmark::kMillisecond);
BENCHMARK(StringMap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first name is the numerator, so a value below 1 means the key table is faster.
    if (const auto ratio = reporter.Ratio("KeyTable", "StringMap"))
        std::printf("ratio key table / unordered_map<string>, 1,000,000 widget tags: %.2f (goal: at most 1.0)\n",
                    *ratio);
    benchmark::Shutdown();
    return 0;
}
