// Expansion of a description that generates 10 000 elements through two nested loops, against
// a plain rapidxml walk over an already flat document of the same 10 000 elements (the floor).
// Two pairs: touching the attribute texts only (the cost of the expansion itself), and reading
// them through the typed getters (title with its constants expanded, geometry as expressions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

#include "RatioReporter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using UIBuilderUtils::ExpandFlags;

// These must agree with the loop bounds written as text in kLooped: 1 to 100 twice gives 100 * 100
// = 10 000 cells, and the touch benchmarks report an error on a different count.
constexpr int kRows = 100;
constexpr int kColumns = 100;
constexpr int kElements = kRows * kColumns;
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

// R is the outer loop, so the cells come out row by row, in the order FlatDocument writes them.
// Row 3, column 7 stands for the title cell_3_7 with x = 7*10 = 70 and y = 3*10 = 30.
const char* const kLooped = R"(<rootnode syntax_version="2"><components>
  <for src="R" from="1" to="100"><for src="C" from="1" to="100">
    <cell title="cell_${R}_${C}" x="C*10" y="R*10" w="8" h="8"/>
  </for></for>
</components></rootnode>)";

// Writes the same cells with the arithmetic already done: r = 3, c = 7 gives x="70" and y="30". A
// change to the cell in kLooped must be repeated here, or the two sides read different data. No
// whitespace goes between the cells, so the flat walks meet nothing but cells.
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

// The flat walks dereference the result without a test, so a document passed here needs a
// components element directly under its root, as both texts have.
const XmlNode* Components(const ParsedXmlDocument& document)
{
    return FindChildElement(*document.GetRootNode(), "components");
}

// Adds up the lengths rapidxml keeps with each value, so no text is converted or evaluated. The
// flat cell for row 1, column 1 gives 8 + 2 + 2 + 1 + 1 = 14.
size_t TouchAttributes(const XmlNode& node)
{
    size_t total = 0;
    for (const XmlAttribute* a = node.first_attribute(); a != nullptr; a = a->next_attribute())
        total += a->value_size();
    return total;
}

// Both read benchmarks use this, so the getters' cost is on both sides of the ratio. The context
// supplies the constants for the title and for the geometry expressions. Row 3, column 7 gives 8 +
// 70 + 30 + 8 + 8 = 124 from either document.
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
    // The rate flag multiplies the count by the iterations and divides by the time; the invert
    // flag turns that into seconds per element. An iteration of 1 ms shows as 1 ms / 10 000 = 100
    // ns.
    state.counters["per_element"] = benchmark::Counter(
        static_cast<double>(kElements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The looped description, parsed once, with the context that expands it.
struct LoopedDescription
{
    // The titles in kLooped are written with ${R} and ${C}. FlatRead sets the same flag on its own
    // context, so both sides read titles under one setting.
    LoopedDescription() { context.dollarSyntax = true; }

    // The expansion works on the same context that ExpandRead's visitor reads from, so the visitor
    // must do its reading during the call, while the loop variables belong to the current cell.
    void ForEachElement(UIBuilderUtils::NodeCallback visit)
    {
        UIBuilderUtils::ForEachChildNode(Components(*document), context, std::move(visit),
                                         ExpandFlags::PublishDoubles | ExpandFlags::TimeArrays);
    }

    // Parsed when the struct is built, ahead of the timed loop, so parsing is not part of the
    // measured time.
    std::unique_ptr<ParsedXmlDocument> document = ParseXmlString(kLooped, false);
    SShared context;
};

void ExpandTouch(benchmark::State& state)
{
    LoopedDescription looped;
    for (auto _ : state)
    {
        size_t total = 0;
        int count = 0;
        looped.ForEachElement([&](const XmlNode& node) {
            total += TouchAttributes(node);
            ++count;
        });
        // Guards the ratio: an expansion that produced too few cells would otherwise just look
        // fast.
        if (count != kElements)
            state.SkipWithError("wrong element count");
        // The total is the only product of the walk; without this the compiler could drop the work
        // that computes it.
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
    LoopedDescription looped;
    for (auto _ : state)
    {
        int64_t total = 0;
        looped.ForEachElement([&](const XmlNode& node) { total += ReadCell(node, looped.context); });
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
        const std::string ours = std::string("expand_loops/") + kind;
        const std::string floor = std::string("flat_rapidxml/") + kind;
        // A pair without a ratio prints nothing. The benchmarks are registered in microseconds, so
        // the factor 1000 gives nanoseconds: 1000 us per iteration is 1000 * 1000 / 10 000 = 100
        // ns per element. A change of unit above needs a change here.
        if (const auto ratio = reporter.Ratio(ours, floor))
            std::printf("ratio %-5s expansion / flat rapidxml walk: %6.2f  (%.1f ns vs %.1f ns per element)\n", kind,
                        *ratio, reporter.times.at(ours) * 1000.0 / kElements,
                        reporter.times.at(floor) * 1000.0 / kElements);
    }
    return 0;
}
