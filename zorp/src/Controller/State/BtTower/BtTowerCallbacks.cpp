// The rack model's bindings that keep several parameters in step with one field: the output
// sources with their matrix cells, the cue cells, the immersive channels' destinations,
// sources and delays, and the MIDI, preset and text fields.
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/BtTower/BtTowerValueAccess.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BtTower
{

namespace VA = ValueAccess;

namespace
{

// Position of the code in the list, if it is there.
std::optional<size_t> PositionOf(const std::vector<uint16_t>& list, uint16_t code)
{
    // The search runs from the front, so a code listed twice gives its first position.
    const auto it = std::find(list.begin(), list.end(), code);
    if (it == list.end())
        return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

int Truncated(float value)
{
    // The clamp comes before the cast because converting a float outside the range of int is
    // undefined behaviour, and NaN and infinity become 0 for the same reason. The fraction is cut
    // towards zero: 2.9 gives 2 and -0.5 gives 0.
    return std::isfinite(value) ? static_cast<int>(std::clamp(std::trunc(value), -1.0e9f, 1.0e9f)) : 0;
}

} // namespace

void BaltaroTowerStateController::WriteWord(const FieldRef& field, uint16_t word)
{
    WriteStateValue(field.block, field.index, field.sub, word);
}

// ---- Output sources and their matrix cells ----

void BaltaroTowerStateController::OnOutputSourceChanged(USBParameter& selection, uint16_t word)
{
    PostDeviceValue(selection, static_cast<float>(word));
    // The cells are compared one by one even when the selection already held the word, since a
    // cell can be out of step on its own, for instance after a click. A word that no cell carries
    // switches all of the output's cells off. A selection without an entry in routeCells throws.
    for (const Cell& cell : routeCells.at(selection.id))
    {
        const float on = cell.code == word ? 1.0f : 0.0f;
        if (on != cell.record->value.GetNumber())
            PostAlways(*cell.record, on);
    }
}

// Settles one output's source from two inputs, its cells and its selection. With current 5 and
// cell 7 just switched on, 7 is posted to the selection and written. Cell 5 is not touched here;
// OnOutputSourceChanged switches it off when it is called with word 7.
void BaltaroTowerStateController::SetOutputSource(USBParameter& selection, const FieldRef& field, uint16_t current,
                                                  float wanted)
{
    uint16_t choice = kNoRoute;
    bool decided = false;
    // A cell switched on for another source decides first; then the selection itself. A click
    // on the selected cell decides nothing and leaves the output without a source.
    for (const Cell& cell : routeCells.at(selection.id))
    {
        // The present source's cell is usually still on when another one is clicked, so it has to
        // be passed over or it could win. The negated comparison also passes over a cell whose
        // value is NaN.
        if (cell.code == current || !(cell.record->value.GetNumber() > 0.5f))
            continue;
        PostAlways(selection, static_cast<float>(cell.code));
        choice = cell.code;
        decided = true;
        break;
    }
    if (!decided)
    {
        // Adding one half before the cut rounds to the nearest code, so 6.8 becomes 7.
        const uint16_t chosen = VA::TruncatedWord(wanted + 0.5f);
        if (chosen != current)
        {
            // The test against kNoRoute keeps the cells dark when the choice is "no source",
            // whatever codes they carry.
            for (const Cell& cell : routeCells.at(selection.id))
                PostAlways(*cell.record, cell.code == chosen && chosen != kNoRoute ? 1.0f : 0.0f);
            choice = chosen;
        }
        else
        {
            // Nothing new was chosen, so `choice` keeps its initial kNoRoute. With current 5, a
            // click that switches cell 5 off leaves the selection at 5; the code lands here, posts
            // 240 and writes 240 below.
            PostAlways(selection, static_cast<float>(kNoRoute));
        }
    }
    // The field's sub-index doubles as the output code, which is what the immersive destinations
    // are compared with.
    FollowImmersiveSources(field.sub, choice);
    WriteWord(field, choice);
}

void BaltaroTowerStateController::PostImmersiveSource(USBParameter& list, uint16_t code)
{
    const std::optional<size_t> position = PositionOf(sourceCodes, code);
    // The list parameter works with positions, not codes, and in normalised form. A code missing
    // from the list, as kNoRoute may be, shows as 0.
    PostAlways(list, position ? list.ToNormalized(static_cast<float>(*position)) : 0.0f);
}

void BaltaroTowerStateController::FollowImmersiveSources(uint16_t output, uint16_t choice)
{
    // The loop does not stop at a match, because several immersive channels can share one
    // destination. All sixteen destination pointers are dereferenced, so they must be set before
    // an output source is handled.
    for (size_t i = 0; i < immersiveDestinations.size(); ++i)
    {
        if (Truncated(immersiveDestinations[i]->value.GetNumber()) == output)
            PostImmersiveSource(*immersiveSources[i], choice);
    }
}

// ---- Cue cells ----

void BaltaroTowerStateController::OnMatrixButtonChanged(USBParameter& record, const Roles& roles, uint16_t word)
{
    const auto x = static_cast<float>(word);
    PostDeviceValue(record, x);
    USBParameter& cell = *roles.at("MatrixButtonParam");
    if (x != cell.value.GetNumber())
        PostAlways(cell, x);
}

// The cell parameter decides: its value is written to the unit and the bound record is brought in
// line with it. A change made to the record alone is therefore overridden.
void BaltaroTowerStateController::SetMatrixButton(USBParameter& record, const Roles& roles, const FieldRef& field)
{
    const uint16_t c = VA::TruncatedWord(roles.at("MatrixButtonParam")->value.GetNumber());
    if (static_cast<float>(c) != record.value.GetNumber())
        PostAlways(record, static_cast<float>(c));
    WriteWord(field, c);
}

// ---- Immersive channels ----

void BaltaroTowerStateController::OnImmersiveDestinationChanged(USBParameter& record, const Roles& roles, uint16_t word)
{
    USBParameter& destinations = *roles.at("DiscreteDestParam");
    // A code missing from the destination list is shown as the first item.
    const size_t k = PositionOf(destinationCodes, word).value_or(0);
    // The range test has to come before the lookup, because outputs above kLastRoutedOutput have
    // no source selection to read.
    const uint16_t source = word > kLastRoutedOutput
                                ? kNoRoute
                                : VA::TruncatedWord(outputSources.at(word)->params.at("default")->value.GetNumber());
    const float shown = destinations.ToNormalized(static_cast<float>(k));
    if (shown != destinations.value.GetNumber())
        PostAlways(destinations, shown);
    PostImmersiveSource(*roles.at("DiscreteSourceParam"), source);
    PostDeviceValue(record, static_cast<float>(word));
}

// Serves two lists with one setter and finds out which one changed by comparing the chosen
// destination with the bound record. If the record holds 4 and the list still points at code 4,
// the source list must have moved, and the output's routing is changed. If the list points at code
// 6, only the destination is written and the source list is refreshed to show output 6's source.
void BaltaroTowerStateController::SetImmersiveDestination(USBParameter& record, const Roles& roles,
                                                          const FieldRef& field)
{
    USBParameter& destinations = *roles.at("DiscreteDestParam");
    USBParameter& sources = *roles.at("DiscreteSourceParam");
    const int d = Truncated(destinations.ToScaled(destinations.value.GetNumber()));
    const int s = Truncated(sources.ToScaled(sources.value.GetNumber()));
    const int current = Truncated(record.value.GetNumber());
    // An item outside the list falls back to output code 0.
    const uint16_t t =
        d >= 0 && static_cast<size_t>(d) < destinationCodes.size() ? destinationCodes[static_cast<size_t>(d)] : 0;

    if (t == current)
    {
        // The destination stays: the source list changed, which is the output's own source.
        // Without an output of its own, or for a source outside the list, there is nothing to
        // set.
        if (t > kLastRoutedOutput || s < 0 || static_cast<size_t>(s) >= sourceCodes.size())
            return;
        SettingsBlock::ParamHandler& output = *outputSources.at(t);
        USBParameter& selection = *output.params.at("default");
        const uint16_t code = sourceCodes[static_cast<size_t>(s)];
        // The present source is read from the block rather than the registry, and is also what
        // SetOutputSource takes as `current` to pass over the cell that is still on.
        const uint16_t now = settingsBlock.ReadField(output);
        // Choosing the output's present source again would deselect it.
        if (code == now)
            return;
        PostAlways(selection, static_cast<float>(code));
        // The output's own setter, given the choice directly: the registry has not seen the
        // post yet.
        const auto& selected = output.fields.at("default");
        SetOutputSource(selection,
                        FieldRef{BtTowerFw::kStateBlock, static_cast<uint16_t>(selected.index),
                                 static_cast<uint16_t>(selected.sub)},
                        now, static_cast<float>(code));
        // The write went to the output's field, not to the one bound to `record`, so the selection
        // needs a hold mark of its own.
        MarkHeld(selection.id);
        return;
    }
    const uint16_t u = t > kLastRoutedOutput
                           ? kNoRoute
                           : VA::TruncatedWord(outputSources.at(t)->params.at("default")->value.GetNumber());
    PostImmersiveSource(sources, u);
    PostAlways(record, static_cast<float>(t));
    WriteWord(field, t);
}

void BaltaroTowerStateController::OnDelayChanged(USBParameter& record, const Roles& roles, uint16_t word)
{
    // The word is a signed level, hence the cast: 0xFFFF is read as -1, not 65535.
    const float g = VA::LevelToNormalized(record, static_cast<int16_t>(word));
    PostDeviceValue(record, g);
    USBParameter& distance = *roles.at("MetersParam");
    // A distance that was just set keeps its value; converting the stored delay back could shift
    // it by a rounding step. The delay itself has already been posted.
    if (IsHeld(distance.id))
        return;
    // The conversion works on scaled values: a delay of 10 ms gives 3.43 m, and SetDelay's factor
    // turns 3.43 m back into 10 ms.
    PostAlways(distance, distance.ToNormalized(record.ToScaled(g) * kMetresPerDelay));
    MarkHeld(distance.id);
}

void BaltaroTowerStateController::SetDelay(USBParameter& record, const Roles& roles, const FieldRef& field,
                                           uint16_t word)
{
    USBParameter& distance = *roles.at("MetersParam");
    // Tells which of the two parameters moved: if the delay still encodes to the word the block
    // holds, it must have been the distance.
    const uint16_t l = VA::LevelWord(record, record.value.GetNumber(), false);
    if (l == word)
    {
        // The distance changed: the delay follows it, on the unit too (a delay only posted
        // from here would never be sent).
        const float delay = record.ToNormalized(distance.ToScaled(distance.value.GetNumber()) * kDelayPerMetre);
        PostAlways(record, delay);
        // A small change of distance can encode to the same delay word, and then nothing is sent.
        const uint16_t next = VA::LevelWord(record, delay, false);
        if (next != word)
            WriteWord(field, next);
        return;
    }
    WriteWord(field, l);
    PostAlways(distance, distance.ToNormalized(record.ToScaled(record.value.GetNumber()) * kMetresPerDelay));
    MarkHeld(distance.id);
}

// ---- MIDI source of the mixer control ----

void BaltaroTowerStateController::OnFirmwareGatedChanged(USBParameter& record, uint16_t word)
{
    // Older firmware keeps this selector in the jack arrays (element 8).
    if (IsFirmwareOlderThanMidiSourceField())
        return;
    PostAlways(record, record.ToNormalized(static_cast<float>(word)));
}

void BaltaroTowerStateController::SetFirmwareGated(USBParameter& record, const FieldRef& field)
{
    if (IsFirmwareOlderThanMidiSourceField())
    {
        WriteMidiSource(record, 8);
        return;
    }
    // Rounding comes before the cut because scaling a normalised value can land just below a whole
    // number: 1.9999 must select 2, not 1.
    WriteWord(field, VA::TruncatedWord(std::round(record.ToScaled(record.value.GetNumber()))));
}

// ---- MIDI learn ----

void BaltaroTowerStateController::SetMidiLearn(USBParameter& record, const FieldRef& field)
{
    const uint16_t v = VA::TruncatedWord(record.value.GetNumber());
    WriteWord(field, v);
    // The learn buttons are brought in line at once instead of waiting for the unit to report the
    // word. While the record is still held from an earlier change they are left alone.
    if (!IsHeld(record.id))
        OnMidiLearnChanged(static_cast<float>(v));
}

// ---- Names and presets ----

void BaltaroTowerStateController::OnDeviceNameChanged(USBParameter& record, const std::string& text)
{
    // Waiting here puts the new name in the registry before the device selection is refreshed from
    // it.
    SetTextAndWait(record.id, text);
    Host().RefreshDeviceSelection(Host().GetCurrentDeviceIdentifier());
}

void BaltaroTowerStateController::SetDeviceName(USBParameter& record, const FieldRef& field, int32_t size,
                                                const std::string& unitText)
{
    // The text is cut to the field before the comparison. Otherwise a name longer than the field
    // would differ from the unit's text each time and be written again.
    std::string text = VA::TextForField(record.value.GetText(), size);
    if (text == unitText)
        return;
    WriteStateText(field.index, text, field.block);
    // The unit takes a moment before its name reads back new.
    Pause(std::chrono::milliseconds(kDeviceNamePauseMs));
    Host().RefreshDeviceSelection(Host().GetCurrentDeviceIdentifier());
}

void BaltaroTowerStateController::OnCurrentPresetChanged(USBParameter& record, uint16_t word)
{
    PostAlways(record, static_cast<float>(word));
    if (word > kPresetSlots)
    {
        // No name to show; the polling goes on.
        TLOG("state", CLog::Error, "Current preset " << word << " is not a preset slot (0 to " << kPresetSlots << ")");
        return;
    }
    // Slots count from 1, so word 3 takes the text of "PresetName3"; 0 stands for the factory
    // preset, which has no name parameter.
    const std::string name =
        word != 0 ? GetParamByName("PresetName" + std::to_string(word)).value.GetText() : std::string("Factory");
    if (currentPresetName->value.GetText() != name)
        UnitReports().SetParamTextInGuiThread(currentPresetName->id, name);
}

void BaltaroTowerStateController::OnPresetNameChanged(USBParameter& record, const std::string& text)
{
    UnitReports().SetParamTextInGuiThread(record.id, text);
    const int current = Truncated(currentPreset->value.GetNumber());
    // When the renamed slot is the current one, the separate current-name parameter follows,
    // unless it is held because it was itself just set. The new text is passed on directly, as the
    // registry may not have it yet.
    if (current != 0 && record.name == "PresetName" + std::to_string(current) && !IsHeld(currentPresetNameId))
        UnitReports().SetParamTextInGuiThread(currentPresetNameId, text);
}

// ---- MIDI mix control ----

void BaltaroTowerStateController::OnMidiMixControlChanged(USBParameter& record, uint16_t word)
{
    PostDeviceValue(record, static_cast<float>(word));
    const MidiMixField& field = midiMixFields.at(record.id);
    // The word packs type in bits 14-15, channel in bits 8-11 and value in bits 0-7. 0x8305 gives
    // type 2, channel 3 and value 5, and the check below rebuilds it as (2 * 64 + 3) * 256 + 5 =
    // 33541. Companions that already add up to the word are not posted again.
    const int channel = (word >> 8) & 15;
    const int type = (word >> 14) & 3;
    const int value = word & 255;
    auto setting = [](const USBParameter& companion) {
        return Truncated(companion.ToScaled(companion.value.GetNumber()));
    };
    if ((setting(*field.type) * 64 + setting(*field.channel)) * 256 + setting(*field.value) != word)
    {
        PostAlways(*field.channel, field.channel->ToNormalized(static_cast<float>(channel)));
        PostAlways(*field.type, field.type->ToNormalized(static_cast<float>(type)));
        PostAlways(*field.value, field.value->ToNormalized(static_cast<float>(value)));
    }
    CheckMidiMixConflicts(record.id, word, Truncated(channelsPerBank->value.GetNumber()), false);
}

void BaltaroTowerStateController::CheckStripConflicts(int first, int end, int perBank)
{
    if (end > kMidiMixStrips)
    {
        // The unit has eight strips: a larger count checks those.
        TLOG("state", CLog::Error,
             "MIDI mix channels per bank " << end << " above " << kMidiMixStrips << "; strips from 8 on left out");
        end = kMidiMixStrips;
    }
    for (const auto& [control, index] : midiMixStripControls)
    {
        for (int i = std::max(first, 0); i < end; ++i)
        {
            // Strip names count from 0, so the eight strips end in _0 to _7. The word passed is
            // the one the registry already holds; what has changed is `perBank`.
            const USBParameter& strip = GetParamByName("MIDIMIXCTLSTRIP" + control + "_" + std::to_string(i));
            CheckMidiMixConflicts(strip.id, VA::TruncatedWord(strip.value.GetNumber()), perBank, true);
        }
    }
}

void BaltaroTowerStateController::OnChannelsPerBankChanged(USBParameter& record, const Roles& roles, uint16_t word)
{
    USBParameter& shown = *roles.at("DiscreteParam");
    // While the shown count is held, the unit's word is ignored altogether and the bound record
    // stays as it is too.
    if (IsHeld(shown.id))
        return;
    PostDeviceValue(record, static_cast<float>(word));
    const int d = word;
    // The shown parameter counts from 0 and the word from 1, so a scaled 7 means eight channels
    // per bank.
    const int m = Truncated(shown.ToScaled(shown.value.GetNumber()) + 1.0f);
    if (d == m)
        return;
    PostAlways(shown, shown.ToNormalized(static_cast<float>(d - 1)));
    // Only strips between the old and the new count are checked: going from 4 to 6 covers strips 4
    // and 5. The start is kept at 7 or below, so going from 10 to 12 still checks the last strip.
    CheckStripConflicts(std::min({m, d, kMidiMixStrips - 1}), std::max(m, d), d);
}

// Two parameters show the same count, and the one that differs from the block's word `t` is taken
// as the one changed. With t = 8 and a shown count of 4, the shown one wins and the record
// follows; with both at 8, nothing is written.
void BaltaroTowerStateController::SetChannelsPerBank(USBParameter& record, const Roles& roles, const FieldRef& field,
                                                     uint16_t word)
{
    USBParameter& shown = *roles.at("DiscreteParam");
    const int t = word;
    const int u = Truncated(shown.ToScaled(shown.value.GetNumber()) + 1.0f);
    int v = u;
    uint32_t held = record.id;
    if (t == u)
    {
        v = Truncated(record.value.GetNumber());
        if (t == v)
            return;
        PostAlways(shown, shown.ToNormalized(static_cast<float>(v - 1)));
        held = shown.id;
    }
    else
    {
        PostAlways(record, static_cast<float>(u));
    }
    // The mark goes on the parameter that was posted to as the follower, so that an older value
    // from the unit does not overwrite it.
    MarkHeld(held);
    // The clamp keeps a negative or oversized count from wrapping round in the cast to 16 bits.
    WriteWord(field, static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)));
    CheckStripConflicts(std::min({t, v, kMidiMixStrips - 1}), std::max(t, v), v);
}

} // namespace Tarvel::Baltaro::BtTower
