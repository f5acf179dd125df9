// Two envelope tools against their floors:
// - rebuilding a 2,000-pixel ADSR curve with three bent segments (the painted path and the
//   OpenGL vertices) against the same 2,000 curve samples in a plain loop (goal: within 3x);
// - a drawing drag over 16 grid cells of an envelope of 64 point slots (each cell gathers its four
//   points and shapes them) against making the same moves directly: each step moves four points
//   and rebuilds the curve once, as the drag does (goal: within 2x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/envelopes/ADSREnvelope.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/MsegRegenDrawingFeature.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using RegenBase = MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;

// The drawing editor, with the floor's direct moves: one step's points moved and the curve
// rebuilt once after them, as a drag step rebuilds it.
struct Regen : RegenBase
{
    using RegenBase::RegenBase;
    void MoveStep(int first, int count, int y)
    {
        PathBatch batch(*this);
        for (int i = first; i < std::min(first + count, numPoints); ++i)
            MovePoint(GetPoint(i)->GetCentre().x, y, i, true, false);
    }
};

constexpr int kWidth = 2000;
constexpr int kCells = 16;
constexpr int kPoints = 64;

void AdsrCurveRebuild(benchmark::State& state)
{
    BenchParameters::MemoryGenerator generator;
    DeclarativeUI::ParamListSpec spec;
    spec.paramIds = {1, 2, 3, 4, 5, 6, 7};
    spec.paramNames = {"attack", "decay", "sustain", "release", "att_curve", "dec_curve", "rel_curve"};
    ADSREnvelope envelope("adsr", spec, &generator, false);
    envelope.settings.linearTime = false;
    envelope.setBounds(0, 0, kWidth, 300);
    envelope.UpdateAfterChildrenLoading();
    for (auto _ : state)
    {
        float dot = 0.0f;
        const juce::Path path = envelope.BuildPath(dot);
        envelope.BuildVertices();
        benchmark::DoNotOptimize(path.getBounds());
        benchmark::DoNotOptimize(envelope.vertices.data());
    }
}

void PlainCurveSamples(benchmark::State& state)
{
    std::vector<juce::Point<float>> samples(kWidth);
    for (auto _ : state)
    {
        const float k = 0.5f;
        for (int s = 0; s < kWidth; ++s)
            samples[static_cast<size_t>(s)] = {static_cast<float>(s),
                                               32.0f + std::expm1(k * static_cast<float>(s % 667) / 667.0f) /
                                                           std::expm1(k) * 200.0f};
        benchmark::DoNotOptimize(samples.data());
    }
}

std::unique_ptr<Regen> DrawingEditor(BenchParameters::MemoryGenerator& generator)
{
    std::vector<int32_t> ids;
    for (int p = 0; p < 3 * kPoints - 1; ++p)
        ids.push_back(p);
    auto editor = std::make_unique<Regen>("env", &generator, ids);
    editor->maxPoints = kPoints;
    editor->x.resize(kPoints);
    editor->y.resize(kPoints);
    editor->randomX.resize(kPoints);
    editor->randomY.resize(kPoints);
    editor->tension.resize(kPoints - 1, 0.5f);
    editor->BuildParamIndexTables();
    editor->gridX = kCells;
    editor->drawingTool = 1;
    editor->AddEnvelopeListener(editor.get());
    editor->setBounds(0, 0, 1600, 300);
    editor->UpdateAfterChildrenLoading();
    return editor;
}

void DrawingDrag(benchmark::State& state)
{
    BenchParameters::MemoryGenerator generator;
    auto editor = DrawingEditor(generator);
    const auto event = [&](int x, int y, juce::Point<float> down) {
        return MakeSyntheticMouseEvent({static_cast<float>(x), static_cast<float>(y)}, editor.get(), down,
                                       juce::ModifierKeys::leftButtonModifier);
    };
    int step = 0;
    for (auto _ : state)
    {
        const int y = (step++ & 1) != 0 ? 100 : 200;
        const juce::Point<float> down{50.0f, static_cast<float>(y)};
        editor->DrawColumn(event(50, y, down));
        for (int cell = 1; cell < kCells; ++cell)
            editor->DrawColumn(event(cell * 100 + 50, y, down));
        editor->lastColumn = -1;
    }
    state.counters["points"] = editor->numPoints;
}

void DirectMoves(benchmark::State& state)
{
    BenchParameters::MemoryGenerator generator;
    auto editor = DrawingEditor(generator);
    // The points placed as the drag leaves them: two on each cell edge, a cell's four points
    // starting at twice its index. Each pass makes the drag's moves: four points per cell,
    // the edge points once for each cell they border.
    for (int cell = 0; cell < kCells; ++cell)
        editor->DrawColumn(MakeSyntheticMouseEvent({static_cast<float>(cell * 100 + 50), 150.0f}, editor.get(),
                                                   {50.0f, 150.0f}, juce::ModifierKeys::leftButtonModifier));
    editor->lastColumn = -1;
    int step = 0;
    for (auto _ : state)
    {
        const int y = (step++ & 1) != 0 ? 100 : 200;
        for (int cell = 0; cell < kCells; ++cell)
            editor->MoveStep(2 * cell, 4, y);
    }
    state.counters["points"] = editor->numPoints;
}

} // namespace

BENCHMARK(AdsrCurveRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCurveSamples)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawingDrag)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectMoves)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("AdsrCurveRebuild", "PlainCurveSamples"))
            std::printf("ratio ADSR curve rebuild at 2,000 px / plain samples: %.2f (goal: at most 3.0)\n", *ratio);
        if (const auto ratio = reporter.Ratio("DrawingDrag", "DirectMoves"))
            std::printf("ratio 16-cell drawing drag on 64 points / direct moves: %.2f (goal: at most 2.0)\n", *ratio);
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
