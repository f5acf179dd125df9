// A line-tool gesture across 64 step sliders of the step sequencer (press on the first step,
// one drag event onto the last, release: every step written once through its slider, with its
// change gesture opened and closed) against setting the same 64 slider values directly with a
// gesture around each. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/bars/StepSequencer.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr int kSteps = 64;

class Step : public ISlider
{
public:
    using ISlider::ISlider;
};

// Each benchmark builds its own Row, so neither starts from values the other has written. The
// generator is declared before the sequencer because members are destroyed in reverse order: the
// sequencer and its sliders were given the generator's address, so it has to outlive them.
struct Row
{
    BenchParameters::MemoryGenerator generator;
    std::unique_ptr<StepSequencer> sequencer;
    // Plain pointers for reaching the sliders by index; Row never deletes through them.
    std::vector<Step*> steps;

    Row()
    {
        StepSequencerSettings settings;
        settings.maxStep = kSteps;
        settings.minStep = 1;
        settings.autoLayout = true;
        settings.stepMargin = 0.f;
        std::vector<int32_t> ids;
        // With 64 steps this gives the ids 1 to 130. The sliders below take 1000 to 1063 from the
        // same generator, and the two ranges stay apart up to 498 steps.
        for (int32_t id = 1; id <= 2 * kSteps + 2; ++id)
            ids.push_back(id);
        sequencer = std::make_unique<StepSequencer>("seq", settings, &generator, ids);
        sequencer->setBounds(0, 0, kSteps * 10, 100);
        for (int i = 0; i < kSteps; ++i)
        {
            auto* step = new Step("step" + std::to_string(i), ISliderAttribute{}, &generator, {1000 + i});
            // Step i covers x from 10 * i to 10 * i + 9, so the 64 sliders fill the sequencer's
            // 640 pixels without a gap.
            step->setBounds(i * 10, 0, 10, 100);
            sequencer->AddSmartChild(step);
            sequencer->addAndMakeVisible(step);
            steps.push_back(step);
        }
        sequencer->UpdateAfterChildrenLoading();
        sequencer->SelectTool(static_cast<int>(StepTool::Line));
    }
};

void LineDragAcrossSteps(benchmark::State& state)
{
    Row row;
    Step& first = *row.steps.front();
    const juce::Point<float> down(5.f, 80.f);
    // Positions are relative to the first slider, which sits at (0, 0) in the sequencer, so they
    // equal sequencer coordinates: x = 64 * 10 - 5 = 635 falls in the last step, which covers 630
    // to 639. Every event carries the same press position.
    const auto event = [&](juce::Point<float> at) {
        return MakeSyntheticMouseEvent(at, &first, down, juce::ModifierKeys::leftButtonModifier);
    };
    bool up = false;
    for (auto _ : state)
    {
        // Alternate the slope so that every write changes the value.
        const float y = up ? 10.f : 90.f;
        up = !up;
        // JUCE keeps sending a drag to the component that was pressed, so the first slider is
        // passed throughout, even with the pointer over the last one.
        row.sequencer->onSmartComponentMouseDown(&first, event(down));
        row.sequencer->onSmartComponentMouseDrag(&first, event({static_cast<float>(kSteps * 10 - 5), y}));
        row.sequencer->onSmartComponentMouseUp(&first, event({static_cast<float>(kSteps * 10 - 5), y}));
    }
}

void SetStepsDirectly(benchmark::State& state)
{
    Row row;
    bool up = false;
    for (auto _ : state)
    {
        const float end = up ? 0.9f : 0.1f;
        up = !up;
        for (int i = 0; i < kSteps; ++i)
        {
            Step& step = *row.steps[static_cast<size_t>(i)];
            IParameterController& controller = step.GetParameterController(step.GetActiveParamId());
            controller.BeginGesture();
            // The drag's straight line worked out by hand: 0.2 at i = 0 and end at i = 63. Counted
            // from the bottom of the 100-pixel row, 0.2, 0.9 and 0.1 are the heights of the drag's
            // points at y = 80, 10 and 90.
            step.SetNormalizedValue(0.2f + (end - 0.2f) * static_cast<float>(i) / (kSteps - 1));
            controller.EndGesture();
        }
    }
}

} // namespace

BENCHMARK(LineDragAcrossSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetStepsDirectly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // BENCHMARK registers a function under its own name, so renaming either one means changing its
    // string here too.
    return JuceBenchMain::Run(argc, argv, "LineDragAcrossSteps", "SetStepsDirectly",
                              "line-tool drag across 64 steps / 64 direct slider writes", 1.5, [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
