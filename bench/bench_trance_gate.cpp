// The trance-gate step editor's ring: rebuilding its 32 segments with full geometry and
// painting it, against building and filling 32 juce::Path pie segments of the same ring.
// Goal: within 1.5x.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// Side of the square image in pixels, the same for both benchmarks so that they fill rings of
// similar extent.
constexpr int kSize = 200;

void Editor(benchmark::State& state)
{
    // Declared before the generator and the editor that refer to it, so it is destroyed after
    // them.
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    auto document = ParseXmlString(R"(<r><trance-gate-sequencer-editor><multiple_params title="steps" param="1"/>
        <multiple_params title="ties" param="2"/><multiple_params title="nb-steps" param="3"/>
        <multiple_params title="current-step" param="4"/></trance-gate-sequencer-editor></r>)",
                                   false);
    SShared context;
    context.parameterControllerGenerator = &generator;
    // The param attributes in the XML above are plain numbers, so the name itself is the id: "3"
    // becomes 3. A name that does not start with a number makes std::stol throw.
    context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
        return static_cast<int32_t>(std::stol(name));
    };
    auto gate = TranceGateSequencerEditor::Create(*document->GetRootNode()->first_node(), "gate", context);
    gate->setBounds(0, 0, kSize, kSize);
    // Cleared once here and then painted over on each pass, as in the peer, so clearing is not
    // timed.
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    for (auto _ : state)
    {
        gate->RebuildPaths(false);
        juce::Graphics g(image);
        gate->PaintDrawables(g);
    }
}

void JucePies(benchmark::State& state)
{
    // Inset by 2 on each side: the square runs from 2 to 198, which gives an outer radius of 98.
    const juce::Rectangle<float> square(2.0f, 2.0f, kSize - 4.0f, kSize - 4.0f);
    const float slot = juce::MathConstants<float>::twoPi / 32.0f;
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::blue);
        for (int i = 0; i < 32; ++i)
        {
            juce::Path pie;
            const float a = static_cast<float>(i) * slot;
            // Trimming 0.0188 rad at both ends leaves a gap of 0.0376 between neighbours. With a
            // slot of about 0.1963, segment 1 runs from about 0.2151 to 0.3739. The last argument
            // is the hole's share of the radius: 0.8 * 98 = 78.4, a band 19.6 wide.
            pie.addPieSegment(square, a + 0.0188f, a + slot - 0.0188f, 0.8f);
            g.fillPath(pie);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("trance_gate/rebuild_and_paint32", Editor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("juce_pie_segments/fill32", JucePies)->Unit(benchmark::kMicrosecond);
    // Both names must repeat the registered strings exactly for the ratio to be found.
    return JuceBenchMain::Run(argc, argv, "trance_gate/rebuild_and_paint32", "juce_pie_segments/fill32",
                              "trance-gate rebuild and paint vs 32 juce::Path pie segments", 1.5);
}
