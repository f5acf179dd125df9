// One 40 ms tick of 16 colour meters (three bands, a glow, falling bars with peak markers)
// painted into an image, against filling the same 16 bar rectangles with juce::Graphics. It
// also prints the share of one core the meters take at 25 ticks per second (goal: under 5 %).
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/binding/IParameterController.h"
#include "core/widgets/meters/SoftVuMeter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// The meters are driven directly: no parameter behind them.
class NoParameters : public DeclarativeUI::IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t, DeclarativeUI::SmartComponent*,
                                                    DeclarativeUI::IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

NoParameters noParameters;

constexpr int kMeters = 16;
constexpr int kWidth = 12;
constexpr int kHeight = 200;

struct Scene
{
    Scene()
    {
        for (int i = 0; i < kMeters; ++i)
        {
            auto meter = std::make_unique<SoftVuMeter>("meter", &noParameters, -1);
            meter->setBounds(i * (kWidth + 4), 0, kWidth, kHeight);
            meter->GetForeground().SetColour(juce::Colour(0xFF20C040u));
            meter->GetBackground().SetColour(juce::Colour(0xFF101010u));
            meter->colourBands = {{ToPpmPosition(0.1f), juce::Colour(0xFFE0E020u), {}, false},
                                  {ToPpmPosition(0.5f), juce::Colour(0xFFE08020u), {}, false},
                                  {ToPpmPosition(0.9f), juce::Colour(0xFFE02020u), {}, false}};
            meter->glow = 0.2f;
            meter->releaseTicks = 10;
            meter->peakHoldTicks = 10;
            meter->peakReleaseTicks = 10;
            meter->peakCursorSize = 2;
            meter->showPeak = true;
            meter->peakCursorRatio = 2.0f / kHeight;
            meters.push_back(std::move(meter));
        }
    }
    // Every meter falls from a full bar again once it has emptied.
    void Tick()
    {
        for (size_t i = 0; i < meters.size(); ++i)
        {
            SoftVuMeter& meter = *meters[i];
            meter.targetLevel = meter.level < 0.05f ? 1.0f - 0.01f * static_cast<float>(i) : 0.0f;
            meter.UpdateLevels();
        }
    }
    juce::Image image{juce::Image::ARGB, kMeters*(kWidth + 4), kHeight, true};
    std::vector<std::unique_ptr<SoftVuMeter>> meters;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void SoftVuMeterTick(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        scene.Tick();
        juce::Graphics g(scene.image);
        for (const auto& meter : scene.meters)
        {
            juce::Graphics::ScopedSaveState save(g);
            g.setOrigin(meter->getPosition());
            g.reduceClipRegion(meter->getLocalBounds());
            meter->PaintDrawables(g);
        }
    }
}

void PlainBars(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        scene.Tick();
        juce::Graphics g(scene.image);
        for (const auto& meter : scene.meters)
        {
            const int lit = static_cast<int>(meter->level * kHeight);
            g.setColour(juce::Colour(0xFF20C040u));
            g.fillRect(meter->getX(), kHeight - lit, kWidth, lit);
        }
    }
}

BENCHMARK(SoftVuMeterTick);
BENCHMARK(PlainBars);

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &JuceBenchMain::NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.Ratio("SoftVuMeterTick", "PlainBars"))
        std::printf("ratio 16 soft meters / plain bars: %.2f\n", *ratio);
    if (const auto tick = reporter.times.find("SoftVuMeterTick"); tick != reporter.times.end())
        std::printf("share of one core at 25 ticks per second: %.2f %% (goal: under 5 %%)\n",
                    tick->second * 25.0 / 1e9 * 100.0);
    TheScene().meters.clear();
    return 0;
}
