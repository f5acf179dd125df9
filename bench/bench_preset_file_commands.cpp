// A preset file of 500 parameters written and read back by the synchronous preset commands,
// against the device-preset menu's manager on the same registry (its job pauses set to 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "FakePresetHost.h"
#include "RatioReporter.h"
#include "TestSupport.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "Controller/Presets/PresetFileCommands.h"

namespace
{

using namespace Tarvel::Baltaro;

// Times an export followed by an import of the same file, once through the free command functions
// and once through the manager object. Each benchmark function builds its own host and temporary
// folder before its timed loop, so the two sides share no state but start from identical
// parameters. The export must come first, since the import reads the file it wrote.
constexpr int kParams = 500;

struct Setup
{
    Setup()
    {
        host.AddBaseParams();
        for (int i = 0; i < kParams; ++i)
        {
            // Ids run from 100 to 599. Every tenth parameter is text, which gives 50 texts and 450
            // numbers; the numbers are i / 500, so i = 250 holds 0.5.
            const uint32_t id = 100 + static_cast<uint32_t>(i);
            const uint32_t flags = ParamFlags::SavedInPreset | ParamFlags::Exportable;
            if (i % 10 == 0)
                host.AddText(id, "Name_" + std::to_string(i), "Preset " + std::to_string(i), flags);
            else
                host.AddNumber(id, "Level_" + std::to_string(i), static_cast<float>(i) / kParams, flags);
        }
    }
    PresetTest::FakePresetHost host;
    ControllerTest::TempFolder folder;
};

void Commands(benchmark::State& state)
{
    Setup setup;
    const std::string path = setup.folder / "commands.preset";
    for (auto _ : state)
        setup.host.OnMessageThread([&] {
            // Both commands run inside one OnMessageThread call, so its cost counts once per
            // iteration.
            ExportPresetFile(setup.host, path);
            ImportPresetFile(setup.host, path);
        });
}

void Manager(benchmark::State& state)
{
    Setup setup;
    // Declared after setup, so it is destroyed before the host it points to.
    BaltaroPresetFileManager manager(&setup.host, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    const std::string path = setup.folder / "manager.preset";
    for (auto _ : state)
    {
        manager.Export(path);
        manager.Import(path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("preset_commands/export_import_500", Commands)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peer/manager_export_import_500", Manager)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratio > 1: the commands take longer than the manager (goal: within 1.2).
    if (const auto ratio = reporter.Ratio("preset_commands/export_import_500", "peer/manager_export_import_500"))
        std::printf("ratio preset commands / preset file manager (export + import, 500 parameters): %6.2f\n", *ratio);
    benchmark::Shutdown();
    return 0;
}
