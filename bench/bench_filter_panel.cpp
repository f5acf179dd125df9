// Filling a flow filter panel with 400 names and laying it out, against 400 JUCE text buttons
// placed by a wrapping flex box of the same width (the peer). The panel's items tell a screen
// reader their name and how to move through them, a title that differs from the shown text:
// the peer gives its buttons the same titles, the least a JUCE panel needs to say as much.
#include "JuceBenchMain.h"
#include "RatioReporter.h"

#include <rapidxml.hpp>

#include "language/description/SShared.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tarvel::JuceTarvelLib;

namespace
{

constexpr int kNames = 400;
constexpr int kWidth = 900;

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kNames; ++i)
            made.push_back("Name " + std::to_string(i * 7919 % 100000));
        return made;
    }();
    return names;
}

void FilterPanel(benchmark::State& state)
{
    std::string text = R"(<panel item-h="24" padding="4"/>)";
    text.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    DeclarativeUI::SShared context;
    auto panel = SimpleFilledComponent::Create(*document.first_node(), "bench", context);
    panel->setBounds(0, 0, kWidth, 24);
    panel->initialised = true;
    // Alternating between two fills: every run renames all items and lays them out again.
    std::vector<std::string> reversed(Names().rbegin(), Names().rend());
    bool flip = false;
    for (auto _ : state)
    {
        panel->SetItems(flip ? reversed : Names(), false, true);
        flip = !flip;
        benchmark::DoNotOptimize(panel->getHeight());
    }
    state.counters["rows"] = static_cast<double>(panel->rowCount);
}

void FlexBoxButtons(benchmark::State& state)
{
    juce::Component parent;
    parent.setBounds(0, 0, kWidth, 24);
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    for (int i = 0; i < kNames; ++i)
    {
        buttons.push_back(std::make_unique<juce::TextButton>());
        parent.addAndMakeVisible(*buttons.back());
    }
    std::vector<std::string> reversed(Names().rbegin(), Names().rend());
    bool flip = false;
    const juce::Font font(15.0f);
    for (auto _ : state)
    {
        const std::vector<std::string>& names = flip ? reversed : Names();
        flip = !flip;
        juce::FlexBox box;
        box.flexWrap = juce::FlexBox::Wrap::wrap;
        box.alignContent = juce::FlexBox::AlignContent::flexStart;
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            buttons[i]->setButtonText(juce::String(names[i]));
            buttons[i]->setTitle(juce::String(names[i] + SimpleFilledComponent::kArrowsSuffix));
            const float width =
                std::max(std::ceil(font.getStringWidthFloat(buttons[i]->getButtonText())) + 10.0f, 48.0f);
            box.items.add(juce::FlexItem(*buttons[i]).withWidth(width).withHeight(24.0f).withMargin({0, 4, 4, 0}));
        }
        box.performLayout(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(kWidth), 100000.0f));
        benchmark::DoNotOptimize(buttons.back()->getY());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("filters/fill_400_flow", FilterPanel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peer/flexbox_400_text_buttons", FlexBoxButtons)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("filters/fill_400_flow", "peer/flexbox_400_text_buttons"))
            std::printf("ratio filter panel fill / flex box of text buttons, 400 names: %.2f (goal: at most 2.0)\n",
                        *ratio);
        PrintPeakMemory();
    });
}
