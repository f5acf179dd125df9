// The updater's progress bar while it shows moving stripes (it repaints on its own timer the
// whole time an install runs): UpdaterLookAndFeel::drawProgressBar against JUCE's
// LookAndFeel_V3::drawProgressBar on the same 450 x 40 bar. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "UpdaterLookAndFeel.h"

namespace
{

constexpr int kWidth = 450;
constexpr int kHeight = 40;

template <typename Look>
void PaintStripes(benchmark::State& state)
{
    Look look;
    look.setColour(juce::ProgressBar::foregroundColourId,
                   juce::Colour(Tarvel::Updater::UpdaterLookAndFeel::kProgressColour));
    double value = -1.0;
    juce::ProgressBar bar(value);
    bar.setLookAndFeel(&look);
    bar.setSize(kWidth, kHeight);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    for (auto _ : state)
    {
        look.drawProgressBar(g, bar, kWidth, kHeight, -1.0, juce::String());
        benchmark::DoNotOptimize(image.getPixelAt(kWidth / 2, kHeight / 2));
    }
    bar.setLookAndFeel(nullptr);
}

void BM_UpdaterStripes(benchmark::State& state)
{
    PaintStripes<Tarvel::Updater::UpdaterLookAndFeel>(state);
}
void BM_JuceV3Stripes(benchmark::State& state)
{
    PaintStripes<juce::LookAndFeel_V3>(state);
}

BENCHMARK(BM_UpdaterStripes);
BENCHMARK(BM_JuceV3Stripes);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "BM_UpdaterStripes", "BM_JuceV3Stripes", "updater stripes / JUCE V3 stripes",
                              3.0);
}
