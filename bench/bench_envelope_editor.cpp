// One Shift-drag step on a 1,000-point parameter-block envelope (every later point follows, is
// written and placed, and the curve is rebuilt) against the plain update of the same 1,000
// values and a path through them (the floor). Goal: a step under 1 ms, which is about 250 times
// the floor's few microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Runs two timed loops over the same number of points and lets the shared runner compare them. The
// first sets up a real editor on a parameter generator, then moves point 1 one pixel right and
// left by turns through the editor's own move call. The second does the bare arithmetic of such a
// step: it shifts 999 values, writes each to a controller and adds a line to a path. All setup
// sits ahead of the timed loops.
constexpr int kPoints = 1000;

void ShiftDragStep(benchmark::State& state)
{
    // Declared before the editor, which is given its address, so it is destroyed after the editor.
    BenchParameters::MemoryGenerator generator;
    std::vector<int32_t> ids;
    // Two ids for each point and one for each gap between neighbours: 2,000 + 999 = 2,999 ids,
    // from 0 to 2998.
    for (int p = 0; p < 3 * kPoints - 1; ++p)
        ids.push_back(p);
    BasicMultiPointEnvelopEditor editor("env", &generator, ids);
    editor.maxPoints = kPoints;
    editor.minPoints = kPoints;
    editor.constrainedLastPoint = false;
    editor.x.resize(kPoints);
    editor.y.resize(kPoints);
    editor.randomX.resize(kPoints);
    editor.randomY.resize(kPoints);
    editor.tension.resize(kPoints - 1, 0.5f);
    editor.BuildParamIndexTables();
    // Points spread over the first half, so that every step leaves room to follow.
    for (int i = 0; i < kPoints; ++i)
        editor.SetParamValue(2 * i, 0.5f * static_cast<float>(i) / static_cast<float>(kPoints - 1), false);
    editor.setBounds(0, 0, 4000, 300);
    editor.UpdateAfterChildrenLoading();
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    int step = 0;
    for (auto _ : state)
    {
        // Step 0 adds a pixel and step 1 takes it back, so the points swing around their start and
        // don't use up the free half, however many iterations run.
        const int px = editor.GetPoint(1)->GetCentre().x + ((step++ & 1) != 0 ? -1 : 1);
        editor.MovePoint(px, 150, 1, true, shift.isShiftDown());
        benchmark::DoNotOptimize(editor.GetCurvePath().getBounds());
    }
}

void PlainValuesAndPath(benchmark::State& state)
{
    BenchParameters::MemoryGenerator generator;
    std::vector<std::unique_ptr<IParameterController>> controllers;
    // Uses the even ids, the same ones the editor benchmark sets its x values through.
    for (int i = 0; i < kPoints; ++i)
        controllers.emplace_back(generator.CreateParameterController(2 * i, nullptr, nullptr));
    std::vector<float> xs(kPoints);
    for (int i = 0; i < kPoints; ++i)
        xs[static_cast<size_t>(i)] = 0.5f * static_cast<float>(i) / static_cast<float>(kPoints - 1);
    int step = 0;
    for (auto _ : state)
    {
        // One pixel of a 4,000-pixel width is 0.00025; the sign changes on each pass, so the
        // values stay within 0 to 1.
        const float delta = ((step++ & 1) != 0 ? -1.0f : 1.0f) / 4000.0f;
        juce::Path path;
        path.startNewSubPath(0.0f, 150.0f);
        for (int i = 1; i < kPoints; ++i)
        {
            float& x = xs[static_cast<size_t>(i)];
            x += delta;
            controllers[static_cast<size_t>(i)]->SetNormalizedValue(x, false);
            path.lineTo(x * 4000.0f, 150.0f);
        }
        benchmark::DoNotOptimize(path.getBounds());
    }
}

} // namespace

BENCHMARK(ShiftDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainValuesAndPath)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Both names must match the registered functions, since results are looked up by name.
    return JuceBenchMain::Run(argc, argv, "ShiftDragStep", "PlainValuesAndPath",
                              "Shift-drag step on a 1,000-point envelope / the same values and path", 250.0, [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
