// The per-instrument guideline rules and the wavetable synth's rules.

#include "PresetIdTestSupport.h"

#include "rest/presets/checks/IntegrationChecks.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Tarvel::JuceTarvelLib;
using PresetIdTestSupport::Id;

// Collects what one run of the checks reports. The checks append to the reports and receive the
// modified flag by reference, so a test can also set the flag before the run. Most cases use a
// fresh object, because findings of an earlier run would remain in it.
struct PresetIntegrationChecksFindings
{
    PresetValidationReport errors{"/p"};
    PresetValidationReport warnings{"/p"};
    bool modified = false;

    void Check(PresetData& preset) { CheckSorvanelIntegration(errors, warnings, preset, modified); }

    // Returns the texts filed under one code, in the order they were reported. A code without
    // findings gives an empty list instead of an exception, so "nothing reported" can be compared
    // directly.
    static std::vector<std::string> Texts(const PresetValidationReport& report, int code = 16)
    {
        std::vector<std::string> texts;
        if (const auto found = report.entries.find(code); found != report.entries.end())
            for (const auto& entry : found->second)
                texts.push_back(entry.text);
        return texts;
    }
};

PresetData PresetIntegrationChecksPreset(uint32_t instrument, const std::string& name = "P")
{
    PresetData preset;
    preset.mId.mInstrumentIdx = instrument;
    preset.mId.mName = name;
    return preset;
}

TEST(PresetIntegrationChecks, OnlyTheInstrumentsOwnRulesAct)
{
    // These three numbers have no mod-wheel rule, so the same parameter that brings a warning for
    // instrument 7 goes unnoticed here.
    for (const uint32_t instrument : {2u, 9u, 200u})
    {
        PresetIntegrationChecksFindings run;
        PresetData preset = PresetIntegrationChecksPreset(instrument);
        preset.mParameters["VST3_CtrlModWheel"] = 0.25f;
        run.Check(preset);
        EXPECT_TRUE(run.errors.IsEmpty()) << instrument;
        EXPECT_TRUE(run.warnings.IsEmpty()) << instrument;
        EXPECT_FALSE(run.modified);
    }
    // The eight-voice polysynth has the mod-wheel rule only, and not for templates.
    PresetIntegrationChecksFindings run;
    PresetData poly = PresetIntegrationChecksPreset(7);
    poly.mParameters["VST3_CtrlModWheel"] = 0.25f;
    run.Check(poly);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.warnings),
              std::vector<std::string>{"[Pelemek] P - Mod Wheel activated 0.250000."});
    // The preset is used again with only its type changed, but with new findings, since the
    // warning above would otherwise still be counted.
    poly.mId.mType = "Template";
    PresetIntegrationChecksFindings templ;
    templ.Check(poly);
    EXPECT_TRUE(templ.warnings.IsEmpty());
}

TEST(PresetIntegrationChecks, StringEnsembleRepairsSetVolumes)
{
    PresetIntegrationChecksFindings run;
    PresetData preset = PresetIntegrationChecksPreset(12);
    // With no volume set there is nothing to repair, and the check must not add parameters. The
    // run stays empty, so the two warnings counted later belong to the second preset alone.
    run.Check(preset);
    EXPECT_TRUE(run.warnings.IsEmpty());
    EXPECT_TRUE(preset.mParameters.empty());

    PresetData active = PresetIntegrationChecksPreset(12);
    // Each set volume is moved to its group: "Cello" leads to "Bass Volume" and "Horn" to "Upper
    // Volume". The group gets 0.5 and the single volume goes to 0, whether it was 1.0 or 0.3.
    active.mParameters["Cello"] = 1.0f;
    active.mParameters["Horn"] = 0.3f;
    run.Check(active);
    EXPECT_EQ(run.warnings.entries.at(16).size(), 2u);
    EXPECT_TRUE(run.modified);
    EXPECT_EQ(active.mParameters.at("Bass Volume"), 0.5f);
    EXPECT_EQ(active.mParameters.at("Cello"), 0.0f);
    EXPECT_EQ(active.mParameters.at("Upper Volume"), 0.5f);
    EXPECT_EQ(active.mParameters.at("Horn"), 0.0f);
}

// A rule that only reads leaves the preset as it is, and the findings keep it as found: a
// missing parameter reads as 0 but is not added (a fix saves the finding's copy to the file).
TEST(PresetIntegrationChecks, ReadingRulesLeaveThePresetAsFound)
{
    // The second field tells whether the instrument's rules find something in a preset that holds
    // nothing but the mod wheel. Instruments 12 and 14 stay silent, which shows that a silent run
    // leaves the preset alone too.
    const struct
    {
        uint32_t instrument;
        bool reports;
    } cases[] = {{3, true}, {5, true}, {6, true}, {7, true}, {12, false}, {14, false}, {51, true}};
    for (const auto& c : cases)
    {
        PresetIntegrationChecksFindings run;
        PresetData preset = PresetIntegrationChecksPreset(c.instrument);
        preset.mParameters["VST3_CtrlModWheel"] = 0.25f;
        // A copy taken before the run. Both the preset and the copy kept in each finding are
        // compared with it, so a parameter added by a mere lookup would be noticed.
        const auto original = preset.mParameters;
        run.Check(preset);
        EXPECT_FALSE(run.modified) << c.instrument;
        EXPECT_EQ(preset.mParameters, original) << c.instrument;
        size_t findings = 0;
        for (const PresetValidationReport* report : {&run.errors, &run.warnings})
            for (const auto& [code, entries] : report->entries)
                for (const auto& entry : entries)
                {
                    EXPECT_EQ(entry.preset->mParameters, original) << c.instrument << " " << entry.text;
                    ++findings;
                }
        EXPECT_EQ(findings > 0, c.reports) << c.instrument;
    }
}

TEST(PresetIntegrationChecks, ComboOrganSlots)
{
    const char* effects[] = {"Flanger On/Off", "Phaser On/Off", "Chorus On/Off", "Delay On/Off", "Overdrive On/Off"};
    // Builds an organ from five slot values and the indexes of the effects switched on. A slot
    // value is the effect's index in the table above divided by 4: 0.0 is the flanger, 0.5 the
    // chorus, 1.0 the overdrive. Slots are numbered from 1 in the parameter names and from 0 in
    // the vector.
    auto organ = [&](std::vector<float> slots, std::set<int> on) {
        PresetData preset = PresetIntegrationChecksPreset(14);
        for (int slot = 1; slot <= 5; ++slot)
            preset.mParameters["FX " + std::to_string(slot)] = slots[static_cast<size_t>(slot - 1)];
        for (int effect = 0; effect < 5; ++effect)
            preset.mParameters[effects[effect]] = on.count(effect) ? 1.0f : 0.0f;
        return preset;
    };

    PresetIntegrationChecksFindings all;
    // With all five effects on, no slot can be given up for the one in slot 5, so the rule warns
    // and leaves the order alone.
    PresetData full = organ({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {0, 1, 2, 3, 4});
    const PresetData before = full;
    all.Check(full);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(all.warnings),
              std::vector<std::string>{"[Dunelia] P - All slots active. Knob 5 will not be accessible on Sorvanel."});
    EXPECT_TRUE(all.errors.IsEmpty());
    EXPECT_FALSE(all.modified);
    EXPECT_EQ(full, before);

    // Only the overdrive of slot 5 is on: it moves to slot 1, the others follow in table order.
    PresetIntegrationChecksFindings reorder;
    PresetData fifth = organ({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {4});
    reorder.Check(fifth);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(reorder.warnings),
              std::vector<std::string>{"[Dunelia] P - FX 5 active will not be "
                                       "accessible on Sorvanel - please reorder your fx."});
    EXPECT_TRUE(reorder.errors.IsEmpty());
    EXPECT_TRUE(reorder.modified);
    const float expected[] = {1.0f, 0.0f, 0.25f, 0.5f, 0.75f};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(fifth.mParameters.at("FX " + std::to_string(slot)), expected[slot - 1]) << slot;

    // A value without an effect: one finding each time slot 5 is tested.
    PresetIntegrationChecksFindings unknown;
    PresetData odd = organ({0.0f, 0.25f, 0.5f, 0.75f, 0.3f}, {0, 1, 2, 3, 4});
    unknown.Check(odd);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(unknown.warnings, 40),
              (std::vector<std::string>{"[Brezzo] P", "[Brezzo] P"}));
    EXPECT_FALSE(unknown.modified);

    // One effect in two slots cannot be reordered.
    PresetIntegrationChecksFindings twice;
    // The chorus, 0.5, sits in slots 1 and 5 and the overdrive in none, so the slots are no longer
    // an arrangement of the five effects. The rule files an error under code 41 and keeps the slot
    // values.
    PresetData doubled = organ({0.5f, 0.25f, 0.75f, 0.0f, 0.5f}, {2});
    twice.Check(doubled);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(twice.errors, 41), std::vector<std::string>{"[Brezzo] P"});
    EXPECT_EQ(doubled.mParameters.at("FX 1"), 0.5f);
    EXPECT_FALSE(twice.modified);
}

TEST(PresetIntegrationChecks, MonoSynthLfoOnCutoff)
{
    // The smallest float above 0.8, used here as the input value of an unused matrix slot. It must
    // survive unchanged in slot 3, which is compared exactly below.
    const float freeInput = std::nextafter(0.8f, 1.0f);
    PresetIntegrationChecksFindings none;
    PresetData busy = PresetIntegrationChecksPreset(3);
    // With this parameter at 1 the "Modulation Matrix OFF" warning stays away. No slot input is
    // set, so none is offered as available and nothing is repaired.
    busy.mParameters["TRAPPE_MODUL"] = 1.0f;
    none.Check(busy);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(none.warnings),
              std::vector<std::string>{"[Ashizan] P - LFO must be connected on CUTOFF on modulation matrix."});
    EXPECT_FALSE(none.modified);

    PresetIntegrationChecksFindings repair;
    PresetData free = PresetIntegrationChecksPreset(3);
    // Slots 3 and 5 are both unused, and the repair takes slot 5. Input, output and amount are
    // written there, while slot 3 keeps its value.
    free.mParameters["MODULATION03_INPUT"] = freeInput;
    free.mParameters["MODULATION05_INPUT"] = freeInput;
    repair.Check(free);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(repair.warnings),
              (std::vector<std::string>{
                  "[Ashizan] P - LFO must be connected on CUTOFF on modulation matrix (Slot 5 Available).",
                  "[Ashizan] P - Modulation Matrix OFF."}));
    EXPECT_TRUE(repair.modified);
    EXPECT_EQ(free.mParameters.at("MODULATION05_INPUT"), 0.53333336f);
    EXPECT_EQ(free.mParameters.at("MODULATION05_OUTPUT"), 0.31428573f);
    EXPECT_EQ(free.mParameters.at("MODULATION05_AMOUNT"), 0.5f);
    EXPECT_EQ(free.mParameters.at("MODULATION03_INPUT"), freeInput);

    // Connected now: the next run has nothing to say about it.
    PresetIntegrationChecksFindings again;
    again.Check(free);
    // The warning that remains fits the matrix being off: the repair connects the LFO but does not
    // switch the matrix on.
    EXPECT_EQ(again.warnings.entries.at(16).size(), 1u);
}

TEST(PresetIntegrationChecks, ExpanderSynthRepairsOnlyWhenNothingElseChanged)
{
    // The warning comes in all four cases, but what follows depends on the flag passed in. With an
    // unmodified preset a free slot is filled, and a missing one is an error. If something was
    // modified before, neither happens.
    const struct
    {
        bool modifiedBefore;
        bool freeSlot;
        size_t failures;
        bool repaired;
    } cases[] = {{false, true, 0, true}, {false, false, 1, false}, {true, true, 0, false}, {true, false, 0, false}};
    for (const auto& c : cases)
    {
        PresetIntegrationChecksFindings run;
        run.modified = c.modifiedBefore;
        PresetData preset = PresetIntegrationChecksPreset(8);
        // Source 0 marks a free slot. Either only slot 6 has it, or all eight slots are taken with
        // 0.25.
        for (int k = 1; k <= 8; ++k)
            preset.mParameters["Modulation " + std::to_string(k) + " Source"] = (c.freeSlot && k == 6) ? 0.0f : 0.25f;
        run.Check(preset);
        EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.warnings).size(), 1u);
        EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.errors).size(), c.failures);
        // The parameter exists in every case, so at() cannot throw. The comparison gives true only
        // where the repair wrote 0.875 into slot 6.
        EXPECT_EQ(preset.mParameters.at("Modulation 6 Source") == 0.875f, c.repaired);
        EXPECT_EQ(run.modified, c.modifiedBefore || c.repaired);
        if (c.failures != 0)
        {
            EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.errors).at(0),
                      "[Ravisol] P (failed). LFO not connected - no empty slot.");
        }
    }
    // A routed LFO: nothing at all.
    PresetIntegrationChecksFindings routed;
    // A source of 1.0 in any slot, here the fourth, counts as a connected LFO, so the rule ends
    // without a warning.
    PresetData preset = PresetIntegrationChecksPreset(8);
    preset.mParameters["Modulation 4 Source"] = 1.0f;
    routed.Check(preset);
    EXPECT_TRUE(routed.warnings.IsEmpty());
}

TEST(PresetIntegrationChecks, ModMatrixPolySynthAssignsAFreeEnvelope)
{
    PresetIntegrationChecksFindings run;
    PresetData preset = PresetIntegrationChecksPreset(13);
    // Envelope 1 already feeds the lag; slot 1 is taken by an LFO.
    preset.mParameters["Voice1_Lag_In"] = 11 * 0.037037037f;
    preset.mParameters["Voice1_ModSlot1_src"] = 16 * 0.037037037f;
    preset.mParameters["Voice1_ModSlot1_dest"] = 0.148936f;
    run.Check(preset);
    EXPECT_TRUE(run.modified);
    EXPECT_EQ(preset.mParameters.at("Voice1_ModSlot2_src"), 12 * 0.037037037f);
    EXPECT_EQ(preset.mParameters.at("Voice1_ModSlot2_dest"), 0.14893617f);
    EXPECT_EQ(preset.mParameters.at("Voice1_Env2_Decay"), 0.41269842f);
    // The chosen envelope also gets its decay and amplitude set along with the slot's source and
    // destination.
    EXPECT_EQ(preset.mParameters.at("Voice1_Env2_Amp"), 1.0f);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.warnings),
              std::vector<std::string>{"[Quinrorin] P - No Envelope assigned to filter."});
    // The repair covers the filter only. The missing envelope on VCA2 is reported as a failure in
    // the same run.
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.errors),
              std::vector<std::string>{"[Quinrorin] P (failed). No Env mapped on VCA2."});

    // No free slot: the failure, nothing assigned.
    PresetIntegrationChecksFindings full;
    PresetData busy = PresetIntegrationChecksPreset(13);
    // All 40 slots get a source, so the search for a free one must come to its end without
    // assigning anything.
    for (int slot = 1; slot <= 40; ++slot)
        busy.mParameters["Voice1_ModSlot" + std::to_string(slot) + "_src"] = 0.9f;
    full.Check(busy);
    EXPECT_FALSE(full.modified);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(full.errors).at(0),
              "[Quinrorin] P (failed). No Env mapped on Filter Freq/Res - no Env available.");
}

TEST(PresetIntegrationChecks, SamplingWorkstationVoices)
{
    // It matters which parts are empty, not only how many. With ten parts, nine voices are too
    // many if the empty part is the last one, index 9, but not if it is index 2. Nine parts in all
    // are accepted even when none is empty.
    const struct
    {
        std::set<size_t> empty;
        size_t parts;
        bool tooMany;
    } cases[] = {{{}, 10, true}, {{9}, 10, true}, {{2}, 10, false}, {{8, 9}, 10, false}, {{}, 9, false}};
    for (const auto& c : cases)
    {
        PresetIntegrationChecksFindings run;
        PresetData preset = PresetIntegrationChecksPreset(26);
        preset.mChildren.resize(c.parts);
        // A part counts as unused by its name alone, "Empty".
        for (size_t part = 0; part < c.parts; ++part)
            preset.mChildren[part].mName = c.empty.count(part) ? "Empty" : "Voice";
        run.Check(preset);
        EXPECT_EQ(!run.warnings.IsEmpty(), c.tooMany) << c.parts << ' ' << c.empty.size();
    }
}

TEST(PresetIntegrationChecks, UnisonPolySynthCounts)
{
    // The counts in the texts fit 1 + 8 × unison and 1 + 10 × polyphony: 0.5 gives 5 and 0.2 gives
    // 3, while 0.375 and 0.3 both give 4. The third case repeats the second with UnisonOn at 1,
    // which silences the warning. A value that is not a number must pass without a finding.
    const struct
    {
        float unison, polyphony, on;
        std::vector<std::string> warnings;
    } cases[] = {
        {0.5f, 0.2f, 0.0f, {"[Garaven] P - Uni = 5 and poly = 3. You should consider changing the poly to 15."}},
        {0.375f, 0.3f, 0.0f, {"[Garaven] P - Poly and unison are equal to 4. Maybe switch to 8/8 configuration."}},
        {0.375f, 0.3f, 1.0f, {}},
        {1.0f, 0.9f, 0.0f, {}}, // poly 10: beyond the rules
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, {}},
    };
    for (const auto& c : cases)
    {
        PresetIntegrationChecksFindings run;
        PresetData preset = PresetIntegrationChecksPreset(51);
        preset.mParameters["UnisonNb"] = c.unison;
        preset.mParameters["Polyphony"] = c.polyphony;
        preset.mParameters["UnisonOn"] = c.on;
        // These settings satisfy the other rules of this instrument, so the error list must be
        // empty and only the unison texts can appear.
        preset.mParameters["ModMatrixDest7"] = 0.3f;
        for (const char* name : {"FX1_ModuleType", "FX2_ModuleType", "FX1_Bypass", "FX2_Bypass"})
            preset.mParameters[name] = 1.0f;
        run.Check(preset);
        EXPECT_TRUE(run.errors.IsEmpty()) << c.unison;
        EXPECT_EQ(PresetIntegrationChecksFindings::Texts(run.warnings), c.warnings) << c.unison;
    }
    PresetIntegrationChecksFindings failures;
    // Without any parameters five of the other rules fail. The same preset under the name
    // "Default" is not held to them.
    PresetData bare = PresetIntegrationChecksPreset(51);
    failures.Check(bare);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(failures.errors).size(), 5u);
    PresetData named = PresetIntegrationChecksPreset(51, "Default");
    PresetIntegrationChecksFindings skipped;
    skipped.Check(named);
    EXPECT_TRUE(skipped.errors.IsEmpty());
}

TEST(PresetIntegrationChecks, ZirazFmAndMultiPlayerRules)
{
    PresetIntegrationChecksFindings ziraz;
    PresetData eq = PresetIntegrationChecksPreset(28);
    // Only the differences are repaired. The low shelf is missing, so it is switched on with a
    // gain of 0.5, and the missing Q of band 1 is set to 0.1. Band 2 already has 0.1, and band 3,
    // active with a gain of 0.7, brings no finding although its Q is not set.
    eq.mParameters["Equalizer High Shelf Active"] = 1.0f;
    eq.mParameters["Equalizer Band 2 Q"] = 0.1f;
    eq.mParameters["Equalizer Band 3 Gain"] = 0.7f;
    eq.mParameters["Equalizer Band 3 Active"] = 1.0f;
    ziraz.Check(eq);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(ziraz.warnings),
              (std::vector<std::string>{"[Vinador] P - Equalizer Low Shelf Not Active.",
                                        "[Vinador] P - Bad Equalizer Band 1 Q default value -> set to 0.1f."}));
    EXPECT_EQ(eq.mParameters.at("Equalizer Low Shelf Active"), 1.0f);
    EXPECT_EQ(eq.mParameters.at("Equalizer Low Shelf Gain"), 0.5f);
    EXPECT_EQ(eq.mParameters.at("Equalizer Band 1 Q"), 0.1f);
    EXPECT_TRUE(ziraz.modified);

    PresetIntegrationChecksFindings fm;
    PresetData macros = PresetIntegrationChecksPreset(25);
    // The explicit length of 16 keeps the zero byte and the four characters after it: 11 + 1 + 4.
    // Without it the name would end at the zero.
    macros.mStringParameters["Macro 3 Name"] = std::string("Carr Env RM\0junk", 16);
    fm.Check(macros);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(fm.warnings).size(), 1u);

    PresetIntegrationChecksFindings multi;
    PresetData player = PresetIntegrationChecksPreset(60);
    // Each macro shows one case. Macro 1 has a name and no mapping, and macro 4 has only the id
    // with all bits set, so both are reported. Macro 2 has a value shorter than four bytes, which
    // counts as assigned, and macro 3 has one real id, 12, beside an empty one.
    player.mStringParameters["__Macro1_Name"] = "Cutoff";
    player.mStringParameters["__Macro2_Name"] = "Drive";
    player.mStringParameters["_Slot1_Macro2_Mapped4"] = "x"; // too short to say "none"
    player.mStringParameters["__Macro3_Name"] = "Space";
    player.mStringParameters["_Slot1_Macro3_Mapped1"] = Id(0xFFFFFFFFu);
    player.mStringParameters["_Slot1_Macro3_Mapped2"] = Id(12);
    player.mStringParameters["__Macro4_Name"] = "Wide";
    player.mStringParameters["_Slot1_Macro4_Mapped1"] = Id(0xFFFFFFFFu);
    // Only a switch that is present and off is reported. The reverb is on, and FX2_OnOff is
    // missing, which is neither reported nor added to the preset.
    player.mParameters["FX1_OnOff"] = 0.0f;
    player.mParameters["MasterReverb_OnOff"] = 1.0f;
    multi.Check(player);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(multi.warnings),
              (std::vector<std::string>{"[Sorvanel] P - Macro 1 has a defined name but no assigned paramaters.",
                                        "[Sorvanel] P - Macro 4 has a defined name but no assigned paramaters.",
                                        "[Sorvanel] P - : FX1_OnOff is OFF."}));
    EXPECT_EQ(player.mParameters.count("FX2_OnOff"), 0u);
}

// The wavetable synth with every rule met except what a case changes.
PresetData Wavetable(const std::string& version)
{
    // Two highlights are the fewest allowed. The mod wheel and the four macros count as assigned
    // through the parameter names alone, although the values are 0, so erasing one name is enough
    // to bring back its finding.
    PresetData preset = PresetIntegrationChecksPreset(22);
    preset.mId.mInstrumentVersion = version;
    preset.mStringParameters["Highlight_A"] = "";
    preset.mStringParameters["Highlight_B"] = "";
    preset.mParameters["Modulations_LFO1_MW_Amount"] = 0.0f;
    for (int macro = 1; macro <= 4; ++macro)
        preset.mParameters["Modulations_Env_Macro " + std::to_string(macro) + "_Amount2"] = 0.0f;
    preset.mParameters["FX1_ModuleType"] = 0.2f;
    preset.mParameters["FX2_ModuleType"] = 0.4f;
    return preset;
}

// Takes the preset as const, so these rules can report but not repair. Errors are dropped unless
// the caller passes a report, and a report passed twice keeps the errors of both calls.
std::vector<std::string> WavetableFindings(const PresetData& preset, PresetValidationReport* errors = nullptr)
{
    PresetValidationReport ownErrors("/p"), warnings("/p");
    CheckWavetableSynthPreset(errors != nullptr ? *errors : ownErrors, warnings, preset);
    return PresetIntegrationChecksFindings::Texts(warnings);
}

TEST(PresetWavetableRules, CompletePresetPassesAndEachRuleReports)
{
    EXPECT_TRUE(WavetableFindings(Wavetable("3.1.2")).empty());
    const std::string head = "[Dunralune] P - ";

    PresetData highlights = Wavetable("1.0");
    // Two highlights from the base preset and six more make 8, the upper limit. The one added
    // afterwards makes 9 and is reported with that number.
    for (int i = 0; i < 6; ++i)
        highlights.mStringParameters["Highlight_" + std::to_string(i)] = "";
    EXPECT_TRUE(WavetableFindings(highlights).empty()); // 8
    highlights.mStringParameters["Highlight_9"] = "";
    EXPECT_EQ(WavetableFindings(highlights),
              std::vector<std::string>{head + ": Invalid number (2-8) of highlighted parameters. Current: 9."});

    // An empty preset breaks every rule at once, which also fixes the order of the findings:
    // highlights, mod wheel, macros 1 to 4, effects. The name "Default" turns them all off.
    PresetData bare = PresetIntegrationChecksPreset(22);
    bare.mId.mInstrumentVersion = "3.1.2";
    EXPECT_EQ(WavetableFindings(bare),
              (std::vector<std::string>{head + ": Invalid number (2-8) of highlighted parameters. Current: 0.",
                                        head + ": Modwheel is not assigned.", head + ": Macro1 is not assigned.",
                                        head + ": Macro2 is not assigned.", head + ": Macro3 is not assigned.",
                                        head + ": Macro4 is not assigned.", head + ": Invalid FX configuration."}));
    bare.mId.mName = "Default";
    EXPECT_TRUE(WavetableFindings(bare).empty());
}

TEST(PresetWavetableRules, SelectorsFollowTheVersionsByteOrder)
{
    // The mod-wheel source of each layout: (sources, mod wheel).
    const struct
    {
        std::string version;
        int sources, modWheel;
    } cases[] = {{"1.10", 26, 18},   {"1.2", 27, 18},    {"10.0", 27, 18},
                 {"2.81.1", 29, 20}, {"3.1.10", 29, 20}, {"3.1.2", 31, 22}};
    for (const auto& c : cases)
    {
        PresetData preset = Wavetable(c.version);
        preset.mParameters.erase("Modulations_LFO1_MW_Amount");
        // A selector value times the number of sources, cut to a whole number, gives the source.
        // Adding one half aims at the middle of the step, so rounding cannot tip it over: for 26
        // sources 18.5 / 26 gives 18, and 19.5 / 26 gives 19.
        preset.mParameters["VCA_Source"] = (static_cast<float>(c.modWheel) + 0.5f) / static_cast<float>(c.sources);
        EXPECT_TRUE(WavetableFindings(preset).empty()) << c.version;
        // One source further is no longer the mod wheel.
        preset.mParameters["VCA_Source"] = (static_cast<float>(c.modWheel) + 1.5f) / static_cast<float>(c.sources);
        EXPECT_EQ(WavetableFindings(preset).size(), 1u) << c.version;
    }

    // 31 × 0.55 = 17.05: macro 2 of the newest layout; 1.0 is limited to source 30.
    PresetData preset = Wavetable("3.1.2");
    // The name that assigns macro 2 has to go first, otherwise it would meet the rule whatever the
    // selector says.
    preset.mParameters.erase("Modulations_Env_Macro 2_Amount2");
    preset.mParameters["Combinate1_Source"] = 0.55f;
    EXPECT_TRUE(WavetableFindings(preset).empty());
    preset.mParameters["Combinate1_Source"] = 1.0f;
    EXPECT_EQ(WavetableFindings(preset), std::vector<std::string>{"[Dunralune] P - : Macro2 is not assigned."});

    // A selector without a version is an error; no selector, no error.
    PresetValidationReport errors("/p");
    PresetData unversioned = Wavetable("");
    // The report is shared by both calls. It is empty after this one, so the single error counted
    // later belongs to the selector added in between.
    WavetableFindings(unversioned, &errors);
    EXPECT_TRUE(errors.IsEmpty());
    unversioned.mParameters["Modulations_Osc1_SideChain"] = 0.5f;
    WavetableFindings(unversioned, &errors);
    ASSERT_EQ(PresetIntegrationChecksFindings::Texts(errors).size(), 1u);
    EXPECT_EQ(PresetIntegrationChecksFindings::Texts(errors)[0].rfind("[Dunralune] P (failed). ERROR : ", 0), 0u);
}

TEST(PresetWavetableRules, NamePatternsTakeWholeNamesOfAnyLength)
{
    // A name standing in for the mod-wheel amount, and whether it counts as one.
    const std::string longMiddle(1000000, 'x');
    const struct
    {
        std::string name;
        bool modWheel;
    } cases[] = {
        {"Modulations_LFO_MW_Amount", true},
        {"Modulations_LFO_MW_Amount 2", true},
        {"Modulations_MW_Amount", false}, // the prefix's "_" is not the pattern's
        {"Modulations__MW_Amount", true},
        {"Modulations_LFO_MW_Amount\n", false},
        {"XModulations_LFO_MW_Amount", false},
        {"Modulations_" + longMiddle + "_MW_Amount", true},
        {"Modulations_" + longMiddle + "_SideChain", false}, // a selector, read without a version
    };
    for (const auto& c : cases)
    {
        PresetData preset = Wavetable("3.1.2");
        // Removes the name that normally meets the mod-wheel rule, so the outcome depends on the
        // tested name alone.
        preset.mParameters.erase("Modulations_LFO1_MW_Amount");
        preset.mParameters[c.name] = 0.0f;
        // All other rules are met, so an empty list means that the name was taken as a mod-wheel
        // amount. For the name ending in "_SideChain" the value 0 selects source 0, which is not
        // the wheel.
        const auto findings = WavetableFindings(preset);
        EXPECT_EQ(findings.empty(), c.modWheel) << c.name.substr(0, 40);
    }

    // The first "_Macro <1-4>_Amount" names the macro; other numbers name none.
    const struct
    {
        std::string name;
        bool counts;
    } macros[] = {{"Modulations_Env_Macro 3_Amount", true},
                  {"Modulations_Env_Macro 5_Amount_Macro 3_Amount", true},
                  {"Modulations_Env_Macro 5_Amount", false},
                  {"Modulations_Macro 3_Amount", false},
                  {"Modulations_Env_Macro 3_Amoun", false}};
    for (const auto& c : macros)
    {
        PresetData preset = Wavetable("3.1.2");
        preset.mParameters.erase("Modulations_Env_Macro 3_Amount2");
        preset.mParameters[c.name] = 0.0f;
        EXPECT_EQ(WavetableFindings(preset).empty(), c.counts) << c.name;
    }

    // Selectors: the whole name ends with the suffix.
    for (const char* name : {"Modulations__SideChain", "Combinate_Source", "CombinateX_Mod", "VCA_Source"})
    {
        PresetData preset = Wavetable("3.1.2");
        preset.mParameters.erase("Modulations_LFO1_MW_Amount");
        // 22.5 / 31 picks source 22, the mod wheel of the layout with 31 sources. The rule is met
        // only if the name is recognised as a selector.
        preset.mParameters[name] = (22.5f / 31.0f);
        EXPECT_TRUE(WavetableFindings(preset).empty()) << name;
    }
    // Near misses with the same value: the first has just one underscore for prefix and suffix
    // together, the others carry extra characters after the suffix. They are not read as
    // selectors, so the mod wheel stays unassigned and gives the one finding.
    for (const char* name : {"Modulations_SideChain", "Combinate_Source2", "Combinate_Mod_"})
    {
        PresetData preset = Wavetable("3.1.2");
        preset.mParameters.erase("Modulations_LFO1_MW_Amount");
        preset.mParameters[name] = (22.5f / 31.0f);
        EXPECT_EQ(WavetableFindings(preset).size(), 1u) << name;
    }
}

} // namespace
