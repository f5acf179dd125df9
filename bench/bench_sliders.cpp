// Sliders against JUCE's own: 10,000 drag events through a bar slider bound to a parameter
// controller versus a linear-bar juce::Slider handling the same events, and one paint of a
// vector knob versus a rotary juce::Slider drawn by LookAndFeel_V4 (goal: within 2x each), and a
// 100 x 100 knob with centre, outline, indicator and modulation span versus the same rotary
// slider (goal: within 4x and under 300 us).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "MemoryParameters.h"
#include "RatioReporter.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"
#include "core/widgets/sliders/views/SoftBar.h"
#include "core/widgets/sliders/views/SoftKnob.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kEvents = 10000;

using BenchParameters::MemoryGenerator;

juce::MouseEvent At(juce::Component& c, float y, float downY)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, y}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(0), {10.f, downY}, juce::Time(0), 1, true);
}

// Up and down over 200 pixels, the same for both sliders.
template <class Slider>
void Drag(Slider& slider)
{
    slider.mouseDown(At(slider, 100.f, 100.f));
    for (int i = 0; i < kEvents; ++i)
        slider.mouseDrag(At(slider, static_cast<float>(i % 400 < 200 ? i % 200 : 200 - i % 200), 100.f));
    slider.mouseUp(At(slider, 100.f, 100.f));
}

void SoftBarDrag(benchmark::State& state)
{
    MemoryGenerator generator;
    ISliderAttribute attributes;
    attributes.mUnboundedDrag = false;
    SliderComposer<SoftBar, NoFeature, WithNoFeature> bar("bar", attributes, &generator, {1});
    bar.setBounds(0, 0, 20, 200);
    for (auto _ : state)
        Drag(bar);
}

void JuceSliderDrag(benchmark::State& state)
{
    juce::Slider slider(juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    slider.setRange(0.0, 1.0);
    slider.setBounds(0, 0, 20, 200);
    for (auto _ : state)
        Drag(slider);
}

void SoftKnobPaint(benchmark::State& state)
{
    MemoryGenerator generator;
    SliderComposer<SoftKnob, NoFeature, WithNoFeature> knob("knob", ISliderAttribute{}, &generator, {1});
    knob.setBounds(0, 0, 64, 64);
    knob.GetForeground().SetColour(juce::Colours::orange);
    knob.GetBackground().SetColour(juce::Colours::darkgrey);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        knob.PaintDrawables(g);
    }
}

struct ModulationSet
{
    static constexpr std::string_view Name = "modulation";
};

// A knob whose centre has a disc, an outline and an indicator, showing a modulation amount.
void FullKnobPaint(benchmark::State& state)
{
    MemoryGenerator generator;
    SliderComposer<SoftKnob, ModulationSet, WithModulationDisplay> knob("knob", ISliderAttribute{}, &generator, {1, 2});
    knob.setBounds(0, 0, 100, 100);
    knob.GetForeground().SetColour(juce::Colours::orange);
    knob.GetBackground().SetColour(juce::Colours::darkgrey);
    knob.mCenterColour = knob.mCenterHoverColour = juce::Colour(0xFF404040u);
    knob.mCenterValueColour = knob.mCenterValueMinColour = knob.mCenterValueMaxColour = juce::Colours::white;
    knob.mCenterSize = knob.mHoverCenterSize = 0.5f;
    knob.mCenterOutline.thickness = 0.1f;
    knob.mAmountIndex = 1;
    knob.SetModulationActive(true);
    knob.GetParameterController(2).SetNormalizedValue(0.8f, false);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        knob.PaintDrawables(g);
    }
}

void JuceRotaryPaint100(benchmark::State& state)
{
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&lookAndFeel);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5);
    slider.setBounds(0, 0, 100, 100);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        lookAndFeel.drawRotarySlider(g, 0, 0, 100, 100, 0.5f, slider.getRotaryParameters().startAngleRadians,
                                     slider.getRotaryParameters().endAngleRadians, slider);
    }
    slider.setLookAndFeel(nullptr);
}

void JuceRotaryPaint(benchmark::State& state)
{
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&lookAndFeel);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5);
    slider.setBounds(0, 0, 64, 64);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        slider.paint(g);
    }
    slider.setLookAndFeel(nullptr);
}

juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark("softbar/drag", SoftBarDrag)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("juce_slider/drag", JuceSliderDrag)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("softknob/paint", SoftKnobPaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("juce_rotary/paint", JuceRotaryPaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("softknob_full/paint", FullKnobPaint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("juce_rotary100/paint", JuceRotaryPaint100)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Ratio > 1: ours is slower than JUCE's slider (goal: at most 2 for the drag and the small
    // paint; at most 4, and under 300 us a paint, for the full knob). The names avoid "::": the
    // benchmark table reads a line's label up to its first colon.
    if (const auto ratio = reporter.Ratio("softbar/drag", "juce_slider/drag"))
        std::printf("ratio drag softbar / juce Slider (%d events): %.2f (goal: at most 2.0)\n", kEvents, *ratio);
    if (const auto ratio = reporter.Ratio("softknob/paint", "juce_rotary/paint"))
        std::printf("ratio paint softknob / rotary juce Slider: %.2f (goal: at most 2.0)\n", *ratio);
    if (const auto ratio = reporter.Ratio("softknob_full/paint", "juce_rotary100/paint"))
    {
        const double us = reporter.RealTime("softknob_full/paint").value_or(0.0);
        std::printf("ratio paint full knob / drawRotarySlider (100 x 100): %.2f (goal: at most 4.0, and under 300 us a "
                    "paint: %.1f us)\n",
                    *ratio, us);
    }
    return 0;
}
