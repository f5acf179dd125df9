// Painting the sound-design tips overlay over 1000 x 600 with 100 highlighted containers (the
// area minus each container, then the fills) against one fillAll of the same area. Goal:
// under 2 ms per paint; the ratio is reported beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "RatioReporter.h"
#include "MemoryParameters.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/highlight/HighlightContainer.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Builds the overlay and its containers by hand, then times only PaintDrawables into an off-screen
// image, so construction and layout stay out of the figure. FillAll times a plain fill of an image
// of the same size with the same colour. main passes both to the shared runner and prints from the
// times its reporter collected. The store, generator and overlay are declared before the
// containers that are given pointers to them, so they outlive them.
void OverlayPaint(benchmark::State& state)
{
    // Every switch on and every region {0, 1}.
    BenchParameters::BlockStore store;
    for (int32_t id : {1, 2, 3})
        store.values[id] = 1.0f;
    store.SetFloats(4, {0.0f, 1.0f});
    BenchParameters::BlockGenerator generator(store);
    SmartComponent root("root");
    root.setBounds(0, 0, 1000, 600);
    root.setVisible(true);
    HighlightOverlay overlay(HighlightOverlay::kName, {});
    overlay.setBounds(root.getLocalBounds());
    // Black at alpha 0x80, about half opaque, so the pixels have to be blended and not merely
    // overwritten. FillAll uses the same value to keep the two comparable.
    overlay.SetBackgroundColour(juce::Colour(0x80000000u));
    root.addAndMakeVisible(overlay);
    ParamListSpec spec;
    spec.expectedNames = {"highlight-on", "highlight-edit", "highlight-hover", "highlighted-region"};
    spec.paramNames = spec.expectedNames;
    // Ids pair with the names by position: highlight-on is 1 and highlighted-region is 4, the one
    // block holding two floats.
    spec.paramIds = {1, 2, 3, 4};
    std::vector<std::unique_ptr<HighlightContainer>> containers;
    for (int i = 0; i < 100; ++i)
    {
        auto container = std::make_unique<HighlightContainer>("C" + std::to_string(i), "c", "", &generator, spec);
        // A grid of 10 by 10 without overlaps: i = 37 is column 7, row 3, placed at (696, 184).
        // The last one ends at (952, 572), inside the overlay.
        container->setBounds(10 + (i % 10) * 98, 10 + (i / 10) * 58, 60, 40);
        root.addAndMakeVisible(*container);
        container->SetOverlay(&overlay);
        containers.push_back(std::move(container));
    }
    juce::Image canvas(juce::Image::ARGB, 1000, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        overlay.PaintDrawables(g);
    }
    // The vector owns the containers and the root only refers to them, so they are detached before
    // the vector destroys them.
    for (auto& container : containers)
        root.removeChildComponent(container.get());
}

void FillAll(benchmark::State& state)
{
    juce::Image canvas(juce::Image::ARGB, 1000, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        g.fillAll(juce::Colour(0x80000000u));
    }
}

} // namespace

BENCHMARK(OverlayPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillAll)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("OverlayPaint", "FillAll"))
            std::printf("ratio tips overlay with 100 cut-outs / one fillAll (1000 x 600): %.2f\n", *ratio);
        // The benchmark is registered in microseconds, so dividing by 1000 gives milliseconds:
        // 1500 prints as 1.500.
        if (const auto paint = reporter.times.find("OverlayPaint"); paint != reporter.times.end())
            std::printf("overlay paint: %.3f ms (goal: under 2 ms)\n", paint->second / 1000.0);
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
