// The wavetable synth's guideline rules: 2 to 8 highlighted parameters, the mod wheel routed,
// each macro used as a modulation source, both effect slots loaded. Its parameter names
// follow fixed patterns; which source a selector points to depends on the instrument version.

#include "presets/checks/CheckHelpers.h"
#include "presets/checks/IntegrationChecks.h"
#include "presets/checks/PresetValidationReport.h"
#include "presets/data/PresetData.h"

#include "CLog.h"

#include <array>
#include <regex>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Where the modulation sources lie in a selector's list for a range of versions: how many there
// are, the index of the first of four consecutive macros, and the index of the mod wheel.
struct SourceLayout
{
    int sources;
    int firstMacro;
    int modWheel;
};

// Versions compare as byte strings, as the presets in the field were checked: "1.10" sorts
// before "1.2".
const SourceLayout& LayoutOfVersion(const std::string& version)
{
    // In each row the mod wheel lies beyond the macros, for example macros 12 to 15 and wheel 18
    // in the first, so one index cannot count as both.
    static const std::array<SourceLayout, 4> layouts{{{26, 12, 18}, {27, 12, 18}, {29, 14, 20}, {31, 16, 22}}};
    if (version < std::string("1.2"))
        return layouts[0];
    // The bounds rise from test to test and are exclusive: "2.81.1" itself takes the third row.
    if (version < std::string("2.81.1"))
        return layouts[1];
    if (version < std::string("3.1.2"))
        return layouts[2];
    return layouts[3];
}

struct NamePatterns
{
    std::regex highlight{"^Highlight_.*"};
    std::regex modWheelAmount{"^Modulations_.*?_MW_Amount.*"};
    std::regex macroAmount{"^Modulations_.*?_Macro ([1-4])_Amount.*"};
    std::regex sideChain{"^Modulations_.*?_SideChain"};
    std::regex combinateSource{"^Combinate.*?_Source"};
    std::regex combinateMod{"^Combinate.*?_Mod"};
};

const NamePatterns& Patterns()
{
    // The expressions are compiled on the first call and reused for later presets.
    static const NamePatterns patterns;
    return patterns;
}

} // namespace

// Gathers counts from the string parameters and then the numeric ones, and reports only
// afterwards. Other instruments and a preset named "Default" leave both reports untouched.
void CheckWavetableSynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings,
                               const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != 22 || preset.mId.mName == "Default")
        return;
    const NamePatterns& patterns = Patterns();
    int highlighted = 0;
    for (const auto& entry : preset.mStringParameters)
        if (std::regex_match(entry.first, patterns.highlight))
            ++highlighted;

    const std::string& version = preset.mId.mInstrumentVersion;
    const SourceLayout& layout = LayoutOfVersion(version);
    int modWheel = 0;
    std::array<int, 4> macroUses{};
    bool effect1 = false;
    bool effect2 = false;
    bool versionMissing = false;
    std::smatch match;
    for (const auto& [name, value] : preset.mParameters)
    {
        if (std::regex_match(name, patterns.modWheelAmount))
            ++modWheel;
        if (name == "VCA_Source" || std::regex_match(name, patterns.sideChain) ||
            std::regex_match(name, patterns.combinateSource) || std::regex_match(name, patterns.combinateMod))
        {
            // An empty version would sort before "1.2" and pick the first row, so it is recorded
            // instead of decoding the selector.
            if (version.empty())
                versionMissing = true;
            else
            {
                // The stored value becomes a source index of this version's layout; the last index
                // is the source count less one, 25 in the first row.
                const int index =
                    CheckHelpers::ScaledIndex(static_cast<float>(layout.sources), value, layout.sources - 1);
                if (index == layout.modWheel)
                    ++modWheel;
                // With firstMacro 14, indices 14 to 17 raise slots 0 to 3.
                if (index >= layout.firstMacro && index <= layout.firstMacro + 3)
                    ++macroUses[static_cast<size_t>(index - layout.firstMacro)];
            }
        }
        // The captured digit is 1 to 4, so the slot stays within 0 to 3: "Modulations_X_Macro
        // 3_Amount" raises slot 2. The amount itself is not looked at.
        if (std::regex_match(name, match, patterns.macroAmount))
            ++macroUses[static_cast<size_t>(match.str(1)[0] - '1')];
        if (name == "FX1_ModuleType" && value > 0.0f)
            effect1 = true;
        if (name == "FX2_ModuleType" && value > 0.0f)
            effect2 = true;
    }

    // Reported once, however many selectors were met. As those were skipped, the wheel and macro
    // warnings below then rest on the amount parameters alone.
    if (versionMissing)
    {
        TLOG("Preset Guideline", CLog::Error,
             preset.mId.mName << ": the preset carries no instrument version, so its modulation sources are unknown");
        ReportGuidelineFailure(errors, preset,
                               "ERROR : the preset carries no instrument version, so its modulation sources are "
                               "unknown");
    }
    if (highlighted < 2 || highlighted > 8)
        ReportGuideline(warnings, preset,
                        ": Invalid number (2-8) of highlighted parameters. Current: " + std::to_string(highlighted));
    if (modWheel == 0)
        ReportGuideline(warnings, preset, ": Modwheel is not assigned");
    for (size_t macro = 0; macro < macroUses.size(); ++macro)
        if (macroUses[macro] == 0)
            ReportGuideline(warnings, preset, ": Macro" + std::to_string(macro + 1) + " is not assigned");
    if (!effect1 || !effect2)
        ReportGuideline(warnings, preset, ": Invalid FX configuration");
}

} // namespace Tarvel::JuceTarvelLib
