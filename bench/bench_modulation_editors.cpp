// The modulation editors' models against their floor: a refresh of a matrix source editor (32
// sources x 128 destinations, 16 modulations on the shown destination) against the least a
// refresh must do, in plain JUCE: read the shown destination's 32 amount cells through
// controllers of their own, then give each of the 16 modulations a knob (a component and its
// colour) in its place in the grid (four a row, as the editor's attributes say) in its
// source's colour, and place the editor's frame (goal: within 3x; reading the cells alone, the
// former floor, leaves out the knobs the refresh exists to show). And the slots model's list of
// what a source modulates over 128 destinations x 8 slots, in microseconds. Prints the ratio
// after the table; never fails.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/widgets/modulation/ModulationMatrix.h"
#include "rest/widgets/modulation/ModulationSlots.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/composed/Sliders.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int kSources = 32;
constexpr int kDestinations = 128;
constexpr int kModulations = 16;
constexpr int kShownDestination = 5;
constexpr int32_t kFirstAmount = 10000;

struct Description
{
    explicit Description(const std::string& xml, SliderTest::FakeGenerator& generator)
        : document(ParseXmlString("<r>" + xml + "</r>", false))
    {
        context.parameterControllerGenerator = &generator;
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
    }
    const rapidxml::xml_node<>& Node() const { return *document->GetRootNode()->first_node(); }
    std::unique_ptr<ParsedXmlDocument> document;
    SShared context;
};

struct Owner : IModulationEditor::OwnerComp
{
    bool IsHovered() const override { return true; }
    int GetIndex() const override { return kShownDestination; }
    juce::Rectangle<int> GetBoundsForEditor() const override { return {300, 100, 60, 30}; }
    juce::Component* GetComponent() override { return &component; }
    juce::Component component;
};

int32_t AmountCell(int source, int dest)
{
    return kFirstAmount + source + kSources * dest;
}

// Every amount cell of the matrix, 16 of them modulating the shown destination: both sides read
// their cells out of a registry of this size.
void FillAmountCells(SliderTest::FakeRegistry& registry)
{
    for (int s = 0; s < kSources; ++s)
        for (int d = 0; d < kDestinations; ++d)
            registry.At(AmountCell(s, d)).value = 0.5f;
    for (int s = 0; s < kModulations; ++s)
        registry.At(AmountCell(2 * s, kShownDestination)).value = 0.7f;
}

struct Matrix
{
    Matrix()
    {
        FillAmountCells(registry);
        std::string colours;
        for (int s = 0; s < kSources; ++s)
            colours += std::string(s == 0 ? "" : ",") + "#FF8000";
        Description description(R"(<e nb-src="32" nb-dest="128" src-limit="16" src-colors=")" + colours +
                                    R"("><multiple_params param="10000" title="first-amount"/></e>)",
                                generator);
        editor = SourceEditorWithMatrix::Create(description.Node(), "E", description.context);
        root.setBounds(0, 0, 1200, 900);
        root.addChildComponent(editor.get());
        auto* background = new SmartComponent("E Background");
        editor->addAndMakeVisible(background);
        editor->AddSmartChild(background);
        for (int j = 1; j <= kModulations; ++j)
        {
            Description knob(R"(<softknob param="1"/>)", generator);
            ISlider* slider = CreateSliderComposer(knob.Node(), "E Amount " + std::to_string(j), nullptr, knob.context);
            background->addAndMakeVisible(slider);
            background->AddSmartChild(slider);
        }
        editor->UpdateAfterChildrenLoading();
        editor->SetOwner(&owner);
        editor->stopTimer(IModulationEditor::ShowTimer);
    }
    ~Matrix() { root.removeAllChildren(); }

    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    juce::Component root;
    Owner owner;
    std::unique_ptr<SourceEditorWithMatrix> editor;
};

void MatrixRefresh(benchmark::State& state)
{
    Matrix matrix;
    for (auto _ : state)
        matrix.editor->RefreshContent();
    state.counters["knobs"] = static_cast<double>(matrix.editor->GetModulationEntries().size());
}

// A knob as little as it can be: a component and its colour, repainted when the colour changes.
struct PlainKnob : juce::Component
{
    void SetColour(juce::Colour c)
    {
        if (c != colour)
        {
            colour = c;
            repaint();
        }
    }
    juce::Colour colour;
};

void AmountCellsAndKnobPlaces(benchmark::State& state)
{
    SliderTest::FakeRegistry registry;
    FillAmountCells(registry);
    SliderTest::FakeGenerator generator{registry};
    std::vector<std::unique_ptr<IParameterController>> controllers;
    for (int s = 0; s < kSources; ++s)
        controllers.emplace_back(
            generator.CreateParameterController(AmountCell(s, kShownDestination), nullptr, nullptr));
    juce::Component root;
    root.setBounds(0, 0, 1200, 900);
    juce::Component frame;
    root.addAndMakeVisible(frame);
    std::vector<std::unique_ptr<PlainKnob>> knobs;
    for (int j = 0; j < kModulations; ++j)
    {
        knobs.push_back(std::make_unique<PlainKnob>());
        frame.addAndMakeVisible(*knobs.back());
    }
    const juce::Colour sourceColour(0xFFFF8000u);
    constexpr int kKnob = 60, kMargin = 10, kPerRow = 4;
    for (auto _ : state)
    {
        size_t shown = 0;
        for (size_t s = 0; s < controllers.size(); ++s)
        {
            if (controllers[s]->GetNormalizedValue() == 0.5f || shown >= knobs.size())
                continue;
            PlainKnob& knob = *knobs[shown];
            const int place = static_cast<int>(shown++);
            knob.setBounds(kMargin + kKnob * (place % kPerRow), kMargin + kKnob * (place / kPerRow), kKnob, kKnob);
            knob.SetColour(sourceColour);
        }
        const int rows = (static_cast<int>(shown) + kPerRow - 1) / kPerRow;
        frame.setBounds(300, 130, 2 * kMargin + kPerRow * kKnob, 2 * kMargin + rows * kKnob);
        benchmark::DoNotOptimize(shown);
    }
}

void SlotsSourceModulations(benchmark::State& state)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    std::string xml = R"(<e nb-src="32" nb-dest="128" src-limit="8" src-colors=")";
    for (int s = 0; s < kSources; ++s)
        xml += std::string(s == 0 ? "" : ",") + "#FF8000";
    xml += R"(" dest-names=")";
    for (int d = 0; d < kDestinations; ++d)
        xml += std::string(d == 0 ? "" : ",") + "d" + std::to_string(d);
    xml += "\">";
    for (int d = 0; d < kDestinations; ++d)
    {
        const int32_t amount = 20000 + 16 * d, source = 40000 + 16 * d;
        xml += "<multiple_params param=\"" + std::to_string(amount) + "\"/><multiple_params param=\"" +
               std::to_string(source) + "\"/>";
        for (int j = 0; j < 8; ++j)
        {
            registry.At(amount + j).value = j % 2 == 0 ? 0.7f : 0.5f;
            auto& items = registry.At(source + j).items;
            items.assign(kSources + 1, "s");
            registry.At(source + j).value = static_cast<float>((d + j) % kSources + 1) / kSources;
        }
    }
    xml += "</e>";
    Description description(xml, generator);
    auto editor = DestinationEditorWithSlots::Create(description.Node(), "D", description.context);
    size_t found = 0;
    for (auto _ : state)
    {
        found = editor->GetSourceModulations(3).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["destinations"] = static_cast<double>(found);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("matrix_source_editor/refresh32x128", MatrixRefresh)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("amount_cells_and_knobs/read32place16", AmountCellsAndKnobPlaces)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("slots_destination_editor/source128x8", SlotsSourceModulations)
        ->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::Run(argc, argv, "matrix_source_editor/refresh32x128", "amount_cells_and_knobs/read32place16",
                              "matrix source editor refresh vs amount cell reads and knob places", 3.0);
}
