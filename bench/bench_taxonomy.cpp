// A pack check's taxonomy look-ups: the type, the subtype and five characteristics of 100,000
// presets through the taxonomy's checks, against hash sets built for exactly these questions
// (the floor).

#include "RatioReporter.h"

#include "core/presets/taxonomy/PresetTaxonomy.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using namespace Tarvel::JuceTarvelLib::PresetTaxonomy;

struct SyntheticPreset
{
    std::string type;
    std::string subtype;
    std::vector<std::pair<std::string, std::string>> characteristics; // category, word
};

// Mostly valid presets, with one word in ten unknown.
const std::vector<SyntheticPreset>& Presets()
{
    static const std::vector<SyntheticPreset> presets = [] {
        // The fixed seed makes the draws repeatable from run to run, as long as the taxonomy's
        // tables stay the same.
        std::mt19937 random(42);
        std::vector<std::pair<std::string, std::string>> subtypes;
        // Flattened to pairs so that each subtype is equally likely: a type with 20 subtypes is
        // drawn about ten times as often as one with 2, and a type with none is never drawn.
        for (const auto& [type, list] : InstrumentTypes())
            for (const std::string& subtype : list)
                subtypes.emplace_back(type, subtype);
        std::vector<std::pair<std::string, std::string>> words;
        for (const auto& [category, list] : InstrumentCharacteristics())
            for (const std::string& word : list)
                words.emplace_back(category, word);
        std::vector<SyntheticPreset> made(100000);
        for (SyntheticPreset& preset : made)
        {
            // Type and subtype come from one pair, so they belong together unless the subtype is
            // replaced below. The type itself is always a known one. The list must not be empty,
            // as the remainder by zero is undefined.
            const auto& [type, subtype] = subtypes[random() % subtypes.size()];
            preset.type = type;
            preset.subtype = random() % 10 == 0 ? "Unknown Subtype" : subtype;
            for (int i = 0; i < 5; ++i)
            {
                const auto& [category, word] = words[random() % words.size()];
                // Five draws at one in ten leave about half an unknown word per preset. The draws
                // are independent, so a preset can hold the same word twice.
                preset.characteristics.emplace_back(category, random() % 10 == 0 ? "Unknown Word" : word);
            }
        }
        return made;
    }();
    return presets;
}

void Taxonomy(benchmark::State& state)
{
    const auto& presets = Presets();
    const TextTable& types = InstrumentTypes();
    const TextTable& words = InstrumentCharacteristics();
    for (auto _ : state)
    {
        size_t valid = 0;
        for (const SyntheticPreset& preset : presets)
        {
            // Every check that passes adds one. Each preset asks seven questions, 700,000 a pass,
            // of which about 100,000 * (1 + 0.9 + 4.5) = 640,000 should pass.
            valid += IsValidType(types, preset.type);
            valid += IsValidSubtype(types, preset.type, preset.subtype);
            for (const auto& [category, word] : preset.characteristics)
                valid += IsAllowedCharacteristic(words, category, word);
        }
        benchmark::DoNotOptimize(valid);
    }
}

// Asks the same seven questions per preset as Taxonomy, with the sets and the joined keys all
// built before the timed loop.
void Floor(benchmark::State& state)
{
    const auto& presets = Presets();
    std::unordered_set<std::string> typeSet;
    std::unordered_set<std::string> subtypeSet;
    std::unordered_set<std::string> wordSet;
    for (const auto& [type, list] : InstrumentTypes())
    {
        typeSet.insert(type);
        // The line break keeps the two parts apart: without it, "AB" with "C" and "A" with "BC"
        // would give the same key.
        for (const std::string& subtype : list)
            subtypeSet.insert(type + '\n' + subtype);
    }
    for (const auto& [category, list] : InstrumentCharacteristics())
        for (const std::string& word : list)
            wordSet.insert(category + '\n' + word);
    // The keys are joined beforehand: the floor pays for the hash and the compare only.
    std::vector<std::string> subtypeKeys;
    // One flat list with five keys per preset, in preset order: those of preset i are at 5 * i to
    // 5 * i + 4.
    std::vector<std::string> wordKeys;
    for (const SyntheticPreset& preset : presets)
    {
        subtypeKeys.push_back(preset.type + '\n' + preset.subtype);
        for (const auto& [category, word] : preset.characteristics)
            wordKeys.push_back(category + '\n' + word);
    }
    for (auto _ : state)
    {
        size_t valid = 0;
        // Runs through wordKeys alongside i and starts again at 0 on each pass, or the second pass
        // would read beyond the end.
        size_t w = 0;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            valid += typeSet.count(presets[i].type);
            valid += subtypeSet.count(subtypeKeys[i]);
            // The 5 must equal the number of characteristics Presets() gives each preset;
            // otherwise w drifts away from preset i.
            for (int j = 0; j < 5; ++j)
                valid += wordSet.count(wordKeys[w++]);
        }
        benchmark::DoNotOptimize(valid);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // These two names are looked up again in the Ratio call below, so they have to change
    // together.
    benchmark::RegisterBenchmark("taxonomy/check_100000_presets", Taxonomy)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/unordered_sets_100000_presets", Floor)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Ratio > 1: the taxonomy's checks take longer than the hash sets (goal: within 2).
    if (const auto ratio = reporter.Ratio("taxonomy/check_100000_presets", "floor/unordered_sets_100000_presets"))
        std::printf("ratio taxonomy checks / hash-set floor: %6.2f\n", *ratio);
    return 0;
}
