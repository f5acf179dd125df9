// The parameter-name field of the sound-design tools: one keystroke's suggestions over 10,000
// names (filter, list window sized and filled), against the floor of a plain substring loop
// over names lowered beforehand.
#include "JuceBenchMain.h"

#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "rest/sounddesign/TypeaheadEditor.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::SoundDesignManager;

// Both benchmarks run over this many names, and the registered names in main carry the same 10000
// as text, so a change here needs a change there too.
constexpr size_t kNames = 10000;
// The loops step through these with key++ % 8, so the modulus has to follow the number of entries.
// The mixed case makes both sides ignore case: "CUT" has to find "_Cutoff".
const char* const kTyped[] = {"osc", "CUT", "env2", "Lfo1_R", "z", "level", "_a", "filter"};

const std::vector<std::string>& Names()
{
    // Built once, on the first call. The part changes with each i, the tail with every 8th and the
    // number with every 64th, and the index at the end keeps each name unique: i = 100 gives
    // parts[4], 100 / 64 = 1 and tails[12 % 8 = 4], so "Amp1_Depth_100".
    static const std::vector<std::string> names = [] {
        const char* parts[] = {"Osc", "Filter", "Env", "Lfo", "Amp", "Fx", "Mod", "Voice"};
        const char* tails[] = {"_Level", "_Cutoff", "_Attack", "_Rate", "_Depth", "_Pan", "_Tune", "_Mix"};
        std::vector<std::string> list;
        for (size_t i = 0; i < kNames; ++i)
            list.push_back(std::string(parts[i % 8]) + std::to_string(i / 64) + tails[(i / 8) % 8] + "_" +
                           std::to_string(i));
        return list;
    }();
    return names;
}

class Manager : public IPresetManager
{
public:
    std::vector<uint32_t> GetParameterIds(uint32_t) override
    {
        // An id is simply the index of its name, 0 to 9999, which is why GetParameterPresetName
        // can look it up directly. Ids from elsewhere must stay in that range.
        std::vector<uint32_t> ids(Names().size());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = static_cast<uint32_t>(i);
        return ids;
    }
    std::string GetParameterPresetName(uint32_t id) override { return Names()[id]; }
};

void Keystrokes(benchmark::State& state)
{
    // The controller points to the manager and the field to the controller, so this order of
    // declaration destroys each user before what it uses.
    Manager manager;
    SoundDesignerModeController controller(&manager, 0);
    controller.sameInstrument = true;
    TypeaheadEditor field(&controller);
    field.showPopup = [](juce::Component&) {};
    field.setBounds(0, 0, 200, 20);
    // A click reads the names once, as the field does.
    const juce::Point<float> at(5.0f, 5.0f);
    field.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &field.GetTextField(), &field.GetTextField(), juce::Time::getCurrentTime(),
                                     at, juce::Time::getCurrentTime(), 1, false));
    size_t key = 0;
    size_t matches = 0;
    for (auto _ : state)
    {
        // The false asks for no change message, leaving the explicit UpdateSuggestions call to do
        // the work.
        field.GetTextField().setText(kTyped[key++ % 8], false);
        field.UpdateSuggestions();
        matches += field.GetMatches().size();
    }
    state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
    field.ClosePopup();
}

void Floor(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    std::vector<std::string> lowered = names;
    // Lowering the names happens before the timed loop; only the typed word is lowered within it.
    // The unsigned char parameter matters because std::tolower is undefined for negative values.
    for (std::string& name : lowered)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t key = 0;
    size_t count = 0;
    std::vector<std::string> matches;
    for (auto _ : state)
    {
        std::string typed = kTyped[key++ % 8];
        std::transform(typed.begin(), typed.end(), typed.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // clear() keeps the capacity, so later rounds mostly pay for the search and the string
        // copies, not for growing the vector.
        matches.clear();
        for (size_t i = 0; i < names.size(); ++i)
            if (lowered[i].find(typed) != std::string::npos)
                matches.push_back(names[i]);
        benchmark::DoNotOptimize(matches.data());
        count += matches.size();
    }
    state.counters["matches"] = static_cast<double>(count) / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("typeahead/keystroke_10000", Keystrokes)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/substring_loop_10000", Floor)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::Run(argc, argv, "typeahead/keystroke_10000", "floor/substring_loop_10000",
                              "typeahead keystroke / plain substring loop", 2.0);
}
