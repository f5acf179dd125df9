// Brings presets written by older instrument versions up to date: taxonomy, parameters that
// later versions expect, changed scalings and moved macro destinations.

#include "core/presets/data/MacroMappingEditor.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetParts.h"

#include "BasicTools.h"
#include "CLog.h"
#include "language/description/LeadingInteger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Step between neighbouring positions of a 32-position selector: position 31 lands on 1.
constexpr float kOneOver31 = 0.032258064f;

// An index value i of n choices, as selectors store it.
constexpr float Index(int i, int n)
{
    // Index(8, 16) is 8 / 15, about 0.533. n must be at least 2, or the division is by zero.
    return static_cast<float>(i) / static_cast<float>(n - 1);
}

// ParseVersion without its warning about a fourth number, which older instruments always write.
VersionTriple ParseVersionQuietly(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(std::string_view(text), parts, std::string_view("."));
    const auto read = [&parts](size_t i) {
        // Missing parts and parts without a leading number count as 0, so "0.90.1.B" reads as {0,
        // 90, 1}.
        if (i >= parts.size())
            return 0;
        const std::optional<int64_t> value = DeclarativeUI::LeadingInteger(parts[i]);
        if (!value)
            return 0;
        // Clamped while still 64 bits wide, so a huge number ends at the int32 limit and does not
        // wrap to a small or negative version.
        return static_cast<int32_t>(
            std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    return {read(0), read(1), read(2)};
}

bool IsLowerOrEqual(const VersionTriple& version, const char* limit)
{
    // The limit loses its fourth part, so "5.4.3.B" stands for 5.4.3, and that version itself is
    // included.
    return IsVersionLowerOrEqual(version, ParseVersionQuietly(limit));
}

// Strictly lower: lower or equal, with the case of three equal numbers taken out.
bool PresetUpgradeIsLower(const VersionTriple& version, const char* limit)
{
    const VersionTriple other = ParseVersionQuietly(limit);
    return IsVersionLowerOrEqual(version, other) &&
           !(version.major == other.major && version.minor == other.minor && version.patch == other.patch);
}

// The parameters of one upgrade step: reading a missing one creates it at 0, unless looked up.
class Parameters
{
public:
    explicit Parameters(PresetData& preset)
        : mMap(preset.mParameters)
    {
    }
    // A check against 0 therefore also holds for a parameter the preset never had, and the check
    // itself adds that parameter to the preset.
    float& operator[](const std::string& name) { return mMap[name]; }
    // Leaves the map unchanged; null tells a missing parameter from one stored as 0.
    float* Find(const std::string& name)
    {
        const auto found = mMap.find(name);
        return found != mMap.end() ? &found->second : nullptr;
    }

private:
    std::map<std::string, float>& mMap;
};

// Connects one unused filter input, the first free one in the order FM2, FM3, FM1, RM1, and sets
// its amount to 0.5. The last two also depend on the filter selector: FM1 needs a value other than
// 0 and 1, RM1 needs one of these two.
void FixFactoryInstrument2(Parameters& p)
{
    const float f = 95.0f / 159.0f;
    if (p["IN_FM2_FILTRE1"] == 0.0f)
    {
        p["IN_FM2_FILTRE1"] = f;
        p["AMOUNT_FM2_FILTRE1"] = 0.5f;
    }
    else if (p["IN_FM3_FILTRE1"] == 0.0f)
    {
        p["IN_FM3_FILTRE1"] = f;
        p["AMOUNT_FM3_FILTRE1"] = 0.5f;
    }
    else if (p["IN_FM1_FILTRE1"] == 0.0f && p["SELECT_FILTRE1"] != 0.0f && p["SELECT_FILTRE1"] != 1.0f)
    {
        p["IN_FM1_FILTRE1"] = f;
        p["AMOUNT_FM1_FILTRE1"] = 0.5f;
    }
    else if (p["IN_RM1_FILTRE1"] == 0.0f && (p["SELECT_FILTRE1"] == 0.0f || p["SELECT_FILTRE1"] == 1.0f))
    {
        p["IN_RM1_FILTRE1"] = f;
        p["AMOUNT_RES_FILTRE1"] = 0.5f;
    }
    // Moves the fourth value from 1 to 0.5 if none of the other three is at 0.5 already.
    if (p["TRANCHE2U_1"] != 0.5f && p["TRANCHE2U_2"] != 0.5f && p["TRANCHE2U_3"] != 0.5f && p["TRANCHE2U_4"] == 1.0f)
        p["TRANCHE2U_4"] = 0.5f;
}

void FixFactoryInstrument3(Parameters& p)
{
    const auto name = [](int n, const char* field) { return "MODULATION0" + std::to_string(n) + field; };
    const float input = Index(8, 16);
    const float output = Index(11, 36);
    int last = 0;
    for (int n = 1; n <= 8; ++n)
    {
        // The wanted route, 8/15 to 11/35, already exists in this slot, so the preset stays as it
        // is.
        if (p[name(n, "_INPUT")] == input && p[name(n, "_OUTPUT")] == output)
            return;
        // Overwritten on each match, so the highest slot whose input is 12/15 = 0.8 is the one
        // reused below.
        if (p[name(n, "_INPUT")] == Index(12, 16))
            last = n;
    }
    p[name(last, "_INPUT")] = input;
    p[name(last, "_AMOUNT")] = 0.5f;
    p[name(last, "_OUTPUT")] = output;
}

// Adds a modulation route with source 1.0 to the target 8/26, unless the preset already uses that
// source or has something else on the target. The checks all run before the first route is
// written.
void FixFactoryInstrument8(Parameters& p)
{
    const auto source = [](int n) { return "Modulation " + std::to_string(n) + " Source"; };
    const auto destination = [](int n) { return "Modulation " + std::to_string(n) + " Destination"; };
    const float target = Index(8, 27);
    if (p["VCF Modulation Source"] == 1.0f || p["VCO1 Modulation Source"] == 1.0f ||
        p["VCO2 Modulation Source"] == 1.0f)
        return;
    // The target counts as taken if the VCF source is 0.5 or if a slot leads source 7/8 to it.
    bool present = p["VCF Modulation Source"] == 0.5f;
    for (int n = 1; n <= 8; ++n)
    {
        if (p[source(n)] == 1.0f)
            return;
        if (p[source(n)] == Index(7, 9) && p[destination(n)] == target)
            present = true;
    }
    if (present)
        return;
    // Uses the first slot whose source is 0. With all eight in use, nothing is added.
    for (int n = 1; n <= 8; ++n)
        if (p[source(n)] == 0.0f)
        {
            p[source(n)] = 1.0f;
            p["Modulation " + std::to_string(n) + " Amount"] = 0.5f;
            p[destination(n)] = target;
            return;
        }
}

void FixFactoryInstrument27(Parameters& p)
{
    const auto name = [](int n, const std::string& field) {
        return "ModEnvelope_" + std::to_string(n) + "_FunctionGenerator_" + field;
    };
    // Summed before the fifth destination is written, so it still shows below whether an envelope
    // had a destination beforehand.
    float sum = 0.0f;
    for (int n = 1; n <= 5; ++n)
        sum += p[name(n, "Destination")];
    // The fifth envelope is in use: keep the preset's own settings.
    if (p[name(5, "Destination")] != 0.0f)
        return;
    p[name(5, "Destination")] = Index(30, 85);
    // The four points run from (0, 0.5) up to (0.25, 1), down to (0.75, 0) and back to (1, 0.5):
    // one full swing around the middle.
    const std::pair<const char*, float> values[] = {{"Amount", 0.5f},
                                                    {"RateSynced", 0.4f},
                                                    {"RateUnSynced", 0.4f},
                                                    {"Mode", 1.0f},
                                                    {"PointX1", 0.0f},
                                                    {"PointY1", 0.5f},
                                                    {"PointX2", 0.25f},
                                                    {"PointY2", 1.0f},
                                                    {"PointX3", 0.75f},
                                                    {"PointY3", 0.0f},
                                                    {"PointX4", 1.0f},
                                                    {"PointY4", 0.5f},
                                                    {"LastActivePointIndex", 0.2f}};
    for (const auto& [field, value] : values)
        p[name(5, field)] = value;
    // No envelope had a destination before, so the switch is turned on for the new one. Otherwise
    // the preset keeps its own switch setting.
    if (sum == 0.0f)
        p["Tessmoriel_ModEnvelopes_OnOff"] = 1.0f;
}

// Amounts are centred on 0.5, which counts as no modulation. The function first clears source 1
// where its step sequence is flat, then makes sure that one output leads to the destination 6/69
// with an amount from source 2.
void FixFactoryInstrument36(Parameters& p)
{
    const auto amount = [](int v, int u) {
        return "GroupModulations_Src" + std::to_string(v) + "_Out" + std::to_string(u) + "_Amount";
    };
    bool offCentre = false;
    // Looks amounts up without creating them: a new entry would hold 0, which counts as off
    // centre.
    for (int u = 0; u <= 3; ++u)
        if (const float* value = p.Find(amount(1, u)); value != nullptr && *value != 0.5f)
            offCentre = true;
    if (offCentre)
    {
        // One step away from 0.5 means the sequence is really used, and the whole fix ends here. A
        // missing step reads 0 and has the same effect.
        for (int k = 1; k <= 32; ++k)
            if (p["GroupModulations_StepSeq_StepVal" + std::to_string(k)] != 0.5f)
                return;
        // Centring these amounts can free an output for the search at the end, so it has to come
        // first.
        for (int u = 0; u <= 3; ++u)
            if (float* value = p.Find(amount(1, u)))
                *value = 0.5f;
    }
    const float destination = Index(6, 70);
    if (p["Sequencer_KeyboardTranspose"] == 1.0f)
        return;
    bool found = false;
    for (int u = 0; u <= 3; ++u)
        if (p["Param" + std::to_string(u + 1) + "_ModDest"] == destination)
        {
            // An amount that is already stored is kept; just a missing one is filled in, slightly
            // above the centre.
            if (p.Find(amount(2, u)) == nullptr)
                p[amount(2, u)] = 0.501f;
            found = true;
        }
    if (found)
        return;
    // Takes the first output on which all six sources are missing or at 0.5. If every output is in
    // use, nothing changes.
    for (int u = 0; u <= 3; ++u)
    {
        bool used = false;
        for (int v = 1; v <= 6; ++v)
            if (const float* value = p.Find(amount(v, u)); value != nullptr && *value != 0.5f)
                used = true;
        if (!used)
        {
            p["Param" + std::to_string(u + 1) + "_ModDest"] = destination;
            p[amount(2, u)] = 0.501f;
            return;
        }
    }
}

void FixFactoryInstrument59(Parameters& p)
{
    // With the vibrato off, its stored settings can change without altering the sound: intensity
    // goes to 0 and speed to the middle.
    if (p["Preamp Vibrato On"] == 0.0f)
    {
        p["Preamp Vibrato Intensity"] = 0.0f;
        p["Preamp Vibrato Speed"] = 0.5f;
    }
    const float module = Index(9, 16);
    const auto pedal = [](int n, const char* field) { return "PedalRig_Pedal" + std::to_string(n) + field; };
    // All four pedals are searched before one is filled, so the module, 9/15 = 0.6, is not added
    // twice.
    for (int n = 4; n >= 1; --n)
        if (p[pedal(n, "_ModuleType")] == module)
            return;
    if (p["Keyboard Model"] != 0.0f)
        return;
    // Goes from pedal 4 down, so the highest empty place is filled. Wet starts at 0, so the new
    // module adds no effect signal by itself.
    for (int n = 4; n >= 1; --n)
        if (p[pedal(n, "_ModuleType")] == 0.0f)
        {
            p[pedal(n, "_ModuleType")] = module;
            p[pedal(n, "_StereoPan_LFO_MidiSync")] = 1.0f;
            p[pedal(n, "_StereoPan_RateSync")] = 0.625f;
            p[pedal(n, "_Wet")] = 0.0f;
            return;
        }
}

// Adjusts factory presets by instrument. Most cases give a control that is off or at zero a useful
// resting value. Since missing parameters read 0, a switch the preset lacks is treated as off.
void FixFactoryPreset(PresetData& preset, uint32_t instrument)
{
    Parameters p(preset);
    switch (instrument)
    {
    case 2:
        FixFactoryInstrument2(p);
        break;
    case 3:
        FixFactoryInstrument3(p);
        break;
    case 8:
        FixFactoryInstrument8(p);
        break;
    case 11:
        if (p["Tremolo On/Off"] == 0.0f)
            p["Tremolo Depth"] = p["Tremolo Rate"] = 0.0f;
        if (p["Vibrato On/Off"] == 0.0f)
            p["Vibrato Depth"] = p["Vibrato Rate"] = 0.0f;
        break;
    case 12:
        if (p["Resonator Mode"] == 0.0f)
        {
            p["Resonator Cutoff 1"] = p["Resonator Cutoff 2"] = p["Resonator Cutoff 3"] = 0.83f;
            p["Resonator Gain 1"] = 1.0f;
            p["Resonator Gain 2"] = p["Resonator Gain 3"] = 0.0f;
        }
        break;
    case 13:
        // Runs just when all four vibrato targets are at zero; the amplitude target then stays at
        // zero while the other three go to 1.
        if (p["Vibrato_Amp"] == 0.0f && p["Voice1_Osc1_Vibrato"] == 0.0f && p["Voice1_Osc2_Vibrato"] == 0.0f &&
            p["Voice1_Filter_Vibrato"] == 0.0f)
            p["Voice1_Osc1_Vibrato"] = p["Voice1_Osc2_Vibrato"] = p["Voice1_Filter_Vibrato"] = 1.0f;
        break;
    case 14:
        if (p["Tremolo On/Off"] == 0.0f)
            p["Tremolo Rate"] = p["Tremolo Ratio"] = 0.0f;
        if (p["AR Env On/Off"] == 0.0f)
            p["AR Env Attack"] = p["AR Env Release"] = 0.0f;
        break;
    case 15:
        for (int n = 1; n <= 2; ++n)
        {
            const std::string number = std::to_string(n);
            // With no partial modulation and a sustain of 0, the sustain goes to 1. Each of the
            // two numbered sets is judged by itself.
            if (p["Partial Modulation " + number] == 0.0f && p["Index Envelope Sustain " + number] == 0.0f)
                p["Index Envelope Sustain " + number] = 1.0f;
        }
        break;
    case 26:
        for (int v = 1; v <= 10; ++v)
        {
            const std::string voice = "Voice" + std::to_string(v) + "_Corvanthe_Voice_";
            // A voice is changed just when both vibrato targets and the speed are 0, so a voice in
            // use keeps its speed.
            if (p[voice + "VibratoToFilter"] == 0.0f && p[voice + "VibratoToLevel"] == 0.0f &&
                p[voice + "VibratoSpeed"] == 0.0f)
                p[voice + "VibratoSpeed"] = 0.62f;
        }
        break;
    case 27:
        FixFactoryInstrument27(p);
        break;
    case 28:
        for (const char* shelf : {"Low", "High"})
        {
            const std::string active = std::string("Equalizer ") + shelf + " Shelf Active";
            if (p[active] == 0.0f)
            {
                // The shelf is switched on with its gain at 0.5, and this happens just for a shelf
                // that was off.
                p[active] = 1.0f;
                p[std::string("Equalizer ") + shelf + " Shelf Gain"] = 0.5f;
            }
        }
        break;
    case 36:
        // Needs the pack name "Factory" on top of the factory flag that led here.
        if (preset.mId.mPackName == "Factory")
            FixFactoryInstrument36(p);
        break;
    case 38:
        if (p["Chorus Upper"] == 0.0f)
            p["Organ Chorus Type"] = 0.0f;
        break;
    case 59:
        FixFactoryInstrument59(p);
        break;
    default:
        break;
    }
}

void RebaseUserMappings(PresetData& preset)
{
    // One row per instrument: presets up to and including the version have their mappings in the
    // id range first to last rebased.
    struct Rebase
    {
        uint32_t instrument;
        const char* version;
        uint32_t first;
        uint32_t last;
    };
    static const Rebase rebases[] = {
        {38, "2.1.1", 369, 386}, {4, "3.5.1", 1004, 1009}, {11, "2.5.1", 108, 132}, {27, "1.5.1", 254, 256}};
    for (const Rebase& rebase : rebases)
        if (preset.mId.mInstrumentIdx == rebase.instrument)
        {
            if (IsLowerOrEqual(ParseVersion(preset.mId.mInstrumentVersion), rebase.version))
                preset.RebaseMappedParameters(rebase.first, rebase.last);
            // No instrument appears twice in the table, so the first match ends the search.
            return;
        }
}

// IdRange(10448, 24, 18) gives 10448, 10466 and so on up to 10862.
std::vector<uint32_t> IdRange(uint32_t first, int count, uint32_t step)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(first + static_cast<uint32_t>(i) * step);
    return ids;
}

// Takes the version and prefix of the slot being upgraded, which can differ from those of the
// preset as a whole. Each limit includes the version it names.
void MoveMacroDestinations(PresetData& preset, uint32_t instrument, const std::string& version,
                           const std::string& prefix)
{
    const auto upTo = [&version](const char* limit) { return IsLowerOrEqual(ParseVersion(version), limit); };
    MacroMappingEditor editor(preset, prefix);
    switch (instrument)
    {
    case 25:
        if (upTo("1.8.0"))
            editor.RemapDestinations("Macro1", {11390}, 0);
        break;
    case 36:
        if (upTo("1.4.0"))
            editor.RemapDestinations("Macro4", IdRange(11030, 4, 1), 20);
        break;
    case 15:
        if (upTo("2.8.0"))
            editor.RemapDestinations("Macro3", {10514}, 0);
        break;
    case 52:
        if (upTo("1.1.1"))
        {
            editor.RemapDestinations("Macro1", {10566, 10567, 10579}, 0);
            std::vector<uint32_t> ids;
            // Three neighbouring ids from each of twelve groups spaced 9 apart: 10444 to 10446,
            // 10453 to 10455, up to 10543 to 10545.
            for (uint32_t g = 0; g < 12; ++g)
                for (uint32_t t = 0; t < 3; ++t)
                    ids.push_back(10444 + 9 * g + t);
            editor.RemapDestinations("Macro4", std::move(ids), 22);
        }
        break;
    case 35:
        if (upTo("1.4.0"))
            editor.RemapDestinations("Macro3", IdRange(10448, 24, 18), 6);
        break;
    case 68:
        if (upTo("0.90.0.B"))
            for (int m = 1; m <= 4; ++m)
                editor.ShiftDestinations("Macro" + std::to_string(m), {92, 136, 269, 402}, {2, 1, 1, 1});
        break;
    case 75:
        if (upTo("0.90.1.2234"))
            for (int m = 1; m <= 4; ++m)
                editor.ShiftDestinations("Macro" + std::to_string(m), {91}, {5});
        break;
    default:
        break;
    }
}

// The effect mix of a few multi player versions was stored at half its value.
void DoubleEffectMix(PresetData& preset)
{
    for (const char* k : {"1", "2"})
    {
        const auto selector = preset.mParameters.find(std::string("FX") + k + "_SELECTOR");
        const auto mix = preset.mParameters.find(std::string("FX") + k + "_Dry_Wet");
        // Both parameters must exist. They are looked up with find so that a preset without this
        // effect does not gain empty entries.
        if (selector == preset.mParameters.end() || mix == preset.mParameters.end())
            continue;
        // Turns the selector into one of 13 choices: 0.75 gives 9.75, cut to 9. A value of 1 gives
        // 13 and is clamped to 12; NaN becomes choice 0.
        const float scaled = std::trunc(13.0f * selector->second);
        const float choice = std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, 12.0f);
        // Just choice 9 is doubled, and capped at 1: 0.3 becomes 0.6, 0.7 becomes 1.
        if (choice == 9.0f)
            mix->second = std::min(2.0f * mix->second, 1.0f);
    }
}

// Upgrades slot 0, the preset itself, or slot n, which is child n - 1. Some steps go by the slot's
// instrument and version, others by those of the preset, so slotId and id must not be swapped.
// mixDoubled is carried from slot to slot by the caller.
void UpgradeSlot(PresetData& preset, int slot, bool& mixDoubled)
{
    // A slot equal to the number of children is valid, because slot n reads child n - 1.
    if (slot < 0 || static_cast<size_t>(slot) > preset.mChildren.size())
        throw std::out_of_range("vector::_M_range_check");
    const PresetDataId& slotId = slot == 0 ? preset.mId : preset.mChildren[static_cast<size_t>(slot - 1)];
    const uint32_t instrument = slotId.mInstrumentIdx;
    const std::string version = slotId.mInstrumentVersion;
    const std::string prefix = slot == 0 ? std::string() : SlotPrefix(static_cast<uint32_t>(slot));
    // Instrument 0 has no upgrade steps; the slot is left as it is.
    if (instrument == 0)
        return;
    PresetDataId& id = preset.mId;
    auto& parameters = preset.mParameters;

    // R1: the algorithm selector went from 33 to 32 positions. A preset without it has nothing
    // to rescale.
    if (instrument == 25)
        if (const auto found = parameters.find(prefix + "Algorithm"); found != parameters.end())
        {
            // Both tests use the value as first read. 5/32 = 0.15625 becomes 5/31, about 0.161. A
            // stored 1 passes both: the first test writes 32/31, and the second brings it back to
            // 31/31. The second test must therefore stay last. A value already on the new scale
            // keeps its position.
            const float v = found->second;
            const float by32 = v * 32.0f;
            if (by32 == std::trunc(by32))
                found->second = std::trunc(by32) * kOneOver31;
            const float by31 = v * 31.0f;
            if (by31 == std::trunc(by31))
                found->second = std::trunc(by31) * kOneOver31;
        }

    if (instrument == 51)
    {
        const VersionTriple own = ParseVersionQuietly(id.mInstrumentVersion);
        // Stretches the gain around its middle: 0.5 stays, 0.25 becomes 0 and 0.75 becomes 1.
        // Anything outside is clamped.
        if (IsLowerOrEqual(own, "0.90.1.B"))
            for (const char* name :
                 {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"})
                parameters[name] = std::clamp(2.0f * parameters[name] - 0.5f, 0.0f, 1.0f);
        if (IsLowerOrEqual(own, "0.90.5.B"))
        {
            const float v = parameters["Vibrato_Depth"];
            // Moves the depth from a curve bent around the middle to a logarithmic one. The ends
            // stay, 0 near 0 and 1 near 1, while 0.5 becomes log(333.07) * 0.1538, about 0.894.
            // The two branches meet at 0.5, where t is 0.
            const float t = v <= 0.5f ? (std::exp(-3.5f * (1.0f - 2.0f * v)) - 1.0f) * -342.41077f
                                      : (std::exp(-3.5f * (2.0f * v - 1.0f)) - 1.0f) * 342.41077f;
            parameters["Vibrato_Depth"] = std::log(333.07083f - t) * 0.15384616f;
        }
    }

    // Tests the preset, not the slot, so it is reached again for further slots. The old names are
    // erased on the first pass, so later passes find nothing to move.
    if ((id.mInstrumentIdx == 60 || id.mInstrumentIdx == 1) &&
        PresetUpgradeIsLower(ParseVersionQuietly(id.mInstrumentVersion), "4.90.0"))
        for (int m = 1; m <= 4; ++m)
        {
            const std::string number = std::to_string(m);
            if (const auto value = parameters.find("Macro" + number); value != parameters.end())
            {
                // Copied out first, because erasing the entry ends the iterator's life.
                const float moved = value->second;
                parameters.erase(value);
                parameters["__Macro" + number] = moved;
            }
            auto& texts = preset.mStringParameters;
            if (const auto name = texts.find("Macro" + number + "_Name"); name != texts.end())
            {
                std::string moved = std::move(name->second);
                texts.erase(name);
                texts["__Macro" + number + "_Name"] = std::move(moved);
            }
        }

    // Runs for slot 0 alone and before the macro destinations are moved below.
    if (id.mInstrumentIdx == 60 && slot == 0 && id.mMode == eMode_Multi && !id.IsTwoPartMulti())
    {
        TLOG("common", CLog::Notice, "Remove macros on slot 0 on sorvanel single preset");
        preset.RemoveMacroMappings();
    }

    if (id.mIsFactory)
        FixFactoryPreset(preset, instrument);
    else
        RebaseUserMappings(preset);

    MoveMacroDestinations(preset, instrument, version, prefix);

    // The preset must be a multi of instrument 60, but the version tested is that of the slot:
    // 5.4.1 up to and including 5.4.3.
    if (!mixDoubled && id.mInstrumentIdx == 60 && id.mMode == eMode_Multi)
    {
        const VersionTriple slotVersion = ParseVersion(version);
        if (!PresetUpgradeIsLower(slotVersion, "5.4.1") && IsLowerOrEqual(slotVersion, "5.4.3.B"))
        {
            DoubleEffectMix(preset);
            // Set so that a second matching slot does not double the mix again.
            mixDoubled = true;
        }
    }
}

} // namespace

// Upgrades one slot without touching the taxonomy. The flag lasts for this call alone; Upgrade
// shares one flag across all slots.
void PresetData::UpgradeParameters(int slot)
{
    bool mixDoubled = false;
    UpgradeSlot(*this, slot, mixDoubled);
}

// Upgrades the preset's own identity and slot 0 first, then the identities of the children, then
// their slots. Children that are dropped on the way must be gone before the last loop.
bool PresetData::Upgrade()
{
    mId.UpgradeTaxonomy();
    // The effect mix belongs to the whole preset: doubled once, whichever slots match.
    bool mixDoubled = false;
    UpgradeSlot(*this, 0, mixDoubled);
    for (PresetDataId& child : mChildren)
        child.UpgradeTaxonomy();
    if (mId.mInstrumentIdx == 58 && mId.mMode == eMode_Single)
    {
        // With the children cleared, the loop over the slots below has nothing left to do.
        mChildrenOfParts.clear();
        mChildren.clear();
    }
    else if (mId.mInstrumentIdx == 60 && mId.mMode == eMode_Multi && mChildren.size() > 1 &&
             mChildrenOfParts.size() > 1)
    {
        // The child itself stays and is still upgraded; just the list held for its parts is
        // emptied.
        if (mChildren[0].mInstrumentIdx == 58)
            mChildrenOfParts[0].clear();
        if (mChildren[1].mInstrumentIdx == 58)
            mChildrenOfParts[1].clear();
    }
    // Starts at 1, since slot 0 was done above.
    for (size_t slot = 1; slot <= mChildren.size(); ++slot)
        UpgradeSlot(*this, static_cast<int>(slot), mixDoubled);
    return true;
}

} // namespace Tarvel::JuceTarvelLib
