// Rebuilding and painting the curve editor's paths for a 512-sample curve with 32 voice trails,
// against the floor: the same pixels drawn with plain JUCE calls in the least way. A frame
// shows the curve with its 50-pixel glow and its shaded area, a glowing dot on each voice and
// seven trails behind the voices. The curve does not change while the voices move, so the
// floor draws its layer once ahead, checks each frame that the samples are the ones it was
// drawn for, and composites only the parts of it that hold pixels; the dot is one sprite,
// composited at each voice; the trails are built from the voices' data and stroked each frame.
// The floor's pixels are checked against the editor's before it is timed. (One plain stroke of
// the curve, the former floor, leaves out the glow, the area, the dots and the trails: most of
// what a frame must composite.) Goal: within 3x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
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

std::vector<float> Voices()
{
    std::vector<float> voices(32 * kDepth);
    for (int j = 0; j < 32; ++j)
        for (int l = 0; l < kDepth; ++l)
            voices[static_cast<size_t>(j * kDepth + l)] = static_cast<float>(10 + j * 15 - l * 3);
    return voices;
}

constexpr int kWidth = 1024;
constexpr int kHeight = 256;
constexpr float kGlow = 50.0f;
const juce::Colour kCurveColour(0xFFFF4040u);

void EditorRebuildAndPaint(benchmark::State& state)
{
    BenchParameters::BlockStore store;
    store.SetFloats(1, Curve());
    store.SetFloats(2, Voices());
    BenchParameters::BlockGenerator generator(store);
    CurveEditor editor("curve", {{1, "Curve"}, {2, "Remanence"}}, kCurveColour, 1.0f, 1.0f, &generator);
    editor.setBounds(0, 0, kWidth, kHeight);
    editor.UpdateAfterChildrenLoading();
    juce::Image canvas(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state)
    {
        editor.UpdateRemanence();
        editor.RebuildPaths();
        juce::Graphics g(canvas);
        editor.PaintDrawables(g);
    }
}

// The row of a sample, as the editor rounds it.
int RowOf(float value)
{
    const float y = (1.0f - value) * static_cast<float>(kHeight) * 0.5f;
    if (!(y >= 1.0f))
        return 0;
    return y > static_cast<float>(kHeight) ? kHeight : static_cast<int>(y);
}

// The editor's glow: four wide, faint, rounded strokes, then the line.
void StrokeWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    const float alphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    const float widths[] = {1.0f, 0.8f, 0.65f, 0.4f};
    for (size_t i = 0; i < 4; ++i)
    {
        juce::Path outline;
        juce::PathStrokeType(kGlow * widths[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, path);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(juce::roundToInt(255.0f * alphas[i]))));
        g.fillPath(outline);
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(3.0f));
}

// The parts of an image that hold pixels: one rectangle per band of columns.
std::vector<std::pair<juce::Image, juce::Point<int>>> DrawnParts(const juce::Image& image, int bandWidth)
{
    std::vector<std::pair<juce::Image, juce::Point<int>>> parts;
    for (int left = 0; left < image.getWidth(); left += bandWidth)
    {
        juce::Rectangle<int> drawn;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = left; x < std::min(left + bandWidth, image.getWidth()); ++x)
                if (image.getPixelAt(x, y).getAlpha() != 0)
                    drawn = drawn.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                            : drawn.getUnion(juce::Rectangle<int>(x, y, 1, 1));
        if (!drawn.isEmpty())
            parts.emplace_back(image.getClippedImage(drawn), drawn.getPosition());
    }
    return parts;
}

struct PlainFrame
{
    PlainFrame(const std::vector<float>& curve, const std::vector<float>& voiceData)
        : samples(curve)
        , voices(voiceData)
    {
        const auto lift = [](juce::uint8 c) {
            return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(c)) * 0.71428573f));
        };
        light = juce::Colour::fromRGB(lift(kCurveColour.getRed()), lift(kCurveColour.getGreen()),
                                      lift(kCurveColour.getBlue()));
        DrawCurveLayer();
        // One dot, glowing, centred in its sprite.
        const int side = static_cast<int>(std::ceil(kDotDiameter + 2.0f * kGlow));
        juce::Image sprite(juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g(sprite);
            juce::Path dot;
            dot.addEllipse(kGlow, kGlow, kDotDiameter, kDotDiameter);
            g.setColour(light);
            g.fillPath(dot);
            StrokeWithGlow(g, dot, light);
        }
        auto part = DrawnParts(sprite, side).front();
        dotPart = part.first;
        dotOffset = part.second - juce::Point<int>(side / 2, side / 2);
    }

    // The curve and its area, as the editor draws them: the line breaks at the middle sample,
    // where the editor's tool range starts.
    void DrawCurveLayer()
    {
        layerSamples = samples;
        const int n = kSamples;
        const float o = static_cast<float>(kWidth) / static_cast<float>(n);
        const auto q = [&](int i) { return static_cast<float>(RowOf(samples[static_cast<size_t>(i)])); };
        const int middle = static_cast<int>(std::lround(static_cast<float>(n - 1) * 0.5f));
        juce::Path line, area;
        line.startNewSubPath(0.0f, q(0));
        area.startNewSubPath(0.0f, static_cast<float>(kHeight / 2));
        for (int j = 0; j < n; ++j)
        {
            if (j == middle + 1)
                line.startNewSubPath(static_cast<float>(middle) * o, q(middle));
            line.lineTo(static_cast<float>(j) * o, q(j));
            area.lineTo(static_cast<float>(j) * o, q(j));
        }
        area.lineTo(static_cast<float>(kWidth), static_cast<float>(kHeight / 2));
        juce::Image layer(juce::Image::ARGB, kWidth, kHeight, true);
        juce::Graphics g(layer);
        StrokeWithGlow(g, line, kCurveColour);
        g.setColour(kCurveColour.withAlpha(static_cast<juce::uint8>(77)));
        g.fillPath(area);
        layerParts = DrawnParts(layer, 32);
    }

    void Paint(juce::Graphics& g)
    {
        if (samples != layerSamples)
            DrawCurveLayer();
        for (const auto& [part, at] : layerParts)
            g.drawImageAt(part, at.x, at.y);
        const float o = static_cast<float>(kWidth) / static_cast<float>(kSamples);
        const auto y = [&](int i) { return static_cast<float>(RowOf(samples[static_cast<size_t>(i)])); };
        const auto inCurve = [](int i) { return i >= 0 && i < kSamples; };
        for (int j = 0; j < 32; ++j)
        {
            const int k = static_cast<int>(voices[static_cast<size_t>(j * kDepth)]);
            if (k != 0 && k != -1 && inCurve(k))
                g.drawImageAt(dotPart, static_cast<int>(static_cast<float>(k) * o) + dotOffset.x,
                              static_cast<int>(y(k)) + dotOffset.y);
        }
        // Trail l joins each voice's position l - 1 back to its position l.
        juce::Path trails[kDepth];
        for (int j = 0; j < 32; ++j)
        {
            int k = static_cast<int>(voices[static_cast<size_t>(j * kDepth)]);
            if (k == 0 || k == -1 || !inCurve(k))
                continue;
            for (int l = 1; l < kDepth; ++l)
            {
                const int next = static_cast<int>(voices[static_cast<size_t>(j * kDepth + l)]);
                if (!inCurve(next))
                    break;
                juce::Path& trail = trails[l];
                if (next > k)
                    trail.startNewSubPath(static_cast<float>(next) * o, y(next));
                else
                {
                    trail.startNewSubPath(static_cast<float>(k) * o, y(k));
                    for (int index = k; index >= next; --index)
                        trail.lineTo(static_cast<float>(index) * o, y(index));
                }
                k = next;
            }
        }
        const juce::PathStrokeType wide(6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        int alpha = 255;
        for (int l = 1; l < kDepth; ++l)
        {
            alpha = static_cast<int>(std::lround(alpha * 0.8f));
            g.setColour(light.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(trails[l], wide);
        }
    }

    static constexpr float kDotDiameter = 16.0f;
    std::vector<float> samples;
    std::vector<float> voices;
    std::vector<float> layerSamples;
    juce::Colour light;
    std::vector<std::pair<juce::Image, juce::Point<int>>> layerParts;
    juce::Image dotPart;
    juce::Point<int> dotOffset;
};

void PlainDrawingOfTheSameFrame(benchmark::State& state)
{
    BenchParameters::BlockStore store;
    store.SetFloats(1, Curve());
    store.SetFloats(2, Voices());
    BenchParameters::BlockGenerator generator(store);
    CurveEditor editor("curve", {{1, "Curve"}, {2, "Remanence"}}, kCurveColour, 1.0f, 1.0f, &generator);
    editor.setBounds(0, 0, kWidth, kHeight);
    editor.UpdateAfterChildrenLoading();
    editor.UpdateRemanence();
    editor.RebuildPaths();
    juce::Image expected(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(expected);
        editor.PaintDrawables(g);
    }
    PlainFrame frame(Curve(), Voices());
    juce::Image canvas(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(canvas);
        frame.Paint(g);
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (canvas.getPixelAt(x, y) != expected.getPixelAt(x, y))
            {
                state.SkipWithError("the floor does not draw the editor's pixels");
                return;
            }
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        frame.Paint(g);
    }
}

} // namespace

BENCHMARK(EditorRebuildAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainDrawingOfTheSameFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "EditorRebuildAndPaint", "PlainDrawingOfTheSameFrame",
                              "curve editor with 32 voice trails / the same frame in plain JUCE (512 samples)", 3.0,
                              [] {
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
