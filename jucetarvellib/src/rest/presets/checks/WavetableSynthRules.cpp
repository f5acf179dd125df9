// The wavetable synth's guideline rules: 2 to 8 highlighted parameters, the mod wheel routed,
// each macro used as a modulation source, both effect slots loaded. Its parameter names
// follow fixed patterns; which source a selector points to depends on the instrument version.

#include "rest/presets/checks/CheckHelpers.h"
#include "rest/presets/checks/IntegrationChecks.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"

#include "CLog.h"

#include <array>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

namespace
{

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
    static const std::array<SourceLayout, 4> layouts{{{26, 12, 18}, {27, 12, 18}, {29, 14, 20}, {31, 16, 22}}};
    if (version < std::string("1.2"))
        return layouts[0];
    if (version < std::string("2.81.1"))
        return layouts[1];
    if (version < std::string("3.1.2"))
        return layouts[2];
    return layouts[3];
}

// The name patterns of the rules, matched against the whole name as the regular expressions
// "^Highlight_.*", "^Modulations_.*?_MW_Amount.*", "^Modulations_.*?_Macro ([1-4])_Amount.*",
// "^Modulations_.*?_SideChain", "^Combinate.*?_Source" and "^Combinate.*?_Mod" would be ("."
// takes no line break). Written out, because the library's regular expressions recurse once
// per character and a long name from a damaged preset would overflow the stack.
constexpr std::string_view kModulations = "Modulations_";
constexpr std::string_view kCombinate = "Combinate";

bool HasLineBreak(std::string_view name)
{
    return name.find_first_of("\n\r") != std::string_view::npos;
}

bool WavetableSynthRulesStartsWith(std::string_view name, std::string_view prefix)
{
    return name.substr(0, prefix.size()) == prefix;
}

// Prefix, anything, suffix: the whole name.
bool IsPrefixedAndSuffixed(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    return name.size() >= prefix.size() + suffix.size() && WavetableSynthRulesStartsWith(name, prefix) &&
           name.substr(name.size() - suffix.size()) == suffix && !HasLineBreak(name);
}

bool IsHighlight(std::string_view name)
{
    return WavetableSynthRulesStartsWith(name, "Highlight_") && !HasLineBreak(name);
}

bool IsModWheelAmount(std::string_view name)
{
    return WavetableSynthRulesStartsWith(name, kModulations) &&
           name.find("_MW_Amount", kModulations.size()) != std::string_view::npos && !HasLineBreak(name);
}

// The macro (1 to 4) of the first "_Macro <n>_Amount" after the prefix; 0 when none.
int MacroOfAmount(std::string_view name)
{
    if (!WavetableSynthRulesStartsWith(name, kModulations) || HasLineBreak(name))
        return 0;
    constexpr std::string_view head = "_Macro ";
    constexpr std::string_view tail = "_Amount";
    for (size_t at = name.find(head, kModulations.size()); at != std::string_view::npos; at = name.find(head, at + 1))
    {
        const std::string_view rest = name.substr(at + head.size());
        if (rest.size() > tail.size() && rest[0] >= '1' && rest[0] <= '4' && rest.substr(1, tail.size()) == tail)
            return rest[0] - '0';
    }
    return 0;
}

bool IsSourceSelector(std::string_view name)
{
    return name == "VCA_Source" || IsPrefixedAndSuffixed(name, kModulations, "_SideChain") ||
           IsPrefixedAndSuffixed(name, kCombinate, "_Source") || IsPrefixedAndSuffixed(name, kCombinate, "_Mod");
}

} // namespace

void CheckWavetableSynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings,
                               const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != 22 || preset.mId.mName == "Default")
        return;
    int highlighted = 0;
    for (const auto& entry : preset.mStringParameters)
        if (IsHighlight(entry.first))
            ++highlighted;

    const std::string& version = preset.mId.mInstrumentVersion;
    const SourceLayout& layout = LayoutOfVersion(version);
    int modWheel = 0;
    std::array<int, 4> macroUses{};
    bool effect1 = false;
    bool effect2 = false;
    bool versionMissing = false;
    for (const auto& [name, value] : preset.mParameters)
    {
        if (IsModWheelAmount(name))
            ++modWheel;
        if (IsSourceSelector(name))
        {
            if (version.empty())
                versionMissing = true;
            else
            {
                const int index =
                    CheckHelpers::ScaledIndex(static_cast<float>(layout.sources), value, layout.sources - 1);
                if (index == layout.modWheel)
                    ++modWheel;
                if (index >= layout.firstMacro && index <= layout.firstMacro + 3)
                    ++macroUses[static_cast<size_t>(index - layout.firstMacro)];
            }
        }
        if (const int macro = MacroOfAmount(name); macro != 0)
            ++macroUses[static_cast<size_t>(macro - 1)];
        if (name == "FX1_ModuleType" && value > 0.0f)
            effect1 = true;
        if (name == "FX2_ModuleType" && value > 0.0f)
            effect2 = true;
    }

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
