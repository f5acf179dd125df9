// One drag event through the four-mixin set "magneticmodulationhighlightdiscretized" (modulation
// display, highlighted region, steps, magnet zones: each asked for the drag value in turn)
// versus the same drag of a slider without features. Goal: within 3x, and under 2 us an event.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "DeclarativeUI/Binding/IParameterControllerGenerator.h"
#include "JuceBenchMain.h"
#include "widgets/sliders/SliderFeatureSets.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{

class MemoryController : public IParameterController
{
public:
    MemoryController(int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_view(view)
    {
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
    void SetNormalizedValue(float value, bool notify) override
    {
        m_value = value;
        if (notify && m_view)
            m_view->UpdateViewFromModel(GetParamId());
    }
    void SetValueText(std::string_view, bool) override {}

private:
    float m_value = 0.5f;
    std::string m_name = "level";
    std::vector<std::string> m_names;
    IViewControlled* m_view;
};

class MemoryGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new MemoryController(id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

juce::MouseEvent At(juce::Component& c, float y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, y}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(0), {10.f, 100.f}, juce::Time(0), 1, true);
}

// One drag event per iteration, up and down over 200 pixels.
template <class Slider>
void DragEvents(benchmark::State& state, Slider& slider)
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

ISliderAttribute Attributes()
{
    ISliderAttribute a;
    a.mUnboundedDrag = false;
    return a;
}

using Composed = ComposerOf<ISlider, MagneticModulationHighlightDiscretized>;
using Bare = SliderComposer<ISlider, NoFeature, WithNoFeature>;

// Parameters: main, modulation amount, region.
void Configure(Composed& slider)
{
    slider.mAmountIndex = 1;
    slider.mRegionIndex = 2;
    slider.mSteps = 8;
    slider.mZones = WithMagnetism::BuildMagnetZones({{0.5f, 0.1f, "", false}});
}

void ComposedDrag(benchmark::State& state)
{
    MemoryGenerator generator;
    Composed slider("set", Attributes(), &generator, {1, 2, 3});
    Configure(slider);
    DragEvents(state, slider);
}

void BareDrag(benchmark::State& state)
{
    MemoryGenerator generator;
    Bare slider("bare", Attributes(), &generator, {1, 2, 3});
    DragEvents(state, slider);
}

// The drag-value question alone, every mixin asked in set order, over the whole travel.
template <class Slider>
void DragValues(benchmark::State& state, Slider& slider)
{
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(slider.ComputeDragValue(static_cast<float>(i % 100) * 0.01f, 0.003f, 1));
        ++i;
    }
}

void ComposedDragValue(benchmark::State& state)
{
    MemoryGenerator generator;
    Composed slider("set", Attributes(), &generator, {1, 2, 3});
    Configure(slider);
    DragValues(state, slider);
}

void BareDragValue(benchmark::State& state)
{
    MemoryGenerator generator;
    Bare slider("bare", Attributes(), &generator, {1, 2, 3});
    DragValues(state, slider);
}

BENCHMARK(ComposedDrag)->Name("composed_4mixins/drag_event")->Unit(benchmark::kNanosecond);
BENCHMARK(BareDrag)->Name("bare_slider/drag_event")->Unit(benchmark::kNanosecond);
BENCHMARK(ComposedDragValue)->Name("composed_4mixins/drag_value")->Unit(benchmark::kNanosecond);
BENCHMARK(BareDragValue)->Name("bare_slider/drag_value")->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "composed_4mixins/drag_event", "bare_slider/drag_event",
                              "drag event magneticmodulationhighlightdiscretized / bare slider", 3.0);
}
