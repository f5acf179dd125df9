// Painting a time ruler zoomed 256 times, clipped to its visible window as its parent clips
// it, against the same ruler at zoom 1: the ticks drawn follow the clip, not the whole axis.
// Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int kWidth = 800;
constexpr int kHeight = 40;

void PaintAtZoom(benchmark::State& state, double visibleFraction)
{
    TimeRuler ruler("ruler", 600.0f, kHeight, 1.0f);
    ruler.SetBackgroundColour(juce::Colours::black);
    ruler.GetForeground().SetColour(juce::Colours::white);
    ruler.setBounds(0, 0, kWidth, kHeight);
    ruler.UpdateAfterChildrenLoading();
    ruler.NewZoom(visibleFraction, 0.5);
    juce::Image canvas(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        // The window the parent shows, in the ruler's own coordinates.
        g.setOrigin(ruler.getX(), 0);
        g.reduceClipRegion(-ruler.getX(), 0, kWidth, kHeight);
        ruler.PaintDrawables(g);
    }
}

void RulerZoom256(benchmark::State& state)
{
    PaintAtZoom(state, 1.0 / 256.0);
}

void RulerZoom1(benchmark::State& state)
{
    PaintAtZoom(state, 1.0);
}

} // namespace

BENCHMARK(RulerZoom256)->Unit(benchmark::kMicrosecond);
BENCHMARK(RulerZoom1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "RulerZoom256", "RulerZoom1", "time ruler painted at zoom 256 / at zoom 1",
                              1.5, [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
