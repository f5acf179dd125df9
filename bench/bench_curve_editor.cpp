// Rebuilding and painting the curve editor's paths for a 512-sample curve with 32 voice trails
// against stroking one juce::Path through the same 512 points, into images of the same size.
// Goal: within 3x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/curves/CurveViews.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int kSamples = 512;
constexpr int kDepth = 8;

std::vector<float> Curve()
{
    std::vector<float> samples(kSamples);
    for (int i = 0; i < kSamples; ++i)
        samples[static_cast<size_t>(i)] = 0.8f * std::sin(static_cast<float>(i) * 0.05f);
    return samples;
}

void EditorRebuildAndPaint(benchmark::State& state)
{
    BenchParameters::BlockStore store;
    store.SetFloats(1, Curve());
    std::vector<float> voices(32 * kDepth);
    for (int j = 0; j < 32; ++j)
        for (int l = 0; l < kDepth; ++l)
            voices[static_cast<size_t>(j * kDepth + l)] = static_cast<float>(10 + j * 15 - l * 3);
    store.SetFloats(2, voices);
    BenchParameters::BlockGenerator generator(store);
    CurveEditor editor("curve", {{1, "Curve"}, {2, "Remanence"}}, juce::Colour(0xFFFF4040u), 1.0f, 1.0f, &generator);
    editor.setBounds(0, 0, 1024, 256);
    editor.UpdateAfterChildrenLoading();
    juce::Image canvas(juce::Image::ARGB, 1024, 256, true);
    for (auto _ : state)
    {
        editor.UpdateRemanence();
        editor.RebuildPaths();
        juce::Graphics g(canvas);
        editor.PaintDrawables(g);
    }
}

void PlainPathStroke(benchmark::State& state)
{
    const std::vector<float> samples = Curve();
    juce::Image canvas(juce::Image::ARGB, 1024, 256, true);
    for (auto _ : state)
    {
        juce::Path path;
        path.startNewSubPath(0.0f, 128.0f * (1.0f - samples[0]));
        for (int i = 1; i < kSamples; ++i)
            path.lineTo(static_cast<float>(i) * 2.0f, 128.0f * (1.0f - samples[static_cast<size_t>(i)]));
        juce::Graphics g(canvas);
        g.setColour(juce::Colour(0xFFFF4040u));
        g.strokePath(path, juce::PathStrokeType(3.0f));
    }
}

} // namespace

BENCHMARK(EditorRebuildAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainPathStroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "EditorRebuildAndPaint", "PlainPathStroke",
                              "curve editor with 32 voice trails / one stroked path (512 samples)", 3.0, [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
