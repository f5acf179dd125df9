// Building a description of 2,000 "smartcomponent" nodes (40 groups of 49 children) with the
// builder, against a floor that parses the same file with rapidxml and creates the 2,000 smart
// components with their bounds in code.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"

#include "RatioReporter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Each group counts itself and its children: 40 * (1 + 49) = 2000 nodes, the number written into
// the benchmark names in main.
constexpr int kGroups = 40;
constexpr int kChildren = 49;

// The groups are stacked 20 pixels apart and fill the 800 pixel height exactly (40 * 20). Children
// sit 16 pixels apart, so the last one ends at 48 * 16 + 14 = 782, inside its group. Group 3's
// child 7 is "c3_7" at x = 112.
std::string Description()
{
    std::string text = "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"800\">";
    for (int g = 0; g < kGroups; ++g)
    {
        text += "<smartcomponent title=\"g" + std::to_string(g) + "\" x=\"0\" y=\"" + std::to_string(g * 20) +
                "\" w=\"800\" h=\"20\">";
        for (int c = 0; c < kChildren; ++c)
            text += "<smartcomponent title=\"c" + std::to_string(g) + "_" + std::to_string(c) + "\" x=\"" +
                    std::to_string(c * 16) + "\" y=\"2\" w=\"14\" h=\"16\"/>";
        text += "</smartcomponent>";
    }
    return text + "</components></rootnode>";
}

// The framework's builder with no parameters: "smartcomponent" is its own tag, and the
// component attribute reader places each one.
class BenchBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        // No node in the description names a parameter, so there is no controller to hand out and
        // nothing for ReleaseParameterController to free.
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// Set by main before the benchmarks run; both of them read the description from this path.
std::string g_path;

void BuildWithBuilder(benchmark::State& state)
{
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    for (auto _ : state)
    {
        // A fresh root each time keeps widgets from piling up across iterations. The builder is
        // declared after it and so goes first, while its root still exists.
        SmartComponent root("root");
        root.setSize(800, 800);
        BenchBuilder builder(&presets, &midi, &root);
        benchmark::DoNotOptimize(builder.BuildUI(g_path, {}, {}, false));
    }
}

// Creates one widget for each child of node, depth first, and recurses with that widget as the new
// parent. Each node must carry title, x, y, w and h, since the attribute lookups are dereferenced
// directly.
void Place(SmartComponent& parent, const XmlNode& node)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        auto read = [&](const char* name) { return std::atoi(ValueOf(*FindAttribute(*child, name)).data()); };
        auto* widget = new SmartComponent(std::string(ValueOf(*FindAttribute(*child, "title"))));
        widget->setBounds(read("x"), read("y"), read("w"), read("h"));
        parent.addAndMakeVisible(widget);
        parent.AddSmartChild(widget);
        // The recursion goes two levels deep here: the groups, then their children, whose own loop
        // ends at once because first_node() is null.
        Place(*widget, *child);
    }
}

void FloorInCode(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Reading and parsing stay inside the loop so that the floor pays for the file on each
        // iteration, not only for the widgets.
        std::ifstream in(g_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ParsedXmlDocument document(text.str(), false, g_path);
        SmartComponent root("root");
        root.setSize(800, 800);
        // The "components" element gets no widget of its own; its 40 groups go directly under
        // root.
        Place(root, *FindChildElement(*document.GetRootNode(), "components"));
        benchmark::DoNotOptimize(root.GetSmartChildCount());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the first component is made, and it outlives the singletons destroyed at
    // the end of main.
    juce::ScopedJuceInitialiser_GUI juce;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/qc-bench-builder-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_path = std::string(folder) + "/main.xml";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before a benchmark opens it.
    std::ofstream(g_path, std::ios::binary) << Description();
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder);

    benchmark::RegisterBenchmark("ui_builder/2000_nodes", BuildWithBuilder)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rapidxml_in_code/2000_nodes", FloorInCode)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Goal: within 3x of the floor.
    if (const auto ratio = reporter.Ratio("ui_builder/2000_nodes", "rapidxml_in_code/2000_nodes"))
        std::printf("ratio builder / rapidxml in code: %6.2f (goal: at most 3)\n", *ratio);

    ::unlink(g_path.c_str());
    ::rmdir(folder);
    TLookAndFeel::DestroyInstance();
    TFont::DestroyInstance();
    TarvelImageManager::DestroyInstance();
    return 0;
}
