// One drag event through the four-mixin set "magneticmodulationhighlightdiscretized" (modulation
// display, highlighted region, steps, magnet zones: each asked for the drag value in turn)
// versus the same drag of a slider without features. Goal: within 3x, and under 2 us an event.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "core/widgets/sliders/composed/SliderFeatureSets.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{

using BenchParameters::MemoryGenerator;

juce::MouseEvent At(juce::Component& c, float y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, y}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(0), {10.f, 100.f}, juce::Time(0), 1, true);
}

// One drag event per iteration, up and down over 200 pixels.
void DragEvents(benchmark::State& state, ISlider& slider)
{
    slider.setBounds(0, 0, 20, 200);
    slider.mouseDown(At(slider, 100.f));
    int i = 0;
    for (auto _ : state)
    {
        slider.mouseDrag(At(slider, static_cast<float>(i % 400 < 200 ? i % 200 : 200 - i % 200)));
        ++i;
    }
    slider.mouseUp(At(slider, 100.f));
}

// The drag-value question alone, every mixin asked in set order, over the whole travel.
void DragValues(benchmark::State& state, ISlider& slider)
{
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(slider.ComputeDragValue(static_cast<float>(i % 100) * 0.01f, 0.003f, 1));
        ++i;
    }
}

ISliderAttribute Attributes()
{
    ISliderAttribute a;
    a.mUnboundedDrag = false;
    return a;
}

// Runs a measure on the composed slider (parameters: main, modulation amount, region) or on
// the bare one over the same parameters.
template <bool Composed, void (*Measure)(benchmark::State&, ISlider&)>
void On(benchmark::State& state)
{
    MemoryGenerator generator;
    if constexpr (Composed)
    {
        ComposerOf<ISlider, MagneticModulationHighlightDiscretized> slider("set", Attributes(), &generator, {1, 2, 3});
        slider.mAmountIndex = 1;
        slider.mRegionIndex = 2;
        slider.mSteps = 8;
        slider.mZones = WithMagnetism::BuildMagnetZones({{0.5f, 0.1f, "", false}});
        Measure(state, slider);
    }
    else
    {
        SliderComposer<ISlider, NoFeature, WithNoFeature> slider("bare", Attributes(), &generator, {1, 2, 3});
        Measure(state, slider);
    }
}

BENCHMARK((On<true, DragEvents>))->Name("composed_4mixins/drag_event")->Unit(benchmark::kNanosecond);
BENCHMARK((On<false, DragEvents>))->Name("bare_slider/drag_event")->Unit(benchmark::kNanosecond);
BENCHMARK((On<true, DragValues>))->Name("composed_4mixins/drag_value")->Unit(benchmark::kNanosecond);
BENCHMARK((On<false, DragValues>))->Name("bare_slider/drag_value")->Unit(benchmark::kNanosecond);

} // namespace
int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "composed_4mixins/drag_event", "bare_slider/drag_event",
                              "drag event magneticmodulationhighlightdiscretized / bare slider", 3.0);
}
