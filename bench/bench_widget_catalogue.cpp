// One page of the widget editor's catalogue: eight template cards, each previewing its widget
// through a builder of its own, against building the same eight components in one description
// with one builder. Goal: within 2x, and the page under 300 ms.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "RatioReporter.h"
#include "Resources.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"
#include "devtools/debug/WidgetEditor.h"
#include "devtools/debug/WidgetPreviewer.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr int kCards = 8;

std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qc-bench-catalogue-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string Widget(int i)
{
    return "<smartcomponent title=\"W" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"120\" h=\"40\" text=\"Widget " +
           std::to_string(i) + "\" bg-color=\"#FF2E3033\" text-color=\"#FFF0F0F0\" predefined-style=\"S\"/>";
}

const std::vector<std::string>& Styles()
{
    static const std::vector<std::string> styles{R"(<predefined-style title="S:P" font-size="14"/>)",
                                                 R"(<predefined-style title="P" text-uppercase="1"/>)"};
    return styles;
}

struct PlainBuilder : UIBuilder
{
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// The product's preset manager as the previews need it: a builder for each preview.
struct PreviewPresets : IPresetManager
{
    UIBuilder* CreateUIBuilder(int, SmartComponent* root) override { return new PlainBuilder(this, &midi, root); }
    BasicMidiAssignmentManager midi;
};

void CataloguePageOfPreviews(benchmark::State& state)
{
    PreviewPresets presets;
    std::vector<Debug::WidgetTemplate> entries(kCards);
    for (int i = 0; i < kCards; ++i)
    {
        entries[static_cast<size_t>(i)].category = 1;
        entries[static_cast<size_t>(i)].name = "W" + std::to_string(i);
        entries[static_cast<size_t>(i)].component = Widget(i);
        entries[static_cast<size_t>(i)].styles = Styles();
    }
    for (auto _ : state)
    {
        SmartComponent container("catalog-templates");
        container.setSize(1050, 700);
        for (Debug::WidgetTemplate& entry : entries)
        {
            entry.card = std::make_unique<Debug::WidgetTemplateComponent>(entry);
            entry.card->CreateParts();
            entry.card->SetupParts(&presets);
            entry.card->setBounds(0, 0, 242, 242);
            entry.card->Refresh();
            container.addAndMakeVisible(entry.card.get());
        }
        if (entries.front().card->GetPreview()->getNumChildComponents() == 0)
            state.SkipWithError("a preview did not build");
        benchmark::DoNotOptimize(container.getNumChildComponents());
        container.removeAllChildren();
        for (Debug::WidgetTemplate& entry : entries)
            entry.card.reset();
    }
    state.counters["cards"] = kCards;
}
BENCHMARK(CataloguePageOfPreviews)->Unit(benchmark::kMillisecond);

void OneDescriptionOfTheSameComponents(benchmark::State& state)
{
    std::string text = R"(<rootnode syntax_version="2"><predefined-styles>)" + Styles()[1] + Styles()[0] +
                       R"(</predefined-styles><components x="0" y="0" w="1050" h="700">)";
    for (int i = 0; i < kCards; ++i)
        text += Widget(i);
    const std::string path = Folder() + "/page.xml";
    std::ofstream(path, std::ios::binary) << text << "</components></rootnode>";
    PreviewPresets presets;
    for (auto _ : state)
    {
        SmartComponent root("page");
        root.setSize(1050, 700);
        {
            PlainBuilder builder(&presets, &presets.midi, &root);
            if (!builder.BuildUI(path, {}, {}, false) || root.getNumChildComponents() < kCards)
                state.SkipWithError("the description did not build");
        }
        root.DeleteAllSmartChildren();
    }
}
BENCHMARK(OneDescriptionOfTheSameComponents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &JuceBenchMain::NoApplication;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // The previews build over the product's interface file, named after this program.
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(Folder());
        std::ofstream(Folder() + "/" + Debug::ProgramName() + "_gui.xml", std::ios::binary)
            << R"(<rootnode syntax_version="2"><components x="0" y="0" w="10" h="10"/></rootnode>)";
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        if (const auto ratio = reporter.Ratio("CataloguePageOfPreviews", "OneDescriptionOfTheSameComponents"))
            std::printf("ratio catalogue page / one description: %.2f (goal: at most 2)\n", *ratio);
        if (const auto page = reporter.times.find("CataloguePageOfPreviews"); page != reporter.times.end())
            std::printf("catalogue page of %d previews: %.2f ms (goal: under 300 ms)\n", kCards, page->second);
        TLookAndFeel::DestroyInstance();
        TFont::DestroyInstance();
        TarvelImageManager::DestroyInstance();
    }
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
