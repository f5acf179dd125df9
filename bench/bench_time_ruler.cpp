// Painting a time ruler zoomed 256 times, clipped to its visible window as its parent clips
// it, against the floor: the same window's ticks and labels drawn with plain JUCE calls (the
// background, one rectangle per tick, each label formatted and drawn with drawFittedText), the
// least a paint of that window needs. A ruler that drew the whole axis would be 256 times the
// floor. The floor's pixels are checked against the ruler's before it is timed. (The ruler at
// zoom 1 is no floor: its window holds fewer ticks and shorter labels, another paint.)
// Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int kWidth = 800;
constexpr int kHeight = 40;

constexpr float kMaxTime = 600.0f;
constexpr double kVisibleFraction = 1.0 / 256.0;

struct ZoomedRuler
{
    ZoomedRuler()
    {
        ruler.SetBackgroundColour(juce::Colours::black);
        ruler.GetForeground().SetColour(juce::Colours::white);
        ruler.setBounds(0, 0, kWidth, kHeight);
        ruler.UpdateAfterChildrenLoading();
        ruler.NewZoom(kVisibleFraction, 0.5);
    }
    // The window the parent shows, in the ruler's own coordinates.
    void Paint(juce::Graphics& g)
    {
        g.setOrigin(ruler.getX(), 0);
        g.reduceClipRegion(-ruler.getX(), 0, kWidth, kHeight);
        ruler.PaintDrawables(g);
    }
    TimeRuler ruler{"ruler", kMaxTime, kHeight, 1.0f};
};

// The floor's paint of the window: its ticks every 0.125, a label every 0.25 (the steps the
// label width chooses at this zoom), each label centred in a box of the label width.
struct PlainWindow
{
    explicit PlainWindow(const TimeRuler& ruler)
        : font(ruler.GetTextDrawable().GetFont())
        , x(ruler.getX())
        , px(static_cast<float>(ruler.getWidth()) / kMaxTime)
        , labelWidth(static_cast<int>(std::ceil(font.getStringWidthFloat(SixDecimalText(kMaxTime + 0.25f)))))
        , labelHeight(static_cast<int>(ruler.GetTextDrawable().GetFontSize() * 1.5f))
    {
    }
    void Paint(juce::Graphics& g) const
    {
        g.setOrigin(x, 0);
        g.reduceClipRegion(-x, 0, kWidth, kHeight);
        g.setColour(juce::Colours::black);
        g.fillRect(-x, 0, kWidth, kHeight);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        const int q = kHeight / 4;
        // The ticks whose label may reach into the window.
        const int first = static_cast<int>(std::floor(static_cast<float>(-x - labelWidth) / px / 0.25f)) * 2;
        const int last = static_cast<int>(std::ceil(static_cast<float>(-x + kWidth + labelWidth) / px / 0.25f)) * 2;
        for (int i = std::max(first, 0); i <= last; ++i)
        {
            const float t = static_cast<float>(i) * 0.125f;
            const int at = static_cast<int>(t * px);
            if (i % 2 == 0)
            {
                g.drawFittedText(juce::String(TimeRuler::LabelText(t)), at - labelWidth / 2, q, labelWidth,
                                 std::min(kHeight - q, labelHeight), juce::Justification::centred, 1, 0.0f);
                g.fillRect(at, 0, 1, q);
            }
            else
                g.fillRect(at, 0, 1, static_cast<int>(static_cast<double>(q) * 0.6));
        }
    }
    juce::Font font;
    int x;
    float px;
    int labelWidth;
    int labelHeight;
};

void RulerZoom256(benchmark::State& state)
{
    ZoomedRuler zoomed;
    juce::Image canvas(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        zoomed.Paint(g);
    }
}

void PlainTicksAndLabels(benchmark::State& state)
{
    ZoomedRuler zoomed;
    const PlainWindow plain(zoomed.ruler);
    juce::Image expected(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Image canvas(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(expected);
        zoomed.Paint(g);
        juce::Graphics h(canvas);
        plain.Paint(h);
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (canvas.getPixelAt(x, y) != expected.getPixelAt(x, y))
            {
                state.SkipWithError("the floor does not draw the ruler's pixels");
                return;
            }
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        plain.Paint(g);
    }
}

} // namespace

BENCHMARK(RulerZoom256)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainTicksAndLabels)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "RulerZoom256", "PlainTicksAndLabels",
                              "time ruler painted at zoom 256 / its window's ticks and labels in plain JUCE", 1.5, [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
