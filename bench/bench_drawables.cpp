// Painting 1,000 widget looks (rounded fill, border, one line of text) through TDrawable,
// against the same shapes and texts drawn with plain juce::Graphics calls. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/graphics/TDrawable.h"

namespace
{

using Tarvel::JuceTarvelLib::TDrawable;

constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr float kWidth = 64.0f;
constexpr float kHeight = 24.0f;

// Cells are numbered row by row: i = 27 is column 27 % 25 = 2 and row 27 / 25 = 1, so its corner
// is at (128, 24).
juce::Rectangle<float> Cell(int i)
{
    return {static_cast<float>(i % kColumns) * kWidth, static_cast<float>(i / kColumns) * kHeight, kWidth, kHeight};
}

std::string Label(int i)
{
    return "Ch " + std::to_string(i);
}

// Holds what both benchmarks share. The drawables are fully set up here, so the timed loop only
// draws them; a change to their look must be matched by hand in PlainGraphics.
struct Scene
{
    Scene()
    {
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto drawable = std::make_unique<TDrawable>("cell");
            drawable->SetBoundsInParent(Cell(i));
            drawable->SetParentArea({0.0f, 0.0f, kWidth * kColumns, kHeight * kRows});
            drawable->SetBackgroundColour(juce::Colour(0xFF334455u));
            drawable->SetBorderColour(juce::Colour(0xFFCCDDEEu));
            drawable->GetBorder().SetThickness(1.0f);
            drawable->SetBorderOn(true);
            drawable->SetRoundedCornersSize(4.0f);
            drawable->SetRoundedCorners(15);
            drawable->SetText(Label(i));
            drawable->SetTextColour(juce::Colours::white);
            drawable->GetTextDrawable().SetFontSize(12.0f);
            drawables.push_back(std::move(drawable));
        }
    }

    // 25 * 64 by 40 * 24 gives 1600 x 960 pixels, which the cells fill without gaps.
    juce::Image image{juce::Image::ARGB, static_cast<int>(kWidth* kColumns), static_cast<int>(kHeight* kRows), true};
    std::vector<std::unique_ptr<TDrawable>> drawables;
};

// Built on the first call instead of at program start, then kept. Both benchmarks paint into the
// same image, which is not cleared between passes, so each pass draws over the last.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void Drawables(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        // The graphics context is made anew in each iteration here and in PlainGraphics, so its
        // cost falls on both sides.
        juce::Graphics g(scene.image);
        for (const auto& drawable : scene.drawables)
            drawable->Draw(g);
    }
}

void PlainGraphics(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The labels and the font are made ahead, as the drawables hold theirs, so building strings is
    // not timed.
    std::vector<juce::String> labels;
    for (int i = 0; i < kColumns * kRows; ++i)
        labels.push_back(Label(i));
    const juce::Font font(12.0f);
    for (auto _ : state)
    {
        juce::Graphics g(scene.image);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            const juce::Rectangle<float> cell = Cell(i);
            g.setColour(juce::Colour(0xFF334455u));
            g.fillRoundedRectangle(cell, 5.0f);
            g.setColour(juce::Colour(0xFFCCDDEEu));
            g.drawRoundedRectangle(cell.reduced(0.5f), 4.0f, 1.0f);
            g.setColour(juce::Colours::white);
            g.setFont(font);
            g.drawText(labels[static_cast<size_t>(i)], cell, juce::Justification::centred, true);
        }
    }
}

} // namespace

BENCHMARK(Drawables)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainGraphics)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The two names must match the registered benchmarks.
    return JuceBenchMain::Run(argc, argv, "Drawables", "PlainGraphics", "1,000 TDrawables / plain juce::Graphics", 1.5);
}
