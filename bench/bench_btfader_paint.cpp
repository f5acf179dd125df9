// Painting a mixer strip's worth of device faders: 16 "btfader" sliders on the SoftBar view
// against 16 LinearVertical juce::Slider of the same size, at the size they were loaded with
// (scale 1) and at twice that size (scale 2, as after a skin change). Goal: within 2x in CPU
// time, the median of interleaved repetitions, so that other load on the machine does not
// count.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeParameters.h"
#include "language/description/SShared.h"
#include "RatioReporter.h"
#include "XmlTools.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "core/widgets/sliders/views/SoftBar.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kFaders = 16;
constexpr int kWidth = 40;
constexpr int kHeight = 200;

// Levels of -60..+6 dB, so the zero bar sits near the top, spread over the range with one at
// its zero position; the sliders' tests use the same fake parameters.
struct Levels
{
    Levels()
    {
        for (int32_t id = 1; id <= kFaders; ++id)
        {
            SliderTest::FakeSliderParameter& level = registry.At(id);
            level.mapping.min = -60.f;
            level.mapping.max = 6.f;
            level.value = id == 1 ? 60.f / 66.f : static_cast<float>(id) / kFaders;
        }
    }
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
};

using DeviceFader = ComposerOf<SoftBar, Tarvel::Baltaro::BTFader>;

std::vector<std::unique_ptr<DeviceFader>> MakeFaders(IParameterControllerGenerator& generator, int scale)
{
    std::vector<std::unique_ptr<DeviceFader>> faders;
    for (int i = 0; i < kFaders; ++i)
    {
        auto document = ParseXmlString("<r><softbar param=\"" + std::to_string(i + 1) +
                                           "\" inner-circle-color=\"0xFFE0E0E0\" outer-circle-color=\"0xFF303030\">"
                                           "<magnet-values norm-values=\"0.909\"/></softbar></r>",
                                       false);
        SShared context;
        context.parameterControllerGenerator = &generator;
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
        auto fader = DeviceFader::Create(*document->GetRootNode()->first_node(), "fader", nullptr, context);
        fader->setBounds(0, 0, kWidth, kHeight);
        fader->UpdateAfterChildrenLoading();
        fader->setBounds(0, 0, kWidth * scale, kHeight * scale);
        faders.push_back(std::move(fader));
    }
    return faders;
}

std::vector<std::unique_ptr<juce::Slider>> MakeJuceSliders(int scale)
{
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    for (int i = 0; i < kFaders; ++i)
    {
        auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider->setRange(0.0, 1.0);
        slider->setValue(static_cast<double>(i + 1) / kFaders);
        slider->setBounds(0, 0, kWidth * scale, kHeight * scale);
        sliders.push_back(std::move(slider));
    }
    return sliders;
}

// The strip of sliders side by side into one image.
template <class Sliders>
void PaintStrip(benchmark::State& state, const Sliders& sliders, int scale)
{
    juce::Image image(juce::Image::ARGB, kFaders * kWidth * scale, kHeight * scale, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            juce::Graphics::ScopedSaveState saved(g);
            g.setOrigin(static_cast<int>(i) * kWidth * scale, 0);
            sliders[i]->paintEntireComponent(g, false);
        }
    }
}

void DeviceFaders(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    Levels levels;
    PaintStrip(state, MakeFaders(levels.generator, scale), scale);
}

// The bare view under the fader, to tell the view's share from the fader's.
void PlainSoftBars(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    Levels levels;
    std::vector<std::unique_ptr<SliderComposer<SoftBar, NoFeature, WithNoFeature>>> bars;
    for (int i = 0; i < kFaders; ++i)
    {
        bars.push_back(std::make_unique<SliderComposer<SoftBar, NoFeature, WithNoFeature>>(
            "bar", ISliderAttribute{}, &levels.generator, std::vector<int32_t>{i + 1}));
        bars.back()->setBounds(0, 0, kWidth * scale, kHeight * scale);
    }
    PaintStrip(state, bars, scale);
}

void JuceSliders(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    PaintStrip(state, MakeJuceSliders(scale), scale);
}

juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark("btfader_softbar/paint16", DeviceFaders)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("softbar/paint16", PlainSoftBars)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("juce_linear_vertical/paint16", JuceSliders)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMicrosecond);
    // Unless the command line says otherwise: five repetitions, interleaved at random, so that
    // a burst of load falls on both sides of a ratio.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true";
    const auto given = [&](const char* flag) {
        return std::any_of(args.begin() + 1, args.end(),
                           [flag](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string scale : {"1", "2"})
    {
        const std::string fader = "btfader_softbar/paint16/" + scale, bar = "softbar/paint16/" + scale,
                          peer = "juce_linear_vertical/paint16/" + scale;
        if (const auto ratio = reporter.CpuRatio(fader, peer))
            std::printf("ratio (CPU time) btfader paint vs juce::Slider at scale %s: %.2f (goal: at most 2.0)\n",
                        scale.c_str(), *ratio);
        // What the fader adds over its view, against the same peer.
        const auto f = reporter.CpuTime(fader), b = reporter.CpuTime(bar), p = reporter.CpuTime(peer);
        if (f && b && p && *p > 0)
            std::printf("ratio (CPU time) fader drawing alone vs juce::Slider at scale %s: %.2f\n", scale.c_str(),
                        (*f - *b) / *p);
    }
    return 0;
}
