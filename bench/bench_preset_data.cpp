// The preset browser upgrades each preset it loads and the file writer compares what it reads
// back: Upgrade plus the comparison of a two-slot multi with 3,000 parameters, against copying
// the same preset (the floor: every upgrade starts from a fresh copy).

#include "RatioReporter.h"

#include "core/presets/data/PresetData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

using namespace Tarvel::JuceTarvelLib;

const PresetData& Multi()
{
    static const PresetData preset = [] {
        PresetData made;
        made.mId = PresetDataId("Pack", "Two Parts", "Keys", "Bench");
        made.mId.mInstrumentIdx = 60;
        made.mId.mMode = eMode_Multi;
        made.mId.mInstrumentVersion = "5.4.2";
        made.mId.mInstrumentPart1 = 28;
        made.mId.mInstrumentPart2 = 12;
        made.mChildren.resize(2);
        made.mChildrenOfParts.resize(2);
        made.mChildren[0].mInstrumentIdx = 28;
        made.mChildren[0].mInstrumentVersion = "1.4.0";
        made.mChildren[1].mInstrumentIdx = 12;
        made.mChildren[1].mInstrumentVersion = "2.0.0";
        for (int i = 0; i < 1500; ++i)
        {
            made.mParameters["_Slot1_Param " + std::to_string(i)] = static_cast<float>(i % 100) / 100.0f;
            made.mParameters["_Slot2_Param " + std::to_string(i)] = static_cast<float>(i % 50) / 50.0f;
        }
        for (int i = 0; i < 20; ++i)
            made.mStringParameters["_Slot1___Mapped__" + std::to_string(i)] = std::string(4, '\xFF');
        // Upgraded once, so that the measured upgrade finds what a loaded preset holds.
        made.Upgrade();
        return made;
    }();
    return preset;
}

void UpgradeAndCompare(benchmark::State& state)
{
    const PresetData& reference = Multi();
    for (auto _ : state)
    {
        PresetData preset = reference;
        preset.Upgrade();
        const bool same = preset == reference;
        benchmark::DoNotOptimize(same);
    }
}

void Floor(benchmark::State& state)
{
    const PresetData& reference = Multi();
    for (auto _ : state)
    {
        PresetData preset = reference;
        benchmark::DoNotOptimize(preset.mParameters.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("preset/copy_upgrade_compare_3000", UpgradeAndCompare)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/copy_3000", Floor)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Ratio > 1: the upgrade and comparison add to the copy they start from (goal: within 3).
    if (const auto ratio = reporter.Ratio("preset/copy_upgrade_compare_3000", "floor/copy_3000"))
    {
        std::printf("ratio copy+upgrade+compare / copy floor: %6.2f\n", *ratio);
        // The upgrade and the comparison alone, against the copy.
        std::printf("ratio upgrade+compare / copy floor: %6.2f\n", *ratio - 1.0);
    }
    return 0;
}
