// Shortening a 4 kB text to fit a 100-pixel text box (TextBox::EllipsizeText), against one
// measurement of the whole text with juce::Font::getStringWidthFloat (the floor). The cut
// length is searched by halving, so the cost stays a small multiple of one measurement.
// Goal: within 20x.
#include <benchmark/benchmark.h>

#include <string>

#include "JuceBenchMain.h"
#include "core/widgets/textbox/TextBox.h"

namespace
{

using Tarvel::JuceTarvelLib::TextBox;
using Tarvel::JuceTarvelLib::TextBoxAttribute;

std::string LongText()
{
    std::string text;
    while (text.size() < 4096)
        text += "Output routing for channel pair " + std::to_string(text.size()) + ", ";
    return text.substr(0, 4096);
}

void BM_EllipsizeText(benchmark::State& state)
{
    TextBox box("bench", TextBoxAttribute{});
    box.setBounds(0, 0, 100, 24);
    box.GetEditor().setBounds(0, 0, 100, 24);
    const std::string text = LongText();
    for (auto _ : state)
        benchmark::DoNotOptimize(box.EllipsizeText(text));
}
BENCHMARK(BM_EllipsizeText);

void BM_WholeTextWidth(benchmark::State& state)
{
    TextBox box("bench", TextBoxAttribute{});
    const juce::Font font = box.GetEditor().getFont();
    const juce::String text(LongText());
    for (auto _ : state)
        benchmark::DoNotOptimize(font.getStringWidthFloat(text));
}
BENCHMARK(BM_WholeTextWidth);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "BM_EllipsizeText", "BM_WholeTextWidth", "ellipsize / whole-text width",
                              20.0);
}
