// Saving the current preset through the preset manager (capture of the live values through the
// parameter wrapper, the archive written atomically and read back to check it) for a two-slot
// multi of 3,000 parameters, against the floor: the least a save is, done with plain calls. The
// floor takes the 3,000 live values into a preset by name (a save has to capture them: the file
// holds the values as they are at the save), makes that preset's archive (the file's format) and
// writes it atomically (a save must not leave half a file). Writing bytes made once before the
// loop, as the floor did before, left capture and serialisation out of the floor though no save
// can skip them.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "platform/AtomicFile.h"
#include "core/presets/data/PresetArchive.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IPresetParamWrapper.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr uint32_t ParameterCount = 3000;

class Wrapper : public IPresetParamWrapper
{
public:
    explicit Wrapper(IPresetManager* manager)
        : IPresetParamWrapper(manager)
    {
        for (uint32_t id = 0; id < ParameterCount; ++id)
        {
            names.push_back("_Slot" + std::to_string(1 + id % 2) + "_Parameter" + std::to_string(id));
            live.push_back(static_cast<float>(id % 997) / 997.0f);
        }
    }
    void ApplyParameter(PresetData&, uint32_t, unsigned) override {}
    void CaptureParameter(PresetData& preset, uint32_t id, int) override { preset.mParameters[names[id]] = live[id]; }
    std::string GetParameterLabel(uint32_t id) override { return names[id]; }
    std::string GetParameterPresetName(uint32_t id) override { return names[id]; }
    uint32_t GetParameterPart(uint32_t id) override { return 1 + id % 2; }
    std::vector<uint32_t> GetParameterIds(uint32_t, int) override
    {
        std::vector<uint32_t> ids(ParameterCount);
        for (uint32_t id = 0; id < ParameterCount; ++id)
            ids[id] = id;
        return ids;
    }
    std::vector<std::string> names;
    std::vector<float> live;
};

class Manager : public IPresetManager
{
public:
    Manager() { SetPresetParamWrapper(std::make_unique<Wrapper>(this)); }
};

PresetData TwoSlotMulti()
{
    PresetData preset;
    preset.mId = PresetDataId("Bank", "Two Slots", "Pads", "Bench");
    preset.mId.mInstrumentIdx = 60;
    preset.mId.mMode = eMode_Multi;
    for (const char* name : {"First", "Second"})
    {
        PresetDataId child("Bank", name, "Pads", "Bench");
        child.mInstrumentIdx = 3;
        preset.mChildren.push_back(child);
    }
    preset.mChildrenOfParts.resize(2);
    return preset;
}

struct Fixture
{
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("bench-presetsave-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        manager.SetUserPresetsBase(folder);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    Manager manager;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void SaveThroughManager(benchmark::State& state)
{
    const PresetData preset = TwoSlotMulti();
    for (auto _ : state)
        if (!Data().manager.SaveCurrentPreset(preset, 0, false))
            state.SkipWithError("save failed");
}

void CaptureWriteAtomically(benchmark::State& state)
{
    const Wrapper& wrapper = *static_cast<Wrapper*>(Data().manager.GetPresetParamWrapper());
    const PresetData multi = TwoSlotMulti();
    const std::string path = (Data().folder / "floor").string();
    for (auto _ : state)
    {
        PresetData preset;
        preset.mId = multi.mId;
        preset.mChildren = multi.mChildren;
        preset.mChildrenOfParts = multi.mChildrenOfParts;
        for (uint32_t id = 0; id < ParameterCount; ++id)
            preset.mParameters[wrapper.names[id]] = wrapper.live[id];
        if (!Tarvel::Platform::WriteFileAtomically(path, WritePresetArchive(preset)))
            state.SkipWithError("write failed");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("presets/save_current_preset_3000", SaveThroughManager)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/capture_archive_write", CaptureWriteAtomically)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.Ratio("presets/save_current_preset_3000", "floor/capture_archive_write"))
        std::printf("ratio SaveCurrentPreset / capture, archive and atomic write: %.2f (goal: at most 3.0)\n", *ratio);
    PrintPeakMemory();
    return 0;
}
