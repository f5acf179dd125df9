/*
 * Applies playability rules to one preset, chosen by its instrument index, and repairs some of
 * what it reports directly in the preset's parameters. CheckSorvanelIntegration is the entry and
 * calls the checks in a fixed order; a check defined here returns at once when the index is not
 * its own. Rules read through Value, where a missing parameter counts as 0, and repairs write
 * through Param, which tells the report before the map changes. A repair also raises the caller's
 * modified flag, which is not cleared here. CheckExpanderSynthPreset reads that flag as well, so
 * its value on entry matters.
 */
#include "rest/presets/checks/IntegrationChecks.h"

#include "rest/presets/checks/CheckHelpers.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/MappingIds.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "CLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The argument is a whole << chain, so callers can pass the pieces of a line without joining them
// first.
#define GUIDELINE_LOG(streamExpr) TLOG("common", CLog::Warning, streamExpr)

namespace Tarvel::JuceTarvelLib
{

namespace
{

std::string InstrumentTableName(const PresetData& preset)
{
    // An index the catalogue does not know gives an empty name, so a message then starts with "[]
    // " and is still reported.
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(preset.mId.mInstrumentIdx);
    return product != nullptr ? std::string(product->name) : std::string();
}

// A parameter the preset lacks reads as 0, as the rules expect; reading leaves the preset as it
// is (a finding keeps the preset as found, and a fix saves that copy back to its file).
float Value(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mParameters.find(name);
    return found == preset.mParameters.end() ? 0.0f : found->second;
}

// For a repair: the parameter to write, added when the preset lacks it. The report hears of
// the change first, so that the findings made so far keep the preset as they found it.
float& Param(PresetValidationReport& report, PresetData& preset, const std::string& name)
{
    report.BeforeChange(preset);
    // operator[] inserts a 0 entry for a missing name at this point, so telling the report just
    // before the caller's assignment would already be too late.
    return preset.mParameters[name];
}

// Tells a missing parameter (null) from one stored as 0, which Value cannot do. The pointer refers
// into the preset's own map, so use it before the map changes.
const float* LookUp(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mParameters.find(name);
    return found == preset.mParameters.end() ? nullptr : &found->second;
}

// Writes a log line and nothing more; the caller still has to set modified.
void LogModified(std::string_view tag, const PresetData& preset)
{
    GUIDELINE_LOG("[" << tag << "] " << preset.mId.mName << " (modified)");
}

bool IsTemplate(const PresetData& preset)
{
    return preset.mId.mType == "Template";
}

// Reports without repairing. A missing parameter reads as 0 and so passes, while a value such as
// 0.25 is reported with its number.
void ModWheelRule(PresetValidationReport& warnings, const PresetData& preset)
{
    const float value = Value(preset, "VST3_CtrlModWheel");
    if (value != 0.0f)
        ReportGuideline(warnings, preset, "Mod Wheel activated " + CheckHelpers::Fixed6(value));
}

std::string Num(int number)
{
    return std::to_string(number);
}

// ---------------------------------------------------------------------------------------
// Combo organ: five effect slots, each holding the table value of the effect placed there.

constexpr std::array<std::pair<std::string_view, float>, 5> kOrganEffects{{{"Flanger On/Off", 0.0f},
                                                                           {"Phaser On/Off", 0.25f},
                                                                           {"Chorus On/Off", 0.5f},
                                                                           {"Delay On/Off", 0.75f},
                                                                           {"Overdrive On/Off", 1.0f}}};

std::string OrganSlot(int slot)
{
    // Slots count from 1: slot 3 is the parameter "FX 3".
    return "FX " + Num(slot);
}

// Exact comparison works because the five table values are multiples of 0.25, which a float holds
// exactly. A value between them, such as 0.3, gives null. A slot parameter the preset lacks reads
// as 0 and so comes out as the Flanger. The result points into the constant table and stays valid.
const std::pair<std::string_view, float>* OrganEffectOf(float value)
{
    for (const auto& effect : kOrganEffects)
        if (effect.second == value)
            return &effect;
    return nullptr;
}

// Takes two lookups: the slot's value names an effect, and that effect's own switch says whether
// it is on. With "FX 2" at 0.5, the answer is whether "Chorus On/Off" is above 0.
bool IsOrganSlotActive(PresetValidationReport& warnings, const PresetData& preset, int slot)
{
    const auto* effect = OrganEffectOf(Value(preset, OrganSlot(slot)));
    if (effect == nullptr)
    {
        // A slot value outside the table is reported here and the slot then counts as inactive.
        warnings.Add(40, "[Brezzo] " + preset.mId.mName, preset);
        return false;
    }
    return Value(preset, std::string(effect->first)) > 0.0f;
}

// Lists the switched-on effects in slot order, which lets the caller compare the order before and
// after a repair. Slot values outside the table are passed over silently, and an effect placed in
// two slots is listed twice. The views refer to the constant table, so they outlive later changes
// to the preset.
std::vector<std::string_view> ActiveOrganEffects(const PresetData& preset)
{
    std::vector<std::string_view> active;
    for (int slot = 1; slot <= 5; ++slot)
        if (const auto* effect = OrganEffectOf(Value(preset, OrganSlot(slot))))
            if (Value(preset, std::string(effect->first)) > 0.0f)
                active.push_back(effect->first);
    return active;
}

// ---------------------------------------------------------------------------------------
// Polysynth with 40 modulation slots.

constexpr int kModSlots = 40;
// Sources are stored as a step number times this value; step 11, for example, is about 0.4074.
constexpr float kModStep = 0.037037037f;
// This and the next two are values of a slot's "_dest" parameter. The repair also writes this one
// as the destination of the envelope it assigns.
constexpr float kFilterFrequency = 0.14893617f;
constexpr float kFilterResonance = 0.17021276f;
constexpr float kSecondVca = 0.21276595f;
constexpr float kDestinationTolerance = 0.00001f;

// Envelopes 1 to 5 take steps 11 to 15. The repair writes the result of this same calculation, so
// the exact comparisons in this file recognise a repaired slot on the next run.
float EnvelopeSource(int envelope)
{
    return static_cast<float>(envelope + 10) * kModStep;
}

// LFOs 1 to 5 take steps 16 to 20, directly after the envelopes, so no value is both: LFO 1 is
// about 0.5926, envelope 5 about 0.5556.
float LfoSource(int lfo)
{
    return static_cast<float>(lfo + 15) * kModStep;
}

// ModSlot(7, "_src") gives "Voice1_ModSlot7_src"; slots count from 1 and are not padded with
// zeros.
std::string ModSlot(int slot, const char* field)
{
    return "Voice1_ModSlot" + Num(slot) + field;
}

// An unused slot's source of 0 does not match, as the lowest envelope value is about 0.4074.
bool IsEnvelopeSource(float value)
{
    for (int envelope = 1; envelope <= 5; ++envelope)
        if (value == EnvelopeSource(envelope))
            return true;
    return false;
}

bool IsLfoSource(float value)
{
    for (int lfo = 1; lfo <= 5; ++lfo)
        if (value == LfoSource(lfo))
            return true;
    return false;
}

// Looks for the envelope's source value in the modulation slots, the lag input, two tracking
// inputs and four LFO inputs. The repair overwrites the settings of an envelope this finds unused,
// so a further parameter that can take an envelope as its source must be added here, or a preset
// using it there would change its sound. A slot counts even when its amount is 0.
bool IsEnvelopeInUse(const PresetData& preset, int envelope)
{
    const float source = EnvelopeSource(envelope);
    for (int slot = 1; slot <= kModSlots; ++slot)
        if (Value(preset, ModSlot(slot, "_src")) == source)
            return true;
    // The inputs from here on are compared on the same source scale as the slots, so one value
    // identifies the envelope in them.
    if (Value(preset, "Voice1_Lag_In") == source)
        return true;
    for (int k = 1; k <= 2; ++k)
        if (Value(preset, "Voice1_Track" + Num(k) + "_Input") == source)
            return true;
    for (int k = 1; k <= 4; ++k)
        if (Value(preset, "Voice1_LFO" + Num(k) + "_Input") == source)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------

void ReportGuideline(PresetValidationReport& report, const PresetData& preset, const std::string& text)
{
    // The closing full stop is added here, so callers leave it off. The report passed in decides
    // whether the finding is an error or a warning; the code is 16 either way.
    const std::string message = "[" + InstrumentTableName(preset) + "] " + preset.mId.mName + " - " + text + ".";
    GUIDELINE_LOG(message);
    report.Add(16, message, preset);
}

// Shares code 16 with the plain finding, so the "(failed)" wording and the chosen report tell the
// two apart. The callers in this file pass the errors report.
void ReportGuidelineFailure(PresetValidationReport& report, const PresetData& preset, const std::string& text)
{
    const std::string message =
        "[" + InstrumentTableName(preset) + "] " + preset.mId.mName + " (failed). " + text + ".";
    GUIDELINE_LOG(message);
    report.Add(16, message, preset);
}

std::string GetTextParameter(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mStringParameters.find(name);
    if (found == preset.mStringParameters.end())
        return {};
    // Without a NUL, find returns npos and substr takes the whole text; "Abc" padded with NULs
    // gives "Abc".
    return found->second.substr(0, found->second.find('\0'));
}

bool IsMappedText(const std::string& value)
{
    const std::optional<uint32_t> id = MappingIds::Read(value);
    // The empty result has to be tested first, since the comparison dereferences the optional.
    return !id || *id != MappingIds::None;
}

// Aims to leave slot 5 with an inactive effect. With five active slots no reordering can do that,
// so it just warns; with slot 5 inactive nothing is needed; otherwise there is a gap earlier and
// the slots are rewritten. Example: table order in the slots, Phaser and Overdrive on. The new
// values are 0.25, 1.0, 0.0, 0.5, 0.75, which puts the inactive Delay in slot 5.
void CheckComboOrganPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                           bool& modified)
{
    if (preset.mId.mInstrumentIdx != 14)
        return;
    // Taken before anything is written, because it gives the new order and is also what the result
    // is compared with at the end.
    const std::vector<std::string_view> active = ActiveOrganEffects(preset);
    bool allActive = true;
    for (int slot = 1; slot <= 5 && allActive; ++slot)
        allActive = IsOrganSlotActive(warnings, preset, slot);
    if (allActive)
    {
        ReportGuideline(warnings, preset, "All slots active. Knob 5 will not be accessible on Sorvanel");
        return;
    }
    // From here on some slot is inactive, so an active slot 5 can move forward.
    if (!IsOrganSlotActive(warnings, preset, 5))
        return;
    ReportGuideline(warnings, preset, "FX 5 active will not be accessible on Sorvanel - please reorder your fx");
    // The active effects move to the first slots, the others follow in table order.
    std::vector<float> values;
    for (const std::string_view name : active)
        for (const auto& effect : kOrganEffects)
            if (effect.first == name)
                values.push_back(effect.second);
    // An effect that sits in no slot is also appended here. With no effect listed twice in active,
    // the result is therefore the five effects once each. A Flanger that is on in slots 1 and 5
    // while the others are off gives 2 + 4 = 6 values and is refused below.
    for (const auto& effect : kOrganEffects)
        if (std::find(active.begin(), active.end(), effect.first) == active.end())
            values.push_back(effect.second);
    if (values.size() != kOrganEffects.size())
    {
        // One effect in two slots: there is no order that keeps every slot.
        errors.Add(41, "[Brezzo] " + preset.mId.mName, preset);
        return;
    }
    for (int slot = 1; slot <= 5; ++slot)
        Param(warnings, preset, OrganSlot(slot)) = values[static_cast<size_t>(slot - 1)];
    modified = true;
    // Reads the slots back: the active effects must come out in their former order. They differ
    // when an effect was switched on but sat in no slot, since the repair gives it one and it
    // joins the list. The new slot values stay in place even then.
    if (ActiveOrganEffects(preset) != active)
        ReportGuidelineFailure(errors, preset, "Conversion failed");
}

// Applies the same rule to two independent groups, bass and upper: volume 0 with an instrument
// switched on is reported and repaired. Volume 0 with the whole group off is left alone. Both
// groups can be repaired in one run.
void CheckStringEnsemblePreset(PresetValidationReport& warnings, PresetData& preset, bool& modified)
{
    if (preset.mId.mInstrumentIdx != 12)
        return;
    const bool bassActive = Value(preset, "Contrabass") > 0.0f || Value(preset, "Cello") > 0.0f;
    if (Value(preset, "Bass Volume") == 0.0f && bassActive)
    {
        ReportGuideline(warnings, preset,
                        "Some Bass instrument active but Bass Volume is 0 => disable Contrabass and Cello and set "
                        "Bass Volume to 0.5 for Sorvanel integration");
        // The volume must not be raised without switching the instruments off, or a group that was
        // silent would start to sound.
        Param(warnings, preset, "Bass Volume") = 0.5f;
        Param(warnings, preset, "Contrabass") = 0.0f;
        Param(warnings, preset, "Cello") = 0.0f;
        modified = true;
    }
    bool upperActive = false;
    // The repair below lists the same five names in another order. A name added to one list has to
    // go into the other, or an instrument could trigger the repair and stay on.
    for (const char* name : {"Violin", "Viola", "Trumpet", "Humana", "Horn"})
        if (Value(preset, name) > 0.0f)
        {
            upperActive = true;
            break;
        }
    if (Value(preset, "Upper Volume") == 0.0f && upperActive)
    {
        ReportGuideline(warnings, preset,
                        "Some Upper instrument active but Upper Volume is 0 => disable Violin, Viola, Trumpet, Horn "
                        "and Humana and set Upper Volume to 0.5 for Sorvanel integration");
        Param(warnings, preset, "Upper Volume") = 0.5f;
        for (const char* name : {"Violin", "Viola", "Trumpet", "Horn", "Humana"})
            Param(warnings, preset, name) = 0.0f;
        modified = true;
    }
}

// Requires one of the eight modulation slots to send the LFO to the cutoff. If none does, the
// route is written into a free slot when there is one; otherwise the warning stands alone. The two
// rules at the end report without repairing.
void CheckMonoSynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified)
{
    if (preset.mId.mInstrumentIdx != 3 || IsTemplate(preset))
        return;
    constexpr float lfoInput = 0.53333336f;
    constexpr float cutoffOutput = 0.31428573f;
    // An unused slot's input sits one step above 0.8.
    const float freeInput = std::nextafter(0.8f, 1.0f);
    // The literal zero suits one-digit slot numbers: slot 3 gives "MODULATION03_INPUT".
    auto name = [](int slot, const char* field) { return "MODULATION0" + Num(slot) + field; };
    bool lfoOnCutoff = false;
    int freeSlot = 0;
    for (int slot = 1; slot <= 8; ++slot)
    {
        const float input = Value(preset, name(slot, "_INPUT"));
        if (input == lfoInput && Value(preset, name(slot, "_OUTPUT")) == cutoffOutput)
            lfoOnCutoff = true;
        // Later matches overwrite earlier ones, so with slots 3 and 6 free the repair uses 6. 0
        // means no slot is free. A slot whose input parameter is missing reads as 0 and does not
        // count as free.
        if (input == freeInput)
            freeSlot = slot;
    }
    if (!lfoOnCutoff)
    {
        std::string text = "LFO must be connected on CUTOFF on modulation matrix";
        if (freeSlot != 0)
            text += " (Slot " + Num(freeSlot) + " Available)";
        ReportGuideline(warnings, preset, text);
        if (freeSlot != 0)
        {
            // These are the same constants the search compares with, so the next run finds the
            // route and leaves the preset alone.
            Param(warnings, preset, name(freeSlot, "_INPUT")) = lfoInput;
            Param(warnings, preset, name(freeSlot, "_AMOUNT")) = 0.5f;
            Param(warnings, preset, name(freeSlot, "_OUTPUT")) = cutoffOutput;
            LogModified("Torvik", preset);
            modified = true;
        }
    }
    if (Value(preset, "TRAPPE_MODUL") == 0.0f)
        ReportGuideline(warnings, preset, "Modulation Matrix OFF");
    ModWheelRule(warnings, preset);
}

// Accepts a filter, oscillator or modulation slot route as proof that the LFO is in use, and
// otherwise writes one into the first empty slot. At most one slot is changed.
void CheckExpanderSynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                              bool& modified)
{
    if (preset.mId.mInstrumentIdx != 8 || IsTemplate(preset))
        return;
    auto source = [](int k) { return "Modulation " + Num(k) + " Source"; };
    bool routed = Value(preset, "VCF Modulation Source") != 0.0f;
    // An oscillator needs a source and a mix other than 0.5; the mix value 0.5 counts as no
    // modulation even when a source is set.
    for (const char* vco : {"VCO1", "VCO2"})
        routed = routed || (Value(preset, std::string(vco) + " Modulation Source") != 0.0f &&
                            Value(preset, std::string(vco) + " Mix") != 0.5f);
    for (int k = 1; k <= 8 && !routed; ++k)
        routed = Value(preset, source(k)) == 0.875f || Value(preset, source(k)) == 1.0f;
    if (routed)
        return;
    ReportGuideline(warnings, preset, "LFO not connected on modulation matrix / filter / vco1 / vco2");
    // An earlier check of this run already changed the preset: leave the repair to the next run.
    if (modified)
        return;
    // A source of 0 marks the slot as empty, and so does a missing one. The return inside the loop
    // means the code after it is reached only when the eight slots are taken.
    for (int k = 1; k <= 8; ++k)
        if (Value(preset, source(k)) == 0.0f)
        {
            // 0.875 is one of the two source values the test above accepts, so a repaired preset
            // passes the next run.
            Param(warnings, preset, source(k)) = 0.875f;
            Param(warnings, preset, "Modulation " + Num(k) + " Amount") = 0.5f;
            Param(warnings, preset, "Modulation " + Num(k) + " Destination") = 0.30769232f;
            LogModified("Vostra", preset);
            modified = true;
            return;
        }
    ReportGuidelineFailure(errors, preset, "LFO not connected - no empty slot");
}

void CheckHybridPolySynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified)
{
    if (preset.mId.mInstrumentIdx != 6 || IsTemplate(preset))
        return;
    if (Value(preset, "SYNTH_MODE") != 0.0f && Value(preset, "MATRIX_LINE_1") == 0.0f)
    {
        ReportGuideline(warnings, preset, "LFO not connected");
        Param(warnings, preset, "MATRIX_LINE_1") = 64.0f;
        // The amount is set to 0, so the repair makes the connection without giving it any depth.
        Param(warnings, preset, "MATRIX_AMOUNT1") = 0.0f;
        LogModified("Calden", preset);
        modified = true;
    }
    ModWheelRule(warnings, preset);
}

// Templates are checked too, unlike in the mono, expander and hybrid checks. A sustain time
// without the pedal is reported but kept as it is; a sustain time of 0 is repaired by setting both
// time and pedal to 1. As the two tests exclude each other, a preset gets one sustain finding at
// most.
void CheckLayeredPolySynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified)
{
    if (preset.mId.mInstrumentIdx != 4)
        return;
    if (Value(preset, "SUSTAIN_TIME") != 0.0f && Value(preset, "PEDALE_SUSTAIN_ON") == 0.0f)
        ReportGuideline(warnings, preset, "Sustain Time defined but Pedal not activated");
    if (Value(preset, "SUSTAIN_TIME") == 0.0f)
    {
        ReportGuideline(warnings, preset, "Sustain Time = 0, No Sustain Effect");
        LogModified("Quessa", preset);
        Param(warnings, preset, "SUSTAIN_TIME") = 1.0f;
        Param(warnings, preset, "PEDALE_SUSTAIN_ON") = 1.0f;
        modified = true;
    }
    // Missing parameters read as 0, so a preset with none of these three is reported as well.
    if (Value(preset, "ON_CHORUS") == 0.0f && Value(preset, "TYPE_CHORUS") == 0.0f &&
        Value(preset, "DEPTH_CHORUS") == 0.0f)
        ReportGuideline(warnings, preset,
                        "Chorus Off / Tremolo Off / Depth = 0. Set the depth to a value > 0 to improve efficiency "
                        "into Sorvanel");
    ModWheelRule(warnings, preset);
}

// One non-zero amount among the five is enough to pass, negative values included. The preset is
// const: this check reports and repairs nothing.
void CheckSemiModularPreset(PresetValidationReport& warnings, const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != 5)
        return;
    bool empty = true;
    for (const char* name :
         {"AMOUNT_FM3_OSC1", "AMOUNT_FM3_OSC2", "AMOUNT_FM3_OSC3", "AMOUNT_FM2_FILTER", "AMOUNT_AM_EXP_VCA"})
        if (Value(preset, name) != 0.0f)
        {
            empty = false;
            break;
        }
    if (empty)
        ReportGuideline(warnings, preset, "Amount ADSR empty");
    ModWheelRule(warnings, preset);
}

// Applies three rules in turn: an envelope on the filter, an envelope on the second VCA, and an
// LFO on the cutoff. The first can repair the preset and the other two only report. They run after
// that repair, so they judge the slots as it left them.
void CheckModMatrixPolySynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                                   bool& modified)
{
    if (preset.mId.mInstrumentIdx != 13)
        return;
    // Both lambdas look the parameter up at each call, so they see values written by the repair
    // further down.
    auto source = [&preset](int slot) { return Value(preset, ModSlot(slot, "_src")); };
    auto destination = [&preset](int slot) { return Value(preset, ModSlot(slot, "_dest")); };

    bool envelopeOnFilter = false;
    for (int slot = 1; slot <= kModSlots && !envelopeOnFilter; ++slot)
    {
        const float target = destination(slot);
        envelopeOnFilter = (target == kFilterFrequency || target == kFilterResonance) && IsEnvelopeSource(source(slot));
    }
    if (!envelopeOnFilter)
    {
        ReportGuideline(warnings, preset, "No Envelope assigned to filter");
        // Picks the lowest slot with source 0. A slot whose parameters are missing qualifies too,
        // and the repair then adds them.
        int freeSlot = 0;
        for (int slot = 1; slot <= kModSlots && freeSlot == 0; ++slot)
            if (source(slot) == 0.0f)
                freeSlot = slot;
        int unusedEnvelope = 0;
        for (int envelope = 1; envelope <= 5 && unusedEnvelope == 0; ++envelope)
            if (!IsEnvelopeInUse(preset, envelope))
                unusedEnvelope = envelope;
        // The repair needs both an unused envelope and a free slot; lacking either, the preset is
        // left untouched and an error is raised.
        if (unusedEnvelope == 0 || freeSlot == 0)
            ReportGuidelineFailure(errors, preset, "No Env mapped on Filter Freq/Res - no Env available");
        else
        {
            GUIDELINE_LOG("[Lunder] " << preset.mId.mName << " (failed). Assign unused Env " << unusedEnvelope
                                      << " to Filter Freq on modulation slot " << freeSlot);
            Param(warnings, preset, ModSlot(freeSlot, "_src")) = EnvelopeSource(unusedEnvelope);
            Param(warnings, preset, ModSlot(freeSlot, "_dest")) = kFilterFrequency;
            Param(warnings, preset, ModSlot(freeSlot, "_amount")) = 0.5f;
            const std::string envelope = "Voice1_Env" + Num(unusedEnvelope);
            // The former settings of this envelope may be overwritten because IsEnvelopeInUse
            // found none of the inputs it searches reading it.
            Param(warnings, preset, envelope + "_Delay") = 0.0f;
            Param(warnings, preset, envelope + "_Attack") = 0.0f;
            Param(warnings, preset, envelope + "_Decay") = 0.41269842f;
            Param(warnings, preset, envelope + "_Sustain") = 0.0f;
            Param(warnings, preset, envelope + "_Release") = 0.0f;
            Param(warnings, preset, envelope + "_Amp") = 1.0f;
            modified = true;
        }
    }

    bool envelopeOnVca = false;
    bool lfoOnCutoff = false;
    // Collects both answers in one pass, so there is no early exit once one of them is true.
    for (int slot = 1; slot <= kModSlots; ++slot)
    {
        const float from = source(slot);
        const float target = destination(slot);
        // A destination stored as 0.212766 is about 0.00000005 away from kSecondVca and still
        // matches. The source is compared exactly.
        envelopeOnVca =
            envelopeOnVca || (std::fabs(target - kSecondVca) <= kDestinationTolerance && IsEnvelopeSource(from));
        lfoOnCutoff =
            lfoOnCutoff || (IsLfoSource(from) && std::fabs(target - kFilterFrequency) <= kDestinationTolerance);
    }
    // The missing VCA envelope goes to the errors and the missing LFO to the warnings.
    if (!envelopeOnVca)
        ReportGuidelineFailure(errors, preset, "No Env mapped on VCA2");
    if (!lfoOnCutoff)
        ReportGuideline(warnings, preset, "No LFO as input of CUTOFF on modulation");
}

void CheckSamplingWorkstationPreset(PresetValidationReport& warnings, const PresetData& preset)
{
    // A preset with other than ten parts is not judged at all.
    if (preset.mId.mInstrumentIdx != 26 || preset.mChildren.size() != 10)
        return;
    std::optional<size_t> lastEmpty;
    int voices = 0;
    for (size_t part = 0; part < preset.mChildren.size(); ++part)
    {
        if (preset.mChildren[part].mName == "Empty")
        {
            lastEmpty = part;
            continue;
        }
        ++voices;
        if (part >= 4 && lastEmpty && *lastEmpty < 4)
        {
            GUIDELINE_LOG("[Ostrel] " << preset.mId.mName
                                      << " (failed). There is an empty slot on the 4 first slot, but more than 4 slot "
                                         "defined.");
            break;
        }
    }
    // Nine filled parts is the first count that exceeds the eight faders.
    if (voices > 8)
        ReportGuideline(warnings, preset,
                        "More than 8 Voices defined, cannot access all voices level in Sorvanel (8 faders available)");
}

// Cutting the names at the first NUL keeps padding from defeating the comparison. One default name
// is enough, and two still give a single finding.
void CheckFmSynthPreset(PresetValidationReport& warnings, const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != 25)
        return;
    if (GetTextParameter(preset, "Macro 3 Name") == "Carr Env RM" ||
        GetTextParameter(preset, "Macro 4 Name") == "Mods Env RM")
        ReportGuideline(warnings, preset,
                        "Default Macro. Probably no real effect => please make sure the macros are well connected "
                        "and update the name to what the macro do");
}

// Switches on both shelves and resets the Q of bands that are not in use. Bands in use keep
// whatever Q they have.
void CheckZirazPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified)
{
    if (preset.mId.mInstrumentIdx != 28)
        return;
    for (const char* shelf : {"Low", "High"})
    {
        const std::string name = std::string("Equalizer ") + shelf + " Shelf";
        if (Value(preset, name + " Active") == 0.0f)
        {
            ReportGuideline(warnings, preset, name + " Not Active");
            Param(warnings, preset, name + " Active") = 1.0f;
            // 0.5 is also the gain that the band rule below treats as not in use.
            Param(warnings, preset, name + " Gain") = 0.5f;
            modified = true;
        }
    }
    for (int band = 1; band <= 3; ++band)
    {
        const std::string name = "Equalizer Band " + Num(band);
        // A band is in use when it is active and its gain is not 0.5. Band 2 with gain 0.5 and Q
        // 0.7 is unused, so its Q becomes 0.1.
        const bool inUse = Value(preset, name + " Gain") != 0.5f && Value(preset, name + " Active") != 0.0f;
        if (!inUse && Value(preset, name + " Q") != 0.1f)
        {
            ReportGuideline(warnings, preset, "Bad " + name + " Q default value -> set to 0.1f");
            Param(warnings, preset, name + " Q") = 0.1f;
            modified = true;
        }
    }
    if (modified)
        GUIDELINE_LOG("[Hadrel] " << preset.mId.mName << " (modified).");
}

void CheckSorvanelMultiPreset(PresetValidationReport& warnings, const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != PresetTaxonomy::kMultiProduct)
        return;
    // Mapping parameters carry a slot prefix unless the multi has two parts: "Macro1_Mapped1"
    // against "_Slot1_Macro1_Mapped1". The macro name parameters are read without it in both
    // cases.
    const std::string prefix = preset.mId.IsTwoPartMulti() ? "" : "_Slot1_";
    for (int macro = 1; macro <= 4; ++macro)
    {
        const std::string name = GetTextParameter(preset, "__Macro" + Num(macro) + "_Name");
        bool mapped = false;
        for (int mapping = 1; mapping <= 4 && !mapped; ++mapping)
        {
            const auto found = preset.mStringParameters.find(prefix + "Macro" + Num(macro) + "_Mapped" + Num(mapping));
            // An absent mapping counts as unmapped, while one that is present but too short counts
            // as mapped by the rule of IsMappedText.
            mapped = found != preset.mStringParameters.end() && IsMappedText(found->second);
        }
        if (!name.empty() && !mapped)
            ReportGuideline(warnings, preset, "Macro " + Num(macro) + " has a defined name but no assigned paramaters");
    }
    // Uses LookUp rather than Value, because a switch the preset lacks would otherwise read as 0
    // and be reported as off.
    for (const char* name : {"FX1_OnOff", "FX2_OnOff", "MasterDelay_OnOff", "MasterReverb_OnOff"})
        if (const float* value = LookUp(preset, name); value != nullptr && *value == 0.0f)
            ReportGuideline(warnings, preset, std::string(": ") + name + " is OFF");
}

void CheckUnisonPolySynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings,
                                const PresetData& preset)
{
    if (preset.mId.mInstrumentIdx != 51 || preset.mId.mName == "Default")
        return;
    bool modWheel = false;
    // The mod wheel counts as assigned once one destination from 5 to 10 is set and its amount
    // differs from 0.5. A missing destination reads as 0 and therefore does not count.
    for (int i = 5; i <= 10 && !modWheel; ++i)
        modWheel = Value(preset, "ModMatrixAmount_Src8_Dest" + Num(i)) != 0.5f &&
                   Value(preset, "ModMatrixDest" + Num(i)) != 0.0f;
    if (!modWheel)
        ReportGuidelineFailure(errors, preset, ": Modwheel is not assigned");
    for (int slot = 1; slot <= 2; ++slot)
    {
        const std::string fx = "FX" + Num(slot);
        if (Value(preset, fx + "_ModuleType") == 0.0f)
            ReportGuidelineFailure(errors, preset, ": No FX is selected on slot " + Num(slot));
        // The value 0 is the bypassed state here, so a missing parameter is reported as bypassed
        // too.
        if (Value(preset, fx + "_Bypass") == 0.0f)
            ReportGuidelineFailure(errors, preset, ": FX " + Num(slot) + " is bypassed");
    }
    // The + 1 turns an index that starts at 0 into a number of voices.
    const int unison = CheckHelpers::ScaledIndex(8.0f, Value(preset, "UnisonNb"), 7) + 1;
    const int polyphony = CheckHelpers::ScaledIndex(10.0f, Value(preset, "Polyphony"), 9) + 1;
    const bool unisonOn = Value(preset, "UnisonOn") > 0.5f;
    if (polyphony > 8)
        return;
    // Example: unison 4 with polyphony 2 suggests a polyphony of 8. Equal values do not come in
    // here, so this finding and the next one exclude each other.
    if (polyphony < unison)
        ReportGuideline(warnings, preset,
                        "Uni = " + Num(unison) + " and poly = " + Num(polyphony) +
                            ". You should consider changing the poly to " + Num(unison * polyphony));
    if (!unisonOn && polyphony == 4 && unison == 4)
        ReportGuideline(warnings, preset, "Poly and unison are equal to 4. Maybe switch to 8/8 configuration");
}

// Passes one modified flag through the repairing checks, so it must be initialised by the caller.
// If it is already true, the expander check reports but skips its repair.
void CheckSorvanelIntegration(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                              bool& modified)
{
    CheckComboOrganPreset(errors, warnings, preset, modified);
    CheckStringEnsemblePreset(warnings, preset, modified);
    CheckMonoSynthPreset(warnings, preset, modified);
    // Instrument 7 has the mod wheel rule alone, so it is applied here without a function of its
    // own.
    if (preset.mId.mInstrumentIdx == 7 && !IsTemplate(preset))
        ModWheelRule(warnings, preset);
    CheckExpanderSynthPreset(errors, warnings, preset, modified);
    CheckHybridPolySynthPreset(warnings, preset, modified);
    CheckLayeredPolySynthPreset(warnings, preset, modified);
    CheckSemiModularPreset(warnings, preset);
    CheckModMatrixPolySynthPreset(errors, warnings, preset, modified);
    CheckSamplingWorkstationPreset(warnings, preset);
    CheckFmSynthPreset(warnings, preset);
    CheckZirazPreset(warnings, preset, modified);
    CheckSorvanelMultiPreset(warnings, preset);
    CheckWavetableSynthPreset(errors, warnings, preset);
    CheckUnisonPolySynthPreset(errors, warnings, preset);
}

} // namespace Tarvel::JuceTarvelLib

#undef GUIDELINE_LOG
