// One page of the widget editor's catalogue: eight template cards, each previewing its widget
// through a builder of its own, against the floor: the same eight components, each built from a
// description of its own (the styles and the one component, written beforehand) by a builder of
// its own into a root of its own. A preview must be built and rebuilt apart from the others, so
// the least a page needs is eight builder runs; one description of all eight skipped seven of
// them. Goal: within 2x, and the page under 300 ms.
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

void EightDescriptionsBuiltApart(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (int i = 0; i < kCards; ++i)
    {
        const std::string text = R"(<rootnode syntax_version="2"><predefined-styles>)" + Styles()[1] + Styles()[0] +
                                 R"(</predefined-styles><components x="0" y="0" w="242" h="242">)" + Widget(i) +
                                 "</components></rootnode>";
        paths.push_back(Folder() + "/widget" + std::to_string(i) + ".xml");
        std::ofstream(paths.back(), std::ios::binary) << text;
    }
    PreviewPresets presets;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<SmartComponent>> roots;
        for (const std::string& path : paths)
        {
            auto root = std::make_unique<SmartComponent>("widget");
            root->setSize(242, 242);
            PlainBuilder builder(&presets, &presets.midi, root.get());
            if (!builder.BuildUI(path, {}, {}, false) || root->getNumChildComponents() < 1)
                state.SkipWithError("a description did not build");
            roots.push_back(std::move(root));
        }
        for (auto& root : roots)
            root->DeleteAllSmartChildren();
    }
}
BENCHMARK(EightDescriptionsBuiltApart)->Unit(benchmark::kMillisecond);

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
        if (const auto ratio = reporter.Ratio("CataloguePageOfPreviews", "EightDescriptionsBuiltApart"))
            std::printf("ratio catalogue page / eight descriptions built apart: %.2f (goal: at most 2)\n", *ratio);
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
