// Painting a mixer strip's worth of device faders: 16 "btfader" sliders on the SoftBar view
// against 16 LinearVertical juce::Slider of the same size, at the size they were loaded with
// (scale 1) and at twice that size (scale 2, as after a skin change). Goal: within 2x.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DeclarativeUI/Binding/IParameterControllerGenerator.h"
#include "DeclarativeUI/Language/SShared.h"
#include "RatioReporter.h"
#include "XmlTools.h"
#include "gui/sliders/BaltaroFeatureSets.h"
#include "widgets/sliders/views/SoftBar.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kFaders = 16;
constexpr int kWidth = 40;
constexpr int kHeight = 200;

// A level in memory: -60..+6 dB, so the zero bar sits near the top.
class LevelController : public IParameterController
{
public:
    LevelController(int32_t id, float value)
        : IParameterController(id)
        , m_value(value)
    {
        m_mapping.min = -60.f;
        m_mapping.max = 6.f;
    }
    float GetNormalizedValue() const override { return m_value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.5f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    void GetValueText(std::string& out) const override { out = std::to_string(m_value); }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return m_names; }
    int32_t GetMaxTextLength() const override { return 0; }
    void SetNormalizedValue(float value, bool) override { m_value = value; }
    void SetValueText(std::string_view, bool) override {}
    const Tarvel::MappingTools::PotardMappingHolder& GetMapping() const override { return m_mapping; }

private:
    float m_value;
    std::string m_name = "level";
    std::vector<std::string> m_names;
    Tarvel::MappingTools::PotardMappingHolder m_mapping;
};

class LevelGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled*) override
    {
        // Spread the faders over the range, one at its zero position.
        return new LevelController(id, id == 1 ? 60.f / 66.f : static_cast<float>(id) / kFaders);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

using DeviceFader = ComposerOf<SoftBar, Tarvel::Baltaro::BTFader>;

std::vector<std::unique_ptr<DeviceFader>> MakeFaders(LevelGenerator& generator, int scale)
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
    LevelGenerator generator;
    PaintStrip(state, MakeFaders(generator, scale), scale);
}

// The bare view under the fader, to tell the view's share from the fader's.
void PlainSoftBars(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    LevelGenerator generator;
    std::vector<std::unique_ptr<SliderComposer<SoftBar, NoFeature, WithNoFeature>>> bars;
    for (int i = 0; i < kFaders; ++i)
    {
        bars.push_back(std::make_unique<SliderComposer<SoftBar, NoFeature, WithNoFeature>>(
            "bar", ISliderAttribute{}, &generator, std::vector<int32_t>{i + 1}));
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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string scale : {"1", "2"})
    {
        const std::string fader = "btfader_softbar/paint16/" + scale, bar = "softbar/paint16/" + scale,
                          peer = "juce_linear_vertical/paint16/" + scale;
        if (const auto ratio = reporter.Ratio(fader, peer))
            std::printf("ratio btfader paint vs juce::Slider at scale %s: %.2f (goal: at most 2.0)\n", scale.c_str(),
                        *ratio);
        // What the fader adds over its view, against the same peer.
        if (reporter.times.count(fader) && reporter.times.count(bar) && reporter.times.count(peer))
            std::printf("ratio fader drawing alone vs juce::Slider at scale %s: %.2f\n", scale.c_str(),
                        (reporter.times[fader] - reporter.times[bar]) / reporter.times[peer]);
    }
    return 0;
}
