// What rebuilding the MIDI assignment list costs for 100 and for 2080 bindings (a row: the
// channel selector, the CC editor and two range sliders over the cells), against the floor of
// building as many plain juce::Label rows (four labels a row, placed and shown). The goal is
// under 16 ms for 100 bindings. The rebuild is the list's answer to a configuration notice whose
// bindings stayed (a configuration stored or selected again): rows whose binding is found again
// keep their widgets. "moved" is the same notice after every binding moved to another slot,
// where every row is made anew; it is printed beside, without a goal.
#include <memory>
#include <vector>

#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/midi/MidiAssignmentResultList.h"

using namespace Tarvel::JuceTarvelLib;

namespace
{

ResultListStyle Style()
{
    ResultListStyle style;
    style.fontName = "Inter-Regular.ttf";
    style.fontSize = 12.0f;
    style.rowHeight = 20.0f;
    return style;
}

void ListRebuild(benchmark::State& state, bool moveBindings)
{
    const auto count = static_cast<int>(state.range(0));
    BasicMidiAssignmentManager manager;
    MidiAssignmentConfig config;
    config.SetName("Bench");
    manager.StoreMidiConfig({"Bench", false}, config, false);
    manager.SetCurrentMidiConfigName({"Bench", false});
    MidiAssignmentConfig& current = manager.GetCurrentMidiConfig(false);
    for (int i = 0; i < count; ++i)
        current.AssignCC(static_cast<uint32_t>(i % 130), static_cast<uint32_t>(i / 130), i + 1, false, false);
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    MidiAssignmentListAttributes attributes;
    attributes.sliderMargin = 2;
    MidiAssignmentResultList list("list", Style(), nullptr, &manager, &manager, &generator, attributes);
    list.setBounds(0, 0, 600, 400);
    list.UpdateAfterChildrenLoading();
    // The same bindings one controller further on (wrapping inside their channel): switching
    // between the two moves every binding (the copy of a configuration is a small part).
    MidiAssignmentConfig configs[2] = {current, config};
    for (int i = 0; i < count; ++i)
        configs[1].AssignCC(static_cast<uint32_t>((i % 130 + 1) % 130), static_cast<uint32_t>(i / 130), i + 1, false,
                            false);
    size_t shown = 0;
    for (auto _ : state)
    {
        if (moveBindings)
        {
            shown = 1 - shown;
            current = configs[shown];
        }
        list.OnMidiConfigChanged();
        benchmark::DoNotOptimize(list.GetRowCount());
    }
}

void LabelRows(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    juce::Component parent;
    parent.setBounds(0, 0, 600, 400);
    std::vector<std::unique_ptr<juce::Label>> labels;
    for (auto _ : state)
    {
        labels.clear();
        labels.reserve(static_cast<size_t>(4 * count));
        for (int row = 0; row < count; ++row)
            for (int column = 0; column < 4; ++column)
            {
                auto label = std::make_unique<juce::Label>("cell", juce::String(row));
                label->setBounds(column * 150, row * 20, 150, 20);
                parent.addAndMakeVisible(*label);
                labels.push_back(std::move(label));
            }
        benchmark::DoNotOptimize(labels.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const int count : {100, 2080})
    {
        benchmark::RegisterBenchmark("midi_list/rebuild", ListRebuild, false)
            ->Arg(count)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("midi_list/moved", ListRebuild, true)->Arg(count)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("floor/label_rows", LabelRows)->Arg(count)->Unit(benchmark::kMillisecond);
    }
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        for (const char* count : {"100", "2080"})
            if (const auto ratio =
                    reporter.Ratio(std::string("midi_list/rebuild/") + count, std::string("floor/label_rows/") + count))
                std::printf("ratio midi list rebuild / plain label rows, %s bindings: %.2f\n", count, *ratio);
        const auto found = reporter.times.find("midi_list/rebuild/100");
        if (found != reporter.times.end())
            std::printf("rebuild of 100 bindings: %.2f ms (goal: under 16 ms)\n", found->second);
        if (const auto moved = reporter.times.find("midi_list/moved/100"); moved != reporter.times.end())
            std::printf("rebuild of 100 bindings that all moved: %.2f ms\n", moved->second);
        PrintPeakMemory();
    });
}
