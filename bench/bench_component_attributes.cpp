// Applying the attributes of 1,000 component elements with GetSmartComponentAttribute, against
// a floor that evaluates the same geometry attributes with the typed getters and sets the
// bounds. Both create the components and add them to their panel. Goal: within 2x.
// The floor asks nothing about the attributes the elements lack: the least a reader needs to
// know which are absent is one walk over an element's own attributes, and each of the floor's
// look-ups makes that walk; the reader's many questions about absent names are its own cost.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "ParsedXmlDocument.h"
#include "RatioReporter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr int kCount = 1000;

// 1,000 elements in rows of 25, placed with expressions over the panel's size.
std::unique_ptr<ParsedXmlDocument> MakeDescription()
{
    std::string xml = "<panel>";
    for (int i = 0; i < kCount; ++i)
        xml += "<c x=\"" + std::to_string(i % 25) + " * PW / 25\" y=\"" + std::to_string(i / 25) +
               " * 20\" w=\"PW / 25\" h=\"20\"/>";
    xml += "</panel>";
    return std::make_unique<ParsedXmlDocument>(std::move(xml), false, "bench");
}

template <class Place>
void Build(benchmark::State& state, Place place)
{
    const auto description = MakeDescription();
    for (auto _ : state)
    {
        SmartComponent panel("panel");
        panel.setBounds(0, 0, 1000, 800);
        SShared context;
        for (const XmlNode* node = description->GetRootNode()->first_node(); node != nullptr;
             node = node->next_sibling())
        {
            auto* component = new SmartComponent("c");
            panel.addAndMakeVisible(component);
            place(*component, *node, context, panel);
            panel.AddSmartChild(component);
        }
        benchmark::DoNotOptimize(panel.GetSmartChildCount());
    }
}

void GetSmartComponentAttribute(benchmark::State& state)
{
    Build(state, [](SmartComponent& c, const XmlNode& node, SShared& context, SmartComponent&) {
        c.GetSmartComponentAttribute(node, context);
    });
}

void TypedGettersAndSetBounds(benchmark::State& state)
{
    Build(state, [](SmartComponent& c, const XmlNode& node, SShared& context, SmartComponent& panel) {
        auto& k = context.doubleConstants;
        k["PW"] = panel.getWidth();
        k["PH"] = panel.getHeight();
        constexpr double max = std::numeric_limits<double>::max();
        const double x = GetDoubleAttribute("x", &node, nullptr, 0, k, max);
        const double y = GetDoubleAttribute("y", &node, nullptr, 0, k, max);
        const double w = GetDoubleAttribute("w", &node, nullptr, 0, k, max);
        const double h = GetDoubleAttribute("h", &node, nullptr, 0, k, max);
        c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    });
}

juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

} // namespace

BENCHMARK(GetSmartComponentAttribute)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedGettersAndSetBounds)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.Ratio("GetSmartComponentAttribute", "TypedGettersAndSetBounds"))
        std::printf("ratio 1,000 elements read by the component / typed getters + setBounds: %.2f (goal: at most 2)\n",
                    *ratio);
    return 0;
}
