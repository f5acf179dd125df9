// Expansion of a description that generates 10 000 elements through two nested loops, against
// a plain rapidxml walk over an already flat document of the same 10 000 elements (the floor).
// Two pairs: touching the attribute texts only (the cost of the expansion itself), and reading
// them through the typed getters (title with its constants expanded, geometry as expressions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeclarativeUI/SShared.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/XMLUtils.h"
#include "XmlTools.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using UIBuilderUtils::ExpandFlags;

constexpr int kRows = 100;
constexpr int kColumns = 100;
constexpr int kElements = kRows * kColumns;
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

const char* const kLooped = R"(<rootnode syntax_version="2"><components>
  <for src="R" from="1" to="100"><for src="C" from="1" to="100">
    <cell title="cell_${R}_${C}" x="C*10" y="R*10" w="8" h="8"/>
  </for></for>
</components></rootnode>)";

std::string FlatDocument()
{
    std::string text = R"(<rootnode syntax_version="2"><components>)";
    for (int r = 1; r <= kRows; ++r)
    {
        for (int c = 1; c <= kColumns; ++c)
        {
            text += "<cell title=\"cell_" + std::to_string(r) + "_" + std::to_string(c) + "\" x=\"" +
                    std::to_string(c * 10) + "\" y=\"" + std::to_string(r * 10) + "\" w=\"8\" h=\"8\"/>";
        }
    }
    return text + "</components></rootnode>";
}

const XmlNode* Components(const ParsedXmlDocument& document)
{
    return FindChildElement(*document.GetRootNode(), "components");
}

size_t TouchAttributes(const XmlNode& node)
{
    size_t total = 0;
    for (const XmlAttribute* a = node.first_attribute(); a != nullptr; a = a->next_attribute())
        total += a->value_size();
    return total;
}

int64_t ReadCell(const XmlNode& node, SShared& context)
{
    const std::string title = context.GetRequiredStringAttribute("title", &node, nullptr, "");
    int64_t total = static_cast<int64_t>(title.size());
    for (const char* name : {"x", "y", "w", "h"})
        total += GetIntAttribute(name, &node, nullptr, 0, context.doubleConstants, kNoLimit);
    return total;
}

void SetPerElement(benchmark::State& state)
{
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(kElements), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void ExpandTouch(benchmark::State& state)
{
    auto document = ParseXmlString(kLooped, false);
    SShared context;
    context.dollarSyntax = true;
    for (auto _ : state)
    {
        size_t total = 0;
        int count = 0;
        UIBuilderUtils::ForEachChildNode(
            Components(*document), context,
            [&](const XmlNode& node) {
                total += TouchAttributes(node);
                ++count;
            },
            ExpandFlags::PublishDoubles | ExpandFlags::TimeArrays);
        if (count != kElements)
            state.SkipWithError("wrong element count");
        benchmark::DoNotOptimize(total);
    }
    SetPerElement(state);
}

void FlatTouch(benchmark::State& state)
{
    auto document = ParseXmlString(FlatDocument(), false);
    for (auto _ : state)
    {
        size_t total = 0;
        int count = 0;
        for (const XmlNode* node = Components(*document)->first_node(); node != nullptr; node = node->next_sibling())
        {
            total += TouchAttributes(*node);
            ++count;
        }
        if (count != kElements)
            state.SkipWithError("wrong element count");
        benchmark::DoNotOptimize(total);
    }
    SetPerElement(state);
}

void ExpandRead(benchmark::State& state)
{
    auto document = ParseXmlString(kLooped, false);
    SShared context;
    context.dollarSyntax = true;
    for (auto _ : state)
    {
        int64_t total = 0;
        UIBuilderUtils::ForEachChildNode(
            Components(*document), context, [&](const XmlNode& node) { total += ReadCell(node, context); },
            ExpandFlags::PublishDoubles | ExpandFlags::TimeArrays);
        benchmark::DoNotOptimize(total);
    }
    SetPerElement(state);
}

void FlatRead(benchmark::State& state)
{
    auto document = ParseXmlString(FlatDocument(), false);
    SShared context;
    context.dollarSyntax = true;
    for (auto _ : state)
    {
        int64_t total = 0;
        for (const XmlNode* node = Components(*document)->first_node(); node != nullptr; node = node->next_sibling())
            total += ReadCell(*node, context);
        benchmark::DoNotOptimize(total);
    }
    SetPerElement(state);
}

// Keeps the mean time per iteration of every run for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("expand_loops/touch", ExpandTouch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("flat_rapidxml/touch", FlatTouch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("expand_loops/read", ExpandRead)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("flat_rapidxml/read", FlatRead)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: the expansion takes longer than the flat walk.
    for (const char* kind : {"touch", "read"})
    {
        const auto ours = reporter.times.find(std::string("expand_loops/") + kind);
        const auto floor = reporter.times.find(std::string("flat_rapidxml/") + kind);
        if (ours == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0)
            continue;
        std::printf("ratio %-5s expansion / flat rapidxml walk: %6.2f  (%.1f ns vs %.1f ns per element)\n", kind,
                    ours->second / floor->second, ours->second * 1000.0 / kElements,
                    floor->second * 1000.0 / kElements);
    }
    return 0;
}
