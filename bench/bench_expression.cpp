// Expression evaluation of typical interface expressions against muparser.
// Our evaluator always parses while it evaluates; muparser is measured both ways:
// parse once and evaluate many times, and parse plus evaluate each time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <muParser.h>

#include "CException.h"
#include "math/ArithmeticExpression.h"

#include "RatioReporter.h"

namespace
{

// Times three expressions, each evaluated in four ways, and prints how our evaluator compares with
// muparser. All sides take their inputs from one global set of values: ours copies them into a
// constant map, while muparser reads them through pointers. The main function first checks that
// both sides agree, then registers four benchmarks per expression, runs them, and finds the
// results again by the names it built from the labels.
struct Sample
{
    const char* label;
    const char* text;
};

// With the values below, "size" gives 400/2+10 = 210, "condition" is true through its first half,
// and "layout" gives (400-16)/4 + 0 - 15*2/5 + 1 = 91.
const Sample kSamples[] = {
    {"size", "PW/2+10"},
    {"condition", "(PW>100 && PH<50) || FILL==1"},
    {"layout", "(PW - 2*MARGIN) / COLS + (PH > 200 && FILL == 1) * 4 - (OFFSET + 3) * 2 / 5 + (COLS >= 3 || PW < 50)"},
};

struct Values
{
    double pw = 400;
    double ph = 30;
    double fill = 1;
    double margin = 8;
    double cols = 4;
    double offset = 12;
};

// Global because muparser keeps the addresses of these fields, so they must outlive each parser. A
// later change would reach the next muparser evaluation, but not a constant map already built.
Values g_values;

ArithmeticExpression::ConstantMap HashConstants()
{
    return {{"PW", g_values.pw},         {"PH", g_values.ph},     {"FILL", g_values.fill},
            {"MARGIN", g_values.margin}, {"COLS", g_values.cols}, {"OFFSET", g_values.offset}};
}

void DefineVariables(mu::Parser& parser)
{
    parser.DefineVar("PW", &g_values.pw);
    parser.DefineVar("PH", &g_values.ph);
    parser.DefineVar("FILL", &g_values.fill);
    parser.DefineVar("MARGIN", &g_values.margin);
    parser.DefineVar("COLS", &g_values.cols);
    parser.DefineVar("OFFSET", &g_values.offset);
}

void Ours(benchmark::State& state, const char* text)
{
    // Built before the loop, so filling the map is not part of the measured time.
    const auto constants = HashConstants();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ArithmeticExpression::Evaluate(text, constants));
    }
}

void OursOrdered(benchmark::State& state, const char* text)
{
    const auto hash = HashConstants();
    // The same six constants in the other map type, so the difference from the plain run comes
    // from the container. This variant shows in the table but not in the printed ratios.
    const ArithmeticExpression::OrderedConstantMap constants(hash.begin(), hash.end());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ArithmeticExpression::Evaluate(text, constants));
    }
}

void MuParserParseOnce(benchmark::State& state, const char* text)
{
    mu::Parser parser;
    DefineVariables(parser);
    parser.SetExpr(text);
    // muparser parses on the first evaluation and reuses the parsed form afterwards; doing that
    // here keeps parsing out of the loop.
    parser.Eval();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(parser.Eval());
    }
}

void MuParserParseEach(benchmark::State& state, const char* text)
{
    mu::Parser parser;
    DefineVariables(parser);
    for (auto _ : state)
    {
        // Setting the expression again discards the parsed form, so the next evaluation has to
        // parse anew.
        parser.SetExpr(text);
        benchmark::DoNotOptimize(parser.Eval());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The same result on both sides before timing anything.
    for (const auto& sample : kSamples)
    {
        mu::Parser parser;
        DefineVariables(parser);
        parser.SetExpr(sample.text);
        const double peer = parser.Eval();
        const double ours = ArithmeticExpression::Evaluate(sample.text, HashConstants());
        // An exact comparison of doubles, without tolerance. A mismatch prints a warning but
        // neither stops the run nor changes the exit code.
        if (peer != ours)
        {
            std::printf("warning: %s gives %g here and %g with muparser\n", sample.label, ours, peer);
        }
    }

    for (const auto& sample : kSamples)
    {
        const std::string label = sample.label;
        benchmark::RegisterBenchmark(("ours/" + label).c_str(), Ours, sample.text);
        benchmark::RegisterBenchmark(("ours_ordered/" + label).c_str(), OursOrdered, sample.text);
        benchmark::RegisterBenchmark(("muparser_parse_once/" + label).c_str(), MuParserParseOnce, sample.text);
        benchmark::RegisterBenchmark(("muparser_parse_each/" + label).c_str(), MuParserParseEach, sample.text);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: ours takes longer than the peer.
    for (const auto& sample : kSamples)
    {
        const std::string label = sample.label;
        const auto once = reporter.Ratio("ours/" + label, "muparser_parse_once/" + label);
        const auto each = reporter.Ratio("ours/" + label, "muparser_parse_each/" + label);
        // A ratio is empty if one of its benchmarks has no result, for example when a command-line
        // filter left it out; that expression then gets no line.
        if (!once || !each)
        {
            continue;
        }
        std::printf("ratio %-10s ours / muparser parse-once-eval-many: %6.2f   ours / muparser parse+eval: %6.2f\n",
                    sample.label, *once, *each);
    }
    return 0;
}
